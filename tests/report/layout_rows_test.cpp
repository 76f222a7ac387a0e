/*
 * Checks that a report layout turns into one database row per control and that such rows load back
 * into a layout. LayoutToReportRows turns names and the report key to upper case, band by band,
 * and turns page margins into screen pixels and character heights into points. ApplyReportRows
 * matches each row to a control by report key and name and overwrites only the columns that hold a
 * value. Each test starts from a fresh copy of smallLayout, a fixed two-band layout with four
 * controls and margins that need rounding.
 */
#include "report/report_rows.h"
#include "report/report_units.h"

#include "sample_receipt.h"

#include <gtest/gtest.h>

namespace {

// The margins give the pixel values asserted below. At 96 per inch, 5 mm is 18.9 px and rounds to
// 19, 2 mm is 7.56 px and rounds to 8, 1.5 mm is 5.67 px and rounds to 6, and 0 mm is 0 px.
ReportLayout smallLayout()
{
    ReportLayout l;
    l.name = QStringLiteral("RptTicket");
    l.page.topMm = 5;
    l.page.leftMm = 2;
    l.page.rightMm = 1.5;
    l.page.bottomMm = 0;
    l.addBand(QStringLiteral("bdTitle"), BandKind::Title, 100);
    l.addBand(QStringLiteral("bdDetail"), BandKind::Detail, 15);
    l.addLabel(QStringLiteral("bdTitle"), QStringLiteral("lStatut"), {4, 10, 285, 24}, QStringLiteral("Total Brut : "),
               ReportFont::pixels(QStringLiteral("Arial"), 19, true, false, true), TextAlign::Center);
    l.addShape(QStringLiteral("bdTitle"), QStringLiteral("QRShape2"), {3, 67, 296, 2}, ShapeKind::HorLine, 2);
    l.addDataText(QStringLiteral("bdDetail"), QStringLiteral("dbQte"), {1, 5, 47, 16}, QStringLiteral("QTE"),
                  QStringLiteral("### ##0.####"), ReportFont::pixels(QStringLiteral("Arial"), 12), TextAlign::Right);
    l.addBarcode(QStringLiteral("bdTitle"), QStringLiteral("QRAsBarcode1"), {58, 5, 190, 30}, BarcodeType::Ean13, 2);
    return l;
}

} // namespace

TEST(ReportRows, LayoutRoundTripsThroughRows)
{
    const ReportLayout original = smallLayout();
    const std::vector<ReportRow> rows = LayoutToReportRows(original);
    // Only controls make rows: the two bands add none.
    ASSERT_EQ(rows.size(), 4u);

    // one row per control, title band first, names and key in upper case
    EXPECT_EQ(rows[0].reportName, QStringLiteral("RPTTICKET"));
    EXPECT_EQ(rows[0].compName, QStringLiteral("LSTATUT"));
    EXPECT_EQ(rows[1].compName, QStringLiteral("QRSHAPE2"));
    // The barcode was added after dbQte but comes before it, because the title band's controls are
    // written before the detail band's.
    EXPECT_EQ(rows[2].compName, QStringLiteral("QRASBARCODE1"));
    EXPECT_EQ(rows[3].compName, QStringLiteral("DBQTE"));

    const ReportRow &statut = rows[0];
    EXPECT_EQ(statut.pLeft, 4);
    EXPECT_EQ(statut.pTop, 10);
    EXPECT_EQ(statut.pWidth, 285);
    EXPECT_EQ(statut.pHeight, 24);
    EXPECT_EQ(statut.fName, QStringLiteral("Arial"));
    // 19 px × 72 / 96 = 14.25, which is written as 14.
    EXPECT_EQ(statut.fSize, 14); // 19 px at 96 per inch
    // The two true flags given to ReportFont::pixels come out as the bits 1 and 4.
    EXPECT_EQ(statut.fStyle, 1 | 4);
    EXPECT_EQ(statut.alignment, QStringLiteral("C"));
    EXPECT_EQ(statut.caption, QStringLiteral("Total Brut : "));
    EXPECT_EQ(statut.visible, 1);
    // margins in screen pixels, the same on every row
    for (const ReportRow &r : rows) {
        EXPECT_EQ(r.tMargin, 19);
        EXPECT_EQ(r.lMargin, 8);
        EXPECT_EQ(r.rMargin, 6);
        EXPECT_EQ(r.bMargin, 0);
    }
    // shapes and barcodes carry no font
    EXPECT_FALSE(rows[1].fName.has_value());
    EXPECT_FALSE(rows[1].fSize.has_value());
    EXPECT_FALSE(rows[2].fName.has_value());

    // Load the rows into a layout that was moved about: everything comes back.
    ReportLayout changed = smallLayout();
    // Resets the margins to the defaults, so the margins seen after loading can only have come
    // from the rows.
    changed.page = PageSetup();
    ReportControl &s = changed.controlRef(QStringLiteral("lStatut"));
    s.setRect(50, 50, 10, 10);
    s.font = ReportFont::pixels(QStringLiteral("Courier New"), 8);
    s.alignment = TextAlign::Left;
    s.text = QStringLiteral("autre");
    s.visible = false;
    changed.controlRef(QStringLiteral("dbQte")).setRect(0, 0, 5, 5);
    const ApplyRowsResult applied = ApplyReportRows(changed, rows);
    EXPECT_EQ(applied.applied, 4);
    EXPECT_TRUE(applied.unknownControls.isEmpty());
    // Writing the reloaded layout again gives the very same rows, so nothing was lost in the round
    // trip.
    EXPECT_EQ(LayoutToReportRows(changed), rows);
    const ReportControl &back = *changed.control(QStringLiteral("lStatut"));
    EXPECT_EQ(back.rect(), QRectF(4, 10, 285, 24));
    // The row held 14 pt, so this equality depends on 14 pt converting back to 19 px, which the
    // next test checks.
    EXPECT_EQ(back.font, original.control(QStringLiteral("lStatut"))->font);
    EXPECT_EQ(back.text, QStringLiteral("Total Brut : "));
    EXPECT_TRUE(back.visible);
    // The row keeps the margin only in whole pixels, so it comes back as 19 px in millimetres
    // (about 5.03) rather than the 5 mm it started from.
    EXPECT_NEAR(changed.page.topMm, PxToMm(19), 1e-9);
}

