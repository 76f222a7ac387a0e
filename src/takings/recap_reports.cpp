/*
 * Builds the layouts of the four recap printouts and the forms that fill them. RenderRecapPrintout
 * picks a form through MakeRecapForm, calls load() to read its data with the period's SQL and
 * parameters, then run() to render. The callbacks registered in each constructor write the texts
 * during that run. Both list printouts share RecapListForm: RecapTickets holds the fetched rows,
 * and the running total lives in the form, reset at each report start. The takings ticket and the
 * histogram use a one-row source, so their detail band prints once.
 */
#include "takings/recap_reports.h"

#include "db/firebird/fb.h"
#include "global/regional.h"
#include "takings/pickers.h"

#include <algorithm>

namespace {

// Band names, shared by the layouts and the beforePrint hooks, which find bands by these strings.
const QString H = QStringLiteral("bdEntete");
const QString D = QStringLiteral("bdDetail");
const QString S = QStringLiteral("bdSummary");
const QString F = QStringLiteral("QRBand1");
const QString kRecapTitle = QStringLiteral("Récap. Caisse");

// Left edges of the 24 columns of the chart.
constexpr int kColumnLefts[24] = {51,  92,  133, 174, 216, 257, 298, 339, 381, 422, 463, 504,
                                  546, 587, 628, 669, 711, 752, 793, 834, 876, 917, 958, 1000};
// The chart's baseline: each bar's top is kAxisTop minus its height, and its three value labels
// sit 45, 30 and 15 px above that top.
constexpr int kAxisTop = 560;
constexpr int kColumnWidth = 35;
const QColor kBarColour(51, 102, 204);

// Sizes are given in pixels.
ReportFont arial(int px, bool bold = false, bool underline = false)
{
    return ReportFont::pixels(QStringLiteral("Arial"), px, bold, false, underline);
}
ReportFont verdana(int px)
{
    return ReportFont::pixels(QStringLiteral("Verdana"), px);
}

// One line of text whose box follows the text from its aligned edge, so that
// a long name or amount is never cut.
ReportControl &text(ReportLayout &l, const QString &band, const QString &name, QRectF r, const QString &caption,
                    const ReportFont &font, TextAlign align = TextAlign::Left)
{
    // Captions may be empty here; the form's callbacks fill them at print time.
    ReportControl &c = l.addLabel(band, name, r, caption, font, align);
    c.wordWrap = false;
    c.autoSize = true;
    return c;
}
ReportControl &field(ReportLayout &l, const QString &band, const QString &name, QRectF r, const QString &column,
                     const ReportFont &font)
{
    // Printed straight from the named column of the data source, with no callback.
    ReportControl &c = l.addDataText(band, name, r, column, {}, font, TextAlign::Left);
    c.autoSize = true;
    return c;
}

// Only the name, title and paper size are set; each layout sets its own margins.
void page(ReportLayout &l, const QString &name, const QString &title, double widthMm, double heightMm)
{
    l.name = name;
    l.title = title;
    l.page.widthMm = widthMm;
    l.page.heightMm = heightMm;
}

// Two decimals, with surrounding spaces trimmed.
QString moneyText(Money m)
{
    return m.format(2).trimmed();
}

} // namespace

// ---- layouts ----------------------------------------------------------------------------

