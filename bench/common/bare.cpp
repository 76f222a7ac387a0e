/*
 * Provides a thin layer over the Firebird C API that benchmark floors use to run SQL without the
 * program's database layer. Db attaches with a user, a password and UTF8, and starts a transaction
 * lazily on first need: a read-write one that waits on locks, or a read-only one that does not
 * wait. Stmt is prepared under that transaction when it is constructed, describes its outputs and
 * inputs into buffers it owns, binds values by index, and executes either as a cursor or as a
 * singleton. Check turns a nonzero status into an exception carrying the interpreted messages.
 * Positional rewrites named parameters as positional ones.
 */
#include "bare.h"

#include "db/firebird/fb.h"

#include <cstring>
#include <ctime>

namespace bare {

namespace {

constexpr unsigned short kDialect = 3;

// The transaction parameters of the layer: read committed, record version, wait 10 s.
const char kTpb[] = {isc_tpb_version3,
                     isc_tpb_write,
                     isc_tpb_read_committed,
                     isc_tpb_rec_version,
                     isc_tpb_wait,
                     isc_tpb_lock_timeout,
                     4,
                     10,
                     0,
                     0,
                     0};
// The read-only transaction fails at once on a lock conflict instead of waiting.
const char kReadOnlyTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                             isc_tpb_nowait};

// Uses 64-bit words so the XSQLDA is 8-byte aligned. The byte length is rounded up to whole words.
// n is raised to at least 1 so sqlvar[0] always exists.
XSQLDA *allocate(std::vector<std::uint64_t> &mem, int n)
{
    if (n < 1)
        n = 1;
    mem.assign((XSQLDA_LENGTH(n) + 7) / 8, 0);
    auto *d = reinterpret_cast<XSQLDA *>(mem.data());
    d->version = SQLDA_VERSION1;
    d->sqln = short(n);
    return d;
}

void shape(XSQLDA *d, std::vector<std::vector<char>> &bufs, std::vector<short> &inds)
{
    bufs.resize(size_t(d->sqld));
    inds.assign(size_t(d->sqld), 0);
    for (int i = 0; i < d->sqld; ++i) {
        XSQLVAR &v = d->sqlvar[i];
        bufs[size_t(i)].assign(size_t(v.sqllen) + 2, 0);
        v.sqldata = bufs[size_t(i)].data();
        v.sqlind = &inds[size_t(i)];
    }
}

// Returns 1 for n <= 0. setInt relies on this for columns with no scale.
std::int64_t pow10(int n)
{
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

void Check::operator()(ISC_STATUS rc, const std::string &what)
{
    if (!rc)
        return;
    std::string msg = what + ": ";
    const ISC_STATUS *pv = st;
    char line[512];
    // Walks the status vector and appends every message it holds, each followed by a space.
    while (fb_interpret(line, sizeof line, &pv) > 0)
        msg += std::string(line) + " ";
    throw std::runtime_error(msg);
}

Db::Db(const QString &path, const QString &user, const QString &password, Kind kind) : kind_(kind)
{
    QByteArray dpb;
    dpb += char(isc_dpb_version1);
    // The filename tag has a zero-length value, so the path is taken as UTF-8.
    dpb += char(isc_dpb_utf8_filename);
    dpb += char(0);
    const auto add = [&](char tag, const QByteArray &v) {
        dpb += tag;
        dpb += char(v.size());
        dpb += v;
    };
    add(isc_dpb_user_name, user.toUtf8());
    add(isc_dpb_password, password.toUtf8());
    add(isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    const QByteArray p = path.toUtf8();
    ck(isc_attach_database(ck.st, 0, p.constData(), &db_, short(dpb.size()), dpb.constData()), "attach");
}

Db::~Db()
{
    ISC_STATUS st[ISC_STATUS_LENGTH];
    // A transaction that is still open is rolled back, so any work not committed is lost.
    if (tr_)
        isc_rollback_transaction(st, &tr_);
    if (db_)
        isc_detach_database(st, &db_);
}

isc_tr_handle *Db::tr()
{
    if (!tr_) {
        if (kind_ == Kind::ReadOnly)
            ck(isc_start_transaction(ck.st, &tr_, 1, &db_, sizeof kReadOnlyTpb, kReadOnlyTpb), "start");
        else
            ck(isc_start_transaction(ck.st, &tr_, 1, &db_, sizeof kTpb, kTpb), "start");
    }
    return &tr_;
}

void Db::commit()
{
    if (tr_)
        ck(isc_commit_transaction(ck.st, &tr_), "commit");
    // tr_ is cleared so the next tr() call starts a fresh transaction.
    tr_ = 0;
}

void Db::rollback()
{
    if (tr_)
        isc_rollback_transaction(ck.st, &tr_);
    tr_ = 0;
}

void Db::immediate(const QByteArray &sql)
{
    ck(isc_dsql_execute_immediate(ck.st, &db_, tr(), 0, sql.constData(), kDialect, nullptr), sql.toStdString());
}

Stmt::Stmt(Db &db, const QByteArray &sql) : db_(db)
{
    Check &ck = db.ck;
    ck(isc_dsql_allocate_statement(ck.st, db.handle(), &h_), "allocate");
    // Eight output slots are tried first. When the statement has more columns, the XSQLDA is
    // reallocated to the exact count and described again.
    out_ = allocate(outMem_, 8);
    ck(isc_dsql_prepare(ck.st, db.tr(), &h_, 0, sql.constData(), kDialect, out_), sql.toStdString());
    if (out_->sqld > out_->sqln) {
        out_ = allocate(outMem_, out_->sqld);
        ck(isc_dsql_describe(ck.st, &h_, kDialect, out_), "describe");
    }
    shape(out_, outBuf_, outInd_);
    in_ = allocate(inMem_, 8);
    ck(isc_dsql_describe_bind(ck.st, &h_, kDialect, in_), "describe bind");
    if (in_->sqld > in_->sqln) {
        in_ = allocate(inMem_, in_->sqld);
        ck(isc_dsql_describe_bind(ck.st, &h_, kDialect, in_), "describe bind");
    }
    shape(in_, inBuf_, inInd_);
    // The info reply holds the item byte, a 2-byte length, then the statement type. select_
    // decides whether execute opens a cursor.
    const char item = isc_info_sql_stmt_type;
    char info[16] = {};
    ck(isc_dsql_sql_info(ck.st, &h_, 1, &item, sizeof info, info), "info");
    const short len = short(isc_vax_integer(info + 1, 2));
    const int type = int(isc_vax_integer(info + 3, len));
    select_ = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
}

Stmt::~Stmt()
{
    ISC_STATUS st[ISC_STATUS_LENGTH];
    if (h_)
        isc_dsql_free_statement(st, &h_, DSQL_drop);
}

void Stmt::setNull(int i)
{
    inInd_[size_t(i)] = -1;
}

void Stmt::setInt(int i, std::int64_t v)
{
    XSQLVAR &x = in_->sqlvar[i];
    inInd_[size_t(i)] = 0;
    // Scales the integer to the column: at scale -2, 3 becomes 300, which reads as 3.00.
    v *= pow10(-x.sqlscale);
    switch (x.sqltype & ~1) {
    case SQL_SHORT: {
        const short s = short(v);
        std::memcpy(x.sqldata, &s, sizeof s);
        break;
    }
    case SQL_LONG: {
        const ISC_LONG l = ISC_LONG(v);
        std::memcpy(x.sqldata, &l, sizeof l);
        break;
    }
    default: {
        const ISC_INT64 q = v;
        std::memcpy(x.sqldata, &q, sizeof q);
    }
    }
}

void Stmt::setAmount(int i, std::int64_t tenThousandths)
{
    XSQLVAR &x = in_->sqlvar[i];
    inInd_[size_t(i)] = 0;
    ISC_INT64 q = tenThousandths;
    for (int s = -4; s < x.sqlscale; ++s)
        q /= 10;
    // Multiplies up when the column has more decimals than four: at scale -6, 12345 becomes
    // 1234500.
    for (int s = x.sqlscale; s < -4; ++s)
        q *= 10;
    if ((x.sqltype & ~1) == SQL_LONG) {
        const ISC_LONG l = ISC_LONG(q);
        std::memcpy(x.sqldata, &l, sizeof l);
    } else {
        std::memcpy(x.sqldata, &q, sizeof q);
    }
}

void Stmt::setText(int i, const QByteArray &utf8)
{
    XSQLVAR &x = in_->sqlvar[i];
    inInd_[size_t(i)] = 0;
    auto &buf = inBuf_[size_t(i)];
    if (buf.size() < size_t(utf8.size()) + 2)
        buf.resize(size_t(utf8.size()) + 2);
    // Overrides the described type with a nullable VARYING of exactly this length, so any column
    // can be bound from text. The buffer grows when the text is longer.
    x.sqltype = short(SQL_VARYING | 1);
    x.sqllen = short(utf8.size());
    const auto n = static_cast<unsigned short>(utf8.size());
    std::memcpy(buf.data(), &n, 2);
    std::memcpy(buf.data() + 2, utf8.constData(), n);
    x.sqldata = buf.data();
}

void Stmt::setDate(int i, const QDate &d)
{
    std::tm t{};
    t.tm_year = d.year() - 1900;
    t.tm_mon = d.month() - 1;
    t.tm_mday = d.day();
    inInd_[size_t(i)] = 0;
    isc_encode_sql_date(&t, reinterpret_cast<ISC_DATE *>(in_->sqlvar[i].sqldata));
}

void Stmt::setTime(int i, const QTime &tm)
{
    std::tm t{};
    t.tm_hour = tm.hour();
    t.tm_min = tm.minute();
    t.tm_sec = tm.second();
    inInd_[size_t(i)] = 0;
    isc_encode_sql_time(&t, reinterpret_cast<ISC_TIME *>(in_->sqlvar[i].sqldata));
}

void Stmt::setRaw(int i, short type, short scale, short subType, short len, bool isNull, const QByteArray &data)
{
    XSQLVAR &x = in_->sqlvar[i];
    auto &buf = inBuf_[size_t(i)];
    // The data is copied as it is, padded to at least len + 2 bytes, and the type, scale, subtype
    // and length are replaced by the ones given.
    buf.assign(data.begin(), data.end());
    buf.resize(qMax<size_t>(buf.size(), size_t(len) + 2));
    x.sqltype = short(type | 1);
    x.sqlscale = scale;
    x.sqlsubtype = subType;
    x.sqllen = len;
    x.sqldata = buf.data();
    inInd_[size_t(i)] = isNull ? -1 : 0;
}

void Stmt::execute()
{
    Check &ck = db_.ck;
    // When the statement has no parameters, no input descriptor is passed.
    XSQLDA *in = in_->sqld > 0 ? in_ : nullptr;
    if (select_) {
        ck(isc_dsql_execute(ck.st, db_.tr(), &h_, kDialect, in), "execute");
        open_ = true;
    } else {
        // A statement that is not a select runs in one call, and any returned values land directly
        // in out_.
        ck(isc_dsql_execute2(ck.st, db_.tr(), &h_, kDialect, in, out_->sqld > 0 ? out_ : nullptr), "execute");
    }
}

bool Stmt::next()
{
    const ISC_STATUS rc = isc_dsql_fetch(db_.ck.st, &h_, kDialect, out_);
    // 100 is the end-of-cursor code. Every other nonzero code throws.
    if (rc == 100)
        return false;
    db_.ck(rc, "fetch");
    return true;
}

void Stmt::close()
{
    if (open_)
        db_.ck(isc_dsql_free_statement(db_.ck.st, &h_, DSQL_close), "close");
    open_ = false;
}

// Executes, reads at most one row and closes. The return value tells whether a row existed.
bool Stmt::fetchOne()
{
    execute();
    const bool row = next();
    close();
    return row;
}

int Stmt::fetchAll()
{
    execute();
    int n = 0;
    // Only a select is fetched from. Any other statement returns 0.
    if (select_)
        while (next())
            ++n;
    close();
    return n;
}

// Returns the stored integer as it is, still multiplied by the column's scale.
std::int64_t Stmt::intColumn(int i) const
{
    const XSQLVAR &x = out_->sqlvar[i];
    switch (x.sqltype & ~1) {
    case SQL_SHORT: {
        short v;
        std::memcpy(&v, x.sqldata, sizeof v);
        return v;
    }
    case SQL_LONG: {
        ISC_LONG v;
        std::memcpy(&v, x.sqldata, sizeof v);
        return v;
    }
    default: {
        ISC_INT64 v;
        std::memcpy(&v, x.sqldata, sizeof v);
        return v;
    }
    }
}

QByteArray Positional(const QString &sqlWithNames, std::vector<QString> *names)
{
    std::vector<QString> local;
    // names may be null. The names are then collected into a local list and discarded.
    return fb::MapNamedParameters(sqlWithNames, names ? names : &local).toUtf8();
}

} // namespace bare
