/*
 * Builds the three till receipts (two 80 mm layouts and one 58 mm layout), fills them, and reads
 * back recorded tickets for reprints and layout previews. A ReceiptForm keeps its built-in layout
 * in builtIn_ and runs report_ over a copy of it. Rows of a saved layout from the REPORT table may
 * be laid over that copy before the run. Each model's report-start hook then hides, moves and
 * resizes controls, measuring from where the built-in layout had them. beforePrint hooks fill each
 * detail line and then the summary. fillTitle resets the line count and running total that
 * fillDetail adds to and that the summary prints. RenderReceipt connects these steps for a
 * recorded sale, and PreviewReceiptLayout renders a chosen ticket, the last one recorded, or a
 * sample.
 */
#include "checkout/receipts.h"

#include "db/firebird/fb.h"
#include "global/messages.h"
#include "report/report_units.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Band names used by every layout. Controls join a band by this name, and fitToControls matches it
// without regard to case.
const QString T = QStringLiteral("bdTitle");
const QString D = QStringLiteral("bdDetail");
const QString S = QStringLiteral("bdSummary");
const QString F = QStringLiteral("pgFooter");
const QString kMerci = QStringLiteral("*** Merci pour votre visite et à bientôt ! ***");
const QString kQteMask = QStringLiteral("### ##0.####");
// Lines come in NUM order. The LEFT JOIN keeps a line whose article is missing from FART, with a
// NULL DESIG.
const QString kLinesSql =
    QStringLiteral("SELECT ID_FACT, NUM, A.ID_ART,        QTE, DESIG, A.P_UNIT FROM FDET_CS A LEFT JOIN FART B ON "
                   "A.ID_ART=B.ID_ART WHERE ID_FACT=:ID_FACT ORDER BY NUM");
const QString kRowsSql = QStringLiteral("SELECT * FROM REPORT WHERE REPORTNAME=:REPORTNAME");
// The LEFT JOIN keeps a ticket whose vendor is missing from T_VENDORS; USER_ID is then NULL.
const QString kTicketSql = QStringLiteral(
    "SELECT A.ID_FACT, A.ID_CAISSE, A.ID_VENDOR, A.ID_CLIENT, A.NO_CHQ, A.MT_CHQ, A.MT_ESP, A.MT_REM, B.USER_ID "
    "FROM FENT_CS A LEFT JOIN T_VENDORS B ON A.ID_VENDOR=B.ID_VENDOR WHERE A.ID_FACT=:ID_FACT");
const QString kCustomerSql = QStringLiteral("SELECT NOM, NB_POINT FROM FCL WHERE ID_CLIENT=:ID_CLIENT");
// GEN_ID with an increment of 0 reads the generator's current value without moving it.
const QString kTicketGeneratorSql = QStringLiteral("SELECT GEN_ID(GEN_ID_FENT_CS, 0) FROM RDB$DATABASE");
// There is no upper bound: LastRecordedTicket only narrows the lower one.
const QString kLastTicketSql = QStringLiteral("SELECT MAX(ID_FACT) FROM FENT_CS WHERE ID_FACT>=:LOW");

ReportFont arial(int px, bool bold = false, bool italic = false, bool underline = false)
{
    return ReportFont::pixels(QStringLiteral("Arial"), px, bold, italic, underline);
}
ReportFont times(int px, bool bold = false)
{
    return ReportFont::pixels(QStringLiteral("Times New Roman"), px, bold);
}

// Labels wrap inside their box; the quantity and the amounts of a line never do.
ReportControl &label(ReportLayout &l, const QString &band, const QString &name, QRectF r, const QString &text,
                     const ReportFont &font, TextAlign align)
{
    // Labels built through here wrap; amount below leaves wrapping as addLabel sets it.
    ReportControl &c = l.addLabel(band, name, r, text, font, align);
    c.wordWrap = true;
    return c;
}
ReportControl &amount(ReportLayout &l, const QString &band, const QString &name, QRectF r, const ReportFont &font,
                      TextAlign align)
{
    // Amount controls start without text; the beforePrint hooks write it for each line and the
    // summary.
    return l.addLabel(band, name, r, {}, font, align);
}
void line(ReportLayout &l, const QString &band, const QString &name, QRectF r)
{
    l.addShape(band, name, r, ShapeKind::HorLine, 2);
}

void commonPage(ReportLayout &l, const QString &name, double widthMm)
{
    l.name = name;
    l.title = QStringLiteral("Ticket de Caisse");
    l.page.widthMm = widthMm;
    l.page.heightMm = 297;
    // No margins: the layouts place their controls right up to the edge of the roll.
    l.page.topMm = l.page.bottomMm = l.page.leftMm = l.page.rightMm = 0;
    l.page.firstPageHeader = true;
    l.page.lastPageFooter = true;
    l.baseFont = ReportFont::pixels(QStringLiteral("Verdana"), 13);
}

// The paper as long as the receipt, from the band heights the report start
// settled: title, one detail band per line, summary and page footer, 2 mm
// below, between 140 and 297 mm. A designation that wraps is not counted:
// what does not fit runs on to a next page.
void settlePaperLength(ReportContext &ctx)
{
    // Example for model 1 with three lines: title 195 + 3 × 15 detail + summary + footer 40, all
    // in pixels, before PxToMm turns the sum into millimetres.
    double px = 0;
    for (const BandDef &b : ctx.layout().bands) {
        if (b.kind == BandKind::Detail)
            px += b.height * ctx.rowCount();
        else if (b.kind == BandKind::Title || b.kind == BandKind::Summary || b.kind == BandKind::PageFooter)
            px += b.height;
    }
    PageSetup &page = ctx.page();
    // The top margin and 2 mm are added to the content, and the result is held between 140 and 297
    // mm, so a one-line receipt still gets 140 mm of paper.
    page.heightMm = std::clamp(PxToMm(px) + page.topMm + 2, 140.0, 297.0);
    page.lengthFromContent.reset();
}

void footerBand(ReportLayout &l, double height)
{
    BandDef &f = l.addBand(F, BandKind::PageFooter, height);
    // The footer band carries a line along its top edge.
    f.frame.top = true;
}