ReportLayout RptRecapCaisseLayout()
{
    // A4 portrait. The header prints above each page of tickets, and the detail labels are written
    // by RecapListForm's beforePrint hook.
    ReportLayout l;
    page(l, QStringLiteral("RptRecap_Caisse"), kRecapTitle, 210, 297);
    l.page.topMm = l.page.bottomMm = l.page.leftMm = l.page.rightMm = 10;

    l.addBand(H, BandKind::PageHeader, 129);
    text(l, H, QStringLiteral("lblStatut"), {3, 2, 398, 20}, {}, arial(13, true));
    text(l, H, QStringLiteral("QRLabel9"), {219, 19, 296, 23}, QStringLiteral("Récap. des ventes"), arial(19, true),
         TextAlign::Center);
    text(l, H, QStringLiteral("lPeriode"), {219, 44, 296, 19}, {}, verdana(12), TextAlign::Center);
    text(l, H, QStringLiteral("QRLabel11"), {7, 88, 61, 17}, QStringLiteral("Vendeur : "), arial(13));
    text(l, H, QStringLiteral("lVendor"), {71, 88, 51, 17}, {}, arial(13, true));
    text(l, H, QStringLiteral("QRLabel12"), {596, 88, 56, 17}, QStringLiteral("Caisse : "), arial(13));
    text(l, H, QStringLiteral("lCaisse"), {654, 88, 51, 17}, {}, arial(13, true));
    l.addShape(H, QStringLiteral("QRShape1"), {0, 109, 717, 19}, ShapeKind::Rectangle, 1);
    text(l, H, QStringLiteral("QRLabel6"), {4, 111, 55, 15}, QStringLiteral("No Ticket"), arial(11, true));
    text(l, H, QStringLiteral("QRLabel1"), {68, 111, 85, 15}, QStringLiteral("Date "), arial(11, true));
    text(l, H, QStringLiteral("QRLabel4"), {230, 111, 90, 15}, QStringLiteral("Espèces"), arial(11, true),
         TextAlign::Right);
    text(l, H, QStringLiteral("QRLabel3"), {340, 111, 90, 15}, QStringLiteral("Chèque"), arial(11, true),
         TextAlign::Right);
    text(l, H, QStringLiteral("QRLabel5"), {448, 111, 90, 15}, QStringLiteral("Remise"), arial(11, true),
         TextAlign::Right);
    text(l, H, QStringLiteral("QRLabel2"), {597, 111, 100, 15}, QStringLiteral("Total TTC"), arial(11, true),
         TextAlign::Right);

    l.addBand(D, BandKind::Detail, 20);
    field(l, D, QStringLiteral("QRDBText2"), {4, 2, 55, 16}, QStringLiteral("ID_FACT"), arial(12));
    text(l, D, QStringLiteral("lDate"), {68, 2, 124, 17}, {}, arial(13));
    // RecapListForm detects this layout by the presence of lMtEsp and fills the three amount
    // columns only when it exists.
    text(l, D, QStringLiteral("lMtEsp"), {230, 2, 90, 17}, {}, arial(13), TextAlign::Right);
    text(l, D, QStringLiteral("lMtChq"), {340, 2, 90, 17}, {}, arial(13), TextAlign::Right);
    text(l, D, QStringLiteral("lMtRem"), {448, 2, 90, 17}, {}, arial(13), TextAlign::Right);
    text(l, D, QStringLiteral("lblMt"), {564, 2, 133, 17}, {}, arial(13, true), TextAlign::Right);

    l.addBand(S, BandKind::Summary, 28);
    // Receives "TOTAL :" and the run's accumulated takings.
    text(l, S, QStringLiteral("lblTotal"), {356, 6, 342, 20}, {}, arial(16, true), TextAlign::Right);

    l.addBand(F, BandKind::PageFooter, 22);
    l.addSysData(F, QStringLiteral("QRSysData2"), {315, 2, 89, 15}, SysDataKind::PageNumber, QStringLiteral("Page : "),
                 {}, TextAlign::Center);
    return l;
}

