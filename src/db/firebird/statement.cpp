#include "db/firebird/fb_internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace fb {

namespace {

constexpr int kDialect = 3;
// Day 0 of Firebird dates (17 November 1858) as a Julian day number.
constexpr qint64 kFirebirdEpochJulianDay = 2400001;
constexpr int kBlobChunk = 32 * 1024;
constexpr qsizetype kMaxVarying = 32765; // longest VARCHAR value Firebird takes
constexpr short kOctets = 1;             // character set ids
constexpr short kUtf8 = 4;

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

short baseType(const XSQLVAR &v)
{
    return short(v.sqltype & ~1);
}

// UTF-16 to UTF-8 straight into `out` (room for 3 bytes per unit); lone
// surrogates become U+FFFD. Returns the byte count. Saves the temporary
// QByteArray of toUtf8() on every bound string.
qsizetype encodeUtf8(QStringView s, char *out)
{
    auto *o = reinterpret_cast<unsigned char *>(out);
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i].unicode();
        if (c < 0x80) {
            *o++ = static_cast<unsigned char>(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1].unicode() >= 0xDC00 && s[i + 1].unicode() <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1].unicode() - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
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
    return reinterpret_cast<char *>(o) - out;
}

bool sameName(QStringView given, const QString &stored)
{
    if (given.startsWith(u':'))
        given = given.mid(1);
    return given.compare(stored, Qt::CaseInsensitive) == 0;
}

// Maximum bytes per character of the character sets a text column can come in.
int bytesPerChar(int charset)
{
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
    const bool negative = value < 0;
    const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    QString digits = QString::number(mag);
    if (scale > 0) {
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
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc())
        return QString::number(v, 'g', 17);
    return QString::fromLatin1(buf, res.ptr - buf);
}

QDate toQDate(ISC_DATE d)
{
    return QDate::fromJulianDay(qint64(d) + kFirebirdEpochJulianDay);
}

QTime toQTime(ISC_TIME t)
{
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

ISC_DATE fromQDate(const QDate &d)
{
    return ISC_DATE(d.toJulianDay() - kFirebirdEpochJulianDay);
}

ISC_TIME fromQTime(const QTime &t)
{
    return ISC_TIME(t.msecsSinceStartOfDay()) * 10;
}

bool isTextType(short t)
{
    return t == SQL_TEXT || t == SQL_VARYING;
}

int typeSize(const XSQLVAR &v)
{
    switch (baseType(v)) {
    case SQL_VARYING:
        return v.sqllen + 2;
    case SQL_NULL:
        return 0;
    default:
        return v.sqllen;
    }
}

} // namespace

// ---- life cycle ---------------------------------------------------------