// The ticket header lines shared by the two 80 mm layouts (tops of the labels and values rows).
void ticketHeader(ReportLayout &l, double labelsTop, double valuesTop, double lineTop, double lineWidth)
{
    // The Date label sits 2 px above the other labels of its row.
    label(l, T, QStringLiteral("lDate"), {157, labelsTop - 2, 25, 15}, QStringLiteral("Date"), arial(11, true),
          TextAlign::Right);
    label(l, T, QStringLiteral("lFact"), {4, labelsTop, 46, 15}, QStringLiteral("N°"), arial(11, true),
          TextAlign::Center);
    label(l, T, QStringLiteral("lCaisse"), {51, labelsTop, 39, 15}, QStringLiteral("Caisse"), arial(11, true),
          TextAlign::Right);
    label(l, T, QStringLiteral("lCaissier"), {91, labelsTop, 64, 15}, QStringLiteral("Caissier"), arial(11, true),
          TextAlign::Center);
    label(l, T, QStringLiteral("lIdFact"), {4, valuesTop, 46, 16}, {}, arial(12), TextAlign::Center);
    label(l, T, QStringLiteral("lIdCaisse"), {51, valuesTop, 39, 16}, {}, arial(12), TextAlign::Center);
    label(l, T, QStringLiteral("lIdVendor"), {91, valuesTop, 64, 16}, {}, arial(12), TextAlign::Center);
    label(l, T, QStringLiteral("lDateTime"), {157, valuesTop, 114, 16}, {}, arial(12), TextAlign::Left);
    // lineWidth gives the rule's length: 284 in model 1 and 295 in model 2.
    line(l, T, QStringLiteral("Lh_1"), {3, lineTop, lineWidth, 2});
}

// Totals and payment block shared by the two 80 mm layouts.
void summaryTotals(ReportLayout &l, int remPx)
{
    // Model 1 moves lAPayer and lTotal again at report start; model 2 keeps them where they are
    // placed here.
    line(l, S, QStringLiteral("QRShape17"), {6, 0, 293, 2});
    amount(l, S, QStringLiteral("dbTotBrut"), {165, 3, 106, 20}, times(17, true), TextAlign::Right);
    label(l, S, QStringLiteral("lTotBrut"), {70, 5, 95, 20}, QStringLiteral("Total Brut : "), times(17, true),
          TextAlign::Right);
    label(l, S, QStringLiteral("lNbArt"), {4, 7, 63, 16}, {}, arial(12), TextAlign::Left);
    label(l, S, QStringLiteral("lRem"), {85, 24, 80, 20}, QStringLiteral("Remise : "), times(16), TextAlign::Right);
    // remPx is the size of the discount amount's font: 17 in model 1 and 16 in model 2.
    amount(l, S, QStringLiteral("dbRem"), {165, 24, 106, 20}, times(remPx), TextAlign::Right);
    label(l, S, QStringLiteral("lAPayer"), {85, 45, 80, 23}, QStringLiteral("A payer : "), times(19, true),
          TextAlign::Right);
    amount(l, S, QStringLiteral("lTotal"), {165, 45, 106, 23}, times(19, true), TextAlign::Right);
}

void paymentBlock(ReportLayout &l, double labelsTop, double valuesTop)
{
    // lChq carries the label CHEQUE in the layout, but the summary hooks replace its text with the
    // cheque reference.
    label(l, S, QStringLiteral("lChq"), {7, labelsTop, 87, 15}, QStringLiteral("CHEQUE"), arial(11), TextAlign::Center);
    label(l, S, QStringLiteral("lEsp"), {95, labelsTop, 87, 15}, QStringLiteral("ESPECES"), arial(11),
          TextAlign::Center);
    label(l, S, QStringLiteral("lRendu"), {184, labelsTop, 87, 15}, QStringLiteral("RENDU"), arial(11),
          TextAlign::Center);
    amount(l, S, QStringLiteral("dbChq"), {7, valuesTop, 87, 17}, arial(13, true), TextAlign::Center);
    amount(l, S, QStringLiteral("dbEsp"), {95, valuesTop, 87, 17}, arial(13, true), TextAlign::Center);
    amount(l, S, QStringLiteral("dbRendu"), {184, valuesTop, 87, 17}, arial(13, true), TextAlign::Center);
}

QString moneyText(Money m)
{
    // Two decimals with the padding trimmed, so amounts align only through their control's
    // alignment.
    return m.format(2).trimmed();
}

// A band is never shorter than what prints in it.
void fitToControls(ReportContext &ctx, const QString &band)
{
    // Only visible controls of the band count, so a hidden control does not hold the band open.
    // Example: a band of 96 with a visible control at top 80 and height 20 becomes 100.
    BandDef &b = ctx.band(band);
    for (const ReportControl &c : ctx.layout().controls)
        if (c.visible && c.band.compare(band, Qt::CaseInsensitive) == 0)
            b.height = std::max(b.height, c.top + c.height);
}

void showIf(ReportContext &ctx, std::initializer_list<const char16_t *> names, bool visible)
{
    // Each name is set to the same visibility, whether it is shown or hidden.
    for (const char16_t *n : names)
        ctx.setVisible(QString::fromUtf16(n), visible);
}

} // namespace

// typeTicket 1 gives model 2 and 2 gives the 58 mm layout; any other value, 0 included, gives
// model 1.
ReceiptModel ReceiptModelOf(int typeTicket)
{
    switch (typeTicket) {
    case 1:
        return ReceiptModel::Model2;
    case 2:
        return ReceiptModel::Mm58;
    default:
        return ReceiptModel::Model1;
    }
}

QString LineCountText(int count)
{
    // Counts below 2, 0 included, take the singular: 0 Ligne, 1 Ligne, 2 Lignes.
    return QString::number(count) + (count < 2 ? QStringLiteral(" Ligne") : QStringLiteral(" Lignes"));
}