ReportLayout RptRecapCSTicketLayout()
{
    // Receipt paper 79.90 mm wide with no cash, cheque or discount columns, so the list form skips
    // those controls.
    ReportLayout l;
    page(l, QStringLiteral("RptRecap_CS_Ticket"), kRecapTitle, 79.90, 297);
    l.page.bottomMm = 10;
    l.page.leftMm = 2;

    l.addBand(H, BandKind::PageHeader, 193);
    text(l, H, QStringLiteral("lblStatut"), {3, 59, 287, 20}, {}, arial(13, true));
    text(l, H, QStringLiteral("QRLabel9"), {3, 80, 287, 23}, QStringLiteral("Récap. des ventes"), arial(19, true),
         TextAlign::Center);
    text(l, H, QStringLiteral("lPeriode"), {3, 105, 287, 19}, {}, verdana(12), TextAlign::Center);
    text(l, H, QStringLiteral("QRLabel12"), {12, 133, 56, 17}, QStringLiteral("Caisse : "), arial(13));
    text(l, H, QStringLiteral("lCaisse"), {71, 133, 51, 17}, {}, arial(13, true));
    text(l, H, QStringLiteral("QRLabel11"), {7, 153, 61, 17}, QStringLiteral("Vendeur : "), arial(13));
    text(l, H, QStringLiteral("lVendor"), {71, 153, 218, 17}, {}, arial(13, true));
    l.addShape(H, QStringLiteral("QRShape1"), {0, 174, 285, 19}, ShapeKind::Rectangle, 1);
    text(l, H, QStringLiteral("QRLabel6"), {2, 176, 43, 15}, QStringLiteral("N°"), arial(11, true), TextAlign::Center);
    text(l, H, QStringLiteral("QRLabel1"), {52, 176, 85, 15}, QStringLiteral("Date "), arial(11, true));
    text(l, H, QStringLiteral("QRLabel2"), {174, 176, 73, 15}, QStringLiteral("Total TTC"), arial(11, true),
         TextAlign::Right);

    l.addBand(D, BandKind::Detail, 20);
    field(l, D, QStringLiteral("lNum"), {2, 2, 43, 17}, QStringLiteral("ID_FACT"), arial(13));
    text(l, D, QStringLiteral("lDate"), {48, 2, 126, 17}, {}, arial(13));
    text(l, D, QStringLiteral("lblMt"), {174, 2, 73, 17}, {}, arial(13, true), TextAlign::Right);

    l.addBand(S, BandKind::Summary, 28);
    text(l, S, QStringLiteral("lblTotal"), {8, 6, 241, 20}, {}, arial(16, true), TextAlign::Right);

    l.addBand(F, BandKind::PageFooter, 28);
    l.addSysData(F, QStringLiteral("QRSysData1"), {108, 4, 97, 15}, SysDataKind::PageNumber, QStringLiteral("Page : "),
                 {}, TextAlign::Center);
    return l;
}

ReportLayout RptCAVdLayout()
{
    // A 58 × 85 mm ticket whose detail band prints once, holding only the total.
    ReportLayout l;
    page(l, QStringLiteral("RptCA_Vd"), kRecapTitle, 58, 85);
    l.page.topMm = l.page.bottomMm = 5;

    l.addBand(H, BandKind::PageHeader, 199);
    text(l, H, QStringLiteral("lStatut"), {3, 6, 213, 20}, {}, arial(13, true), TextAlign::Center);
    text(l, H, QStringLiteral("lAdr"), {3, 29, 213, 15}, {}, arial(11), TextAlign::Center);
    text(l, H, QStringLiteral("lTel"), {3, 47, 213, 15}, {}, arial(11), TextAlign::Center);
    text(l, H, QStringLiteral("QRLabel9"), {3, 83, 214, 23}, QStringLiteral("Chiffre d'affaire"), arial(19, true),
         TextAlign::Center);
    text(l, H, QStringLiteral("lPeriodeD"), {3, 106, 214, 19}, {}, arial(13), TextAlign::Center);
    text(l, H, QStringLiteral("lPeriodeF"), {3, 130, 214, 19}, {}, arial(13), TextAlign::Center);
    text(l, H, QStringLiteral("QRLabel11"), {79, 154, 61, 17}, QStringLiteral("Vendeur : "), arial(13, false, true));
    text(l, H, QStringLiteral("lVendor"), {7, 170, 202, 17}, {}, arial(13, true), TextAlign::Center);

    l.addBand(D, BandKind::Detail, 40);
    l.addShape(D, QStringLiteral("QRShape1"), {15, 1, 189, 37}, ShapeKind::Rectangle, 3);
    text(l, D, QStringLiteral("lblTotal"), {19, 7, 181, 27}, {},
         ReportFont::pixels(QStringLiteral("Times New Roman"), 24, true), TextAlign::Center);

    l.addBand(F, BandKind::PageFooter, 23);
    return l;
}

