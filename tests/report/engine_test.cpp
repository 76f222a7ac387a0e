/*
 * Tests the report engine by building layouts of bands and controls in code, running them against
 * a TableDataSource or the sample receipt, and checking the pixel positions and texts of the items
 * on the resulting pages. Positions are worked out from the page margins, then the heights of the
 * bands printed so far, then each control's box within its band. Per-band beforePrint hooks and
 * per-control onPrint hooks change only one run, and each run starts again from the layout. Other
 * cases cover paper length that follows the content, page breaks, wrapped designations, groups,
 * label columns, header and footer options, and font substitution.
 */
#include "report/report_engine.h"
#include "report/report_units.h"

#include "sample_receipt.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace {

// Page margins in pixels. Every item's position is its box offset plus these margins plus the
// heights of the bands above it. For example, the title label lands at (kLeft + 4, kTop + 10).
constexpr double kTop = MmToPx(5);
constexpr double kLeft = MmToPx(2);

// Title, one detail band per row, summary: the shape of every list printout.
struct SmallReport {
    // The column names are the field names that controls and hooks read. The rows are added in the
    // constructor.
    TableDataSource rows{QStringList{QStringLiteral("DESIG"), QStringLiteral("QTE"), QStringLiteral("CAT")}};
    Report report;

    SmallReport()
    {
        ReportLayout &l = report.layout();
        l.name = QStringLiteral("RptSmall");
        l.title = QStringLiteral("Petit état");
        l.page.widthMm = 80;
        l.page.heightMm = 200;
        l.page.topMm = 5;
        l.page.leftMm = 2;
        const ReportFont arial = ReportFont::pixels(QStringLiteral("Arial"), 12);
        l.addBand(QStringLiteral("bdTitle"), BandKind::Title, 40);
        l.addLabel(QStringLiteral("bdTitle"), QStringLiteral("lTitle"), {4, 10, 200, 20}, QStringLiteral("MAGASIN"),
                   arial, TextAlign::Center);
        l.addBand(QStringLiteral("bdDetail"), BandKind::Detail, 15);
        l.addDataText(QStringLiteral("bdDetail"), QStringLiteral("dbDesig"), {10, 0, 120, 15}, QStringLiteral("DESIG"),
                      {}, arial);
        l.addDataText(QStringLiteral("bdDetail"), QStringLiteral("dbQte"), {140, 0, 40, 15}, QStringLiteral("QTE"),
                      QStringLiteral("### ##0.####"), arial, TextAlign::Right);
        l.addLabel(QStringLiteral("bdDetail"), QStringLiteral("lMark"), {190, 0, 60, 15}, QStringLiteral("*"), arial);
        l.addBand(QStringLiteral("bdSummary"), BandKind::Summary, 30);
        l.addLabel(QStringLiteral("bdSummary"), QStringLiteral("lTotal"), {100, 5, 150, 20}, {}, arial,
                   TextAlign::Right);
        // The CAT values group LAIT and PAIN under A and CAFE under B, for the group test.
        rows.addRow({QStringLiteral("LAIT"), M("2"), QStringLiteral("A")});
        rows.addRow({QStringLiteral("PAIN"), M("1.5"), QStringLiteral("A")});
        rows.addRow({QStringLiteral("CAFE"), M("1234"), QStringLiteral("B")});
        // The report keeps a pointer to rows. Because rows is declared before report, it is
        // destroyed after report.
        report.setDataSource(&rows);
    }
};

QStringList textsOf(const ReportPage &p, const char *control)
{
    QStringList out;
    for (const TextItem *t : p.textsOf(QString::fromUtf8(control)))
        out << t->text;
    return out;
}

// Adds the measured advance of the first line, in the item's own font, to that line's baseline x,
// giving where the drawn text ends.
double rightEdgeOfText(const TextItem &t)
{
    const QFontMetricsF fm(t.font.toQFont());
    return t.lines.front().baseline.x() + fm.horizontalAdvance(t.lines.front().text);
}

} // namespace