// Model 1: shop name, address and phone, up to three shop texts, a customer block, and a barcode
// footer. TfrmRptTicket moves its header and summary rows again at report start.
ReportLayout RptTicketLayout()
{
    ReportLayout l;
    // Page width in millimetres; the positions of controls and the band heights below are in
    // pixels.
    commonPage(l, QStringLiteral("RptTicket"), 79.90);

    l.addBand(T, BandKind::Title, 195);
    label(l, T, QStringLiteral("lStatut"), {4, 10, 285, 24}, {},
          ReportFont::pixels(QStringLiteral("Orange LET"), 19, true, false, true), TextAlign::Center);
    label(l, T, QStringLiteral("lAdr"), {4, 34, 285, 15}, {}, arial(11), TextAlign::Center);
    label(l, T, QStringLiteral("lTel"), {4, 49, 285, 15}, {}, arial(11), TextAlign::Center);
    line(l, T, QStringLiteral("QRShape2"), {3, 67, 296, 2});
    label(l, T, QStringLiteral("lLib1"), {46, 71, 209, 31}, {}, arial(11, true), TextAlign::Center);
    label(l, T, QStringLiteral("lLib2"), {57, 103, 177, 43}, {}, arial(16, true, false, true), TextAlign::Center);
    // The header rows go at 153 and 169 with the rule at 189. TfrmRptTicket moves all of them up
    // by whatever room empty shop texts give back.
    ticketHeader(l, 153, 169, 189, 284);

    l.addBand(D, BandKind::Detail, 15);
    l.addDataText(D, QStringLiteral("dbQte"), {1, 0, 47, 16}, QStringLiteral("QTE"), kQteMask, arial(12),
                  TextAlign::Center);
    l.addDataText(D, QStringLiteral("ldbDesig"), {49, 0, 115, 16}, QStringLiteral("DESIG"), {}, arial(11),
                  TextAlign::Left);
    amount(l, D, QStringLiteral("dbP_Unit"), {164, 0, 47, 15}, arial(11), TextAlign::Right);
    amount(l, D, QStringLiteral("dbTotal"), {211, 0, 60, 15}, arial(11), TextAlign::Right);

    // 227 is only the starting height; TfrmRptTicket sets the summary height at report start from
    // the discount and the last shop text.
    l.addBand(S, BandKind::Summary, 227);
    summaryTotals(l, 17);
    l.addShape(S, QStringLiteral("ShpClient"), {8, 73, 265, 39}, ShapeKind::Rectangle, 2);
    label(l, S, QStringLiteral("lClient"), {12, 75, 33, 16}, QStringLiteral("Client"), arial(12), TextAlign::Left);
    label(l, S, QStringLiteral("lNbPoint"), {220, 75, 45, 16}, QStringLiteral("Points"), arial(12), TextAlign::Center);
    label(l, S, QStringLiteral("dbClient"), {12, 90, 205, 16}, {}, arial(12, true), TextAlign::Left);
    label(l, S, QStringLiteral("dbNbPoint"), {220, 90, 45, 16}, {}, arial(12, true), TextAlign::Center);
    paymentBlock(l, 116, 132);
    label(l, S, QStringLiteral("lMerci"), {7, 164, 270, 15}, kMerci, arial(11, true, true, true), TextAlign::Center);
    label(l, S, QStringLiteral("lLib3"), {7, 185, 270, 34}, {}, arial(11, true, true, true), TextAlign::Center);

    footerBand(l, 40);
    label(l, F, QStringLiteral("lInfos"), {8, 3, 45, 27}, {}, arial(11), TextAlign::Center);
    // fillTitle sets the barcode's text to the ticket number.
    l.addBarcode(F, QStringLiteral("QRAsBarcode1"), {58, 5, 190, 30}, BarcodeType::Ean13, 2);
    return l;
}

// Model 2: a BON DE CAISSE heading with the customer in the title, no shop texts, and no barcode.
// The customer block shows only when a discount was given.
ReportLayout RptTicket2Layout()
{
    ReportLayout l;
    commonPage(l, QStringLiteral("RptTicket_2"), 79.90);

    l.addBand(T, BandKind::Title, 189);
    label(l, T, QStringLiteral("lLib2"), {53, 35, 177, 20}, QStringLiteral("BON DE CAISSE"),
          arial(16, true, false, true), TextAlign::Center);
    label(l, T, QStringLiteral("lClient"), {12, 63, 42, 16}, QStringLiteral("Client : "), arial(12), TextAlign::Left);
    label(l, T, QStringLiteral("dbClient"), {12, 79, 281, 16}, {}, arial(12, true), TextAlign::Left);
    label(l, T, QStringLiteral("lNbPoint"), {12, 99, 45, 16}, QStringLiteral("Points"), arial(12), TextAlign::Center);
    label(l, T, QStringLiteral("dbNbPoint"), {60, 101, 45, 16}, {}, arial(12, true), TextAlign::Center);
    ticketHeader(l, 124, 140, 160, 295);

    l.addBand(D, BandKind::Detail, 20);
    l.addDataText(D, QStringLiteral("ldbDesig"), {15, 1, 115, 16}, QStringLiteral("DESIG"), {}, arial(11),
                  TextAlign::Left);
    l.addDataText(D, QStringLiteral("dbQte"), {132, 1, 36, 16}, QStringLiteral("QTE"), kQteMask, arial(12),
                  TextAlign::Center);
    amount(l, D, QStringLiteral("dbP_Unit"), {170, 2, 46, 15}, arial(11), TextAlign::Right);
    amount(l, D, QStringLiteral("dbTotal"), {217, 2, 56, 15}, arial(11), TextAlign::Right);

    l.addBand(S, BandKind::Summary, 166);
    summaryTotals(l, 16);
    paymentBlock(l, 79, 95);
    label(l, S, QStringLiteral("lMerci"), {11, 139, 270, 17}, kMerci, arial(13, true, true, true), TextAlign::Center);

    footerBand(l, 31);
    label(l, F, QStringLiteral("lInfos"), {24, 3, 81, 15}, {}, arial(11), TextAlign::Left);
    return l;
}

