#pragma once
// Conversion of values between Firebird's wire types and ours, apart from
// the life of statements: what a column holds becomes a Cell, and a Cell
// gives an integer, Money, text, a date or a time by the layer's rules.
// Only the files of db/firebird include this header.

#include "db/firebird/fb_internal.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

#include <cstdint>
#include <optional>

namespace fb {

constexpr short kOctets = 1; // character set ids
constexpr short kUtf8 = 4;

inline short BaseType(const XSQLVAR &v)
{
    return short(v.sqltype & ~1);
}
inline bool IsTextType(short t)
{
    return t == SQL_TEXT || t == SQL_VARYING;
}
inline bool IsNullValue(const XSQLVAR &v)
{
    return BaseType(v) == SQL_NULL || ((v.sqltype & 1) && *v.sqlind == -1);
}
// Bytes of the buffer a column or parameter of this description needs.
int TypeSize(const XSQLVAR &v);

QDate ToQDate(ISC_DATE d);
QTime ToQTime(ISC_TIME t);
ISC_DATE FromQDate(const QDate &d);
ISC_TIME FromQTime(const QTime &t);

// UTF-16 to UTF-8 straight into `out` (room for 3 bytes per unit); lone
// surrogates become U+FFFD. Returns the byte count.
qsizetype EncodeUtf8(QStringView s, char *out);
// Bytes of a CHAR or VARCHAR value. Firebird pads a CHAR column of a
// multi-byte character set to its length in bytes: the padding past the
// declared number of characters is cut, the declared padding stays.
QByteArrayView TextBytes(const XSQLVAR &v);

// One value as read, whatever its column.
struct Cell {
    enum class Kind { Null, Scaled, Float, Bool, Date, Time, Timestamp, Text };
    Kind kind = Kind::Null;
    std::int64_t value = 0; // Scaled: value / 10^decimals; Bool: 0 or 1
    int decimals = 0;
    double real = 0;
    ISC_DATE date = 0;
    ISC_TIME time = 0;
    QByteArrayView text; // Text: UTF-8 bytes
};
// The cell of a column of the current row; nullopt for a blob (its bytes
// must be read first) or a type the layer does not read.
std::optional<Cell> CellOf(const XSQLVAR &v);

//  ToInt: integers; decimals truncated toward zero; text holding an integer.
//  ToMoney: integers and decimals exactly (more than four decimals round half
//    away from zero); text holding an amount; a floating value only when its
//    shortest decimal text has at most four decimals.
//  ToText: text; decimals with all their decimals; "DD/MM/YYYY",
//    "HH:MM:SS", "DD/MM/YYYY HH:MM:SS"; "True"/"False".
//  ToDate / ToTime / ToDateTime: a timestamp gives its date or its time, a
//    date gives midnight.
// nullopt: the cell does not convert (a NULL cell gives nullopt as well).
std::optional<qint64> ToInt(const Cell &c);
std::optional<Money> ToMoney(const Cell &c);
std::optional<QString> ToText(const Cell &c);
std::optional<QDate> ToDate(const Cell &c);
std::optional<QTime> ToTime(const Cell &c);
std::optional<QDateTime> ToDateTime(const Cell &c);

// The bytes of a blob, read in `tr`.
QByteArray ReadBlob(isc_db_handle *db, isc_tr_handle *tr, const ISC_QUAD &id, const QString &sql);

} // namespace fb
