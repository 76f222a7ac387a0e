// KeepNumericChars and the quantity-barcode split under random input.

#include "fuzz_support.h"

#include "counter/quantity_barcode.h"
#include "global/money.h"
#include "global/text_helpers.h"

#include <gtest/gtest.h>

namespace {

bool allowedInNumber(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || u == u'*' || u == u'+' || u == u'-' || u == u'/' || u == u'.';
}

} // namespace

TEST(KeepNumericCharsFuzz, KeepsExactlyTheNumberCharactersInOrder)
{
    fuzz::Gen g(10);
    fuzz::Watchdog dog;
    const QString alphabet = QStringLiteral("0123456789 .,+-*/()=DAéÉ\t\r\n%$");
    for (int i = 0; i < fuzz::rounds(100000); ++i) {
        const QString t = g.text(alphabet, 60);
        const QString kept = fuzz::guarded(dog, t, [&] { return KeepNumericChars(t); });
        SCOPED_TRACE(fuzz::show(t));
        QString expected;
        for (QChar c : t)
            if (allowedInNumber(c))
                expected += c;
        EXPECT_EQ(kept, expected);
        EXPECT_EQ(KeepNumericChars(kept), kept);
    }
}

TEST(KeepNumericCharsFuzz, ShownAmountsReadBackWhateverDecoratesThem)
{
    fuzz::Gen g(11);
    for (int i = 0; i < fuzz::rounds(100000); ++i) {
        const Money m = Money::fromRaw(g.edgyInt() / 10000 * 100); // two decimals, as cells hold
        // a cell shows "1 234.50"; labels add words and currency around it
        const QString decorated = QStringLiteral("  Total : ") + m.format(2) + QStringLiteral(" DA\t");
        SCOPED_TRACE(fuzz::show(decorated));
        EXPECT_EQ(Money::parse(KeepNumericChars(decorated)), m);
    }
}

TEST(QuantityBarcodeFuzz, RandomCodesNeverCrashAndKeepTheRules)
{
    fuzz::Gen g(12);
    fuzz::Watchdog dog;
    const QString alphabet = QStringLiteral("0123456789012345678920000 -+.");
    for (int i = 0; i < fuzz::rounds(100000); ++i) {
        const QString prefix = g.chance(80) ? QStringLiteral("200") : g.text(alphabet, 4);
        QString code = g.text(alphabet, 20);
        if (g.chance(60))
            code = prefix + code;
        const int nbDec = g.below(9) - 2; // NB_DEC_QTE as read from TILO.INI, even out of range
        const auto split = fuzz::guarded(dog, code, [&] { return SplitQuantityBarcode(code, prefix, nbDec); });
        SCOPED_TRACE(fuzz::show(code) + " prefix " + fuzz::show(prefix) + " decimals " + std::to_string(nbDec));
        // only a code that begins with the prefix is a scale label
        if (prefix.isEmpty() || code.left(3) != prefix) {
            EXPECT_FALSE(split.has_value());
            continue;
        }
        ASSERT_TRUE(split.has_value());
        EXPECT_EQ(split->code, code.mid(3, 4));
        // a weight label carries at most 99.999: never negative, never more
        EXPECT_GE(split->quantity, Money());
        EXPECT_LT(split->quantity, Money::fromUnits(100));
        EXPECT_EQ(split->quantity.raw() % 10, 0) << "the 13th character is a check digit, never a decimal";
    }
}

TEST(QuantityBarcodeFuzz, WellFormedLabelsGiveTheirWeight)
{
    fuzz::Gen g(13);
    for (int i = 0; i < fuzz::rounds(100000); ++i) {
        const int nbDec = g.below(5);
        const int units = g.below(100), thousandths = g.below(1000);
        const QString article = QStringLiteral("%1").arg(g.below(10000), 4, 10, QLatin1Char('0'));
        const QString code =
            QStringLiteral("200") + article +
            QStringLiteral("%1%2").arg(units, 2, 10, QLatin1Char('0')).arg(thousandths, 3, 10, QLatin1Char('0')) +
            QString::number(g.below(10));
        const auto split = SplitQuantityBarcode(code, QStringLiteral("200"), nbDec);
        SCOPED_TRACE(code.toStdString() + " decimals " + std::to_string(nbDec));
        ASSERT_TRUE(split.has_value());
        EXPECT_EQ(split->code, article);
        // the decimals kept are those NB_DEC_QTE asks for, three at most
        const int kept = qMin(nbDec, 3);
        int dec = thousandths;
        for (int k = kept; k < 3; ++k)
            dec /= 10;
        const Money expected = Money::fromUnits(units) + Money::fromScaled(dec, kept);
        EXPECT_EQ(split->quantity, expected);
    }
}