// The 58 mm layout has no caisse column in its header. Each line takes two rows: the designation
// on the first, then the quantity and the amounts, with a rule underneath.
ReportLayout RptTicket58Layout()
{
    ReportLayout l;
    commonPage(l, QStringLiteral("RptTicket_58"), 57.94);

    l.addBand(T, BandKind::Title, 195);
    label(l, T, QStringLiteral("lStatut"), {4, 17, 206, 24}, {},
          ReportFont::pixels(QStringLiteral("Orange LET"), 13, true, false, true), TextAlign::Center);
    label(l, T, QStringLiteral("lAdr"), {4, 45, 206, 15}, {}, arial(11), TextAlign::Center);
    label(l, T, QStringLiteral("lTel"), {4, 63, 206, 15}, {}, arial(11), TextAlign::Center);
    line(l, T, QStringLiteral("QRShape2"), {3, 91, 206, 2});
    label(l, T, QStringLiteral("lLib2"), {18, 103, 177, 43}, {}, arial(16, true, false, true), TextAlign::Center);
    label(l, T, QStringLiteral("lDate"), {101, 151, 25, 15}, QStringLiteral("Date"), arial(11, true), TextAlign::Right);
    label(l, T, QStringLiteral("lFact"), {4, 153, 41, 15}, QStringLiteral("N°"), arial(11, true), TextAlign::Center);
    label(l, T, QStringLiteral("lCaissier"), {46, 153, 52, 15}, QStringLiteral("Caissier"), arial(11, true),
          TextAlign::Center);
    label(l, T, QStringLiteral("lIdFact"), {4, 169, 41, 16}, {}, arial(11), TextAlign::Center);
    label(l, T, QStringLiteral("lIdVendor"), {46, 169, 52, 16}, {}, arial(11), TextAlign::Center);
    label(l, T, QStringLiteral("lDateTime"), {101, 169, 104, 16}, {}, arial(11), TextAlign::Left);
    line(l, T, QStringLiteral("Lh_1"), {3, 189, 206, 2});

    l.addBand(D, BandKind::Detail, 38);
    l.addDataText(D, QStringLiteral("ldbDesig"), {16, 2, 197, 16}, QStringLiteral("DESIG"), {}, arial(11),
                  TextAlign::Left);
    l.addDataText(D, QStringLiteral("dbQte"), {5, 18, 52, 16}, QStringLiteral("QTE"), kQteMask, arial(12),
                  TextAlign::Right);
    amount(l, D, QStringLiteral("dbP_Unit"), {64, 18, 69, 16}, arial(12), TextAlign::Right);
    amount(l, D, QStringLiteral("dbTotal"), {132, 18, 75, 16}, arial(12), TextAlign::Right);
    line(l, D, QStringLiteral("QRShape1"), {3, 35, 206, 2});

    l.addBand(S, BandKind::Summary, 118);
    line(l, S, QStringLiteral("QRShape17"), {6, 0, 206, 2});
    // This layout has no lAPayer label: its summary hook writes the A payer text into lTotal
    // itself.
    amount(l, S, QStringLiteral("lTotal"), {60, 5, 148, 23}, times(16, true), TextAlign::Right);
    label(l, S, QStringLiteral("lNbArt"), {16, 7, 39, 16}, {}, arial(12), TextAlign::Center);
    label(l, S, QStringLiteral("QRLabel1"), {16, 23, 39, 16}, QStringLiteral("Lignes"), arial(12), TextAlign::Center);
    label(l, S, QStringLiteral("lChq"), {9, 45, 66, 15}, QStringLiteral("CHEQUE"), arial(11), TextAlign::Center);
    // The espèces amount stands in the label row between CHEQUE and RENDU; this layout has no
    // ESPECES label.
    amount(l, S, QStringLiteral("dbEsp"), {75, 45, 66, 15}, arial(11), TextAlign::Center);
    label(l, S, QStringLiteral("QRLabel19"), {142, 45, 66, 15}, QStringLiteral("RENDU"), arial(11), TextAlign::Center);
    amount(l, S, QStringLiteral("dbChq"), {9, 59, 66, 17}, arial(13, true), TextAlign::Center);
    amount(l, S, QStringLiteral("dbRendu"), {142, 59, 66, 17}, arial(13, true), TextAlign::Center);
    label(l, S, QStringLiteral("QRLabel2"), {4, 91, 206, 15}, kMerci, arial(11, true, true, true), TextAlign::Center);

    footerBand(l, 30);
    label(l, F, QStringLiteral("lInfos"), {16, 2, 26, 15}, {}, arial(11), TextAlign::Left);
    l.addBarcode(F, QStringLiteral("QRAsBarcode1"), {70, 2, 96, 22}, BarcodeType::Ean13, 1);
    return l;
}

// Model 1, and any value the switch does not list, gives RptTicket.
ReportLayout ReceiptLayout(ReceiptModel model)
{
    switch (model) {
    case ReceiptModel::Model2:
        return RptTicket2Layout();
    case ReceiptModel::Mm58:
        return RptTicket58Layout();
    case ReceiptModel::Model1:
        break;
    }
    return RptTicketLayout();
}

TableDataSource LoadReceiptLines(fb::Connection &db, qint64 idFact)
{
    // The column names are those that the detail band and fillDetail read: DESIG, QTE and P_UNIT.
    TableDataSource out(QStringList{QStringLiteral("ID_FACT"), QStringLiteral("NUM"), QStringLiteral("ID_ART"),
                                    QStringLiteral("QTE"), QStringLiteral("DESIG"), QStringLiteral("P_UNIT")});
    auto q = db.cached(kLinesSql);
    q.setInt(QStringLiteral("ID_FACT"), idFact);
    q.execute();
    while (q.next()) {
        const QString desig = q.getString(QStringLiteral("DESIG"));
        // DESIG is read before the NULL test, but only the test decides: a line without an article
        // gets an empty ReportValue instead of text.
        out.addRow({q.getInt(QStringLiteral("ID_FACT")), q.getInt(QStringLiteral("NUM")),
                    q.getInt(QStringLiteral("ID_ART")), q.getMoney(QStringLiteral("QTE")),
                    q.isNull(QStringLiteral("DESIG")) ? ReportValue() : ReportValue(desig),
                    q.getMoney(QStringLiteral("P_UNIT"))});
    }
    return out;
}

