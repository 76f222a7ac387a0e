/*
 * Turns Firebird column buffers (XSQLVAR) into a Cell, converts a Cell to integers, Money, text,
 * dates and times, and fills parameter slots from our values. Reading goes column() → CellOf() → a
 * To* conversion → a typed getter. NULL is checked first, so each getter returns its ifNull or
 * empty value instead. Blobs skip Cell and are fetched in segments by ReadBlob in the cursor's
 * transaction. Binding goes through findParam() to every position a named parameter occupies, then
 * prepareSlot() rewrites that slot's XSQLVAR and its own buffer; a blob parameter is only marked
 * pending, with its bytes kept in the slot. Failed conversions end in ThrowUsage with the
 * statement's SQL.
 */
#include "db/firebird/values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace fb {

namespace {

// Day 0 of Firebird dates (17 November 1858) as a Julian day number.
constexpr qint64 kFirebirdEpochJulianDay = 2400001;
// Size of the stack buffer ReadBlob reads segments into; 32 KiB fits the unsigned short buffer
// length isc_get_segment takes.
constexpr int kBlobChunk = 32 * 1024;

// kPow10[k] is 10^k for k from 0 to 18, the largest power that fits in int64; ToInt indexes it by
// a cell's decimals only when they are below 19.
constexpr std::int64_t kPow10[] = {1LL,
                                   10LL,
                                   100LL,
                                   1000LL,
                                   10000LL,
                                   100000LL,
                                   1000000LL,
                                   10000000LL,
                                   100000000LL,
                                   1000000000LL,
                                   10000000000LL,
                                   100000000000LL,
                                   1000000000000LL,
                                   10000000000000LL,
                                   100000000000000LL,
                                   1000000000000000LL,
                                   10000000000000000LL,
                                   100000000000000000LL,
                                   1000000000000000000LL};

// Maximum bytes per character of the character sets a text column can come in.
int bytesPerChar(int charset)
{
    // Gets only the low byte of sqlsubtype (see TextBytes); any set not listed counts as one byte
    // per character, so TextBytes keeps its whole buffer.
    switch (charset) {
    case 3: // UNICODE_FSS
        return 3;
    case 4: // UTF8
        return 4;
    default:
        return 1;
    }
}

// Exact text of value / 10^scale: "12.50", "-0.05", "42".
QString scaledText(std::int64_t value, int scale)
{
    // Works on the unsigned magnitude so the most negative int64 needs no signed negation: 0 -
    // uint64 wraps to exactly 2^63.
    const bool negative = value < 0;
    const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    QString digits = QString::number(mag);
    if (scale > 0) {
        // Left-pads with zeros so a digit stands before the point: value 5, scale 2 gives "5" →
        // "005" → "0.05"; value 1250, scale 2 gives "12.50", trailing zeros kept. A scale of zero
        // or below leaves the digits as they are.
        if (digits.size() <= scale)
            digits = QString(scale + 1 - digits.size(), u'0') + digits;
        digits.insert(digits.size() - scale, u'.');
    }
    if (negative)
        digits.prepend(u'-');
    return digits;
}

// Shortest decimal text that reads back as the same double, in fixed notation.
QString shortestText(double v)
{
    // std::to_chars with a format but no precision gives the shortest text that reads back
    // exactly; fixed notation of a double such as 1e300 takes over 300 characters, hence 400
    // bytes.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    // If the text still does not fit, 17 significant digits are used, and 'g' may switch to
    // exponent notation.
    if (res.ec != std::errc())
        return QString::number(v, 'g', 17);
    return QString::fromLatin1(buf, res.ptr - buf);
}

// Reads a T from a possibly unaligned buffer by memcpy instead of a pointer cast, in host byte
// order.
template <typename T> T load(const char *p)
{
    T x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

} // namespace

// A VARYING buffer holds a 2-byte length prefix before its sqllen data bytes; SQL_NULL needs no
// data bytes.
int TypeSize(const XSQLVAR &v)
{
    switch (BaseType(v)) {
    case SQL_VARYING:
        return v.sqllen + 2;
    case SQL_NULL:
        return 0;
    default:
        return v.sqllen;
    }
}

QDate ToQDate(ISC_DATE d)
{
    // Adding the epoch's Julian day turns a Firebird day count into QDate's: d = 0 gives 17
    // November 1858, d = 1 the next day.
    return QDate::fromJulianDay(qint64(d) + kFirebirdEpochJulianDay);
}

QTime ToQTime(ISC_TIME t)
{
    // ISC_TIME counts ten-thousandths of a second since midnight; dividing by 10 gives
    // milliseconds and drops the last digit: 12345 → 1234 ms.
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

ISC_DATE FromQDate(const QDate &d)
{
    return ISC_DATE(d.toJulianDay() - kFirebirdEpochJulianDay);
}

ISC_TIME FromQTime(const QTime &t)
{
    // Multiplying by 10 restores ten-thousandths; the last digit is always 0, so a round trip
    // through QTime loses what lies below a millisecond.
    return ISC_TIME(t.msecsSinceStartOfDay()) * 10;
}

qsizetype EncodeUtf8(QStringView s, char *out)
{
    auto *o = reinterpret_cast<unsigned char *>(out);
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Each UTF-16 unit is handled in turn; one below 0x80 goes out as a single byte.
        char32_t c = s[i].unicode();
        if (c < 0x80) {
            *o++ = static_cast<unsigned char>(c);
            continue;
        }
        // A high surrogate followed by a low one makes one code point and consumes both units:
        // D83D DE00 → 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as 4 bytes for 2 units.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1].unicode() >= 0xDC00 && s[i + 1].unicode() <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1].unicode() - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // The lead byte takes the top bits; every branch then falls through to the shared last
        // continuation byte below, so forms of 2, 3 and 4 bytes write 1, 2 and 3 bytes here plus
        // that one.
        if (c < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *o++ = static_cast<unsigned char>(0xE0 | (c >> 12));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            *o++ = static_cast<unsigned char>(0xF0 | (c >> 18));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        }
        *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    // Byte count from how far the output pointer moved.
    return reinterpret_cast<char *>(o) - out;
}

QByteArrayView TextBytes(const XSQLVAR &v)
{
    // VARCHAR: the first two bytes hold the used length and the data follows, so no padding has to
    // be cut.
    if (BaseType(v) == SQL_VARYING)
        return QByteArrayView(v.sqldata + 2, load<unsigned short>(v.sqldata));
    // For a multi-byte set, lead bytes are walked to find where the declared number of characters
    // ends: CHAR(3) in UTF8 has sqllen 12, "ab" arrives as "ab" plus 10 spaces, the walk stops
    // after 3 characters at pos 3 and keeps "ab ".
    const int bpc = bytesPerChar(v.sqlsubtype & 0xFF);
    int bytes = v.sqllen;
    if (bpc > 1) {
        const int chars = v.sqllen / bpc;
        int seen = 0;
        int pos = 0;
        while (pos < v.sqllen && seen < chars) {
            const auto lead = static_cast<unsigned char>(v.sqldata[pos]);
            pos += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            ++seen;
        }
        // Caps the end at sqllen when a last lead byte announces more bytes than remain.
        bytes = std::min(pos, int(v.sqllen));
    }
    return QByteArrayView(v.sqldata, bytes);
}

std::optional<Cell> CellOf(const XSQLVAR &v)
{
    // A default Cell is Kind::Null; for a NULL column it is returned as a value, not as nullopt.
    Cell c;
    if (IsNullValue(v))
        return c;
    const char *p = v.sqldata;
    switch (BaseType(v)) {
    case SQL_SHORT:
        // Integer columns keep the raw value and turn the scale into decimal places: NUMERIC(9,2)
        // holding 12.50 gives value 1250, sqlscale -2, decimals 2.
        c.kind = Cell::Kind::Scaled;
        c.value = load<ISC_SHORT>(p);
        c.decimals = -v.sqlscale;
        return c;
    case SQL_LONG:
        c.kind = Cell::Kind::Scaled;
        c.value = load<ISC_LONG>(p);
        c.decimals = -v.sqlscale;
        return c;
    case SQL_INT64:
        c.kind = Cell::Kind::Scaled;
        c.value = load<ISC_INT64>(p);
        c.decimals = -v.sqlscale;
        return c;
    case SQL_BOOLEAN:
        c.kind = Cell::Kind::Bool;
        // Any nonzero byte reads as true.
        c.value = *reinterpret_cast<const unsigned char *>(p) ? 1 : 0;
        return c;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        c.kind = Cell::Kind::Float;
        c.real = load<double>(p);
        return c;
    case SQL_FLOAT:
        c.kind = Cell::Kind::Float;
        c.real = load<float>(p);
        return c;
    case SQL_TYPE_DATE:
        c.kind = Cell::Kind::Date;
        c.date = load<ISC_DATE>(p);
        return c;
    case SQL_TYPE_TIME:
        c.kind = Cell::Kind::Time;
        c.time = load<ISC_TIME>(p);
        return c;
    case SQL_TIMESTAMP: {
        const auto ts = load<ISC_TIMESTAMP>(p);
        c.kind = Cell::Kind::Timestamp;
        c.date = ts.timestamp_date;
        c.time = ts.timestamp_time;
        return c;
    }
    // text only views the column's buffer, so it is valid while that buffer holds this row.
    case SQL_TEXT:
    case SQL_VARYING:
        c.kind = Cell::Kind::Text;
        c.text = TextBytes(v);
        return c;
    // Blobs and other types give nullopt; getString and getBlob handle SQL_BLOB before calling
    // CellOf.
    default:
        return std::nullopt;
    }
}

std::optional<qint64> ToInt(const Cell &c)
{
    switch (c.kind) {
    case Cell::Kind::Scaled:
        if (c.decimals <= 0)
            return c.value;
        // Example: 1299 with 2 decimals → 1299 / 100 = 12, and -1299 → -12. With 19 or more
        // decimals the divisor exceeds every int64, so the result is 0.
        return c.decimals < 19 ? c.value / kPow10[c.decimals] : 0; // truncated toward zero
    case Cell::Kind::Bool:
        return c.value;
    case Cell::Kind::Float:
        // 9.2e18 stays just below 2^63 (about 9.223e18), so the cast cannot overflow; NaN and
        // infinities are refused.
        if (!std::isfinite(c.real) || std::fabs(c.real) >= 9.2e18)
            return std::nullopt;
        return qint64(c.real);
    case Cell::Kind::Text: {
        bool ok = false;
        // Whitespace around the number is allowed; anything else, such as "12.5", fails the
        // conversion.
        const qint64 x = QString::fromUtf8(c.text).trimmed().toLongLong(&ok);
        if (ok)
            return x;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<Money> ToMoney(const Cell &c)
{
    switch (c.kind) {
    case Cell::Kind::Scaled:
        // Adjusting the value to Money's own decimals is left to Money::fromScaled.
        return Money::fromScaled(c.value, c.decimals);
    case Cell::Kind::Bool:
        return Money::fromUnits(c.value);
    case Cell::Kind::Float:
        // through its shortest exact decimal text; one that needs more than
        // four decimals is refused, never rounded silently
        if (std::isfinite(c.real))
            return Money::parse(shortestText(c.real));
        return std::nullopt;
    case Cell::Kind::Text:
        // The text is parsed as written; leading or trailing spaces are left to Money::parse.
        return Money::parse(QString::fromUtf8(c.text));
    default:
        return std::nullopt;
    }
}

std::optional<QString> ToText(const Cell &c)
{
    switch (c.kind) {
    case Cell::Kind::Null:
        // A Null cell gives an empty QString here, not nullopt.
        return QString();
    case Cell::Kind::Text:
        return QString::fromUtf8(c.text);
    case Cell::Kind::Bool:
        return c.value ? QStringLiteral("True") : QStringLiteral("False");
    case Cell::Kind::Date:
        // Fixed day-first formats, whatever the locale.
        return ToQDate(c.date).toString(u"dd/MM/yyyy");
    case Cell::Kind::Time:
        return ToQTime(c.time).toString(u"hh:mm:ss");
    case Cell::Kind::Timestamp:
        return ToQDate(c.date).toString(u"dd/MM/yyyy") + u' ' + ToQTime(c.time).toString(u"hh:mm:ss");
    case Cell::Kind::Scaled:
        // Keeps all the column's decimals: 1250 with 2 decimals gives "12.50".
        return scaledText(c.value, c.decimals);
    case Cell::Kind::Float:
        return shortestText(c.real);
    }
    return std::nullopt;
}

std::optional<QDate> ToDate(const Cell &c)
{
    if (c.kind == Cell::Kind::Date || c.kind == Cell::Kind::Timestamp)
        return ToQDate(c.date);
    return std::nullopt;
}

std::optional<QTime> ToTime(const Cell &c)
{
    if (c.kind == Cell::Kind::Time || c.kind == Cell::Kind::Timestamp)
        return ToQTime(c.time);
    return std::nullopt;
}

std::optional<QDateTime> ToDateTime(const Cell &c)
{
    if (c.kind == Cell::Kind::Timestamp)
        return QDateTime(ToQDate(c.date), ToQTime(c.time));
    // A date alone becomes that day at midnight, in local time as QDateTime's default; a time
    // alone does not convert.
    if (c.kind == Cell::Kind::Date)
        return QDateTime(ToQDate(c.date), QTime(0, 0));
    return std::nullopt;
}

QByteArray ReadBlob(isc_db_handle *db, isc_tr_handle *tr, const ISC_QUAD &id, const QString &sql)
{
    // Copied because isc_open_blob2 takes a non-const pointer to the id.
    ISC_QUAD blobId = id;
    Status st;
    isc_blob_handle bh = 0;
    // A nonzero return from the client call means failure, with details left in st.
    if (isc_open_blob2(&st, db, tr, &bh, &blobId, 0, nullptr))
        ThrowStatus(st, sql);
    QByteArray data;
    char chunk[kBlobChunk];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(&st, &bh, &got, sizeof chunk, chunk);
        // isc_segment means the segment was larger than the buffer and only part came back; the
        // rest comes on the next call, so both cases append and loop.
        if (rc == 0 || rc == isc_segment) {
            data.append(chunk, got);
            continue;
        }
        if (rc == isc_segstr_eof)
            break;
        // Any other result closes the handle with a separate status vector so st keeps the first
        // error for ThrowStatus.
        Status ignore;
        isc_close_blob(&ignore, &bh);
        ThrowStatus(st, sql);
    }
    // Closing can fail too; its error is thrown like a read error.
    if (isc_close_blob(&st, &bh))
        ThrowStatus(st, sql);
    return data;
}

// ---- binding ------------------------------------------------------------
// Statement's setters are conversions of our values into the wire types;
// Firebird converts them further to the described type of each parameter
// (and rounds scaled numbers as it does for a literal).

namespace {

constexpr qsizetype kMaxVarying = 32765; // longest VARCHAR value Firebird takes

// Names match case-insensitively, ignoring a leading ':' on the given name: ":Client" matches
// "CLIENT".
bool sameName(QStringView given, const QString &stored)
{
    if (given.startsWith(u':'))
        given = given.mid(1);
    return given.compare(stored, Qt::CaseInsensitive) == 0;
}

Statement::Impl::Param &findParam(Statement::Impl &d, const QString &name)
{
    // Ends in ThrowUsage for an unknown name instead of returning a reference.
    for (auto &p : d.params)
        if (sameName(name, p.name))
            return p;
    ThrowUsage(QStringLiteral("Paramètre inconnu : %1").arg(name), d.sql);
}

// Points slot i at a value of the given wire type.
char *prepareSlot(Statement::Impl &d, int i, short type, short scale, short subType, int len)
{
    auto &s = d.inputs[i];
    XSQLVAR &v = d.in.var(i);
    const size_t need = size_t(type == SQL_VARYING ? len + 2 : len);
    // The buffer only grows, and sqldata is pointed at it again whenever it is resized; a shorter
    // value later reuses it.
    if (s.buf.size() < need) {
        s.buf.resize(need);
        v.sqldata = s.buf.data();
    }
    // Bit 1 of sqltype makes the slot nullable so Firebird reads its indicator; ind 0 means not
    // NULL.
    v.sqltype = short(type | 1);
    v.sqlscale = scale;
    v.sqlsubtype = subType;
    v.sqllen = short(len);
    s.ind = 0;
    // Drops any blob an earlier binding of this slot left pending.
    s.blobPending = false;
    s.blobData.clear();
    return s.buf.data();
}

template <typename T> void setFixed(Statement::Impl &d, const QString &name, short type, short scale, T value)
{
    // A name used several times in the SQL fills each of its positions with the same bytes.
    for (int i : findParam(d, name).positions)
        std::memcpy(prepareSlot(d, i, type, scale, 0, sizeof(T)), &value, sizeof(T));
}

void setBlobData(Statement::Impl &d, int i, const QByteArray &bytes)
{
    auto &s = d.inputs[i];
    // Sized for a blob id and keeps the parameter's described subtype; the bytes wait in blobData
    // with blobPending set.
    prepareSlot(d, i, SQL_BLOB, 0, s.describedSubType, sizeof(ISC_QUAD));
    s.blobPending = true;
    s.blobData = bytes;
}

} // namespace

Statement &Statement::setNull(const QString &name)
{
    for (int i : findParam(*d_, name).positions) {
        auto &s = d_->inputs[i];
        // ind -1 makes the slot NULL; its type and buffer stay as they were.
        s.ind = -1;
        s.blobPending = false;
        s.blobData.clear();
    }
    return *this;
}

void Statement::clearBindings()
{
    // Every slot becomes NULL, so a parameter not set again goes out as NULL.
    for (auto &s : d_->inputs) {
        s.ind = -1;
        s.blobPending = false;
        s.blobData.clear();
    }
}

Statement &Statement::setInt(const QString &name, qint64 value)
{
    setFixed<ISC_INT64>(*d_, name, SQL_INT64, 0, value);
    return *this;
}

Statement &Statement::setMoney(const QString &name, Money value)
{
    // Money's raw integer goes out with scale -kDecimals; Firebird rescales it to the parameter.
    setFixed<ISC_INT64>(*d_, name, SQL_INT64, -Money::kDecimals, value.raw());
    return *this;
}

Statement &Statement::setString(const QString &name, const QString &value)
{
    auto &prm = findParam(*d_, name);
    for (int i : prm.positions) {
        auto &s = d_->inputs[i];
        if (s.describedType == SQL_BLOB) {
            setBlobData(*d_, i, value.toUtf8());
            continue;
        }
        // Encode into the slot's own buffer (room for the worst case), then
        // describe it: the described length while the text fits, so the
        // message Firebird sees keeps its format from one execution to the next.
        const size_t worst = size_t(value.size()) * 3 + 2;
        if (s.buf.size() < worst) {
            s.buf.resize(worst);
            d_->in.var(i).sqldata = s.buf.data();
        }
        const qsizetype n = EncodeUtf8(value, s.buf.data() + 2);
        // The limit is checked after encoding because it counts UTF-8 bytes, not characters.
        if (n > kMaxVarying)
            ThrowUsage(QStringLiteral("Texte trop long pour le paramètre %1").arg(name), d_->sql);
        // Example: a text parameter described with 80 bytes and the value "abc": n = 3, len = 80,
        // length prefix 3.
        const int len = std::max<int>(IsTextType(s.describedType) ? s.describedLen : 0, int(n));
        // A text parameter keeps its character set; anything else gets UTF-8 text to convert.
        const short sub = IsTextType(s.describedType) ? s.describedSubType : kUtf8;
        // Encoding goes first; the prefix with the real length is written last, after prepareSlot
        // has described the slot.
        char *buf = prepareSlot(*d_, i, SQL_VARYING, 0, sub, len);
        const auto actual = static_cast<unsigned short>(n);
        std::memcpy(buf, &actual, 2);
    }
    return *this;
}

Statement &Statement::setDate(const QString &name, const QDate &value)
{
    // An invalid date binds NULL; setTime and setDateTime do the same.
    if (!value.isValid())
        return setNull(name);
    setFixed<ISC_DATE>(*d_, name, SQL_TYPE_DATE, 0, FromQDate(value));
    return *this;
}

Statement &Statement::setTime(const QString &name, const QTime &value)
{
    if (!value.isValid())
        return setNull(name);
    setFixed<ISC_TIME>(*d_, name, SQL_TYPE_TIME, 0, FromQTime(value));
    return *this;
}

Statement &Statement::setDateTime(const QString &name, const QDateTime &value)
{
    if (!value.isValid())
        return setNull(name);
    ISC_TIMESTAMP ts;
    ts.timestamp_date = FromQDate(value.date());
    ts.timestamp_time = FromQTime(value.time());
    setFixed<ISC_TIMESTAMP>(*d_, name, SQL_TIMESTAMP, 0, ts);
    return *this;
}

Statement &Statement::setBlob(const QString &name, const QByteArray &value)
{
    for (int i : findParam(*d_, name).positions) {
        auto &s = d_->inputs[i];
        if (s.describedType == SQL_BLOB) {
            setBlobData(*d_, i, value);
            continue;
        }
        if (value.size() > kMaxVarying)
            ThrowUsage(QStringLiteral("Données trop longues pour le paramètre %1").arg(name), d_->sql);
        const bool text = IsTextType(s.describedType);
        // A value for a non-text parameter goes out as octets of its own length; for a text
        // parameter it keeps the parameter's character set and described length.
        const int cap = std::max<int>(text ? s.describedLen : 0, int(value.size()));
        char *buf = prepareSlot(*d_, i, SQL_VARYING, 0, text ? s.describedSubType : kOctets, cap);
        const auto len = static_cast<unsigned short>(value.size());
        std::memcpy(buf, &len, 2);
        std::memcpy(buf + 2, value.constData(), size_t(value.size()));
    }
    return *this;
}

Statement &Statement::setValue(const QString &name, const Value &value)
{
    // Dispatches on the variant's held type; the last branch takes whichever alternative is left
    // and passes it to setDateTime.
    std::visit(
        [&](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                setNull(name);
            else if constexpr (std::is_same_v<T, qint64>)
                setInt(name, v);
            else if constexpr (std::is_same_v<T, Money>)
                setMoney(name, v);
            else if constexpr (std::is_same_v<T, QString>)
                setString(name, v);
            else if constexpr (std::is_same_v<T, QDate>)
                setDate(name, v);
            else if constexpr (std::is_same_v<T, QTime>)
                setTime(name, v);
            else
                setDateTime(name, v);
        },
        value.v_);
    return *this;
}

Statement &Statement::bind(const Params &params)
{
    // Binds in order, so a later entry with the same name overwrites an earlier one.
    for (const Param &p : params)
        setValue(p.name, p.value);
    return *this;
}

// ---- reading ------------------------------------------------------------

namespace {

const XSQLVAR &column(const Statement::Impl &d, int index)
{
    // Reading needs a current row, and the index must fall within the output descriptor's column
    // count.
    if (!d.hasRow)
        ThrowUsage(QStringLiteral("Aucune ligne courante"), d.sql);
    if (index < 0 || index >= d.out.count())
        ThrowUsage(QStringLiteral("Colonne %1 hors limites").arg(index), d.sql);
    return d.out.var(index);
}

int indexOf(const Statement &s, const Statement::Impl &d, const QString &name)
{
    const int i = s.columnIndex(name);
    // columnIndex gives a negative index for an unknown name.
    if (i < 0)
        ThrowUsage(QStringLiteral("Colonne inconnue : %1").arg(name), d.sql);
    return i;
}

// Marked noreturn so the getters need no return statement after calling it.
[[noreturn]] void typeError(const QString &what, int index, const Statement::Impl &d)
{
    ThrowUsage(QStringLiteral("La colonne %1 (%2) ne se lit pas comme %3")
                   .arg(d.columnNames[size_t(index)])
                   .arg(index)
                   .arg(what),
               d.sql);
}

ISC_QUAD blobIdOf(const XSQLVAR &v)
{
    return load<ISC_QUAD>(v.sqldata);
}

} // namespace

bool Statement::isNull(int index) const
{
    return IsNullValue(column(*d_, index));
}

bool Statement::isNull(const QString &name) const
{
    return isNull(indexOf(*this, *d_, name));
}

qint64 Statement::getInt(int index, qint64 ifNull) const
{
    const XSQLVAR &v = column(*d_, index);
    // NULL is checked on the raw column first, so ifNull comes back instead of a conversion error.
    if (IsNullValue(v))
        return ifNull;
    if (const auto c = CellOf(v))
        if (const auto x = ToInt(*c))
            return *x;
    typeError(QStringLiteral("entier"), index, *d_);
}

qint64 Statement::getInt(const QString &name, qint64 ifNull) const
{
    return getInt(indexOf(*this, *d_, name), ifNull);
}

Money Statement::getMoney(int index, Money ifNull) const
{
    const XSQLVAR &v = column(*d_, index);
    if (IsNullValue(v))
        return ifNull;
    const auto c = CellOf(v);
    if (c)
        if (const auto m = ToMoney(*c))
            return *m;
    // A float that fails is reported as not an exact amount, apart from a type that never
    // converts.
    typeError(c && c->kind == Cell::Kind::Float ? QStringLiteral("montant exact") : QStringLiteral("montant"), index,
              *d_);
}

Money Statement::getMoney(const QString &name, Money ifNull) const
{
    return getMoney(indexOf(*this, *d_, name), ifNull);
}

QString Statement::getString(int index) const
{
    const XSQLVAR &v = column(*d_, index);
    if (IsNullValue(v))
        return {};
    // A blob is read in the cursor's transaction and decoded as UTF-8, whatever its subtype.
    if (BaseType(v) == SQL_BLOB)
        return QString::fromUtf8(ReadBlob(&d_->conn->db, d_->cursorTransaction(), blobIdOf(v), d_->sql));
    if (const auto c = CellOf(v))
        if (const auto s = ToText(*c))
            return *s;
    typeError(QStringLiteral("texte"), index, *d_);
}

QString Statement::getString(const QString &name) const
{
    return getString(indexOf(*this, *d_, name));
}

QDate Statement::getDate(int index) const
{
    const XSQLVAR &v = column(*d_, index);
    if (IsNullValue(v))
        return {};
    if (const auto c = CellOf(v))
        if (const auto x = ToDate(*c))
            return *x;
    typeError(QStringLiteral("date"), index, *d_);
}

QDate Statement::getDate(const QString &name) const
{
    return getDate(indexOf(*this, *d_, name));
}

QTime Statement::getTime(int index) const
{
    const XSQLVAR &v = column(*d_, index);
    if (IsNullValue(v))
        return {};
    if (const auto c = CellOf(v))
        if (const auto x = ToTime(*c))
            return *x;
    typeError(QStringLiteral("heure"), index, *d_);
}

QTime Statement::getTime(const QString &name) const
{
    return getTime(indexOf(*this, *d_, name));
}

QDateTime Statement::getDateTime(int index) const
{
    const XSQLVAR &v = column(*d_, index);
    if (IsNullValue(v))
        return {};
    if (const auto c = CellOf(v))
        if (const auto x = ToDateTime(*c))
            return *x;
    typeError(QStringLiteral("date et heure"), index, *d_);
}

QDateTime Statement::getDateTime(const QString &name) const
{
    return getDateTime(indexOf(*this, *d_, name));
}

QByteArray Statement::getBlob(const QString &name) const
{
    const int index = indexOf(*this, *d_, name);
    const XSQLVAR &v = column(*d_, index);
    if (IsNullValue(v))
        return {};
    // Raw bytes: a blob's content, VARCHAR data without its prefix, CHAR data with all its
    // padding, since TextBytes is not used.
    if (BaseType(v) == SQL_BLOB)
        return ReadBlob(&d_->conn->db, d_->cursorTransaction(), blobIdOf(v), d_->sql);
    if (BaseType(v) == SQL_VARYING)
        return QByteArray(v.sqldata + 2, load<unsigned short>(v.sqldata));
    if (BaseType(v) == SQL_TEXT)
        return QByteArray(v.sqldata, v.sqllen);
    typeError(QStringLiteral("blob"), index, *d_);
}

} // namespace fb
