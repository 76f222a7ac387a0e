#include "db/firebird/database_files.h"
#include "db/firebird/fb_internal.h"

#include <QMetaObject>
#include <QRegularExpression>
#include <QtGlobal>

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace fb {

namespace {

void addString(QByteArray &pb, char tag, const QByteArray &value)
{
    if (value.size() > 255)
        ThrowUsage(QStringLiteral("Paramètre de connexion trop long"));
    pb += tag;
    pb += char(value.size());
    pb += value;
}

void addInt(QByteArray &pb, char tag, qint32 value)
{
    pb += tag;
    pb += char(4);
    for (int i = 0; i < 4; ++i)
        pb += char((quint32(value) >> (8 * i)) & 0xFF);
}

QByteArray connectionBlock(const ConnectParams &p)
{
    QByteArray dpb;
    dpb += char(isc_dpb_version1);
    dpb += char(isc_dpb_utf8_filename);
    dpb += char(0);
    addString(dpb, isc_dpb_user_name, p.user.toUtf8());
    addString(dpb, isc_dpb_password, p.password.toUtf8());
    addString(dpb, isc_dpb_lc_ctype, (p.charset.isEmpty() ? QStringLiteral("UTF8") : p.charset).toUtf8());
    return dpb;
}

// ---- event notifications ------------------------------------------------
// The client library calls the AST on a thread of its own, possibly after
// the listener was cancelled. It is handed a key, never a pointer: it looks
// the key up under a lock and, when the registration still exists, posts
// the notification to the Connection's thread.
struct AstRegistry {
    std::mutex mutex;
    std::unordered_map<quintptr, Connection *> sinks;
    quintptr nextKey = 1;
};

AstRegistry &astRegistry()
{
    static auto *registry = new AstRegistry; // outlives late callbacks at exit
    return *registry;
}

void eventAst(void *arg, ISC_USHORT length, const ISC_UCHAR *updated)
{
    const auto key = reinterpret_cast<quintptr>(arg);
    AstRegistry &r = astRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.sinks.find(key);
    if (it == r.sinks.end())
        return;
    // A cancelled request calls back with nothing.
    const QByteArray bytes =
        (length && updated) ? QByteArray(reinterpret_cast<const char *>(updated), length) : QByteArray();
    Connection *c = it->second;
    QMetaObject::invokeMethod(
        c, [c, key, bytes] { Internals::of(*c)->onEventNotification(key, bytes); }, Qt::QueuedConnection);
}

// Counts of an event parameter block, in the order of its names.
std::vector<quint32> eventCounts(const QByteArray &epb)
{
    std::vector<quint32> counts;
    qsizetype i = 1; // after the version byte
    while (i < epb.size()) {
        const int len = static_cast<unsigned char>(epb[i]);
        i += 1 + len;
        if (i + 4 > epb.size())
            break;
        counts.push_back(quint32(isc_vax_integer(epb.constData() + i, 4)));
        i += 4;
    }
    return counts;
}

} // namespace

// ---- connection ---------------------------------------------------------

Connection::Connection(QObject *parent) : QObject(parent), d_(std::make_unique<Impl>())
{
    d_->q = this;
}

Connection::~Connection()
{
    detach();
}

void Connection::createDatabase(const ConnectParams &params, int pageSize, const QString &defaultCharset)
{
    QByteArray dpb = connectionBlock(params);
    addInt(dpb, isc_dpb_page_size, pageSize);
    addInt(dpb, isc_dpb_sql_dialect, 3);
    if (!defaultCharset.isEmpty())
        addString(dpb, isc_dpb_set_db_charset, defaultCharset.toUtf8());
    const QByteArray path = params.database.toUtf8();
    Status st;
    isc_db_handle db = 0;
    if (isc_create_database(&st, 0, path.constData(), &db, short(dpb.size()), dpb.constData(), 0))
        ThrowStatus(st);
    Status ignore;
    isc_detach_database(&ignore, &db);
}

void DropDatabase(const ConnectParams &params)
{
    const QByteArray dpb = connectionBlock(params);
    const QByteArray path = params.database.toUtf8();
    Status st;
    isc_db_handle db = 0;
    if (isc_attach_database(&st, 0, path.constData(), &db, short(dpb.size()), dpb.constData()))
        ThrowStatus(st);
    if (isc_drop_database(&st, &db)) {
        Status ignore;
        isc_detach_database(&ignore, &db);
        ThrowStatus(st);
    }
}

void Connection::attach(const ConnectParams &params)
{
    detach();
    const QByteArray dpb = connectionBlock(params);
    const QByteArray path = params.database.toUtf8();
    Status st;
    isc_db_handle db = 0;
    if (isc_attach_database(&st, 0, path.constData(), &db, short(dpb.size()), dpb.constData()))
        ThrowStatus(st);
    d_->db = db;
    d_->lockTimeout = params.lockTimeoutSeconds;
    params_ = params;
}

void Connection::detach() noexcept
{
    Impl &d = *d_;
    stopListening();
    if (!d.db)
        return;
    d.cache.clear();
    for (Statement::Impl *s : std::vector<Statement::Impl *>(d.statements)) {
        s->release();
        s->conn = nullptr;
    }
    d.statements.clear();
    for (ReadTransaction::Impl *r : std::vector<ReadTransaction::Impl *>(d.readers)) {
        r->end();
        r->conn = nullptr;
    }
    d.readers.clear();
    rollback();
    Status st;
    isc_detach_database(&st, &d.db);
    d.db = 0;
}

bool Connection::isAttached() const
{
    return d_->db != 0;
}

bool Connection::inTransaction() const
{
    return d_->tr != 0;
}

bool Connection::inUnitOfWork() const
{
    return d_->activeUnits > 0;
}

void Connection::commit()
{
    Impl &d = *d_;
    if (!d.tr)
        return;
    d.closeCursors(nullptr);
    Status st;
    if (isc_commit_transaction(&st, &d.tr)) {
        // The transaction stays open: the caller rolls back.
        try {
            ThrowStatus(st);
        } catch (const CommitInDoubt &) {
            throw;
        } catch (const ConnectionLost &e) {
            // The request may have reached the server before the connection went.
            throw CommitInDoubt(e.message(), e.sqlCode(), e.gdsCode(), e.sql());
        }
    }
    d.tr = 0;
}

void Connection::rollback() noexcept
{
    Impl &d = *d_;
    if (!d.tr)
        return;
    d.closeCursors(nullptr);
    Status st;
    isc_rollback_transaction(&st, &d.tr);
    // Even when the rollback failed (connection gone) the handle is useless now.
    d.tr = 0;
}

std::unique_ptr<Statement> Connection::prepare(const QString &sql)
{
    return Internals::make(PrepareStatement(d_.get(), sql, true));
}

StatementLease Connection::cached(const QString &sql)
{
    auto &cache = d_->cache;
    auto it = cache.find(sql);
    if (it == cache.end())
        it = cache.emplace(sql, PrepareStatement(d_.get(), sql, true)).first;
    return StatementLease(it->second);
}

void Connection::execute(const QString &sql)
{
    const auto s = Internals::make(PrepareStatement(d_.get(), sql, false));
    s->execute();
    s->close();
}

void Connection::executeScript(const QString &script)
{
    // Commands of the isql tool itself, which a script may carry but the
    // server does not know.
    static const QRegularExpression isqlOnly(
        QStringLiteral("^SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|ECHO|BAIL|LIST|STATS|PLAN|PLANONLY|COUNT|WARNINGS|"
                       "HEADING|TIME|BLOBDISPLAY|BLOB|WIDTH|ROWCOUNT|SQLDA_DISPLAY)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString &stmt : SplitScript(script)) {
        if (isqlOnly.match(stmt).hasMatch())
            continue;
        execute(stmt);
    }
}

void Connection::listen(const QStringList &eventNames)
{
    Impl &d = *d_;
    stopListening();
    d.ensureAttached();
    if (eventNames.isEmpty())
        return;
    QByteArray epb(1, char(1)); // EPB version 1
    for (const QString &name : eventNames) {
        const QByteArray n = name.toUtf8();
        if (n.isEmpty() || n.size() > 255)
            ThrowUsage(QStringLiteral("Nom d'événement invalide : %1").arg(name));
        epb += char(n.size());
        epb += n;
        epb += QByteArray(4, '\0');
        d.eventNames.push_back(n);
    }
    d.eventBuffer = epb;
    d.baselineTaken = false;
    {
        AstRegistry &r = astRegistry();
        std::lock_guard<std::mutex> lock(r.mutex);
        d.sinkKey = r.nextKey++;
        r.sinks.emplace(d.sinkKey, this);
    }
    try {
        d.queueEvents();
    } catch (...) {
        stopListening();
        throw;
    }
}

void Connection::stopListening() noexcept
{
    Impl &d = *d_;
    if (d.sinkKey) {
        AstRegistry &r = astRegistry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.sinks.erase(d.sinkKey);
    }
    // No isc_cancel_events: a request is spent once its call-back has come,
    // and the client library crashes on cancelling a spent one, which the
    // call-back's thread can make it at any moment. A forgotten request is
    // harmless: its call-back finds no sink, and detaching drops it.
    d.sinkKey = 0;
    d.eventId = 0;
    d.eventNames.clear();
    d.eventBuffer.clear();
}

// ---- Impl ---------------------------------------------------------------

void Connection::Impl::ensureAttached(const QString &sql) const
{
    if (!db)
        ThrowUsage(QStringLiteral("Base de données non connectée"), sql);
}

isc_tr_handle *Connection::Impl::transaction()
{
    ensureAttached();
    if (tr)
        return &tr;
    // Read committed, newest committed version, waiting on locks (with a time-out).
    QByteArray tpb;
    tpb += char(isc_tpb_version3);
    tpb += char(isc_tpb_write);
    tpb += char(isc_tpb_read_committed);
    tpb += char(isc_tpb_rec_version);
    if (lockTimeout == 0) {
        tpb += char(isc_tpb_nowait);
    } else {
        tpb += char(isc_tpb_wait);
        if (lockTimeout > 0)
            addInt(tpb, isc_tpb_lock_timeout, lockTimeout);
    }
    Status st;
    if (isc_start_transaction(&st, &tr, 1, &db, static_cast<unsigned short>(tpb.size()), tpb.constData()))
        ThrowStatus(st);
    ++generation;
    return &tr;
}

void Connection::Impl::closeCursors(ReadTransaction::Impl *in) noexcept
{
    for (Statement::Impl *s : statements) {
        if (s->cursorReader != in)
            continue;
        if (s->cursorOpen) {
            if (s->handle && db) {
                Status st;
                isc_dsql_free_statement(&st, &s->handle, DSQL_close);
            }
            s->cursorOpen = false;
            s->closedByCommit = true;
        }
        // The current row stays readable: its values are in our buffers. A
        // reading transaction's statements forget it, which may be gone soon.
        s->cursorReader = nullptr;
    }
}

void Connection::Impl::executeImmediate(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    Status st;
    if (isc_dsql_execute_immediate(&st, &db, transaction(), 0, text.constData(), 3, nullptr))
        ThrowStatus(st, sql);
}

void Connection::Impl::queueEvents()
{
    Status st;
    eventId = 0;
    if (isc_que_events(&st, &db, &eventId, short(eventBuffer.size()),
                       reinterpret_cast<const ISC_UCHAR *>(eventBuffer.constData()), eventAst,
                       reinterpret_cast<void *>(sinkKey)))
        ThrowStatus(st);
}

void Connection::Impl::onEventNotification(quintptr key, const QByteArray &updated)
{
    if (key != sinkKey || !db)
        return; // a registration that was cancelled since
    if (updated.size() != eventBuffer.size())
        return;
    const std::vector<quint32> before = eventCounts(eventBuffer);
    const std::vector<quint32> now = eventCounts(updated);
    std::vector<std::pair<QString, int>> fired;
    for (size_t i = 0; i < now.size() && i < before.size() && i < eventNames.size(); ++i)
        if (now[i] > before[i])
            fired.emplace_back(QString::fromUtf8(eventNames[i]), int(now[i] - before[i]));
    eventBuffer = updated;
    try {
        queueEvents();
    } catch (const Error &e) {
        qWarning("Firebird events: cannot listen again: %s", e.what());
    }
    // The first answer to a registration comes at once with the counts as
    // they stand (posts made before listen() included): a baseline, not a
    // notification.
    if (!baselineTaken) {
        baselineTaken = true;
        return;
    }
    for (const auto &[name, count] : fired) {
        if (key != sinkKey)
            break; // a slot stopped listening
        emit q->eventReceived(name, count);
    }
}

// ---- units of work -----------------------------------------------------

UnitOfWork::UnitOfWork(Connection &c) : c_(c)
{
    Connection::Impl *d = Internals::of(c);
    d->ensureAttached();
    nested_ = d->activeUnits > 0;
    // Work already in the transaction, whether an enclosing unit's or done
    // outside any unit, is kept by a savepoint; a transaction of its own is
    // rolled back whole.
    if (d->tr) {
        savepoint_ = QStringLiteral("TILO_UOW_%1").arg(++d->savepointCounter);
        d->executeImmediate(QStringLiteral("SAVEPOINT ") + savepoint_);
    } else {
        d->transaction();
    }
    generation_ = d->generation;
    ++d->activeUnits;
}

UnitOfWork::~UnitOfWork()
{
    if (done_)
        return;
    finish();
    Connection::Impl *d = Internals::of(c_);
    if (!d->db || !d->tr)
        return;
    // A transaction begun since (a commit inside the unit) holds only what
    // ran inside the unit: it goes whole.
    if (savepoint_.isEmpty() || d->generation != generation_) {
        c_.rollback();
        return;
    }
    try {
        d->executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint_);
        d->executeImmediate(QStringLiteral("RELEASE SAVEPOINT ") + savepoint_ + QStringLiteral(" ONLY"));
    } catch (...) {
        // The part already done must not reach a later commit.
        c_.rollback();
    }
}

void UnitOfWork::finish()
{
    done_ = true;
    Connection::Impl *d = Internals::of(c_);
    if (d->activeUnits > 0)
        --d->activeUnits;
}

void UnitOfWork::commit()
{
    if (done_)
        throw UsageError(QStringLiteral("Unité de travail déjà terminée"), 0, 0);
    if (nested_) {
        release();
        return;
    }
    c_.commit(); // on failure the unit stays open and rolls back when it ends
    finish();
}

void UnitOfWork::release()
{
    if (done_)
        return;
    Connection::Impl *d = Internals::of(c_);
    if (!savepoint_.isEmpty() && d->db && d->tr && d->generation == generation_)
        d->executeImmediate(QStringLiteral("RELEASE SAVEPOINT ") + savepoint_ + QStringLiteral(" ONLY"));
    finish();
}

// ---- reading transactions ---------------------------------------------------

void ReadTransaction::Impl::begin()
{
    if (!conn)
        ThrowUsage(QStringLiteral("Base de données non connectée"));
    conn->ensureAttached();
    // Read only and read committed: it sees each commit as it happens, takes
    // no lock, and Firebird lets garbage collection go past it.
    const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    Status st;
    if (isc_start_transaction(&st, &tr, 1, &conn->db, static_cast<unsigned short>(sizeof tpb), tpb))
        ThrowStatus(st);
    if (std::find(conn->readers.begin(), conn->readers.end(), this) == conn->readers.end())
        conn->readers.push_back(this);
}

void ReadTransaction::Impl::end() noexcept
{
    if (!tr)
        return;
    if (conn)
        conn->closeCursors(this);
    Status st;
    if (isc_commit_transaction(&st, &tr)) {
        Status ignore;
        isc_rollback_transaction(&ignore, &tr);
    }
    tr = 0;
}

ReadTransaction::ReadTransaction(Connection &c) : c_(c), d_(std::make_shared<Impl>())
{
    d_->conn = Internals::of(c);
    d_->begin();
}

ReadTransaction::~ReadTransaction()
{
    d_->end();
    if (d_->conn) {
        auto &list = d_->conn->readers;
        list.erase(std::remove(list.begin(), list.end(), d_.get()), list.end());
    }
    d_->conn = nullptr;
}

bool ReadTransaction::isActive() const
{
    return d_->tr != 0;
}

void ReadTransaction::end() noexcept
{
    d_->end();
}

void ReadTransaction::restart()
{
    d_->end();
    d_->conn = Internals::of(c_);
    d_->begin();
}

std::unique_ptr<Statement> ReadTransaction::prepare(const QString &sql)
{
    if (!d_->tr || !d_->conn)
        ThrowUsage(QStringLiteral("Transaction de lecture terminée"), sql);
    auto s = PrepareStatement(d_->conn, sql, true, &d_->tr);
    s->boundReader = d_;
    return Internals::make(std::move(s));
}

} // namespace fb