// A saved point size is rounded, so each pixel height must map to a point size that converts back
// to the same pixel height.
TEST(ReportRows, PointSizesRoundTripForEveryLayoutSize)
{
    // Every character height the layouts use survives pixels -> points -> pixels.
    for (int px : {11, 12, 13, 16, 17, 19, 23, 24}) {
        ReportFont f = ReportFont::pixels(QStringLiteral("Arial"), px);
        const int pt = f.pointSize();
        f.setPointSize(pt);
        EXPECT_EQ(f.pixelSize, px) << px << " px gave " << pt << " pt";
    }
}

TEST(ReportRows, EditorColumnsAndSmallValues)
{
    ReportLayout l = smallLayout();
    // The test uses a negative top, a fractional width and a zero height.
    l.controlRef(QStringLiteral("lStatut")).setRect(0, -3, 1.2, 0); // dragged into the corner
    const std::vector<ReportRow> rows = LayoutToReportRows(l, ReportRowColumns::Layout);
    const ReportRow &r = rows[0];
    // Each position and size is written as at least 1: -3, 1.2 and 0 all become 1.
    EXPECT_EQ(r.pLeft, 1);
    EXPECT_EQ(r.pTop, 1);
    EXPECT_EQ(r.pWidth, 1);
    EXPECT_EQ(r.pHeight, 1);
    // the layout editor writes the first twelve columns only
    EXPECT_TRUE(r.fName.has_value());
    EXPECT_FALSE(r.fStyle.has_value());
    EXPECT_FALSE(r.transparent.has_value());
    EXPECT_FALSE(r.caption.has_value());
    EXPECT_FALSE(r.visible.has_value());
    EXPECT_FALSE(r.alignment.has_value());
    EXPECT_FALSE(r.wordWrap.has_value());
}

TEST(ReportRows, MissingAndForeignRowsLeaveTheBuiltInLayout)
{
    ReportLayout l = smallLayout();
    ReportRow qte;
    // Padded values must still match, so names and the font family are trimmed before they are
    // compared.
    qte.reportName = QStringLiteral("RPTTICKET                                                   "); // CHAR padding
    qte.compName = QStringLiteral("DBQTE                                   ");
    qte.pLeft = 30;
    qte.pTop = 2;
    qte.fName = QStringLiteral("Tahoma                                  ");
    qte.fSize = 10;
    ReportRow foreign = qte;
    foreign.reportName = QStringLiteral("RPTETIQART");
    foreign.compName = QStringLiteral("LSTATUT");
    foreign.pLeft = 200;
    ReportRow gone = qte;
    gone.compName = QStringLiteral("LOLDLABEL");
    // Three rows go in: one for this layout, one for another report, and one for a control the
    // layout lacks. Only the row whose report key matches and whose control is missing goes into
    // unknownControls.
    const ApplyRowsResult res = ApplyReportRows(l, {qte, foreign, gone});
    EXPECT_EQ(res.applied, 1);
    EXPECT_EQ(res.unknownControls, QStringList{QStringLiteral("LOLDLABEL")});

    const ReportControl &c = *l.control(QStringLiteral("dbQte"));
    EXPECT_EQ(c.left, 30);
    EXPECT_EQ(c.top, 2);
    // This row has no width, so the control keeps the width the layout gave it.
    EXPECT_EQ(c.width, 47); // NULL column: built-in value
    EXPECT_EQ(c.font.family, QStringLiteral("Tahoma"));
    // 10 pt × 96 / 72 = 13.33, which becomes 13 px.
    EXPECT_EQ(c.font.pixelSize, 13);
    EXPECT_EQ(l.control(QStringLiteral("lStatut"))->left, 4); // the other layout's row is not ours
    // no margins in the rows: the page keeps its own
    EXPECT_EQ(l.page.topMm, 5);
}

TEST(ReportRows, SampleReceiptSavesEveryElement)
{
    auto receipt = MakeSampleReceipt(0);
    const ReportLayout &l = receipt->report.layout();
    const std::vector<ReportRow> rows = LayoutToReportRows(l, ReportRowColumns::Layout);
    EXPECT_EQ(rows.size(), l.controls.size());
    QStringList names;
    for (const ReportRow &r : rows)
        names << r.compName;
    EXPECT_TRUE(names.contains(QStringLiteral("LSTATUT")));
    EXPECT_TRUE(names.contains(QStringLiteral("QRASBARCODE1")));
    // removeDuplicates returns how many entries it dropped, so 0 means that no two controls share
    // an upper-case name.
    EXPECT_EQ(names.removeDuplicates(), 0);
}