Statement::Impl::~Impl()
{
    release();
    if (conn) {
        auto &list = conn->statements;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void Statement::Impl::release() noexcept
{
    if (handle && conn && conn->db) {
        Status st;
        isc_dsql_free_statement(&st, &handle, DSQL_drop);
    }
    handle = 0;
    cursorOpen = false;
    singletonPending = false;
    hasRow = false;
}

Statement::Statement(std::unique_ptr<Impl> d) : d_(std::move(d))
{
}

Statement::~Statement() = default;

const QString &Statement::sql() const
{
    return d_->sql;
}

QStringList Statement::parameterNames() const
{
    QStringList names;
    for (const auto &p : d_->params)
        names << p.name;
    return names;
}

// Prepares `sql` on the connection: placeholders, statement type, and the
// input and output descriptions with their buffers, all done once.
std::unique_ptr<Statement::Impl> PrepareStatement(Connection::Impl *conn, const QString &sql, bool mapParameters)
{
    conn->ensureAttached(sql);
    auto d = std::make_unique<Statement::Impl>();
    d->sql = sql;
    std::vector<QString> names;
    d->dsql = (mapParameters ? MapNamedParameters(sql, &names) : sql).toUtf8();

    Status st;
    if (isc_dsql_allocate_statement(&st, &conn->db, &d->handle))
        ThrowStatus(st, sql);
    // From here the object frees its handle itself if a later step throws.
    d->conn = conn;
    conn->statements.push_back(d.get());
    Statement::Impl *p = d.get();

    p->out.resize(16);
    if (isc_dsql_prepare(&st, conn->transaction(), &p->handle, 0, p->dsql.constData(), kDialect, p->out.get()))
        ThrowStatus(st, sql);
    if (p->out.count() > p->out.get()->sqln) {
        p->out.resize(p->out.count());
        if (isc_dsql_describe(&st, &p->handle, kDialect, p->out.get()))
            ThrowStatus(st, sql);
    }

    const char item = isc_info_sql_stmt_type;
    char info[16];
    if (isc_dsql_sql_info(&st, &p->handle, 1, &item, sizeof info, info))
        ThrowStatus(st, sql);
    if (info[0] == isc_info_sql_stmt_type) {
        const short len = short(isc_vax_integer(info + 1, 2));
        p->type = int(isc_vax_integer(info + 3, len));
    }

    p->in.resize(int(names.size()));
    if (isc_dsql_describe_bind(&st, &p->handle, kDialect, p->in.get()))
        ThrowStatus(st, sql);
    if (p->in.count() > p->in.get()->sqln) {
        p->in.resize(p->in.count());
        if (isc_dsql_describe_bind(&st, &p->handle, kDialect, p->in.get()))
            ThrowStatus(st, sql);
    }
    const int nIn = p->in.count();
    if (nIn != int(names.size()))
        ThrowUsage(
            QStringLiteral("Paramètres non nommés dans la requête (%1 attendus, %2 nommés)").arg(nIn).arg(names.size()),
            sql);

    // Input positions: every one NULL until bound, buffers sized for the described type.
    p->inputs.resize(nIn);
    for (int i = 0; i < nIn; ++i) {
        XSQLVAR &v = p->in.var(i);
        auto &s = p->inputs[i];
        s.describedType = baseType(v);
        s.describedScale = v.sqlscale;
        s.describedSubType = v.sqlsubtype;
        s.describedLen = v.sqllen;
        s.buf.resize(std::max(typeSize(v), 8));
        v.sqltype = short(s.describedType | 1);
        v.sqldata = s.buf.data();
        v.sqlind = &s.ind;
        if (names[i].isEmpty())
            ThrowUsage(QStringLiteral("Paramètre \"?\" sans nom dans la requête"), sql);
        auto it = std::find_if(p->params.begin(), p->params.end(),
                               [&](const Statement::Impl::Param &prm) { return prm.name == names[i]; });
        if (it == p->params.end())
            p->params.push_back({names[i], {i}});
        else
            it->positions.push_back(i);
    }

    // Output: one buffer for the row, each column 8-byte aligned.
    const int nOut = p->out.count();
    std::vector<size_t> offsets(nOut);
    size_t total = 0;
    for (int i = 0; i < nOut; ++i) {
        offsets[i] = total;
        total += (size_t(typeSize(p->out.var(i))) + 7) & ~size_t(7);
    }
    p->outBuf.assign(std::max<size_t>(total, 8), 0);
    p->outInd.assign(nOut, 0);
    p->columnNames.resize(nOut);
    for (int i = 0; i < nOut; ++i) {
        XSQLVAR &v = p->out.var(i);
        v.sqldata = p->outBuf.data() + offsets[i];
        v.sqlind = &p->outInd[i];
        p->columnNames[i] = QString::fromUtf8(v.aliasname, v.aliasname_length);
    }
    return d;
}

// ---- binding ------------------------------------------------------------

namespace {

Statement::Impl::Param &findParam(Statement::Impl &d, const QString &name)
{
    for (auto &p : d.params)
        if (sameName(name, p.name))
            return p;
    ThrowUsage(QStringLiteral("Paramètre inconnu : %1").arg(name), d.sql);
}

// Points slot i at a value of the given wire type; Firebird converts it to
// the described type of the parameter (and rounds scaled numbers as it does
// for a literal).
char *prepareSlot(Statement::Impl &d, int i, short type, short scale, short subType, int len)
{
    auto &s = d.inputs[i];
    XSQLVAR &v = d.in.var(i);
    const size_t need = size_t(type == SQL_VARYING ? len + 2 : len);
    if (s.buf.size() < need) {
        s.buf.resize(need);
        v.sqldata = s.buf.data();
    }
    v.sqltype = short(type | 1);
    v.sqlscale = scale;
    v.sqlsubtype = subType;
    v.sqllen = short(len);
    s.ind = 0;
    s.blobPending = false;
    s.blobData.clear();
    return s.buf.data();
}

template <typename T> void setFixed(Statement::Impl &d, const QString &name, short type, short scale, T value)
{
    for (int i : findParam(d, name).positions)
        std::memcpy(prepareSlot(d, i, type, scale, 0, sizeof(T)), &value, sizeof(T));
}

void setBlobData(Statement::Impl &d, int i, const QByteArray &bytes)
{
    auto &s = d.inputs[i];
    prepareSlot(d, i, SQL_BLOB, 0, s.describedSubType, sizeof(ISC_QUAD));
    s.blobPending = true;
    s.blobData = bytes;
}

} // namespace

Statement &Statement::setNull(const QString &name)
{
    for (int i : findParam(*d_, name).positions) {
        auto &s = d_->inputs[i];
        s.ind = -1;
        s.blobPending = false;
        s.blobData.clear();
    }
    return *this;
}

void Statement::clearBindings()
{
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
        const qsizetype n = encodeUtf8(value, s.buf.data() + 2);
        if (n > kMaxVarying)
            ThrowUsage(QStringLiteral("Texte trop long pour le paramètre %1").arg(name), d_->sql);
        const int len = std::max<int>(isTextType(s.describedType) ? s.describedLen : 0, int(n));
        // A text parameter keeps its character set; anything else gets UTF-8 text to convert.
        const short sub = isTextType(s.describedType) ? s.describedSubType : kUtf8;
        char *buf = prepareSlot(*d_, i, SQL_VARYING, 0, sub, len);
        const auto actual = static_cast<unsigned short>(n);
        std::memcpy(buf, &actual, 2);
    }
    return *this;
}

Statement &Statement::setDate(const QString &name, const QDate &value)
{
    if (!value.isValid())
        return setNull(name);
    setFixed<ISC_DATE>(*d_, name, SQL_TYPE_DATE, 0, fromQDate(value));
    return *this;
}

Statement &Statement::setTime(const QString &name, const QTime &value)
{
    if (!value.isValid())
        return setNull(name);
    setFixed<ISC_TIME>(*d_, name, SQL_TYPE_TIME, 0, fromQTime(value));
    return *this;
}

Statement &Statement::setDateTime(const QString &name, const QDateTime &value)
{
    if (!value.isValid())
        return setNull(name);
    ISC_TIMESTAMP ts;
    ts.timestamp_date = fromQDate(value.date());
    ts.timestamp_time = fromQTime(value.time());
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
        const bool text = isTextType(s.describedType);
        const int cap = std::max<int>(text ? s.describedLen : 0, int(value.size()));
        char *buf = prepareSlot(*d_, i, SQL_VARYING, 0, text ? s.describedSubType : kOctets, cap);
        const auto len = static_cast<unsigned short>(value.size());
        std::memcpy(buf, &len, 2);
        std::memcpy(buf + 2, value.constData(), size_t(value.size()));
    }
    return *this;
}

