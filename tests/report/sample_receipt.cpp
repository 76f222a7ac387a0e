/*
 * Builds a till receipt as a report layout and feeds its detail rows from a small table, giving
 * tests a multi-band document of known shape. The constructor lays out four bands: a title header,
 * one detail line per row, a summary and a page footer. It also registers hooks. At report start
 * they reset the running count and total, each detail band prices its row and adds it to the
 * total, and the summary writes the totals and, without a discount, hides the discount lines,
 * shortens the band and moves the payment block up. Rows are added afterwards with addLine or
 * addLines, before the report is run.
 */
#include "sample_receipt.h"

#include <QDateTime>

// Reads a literal amount such as "3.33" through Money::parse and takes value() without checking,
// so callers pass only well-formed text.
Money M(const char *text)
{
    return Money::parse(QString::fromUtf8(text)).value();
}

namespace {
ReportFont arial(int px, bool bold = false, bool italic = false, bool underline = false)
{
    return ReportFont::pixels(QStringLiteral("Arial"), px, bold, italic, underline);
}
ReportFont times(int px, bool bold = false)
{
    return ReportFont::pixels(QStringLiteral("Times New Roman"), px, bold);
}
// Singular below 2: 0 and 1 give "0 Ligne" and "1 Ligne", while 2 gives "2 Lignes".
QString lineCount(int n)
{
    return QString::number(n) + (n < 2 ? QStringLiteral(" Ligne") : QStringLiteral(" Lignes"));
}
} // namespace