std::vector<ReportRow> LoadReportRows(fb::Connection &db, const QString &layoutKey)
{
    std::vector<ReportRow> rows;
    auto q = db.cached(kRowsSql);
    q.setString(QStringLiteral("REPORTNAME"), layoutKey);
    q.execute();
    // NULL gives nullopt instead of 0, so an unset column in a saved row stays apart from a 0 that
    // was set.
    auto integer = [&](const char16_t *col) -> std::optional<int> {
        const QString c = QString::fromUtf16(col);
        if (q.isNull(c))
            return std::nullopt;
        return int(q.getInt(c));
    };
    auto text = [&](const char16_t *col) -> std::optional<QString> {
        const QString c = QString::fromUtf16(col);
        if (q.isNull(c))
            return std::nullopt;
        return q.getString(c);
    };
    while (q.next()) {
        ReportRow r;
        // The name columns are trimmed, so padding in the table does not change which report or
        // control a row names.
        r.reportName = q.getString(QStringLiteral("REPORTNAME")).trimmed();
        r.compName = q.getString(QStringLiteral("COMPNAME")).trimmed();
        r.pLeft = integer(u"PLEFT");
        r.pTop = integer(u"PTOP");
        r.pHeight = integer(u"PHEIGHT");
        r.pWidth = integer(u"PWIDTH");
        r.fName = text(u"FNAME");
        r.fSize = integer(u"FSIZE");
        r.fStyle = integer(u"FSTYLE");
        r.transparent = text(u"TRANSPARENT");
        r.tMargin = integer(u"TMARGIN");
        r.lMargin = integer(u"LMARGIN");
        r.rMargin = integer(u"RMARGIN");
        r.bMargin = integer(u"BMARGIN");
        r.caption = text(u"CAPTION");
        r.visible = integer(u"VISIBLE");
        r.alignment = text(u"ALIGNMENT");
        r.wordWrap = text(u"WORDWRAP");
        rows.push_back(std::move(r));
    }
    return rows;
}

// ---------------------------------------------------------------- forms

ReceiptForm::ReceiptForm(ReceiptModel model, ReceiptValues values, ReceiptContext context, TableDataSource lines)
    : model_(model), v_(std::move(values)), c_(std::move(context)), lines_(std::move(lines)),
      builtIn_(ReceiptLayout(model)), report_(builtIn_)
{
    // The source is the form's own lines_, so the form must outlive the run of report_.
    report_.setDataSource(&lines_);
    report_.setNow(c_.now);
    // Every model fills its lines the same way; each model's constructor adds the report-start and
    // summary hooks.
    report_.beforePrint(D, [this](BandEvent &e) { fillDetail(e); });
}

void ReceiptForm::applySavedLayout(const std::vector<ReportRow> &rows)
{
    // Only report_'s layout changes. builtIn_ stays as it was built, so topByRule and widthByRule
    // can measure how far a saved row moved or widened a control.
    ApplyReportRows(report_.layout(), rows);
}

void ReceiptForm::topByRule(ReportContext &ctx, const QString &name, double builtInRuleTop) const
{
    ReportControl &c = ctx.control(name);
    // The offset the saved layout gave the control is kept around the new rule. Example: built-in
    // top 116, saved top 120, rule 43 gives 120 + 43 − 116 = 47. The result is held at 0 or more.
    c.top = std::max(0.0, c.top + builtInRuleTop - builtIn_.control(name)->top);
}

void ReceiptForm::moveUp(ReportContext &ctx, const QString &name, double by) const
{
    ReportControl &c = ctx.control(name);
    // Held at 0, so a control can never be moved above the top of its band.
    c.top = std::max(0.0, c.top - by);
}

void ReceiptForm::widthByRule(ReportContext &ctx, const QString &name, double builtInRuleWidth) const
{
    ReportControl &c = ctx.control(name);
    const double room = ctx.layout().bandWidth(ctx.band(c.band)) - c.left;
    const double wanted = c.width + builtInRuleWidth - builtIn_.control(name)->width;
    // never off the paper, never narrower than the layout made it
    c.width = std::max(c.width, std::min(wanted, room));
}

// Texts of the title shared by the layouts that have them.
void ReceiptForm::fillTitle(ReportContext &ctx)
{
    ReportLayout &l = ctx.layout();
    // Only controls the layout has are set. Model 2 has no QRAsBarcode1, lStatut, lAdr or lTel,
    // and the 58 mm layout has no lIdCaisse.
    auto set = [&](const char16_t *name, const QString &text) {
        if (l.control(QString::fromUtf16(name)))
            ctx.setText(QString::fromUtf16(name), text);
    };
    set(u"lInfos", c_.appTitle);
    set(u"QRAsBarcode1", QString::number(v_.idFact));
    set(u"lStatut", c_.shop.shopName);
    set(u"lAdr", c_.shop.adr);
    set(u"lTel", QStringLiteral("Tél.: ") + c_.shop.tel);
    set(u"lDateTime", ReportValueText(c_.now));
    set(u"lIdFact", QString::number(v_.idFact));
    set(u"lIdCaisse", v_.idCaisse);
    set(u"lIdVendor", c_.vendorUserId.trimmed());
    // The cheque label and amount show only when a cheque was paid.
    const bool cheque = !v_.mtChq.isZero();
    ctx.setVisible(QStringLiteral("lChq"), cheque);
    ctx.setVisible(QStringLiteral("dbChq"), cheque);
    // Reset at each report start, so every run counts its lines from zero before fillDetail adds
    // to them.
    count_ = 0;
    total_ = Money();
}

void ReceiptForm::fillDetail(BandEvent &e)
{
    ++count_;
    const Money pu = e.money(QStringLiteral("P_UNIT"));
    // Quantity times unit price, cut to two decimals. Example: 3 × 0.333 gives 0.99.
    const Money lineTotal = Money::mulTruncate(e.money(QStringLiteral("QTE")), pu, 2);
    e.setText(QStringLiteral("dbP_Unit"), moneyText(pu));
    e.setText(QStringLiteral("dbTotal"), moneyText(lineTotal));
    // The gross printed with a discount is this sum of the printed line totals.
    total_ += lineTotal;
}