// ---- execution ----------------------------------------------------------

namespace {

void closeCursor(Statement::Impl &d) noexcept
{
    if (d.cursorOpen && d.handle && d.conn && d.conn->db) {
        Status st;
        isc_dsql_free_statement(&st, &d.handle, DSQL_close);
    }
    d.cursorOpen = false;
    d.singletonPending = false;
    d.hasRow = false;
}

void writeBlobs(Statement::Impl &d)
{
    for (auto &s : d.inputs) {
        if (!s.blobPending || s.ind < 0)
            continue;
        Status st;
        isc_blob_handle bh = 0;
        s.blobId = ISC_QUAD{};
        if (isc_create_blob2(&st, &d.conn->db, d.conn->transaction(), &bh, &s.blobId, 0, nullptr))
            ThrowStatus(st, d.sql);
        const char *p = s.blobData.constData();
        qsizetype left = s.blobData.size();
        while (left > 0) {
            const auto chunk = static_cast<unsigned short>(std::min<qsizetype>(left, kBlobChunk));
            if (isc_put_segment(&st, &bh, chunk, p)) {
                Status ignore;
                isc_cancel_blob(&ignore, &bh);
                ThrowStatus(st, d.sql);
            }
            p += chunk;
            left -= chunk;
        }
        if (isc_close_blob(&st, &bh))
            ThrowStatus(st, d.sql);
        std::memcpy(d.in.var(int(&s - d.inputs.data())).sqldata, &s.blobId, sizeof s.blobId);
    }
}

Statement::Impl &attached(const std::unique_ptr<Statement::Impl> &d)
{
    if (!d->conn || !d->handle)
        ThrowUsage(QStringLiteral("Requête utilisée hors connexion"), d->sql);
    return *d;
}

} // namespace

