/*
 * Pins Money as a signed 64-bit count of ten-thousandths. Parsing is exact or refused, formatting
 * rounds half away from zero with space-grouped thousands, truncation cuts toward zero, and any
 * arithmetic result outside the 64-bit range throws MoneyOverflow rather than wrapping. Division
 * by zero throws std::domain_error.
 */
#include "global/money.h"
#include "global/text_helpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
// Parses a literal the test relies on. On refusal it records a failure and returns zero, so the
// test goes on to its other checks.
Money M(const char *s)
{
    auto m = Money::parse(QString::fromUtf8(s));
    EXPECT_TRUE(m.has_value()) << s;
    return m.value_or(Money());
}
} // namespace

TEST(Money, ParseAcceptsAndRefuses)
{
    struct Case {
        const char *text;
        bool ok;
        std::int64_t raw;
    };
    // The raw value is the amount times 10 000, e.g. "1234.5" → 12 345 000. Extra decimals are
    // accepted only when zero. A single space separates groups, while a double space, a comma or
    // an exponent is refused. The largest int64 is the last accepted amount.
    const Case cases[] = {
        {"0", true, 0},
        {"1234.5", true, 12345000},
        {"1 234.50", true, 12345000},
        {"-12 345 678 901.2345", true, -123456789012345LL},
        {"+3", true, 30000},
        {".5", true, 5000},
        {"12.", true, 120000},
        {"  7.25  ", true, 72500},
        {"0.8325", true, 8325},
        {"0.83250000", true, 8325}, // trailing zeros are exact
        {"0.83251", false, 0},      // cannot be held exactly
        {"", false, 0},
        {"-", false, 0},
        {".", false, 0},
        {"1,5", false, 0},
        {"12a", false, 0},
        {"1  234", false, 0},
        {" 234 ", true, 2340000},
        {"1e5", false, 0},
        {"922337203685477.5807", true, std::numeric_limits<std::int64_t>::max()},
        {"922337203685477.5808", false, 0},
        {"99999999999999999999999", false, 0},
    };
    for (const Case &c : cases) {
        const auto m = Money::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(m.has_value(), c.ok) << c.text;
        if (m && c.ok) {
            EXPECT_EQ(m->raw(), c.raw) << c.text;
        }
    }
}

TEST(Money, FormatGroupsAndRounds)
{
    struct Case {
        std::int64_t raw;
        int decimals;
        const char *text;
    };
    // Rounding is half away from zero: raw 9450 shows 0.95 and 9449 shows 0.94. A value that
    // rounds to zero loses its sign (−40 → "0.00"), and a carry can add a digit (999 999 →
    // "100.00").
    const Case cases[] = {
        {12345000, 2, "1 234.50"},  {0, 2, "0.00"},           {-5000, 2, "-0.50"},
        {9450, 2, "0.95"},          {-9450, 2, "-0.95"},      {9449, 2, "0.94"},
        {20000, 4, "2.0000"},       {1234567890000LL, 2, "123 456 789.00"},
        {-40, 2, "0.00"},           {15000, 0, "2"},          {999999, 2, "100.00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Money::fromRaw(c.raw).format(c.decimals), QString::fromUtf8(c.text)) << c.raw;
}

TEST(Money, FormatThenParseGivesBackTheValue)
{
    for (std::int64_t raw : std::initializer_list<std::int64_t>{0, 1, -1, 8325, -123456789012345LL, std::numeric_limits<std::int64_t>::max(),
                             std::numeric_limits<std::int64_t>::min() + 1})
        EXPECT_EQ(Money::parse(Money::fromRaw(raw).format(4))->raw(), raw);
}

TEST(Money, TruncationNeverRounds)
{
    struct Case {
        const char *value;
        int digits;
        const char *expected;
    };
    const Case cases[] = {
        {"0.8325", 2, "0.83"}, {"2.679", 2, "2.67"}, {"-2.679", 2, "-2.67"},
        {"0.9999", 2, "0.99"}, {"5", 2, "5"},        {"1.2345", 4, "1.2345"},
        {"1.2345", 0, "1"},
    };
    // Truncation goes toward zero for both signs: −2.679 becomes −2.67, not −2.68.
    for (const Case &c : cases)
        EXPECT_EQ(TruncateDecimals(c.digits, M(c.value)), M(c.expected)) << c.value;
    // 0.1 + 0.2 is exactly 0.3
    EXPECT_EQ(TruncateDecimals(2, M("0.1") + M("0.2")), M("0.3"));
}

TEST(Money, LineTotalsAndPrices)
{
    // unit price x quantity, truncated to two decimals
    EXPECT_EQ(Money::mulTruncate(M("0.33"), M("3"), 2), M("0.99"));
    // 2.50 × 0.333 = 0.8325, cut to 0.83. −1.005 cuts toward zero to −1.00.
    EXPECT_EQ(Money::mulTruncate(M("2.50"), M("0.333"), 2), M("0.83"));
    EXPECT_EQ(Money::mulTruncate(M("0.945"), M("1"), 2), M("0.94"));
    EXPECT_EQ(Money::mulTruncate(M("-1.005"), M("1"), 2), M("-1.00"));
    // VAT-inclusive price truncated, automatic discount rounded to four decimals
    EXPECT_EQ(PriceWithVat(M("1.10"), M("19")), M("1.30"));
    EXPECT_EQ(PriceWithVat(M("100"), M("0")), M("100"));
    EXPECT_EQ(PriceWithVat(M("8.40"), M("7.5")), M("9.03"));
    EXPECT_EQ(ApplyDiscountRate(M("1.05"), M("10")), M("0.945"));
    // 0.01 less 33 % is 0.0067, exact at four decimals. Division keeps four decimals, half away:
    // 2/3 → 0.6667.
    EXPECT_EQ(ApplyDiscountRate(M("0.01"), M("33")), M("0.0067"));
    EXPECT_EQ(M("1") / M("3"), M("0.3333"));
    EXPECT_EQ(M("2") / M("3"), M("0.6667"));
    EXPECT_EQ(M("1.5") * M("1.5"), M("2.25"));
}

TEST(Money, OverflowIsDetectedNeverWrapped)
{
    const Money max = Money::fromRaw(std::numeric_limits<std::int64_t>::max());
    EXPECT_THROW(max + Money::fromRaw(1), MoneyOverflow);
    // Negating the maximum gives min + 1, so one more whole unit (raw 10 000) drops below the
    // range.
    EXPECT_THROW(-max - Money::fromUnits(1), MoneyOverflow);
    EXPECT_THROW(max * Money::fromUnits(2), MoneyOverflow);
    EXPECT_THROW(Money::mulTruncate(max, max, 2), MoneyOverflow);
    // fromUnits multiplies by 10 000, so any count of units above about 922 trillion overflows.
    EXPECT_THROW(Money::fromUnits(std::numeric_limits<std::int64_t>::max()), MoneyOverflow);
    EXPECT_THROW(M("1") / Money(), std::domain_error);
    EXPECT_NO_THROW(max - max);
}

TEST(Money, ScaledDatabaseValues)
{
    EXPECT_EQ(Money::fromScaled(1, 2), M("0.01"));
    EXPECT_EQ(Money::fromScaled(8325, 4), M("0.8325"));
    EXPECT_EQ(Money::fromScaled(-123456789012345LL, 4), M("-12345678901.2345"));
    // 0.012345 keeps four decimals; the dropped "45" is under half, so the result is 0.0123.
    EXPECT_EQ(Money::fromScaled(12345, 6), M("0.0123")); // 0.012345 rounds half away
    EXPECT_EQ(Money::fromScaled(5, 0), M("5"));
}