ReportLayout RptHistoVenteLayout()
{
    // A4 landscape, with one detail band holding the whole chart.
    ReportLayout l;
    page(l, QStringLiteral("RptHisto_Vente"), QStringLiteral("Histogramme des ventes"), 297, 210);
    l.page.topMm = l.page.bottomMm = l.page.leftMm = l.page.rightMm = 10;

    l.addBand(H, BandKind::PageHeader, 83);
    text(l, H, QStringLiteral("lblStatut"), {3, 2, 398, 20}, {}, arial(13, true));
    text(l, H, QStringLiteral("QRLabel9"), {375, 19, 296, 23}, QStringLiteral("Histogramme des ventes"),
         arial(19, true), TextAlign::Center);
    text(l, H, QStringLiteral("lPeriode"), {375, 44, 296, 19}, {}, verdana(12), TextAlign::Center);
    text(l, H, QStringLiteral("lVendor"), {7, 60, 500, 19}, {}, arial(16, true));
    l.addShape(H, QStringLiteral("QRShape1"), {876, 5, 165, 53}, ShapeKind::RoundRect, 1);
    text(l, H, QStringLiteral("lTotTicket"), {879, 10, 68, 14}, {}, arial(11), TextAlign::Right);
    text(l, H, QStringLiteral("lTotPercent"), {879, 24, 68, 14}, QStringLiteral("100 %"), arial(11, true, true),
         TextAlign::Right);
    text(l, H, QStringLiteral("lTotCA"), {879, 39, 68, 14}, {}, arial(11), TextAlign::Right);
    text(l, H, QStringLiteral("QRLabel1"), {949, 10, 90, 14}, QStringLiteral(": Nbre de tickets"), arial(11));
    text(l, H, QStringLiteral("QRLabel2"), {949, 24, 90, 14}, QStringLiteral(": % du C. Affaire"), arial(11));
    text(l, H, QStringLiteral("QRLabel3"), {949, 39, 90, 14}, QStringLiteral(": Chiffre d'affaire"), arial(11));

    l.addBand(D, BandKind::Detail, 629);
    l.addShape(D, QStringLiteral("QRShape2"), {47, 8, 3, 555}, ShapeKind::VertLine, 3);
    l.addShape(D, QStringLiteral("QRShape3"), {8, kAxisTop, 1041, 3}, ShapeKind::HorLine, 3);
    text(l, D, QStringLiteral("QRLabel4"), {0, 328, 46, 17}, QStringLiteral("Ventes"), arial(13, true));
    text(l, D, QStringLiteral("QRLabel5"), {496, 596, 70, 17}, QStringLiteral("Horaires"), arial(13, true));
    // Each hour gets a zero-height bar on the axis and four labels. TfrmRptHisto_Vente moves and
    // fills them at report start.
    for (int h = 0; h < 24; ++h) {
        const double left = kColumnLefts[h];
        ReportControl &bar =
            l.addShape(D, QStringLiteral("Rect_%1").arg(h), {left, kAxisTop, kColumnWidth, 0}, ShapeKind::Rectangle, 0);
        bar.brushColor = kBarColour;
        bar.penColor = kBarColour;
        // The range wraps with % 24, so hour 23 reads "23-00".
        text(l, D, QStringLiteral("lH_%1").arg(h), {left, kAxisTop + 5, kColumnWidth, 15},
             QStringLiteral("%1-%2").arg(h, 2, 10, QLatin1Char('0')).arg((h + 1) % 24, 2, 10, QLatin1Char('0')),
             arial(11), TextAlign::Center);
        text(l, D, QStringLiteral("lNb_%1").arg(h), {left, kAxisTop - 45, kColumnWidth, 15}, {}, arial(11),
             TextAlign::Center);
        text(l, D, QStringLiteral("lTaux_%1").arg(h), {left, kAxisTop - 30, kColumnWidth, 15}, {},
             arial(11, true, true), TextAlign::Center);
        text(l, D, QStringLiteral("lTot_%1").arg(h), {left, kAxisTop - 15, kColumnWidth, 15}, {}, arial(11),
             TextAlign::Center);
    }
    // empty: the chart takes the page
    l.addBand(F, BandKind::PageFooter, 0);
    return l;
}

