#include "global/text_helpers.h"
#include "report/barcode.h"
#include "report/report_engine.h"
#include "report/report_units.h"

#include "sample_receipt.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Widths of bars and spaces from left to right, in modules.
std::vector<int> runs(const BarcodeGraphic &g)
{
    std::vector<QRectF> bars = g.bars;
    std::sort(bars.begin(), bars.end(), [](const QRectF &a, const QRectF &b) { return a.left() < b.left(); });
    std::vector<int> out;
    double x = bars.empty() ? 0 : bars.front().left();
    for (const QRectF &b : bars) {
        if (b.left() > x + 1e-6)
            out.push_back(qRound(b.left() - x)); // space
        out.push_back(qRound(b.width()));
        x = b.right();
    }
    return out;
}

} // namespace

TEST(Barcode, Ean13AddsOrChecksTheCheckDigit)
{
    struct Case {
        const char *data;
        const char *encoded;
    };
    const Case cases[] = {
        {"989858500000", "9898585000000"},                                     // 12 digits: zint adds the check digit
        {"400638133393", "4006381333931"}, {"4006381333931", "4006381333931"}, // 13 digits with the right check digit
        {"1024", "0000000010245"}, // a ticket number: completed with leading zeros
        {" 1024 ", "0000000010245"},
    };
    for (const Case &c : cases) {
        const BarcodeGraphic g = EncodeBarcode(BarcodeType::Ean13, QString::fromUtf8(c.data), false);
        ASSERT_TRUE(g.ok) << c.data << ": " << g.error.toStdString();
        EXPECT_EQ(g.encoded, QString::fromUtf8(c.encoded));
        EXPECT_EQ(g.encoded.back().digitValue(), Ean13CheckDigit(QStringView(g.encoded).left(12)));
        EXPECT_EQ(g.modules, 95);
        EXPECT_EQ(g.bars.size(), 30u); // 3 + 6x2 + 5... : 30 dark bars in every EAN-13
        // guard bars: 1 bar, 1 space, 1 bar at both ends
        const std::vector<int> r = runs(g);
        ASSERT_GE(r.size(), 3u);
        EXPECT_EQ(std::vector<int>(r.begin(), r.begin() + 3), (std::vector<int>{1, 1, 1}));
        EXPECT_EQ(std::vector<int>(r.end() - 3, r.end()), (std::vector<int>{1, 1, 1}));
    }
}

TEST(Barcode, BadDataGivesAClearErrorAndNoBars)
{
    struct Case {
        BarcodeType type;
        const char *data;
        const char *reason; // part of the message
    };
    const Case cases[] = {
        {BarcodeType::Ean13, "4006381333932", "Invalid check digit"},
        {BarcodeType::Ean13, "12A45", "numérique"},
        {BarcodeType::Ean13, "12345678901234", "13 chiffres"},
        {BarcodeType::Gs1_128, "98-1", "numérique"},
        {BarcodeType::Gs1_128, "12", "3 chiffres"},
    };
    for (const Case &c : cases) {
        const BarcodeGraphic g = EncodeBarcode(c.type, QString::fromUtf8(c.data), true);
        EXPECT_FALSE(g.ok) << c.data;
        EXPECT_TRUE(g.bars.empty());
        EXPECT_TRUE(g.error.contains(QString::fromUtf8(c.reason))) << g.error.toStdString();
        EXPECT_TRUE(g.error.contains(QString::fromUtf8(c.data).trimmed())) << g.error.toStdString();
    }
    // no data: nothing to draw, and nothing wrong either
    const BarcodeGraphic empty = EncodeBarcode(BarcodeType::Ean13, QStringLiteral("  "), false);
    EXPECT_FALSE(empty.ok);
    EXPECT_TRUE(empty.error.isEmpty());
}

TEST(Barcode, Gs1128RunsInCodeSetC)
{
    // An article code of 20 characters prints from its second character: 19 digits.
    const QString code = QStringLiteral("9898585100000312345");
    const BarcodeGraphic g = EncodeBarcode(BarcodeType::Gs1_128, code, true);
    ASSERT_TRUE(g.ok) << g.error.toStdString();
    EXPECT_EQ(g.encoded, code);
    // Code 128: start C (2 1 1 2 3 2), FNC1 (4 1 1 1 3 1), then pairs of digits
    const std::vector<int> r = runs(g);
    ASSERT_GE(r.size(), 12u);
    EXPECT_EQ(std::vector<int>(r.begin(), r.begin() + 6), (std::vector<int>{2, 1, 1, 2, 3, 2}));
    EXPECT_EQ(std::vector<int>(r.begin() + 6, r.begin() + 12), (std::vector<int>{4, 1, 1, 1, 3, 1}));
    // 9 pairs in set C, the odd last digit in set B: start, FNC1, 9 pairs, code B, digit, check = 14
    // symbols of 11 modules, plus the 13-module stop
    EXPECT_EQ(g.modules, 14 * 11 + 13);
    // the digits print plainly under the bars, without application identifier brackets
    ASSERT_EQ(g.texts.size(), 1u);
    EXPECT_EQ(g.texts.front().text, code);

    const BarcodeGraphic even = EncodeBarcode(BarcodeType::Gs1_128, QStringLiteral("123456"), false);
    ASSERT_TRUE(even.ok);
    EXPECT_EQ(even.modules, (1 + 1 + 3 + 1) * 11 + 13); // start, FNC1, 3 pairs, check, stop
    EXPECT_TRUE(even.texts.empty());
}

