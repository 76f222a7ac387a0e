/*
 * Formats a Money amount with a display mask. FormatDisplayMask splits the mask into ';' sections.
 * parseSection reads each one into a literal prefix and suffix, a grouping flag, a minimum integer
 * digit count and decimal bounds. The amount is rounded with the positive section's decimals to
 * pick the zero, negative or positive section, and formatNumber shapes Money::format's text to
 * that section's rules. Quote tracking in all three parsers keeps ';', '0' and '#' inside quotes
 * literal.
 */
#include "report/display_mask.h"

#include <QStringList>

namespace {

// Splits on ";" outside quotes.
QStringList splitSections(const QString &mask)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (const QChar c : mask) {
        // Inside quotes every character, ';' included, stays in the current section, and the
        // quotes themselves are kept for unquote to remove later.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            cur += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last part is always appended, so a mask without ';' gives one part and a mask ending in
    // ';' gives an empty last part.
    out << cur;
    return out;
}

QString unquote(const QString &literal)
{
    QString out;
    QChar quote;
    for (const QChar c : literal) {
        if (!quote.isNull()) {
            // A different quote character inside a quote is kept as text.
            if (c == quote)
                quote = QChar();
            else
                out += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else {
            out += c;
        }
    }
    return out;
}

struct Section {
    QString prefix;
    QString suffix;
    bool grouping = false;
    int minInteger = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool hasPlaceholder = false;
};

Section parseSection(const QString &s)
{
    Section sec;
    // Placeholders outside quotes.
    int first = -1;
    int last = -1;
    QChar quote;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        if (c == u'0' || c == u'#') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) {
        sec.prefix = unquote(s);
        return sec;
    }
    sec.hasPlaceholder = true;
    sec.prefix = unquote(s.left(first));
    QString body = s.mid(first, last - first + 1);
    sec.suffix = unquote(s.mid(last + 1));
    // A decimal point right after the last placeholder ("0.") still belongs to it.
    if (sec.suffix.startsWith(u'.'))
        sec.suffix.remove(0, 1);
    const qsizetype dot = body.indexOf(u'.');
    const QString integer = dot < 0 ? body : body.left(dot);
    const QString decimals = dot < 0 ? QString() : body.mid(dot + 1);
    for (const QChar c : integer) {
        if (c == u'0')
            ++sec.minInteger;
        else if (c == u',' || c == u' ')
            sec.grouping = true;
    }
    bool optionalSeen = false;
    // Example "0.0#0": before the cap to Money::kDecimals, maxDecimals ends at 3 and minDecimals
    // at 1, because the '#' stops the later '0' from raising the minimum.
    for (const QChar c : decimals) {
        if (c == u'0' || c == u'#') {
            ++sec.maxDecimals;
            if (c == u'0' && !optionalSeen)
                sec.minDecimals = sec.maxDecimals;
            if (c == u'#')
                optionalSeen = true;
        }
    }
    if (sec.maxDecimals > Money::kDecimals)
        sec.maxDecimals = Money::kDecimals;
    if (sec.minDecimals > sec.maxDecimals)
        sec.minDecimals = sec.maxDecimals;
    return sec;
}

// Unsigned number text for a non-negative value.
QString formatNumber(Money value, const Section &sec)
{
    QString text = value.format(sec.maxDecimals); // "1 234.50", already rounded
    if (!sec.grouping)
        text.remove(u' ');
    // With min 0 and max 2, "12.50" becomes "12.5", and "12.00" loses both zeros and then its
    // point, giving "12".
    if (sec.maxDecimals > sec.minDecimals) {
        const qsizetype dot = text.indexOf(u'.');
        qsizetype end = text.size();
        while (end - dot - 1 > sec.minDecimals && text[end - 1] == u'0')
            --end;
        text.truncate(end);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    qsizetype intEnd = text.indexOf(u'.');
    if (intEnd < 0)
        intEnd = text.size();
    // With no '0' in the integer part a lone zero is dropped, so 0.5 under "#.00" gives ".50".
    // Otherwise zeros are prepended until the digits, not counting group spaces, reach minInteger.
    if (sec.minInteger == 0 && text.left(intEnd) == QStringLiteral("0")) {
        text.remove(0, 1);
    } else {
        int digits = 0;
        for (qsizetype i = 0; i < intEnd; ++i)
            digits += text[i].isDigit() ? 1 : 0;
        for (; digits < sec.minInteger; ++digits)
            text.prepend(u'0');
    }
    return text;
}

} // namespace

QString FormatDisplayMask(Money value, const QString &mask)
{
    if (mask.trimmed().isEmpty())
        return value.toShortString();
    const QStringList parts = splitSections(mask);
    const Section pos = parseSection(parts[0]);
    // The rounded value decides the section: an amount that rounds to zero uses the zero section
    // when the mask has one.
    const Money rounded = value.rounded(pos.maxDecimals);
    if (rounded.isZero() && parts.size() >= 3) {
        const Section zero = parseSection(parts[2]);
        return (zero.prefix + (zero.hasPlaceholder ? formatNumber(Money(), zero) : QString()) + zero.suffix).trimmed();
    }

    QString out;
    // An empty negative section falls back to the positive one with a minus sign. The negative
    // section gets the absolute value, so any sign must be written in its own text.
    if (rounded.isNegative() && parts.size() >= 2 && !parts[1].isEmpty()) {
        const Section neg = parseSection(parts[1]);
        out = neg.prefix + (neg.hasPlaceholder ? formatNumber(value.abs(), neg) : QString()) + neg.suffix;
    } else {
        if (!pos.hasPlaceholder)
            return pos.prefix.trimmed();
        QString number = formatNumber(value.abs(), pos);
        if (rounded.isNegative())
            number.prepend(u'-');
        out = pos.prefix + number + pos.suffix;
    }
    return out.trimmed();
}