// ---- the tickets -----------------------------------------------------------------------

RecapTickets::RecapTickets() : rows_(std::make_unique<fb::RowSet>())
{
}

RecapTickets::~RecapTickets() = default;

void RecapTickets::load(fb::Connection &db, const RecapPeriod &period)
{
    // Rows from a previous load are dropped so a reload does not append.
    rows_->clear();
    fb::ReadTransaction tr(db);
    auto st = tr.prepare(RecapTicketsSql(period));
    st->bind(period.params());
    st->execute();
    constexpr qsizetype kBatch = 4096;
    // A batch shorter than kBatch means the cursor is exhausted. If the row count is an exact
    // multiple, one more call returns 0 and ends the loop.
    while (st->fetchInto(*rows_, kBatch) == kBatch) {
    }
    // the columns are known before any row comes
    auto col = [&](const char16_t *name) { return st->columnIndex(QString::fromUtf16(name)); };
    cId_ = col(u"ID_FACT");
    cDate_ = col(u"DFACT");
    cTime_ = col(u"HFACT");
    cEsp_ = col(u"MT_ESP");
    cChq_ = col(u"MT_CHQ");
    cRem_ = col(u"MT_REM");
    cNom_ = col(u"NOM");
    cPrenom_ = col(u"PRENOM");
    cCaisse_ = col(u"ID_CAISSE");
}

int RecapTickets::rowCount() const
{
    return int(rows_->rowCount());
}

ReportValue RecapTickets::value(int row, const QString &field) const
{
    // An unknown column, a row out of range or NULL gives an empty value. Otherwise the column's
    // kind picks the getter, and Float is read as Money.
    const int c = rows_->columnIndex(field);
    if (c < 0 || row < 0 || row >= rowCount() || rows_->isNull(row, c))
        return {};
    switch (rows_->kind(c)) {
    case fb::RowSet::Kind::Integer:
        return rows_->getInt(row, c);
    case fb::RowSet::Kind::Money:
    case fb::RowSet::Kind::Float:
        return rows_->getMoney(row, c);
    case fb::RowSet::Kind::Date:
        return rows_->getDate(row, c);
    case fb::RowSet::Kind::Time:
        return rows_->getTime(row, c);
    case fb::RowSet::Kind::DateTime:
        return rows_->getDateTime(row, c);
    case fb::RowSet::Kind::Text:
    case fb::RowSet::Kind::Blob:
        return rows_->getString(row, c);
    }
    return {};
}

qint64 RecapTickets::idFact(int row) const
{
    return rows_->getInt(row, cId_);
}

QString RecapTickets::dateTimeText(int row) const
{
    // The time is left blank when HFACT is NULL. Otherwise the date and the time are separated by
    // two spaces.
    const QTime t = rows_->getTime(row, cTime_);
    return FormatDate(rows_->getDate(row, cDate_)) + QStringLiteral("  ") +
           (rows_->isNull(row, cTime_) ? QString() : FormatTime(t));
}

Money RecapTickets::mtEsp(int row) const
{
    return rows_->getMoney(row, cEsp_);
}
Money RecapTickets::mtChq(int row) const
{
    return rows_->getMoney(row, cChq_);
}
Money RecapTickets::mtRem(int row) const
{
    return rows_->getMoney(row, cRem_);
}
Money RecapTickets::takings(int row) const
{
    // The same formula as the SQL TOTAL. The amounts are never NULL because the query wraps them
    // in COALESCE.
    return mtEsp(row) + mtChq(row) - mtRem(row);
}

