/*
 * Implements Money arithmetic on raw counts of ten-thousandths. Each product or quotient is formed
 * in __int128 and narrowed through checkedFrom128, which throws MoneyOverflow outside the int64
 * range. Reducing to fewer decimals divides by a power of ten from kPow10 through
 * divRoundHalfAway, and parse and formatImpl convert text without floating point.
 */
#include "global/money.h"

#include <limits>

namespace {

using i128 = __int128;

// Indexed by kDecimals minus a digit count clamped to 0..4, or by that count directly in
// formatImpl.
constexpr std::int64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

Money checkedFrom128(i128 v)
{
    if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
        throw MoneyOverflow();
    return Money::fromRaw(static_cast<std::int64_t>(v));
}

// Divides rounding half away from zero.
i128 divRoundHalfAway(i128 num, i128 den)
{
    // A positive divisor lets the sign of num alone decide which way to round.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Division truncates toward zero and the remainder takes num's sign. For example, -25/10 gives
    // q=-2 and r=-5; since 2*5 >= 10, q becomes -3.
    i128 q = num / den;
    i128 r = num % den;
    if (r < 0)
        r = -r;
    if (2 * r >= den)
        q += (num < 0) ? -1 : 1;
    return q;
}

int clampDigits(int digits)
{
    return digits < 0 ? 0 : (digits > Money::kDecimals ? Money::kDecimals : digits);
}

} // namespace

Money Money::fromUnits(std::int64_t units)
{
    return checkedFrom128(static_cast<i128>(units) * kScale);
}

Money Money::fromScaled(std::int64_t value, int scale)
{
    // For example, (12345, 2) is 123.45; two multiplications by 10 give raw 1234500. A negative
    // scale multiplies further.
    if (scale <= kDecimals) {
        i128 v = static_cast<i128>(value);
        for (int i = scale; i < kDecimals; ++i)
            v *= 10;
        return checkedFrom128(v);
    }
    i128 den = 1;
    for (int i = kDecimals; i < scale; ++i)
        den *= 10;
    // For example, (123456, 5) divides by 10, and 12345.6 rounds to raw 12346, that is 1.2346.
    return checkedFrom128(divRoundHalfAway(value, den));
}

std::optional<Money> Money::parse(QStringView text)
{
    QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    qsizetype i = 0;
    if (t[0] == u'-' || t[0] == u'+') {
        negative = t[0] == u'-';
        ++i;
    }
    i128 intPart = 0;
    int intDigits = 0;
    bool lastWasSpace = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        // Checks the code point because isDigit also accepts non-ASCII digits.
        if (c.isDigit() && c.unicode() < 128) {
            intPart = intPart * 10 + (c.unicode() - u'0');
            // Checking after each digit keeps intPart small enough that the next *10, and the
            // *kScale below, cannot overflow 128 bits.
            if (intPart > std::numeric_limits<std::int64_t>::max())
                return std::nullopt;
            ++intDigits;
            lastWasSpace = false;
        } else if (c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F)) {
            // group separators only between digits
            if (intDigits == 0 || lastWasSpace)
                return std::nullopt;
            // Space, no-break space and narrow no-break space all count as separators. "1 234"
            // passes, while "1  234" fails here and "1 " fails just below. Group sizes are not
            // checked, so "12 3" passes.
            lastWasSpace = true;
        } else {
            break;
        }
    }
    if (lastWasSpace)
        return std::nullopt;
    i128 fracPart = 0;
    int fracDigits = 0;
    if (i < t.size()) {
        // Any other character after the integer part, such as ',', rejects the text.
        if (t[i] != u'.')
            return std::nullopt;
        ++i;
        for (; i < t.size(); ++i) {
            const QChar c = t[i];
            if (!(c.isDigit() && c.unicode() < 128))
                return std::nullopt;
            if (fracDigits == kDecimals) {
                // Extra trailing zeros are harmless; anything else cannot be held exactly.
                if (c != u'0')
                    return std::nullopt;
                continue;
            }
            fracPart = fracPart * 10 + (c.unicode() - u'0');
            ++fracDigits;
        }
    }
    // Rejects a bare sign or a bare ".".
    if (intDigits == 0 && fracDigits == 0)
        return std::nullopt;
    // Scales the fraction to four places, so ".5" gives 5000.
    for (int k = fracDigits; k < kDecimals; ++k)
        fracPart *= 10;
    i128 v = intPart * kScale + fracPart;
    if (negative)
        v = -v;
    if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return Money(static_cast<std::int64_t>(v));
}

Money Money::parseOr(QStringView text, Money fallback)
{
    auto m = parse(text);
    return m ? *m : fallback;
}