TEST(Barcode, ControlPlacesBarsAtItsModuleWidth)
{
    // The receipt's footer: EAN-13 of the ticket number, module 2, at 58, 5 in a 190 x 30 box.
    auto receipt = MakeSampleReceipt(1);
    const ReportDocument doc = receipt->report.run();
    const ReportPage &p = doc.page(1);
    const BarcodeItem *b = p.barcode(QStringLiteral("QRAsBarcode1"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->error.isEmpty());
    EXPECT_EQ(b->encoded, QStringLiteral("0000000010245"));
    ASSERT_EQ(b->bars.size(), 30u);
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9, narrowest = 1e9;
    for (const QRectF &bar : b->bars) {
        left = std::min(left, bar.left());
        right = std::max(right, bar.right());
        top = std::min(top, bar.top());
        bottom = std::max(bottom, bar.bottom());
        narrowest = std::min(narrowest, bar.width());
    }
    EXPECT_NEAR(left, b->rect.left(), 1e-6);
    EXPECT_NEAR(right - left, 190, 1e-6); // 95 modules of 2 pixels
    EXPECT_NEAR(narrowest, 2, 1e-6);
    EXPECT_NEAR(top, b->rect.top(), 1e-6);
    EXPECT_NEAR(bottom, b->rect.bottom(), 1e-6);
    EXPECT_TRUE(doc.errors.isEmpty());
}

TEST(Barcode, NarrowReceiptUsesOnePixelModules)
{
    // The 58 mm receipt: module 1 in a 96 x 22 box at 70, 2 of a 30-pixel footer.
    ReportLayout l;
    l.name = QStringLiteral("RptTicket_58");
    l.page.widthMm = 57.94;
    l.page.lengthFromContent = PageLengthRange{140, 297, 2};
    l.addBand(QStringLiteral("pgFooter"), BandKind::PageFooter, 30);
    l.addBarcode(QStringLiteral("pgFooter"), QStringLiteral("QRAsBarcode1"), {70, 2, 96, 22}, BarcodeType::Ean13, 1)
        .text = QStringLiteral("77");
    const ReportDocument doc = Report(l).run();
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.page(1).widthMm, 57.94);
    EXPECT_EQ(doc.page(1).heightMm, 140);
    const BarcodeItem *b = doc.page(1).barcode(QStringLiteral("QRAsBarcode1"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->encoded, QStringLiteral("0000000000772"));
    double left = 1e9, right = -1e9;
    for (const QRectF &bar : b->bars) {
        left = std::min(left, bar.left());
        right = std::max(right, bar.right());
    }
    EXPECT_NEAR(left, 70, 1e-6);
    EXPECT_NEAR(right - left, 95, 1e-6);
    EXPECT_LE(right, MmToPx(57.94)); // inside the narrow paper
}

TEST(Barcode, BadCodeInAReportLeavesABlankAndAnError)
{
    auto receipt = MakeSampleReceipt(2);
    receipt->report.layout().controlRef(QStringLiteral("QRAsBarcode1")).text = QStringLiteral("TICKET-12");
    const ReportDocument doc = receipt->report.run();
    const BarcodeItem *b = doc.page(1).barcode(QStringLiteral("QRAsBarcode1"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->bars.empty());
    EXPECT_FALSE(b->error.isEmpty());
    ASSERT_EQ(doc.errors.size(), 1);
    EXPECT_TRUE(doc.errors.front().startsWith(QStringLiteral("QRAsBarcode1 : ")));
    // the rest of the receipt still prints
    EXPECT_EQ(doc.page(1).textsOf(QStringLiteral("ldbDesig")).size(), 2u);
}

TEST(Barcode, FitsTheBoxWithDigitsUnderTheBars)
{
    // A 40 x 20 mm article label: the barcode fills its box, digits below.
    ReportLayout l;
    l.name = QStringLiteral("RptEtiqArt");
    l.page.widthMm = 40;
    l.page.heightMm = 20;
    l.addBand(QStringLiteral("bdLabel"), BandKind::Title, 60);
    ReportControl &c =
        l.addBarcode(QStringLiteral("bdLabel"), QStringLiteral("bcCode"), {10, 5, 120, 50}, BarcodeType::Ean13);
    c.showText = true;
    c.text = QStringLiteral("9898585000000");
    const ReportDocument doc = Report(l).run();
    const BarcodeItem *b = doc.page(1).barcode(QStringLiteral("bcCode"));
    ASSERT_NE(b, nullptr);
    ASSERT_FALSE(b->bars.empty());
    ASSERT_EQ(b->texts.size(), 3u); // the first digit, then the two halves
    EXPECT_EQ(b->texts[0].text + b->texts[1].text + b->texts[2].text, QStringLiteral("9898585000000"));
    double barsBottom = 0, left = 1e9, right = 0;
    for (const QRectF &bar : b->bars) {
        barsBottom = std::max(barsBottom, bar.bottom());
        left = std::min(left, bar.left());
        right = std::max(right, bar.right());
    }
    for (const BarcodeText &t : b->texts) {
        EXPECT_GT(t.baseline.y(), barsBottom - t.pixelSize); // under the bars (the guards run between)
        EXPECT_LE(t.baseline.y(), b->rect.bottom());
        EXPECT_GE(t.baseline.x(), b->rect.left() - 1e-6);
    }
    EXPECT_GE(left, b->rect.left() - 1e-6);
    EXPECT_LE(right, b->rect.right() + 1e-6);
    EXPECT_GT(right - left, 0.7 * 120); // bars use most of the width, quiet zone for the first digit aside
}