void Statement::execute()
{
    Statement::Impl &d = attached(d_);
    closeCursor(d);
    d.closedByCommit = false;
    Connection::Impl *conn = d.conn;
    switch (d.type) {
    case isc_info_sql_stmt_commit:
        conn->q->commit();
        return;
    case isc_info_sql_stmt_rollback:
        conn->q->rollback();
        return;
    case isc_info_sql_stmt_start_trans:
        ThrowUsage(QStringLiteral("SET TRANSACTION : la connexion gère elle-même sa transaction"), d.sql);
    default:
        break;
    }
    isc_tr_handle *tr = conn->transaction();
    writeBlobs(d);
    XSQLDA *in = d.inputs.empty() ? nullptr : d.in.get();
    Status st;
    if (d.type == isc_info_sql_stmt_select || d.type == isc_info_sql_stmt_select_for_upd) {
        if (isc_dsql_execute(&st, tr, &d.handle, kDialect, in))
            ThrowStatus(st, d.sql);
        d.cursorOpen = true;
        return;
    }
    XSQLDA *out = d.out.count() > 0 ? d.out.get() : nullptr;
    if (isc_dsql_execute2(&st, tr, &d.handle, kDialect, in, out))
        ThrowStatus(st, d.sql);
    d.singletonPending = out != nullptr;
    // Later statements can only use created or altered objects once the DDL
    // is committed, so DDL commits at once (as isql does by default).
    if (d.type == isc_info_sql_stmt_ddl)
        conn->q->commit();
}

bool Statement::next()
{
    Statement::Impl &d = *d_;
    if (d.singletonPending) {
        d.singletonPending = false;
        d.hasRow = true;
        return true;
    }
    d.hasRow = false;
    if (!d.cursorOpen) {
        if (d.closedByCommit)
            ThrowUsage(QStringLiteral("Curseur fermé par la fin de la transaction"), d.sql);
        return false;
    }
    Status st;
    const ISC_STATUS rc = isc_dsql_fetch(&st, &d.handle, kDialect, d.out.get());
    if (rc == 100) {
        closeCursor(d);
        return false;
    }
    if (rc) {
        closeCursor(d);
        ThrowStatus(st, d.sql);
    }
    d.hasRow = true;
    return true;
}

void Statement::close() noexcept
{
    closeCursor(*d_);
    d_->closedByCommit = false;
}

bool Statement::executeAndFetch()
{
    execute();
    return next();
}

