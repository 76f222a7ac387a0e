#include "report/data_source.h"
#include "report/display_mask.h"

#include "sample_receipt.h"

#include <gtest/gtest.h>

TEST(DisplayMask, FormatsWithTheSystemNumberText)
{
    struct Case {
        const char *value;
        const char *mask;
        const char *expected;
    };
    const Case cases[] = {
        // money masks: groups of three with a space, two decimals
        {"1234.5", "#,##0.00", "1 234.50"},
        {"1234.5", "### ### ##0.00", "1 234.50"},
        {"1234567.891", "### ### ##0.00", "1 234 567.89"},
        {"0.8325", "#,##0.00", "0.83"}, // rounded half away from zero, like the mask printer
        {"0.835", "#,##0.00", "0.84"},
        {"-0.835", "#,##0.00", "-0.84"},
        {"-1234.5", "#,##0.00", "-1 234.50"},
        {"5", "### ##0.00", "5.00"}, // no leading blanks from the mask
        {"0", "#,##0.00", "0.00"},
        {"922337203685477.5807", "#,##0.00", "922 337 203 685 477.58"}, // the largest amount
        // quantity mask: up to four decimals, none when whole
        {"1.5", "### ##0.####", "1.5"},
        {"2", "### ##0.####", "2"},
        {"0.75", "### ##0.####", "0.75"},
        {"1234.125", "### ##0.####", "1 234.125"},
        {"0.0001", "### ##0.####", "0.0001"},
        // no grouping asked
        {"1234.5", "0.00", "1234.50"},
        {"1234.5", "0", "1235"},
        // optional integer digit
        {"0.5", "#.##", ".5"},
        {"7", "000", "007"},
        // literals, sections
        {"12.5", "#,##0.00 DA", "12.50 DA"},
        {"12.5", "\"Total : \"#,##0.00", "Total : 12.50"},
        {"-3", "0.00;(0.00)", "(3.00)"},
        {"0", "0.00;-0.00;'néant'", "néant"},
        {"0.001", "0.00;-0.00;''", ""}, // zero once rounded
        // no mask: shortest exact text
        {"1.5000", "", "1.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDisplayMask(M(c.value), QString::fromUtf8(c.mask)), QString::fromUtf8(c.expected))
            << c.value << " with " << c.mask;
}

TEST(DisplayMask, FieldTextByValueKind)
{
    const QString mask = QStringLiteral("### ##0.####");
    EXPECT_EQ(ReportValueText(ReportValue{M("3.5")}, mask), QStringLiteral("3.5"));
    EXPECT_EQ(ReportValueText(ReportValue{qint64(12345)}, QStringLiteral("#,##0.00")), QStringLiteral("12 345.00"));
    EXPECT_EQ(ReportValueText(ReportValue{qint64(12345)}), QStringLiteral("12345"));
    // CHAR columns come padded with blanks
    EXPECT_EQ(ReportValueText(ReportValue{QStringLiteral("LAIT   ")}), QStringLiteral("LAIT"));
    EXPECT_EQ(ReportValueText(ReportValue{QDate(2026, 1, 5)}), QStringLiteral("05/01/2026"));
    EXPECT_EQ(ReportValueText(ReportValue{QTime(7, 5, 9)}), QStringLiteral("07:05:09"));
    EXPECT_EQ(ReportValueText(ReportValue{}), QString());
    EXPECT_EQ(ReportValueMoney(ReportValue{QStringLiteral(" 12.50 ")}), M("12.5"));
    EXPECT_EQ(ReportValueMoney(ReportValue{QStringLiteral("abc")}), Money());
}
