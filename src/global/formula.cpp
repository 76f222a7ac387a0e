/*
 * Evaluates small arithmetic formulas by rewriting their text. Names are replaced by their values,
 * each innermost parenthesised group is reduced to its two-decimal result, and the flat expression
 * that remains is reduced operator by operator. Each result is written back into the text before
 * the next search. Operands are parsed into 128-bit fixed-point values with eight decimals, so no
 * floating point is used, and results beyond the 64-bit integer range fail.
 */
#include "global/formula.h"

#include <limits>
#include <optional>

namespace {

using i128 = __int128;
// Operands are held exactly with this many decimals; results are rounded to two.
constexpr int kOpDecimals = 8;
constexpr i128 kOpScale = 100000000;
// Keeps every result within the integer part that a later parse accepts.
const i128 kLimit = static_cast<i128>(std::numeric_limits<std::int64_t>::max()) * kOpScale;

bool isOp(QChar c)
{
    return c == u'*' || c == u'/' || c == u'+';
}

// Accepts an optional leading "-", then digits, then an optional "." with more digits. At least
// one digit is required, and the whole view must be consumed. Decimals past the eighth are
// dropped, not rounded. For example, "-1.5" gives -150000000, while "", "-" and "1.2.3" give
// nothing.
std::optional<i128> parseOperand(QStringView s)
{
    if (s.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool neg = false;
    if (s[0] == u'-') {
        neg = true;
        ++i;
    }
    i128 intPart = 0;
    int nInt = 0, nFrac = 0;
    i128 frac = 0;
    for (; i < s.size() && s[i].isDigit(); ++i, ++nInt) {
        intPart = intPart * 10 + s[i].digitValue();
        if (intPart > std::numeric_limits<std::int64_t>::max())
            return std::nullopt;
    }
    if (i < s.size() && s[i] == u'.') {
        ++i;
        for (; i < s.size() && s[i].isDigit(); ++i, ++nFrac) {
            if (nFrac < kOpDecimals)
                frac = frac * 10 + s[i].digitValue();
        }
        nFrac = qMin(nFrac, kOpDecimals);
    }
    if (i != s.size() || (nInt == 0 && nFrac == 0))
        return std::nullopt;
    for (int k = nFrac; k < kOpDecimals; ++k)
        frac *= 10;
    i128 v = intPart * kOpScale + frac;
    return neg ? -v : v;
}

// Rounds half away from zero after making the divisor positive: 7/2 gives 4 and -7/2 gives -4.
i128 divRound(i128 num, i128 den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    i128 q = num / den, r = num % den;
    if (r < 0)
        r = -r;
    if (2 * r >= den)
        q += num < 0 ? -1 : 1;
    return q;
}

// Formats a value held in hundredths as "%.2f" would.
QString hundredthsText(i128 h)
{
    const bool neg = h < 0;
    if (neg)
        h = -h;
    QString s = QString::number(static_cast<qulonglong>(h / 100)) + u'.' +
                QStringLiteral("%1").arg(static_cast<int>(h % 100), 2, 10, QChar(u'0'));
    // A value that is zero once its sign is removed prints without "-", and -5 gives "-0.05".
    return (neg && h != 0) ? u'-' + s : s;
}

// Rounds an operand-scale value to two decimals.
QString roundedText(i128 v)
{
    return hundredthsText(divRound(v, kOpScale / 100));
}

bool applyOperator(QString &t, QChar op)
{
    for (;;) {
        // first occurrence of op that is not a leading sign
        qsizetype pos = -1;
        for (qsizetype i = 0; i < t.size(); ++i)
            if (t[i] == op) {
                pos = i;
                break;
            }
        if (pos < 0)
            return true;
        // Each operand reaches back and forward to the nearest "*", "/" or "+". "-" is not an
        // operator here, so a sign stays with its number.
        qsizetype l = pos;
        while (l > 0 && !isOp(t[l - 1]))
            --l;
        qsizetype r = pos + 1;
        while (r < t.size() && !isOp(t[r]))
            ++r;
        const auto a = parseOperand(QStringView(t).mid(l, pos - l));
        const auto b = parseOperand(QStringView(t).mid(pos + 1, r - pos - 1));
        if (!a || !b)
            return false;
        i128 res;
        if (op == u'*') {
            // both at 10^-8: product at 10^-16, rounded to hundredths
            i128 prod;
            if (__builtin_mul_overflow(*a, *b, &prod))
                return false; // operands near the 64-bit limit: far beyond any amount
            // Dividing the 10^-16 product by 10^14 gives hundredths, which are then multiplied
            // back to the operand scale.
            res = divRound(prod, kOpScale * (kOpScale / 100)) * (kOpScale / 100);
        } else if (op == u'/') {
            if (*b == 0)
                return false;
            // Both operands share a scale, so a*100/b is the quotient in hundredths.
            res = divRound((*a) * 100, *b) * (kOpScale / 100);
        } else {
            res = divRound(*a + *b, kOpScale / 100) * (kOpScale / 100);
        }
        if (res > kLimit || res < -kLimit)
            return false;
        // Each result replaces both of its operands. "*" is always applied before "/", so "1/3*3"
        // first becomes "1/9.00" and then "0.11".
        t.replace(l, r - l, roundedText(res));
    }
}

} // namespace

bool EvaluateFlatFormula(const QString &text, QString *result)
{
    QString t = text;
    // "5-3" becomes "5+-3"; a minus after an operator stays the sign of its number
    for (qsizetype i = t.size() - 2; i >= 1; --i) {
        // Scanning right to left keeps the earlier indices valid after an insertion. The first and
        // last characters are never touched, and "5*-3" keeps its "-" as a sign.
        if (t[i] == u'-' && !isOp(t[i - 1]) && !isOp(t[i + 1]) )
            t.insert(i, u'+');
    }
    for (QChar op : {QChar(u'*'), QChar(u'/'), QChar(u'+')})
        if (!applyOperator(t, op))
            return false;
    // After the three passes a single number must remain; anything else fails here.
    const auto v = parseOperand(t);
    if (!v)
        return false;
    if (result)
        *result = roundedText(*v);
    return true;
}

QString EvaluateFormula(const QString &formula, const FormulaValues &values)
{
    QString t = formula.toUpper();
    t.remove(u' ');

    // Names: HT, TVA, TTC; any other word counts 0.
    for (;;) {
        qsizetype start = -1;
        for (qsizetype i = 0; i < t.size(); ++i)
            if (t[i] >= u'A' && t[i] <= u'Z') {
                start = i;
                break;
            }
        if (start < 0)
            break;
        qsizetype end = start;
        while (end < t.size() && t[end] >= u'A' && t[end] <= u'Z')
            ++end;
        const QString word = t.mid(start, end - start);
        Money v;
        try {
            if (word == QStringLiteral("HT"))
                v = values.ht;
            else if (word == QStringLiteral("TVA"))
                v = values.tva;
            else if (word == QStringLiteral("TTC"))
                v = values.ht + values.tva;
        } catch (const MoneyOverflow &) {
            return QStringLiteral("E");
        }
        // Values are written with two decimals. With HT 10 and TVA 2, "(HT+TVA)*2" becomes
        // "(10.00+2.00)*2", then "12.00*2", then "24.00".
        t.replace(start, end - start, v.rounded(2).formatPlain(2));
    }

    // Parentheses, innermost first.
    while (t.contains(u'(') && t.contains(u')')) {
        // The first ")" and the last "(" before it enclose a group with no parentheses inside.
        const qsizetype close = t.indexOf(u')');
        const qsizetype open = t.lastIndexOf(u'(', close);
        if (open < 0)
            return QStringLiteral("E"); // a ")" before any "("
        const QString inner = t.mid(open + 1, close - open - 1);
        t.remove(open, close - open + 1);
        if (!inner.isEmpty()) {
            QString r;
            if (EvaluateFlatFormula(inner, &r))
                t.insert(open, r);
        }
    }
    // A "(" or ")" left unmatched stays in the text and fails here, giving "E".
    QString result;
    if (!EvaluateFlatFormula(t, &result))
        return QStringLiteral("E");
    return result;
}