int Statement::affectedRows() const
{
    Statement::Impl &d = attached(d_);
    const char item = isc_info_sql_records;
    char buf[64];
    Status st;
    if (isc_dsql_sql_info(&st, &d.handle, 1, &item, sizeof buf, buf))
        ThrowStatus(st, d.sql);
    if (buf[0] != isc_info_sql_records)
        return 0;
    const int total = int(isc_vax_integer(buf + 1, 2));
    int rows = 0;
    const char *p = buf + 3;
    const char *end = std::min(buf + 3 + total, buf + sizeof buf);
    while (p < end && *p != isc_info_end) {
        const char code = *p++;
        const short len = short(isc_vax_integer(p, 2));
        p += 2;
        const int value = int(isc_vax_integer(p, len));
        p += len;
        if (code == isc_info_req_insert_count || code == isc_info_req_update_count || code == isc_info_req_delete_count)
            rows += value;
    }
    return rows;
}

// ---- reading ------------------------------------------------------------

int Statement::columnCount() const
{
    return int(d_->columnNames.size());
}

QString Statement::columnName(int index) const
{
    if (index < 0 || index >= columnCount())
        return {};
    return d_->columnNames[size_t(index)];
}

int Statement::columnIndex(const QString &name) const
{
    const auto &names = d_->columnNames;
    for (size_t i = 0; i < names.size(); ++i)
        if (QStringView(name).compare(names[i], Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

namespace {

const XSQLVAR &column(const Statement::Impl &d, int index)
{
    if (!d.hasRow)
        ThrowUsage(QStringLiteral("Aucune ligne courante"), d.sql);
    if (index < 0 || index >= d.out.count())
        ThrowUsage(QStringLiteral("Colonne %1 hors limites").arg(index), d.sql);
    return d.out.var(index);
}

int indexOf(const Statement &s, const Statement::Impl &d, const QString &name)
{
    const int i = s.columnIndex(name);
    if (i < 0)
        ThrowUsage(QStringLiteral("Colonne inconnue : %1").arg(name), d.sql);
    return i;
}

bool nullValue(const XSQLVAR &v)
{
    return baseType(v) == SQL_NULL || ((v.sqltype & 1) && *v.sqlind == -1);
}

// Integer types (and booleans) as an integer and a scale of 10^-scale.
bool readScaled(const XSQLVAR &v, std::int64_t *value, int *decimals)
{
    *decimals = -v.sqlscale;
    switch (baseType(v)) {
    case SQL_SHORT: {
        ISC_SHORT x;
        std::memcpy(&x, v.sqldata, sizeof x);
        *value = x;
        return true;
    }
    case SQL_LONG: {
        ISC_LONG x;
        std::memcpy(&x, v.sqldata, sizeof x);
        *value = x;
        return true;
    }
    case SQL_INT64: {
        ISC_INT64 x;
        std::memcpy(&x, v.sqldata, sizeof x);
        *value = x;
        return true;
    }
    case SQL_BOOLEAN:
        *value = *reinterpret_cast<const unsigned char *>(v.sqldata) ? 1 : 0;
        *decimals = 0;
        return true;
    default:
        return false;
    }
}

bool readDouble(const XSQLVAR &v, double *out)
{
    if (baseType(v) == SQL_DOUBLE || baseType(v) == SQL_D_FLOAT) {
        std::memcpy(out, v.sqldata, sizeof(double));
        return true;
    }
    if (baseType(v) == SQL_FLOAT) {
        float f;
        std::memcpy(&f, v.sqldata, sizeof f);
        *out = f;
        return true;
    }
    return false;
}

// Text of a CHAR or VARCHAR column. Firebird pads a CHAR column of a
// multi-byte character set to its length in bytes; the padding past the
// declared number of characters is cut, the declared padding stays.
QString readText(const XSQLVAR &v)
{
    if (baseType(v) == SQL_VARYING) {
        unsigned short len;
        std::memcpy(&len, v.sqldata, 2);
        return QString::fromUtf8(v.sqldata + 2, len);
    }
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
        bytes = std::min(pos, int(v.sqllen));
    }
    return QString::fromUtf8(v.sqldata, bytes);
}

QByteArray readBlob(const Statement::Impl &d, const XSQLVAR &v)
{
    ISC_QUAD id;
    std::memcpy(&id, v.sqldata, sizeof id);
    Status st;
    isc_blob_handle bh = 0;
    if (isc_open_blob2(&st, &d.conn->db, d.conn->transaction(), &bh, &id, 0, nullptr))
        ThrowStatus(st, d.sql);
    QByteArray data;
    char chunk[kBlobChunk];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(&st, &bh, &got, sizeof chunk, chunk);
        if (rc == 0 || rc == isc_segment) {
            data.append(chunk, got);
            continue;
        }
        if (rc == isc_segstr_eof)
            break;
        Status ignore;
        isc_close_blob(&ignore, &bh);
        ThrowStatus(st, d.sql);
    }
    if (isc_close_blob(&st, &bh))
        ThrowStatus(st, d.sql);
    return data;
}

QString typeError(const QString &what, int index, const Statement::Impl &d)
{
    return QStringLiteral("La colonne %1 (%2) ne se lit pas comme %3")
        .arg(d.columnNames[size_t(index)])
        .arg(index)
        .arg(what);
}

} // namespace

bool Statement::isNull(int index) const
{
    return nullValue(column(*d_, index));
}

bool Statement::isNull(const QString &name) const
{
    return isNull(indexOf(*this, *d_, name));
}

qint64 Statement::getInt(int index, qint64 ifNull) const
{
    const XSQLVAR &v = column(*d_, index);
    if (nullValue(v))
        return ifNull;
    std::int64_t value;
    int decimals;
    if (readScaled(v, &value, &decimals)) {
        if (decimals <= 0)
            return value;
        return decimals < 19 ? value / kPow10[decimals] : 0; // truncated toward zero
    }
    double dv;
    if (readDouble(v, &dv)) {
        if (!std::isfinite(dv) || std::fabs(dv) >= 9.2e18)
            ThrowUsage(typeError(QStringLiteral("entier"), index, *d_), d_->sql);
        return qint64(dv);
    }
    if (isTextType(baseType(v))) {
        bool ok = false;
        const qint64 x = readText(v).trimmed().toLongLong(&ok);
        if (ok)
            return x;
    }
    ThrowUsage(typeError(QStringLiteral("entier"), index, *d_), d_->sql);
}

qint64 Statement::getInt(const QString &name, qint64 ifNull) const
{
    return getInt(indexOf(*this, *d_, name), ifNull);
}

Money Statement::getMoney(int index, Money ifNull) const
{
    const XSQLVAR &v = column(*d_, index);
    if (nullValue(v))
        return ifNull;
    std::int64_t value;
    int decimals;
    if (readScaled(v, &value, &decimals))
        return Money::fromScaled(value, decimals);
    // A floating column converts through its shortest exact decimal text;
    // one that needs more than four decimals is refused, never rounded silently.
    double dv;
    if (readDouble(v, &dv)) {
        if (std::isfinite(dv))
            if (auto m = Money::parse(shortestText(dv)))
                return *m;
        ThrowUsage(typeError(QStringLiteral("montant exact"), index, *d_), d_->sql);
    }
    if (isTextType(baseType(v)))
        if (auto m = Money::parse(readText(v)))
            return *m;
    ThrowUsage(typeError(QStringLiteral("montant"), index, *d_), d_->sql);
}

Money Statement::getMoney(const QString &name, Money ifNull) const
{
    return getMoney(indexOf(*this, *d_, name), ifNull);
}

QString Statement::getString(int index) const
{
    const XSQLVAR &v = column(*d_, index);
    if (nullValue(v))
        return {};
    std::int64_t value;
    int decimals;
    switch (baseType(v)) {
    case SQL_TEXT:
    case SQL_VARYING:
        return readText(v);
    case SQL_BOOLEAN:
        return *reinterpret_cast<const unsigned char *>(v.sqldata) ? QStringLiteral("True") : QStringLiteral("False");
    case SQL_TYPE_DATE: {
        ISC_DATE x;
        std::memcpy(&x, v.sqldata, sizeof x);
        return toQDate(x).toString(u"dd/MM/yyyy");
    }
    case SQL_TYPE_TIME: {
        ISC_TIME x;
        std::memcpy(&x, v.sqldata, sizeof x);
        return toQTime(x).toString(u"hh:mm:ss");
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP x;
        std::memcpy(&x, v.sqldata, sizeof x);
        return toQDate(x.timestamp_date).toString(u"dd/MM/yyyy") + u' ' +
               toQTime(x.timestamp_time).toString(u"hh:mm:ss");
    }
    case SQL_BLOB:
        return QString::fromUtf8(readBlob(*d_, v));
    default:
        break;
    }
    if (readScaled(v, &value, &decimals))
        return scaledText(value, decimals);
    double dv;
    if (readDouble(v, &dv))
        return shortestText(dv);
    ThrowUsage(typeError(QStringLiteral("texte"), index, *d_), d_->sql);
}

QString Statement::getString(const QString &name) const
{
    return getString(indexOf(*this, *d_, name));
}

QDate Statement::getDate(const QString &name) const
{
    const int index = indexOf(*this, *d_, name);
    const XSQLVAR &v = column(*d_, index);
    if (nullValue(v))
        return {};
    if (baseType(v) == SQL_TYPE_DATE || baseType(v) == SQL_TIMESTAMP) {
        ISC_DATE x; // a timestamp starts with its date
        std::memcpy(&x, v.sqldata, sizeof x);
        return toQDate(x);
    }
    ThrowUsage(typeError(QStringLiteral("date"), index, *d_), d_->sql);
}

QTime Statement::getTime(const QString &name) const
{
    const int index = indexOf(*this, *d_, name);
    const XSQLVAR &v = column(*d_, index);
    if (nullValue(v))
        return {};
    if (baseType(v) == SQL_TYPE_TIME) {
        ISC_TIME x;
        std::memcpy(&x, v.sqldata, sizeof x);
        return toQTime(x);
    }
    if (baseType(v) == SQL_TIMESTAMP) {
        ISC_TIMESTAMP x;
        std::memcpy(&x, v.sqldata, sizeof x);
        return toQTime(x.timestamp_time);
    }
    ThrowUsage(typeError(QStringLiteral("heure"), index, *d_), d_->sql);
}

QDateTime Statement::getDateTime(const QString &name) const
{
    const int index = indexOf(*this, *d_, name);
    const XSQLVAR &v = column(*d_, index);
    if (nullValue(v))
        return {};
    if (baseType(v) == SQL_TIMESTAMP) {
        ISC_TIMESTAMP x;
        std::memcpy(&x, v.sqldata, sizeof x);
        return QDateTime(toQDate(x.timestamp_date), toQTime(x.timestamp_time));
    }
    if (baseType(v) == SQL_TYPE_DATE) {
        ISC_DATE x;
        std::memcpy(&x, v.sqldata, sizeof x);
        return QDateTime(toQDate(x), QTime(0, 0));
    }
    ThrowUsage(typeError(QStringLiteral("date et heure"), index, *d_), d_->sql);
}

QByteArray Statement::getBlob(const QString &name) const
{
    const int index = indexOf(*this, *d_, name);
    const XSQLVAR &v = column(*d_, index);
    if (nullValue(v))
        return {};
    if (baseType(v) == SQL_BLOB)
        return readBlob(*d_, v);
    if (baseType(v) == SQL_VARYING) {
        unsigned short len;
        std::memcpy(&len, v.sqldata, 2);
        return QByteArray(v.sqldata + 2, len);
    }
    if (baseType(v) == SQL_TEXT)
        return QByteArray(v.sqldata, v.sqllen);
    ThrowUsage(typeError(QStringLiteral("blob"), index, *d_), d_->sql);
}

} // namespace fb