// The detail hook adds up QTE: 2 + 1.5 + 1234 = 1237.5, which the summary shows as "1 237.50".
// Detail row i sits at kTop + 40 + 15i, and the summary label sits at kTop + 40 + 45 + 5.
TEST(ReportEngine, TitleDetailsAndSummaryAtTheirPlaces)
{
    SmallReport r;
    Money sum;
    r.report.beforePrint(QStringLiteral("bdDetail"), [&](BandEvent &e) { sum += e.money(QStringLiteral("QTE")); });
    r.report.beforePrint(QStringLiteral("bdSummary"),
                         [&](BandEvent &e) { e.setText(QStringLiteral("lTotal"), sum.format(2)); });
    const ReportDocument doc = r.report.run();
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.title, QStringLiteral("Petit état"));
    const ReportPage &p = doc.page(1);
    EXPECT_EQ(p.widthMm, 80);
    EXPECT_EQ(p.heightMm, 200);

    const TextItem *title = p.text(QStringLiteral("lTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_DOUBLE_EQ(title->rect.left(), kLeft + 4);
    EXPECT_DOUBLE_EQ(title->rect.top(), kTop + 10);
    // centred: as much room on both sides
    const double textWidth = QFontMetricsF(title->font.toQFont()).horizontalAdvance(QStringLiteral("MAGASIN"));
    // The text's left offset inside the 200-pixel box is half of the room the text leaves.
    EXPECT_NEAR(title->lines.front().baseline.x() - title->rect.left(), (200 - textWidth) / 2, 0.01);

    const auto desig = p.textsOf(QStringLiteral("dbDesig"));
    ASSERT_EQ(desig.size(), 3u);
    const QString expectedDesig[] = {QStringLiteral("LAIT"), QStringLiteral("PAIN"), QStringLiteral("CAFE")};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(desig[i]->text, expectedDesig[i]);
        EXPECT_DOUBLE_EQ(desig[i]->rect.top(), kTop + 40 + 15.0 * static_cast<double>(i));
        EXPECT_DOUBLE_EQ(desig[i]->rect.left(), kLeft + 10);
        EXPECT_EQ(desig[i]->band, QStringLiteral("bdDetail"));
    }
    EXPECT_EQ(textsOf(p, "dbQte"), (QStringList{QStringLiteral("2"), QStringLiteral("1.5"), QStringLiteral("1 234")}));
    const TextItem *total = p.text(QStringLiteral("lTotal"));
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->text, QStringLiteral("1 237.50"));
    EXPECT_DOUBLE_EQ(total->rect.top(), kTop + 40 + 45 + 5);
    EXPECT_NEAR(rightEdgeOfText(*total), kLeft + 250, 0.01); // right-aligned on the box's right edge
    EXPECT_EQ(p.readingOrder().front(), QStringLiteral("MAGASIN"));
    EXPECT_EQ(p.readingOrder().back(), QStringLiteral("1 237.50"));
}

// Row 0 hides lMark, row 1 (PAIN) is moved by (30, 2) and is not printed, onPrint prefixes every
// quantity with "x", and the title is suppressed.
TEST(ReportEngine, HooksFillHideAndMoveControls)
{
    SmallReport r;
    r.report.beforePrint(QStringLiteral("bdDetail"), [](BandEvent &e) {
        if (e.row() == 0)
            e.setVisible(QStringLiteral("lMark"), false); // stays hidden for the rest of the run
        if (e.row() == 1)
            e.moveTo(QStringLiteral("dbDesig"), 30, 2);
        e.print = e.string(QStringLiteral("DESIG")) != QStringLiteral("PAIN");
    });
    r.report.onPrint(QStringLiteral("dbQte"), [](ControlEvent &e) { e.text = QStringLiteral("x") + e.text; });
    r.report.onPrint(QStringLiteral("lTitle"), [](ControlEvent &e) { e.print = false; });

    for (int run = 0; run < 2; ++run) { // a second run starts again from the design
        const ReportDocument doc = r.report.run();
        const ReportPage &p = doc.page(1);
        EXPECT_EQ(p.text(QStringLiteral("lTitle")), nullptr);
        EXPECT_TRUE(p.textsOf(QStringLiteral("lMark")).empty());
        // the PAIN row is skipped and CAFE takes its place, moved like PAIN would have been
        const auto desig = p.textsOf(QStringLiteral("dbDesig"));
        ASSERT_EQ(desig.size(), 2u);
        EXPECT_EQ(desig[0]->text, QStringLiteral("LAIT"));
        EXPECT_EQ(desig[0]->rect.topLeft(), QPointF(kLeft + 10, kTop + 40));
        EXPECT_EQ(desig[1]->text, QStringLiteral("CAFE"));
        // PAIN takes no space, so CAFE prints in the second detail slot, 15 below LAIT, with the
        // extra 2 pixels of the move.
        EXPECT_EQ(desig[1]->rect.topLeft(), QPointF(kLeft + 30, kTop + 40 + 15 + 2));
        EXPECT_EQ(textsOf(p, "dbQte"), (QStringList{QStringLiteral("x2"), QStringLiteral("x1 234")}));
    }
    EXPECT_TRUE(r.report.layout().control(QStringLiteral("lMark"))->visible); // the design is untouched
}