QString RecapTickets::vendorText(int row) const
{
    // Name and first name, separated by two spaces.
    return rows_->getString(row, cNom_) + QStringLiteral("  ") + rows_->getString(row, cPrenom_);
}

QString RecapTickets::tillCode(int row) const
{
    return rows_->getString(row, cCaisse_).trimmed();
}

std::size_t RecapTickets::memoryBytes() const
{
    return rows_->memoryBytes();
}

// ---- the takings by hour --------------------------------------------------------------

qint64 HourlyTakings::totalCount() const
{
    qint64 n = 0;
    for (qint64 c : count)
        n += c;
    return n;
}

qint64 HourlyTakings::totalAmount() const
{
    qint64 n = 0;
    for (qint64 a : amount)
        n += a;
    return n;
}

HourlyTakings LoadHourlyTakings(fb::Connection &db, const RecapPeriod &period)
{
    // Rows with an hour outside 0..23 are skipped. Hours with no row keep the initial values of
    // HourlyTakings.
    HourlyTakings t;
    fb::ReadTransaction tr(db);
    auto st = tr.prepare(HourlyTakingsSql(period));
    st->bind(period.params());
    st->execute();
    while (st->next()) {
        const qint64 h = st->getInt(0);
        if (h < 0 || h > 23)
            continue;
        t.count[size_t(h)] = st->getInt(1);
        // TOT_H is already truncated to whole units by the query, so it is read as an integer.
        t.amount[size_t(h)] = st->getInt(2);
    }
    return t;
}

QString WholeNumberText(qint64 n)
{
    return Money::fromUnits(n).format(0);
}

// When the largest hour exceeds kMaxBarHeight, bars are scaled so that hour reaches exactly
// kMaxBarHeight. Otherwise a bar's height is its amount. Any positive amount gets at least 1 px,
// and a zero or negative amount keeps the default height.
HourBar HistogramBar(const HourlyTakings &t, int hour)
{
    HourBar b;
    const qint64 count = t.count[size_t(hour)];
    const qint64 amount = t.amount[size_t(hour)];
    const qint64 largest = *std::max_element(t.amount.begin(), t.amount.end());
    if (amount > 0) {
        const qint64 h = largest > kMaxBarHeight ? amount * kMaxBarHeight / largest : amount;
        b.height = int(std::max<qint64>(h, 1));
    }
    if (count != 0) {
        b.count = WholeNumberText(count);
        const qint64 total = t.totalAmount();
        // hundredths of a percent, truncated; no share of an empty total
        const qint64 hundredths = total == 0 ? 0 : amount * 10000 / total;
        // For -50 hundredths, whole is 0 and loses the sign, so the prefix restores it: "-0.50%".
        const qint64 whole = hundredths / 100, rest = std::abs(hundredths % 100);
        b.share = QStringLiteral("%1%2.%3%")
                      .arg(hundredths < 0 && whole == 0 ? QStringLiteral("-") : QString())
                      .arg(whole)
                      .arg(rest, 2, 10, QLatin1Char('0'));
    }
    // Zero amounts print no text, and the form then hides the label.
    if (amount != 0)
        b.amount = WholeNumberText(amount);
    return b;
}

// ---- the forms -----------------------------------------------------------------------------

RecapForm::RecapForm(ReportLayout layout, RecapPrintValues values) : v_(std::move(values)), report_(std::move(layout))
{
}

RecapForm::~RecapForm() = default;