TfrmRptTicket::TfrmRptTicket(ReceiptValues values, ReceiptContext context, TableDataSource lines)
    : ReceiptForm(ReceiptModel::Model1, std::move(values), std::move(context), std::move(lines))
{
    report_.onReportStart([this](ReportContext &ctx) {
        fillTitle(ctx);
        // Shop texts are trimmed, so text that is only blanks counts as empty and is hidden.
        const QString lib1 = c_.shop.lib1.trimmed(), lib2 = c_.shop.lib2.trimmed(), lib3 = c_.shop.lib3.trimmed();
        ctx.setText(QStringLiteral("lLib1"), lib1);
        ctx.setText(QStringLiteral("lLib2"), lib2);
        ctx.setText(QStringLiteral("lLib3"), lib3);
        ctx.setVisible(QStringLiteral("lLib1"), !lib1.isEmpty());
        ctx.setVisible(QStringLiteral("lLib2"), !lib2.isEmpty());
        ctx.setVisible(QStringLiteral("lLib3"), !lib3.isEmpty());

        // empty shop texts give their room back: the header rows move up
        const double h1 = ctx.control(QStringLiteral("lLib1")).height;
        const double h2 = ctx.control(QStringLiteral("lLib2")).height;
        double shrink = 0;
        // Example with the built-in heights of 31 and 43: both empty shrinks the title by 74, from
        // 195 to 121. lLib1 alone empty shrinks it by 31 and lifts lLib2 into the room lLib1
        // leaves. lLib2 alone empty shrinks it by 43.
        if (lib1.isEmpty() && lib2.isEmpty())
            shrink = h1 + h2;
        else if (lib1.isEmpty()) {
            shrink = h1;
            moveUp(ctx, QStringLiteral("lLib2"), h1);
        } else if (lib2.isEmpty())
            shrink = h2;
        ctx.band(T).height -= shrink;
        for (const char16_t *n : {u"lFact", u"lCaisse", u"lCaissier", u"lDate", u"lIdFact", u"lIdCaisse", u"lIdVendor",
                                  u"lDateTime", u"Lh_1"})
            moveUp(ctx, QString::fromUtf16(n), shrink);
        // a saved layout may have put something further down than the rows that moved
        fitToControls(ctx, T);

        // without the unit price the designation takes its room
        ctx.setVisible(QStringLiteral("dbP_Unit"), c_.printPv);
        // The rule widths are 115 with the unit price and 160 without, so the designation spreads
        // over the price column.
        widthByRule(ctx, QStringLiteral("ldbDesig"), c_.printPv ? 115 : 160);
        ReportControl &desig = ctx.control(QStringLiteral("ldbDesig"));
        // With lineReturn, a long designation wraps and its band grows; without it, the
        // designation is cut to one row.
        desig.wordWrap = c_.lineReturn;
        desig.autoStretch = c_.lineReturn;

        // The summary: the customer block, the discount lines and the shop's last text.
        const bool discount = v_.discount > Money();
        const bool customer = !v_.customerName.trimmed().isEmpty();
        showIf(ctx, {u"lTotBrut", u"dbTotBrut", u"lRem", u"dbRem"}, discount);
        showIf(ctx, {u"ShpClient", u"lClient", u"dbClient", u"lNbPoint", u"dbNbPoint"}, customer);
        // the rows below the totals stand where the receipt puts them, under the
        // customer block or in its place, wherever the layout editor left them
        const struct {
            std::initializer_list<const char16_t *> names;
            double withCustomer, without;
        } tops[] = {{{u"lChq", u"lEsp", u"lRendu"}, 116, 43},
                    {{u"dbChq", u"dbEsp", u"dbRendu"}, 132, 59},
                    {{u"lAPayer", u"lTotal"}, 45, 5},
                    {{u"lMerci"}, 164, 90},
                    {{u"lLib3"}, 185, 110}};
        for (const auto &row : tops)
            for (const char16_t *n : row.names)
                topByRule(ctx, QString::fromUtf16(n), customer ? row.withCustomer : row.without);
        BandDef &summary = ctx.band(S);
        // These heights are the built-in choice for each case; fitToControls below can only raise
        // them.
        if (discount)
            summary.height = lib3.isEmpty() ? 195 : 237;
        else
            summary.height = lib3.isEmpty() ? 96 : 137;
        // ... but never cut what prints in it (a customer without a discount)
        fitToControls(ctx, S);
        // Called last, once every band height is final, because the paper length is summed from
        // them.
        settlePaperLength(ctx);
    });
    report_.beforePrint(S, [this](BandEvent &e) {
        if (v_.discount > Money()) {
            e.setText(QStringLiteral("dbTotBrut"), moneyText(total_));
            // The discount prints as a negative amount.
            e.setText(QStringLiteral("dbRem"), moneyText(-v_.discount));
        }
        e.setText(QStringLiteral("dbClient"), v_.customerName.trimmed());
        // Points are rounded to whole points before printing. Example: 120.6 prints as 121.
        e.setText(QStringLiteral("dbNbPoint"), QString::number(v_.customerPoints.rounded(0).raw() / Money::kScale));
        e.setText(QStringLiteral("lTotal"), moneyText(toPay()));
        e.setText(QStringLiteral("lNbArt"), LineCountText(count_));
        e.setText(QStringLiteral("lChq"), v_.noChq);
        e.setText(QStringLiteral("dbChq"), moneyText(v_.mtChq));
        e.setText(QStringLiteral("dbEsp"), moneyText(v_.mtEsp));
        // The change is what was handed over minus what is left to pay, as printed in lTotal.
        e.setText(QStringLiteral("dbRendu"), moneyText(v_.mtChq + v_.mtEsp - toPay()));
    });
}