// A hook that names an unknown control makes run() throw std::invalid_argument, and the message
// contains the name.
TEST(ReportEngine, UnknownNameInAHookIsReported)
{
    SmallReport r;
    r.report.beforePrint(QStringLiteral("bdDetail"), [](BandEvent &e) { e.setText(QStringLiteral("lNoSuch"), {}); });
    try {
        r.report.run();
        FAIL() << "no error";
    } catch (const std::invalid_argument &e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("lNoSuch")), -1);
    }
}

TEST(ReportEngine, PaperLengthFollowsTheContent)
{
    // title 195 + 15 per line + summary 96 + footer 40 pixels, plus 2 mm; 140 to 297 mm
    struct Case {
        int lines;
        double lengthMm;
        int pages;
    };
    // For 20 lines: 195 + 300 + 96 + 40 = 631 pixels, converted to mm, plus 2. Results under 140
    // mm are raised to 140. At 53 lines the summary spills over, and every page becomes 297 mm.
    const Case cases[] = {
        {0, 140, 1},
        {5, 140, 1}, // the minimum
        {20, PxToMm(195 + 20 * 15 + 96 + 40) + 2, 1},
        {40, PxToMm(195 + 40 * 15 + 96 + 40) + 2, 1},
        {52, PxToMm(195 + 52 * 15 + 96 + 40) + 2, 1},
        {53, 297, 2}, // the summary no longer fits: a second page of 297 mm
        {120, 297, 2},
        {140, 297, 3},
    };
    double previous = 0;
    for (const Case &c : cases) {
        auto receipt = MakeSampleReceipt(c.lines);
        const ReportDocument doc = receipt->report.run();
        ASSERT_EQ(doc.pageCount(), c.pages) << c.lines << " lines";
        for (const ReportPage &p : doc.pages)
            EXPECT_NEAR(p.heightMm, c.lengthMm, 1e-6) << c.lines << " lines";
        // The first page never gets shorter as lines are added.
        EXPECT_GE(doc.page(1).heightMm, previous);
        previous = doc.page(1).heightMm;

        // every line printed once, title on the first page, footer at the bottom of each page
        int printed = 0;
        for (const ReportPage &p : doc.pages) {
            printed += static_cast<int>(p.textsOf(QStringLiteral("ldbDesig")).size());
            const TextItem *infos = p.text(QStringLiteral("lInfos"));
            ASSERT_NE(infos, nullptr);
            // The footer is 40 pixels tall, and lInfos sits 3 pixels into it, measured from the
            // bottom of each page's own height.
            EXPECT_NEAR(infos->rect.top(), MmToPx(p.heightMm) - 40 + 3, 1e-6);
            // lStatut prints only on page 1, and lMerci only on the last page.
            EXPECT_EQ(p.text(QStringLiteral("lStatut")) != nullptr, p.number == 1);
            for (const TextItem *t : p.texts()) { // nothing runs into the footer
                if (t->band != QStringLiteral("pgFooter")) {
                    EXPECT_LE(t->rect.top(), MmToPx(p.heightMm) - 40);
                }
            }
        }
        EXPECT_EQ(printed, c.lines);
        EXPECT_NE(doc.pages.back().text(QStringLiteral("lMerci")), nullptr);
    }
}

