/*
 * Expresses the type-ahead filter both as a SIMILAR TO pattern for the database and as a test in
 * the program; both fold only a to z and take every other character literally.
 */
#include "parties/type_ahead.h"

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Characters that mean something in a SIMILAR TO pattern.
bool isPatternSpecial(QChar c)
{
    return QStringView(u"[]()|^-+*%_?{}\\").contains(c);
}

} // namespace

QString UpperAToZ(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return out;
}

bool TypeAheadAccepts(QChar c)
{
    // Only codes above that of "0" count: "0", space and the punctuation below it are refused,
    // while "1" and "A" pass.
    return c.unicode() > u'0';
}

QString TypeAheadPattern(const QString &filter)
{
    if (filter.isEmpty())
        return {};
    QString pattern;
    pattern.reserve(filter.size() * 4 + 1);
    for (const QChar c : filter) {
        if (isAsciiLetter(c)) {
            const QChar upper = UpperAToZ(QString(c)).front();
            // Each letter becomes a class of both cases: "b" gives "[Bb]", so "bo" becomes
            // "[Bb][Oo]%".
            pattern += u'[' + QString(upper) + QChar(upper.unicode() + (u'a' - u'A')) + u']';
        } else {
            if (isPatternSpecial(c))
                pattern += u'\\';
            pattern += c;
        }
    }
    pattern += u'%';
    return pattern;
}

bool MatchesTypeAhead(const QString &name, const QString &filter)
{
    return UpperAToZ(name).startsWith(UpperAToZ(filter));
}
