#pragma once
// Exact fixed-point amounts and quantities: a signed 64-bit count of
// ten-thousandths. Every operation that could leave the range throws
// MoneyOverflow instead of wrapping.

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>

class MoneyOverflow : public std::overflow_error {
public:
    MoneyOverflow() : std::overflow_error("Money overflow") {}
};

class Money {
public:
    static constexpr int kDecimals = 4;
    static constexpr std::int64_t kScale = 10000;

    constexpr Money() = default;

    static constexpr Money fromRaw(std::int64_t raw) { return Money(raw); }
    static Money fromUnits(std::int64_t units);
    // Builds value / 10^scale exactly; throws MoneyOverflow when out of range.
    // With more than four decimals the value is rounded half away from zero.
    static Money fromScaled(std::int64_t value, int scale);

    constexpr std::int64_t raw() const { return raw_; }
    constexpr bool isZero() const { return raw_ == 0; }
    constexpr bool isNegative() const { return raw_ < 0; }

    // Strict parse of "1234.5", "-1 234.50", "+3", ".5", "12."; spaces between
    // digit groups are allowed. At most four decimals; nothing else accepted.
    static std::optional<Money> parse(QStringView text);
    // Parse with a default for text that does not convert.
    static Money parseOr(QStringView text, Money fallback);

    // "1 234.50": groups of three separated by a space, "." as decimal point,
    // leading minus, rounded half away from zero to `decimals` (0..4).
    QString format(int decimals = 2) const;
    // Same without the group separators ("1234.50"), for SQL-free exchange.
    QString formatPlain(int decimals = 4) const;
    // Shortest exact decimal text: "0.8325", "2", "-1.5".
    QString toShortString() const;

    // Truncates toward zero to `digits` decimals (never rounds).
    Money truncated(int digits) const;
    // Rounds half away from zero to `digits` decimals.
    Money rounded(int digits) const;

    Money operator-() const;
    Money operator+(Money o) const;
    Money operator-(Money o) const;
    Money &operator+=(Money o) { return *this = *this + o; }
    Money &operator-=(Money o) { return *this = *this - o; }
    // Product rounded half away from zero to four decimals.
    Money operator*(Money o) const;
    // Exact product truncated toward zero to `digits` decimals.
    static Money mulTruncate(Money a, Money b, int digits);
    // Quotient rounded half away from zero to four decimals; throws
    // std::domain_error on division by zero.
    Money operator/(Money o) const;
    Money abs() const;

    friend constexpr auto operator<=>(Money a, Money b) = default;

private:
    constexpr explicit Money(std::int64_t raw) : raw_(raw) {}
    std::int64_t raw_ = 0;
};

// Common prices: VAT-inclusive price truncated to two decimals
// (price x (1 + rate/100)), and a discount multiplier rounded to four decimals
// (price x (1 - rate/100)).
Money PriceWithVat(Money price, Money vatRate);
Money ApplyDiscountRate(Money price, Money ratePercent);
