/*
 * Spells a non-negative amount in French words for printed totals. AmountInWords splits the
 * amount's text at its dot, pads the integer part to nine characters and cuts it into millions,
 * thousands and units groups of three. HundredsInWords spells each group from 1 to 999, leaning on
 * wordOf for 1 to 99, and the groups are then joined with "Million(s)", "Mille", the currency word
 * and the cents.
 */
#include "global/amount_words.h"

namespace {

// Indexed by the number itself, 0 to 16; entry 0 is empty, so unit(0) adds nothing.
const char16_t *const kUnits[] = {u"", u"Un", u"Deux", u"Trois", u"Quatre", u"Cinq", u"Six", u"Sept", u"Huit",
                                  u"Neuf", u"Dix", u"Onze", u"Douze", u"Treize", u"Quatorze", u"Quinze", u"Seize"};

QString unit(int n)
{
    return QString::fromUtf16(kUnits[n]);
}

// Gives an empty string outside 1..99. 17 to 19 are "Dix" plus a unit, and the 70s and 90s reuse
// the teens: 75 gives "Soixante Quinze", 77 gives "Soixante Dix Sept", and 21 gives "Vingt et Un".
QString wordOf(int n)
{
    if (n <= 0 || n > 99)
        return {};
    if (n <= 16)
        return unit(n);
    if (n <= 19)
        return QStringLiteral("Dix ") + unit(n - 10);
    const int tens = n / 10, u = n % 10;
    if (tens <= 6) {
        static const char16_t *const kTens[] = {u"", u"", u"Vingt", u"Trente", u"Quarante", u"Cinquante", u"Soixante"};
        const QString t = QString::fromUtf16(kTens[tens]);
        if (u == 0)
            return t;
        if (u == 1)
            return t + QStringLiteral(" et Un");
        return t + u' ' + unit(u);
    }
    if (tens == 7) {
        if (u == 0)
            return QStringLiteral("Soixante Dix");
        if (u == 1)
            return QStringLiteral("Soixante et Onze");
        if (u <= 6)
            return QStringLiteral("Soixante ") + unit(10 + u);
        return QStringLiteral("Soixante Dix ") + unit(u);
    }
    if (tens == 8) {
        if (u == 0)
            return QStringLiteral("Quatre Vingt");
        if (u == 1)
            return QStringLiteral("Quatre Vingt ET Un");
        return QStringLiteral("Quatre Vingt ") + unit(u);
    }
    // 90..99
    if (u == 0)
        return QStringLiteral("Quatre Vingt Dix");
    if (u == 1)
        return QStringLiteral("Quatre Vingt et Onze");
    if (u <= 6)
        return QStringLiteral("Quatre Vingt ") + unit(10 + u);
    return QStringLiteral("Quatre Vingt Dix ") + unit(u);
}

// True only for text that parses as an integer equal to zero, such as "000" or "  0"; text that
// does not parse counts as non-zero.
bool isZeroGroup(const QString &g)
{
    bool ok = false;
    const int v = g.toInt(&ok);
    return ok && v == 0;
}

} // namespace

// Surrounding spaces are accepted, and anything that does not parse to 1..999 gives an empty
// string. A hundreds digit of 1 reads "Cent" alone, any other reads "<digit> Cent", with a
// trailing space that callers trim: 250 gives "Deux Cent Cinquante".
QString HundredsInWords(const QString &group)
{
    bool ok = false;
    const int v = group.trimmed().toInt(&ok);
    if (!ok || v <= 0 || v > 999)
        return {};
    if (v < 100)
        return wordOf(v);
    const int d = v / 100, rest = v % 100;
    QString s = (d == 1) ? QStringLiteral("Cent ") : wordOf(d) + QStringLiteral(" Cent ");
    if (rest != 0)
        s += wordOf(rest);
    return s;
}

QString AmountInWords(Money amount)
{
    const QString text = amount.abs().toShortString();
    QString intText = text, cents;
    const qsizetype dot = text.indexOf(u'.');
    if (dot >= 0) {
        intText = text.left(dot);
        // Only the first two decimals are kept, and a single one is padded: ".5" becomes "50 Cts".
        cents = text.mid(dot + 1, 2);
        if (cents.size() == 1)
            cents += u'0';
        cents += QStringLiteral(" Cts");
    }
    // Left-padding to nine characters puts the last three digits in the units group: "2500"
    // becomes five spaces then "2500", giving groups "", "2" and "500".
    const QString padded = QString(qMax<qsizetype>(0, 9 - intText.trimmed().size()), u' ') + intText.trimmed();
    const QString gMillions = padded.mid(0, 3).trimmed();
    const QString gThousands = padded.mid(3, 3).trimmed();
    const QString gUnits = padded.mid(6, 3).trimmed();

    QString units, thousands, millions;
    if (!gUnits.isEmpty() && !isZeroGroup(gUnits))
        units = HundredsInWords(gUnits).trimmed();
    if (!gThousands.isEmpty() && !isZeroGroup(gThousands)) {
        const QString w = HundredsInWords(gThousands).trimmed();
        // A thousands group of one reads just "Mille", not "Un Mille".
        thousands = (w.toUpper() == QStringLiteral("UN")) ? QStringLiteral(" Mille ") : w + QStringLiteral(" Mille ");
    }
    if (!gMillions.isEmpty() && !isZeroGroup(gMillions)) {
        const QString w = HundredsInWords(gMillions).trimmed();
        millions = w + (w == QStringLiteral("Un") ? QStringLiteral(" Million ") : QStringLiteral(" Millions "));
    }
    const QString words = (millions + thousands + units).trimmed();
    // With only millions, the currency word takes "de": one million gives "Un Million de Dinars",
    // while 2500.50 gives "Deux Mille Cinq Cent Dinars et 50 Cts".
    const bool lowGroups = !thousands.isEmpty() || !units.isEmpty();
    if (!words.isEmpty() && !cents.isEmpty())
        return words + (lowGroups ? QStringLiteral(" Dinars ") : QStringLiteral(" de Dinars ")) + QStringLiteral("et ") + cents;
    if (!cents.isEmpty())
        return cents;
    if (!words.isEmpty())
        return words + (lowGroups ? QStringLiteral(" Dinars") : QStringLiteral(" de Dinars"));
    // Reached when every group is zero and there are no cents.
    return {};
}