// Two lines total 4.99 + 20.00 = 24.99, so 50 in cash gives 25.01 back. Without a discount, the
// gross-total and discount controls are not printed at all.
TEST(ReportEngine, ReceiptTotalsAndHiddenDiscount)
{
    auto receipt = MakeSampleReceipt(0);
    receipt->addLine({"1.5", "FROMAGE", "3.33"}); // 4.995 truncated to 4.99
    receipt->addLine({"2", "PAIN", "10.00"});
    receipt->cash = M("50");
    ReportDocument doc = receipt->report.run();
    const ReportPage &p = doc.page(1);
    EXPECT_EQ(textsOf(p, "dbTotal"), (QStringList{QStringLiteral("4.99"), QStringLiteral("20.00")}));
    EXPECT_EQ(p.text(QStringLiteral("lTotal"))->text, QStringLiteral("24.99"));
    EXPECT_EQ(p.text(QStringLiteral("lNbArt"))->text, QStringLiteral("2 Lignes"));
    EXPECT_EQ(p.text(QStringLiteral("dbRendu"))->text, QStringLiteral("25.01"));
    EXPECT_EQ(p.text(QStringLiteral("lTotBrut")), nullptr);
    EXPECT_EQ(p.text(QStringLiteral("dbRem")), nullptr);
    EXPECT_EQ(p.text(QStringLiteral("lDateTime"))->text, QStringLiteral("14/03/2026 09:26:53"));

    // with a discount the block comes back, and the summary band is taller
    receipt->discount = M("4.99");
    doc = receipt->report.run();
    const ReportPage &q = doc.page(1);
    EXPECT_EQ(q.text(QStringLiteral("dbTotBrut"))->text, QStringLiteral("24.99"));
    EXPECT_EQ(q.text(QStringLiteral("dbRem"))->text, QStringLiteral("-4.99"));
    EXPECT_EQ(q.text(QStringLiteral("lTotal"))->text, QStringLiteral("20.00"));
    // With the discount, the summary band takes 195 pixels instead of 96: 195 + 2 × 15 + 195 + 40
    // pixels, plus 2 mm.
    EXPECT_NEAR(doc.contentLengthMm, PxToMm(195 + 2 * 15 + 195 + 40) + 2, 1e-6);
}

TEST(ReportEngine, WrappedDesignationStretchesItsBand)
{
    auto receipt = MakeSampleReceipt(0);
    receipt->addLine({"1", "LAIT", "95.00"});
    receipt->addLine({"1", "CONFITURE D'ABRICOTS EXTRA BOCAL EN VERRE DE HUIT CENTS GRAMMES", "250.00"});
    receipt->addLine({"1", "PAIN", "10.00"});

    const ReportDocument clipped = receipt->report.run();
    const auto one = clipped.page(1).textsOf(QStringLiteral("ldbDesig"));
    ASSERT_EQ(one.size(), 3u);
    // Unwrapped, the long designation keeps one line, and the next receipt line follows at the
    // band's 15 pixels.
    EXPECT_EQ(one[1]->lines.size(), 1u); // without wrapping the text is cut at the box
    EXPECT_DOUBLE_EQ(one[2]->rect.top() - one[1]->rect.top(), 15);

    receipt->wrapDesignations = true;
    const ReportDocument wrapped = receipt->report.run();
    const auto three = wrapped.page(1).textsOf(QStringLiteral("ldbDesig"));
    ASSERT_EQ(three.size(), 3u);
    const size_t n = three[1]->lines.size();
    ASSERT_GE(n, 3u);
    QStringList words;
    for (const TextLine &l : three[1]->lines)
        words << l.text;
    // The wrap breaks only between words: joining the lines with single spaces gives back the
    // whole text.
    EXPECT_EQ(words.join(u' '), three[1]->text); // nothing lost between the lines
    const double lineHeight = QFontMetricsF(three[1]->font.toQFont()).height();
    EXPECT_NEAR(three[1]->rect.height(), lineHeight * static_cast<double>(n), 1e-6);
    // the band grew by what the text needed beyond its 15 pixels; the next line moved down
    EXPECT_NEAR(three[2]->rect.top() - three[1]->rect.top(), lineHeight * static_cast<double>(n), 1e-6);
    // With n lines of height h, the band's height is n × h, so the receipt grows by n × h − 15
    // pixels.
    EXPECT_NEAR(wrapped.contentLengthMm - clipped.contentLengthMm, PxToMm(lineHeight * static_cast<double>(n) - 15),
                1e-6);
}