TfrmRptTicket_2::TfrmRptTicket_2(ReceiptValues values, ReceiptContext context, TableDataSource lines)
    : ReceiptForm(ReceiptModel::Model2, std::move(values), std::move(context), std::move(lines))
{
    report_.onReportStart([this](ReportContext &ctx) {
        fillTitle(ctx);
        const bool discount = v_.discount > Money();
        // In model 2 the customer and points print only when a discount was given.
        showIf(ctx, {u"lClient", u"dbClient", u"lNbPoint", u"dbNbPoint"}, discount);
        if (discount) {
            ctx.setText(QStringLiteral("dbClient"), v_.customerName.trimmed());
            ctx.setText(QStringLiteral("dbNbPoint"),
                        QString::number(v_.customerPoints.rounded(0).raw() / Money::kScale));
        }
        ReportControl &desig = ctx.control(QStringLiteral("ldbDesig"));
        desig.wordWrap = c_.lineReturn;
        desig.autoStretch = c_.lineReturn;
        showIf(ctx, {u"lTotBrut", u"dbTotBrut", u"lRem", u"dbRem"}, discount);
        settlePaperLength(ctx);
    });
    report_.beforePrint(S, [this](BandEvent &e) {
        if (v_.discount > Money()) {
            e.setText(QStringLiteral("dbTotBrut"), moneyText(total_));
            e.setText(QStringLiteral("dbRem"), moneyText(-v_.discount));
        }
        e.setText(QStringLiteral("lTotal"), moneyText(toPay()));
        e.setText(QStringLiteral("lNbArt"), LineCountText(count_));
        e.setText(QStringLiteral("lChq"), v_.noChq);
        e.setText(QStringLiteral("dbChq"), moneyText(v_.mtChq));
        e.setText(QStringLiteral("dbEsp"), moneyText(v_.mtEsp));
        e.setText(QStringLiteral("dbRendu"), moneyText(v_.mtChq + v_.mtEsp - toPay()));
    });
}

TfrmRptTicket_58::TfrmRptTicket_58(ReceiptValues values, ReceiptContext context, TableDataSource lines)
    : ReceiptForm(ReceiptModel::Mm58, std::move(values), std::move(context), std::move(lines))
{
    report_.onReportStart([this](ReportContext &ctx) {
        fillTitle(ctx);
        const QString lib2 = c_.shop.lib2.trimmed();
        ctx.setText(QStringLiteral("lLib2"), lib2);
        ctx.setVisible(QStringLiteral("lLib2"), !lib2.isEmpty());
        // The 58 mm title keeps only the second shop text; settlePaperLength still runs last.
        settlePaperLength(ctx);
    });
    // The narrow receipt has no discount line, but what it asks to pay is
    // what the customer paid: the bonus is taken off the amount and the change.
    report_.beforePrint(S, [this](BandEvent &e) {
        e.setText(QStringLiteral("lTotal"), QStringLiteral("A payer :  ") + moneyText(toPay()));
        e.setText(QStringLiteral("lNbArt"), LineCountText(count_));
        e.setText(QStringLiteral("lChq"), v_.noChq);
        e.setText(QStringLiteral("dbChq"), moneyText(v_.mtChq));
        e.setText(QStringLiteral("dbEsp"), moneyText(v_.mtEsp));
        e.setText(QStringLiteral("dbRendu"), moneyText(v_.mtChq + v_.mtEsp - toPay()));
    });
}

// Model 1, and any value the switch does not list, gives TfrmRptTicket.
std::unique_ptr<ReceiptForm> MakeReceiptForm(ReceiptModel model, ReceiptValues values, ReceiptContext context,
                                             TableDataSource lines)
{
    switch (model) {
    case ReceiptModel::Model2:
        return std::make_unique<TfrmRptTicket_2>(std::move(values), std::move(context), std::move(lines));
    case ReceiptModel::Mm58:
        return std::make_unique<TfrmRptTicket_58>(std::move(values), std::move(context), std::move(lines));
    case ReceiptModel::Model1:
        break;
    }
    return std::make_unique<TfrmRptTicket>(std::move(values), std::move(context), std::move(lines));
}

ReportDocument RenderReceipt(fb::Connection &db, ReceiptModel model, const ReceiptValues &values,
                             const ReceiptContext &context)
{
    // The lines are read before the saved layout, from the ticket number in values.
    auto form = MakeReceiptForm(model, values, context, LoadReceiptLines(db, values.idFact));
    const SavedLayoutRows saved = LoadSavedLayoutRows(db, form->builtInLayout());
    if (saved.refused) {
        // With a notice, a refused layout is told once per ReceiptOutput; without one, the message
        // shows on every receipt.
        if (context.layoutNotice)
            context.layoutNotice->refused();
        else
            ShowMessageWindow(kRefusedLayoutMessage, mkWarning, mbOKOnly);
    } else if (!saved.rows.empty()) {
        // When no rows are saved, the built-in layout prints as it is.
        form->applySavedLayout(saved.rows);
    }
    return form->run();
}

ReportDocument RenderReceiptWithLayout(ReceiptModel model, const ReceiptValues &values, const ReceiptContext &context,
                                       TableDataSource lines, const std::vector<ReportRow> &rows)
{
    auto form = MakeReceiptForm(model, values, context, std::move(lines));
    form->applySavedLayout(rows);
    return form->run();
}

std::optional<ReportDocument> PreviewReceiptLayout(fb::Connection &db, ReceiptModel model, ReceiptContext context,
                                                   const std::vector<ReportRow> &rows, std::optional<qint64> idFact)
{
    // With no ticket number given, the last recorded ticket is used; with none recorded at all,
    // the fixed sample ticket is used.
    if (!idFact)
        idFact = LastRecordedTicket(db);
    if (!idFact) {
        SampleTicket sample = SampleReceiptTicket();
        return RenderReceiptWithLayout(model, sample.values, context, std::move(sample.lines), rows);
    }
    const std::optional<RecordedTicket> ticket = ReadRecordedTicket(db, *idFact);
    // A ticket number that does not exist renders nothing.
    if (!ticket)
        return std::nullopt;
    // The cashier printed is the one who recorded the ticket, not the one in the caller's context.
    context.vendorUserId = ticket->vendorUserId;
    return RenderReceiptWithLayout(model, ReceiptValuesOf(*ticket), context, LoadReceiptLines(db, *idFact), rows);
}

// ---------------------------------------------------------------- saved layouts and recorded tickets