RecapListForm::RecapListForm(ReportLayout layout, RecapPrintValues values)
    : RecapForm(std::move(layout), std::move(values))
{
    // The tickets are read by load(), which must run before the report.
    report_.setDataSource(&tickets_);
    // Only the A4 layout has lMtEsp; see RptRecapCaisseLayout.
    const bool a4 = report_.layout().control(QStringLiteral("lMtEsp")) != nullptr;
    report_.onReportStart([this, a4](ReportContext &ctx) {
        // Reset at each run, so a second run does not add to the first total.
        total_ = Money();
        summaryStarted_ = false;
        ctx.setText(QStringLiteral("lblStatut"), v_.shop.shopName);
        ctx.setText(QStringLiteral("lPeriode"), v_.period.periodText());
        // the detail's controls, looked up once per run rather than once per ticket
        detail_ = {&ctx.control(QStringLiteral("lDate")), &ctx.control(QStringLiteral("lblMt")),
                   a4 ? &ctx.control(QStringLiteral("lMtEsp")) : nullptr,
                   a4 ? &ctx.control(QStringLiteral("lMtChq")) : nullptr,
                   a4 ? &ctx.control(QStringLiteral("lMtRem")) : nullptr};
    });
    // The vendor and till of the first ticket printed on the page: the row
    // the run stands on when the header prints (before the first row: the first).
    report_.beforePrint(H, [this](BandEvent &e) {
        // Before the first row, the run's row is negative, so the first ticket is used.
        const int row = std::max(e.row(), 0);
        // Once the summary has started, a header on that page shows no vendor or till. An empty
        // selection also leaves them blank.
        const bool ticket = !summaryStarted_ && row < tickets_.rowCount();
        e.setText(QStringLiteral("lVendor"), ticket ? tickets_.vendorText(row) : QString());
        e.setText(QStringLiteral("lCaisse"), ticket ? tickets_.tillCode(row) : QString());
    });
    report_.beforePrint(D, [this](BandEvent &e) {
        const int row = e.row();
        const Money takings = tickets_.takings(row);
        // The total is the sum of the detail bands printed in this run.
        total_ += takings;
        detail_.date->text = tickets_.dateTimeText(row);
        detail_.takings->text = moneyText(takings);
        // Null on the receipt layout, where there are no amount columns.
        if (detail_.esp) {
            detail_.esp->text = moneyText(tickets_.mtEsp(row));
            detail_.chq->text = moneyText(tickets_.mtChq(row));
            detail_.rem->text = moneyText(tickets_.mtRem(row));
        }
    });
    report_.beforePrint(S, [this](BandEvent &e) {
        // Lets a later page header know it no longer stands on a ticket.
        summaryStarted_ = true;
        e.setText(QStringLiteral("lblTotal"), QStringLiteral("TOTAL :  ") + moneyText(total_));
    });
}

void RecapListForm::load(fb::Connection &db)
{
    tickets_.load(db, v_.period);
}

TfrmRptRecap_Caisse::TfrmRptRecap_Caisse(RecapPrintValues values)
    : RecapListForm(RptRecapCaisseLayout(), std::move(values))
{
}

TfrmRptRecap_CS_Ticket::TfrmRptRecap_CS_Ticket(RecapPrintValues values)
    : RecapListForm(RptRecapCSTicketLayout(), std::move(values))
{
}

TfrmRptCA_Vd::TfrmRptCA_Vd(RecapPrintValues values) : RecapForm(RptCAVdLayout(), std::move(values))
{
    // A single empty row, so the detail band holding the total prints exactly once.
    oneRow_.addRow({});
    report_.setDataSource(&oneRow_);
    report_.onReportStart([this](ReportContext &ctx) {
        const RecapPeriod &p = v_.period;
        ctx.setText(QStringLiteral("lStatut"), v_.shop.shopName);
        ctx.setText(QStringLiteral("lAdr"), v_.shop.adr);
        ctx.setText(QStringLiteral("lTel"), QStringLiteral("Tél.: ") + v_.shop.tel);
        ctx.setText(QStringLiteral("lPeriodeD"),
                    QStringLiteral("Du ") + DateText(p.dateD) + QStringLiteral(" à ") + FormatTime(p.timeD));
        ctx.setText(QStringLiteral("lPeriodeF"),
                    QStringLiteral("Au ") + DateText(p.dateF) + QStringLiteral(" à ") + FormatTime(p.lastTime()));
        // When the printout covers every vendor (-1), no name is shown.
        ctx.setText(QStringLiteral("lVendor"), p.idVendor < 0 ? QString() : v_.vendorName);
        ctx.setText(QStringLiteral("lblTotal"), moneyText(takings_));
    });
}