// The group header resets the counter and each detail row adds one, so the group footer prints the
// current CAT and its count: A:2, then B:1. The trailing empty text is lTotal, which no hook fills
// here.
TEST(ReportEngine, GroupHeadersAndFooters)
{
    SmallReport r;
    ReportLayout &l = r.report.layout();
    BandDef &gh = l.addBand(QStringLiteral("bdGroup"), BandKind::GroupHeader, 20);
    gh.groupField = QStringLiteral("CAT");
    gh.groupFooter = QStringLiteral("bdGroupEnd");
    l.addDataText(QStringLiteral("bdGroup"), QStringLiteral("dbCat"), {0, 0, 100, 20}, QStringLiteral("CAT"));
    l.addBand(QStringLiteral("bdGroupEnd"), BandKind::GroupFooter, 20);
    l.addLabel(QStringLiteral("bdGroupEnd"), QStringLiteral("lCount"), {0, 0, 100, 20}, {});
    int inGroup = 0;
    r.report.beforePrint(QStringLiteral("bdGroup"), [&](BandEvent &) { inGroup = 0; });
    r.report.beforePrint(QStringLiteral("bdDetail"), [&](BandEvent &) { ++inGroup; });
    r.report.beforePrint(QStringLiteral("bdGroupEnd"), [&](BandEvent &e) {
        e.setText(QStringLiteral("lCount"), e.string(QStringLiteral("CAT")) + u':' + QString::number(inGroup));
    });
    const ReportDocument doc = r.report.run();
    QStringList order;
    for (const TextItem *t : doc.page(1).texts())
        if (t->control != QStringLiteral("dbQte") && t->control != QStringLiteral("lMark"))
            order << t->text;
    EXPECT_EQ(order, (QStringList{QStringLiteral("MAGASIN"), QStringLiteral("A"), QStringLiteral("LAIT"),
                                  QStringLiteral("PAIN"), QStringLiteral("A:2"), QStringLiteral("B"),
                                  QStringLiteral("CAFE"), QStringLiteral("B:1"), QString()}));
}

// Three columns of (210 − 10 − 10 − 2 × 5) / 3 = 60 mm, 65 mm apart. Each column holds 3 labels,
// so each page holds 9, and the 14 labels take two pages: 9, then 5.
TEST(ReportEngine, ColumnsFillDownThenAcrossThenNewPage)
{
    // Shelf labels: three across an A4 page, one per article.
    TableDataSource arts{QStringList{QStringLiteral("DESIG")}};
    for (int i = 1; i <= 14; ++i)
        arts.addRow({QStringLiteral("ART %1").arg(i)});
    ReportLayout l;
    l.name = QStringLiteral("RptGondole");
    l.page.widthMm = 210;
    l.page.heightMm = 100;
    l.page.leftMm = 10;
    l.page.rightMm = 10;
    l.page.topMm = 10;
    l.page.bottomMm = 10;
    l.page.columns = 3;
    l.page.columnSpacingMm = 5;
    l.addBand(QStringLiteral("bdDetail"), BandKind::Detail, MmToPx(20));
    l.addShape(QStringLiteral("bdDetail"), QStringLiteral("shpFrame"), {0, 0, MmToPx(60), MmToPx(19)},
               ShapeKind::RoundRect);
    l.addDataText(QStringLiteral("bdDetail"), QStringLiteral("dbDesig"), {5, 5, 150, 20}, QStringLiteral("DESIG"));
    l.addBand(QStringLiteral("bdFooter"), BandKind::PageFooter, 20);
    l.addSysData(QStringLiteral("bdFooter"), QStringLiteral("lPage"), {0, 0, 200, 20}, SysDataKind::PageNumber,
                 QStringLiteral("Page : "));
    Report rep(l);
    rep.setDataSource(&arts);
    const ReportDocument doc = rep.run();

    // 80 mm of height less a 20 px footer holds 3 labels of 20 mm per column
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_NEAR(l.bandWidth(l.bands.front()), MmToPx(60), 1e-9);
    const auto first = doc.page(1).textsOf(QStringLiteral("dbDesig"));
    ASSERT_EQ(first.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        // Labels fill a column downward before moving across: label i goes in column i / 3, row i
        // % 3.
        const double col = static_cast<double>(i / 3);
        const double rowInCol = static_cast<double>(i % 3);
        EXPECT_EQ(first[i]->text, QStringLiteral("ART %1").arg(i + 1));
        EXPECT_NEAR(first[i]->rect.left(), MmToPx(10 + col * 65) + 5, 1e-6);
        EXPECT_NEAR(first[i]->rect.top(), MmToPx(10 + rowInCol * 20) + 5, 1e-6);
    }
    EXPECT_EQ(doc.page(2).textsOf(QStringLiteral("dbDesig")).size(), 5u);
    EXPECT_EQ(doc.page(1).text(QStringLiteral("lPage"))->text, QStringLiteral("Page : 1"));
    EXPECT_EQ(doc.page(2).text(QStringLiteral("lPage"))->text, QStringLiteral("Page : 2"));
}

