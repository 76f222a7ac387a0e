// The formula calculator under random formulas: it always answers a two-decimal
// number or "E", never crashes or hangs, and a single operation gives the
// exact result rounded to two decimals, or "E" when that leaves the range.

#include "fuzz_support.h"

#include "global/formula.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

using i128 = __int128;
constexpr i128 kOpScale = 100000000; // operands are read with eight decimals
const i128 kLimit = i128(std::numeric_limits<std::int64_t>::max()) * kOpScale;

QString hundredths(i128 h)
{
    const bool neg = h < 0;
    if (neg)
        h = -h;
    QString s =
        QString::number(qulonglong(h / 100)) + u'.' + QStringLiteral("%1").arg(int(h % 100), 2, 10, QLatin1Char('0'));
    return neg && h != 0 ? u'-' + s : s;
}

// A random operand as text, and its value at eight decimals (digits after the
// eighth are dropped); nothing when the integer part is beyond 64 bits.
struct Operand {
    QString text;
    std::optional<i128> value;
};

Operand randomOperand(fuzz::Gen &g)
{
    const int intDigits = g.chance(20) ? g.below(24) : g.below(8);
    const int fracDigits = g.chance(30) ? g.below(12) : g.below(3);
    QString intText, fracText;
    for (int i = 0; i < intDigits; ++i)
        intText += QChar(u'0' + g.below(10));
    for (int i = 0; i < fracDigits; ++i)
        fracText += QChar(u'0' + g.below(10));
    if (intText.isEmpty() && fracText.isEmpty())
        intText = QStringLiteral("0");
    Operand o;
    o.text = fracText.isEmpty() ? intText : intText + u'.' + fracText;
    i128 ip = 0;
    for (QChar c : intText) {
        ip = ip * 10 + (c.unicode() - u'0');
        if (ip > std::numeric_limits<std::int64_t>::max())
            return o;
    }
    i128 fp = 0;
    for (int k = 0; k < 8; ++k)
        fp = fp * 10 + (k < fracText.size() ? fracText[k].unicode() - u'0' : 0);
    o.value = ip * kOpScale + fp;
    return o;
}

// The exact result of a op b at two decimals, or nothing for "E".
std::optional<i128> expected(i128 a, QChar op, i128 b)
{
    i128 res = 0; // at eight decimals, rounded to two
    if (op == u'*') {
        i128 prod;
        if (__builtin_mul_overflow(a, b, &prod))
            return std::nullopt; // far beyond the range anyway
        res = fuzz::roundHalfAway(prod, kOpScale * (kOpScale / 100)) * (kOpScale / 100);
    } else if (op == u'/') {
        if (b == 0)
            return std::nullopt;
        res = fuzz::roundHalfAway(a * 100, b) * (kOpScale / 100);
    } else {
        res = fuzz::roundHalfAway(op == u'+' ? a + b : a - b, kOpScale / 100) * (kOpScale / 100);
    }
    if (res > kLimit || res < -kLimit)
        return std::nullopt;
    return res / (kOpScale / 100);
}

const QRegularExpression kAnswer(QStringLiteral("^(E|-?[0-9]+\\.[0-9]{2})$"));

} // namespace

TEST(FormulaFuzz, OneOperationIsExactOrE)
{
    fuzz::Gen g(20);
    fuzz::Watchdog dog;
    const QChar ops[] = {u'*', u'/', u'+', u'-'};
    for (int i = 0; i < fuzz::rounds(60000); ++i) {
        const Operand a = randomOperand(g), b = randomOperand(g);
        const QChar op = ops[g.below(4)];
        const bool negA = g.chance(25);
        const QString formula = (negA ? QStringLiteral("-") : QString()) + a.text + op + b.text;
        const QString got = fuzz::guarded(dog, formula, [&] { return EvaluateFormula(formula); });
        SCOPED_TRACE(formula.toStdString());
        if (!a.value || !b.value) {
            EXPECT_EQ(got, QStringLiteral("E"));
            continue;
        }
        const auto want = expected(negA ? -*a.value : *a.value, op, *b.value);
        EXPECT_EQ(got, want ? hundredths(*want) : QStringLiteral("E"));
    }
}

TEST(FormulaFuzz, AnyFormulaGivesANumberOrE)
{
    fuzz::Gen g(21);
    fuzz::Watchdog dog;
    const QString alphabet = QStringLiteral("0123456789.+-*/()  HTVAC0123456789x");
    for (int i = 0; i < fuzz::rounds(60000); ++i) {
        QString f = g.text(alphabet, 40);
        if (g.chance(3))
            f = QString(g.below(400), u'(') + f + QString(g.below(400), u')');
        FormulaValues v;
        v.ht = Money::fromRaw(g.edgyInt());
        v.tva = Money::fromRaw(g.edgyInt());
        QString got;
        EXPECT_NO_THROW(got = fuzz::guarded(dog, f, [&] { return EvaluateFormula(f, v); }))
            << fuzz::show(f) << " HT " << v.ht.formatPlain().toStdString() << " TVA "
            << v.tva.formatPlain().toStdString();
        EXPECT_TRUE(kAnswer.match(got).hasMatch()) << fuzz::show(f) << " gave " << fuzz::show(got);
    }
}

TEST(FormulaFuzz, StampDutyFormulasOverAnyAmounts)
{
    // The formulas a shop sets for the stamp duty, over every kind of amount.
    const QString formulas[] = {QStringLiteral("TTC*1/100"), QStringLiteral("(HT+TVA)*0.01"),
                                QStringLiteral("HT*TVA/100"), QStringLiteral("TTC-HT"),
                                QStringLiteral("(TTC/100)*1.5")};
    fuzz::Gen g(22);
    for (int i = 0; i < fuzz::rounds(20000); ++i) {
        FormulaValues v;
        v.ht = Money::fromRaw(g.edgyInt());
        v.tva = Money::fromRaw(g.edgyInt());
        for (const QString &f : formulas) {
            QString got;
            EXPECT_NO_THROW(got = EvaluateFormula(f, v))
                << f.toStdString() << " HT " << v.ht.formatPlain().toStdString() << " TVA "
                << v.tva.formatPlain().toStdString();
            EXPECT_TRUE(kAnswer.match(got).hasMatch()) << f.toStdString() << " gave " << got.toStdString();
        }
    }
}
