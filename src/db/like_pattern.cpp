/*
 * Puts a backslash before %, _ and backslash so text matches literally in LIKE.
 */
#include "db/like_pattern.h"

QString EscapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}