TEST(ReportEngine, PageHeaderAndFooterOptions)
{
    SmallReport r;
    ReportLayout &l = r.report.layout();
    // The page is 40 mm tall, and the 3 + 12 rows need at least three pages.
    l.page.heightMm = 40; // a few lines per page
    l.addBand(QStringLiteral("bdHeader"), BandKind::PageHeader, 20);
    l.addSysData(QStringLiteral("bdHeader"), QStringLiteral("lHead"), {0, 0, 200, 20}, SysDataKind::PageNumber,
                 QStringLiteral("Suite page "));
    BandDef &footer = l.addBand(QStringLiteral("bdFooter"), BandKind::PageFooter, 20);
    footer.frame.top = true;
    footer.color = QColor(230, 230, 230);
    l.addLabel(QStringLiteral("bdFooter"), QStringLiteral("lFoot"), {0, 2, 200, 15}, QStringLiteral("à suivre"));
    for (int i = 0; i < 12; ++i)
        r.rows.addRow({QStringLiteral("X%1").arg(i), M("1"), QStringLiteral("C")});
    // No page header on the first page and no page footer on the last. Page 2's header shows
    // "Suite page 2".
    l.page.firstPageHeader = false;
    l.page.lastPageFooter = false;

    const ReportDocument doc = r.report.run();
    ASSERT_GE(doc.pageCount(), 3);
    EXPECT_EQ(doc.page(1).text(QStringLiteral("lHead")), nullptr);
    EXPECT_EQ(doc.page(2).text(QStringLiteral("lHead"))->text, QStringLiteral("Suite page 2"));
    EXPECT_NE(doc.page(1).text(QStringLiteral("lFoot")), nullptr);
    EXPECT_EQ(doc.pages.back().text(QStringLiteral("lFoot")), nullptr);
    // the footer's fill and its top line are drawn, fill first
    int fills = 0, lines = 0;
    // The footer's background is a borderless shape filled with its colour, and frame.top adds one
    // horizontal line. Each appears once per page.
    for (const PageItem &it : doc.page(1).items)
        if (const auto *s = std::get_if<ShapeItem>(&it); s && s->band == QStringLiteral("bdFooter")) {
            if (s->penWidth == 0 && s->brushColor == QColor(230, 230, 230))
                ++fills;
            if (s->shape == ShapeKind::HorLine)
                ++lines;
        }
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(lines, 1);
    int total = 0;
    for (const ReportPage &p : doc.pages)
        total += static_cast<int>(p.textsOf(QStringLiteral("dbDesig")).size());
    EXPECT_EQ(total, 15);
}

TEST(ReportEngine, FontsOfTheLayoutsResolveToInstalledFamilies)
{
    // Must run before any font is resolved, so that the layout families map to the installed ones.
    InitReportFonts();
    struct Case {
        const char *asked;
        const char *expected;
    };
    const Case cases[] = {
        {"Arial", "Liberation Sans"},       {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"}, {"MS Sans Serif", "Liberation Sans"},
        {"Verdana", "DejaVu Sans"},         {"Tahoma", "DejaVu Sans"},
    };
    for (const Case &c : cases) {
        const QFont f = ReportFont::pixels(QString::fromUtf8(c.asked), 12).toQFont();
        EXPECT_TRUE(QFontInfo(f).family().startsWith(QString::fromUtf8(c.expected)))
            << c.asked << " -> " << QFontInfo(f).family().toStdString();
    }
    // Arial keeps its metrics: the same width as Liberation Sans
    const QFontMetricsF arial(ReportFont::pixels(QStringLiteral("Arial"), 11).toQFont());
    const QFontMetricsF liberation(ReportFont::pixels(QStringLiteral("Liberation Sans"), 11).toQFont());
    EXPECT_DOUBLE_EQ(arial.horizontalAdvance(QStringLiteral("Total Brut : 1 234.50")),
                     liberation.horizontalAdvance(QStringLiteral("Total Brut : 1 234.50")));
}
