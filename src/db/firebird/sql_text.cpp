// Reading SQL text: named parameters and script splitting. Both must step
// over string literals, quoted identifiers and comments, where ":NAME", ";"
// or the terminator mean nothing.
#include "db/firebird/fb_internal.h"

#include <QRegularExpression>

namespace fb {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

QChar closingQuoteDelimiter(QChar open)
{
    switch (open.unicode()) {
    case u'(':
        return u')';
    case u'[':
        return u']';
    case u'{':
        return u'}';
    case u'<':
        return u'>';
    default:
        return open;
    }
}

// When a literal, a quoted identifier or a comment starts at i, returns the
// index just past it; otherwise returns i. Unterminated ones run to the end.
qsizetype skipQuotedOrComment(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    const QChar c = s[i];
    if (c == u'\'' || c == u'"') {
        qsizetype j = i + 1;
        while (j < n) {
            if (s[j] == c) {
                if (j + 1 < n && s[j + 1] == c) { // doubled quote inside
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if ((c == u'q' || c == u'Q') && i + 2 < n && s[i + 1] == u'\'' && (i == 0 || !isNameChar(s[i - 1]))) {
        // Q'{...}' literal: ends at the closing delimiter followed by a quote.
        const QChar close = closingQuoteDelimiter(s[i + 2]);
        for (qsizetype j = i + 3; j + 1 < n; ++j)
            if (s[j] == close && s[j + 1] == u'\'')
                return j + 2;
        return n;
    }
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
        const qsizetype eol = s.indexOf(u'\n', i + 2);
        return eol < 0 ? n : eol; // the newline stays in the text
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
        const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
        return end < 0 ? n : end + 2;
    }
    return i;
}

// Index of the first character that is neither blank nor inside a comment.
qsizetype skipBlanksAndComments(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    while (i < n) {
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        const bool comment =
            (s[i] == u'-' && i + 1 < n && s[i + 1] == u'-') || (s[i] == u'/' && i + 1 < n && s[i + 1] == u'*');
        if (!comment)
            break;
        i = skipQuotedOrComment(s, i);
    }
    return i;
}

// Upper-case word starting at i (letters, digits, "_", "$").
QString wordAt(const QString &s, qsizetype i, qsizetype *end = nullptr)
{
    qsizetype j = i;
    while (j < s.size() && isNameChar(s[j]))
        ++j;
    if (end)
        *end = j;
    return s.mid(i, j - i).toUpper();
}

} // namespace

QString MapNamedParameters(const QString &sql, std::vector<QString> *names)
{
    names->clear();
    // Procedure, trigger and block bodies use ":variable" for their own
    // variables: DDL is passed as it is, and an EXECUTE BLOCK is mapped only
    // in its parameter list, before the AS that opens its body.
    qsizetype end = 0;
    const qsizetype start = skipBlanksAndComments(sql, 0);
    const QString first = wordAt(sql, start, &end);
    if (first == u"CREATE" || first == u"ALTER" || first == u"RECREATE" || first == u"DECLARE")
        return sql;
    bool stopAtAs = false;
    if (first == u"EXECUTE" && wordAt(sql, skipBlanksAndComments(sql, end)) == u"BLOCK")
        stopAtAs = true;

    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skipped = skipQuotedOrComment(sql, i);
        if (skipped != i) {
            out += QStringView(sql).mid(i, skipped - i);
            i = skipped;
            continue;
        }
        const QChar c = sql[i];
        if (isNameChar(c)) {
            qsizetype wend = i;
            const QString w = wordAt(sql, i, &wend);
            out += QStringView(sql).mid(i, wend - i);
            i = wend;
            if (stopAtAs && w == u"AS") {
                out += QStringView(sql).mid(i);
                break;
            }
            continue;
        }
        if (c == u':') {
            if (i + 1 < n && sql[i + 1] == u':') { // "::" is no parameter
                out += QStringLiteral("::");
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            if (j > i + 1) {
                names->push_back(sql.mid(i + 1, j - i - 1).toUpper());
                out += u'?';
                i = j;
                continue;
            }
        } else if (c == u'?') {
            names->push_back(QString()); // positional placeholder: no name to bind it by
        }
        out += c;
        ++i;
    }
    return out;
}

QStringList SplitScript(const QString &script)
{
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString term = QStringLiteral(";");
    const qsizetype n = script.size();
    qsizetype i = 0;
    while (i < n) {
        // A statement starts at its first significant character: comments
        // before it are dropped, comments inside are kept.
        const qsizetype start = skipBlanksAndComments(script, i);
        if (start >= n)
            break;
        qsizetype j = start;
        qsizetype stmtEnd = n;
        qsizetype next = n;
        while (j < n) {
            const qsizetype skipped = skipQuotedOrComment(script, j);
            if (skipped != j) {
                j = skipped;
                continue;
            }
            if (QStringView(script).mid(j).startsWith(term)) {
                stmtEnd = j;
                next = j + term.size();
                break;
            }
            ++j;
        }
        const QString stmt = script.mid(start, stmtEnd - start).trimmed();
        i = next;
        if (stmt.isEmpty())
            continue;
        const QRegularExpressionMatch m = setTerm.match(stmt);
        if (m.hasMatch()) {
            term = m.captured(1);
            continue;
        }
        statements << stmt;
    }
    return statements;
}

} // namespace fb
