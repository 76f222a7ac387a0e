/*
 * Keeps the program's formats in a function-local static RegionalFormats, and formats and parses
 * dates and times with fixed patterns instead of system settings.
 */
#include "global/regional.h"

#include <QLocale>

namespace {
RegionalFormats &formats()
{
    static RegionalFormats f;
    return f;
}
} // namespace

void ApplyRegionalFormats()
{
    formats() = RegionalFormats{};
    QLocale c = QLocale::c();
    // Default-constructed QLocale objects then format numbers with '.' and no group separator,
    // whatever the system uses.
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(c);
}

const RegionalFormats &CurrentRegionalFormats()
{
    return formats();
}

QString FormatDate(const QDate &d)
{
    return d.toString(formats().shortDateFormat);
}

QString FormatTime(const QTime &t)
{
    return t.toString(QStringLiteral("HH:mm:ss"));
}

QDate ParseDate(const QString &text)
{
    const QString t = text.trimmed();
    // The strict pattern is tried first; the lax one then accepts a single-digit day or month.
    QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    return d;
}

QTime ParseTime(const QString &text)
{
    const QString t = text.trimmed();
    QTime r = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
    if (!r.isValid())
        r = QTime::fromString(t, QStringLiteral("H:mm:ss"));
    if (!r.isValid())
        r = QTime::fromString(t, QStringLiteral("HH:mm"));
    return r;
}