void TfrmRptCA_Vd::load(fb::Connection &db)
{
    fb::ReadTransaction tr(db);
    auto st = tr.prepare(RecapTakingsSql(v_.period));
    st->bind(v_.period.params());
    // With no row fetched the total is zero. The SQL's COALESCE keeps SUM from being NULL.
    takings_ = st->executeAndFetch() ? st->getMoney(0) : Money();
    st->close();
}

TfrmRptHisto_Vente::TfrmRptHisto_Vente(RecapPrintValues values) : RecapForm(RptHistoVenteLayout(), std::move(values))
{
    oneRow_.addRow({});
    report_.setDataSource(&oneRow_);
    report_.onReportStart([this](ReportContext &ctx) {
        ctx.setText(QStringLiteral("lblStatut"), v_.shop.shopName);
        ctx.setText(QStringLiteral("lPeriode"), v_.period.periodText());
        // A chosen vendor prints as "id : name"; every vendor prints nothing.
        ctx.setText(QStringLiteral("lVendor"), v_.period.idVendor < 0 ? QString()
                                                                      : QString::number(v_.period.idVendor) +
                                                                            QStringLiteral(" : ") + v_.vendorName);
        ctx.setText(QStringLiteral("lTotTicket"), WholeNumberText(hours_.totalCount()));
        ctx.setText(QStringLiteral("lTotCA"), WholeNumberText(hours_.totalAmount()));
        for (int h = 0; h < 24; ++h) {
            const HourBar b = HistogramBar(hours_, h);
            // Bars grow upward from the axis, so their top moves up by their height.
            const int top = kAxisTop - b.height;
            ReportControl &bar = ctx.control(QStringLiteral("Rect_%1").arg(h));
            bar.top = top;
            bar.height = b.height;
            const struct {
                const char16_t *prefix;
                int above;
                const QString &text;
            } labels[] = {{u"lNb_", 45, b.count}, {u"lTaux_", 30, b.share}, {u"lTot_", 15, b.amount}};
            for (const auto &l : labels) {
                ReportControl &c = ctx.control(QString::fromUtf16(l.prefix) + QString::number(h));
                c.top = top - l.above;
                c.text = l.text;
                // Empty labels are hidden: an hour without tickets has no count or share, and an
                // hour with zero takings has no amount.
                c.visible = !l.text.isEmpty();
            }
        }
    });
}

void TfrmRptHisto_Vente::load(fb::Connection &db)
{
    hours_ = LoadHourlyTakings(db, v_.period);
}

std::unique_ptr<RecapForm> MakeRecapForm(RecapPrintout printout, RecapPrintValues values)
{
    // One form class per printout, each building its own layout.
    switch (printout) {
    case RecapPrintout::Recap:
        return std::make_unique<TfrmRptRecap_Caisse>(std::move(values));
    case RecapPrintout::RecapTicket:
        return std::make_unique<TfrmRptRecap_CS_Ticket>(std::move(values));
    case RecapPrintout::Takings:
        return std::make_unique<TfrmRptCA_Vd>(std::move(values));
    case RecapPrintout::Histogram:
        return std::make_unique<TfrmRptHisto_Vente>(std::move(values));
    }
    return nullptr;
}

ReportDocument RenderRecapPrintout(fb::Connection &db, RecapPrintout printout, const RecapPrintValues &values)
{
    // The form is loaded before it runs because the callbacks read the loaded data.
    const std::unique_ptr<RecapForm> form = MakeRecapForm(printout, values);
    form->load(db);
    return form->run();
}
