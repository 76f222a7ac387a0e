#pragma once
// The fixed regional formats every screen and printout uses.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

struct RegionalFormats {
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u' ';
    QString currencyString = QStringLiteral(" ");
    int currencyDecimals = 2;
    int negativeCurrencyFormat = 8;
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
};

// Sets the process-wide formats (and Qt's default locale to one with "." as
// decimal point) so that every conversion agrees with the printed forms.
void ApplyRegionalFormats();
const RegionalFormats &CurrentRegionalFormats();

QString FormatDate(const QDate &d);     // "DD/MM/YYYY"
QString FormatTime(const QTime &t);     // "HH:MM:SS"
QDate ParseDate(const QString &text);   // invalid when the text is not a date
QTime ParseTime(const QString &text);