static QString formatImpl(std::int64_t raw, int decimals, bool grouped)
{
    decimals = clampDigits(decimals);
    // For example, raw 12345 (1.2345) with 2 decimals divides by 100. The remainder 45 rounds down
    // to 123, giving intPart 1, frac 23 and "1.23"; raw 12350 gives "1.24".
    const i128 den = kPow10[Money::kDecimals - decimals];
    i128 v = divRoundHalfAway(raw, den); // value in 10^-decimals
    const bool negative = v < 0;
    if (negative)
        v = -v;
    const i128 unit = kPow10[decimals];
    i128 intPart = v / unit;
    // v is non-negative by now, so frac is never negative.
    i128 frac = v % unit;

    QString digits;
    if (intPart == 0)
        digits = QStringLiteral("0");
    while (intPart > 0) {
        digits.prepend(QChar(u'0' + static_cast<int>(intPart % 10)));
        intPart /= 10;
    }
    QString out;
    if (grouped) {
        const qsizetype n = digits.size();
        for (qsizetype k = 0; k < n; ++k) {
            // A space goes where the number of digits still to write is a multiple of three, so
            // "1234567" becomes "1 234 567".
            if (k > 0 && (n - k) % 3 == 0)
                out += u' ';
            out += digits[k];
        }
    } else {
        out = digits;
    }
    if (decimals > 0) {
        QString f = QString::number(static_cast<long long>(frac));
        out += u'.';
        // Left-pads the fraction, so frac 5 with 2 decimals writes "05".
        out += QString(decimals - f.size(), u'0') + f;
    }
    // Testing v after rounding keeps -0.001 from formatting as "-0.00".
    if (negative && v != 0)
        out.prepend(u'-');
    return out;
}

QString Money::format(int decimals) const
{
    return formatImpl(raw_, decimals, true);
}

QString Money::formatPlain(int decimals) const
{
    return formatImpl(raw_, decimals, false);
}

QString Money::toShortString() const
{
    QString s = formatImpl(raw_, kDecimals, false);
    // formatImpl with four decimals always writes a '.', so only fraction zeros are stripped.
    // "20.0000" becomes "20." and then "20".
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

Money Money::truncated(int digits) const
{
    const std::int64_t den = kPow10[kDecimals - clampDigits(digits)];
    // Integer division truncates toward zero. For example, raw -12345 with 2 digits gives
    // -123*100, that is -1.23. The magnitude never grows, so no check is needed.
    return Money((raw_ / den) * den);
}

Money Money::rounded(int digits) const
{
    const std::int64_t den = kPow10[kDecimals - clampDigits(digits)];
    // Rounding up can pass the int64 maximum, hence the check.
    return checkedFrom128(divRoundHalfAway(raw_, den) * den);
}

Money Money::operator-() const
{
    // Negating the int64 minimum has no int64 result, so the negation is done widened and then
    // checked.
    return checkedFrom128(-static_cast<i128>(raw_));
}

Money Money::operator+(Money o) const
{
    return checkedFrom128(static_cast<i128>(raw_) + o.raw_);
}

Money Money::operator-(Money o) const
{
    return checkedFrom128(static_cast<i128>(raw_) - o.raw_);
}

Money Money::operator*(Money o) const
{
    // The product of two scaled values has scale 10^8, and dividing by kScale returns it to 10^4.
    // For example, 15000*22500 gives 337500000, then 33750, that is 3.375.
    return checkedFrom128(divRoundHalfAway(static_cast<i128>(raw_) * o.raw_, kScale));
}

Money Money::mulTruncate(Money a, Money b, int digits)
{
    const i128 prod = static_cast<i128>(a.raw_) * b.raw_; // scale 10^8
    // The divisor combines the scale reduction and the truncation. For example, 1.2345 times 2 to
    // 2 digits gives 246900000 / 1000000 = 246, then raw 24600, that is 2.46.
    const i128 den = static_cast<i128>(kScale) * kPow10[kDecimals - clampDigits(digits)];
    return checkedFrom128((prod / den) * kPow10[kDecimals - clampDigits(digits)]);
}

Money Money::operator/(Money o) const
{
    if (o.raw_ == 0)
        throw std::domain_error("division by zero");
    // The dividend is scaled first so the quotient stays in ten-thousandths. For example, 1/3
    // gives 100000000/30000, which rounds to 3333, that is 0.3333.
    return checkedFrom128(divRoundHalfAway(static_cast<i128>(raw_) * kScale, o.raw_));
}

Money Money::abs() const
{
    return raw_ < 0 ? -*this : *this;
}

Money PriceWithVat(Money price, Money vatRate)
{
    // price x (100 + rate) / 100, cut after the second decimal
    const i128 num = static_cast<i128>(price.raw()) * (static_cast<i128>(100) * Money::kScale + vatRate.raw());
    // For example, price 10.00 at rate 20 gives 100000*1200000 / 100000000 = 1200 hundredths, that
    // is raw 120000 = 12.00. The division truncates toward zero, negative prices included.
    const i128 den = static_cast<i128>(100) * Money::kScale * 100; // -> hundredths
    const i128 hundredths = num / den;
    return checkedFrom128(hundredths * 100);
}

Money ApplyDiscountRate(Money price, Money ratePercent)
{
    const i128 num = static_cast<i128>(price.raw()) * (static_cast<i128>(100) * Money::kScale - ratePercent.raw());
    // For example, 10.00 with 15 gives 100000*850000 / 1000000 = 85000, that is 8.50.
    return checkedFrom128(divRoundHalfAway(num, static_cast<i128>(100) * Money::kScale));
}