SampleReceipt::SampleReceipt()
{
    ReportLayout &l = report.layout();
    l.name = QStringLiteral("RptTicket");
    l.title = QStringLiteral("Ticket de Caisse");
    // The 79.90 mm roll width, which the preview test fits to the window width.
    l.page.widthMm = 79.90;
    l.page.heightMm = 297;
    // Instead of the fixed 297, the paper length is taken from the content within the given
    // PageLengthRange.
    l.page.lengthFromContent = PageLengthRange{140, 297, 2};

    const QString T = QStringLiteral("bdTitle");
    l.addBand(T, BandKind::Title, 195);
    l.addLabel(T, QStringLiteral("lStatut"), {4, 10, 285, 24}, QStringLiteral("SUPERETTE EL BARAKA"),
               ReportFont::pixels(QStringLiteral("Orange LET"), 19, true, false, true), TextAlign::Center);
    l.addLabel(T, QStringLiteral("lAdr"), {4, 34, 285, 15}, QStringLiteral("12, rue des Oliviers - Blida"), arial(11),
               TextAlign::Center);
    l.addLabel(T, QStringLiteral("lTel"), {4, 49, 285, 15}, QStringLiteral("Tél.: 025 41 22 10"), arial(11),
               TextAlign::Center);
    l.addShape(T, QStringLiteral("QRShape2"), {3, 67, 296, 2}, ShapeKind::HorLine, 2);
    l.addLabel(T, QStringLiteral("lLib1"), {46, 71, 209, 31}, QStringLiteral("Ouvert 7j/7 de 7h à 22h"),
               arial(11, true), TextAlign::Center);
    l.addLabel(T, QStringLiteral("lLib2"), {57, 103, 177, 43}, QStringLiteral("PROMO"), arial(16, true, false, true),
               TextAlign::Center);
    l.addLabel(T, QStringLiteral("lDate"), {157, 151, 25, 15}, QStringLiteral("Date"), arial(11, true),
               TextAlign::Right);
    l.addLabel(T, QStringLiteral("lFact"), {4, 153, 46, 15}, QStringLiteral("N°"), arial(11, true), TextAlign::Center);
    l.addLabel(T, QStringLiteral("lCaisse"), {51, 153, 39, 15}, QStringLiteral("Caisse"), arial(11, true),
               TextAlign::Right);
    l.addLabel(T, QStringLiteral("lCaissier"), {91, 153, 64, 15}, QStringLiteral("Caissier"), arial(11, true),
               TextAlign::Center);
    l.addLabel(T, QStringLiteral("lIdFact"), {4, 169, 46, 16}, QStringLiteral("1024"), arial(12), TextAlign::Center);
    l.addLabel(T, QStringLiteral("lIdCaisse"), {51, 169, 39, 16}, QStringLiteral("C01"), arial(12), TextAlign::Center);
    l.addLabel(T, QStringLiteral("lIdVendor"), {91, 169, 64, 16}, QStringLiteral("AMINA"), arial(12),
               TextAlign::Center);
    // Prints the report's clock, which setNow fixes below, so the printed date and time are the
    // same on every run.
    l.addSysData(T, QStringLiteral("lDateTime"), {157, 169, 114, 16}, SysDataKind::DateTime, {}, arial(12));
    l.addShape(T, QStringLiteral("Lh_1"), {3, 189, 284, 2}, ShapeKind::HorLine, 2);

    const QString D = QStringLiteral("bdDetail");
    l.addBand(D, BandKind::Detail, 15);
    l.addDataText(D, QStringLiteral("dbQte"), {1, 0, 47, 16}, QStringLiteral("QTE"), QStringLiteral("### ##0.####"),
                  arial(12), TextAlign::Center);
    l.addDataText(D, QStringLiteral("ldbDesig"), {49, 0, 115, 16}, QStringLiteral("DESIG"), {}, arial(11));
    // These labels have no text of their own: the detail hook writes the unit price and the line
    // total, and wordWrap is off so each amount stays on one line.
    l.addLabel(D, QStringLiteral("dbP_Unit"), {164, 0, 47, 15}, {}, arial(11), TextAlign::Right).wordWrap = false;
    l.addLabel(D, QStringLiteral("dbTotal"), {211, 0, 60, 15}, {}, arial(11), TextAlign::Right).wordWrap = false;

    const QString S = QStringLiteral("bdSummary");
    l.addBand(S, BandKind::Summary, 227);
    l.addShape(S, QStringLiteral("QRShape17"), {6, 0, 293, 2}, ShapeKind::HorLine, 2);
    // The summary's empty labels, like this one, are filled by the summary hook; lTotBrut,
    // dbTotBrut, lRem and dbRem show only with a discount.
    l.addLabel(S, QStringLiteral("dbTotBrut"), {165, 3, 106, 20}, {}, times(17, true), TextAlign::Right);
    l.addLabel(S, QStringLiteral("lTotBrut"), {70, 5, 95, 20}, QStringLiteral("Total Brut : "), times(17, true),
               TextAlign::Right);
    l.addLabel(S, QStringLiteral("lNbArt"), {4, 7, 63, 16}, {}, arial(12));
    l.addLabel(S, QStringLiteral("lRem"), {85, 24, 80, 20}, QStringLiteral("Remise : "), times(16), TextAlign::Right);
    l.addLabel(S, QStringLiteral("dbRem"), {165, 24, 106, 20}, {}, times(17), TextAlign::Right);
    l.addLabel(S, QStringLiteral("lAPayer"), {85, 45, 80, 23}, QStringLiteral("A payer : "), times(19, true),
               TextAlign::Right);
    l.addLabel(S, QStringLiteral("lTotal"), {165, 45, 106, 23}, {}, times(19, true), TextAlign::Right);
    l.addLabel(S, QStringLiteral("lEsp"), {95, 116, 87, 15}, QStringLiteral("ESPECES"), arial(11), TextAlign::Center);
    l.addLabel(S, QStringLiteral("lRendu"), {184, 116, 87, 15}, QStringLiteral("RENDU"), arial(11), TextAlign::Center);
    l.addLabel(S, QStringLiteral("dbEsp"), {95, 132, 87, 17}, {}, arial(13, true), TextAlign::Center);
    l.addLabel(S, QStringLiteral("dbRendu"), {184, 132, 87, 17}, {}, arial(13, true), TextAlign::Center);
    l.addLabel(S, QStringLiteral("lMerci"), {7, 164, 270, 15},
               QStringLiteral("*** Merci pour votre visite et à bientôt ! ***"), arial(11, true, true, true),
               TextAlign::Center);

    const QString F = QStringLiteral("pgFooter");
    // The footer band gets a frame line along its top.
    BandDef &footer = l.addBand(F, BandKind::PageFooter, 40);
    footer.frame.top = true;
    l.addLabel(F, QStringLiteral("lInfos"), {8, 3, 45, 27}, QStringLiteral("Tilo 1.0.0.1"), arial(11),
               TextAlign::Center);
    // The barcode carries the same ticket number as lIdFact.
    l.addBarcode(F, QStringLiteral("QRAsBarcode1"), {58, 5, 190, 30}, BarcodeType::Ean13, 2).text =
        QStringLiteral("1024");

    // The report reads rows from the member lines, and the hooks below capture this, so the
    // receipt must outlive every run of its report.
    report.setDataSource(&lines);
    // A fixed clock keeps the printed date and time independent of when the test runs.
    report.setNow(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
    // Runs at the start of every run, so a second run of the same receipt counts and totals from
    // zero again; the designation is switched to wrapping and stretching only when
    // wrapDesignations was set before the run.
    report.onReportStart([this](ReportContext &ctx) {
        count = 0;
        total = Money();
        if (wrapDesignations) {
            ReportControl &d = ctx.control(QStringLiteral("ldbDesig"));
            d.wordWrap = true;
            d.autoStretch = true;
        }
    });
    // For each row the line total is QTE times P_UNIT through Money::mulTruncate with 2 decimals
    // (e.g. 6 × 35.00 prints 210.00) and is added to total, so the summary shows the sum of the
    // line totals.
    report.beforePrint(D, [this](BandEvent &e) {
        ++count;
        const Money pu = e.money(QStringLiteral("P_UNIT"));
        const Money lineTotal = Money::mulTruncate(e.money(QStringLiteral("QTE")), pu, 2);
        e.setText(QStringLiteral("dbP_Unit"), pu.format(2));
        e.setText(QStringLiteral("dbTotal"), lineTotal.format(2));
        total += lineTotal;
    });
    // Runs once before the summary prints, after every detail row has added to total; discount and
    // cash are whatever the caller set on the receipt before the run, and only a discount above
    // Money() shows the gross and discount lines.
    report.beforePrint(S, [this](BandEvent &e) {
        const bool hasDiscount = discount > Money();
        for (const char *name : {"lTotBrut", "dbTotBrut", "lRem", "dbRem"})
            e.setVisible(QString::fromUtf8(name), hasDiscount);
        e.setText(QStringLiteral("dbTotBrut"), total.format(2));
        e.setText(QStringLiteral("dbRem"), (-discount).format(2));
        const Money toPay = total - discount;
        e.setText(QStringLiteral("lTotal"), toPay.format(2));
        e.setText(QStringLiteral("lNbArt"), lineCount(count));
        e.setText(QStringLiteral("dbEsp"), cash.format(2));
        // The change is cash minus the amount to pay.
        e.setText(QStringLiteral("dbRendu"), (cash - toPay).format(2));
        // This hook sets the height on every summary print, replacing the 227 declared for the
        // band with 195 or 96.
        e.thisBand().height = hasDiscount ? 195 : 96;
        if (!hasDiscount) {
            // without the discount lines the payment block moves up
            e.moveTo(QStringLiteral("lAPayer"), 85, 5);
            e.moveTo(QStringLiteral("lTotal"), 165, 5);
            e.moveTo(QStringLiteral("lEsp"), 95, 43);
            e.moveTo(QStringLiteral("lRendu"), 184, 43);
            e.moveTo(QStringLiteral("dbEsp"), 95, 59);
            e.moveTo(QStringLiteral("dbRendu"), 184, 59);
            e.moveTo(QStringLiteral("lMerci"), 7, 79);
        }
    });
}

// NUM is the 1-based position taken from the row count before adding, and QTE and P_UNIT are
// parsed into Money.
void SampleReceipt::addLine(const SampleLine &l)
{
    lines.addRow({qint64(lines.rowCount() + 1), M(l.qte), QString::fromUtf8(l.desig), M(l.pUnit)});
}

// Cycles through the six pool lines, with line i taken from pool[i % 6]: for 140 lines the first
// two entries are used 24 times and the others 23 times.
void SampleReceipt::addLines(int n)
{
    static const SampleLine pool[] = {
        {"1", "LAIT CANDIA 1L", "95.00"},       {"2", "PAIN DE MIE", "120.00"},
        {"1.5", "FROMAGE ROUGE AU KG", "3.33"}, {"6", "EAU MINERALE LALLA KHEDIDJA 1.5L", "35.00"},
        {"1", "CAFE FACTO 250G", "310.00"},     {"0.750", "BANANES", "420.00"},
    };
    for (int i = 0; i < n; ++i)
        addLine(pool[i % 6]);
}

// The hooks point back into the receipt, so the returned pointer has to be kept alive while its
// report runs.
std::unique_ptr<SampleReceipt> MakeSampleReceipt(int lines)
{
    auto r = std::make_unique<SampleReceipt>();
    r->addLines(lines);
    return r;
}