void SavedLayoutNotice::refused()
{
    // exchange returns the old flag, so only the first refusal shows the message and every later
    // one returns here.
    if (std::exchange(told_, true))
        return;
    ShowMessageWindow(kRefusedLayoutMessage, mkWarning, mbOKOnly);
}

SavedLayoutRows LoadSavedLayoutRows(fb::Connection &db, const ReportLayout &builtIn)
{
    SavedLayoutRows out;
    try {
        // A database error while reading the rows becomes a refusal, and the receipt prints with
        // the built-in layout.
        out.rows = LoadReportRows(db, ReportLayoutKey(builtIn));
    } catch (const fb::Error &e) {
        // a damaged table must not cost the receipt
        out.refused = true;
        out.fault = e.message();
        return out;
    }
    // Any problem ReportRowsFault reports refuses every row, so a saved layout is never applied in
    // part.
    out.fault = ReportRowsFault(builtIn, out.rows);
    if (!out.fault.isEmpty()) {
        out.refused = true;
        out.rows.clear();
    }
    return out;
}

std::optional<RecordedTicket> ReadRecordedTicket(fb::Connection &db, qint64 idFact)
{
    RecordedTicket t;
    {
        auto q = db.cached(kTicketSql);
        q.setInt(QStringLiteral("ID_FACT"), idFact);
        if (!q.executeAndFetch())
            return std::nullopt;
        t.idFact = q.getInt(QStringLiteral("ID_FACT"));
        t.idCaisse = q.getString(QStringLiteral("ID_CAISSE")).trimmed();
        t.idVendor = int(q.getInt(QStringLiteral("ID_VENDOR")));
        t.vendorUserId = q.getString(QStringLiteral("USER_ID")).trimmed();
        bool ok = false;
        // ID_CLIENT is read as text and parsed. An empty, non-numeric, zero or negative value
        // gives -1, a ticket without a customer.
        const int client = q.getString(QStringLiteral("ID_CLIENT")).trimmed().toInt(&ok);
        t.idClient = ok && client > 0 ? client : -1;
        t.noChq = q.getString(QStringLiteral("NO_CHQ")).trimmed();
        t.mtChq = q.getMoney(QStringLiteral("MT_CHQ"));
        t.mtEsp = q.getMoney(QStringLiteral("MT_ESP"));
        t.mtRem = q.getMoney(QStringLiteral("MT_REM"));
    }
    // The name and points are those in FCL now, not those at the time of the sale.
    if (t.idClient > 0) {
        auto c = db.cached(kCustomerSql);
        c.setInt(QStringLiteral("ID_CLIENT"), t.idClient);
        if (c.executeAndFetch()) {
            t.customerName = c.getString(QStringLiteral("NOM")).trimmed();
            t.customerPoints = c.getMoney(QStringLiteral("NB_POINT"));
        }
    }
    return t;
}

std::optional<qint64> LastRecordedTicket(fb::Connection &db)
{
    // The key index is ascending: MAX over the whole table would read it
    // whole. Ticket numbers come from the generator, so the last one lies
    // just below its value; look in a widening range under it.
    constexpr qint64 kLowest = std::numeric_limits<qint32>::min();
    const qint64 top = db.value<qint64>(kTicketGeneratorSql).value_or(0);
    // The windows are 1024, then 32768, then 1048576 and so on below the generator's value.
    // Example: with the generator at 5000 and the last ticket 4990, the first range from 3976
    // finds it.
    for (qint64 window = 1024;; window *= 32) {
        const qint64 low = std::max(kLowest, top - window);
        // A range with no ticket yields no value, and the window widens.
        if (const auto last = db.value<qint64>(kLastTicketSql, {{QStringLiteral("LOW"), low}}))
            return last;
        // Once the lower bound reaches kLowest and still finds nothing, the table has no ticket in
        // range.
        if (low == kLowest)
            return std::nullopt;
    }
}

ReceiptValues ReceiptValuesOf(const RecordedTicket &t)
{
    ReceiptValues v;
    v.idFact = t.idFact;
    v.idCaisse = t.idCaisse;
    v.idVendor = t.idVendor;
    v.noChq = t.noChq;
    v.discount = t.mtRem;
    v.customerName = t.customerName;
    v.customerPoints = t.customerPoints;
    // the recorded payment counts the discount in, on the notes first
    Money rem = t.mtRem > Money() ? t.mtRem : Money();
    const Money offNotes = std::min(rem, std::max(t.mtEsp, Money()));
    v.mtEsp = t.mtEsp - offNotes;
    rem -= offNotes;
    // A negative cheque amount gives up no discount, and neither amount drops below the value it
    // had, if it was negative.
    v.mtChq = t.mtChq - std::min(rem, std::max(t.mtChq, Money()));
    return v;
}

SampleTicket SampleReceiptTicket()
{
    SampleTicket s;
    // The sample's numbers are fixed, so a layout can be previewed on a database with no ticket.
    s.values.idFact = 1;
    s.values.idCaisse = QStringLiteral("C01");
    s.values.noChq = QStringLiteral("CHQ 000123");
    s.values.mtChq = Money::fromUnits(100);
    s.values.mtEsp = Money::fromUnits(500);
    s.values.discount = Money::fromUnits(10);
    s.values.customerName = QStringLiteral("CLIENT EXEMPLE");
    s.values.customerPoints = Money::fromUnits(120);
    s.lines = TableDataSource(QStringList{QStringLiteral("ID_FACT"), QStringLiteral("NUM"), QStringLiteral("ID_ART"),
                                          QStringLiteral("QTE"), QStringLiteral("DESIG"), QStringLiteral("P_UNIT")});
    const struct {
        const char16_t *desig;
        qint64 qte;
        qint64 price;
    } lines[] = {{u"Lait demi-écrémé 1 L", 2, 95}, {u"Pain de mie", 1, 120}, {u"Café moulu 250 g", 1, 310}};
    qint64 num = 0;
    for (const auto &l : lines)
        s.lines.addRow(
            {qint64(1), ++num, num, Money::fromUnits(l.qte), QString::fromUtf16(l.desig), Money::fromUnits(l.price)});
    return s;
}
