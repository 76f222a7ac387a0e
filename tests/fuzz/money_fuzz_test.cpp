// Money under random values and hostile texts: every text the program writes
// reads back to the same amount, arithmetic is exact or refuses, and no text
// crashes the parser or gets a value it does not spell.

#include "fuzz_support.h"

#include "global/money.h"
#include "global/text_helpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

using i128 = __int128;

bool fits(i128 v)
{
    return v >= std::numeric_limits<std::int64_t>::min() && v <= std::numeric_limits<std::int64_t>::max();
}

const QString kMoneyAlphabet = QStringLiteral("0123456789012345678901234567890123456789 .-+,eE");

} // namespace

TEST(MoneyFuzz, EveryWrittenFormReadsBackToTheSameAmount)
{
    fuzz::Gen g(1);
    fuzz::Watchdog dog;
    for (int i = 0; i < fuzz::rounds(60000); ++i) {
        const Money m = Money::fromRaw(g.edgyInt());
        const QString full = m.format(4), plain = m.formatPlain(4), shortest = m.toShortString();
        SCOPED_TRACE(full.toStdString());
        EXPECT_EQ(fuzz::guarded(dog, full, [&] { return Money::parse(full); }), m);
        EXPECT_EQ(Money::parse(plain), m);
        EXPECT_EQ(Money::parse(shortest), m);
        // What the grid shows and the payment reads back through KeepNumericChars.
        EXPECT_EQ(Money::parse(KeepNumericChars(full)), m);

        // Two decimals, as every amount is shown: the value rounded, or
        // nothing when rounding leaves the range.
        const int d = g.below(5);
        const auto back = Money::parse(m.format(d));
        try {
            EXPECT_EQ(back, m.rounded(d)) << "decimals " << d;
        } catch (const MoneyOverflow &) {
            EXPECT_FALSE(back.has_value()) << "decimals " << d;
        }
    }
}

TEST(MoneyFuzz, HostileTextNeverCrashesAndOnlySpelledValuesParse)
{
    fuzz::Gen g(2);
    fuzz::Watchdog dog;
    for (int i = 0; i < fuzz::rounds(100000); ++i) {
        QString t = g.text(kMoneyAlphabet, 40);
        if (g.chance(5))
            t = QString(g.below(5000), u'9') + t; // far too many digits
        const auto v = fuzz::guarded(dog, t, [&] { return Money::parse(t); });
        if (!v)
            continue;
        SCOPED_TRACE(fuzz::show(t));
        // A parsed text holds only a sign, ASCII digits, group spaces and one point...
        const QString kept = KeepNumericChars(t);
        QString compact = t.trimmed();
        compact.remove(u' ').remove(QChar(0x00A0)).remove(QChar(0x202F));
        EXPECT_EQ(compact, kept);
        EXPECT_LE(t.count(u'.'), 1);
        // ... and its value is what those characters spell: compare with the
        // digits read through i128 here.
        bool neg = compact.startsWith(u'-');
        QString digits = compact;
        if (digits.startsWith(u'-') || digits.startsWith(u'+'))
            digits.remove(0, 1);
        const qsizetype dot = digits.indexOf(u'.');
        QString intPart = dot < 0 ? digits : digits.left(dot);
        QString frac = dot < 0 ? QString() : digits.mid(dot + 1);
        while (frac.size() > 4 && frac.endsWith(u'0'))
            frac.chop(1);
        ASSERT_LE(frac.size(), 4);
        i128 value = 0;
        for (QChar c : intPart)
            value = value * 10 + (c.unicode() - u'0');
        for (int k = 0; k < 4; ++k)
            value = value * 10 + (k < frac.size() ? frac[k].unicode() - u'0' : 0);
        if (neg)
            value = -value;
        EXPECT_TRUE(fits(value));
        EXPECT_EQ(v->raw(), std::int64_t(value));
    }
}

TEST(MoneyFuzz, ArithmeticIsExactOrRefuses)
{
    fuzz::Gen g(3);
    for (int i = 0; i < fuzz::rounds(100000); ++i) {
        const Money a = Money::fromRaw(g.edgyInt()), b = Money::fromRaw(g.edgyInt());
        SCOPED_TRACE((a.formatPlain() + QStringLiteral(" , ") + b.formatPlain()).toStdString());
        const i128 ra = a.raw(), rb = b.raw();
        struct Case {
            const char *op;
            bool defined;
            i128 exact;
            std::function<Money()> run;
        };
        const i128 product = ra * rb; // at 10^-8: cannot overflow i128
        const Case cases[] = {
            {"+", true, ra + rb, [&] { return a + b; }},
            {"-", true, ra - rb, [&] { return a - b; }},
            {"*", true, fuzz::roundHalfAway(product, Money::kScale), [&] { return a * b; }},
            {"/", rb != 0, rb != 0 ? fuzz::roundHalfAway(ra * Money::kScale, rb) : 0, [&] { return a / b; }},
            {"neg", true, -ra, [&] { return -a; }},
            {"trunc2", true, ra / 100 * 100, [&] { return a.truncated(2); }},
            {"mulTruncate2", true, product / Money::kScale / 100 * 100, [&] { return Money::mulTruncate(a, b, 2); }},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.op);
            if (!c.defined) {
                EXPECT_THROW(c.run(), std::domain_error);
            } else if (fits(c.exact)) {
                EXPECT_EQ(c.run().raw(), std::int64_t(c.exact));
            } else {
                EXPECT_THROW(c.run(), MoneyOverflow);
            }
        }
    }
}
