// The life of a statement: prepared once, executed in a transaction, its
// cursor fetched and closed. Values in and out are converted in values.cpp.
#include "db/firebird/values.h"

#include <algorithm>
#include <cstring>

namespace fb {

namespace {

// Dialect passed to every prepare, describe, execute and fetch below.
constexpr int kDialect = 3;
// Upper bound for each blob segment; it keeps the count within the unsigned short that
// isc_put_segment takes.
constexpr int kBlobChunk = 32 * 1024;

} // namespace

// ---- life cycle ---------------------------------------------------------

Statement::Impl::~Impl()
{
    // Removes this object from the connection's list, so the list keeps no pointer to freed
    // memory.
    release();
    if (conn) {
        auto &list = conn->statements;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void Statement::Impl::release() noexcept
{
    // The server-side statement is dropped only while the connection still has a database handle;
    // otherwise the handle is simply zeroed along with every cursor flag.
    if (handle && conn && conn->db) {
        Status st;
        isc_dsql_free_statement(&st, &handle, DSQL_drop);
    }
    handle = 0;
    cursorOpen = false;
    cursorReader = nullptr;
    singletonPending = false;
    hasRow = false;
}

void Statement::Impl::closeCursor() noexcept
{
    // DSQL_close ends the cursor but keeps the prepared statement, so it can be executed again.
    if (cursorOpen && handle && conn && conn->db) {
        Status st;
        isc_dsql_free_statement(&st, &handle, DSQL_close);
    }
    cursorOpen = false;
    cursorReader = nullptr;
    singletonPending = false;
    hasRow = false;
}

// Returns the reader's transaction when the open cursor was started in one, otherwise the
// connection's own; throws once that reader has ended.
isc_tr_handle *Statement::Impl::cursorTransaction()
{
    if (!conn)
        ThrowUsage(QStringLiteral("Requête utilisée hors connexion"), sql);
    if (cursorReader) {
        if (!cursorReader->tr)
            ThrowUsage(QStringLiteral("Transaction de lecture terminée"), sql);
        return &cursorReader->tr;
    }
    return conn->transaction();
}

Statement::Statement(std::shared_ptr<Impl> d) : d_(std::move(d))
{
}

Statement::~Statement() = default;

const QString &Statement::sql() const
{
    return d_->sql;
}

bool Statement::returnsRows() const
{
    return d_->type == isc_info_sql_stmt_select;
}

bool Statement::isDdl() const
{
    return d_->type == isc_info_sql_stmt_ddl;
}

bool Statement::isTransactionEnd() const
{
    return d_->type == isc_info_sql_stmt_commit || d_->type == isc_info_sql_stmt_rollback;
}

QStringList Statement::parameterNames() const
{
    QStringList names;
    for (const auto &p : d_->params)
        names << p.name;
    return names;
}

bool Statement::isValid() const
{
    return d_->conn && d_->handle;
}

// Prepares `sql` on the connection: placeholders, statement type, and the
// input and output descriptions with their buffers, all done once.
std::shared_ptr<Statement::Impl> PrepareStatement(Connection::Impl *conn, const QString &sql, bool mapParameters,
                                                  isc_tr_handle *tr)
{
    conn->ensureAttached(sql);
    auto d = std::make_shared<Statement::Impl>();
    d->sql = sql;
    std::vector<QString> names;
    // Mapping fills names with one entry per placeholder, in order. Without mapping, names stays
    // empty, so any input parameter later fails the count check.
    d->dsql = (mapParameters ? MapNamedParameters(sql, &names) : sql).toUtf8();

    Status st;
    if (isc_dsql_allocate_statement(&st, &conn->db, &d->handle))
        ThrowStatus(st, sql);
    // From here the object frees its handle itself if a later step throws.
    d->conn = conn;
    conn->statements.push_back(d.get());
    Statement::Impl *p = d.get();

    // Starts with 16 column slots; prepare reports the real count. With 20 columns, count() 20
    // exceeds sqln 16, so the area grows to 20 and is described again.
    p->out.resize(16);
    if (isc_dsql_prepare(&st, tr ? tr : conn->transaction(), &p->handle, 0, p->dsql.constData(), kDialect,
                         p->out.get()))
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
    // The info reply is the item byte, a two-byte length, then the statement type in that many
    // bytes.
    if (info[0] == isc_info_sql_stmt_type) {
        const short len = short(isc_vax_integer(info + 1, 2));
        p->type = int(isc_vax_integer(info + 3, len));
    }

    // Same grow-and-describe-again pattern as the output area, starting from the number of named
    // placeholders.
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
        s.describedType = BaseType(v);
        s.describedScale = v.sqlscale;
        s.describedSubType = v.sqlsubtype;
        s.describedLen = v.sqllen;
        // At least 8 bytes, so a slot can hold the 8-byte blob id that writeBlobs copies into it.
        s.buf.resize(std::max(TypeSize(v), 8));
        // The low bit marks the slot nullable, so the engine reads the indicator and an unbound
        // slot stays NULL.
        v.sqltype = short(s.describedType | 1);
        v.sqldata = s.buf.data();
        v.sqlind = &s.ind;
        if (names[i].isEmpty())
            ThrowUsage(QStringLiteral("Paramètre \"?\" sans nom dans la requête"), sql);
        // A name used several times becomes one Param with several positions: ":ID ... :ID" gives
        // ID with positions {0, 1}.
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
        // Each column is rounded up to 8 bytes: sizes 4 and 10 give offsets 0 and 8 and a total of
        // 24.
        total += (size_t(TypeSize(p->out.var(i))) + 7) & ~size_t(7);
    }
    // At least 8 bytes, so data() points at real storage even with no columns.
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

// ---- lease ----------------------------------------------------------------

StatementLease::StatementLease(std::shared_ptr<Impl> d) : Statement(std::move(d))
{
    // Only one lease may hold a statement at a time; a second throws instead of sharing its cursor
    // and bindings.
    if (d_->leased)
        ThrowUsage(QStringLiteral("Requête déjà utilisée par un autre appelant"), d_->sql);
    d_->leased = true;
}

StatementLease::~StatementLease()
{
    // Gives the statement back with no open cursor and no stale closed-by-commit flag, then frees
    // it for the next lease.
    d_->closeCursor();
    d_->closedByCommit = false;
    d_->leased = false;
}

// ---- execution ----------------------------------------------------------

namespace {

// For each non-NULL input with blob data waiting, creates a blob in the statement's transaction,
// writes it in segments and copies its id into the parameter slot. For example, 70000 bytes go as
// 32768, 32768 and 4464.
void writeBlobs(Statement::Impl &d, isc_tr_handle *tr)
{
    for (auto &s : d.inputs) {
        if (!s.blobPending || s.ind < 0)
            continue;
        Status st;
        isc_blob_handle bh = 0;
        s.blobId = ISC_QUAD{};
        if (isc_create_blob2(&st, &d.conn->db, tr, &bh, &s.blobId, 0, nullptr))
            ThrowStatus(st, d.sql);
        const char *p = s.blobData.constData();
        qsizetype left = s.blobData.size();
        while (left > 0) {
            const auto chunk = static_cast<unsigned short>(std::min<qsizetype>(left, kBlobChunk));
            if (isc_put_segment(&st, &bh, chunk, p)) {
                Status ignore;
                // A failed segment cancels the blob, so no half-written blob is left behind before
                // the throw.
                isc_cancel_blob(&ignore, &bh);
                ThrowStatus(st, d.sql);
            }
            p += chunk;
            left -= chunk;
        }
        if (isc_close_blob(&st, &bh))
            ThrowStatus(st, d.sql);
        // inputs has one entry per input XSQLVAR, so the entry's offset in the vector is its
        // parameter index.
        std::memcpy(d.in.var(int(&s - d.inputs.data())).sqldata, &s.blobId, sizeof s.blobId);
    }
}

Statement::Impl &attached(Statement::Impl &d)
{
    if (!d.conn || !d.handle)
        ThrowUsage(QStringLiteral("Requête utilisée hors connexion"), d.sql);
    return d;
}

// Runs the statement in `reader`, or in the connection's current transaction when null.
void run(Statement::Impl &d, ReadTransaction::Impl *reader)
{
    attached(d);
    // Any cursor left from an earlier run is closed before this one starts.
    d.closeCursor();
    d.closedByCommit = false;
    Connection::Impl *conn = d.conn;
    if (reader && (reader->conn != conn || !reader->tr))
        ThrowUsage(QStringLiteral("Transaction de lecture terminée ou d'une autre connexion"), d.sql);
    switch (d.type) {
    case isc_info_sql_stmt_commit:
    case isc_info_sql_stmt_rollback:
        if (reader)
            ThrowUsage(QStringLiteral("COMMIT et ROLLBACK ne s'exécutent pas dans une transaction de lecture"), d.sql);
        // COMMIT and ROLLBACK are not sent to the server; they go through the connection's own
        // transaction handling.
        if (d.type == isc_info_sql_stmt_commit)
            conn->q->commit();
        else
            conn->q->rollback();
        return;
    case isc_info_sql_stmt_start_trans:
        ThrowUsage(QStringLiteral("SET TRANSACTION : la connexion gère elle-même sa transaction"), d.sql);
    default:
        break;
    }
    isc_tr_handle *tr = reader ? &reader->tr : conn->transaction();
    writeBlobs(d, tr);
    XSQLDA *in = d.inputs.empty() ? nullptr : d.in.get();
    Status st;
    // Selects open a cursor whose rows next() fetches. Other statements run with execute2, which
    // returns any single output row at once into the output buffers.
    if (d.type == isc_info_sql_stmt_select || d.type == isc_info_sql_stmt_select_for_upd) {
        if (isc_dsql_execute(&st, tr, &d.handle, kDialect, in))
            ThrowStatus(st, d.sql);
        d.cursorOpen = true;
        d.cursorReader = reader;
        return;
    }
    XSQLDA *out = d.out.count() > 0 ? d.out.get() : nullptr;
    if (isc_dsql_execute2(&st, tr, &d.handle, kDialect, in, out))
        ThrowStatus(st, d.sql);
    // The row already in the buffers is reported once by the next call to next().
    d.singletonPending = out != nullptr;
    d.cursorReader = reader;
    // Later statements can only use created or altered objects once the DDL
    // is committed, so DDL commits at once (as isql does by default).
    if (d.type == isc_info_sql_stmt_ddl && !reader)
        conn->q->commit();
}

} // namespace

void Statement::execute()
{
    // Runs in the read transaction bound to the statement, if any, otherwise in the connection's
    // transaction.
    run(*d_, d_->boundReader.get());
}

void Statement::execute(ReadTransaction &tr)
{
    run(*d_, Internals::of(tr));
}

bool Statement::next()
{
    Statement::Impl &d = *d_;
    // A singleton row is already in the output buffers, so no fetch is made.
    if (d.singletonPending) {
        d.singletonPending = false;
        d.hasRow = true;
        return true;
    }
    d.hasRow = false;
    if (!d.cursorOpen) {
        // Distinguishes a cursor ended by the transaction, which is an error, from one that never
        // opened or ran out, which just returns false.
        if (d.closedByCommit)
            ThrowUsage(QStringLiteral("Curseur fermé par la fin de la transaction"), d.sql);
        return false;
    }
    Status st;
    const ISC_STATUS rc = isc_dsql_fetch(&st, &d.handle, kDialect, d.out.get());
    // Status 100 from fetch means no more rows; the cursor is closed so isOpen() turns false.
    if (rc == 100) {
        d.closeCursor();
        return false;
    }
    if (rc) {
        d.closeCursor();
        ThrowStatus(st, d.sql);
    }
    d.hasRow = true;
    return true;
}

void Statement::close() noexcept
{
    d_->closeCursor();
    d_->closedByCommit = false;
}

bool Statement::executeAndFetch()
{
    execute();
    return next();
}

bool Statement::executeAndFetch(ReadTransaction &tr)
{
    execute(tr);
    return next();
}

bool Statement::isOpen() const
{
    return d_->cursorOpen || d_->singletonPending;
}

int Statement::affectedRows() const
{
    Statement::Impl &d = attached(*d_);
    const char item = isc_info_sql_records;
    char buf[64];
    Status st;
    if (isc_dsql_sql_info(&st, &d.handle, 1, &item, sizeof buf, buf))
        ThrowStatus(st, d.sql);
    // When the server returns no record counts, 0 rows are reported.
    if (buf[0] != isc_info_sql_records)
        return 0;
    const int total = int(isc_vax_integer(buf + 1, 2));
    int rows = 0;
    const char *p = buf + 3;
    const char *end = std::min(buf + 3 + total, buf + sizeof buf);
    // Each sub-item is a code, a two-byte length, then the value. Insert, update and delete counts
    // are summed and other codes skipped. end is clamped so a reported length larger than buf
    // cannot run past it.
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

// ---- columns ------------------------------------------------------------

int Statement::columnCount() const
{
    return int(d_->columnNames.size());
}

QString Statement::columnName(int index) const
{
    // An index out of range gives an empty name rather than throwing.
    if (index < 0 || index >= columnCount())
        return {};
    return d_->columnNames[size_t(index)];
}

int Statement::columnIndex(const QString &name) const
{
    const auto &names = d_->columnNames;
    // Linear, case-insensitive search: with duplicate aliases the first one wins, and -1 means no
    // match.
    for (size_t i = 0; i < names.size(); ++i)
        if (QStringView(name).compare(names[i], Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace fb
