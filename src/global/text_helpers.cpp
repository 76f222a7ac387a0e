/*
 * Small stateless text and number helpers. The only thing kept between calls is the compiled
 * number pattern.
 */
#include "global/text_helpers.h"

#include <QRegularExpression>

bool IsNumber(const QString &text)
{
    // The pattern is compiled once. It accepts "5.", ".5" and exponents such as "3e2", but not a
    // lone ".", an empty string, commas or thousand separators.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    return re.match(text).hasMatch();
}

QString PadLeft(const QString &text, QChar filler, int length)
{
    if (text.size() >= length)
        return text;
    return QString(length - text.size(), filler) + text;
}

Money TruncateDecimals(int digits, Money value)
{
    return value.truncated(digits);
}

QString KeepNumericChars(const QString &text)
{
    QString out;
    const QString t = text.trimmed();
    out.reserve(t.size());
    for (QChar c : t) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || u == u'*' || u == u'+' || u == u'-' || u == u'/' || u == u'.')
            out += c;
    }
    return out;
}

QString StripAccelerator(const QString &caption)
{
    QString s = caption;
    const qsizetype i = s.indexOf(u'&');
    if (i >= 0)
        s.remove(i, 1);
    return s;
}

int Ean13CheckDigit(QStringView first12)
{
    int sum = 0;
    // Weights alternate 1, 3 from the first character. Non-digits count as 0, and characters past
    // twelve are ignored. For "000000000001" the sum is 1*3 = 3, so the check digit is (10-3)%10 =
    // 7.
    for (qsizetype i = 0; i < first12.size() && i < 12; ++i) {
        const int d = first12[i].digitValue();
        sum += (d < 0 ? 0 : d) * ((i % 2 == 0) ? 1 : 3);
    }
    // The outer % 10 turns a sum that is already a multiple of ten into check digit 0 instead of
    // 10.
    return (10 - sum % 10) % 10;
}
