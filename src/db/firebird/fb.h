#pragma once
// Our small layer over the Firebird client library. The C API (ibase.h) stays
// out of this header: callers see RAII objects, Money for DECIMAL/NUMERIC,
// QString (UTF-8 on the wire), Qt dates and times, QByteArray blobs and NULL.
//
// One Connection holds one current transaction, started on first use as read
// committed (record version, wait, with a lock timeout) and started again
// after every commit or rollback. Writes go through it, inside a UnitOfWork.
// Readers that must outlive the commits of others (list windows) run in a
// ReadTransaction of their own on the same attachment.

#include "global/money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

namespace fb {

// ---- errors -------------------------------------------------------------
// Base of every database error: Firebird's message, SQLCODE, GDS code and
// the SQL text that failed (empty for attach/commit).
class Error : public std::runtime_error {
public:
    Error(const QString &message, int sqlCode, long gdsCode, const QString &sql = {});
    const QString &message() const { return message_; }
    int sqlCode() const { return sqlCode_; }
    long gdsCode() const { return gdsCode_; }
    const QString &sql() const { return sql_; }

private:
    QString message_;
    int sqlCode_;
    long gdsCode_;
    QString sql_;
};
// The connection to the server or the database file is gone.
class ConnectionLost : public Error {
    using Error::Error;
};
// The connection went while a commit was on its way: the server may have
// committed or not. Nothing is known until the data is read back once
// attached again. A ConnectionLost, so that code which settles a lost
// connection by reading back catches both.
class CommitInDoubt : public ConnectionLost {
    using ConnectionLost::ConnectionLost;
};
// "Retry may help": update conflict, deadlock, lock timeout.
class RetryableError : public Error {
    using Error::Error;
};
class UpdateConflict : public RetryableError {
    using RetryableError::RetryableError;
};
class Deadlock : public RetryableError {
    using RetryableError::RetryableError;
};
class LockTimeout : public RetryableError {
    using RetryableError::RetryableError;
};
// Primary key, unique, foreign key, not null or check violated.
class ConstraintViolation : public Error {
    using Error::Error;
};
// Misuse of the layer (unknown parameter or column name, wrong type...).
class UsageError : public Error {
    using Error::Error;
};

// ---- values of named parameters ------------------------------------------
// NULL, an integer, Money, text, a date, a time or a timestamp.
class Value {
public:
    Value() = default; // NULL
    template <typename I, std::enable_if_t<std::is_integral_v<I>, int> = 0> Value(I v) : v_(qint64(v)) {}
    Value(Money v) : v_(v) {}
    Value(const QString &v) : v_(v) {}
    Value(const char16_t *v) : v_(QString::fromUtf16(v)) {}
    Value(const QDate &v) : v_(v) {}
    Value(const QTime &v) : v_(v) {}
    Value(const QDateTime &v) : v_(v) {}
    bool isNull() const { return v_.index() == 0; }

private:
    friend class Statement;
    std::variant<std::monostate, qint64, Money, QString, QDate, QTime, QDateTime> v_;
};
struct Param {
    QString name;
    Value value;
};
using Params = std::vector<Param>;

// ---- connection ---------------------------------------------------------
struct ConnectParams {
    QString database; // "/path/X.FDB" (embedded) or "host:/path/X.FDB" / "host/port:path" (server)
    QString user = QStringLiteral("SYSDBA");
    QString password = QStringLiteral("plumtrees");
    QString charset = QStringLiteral("UTF8"); // the layer reads and writes text as UTF-8: keep UTF8
    int lockTimeoutSeconds = 10; // > 0 waits that long on a locked row, 0 does not wait, < 0 waits for ever
};

class Statement;
class StatementLease;
struct Internals;

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Creates the database file (page size 4096 by default) and leaves it
    // detached. Throws on failure (existing file, bad path, refused user...).
    // `defaultCharset` (e.g. "UTF8") is the character set of columns declared
    // without one; empty leaves Firebird's default (NONE).
    static void createDatabase(const ConnectParams &params, int pageSize = 4096, const QString &defaultCharset = {});

    void attach(const ConnectParams &params);
    // Rolls back an open transaction, ends the reading transactions, drops
    // listeners and statements, detaches. Never throws.
    void detach() noexcept;
    bool isAttached() const;
    const ConnectParams &params() const { return params_; }

    // Current transaction.
    bool inTransaction() const;
    // No-op without a transaction. A connection lost during the commit
    // throws CommitInDoubt; any other failure leaves the transaction open
    // for the caller to roll back.
    void commit();
    void rollback() noexcept;  // no-op without a transaction; never throws
    bool inUnitOfWork() const; // a UnitOfWork is active on this connection

    // Prepared statements. `prepare` makes a new one, owned by the caller.
    // `cached` keeps one per SQL text for the life of the attachment (lookups
    // run at every scan) and hands it out as a lease for the caller's scope:
    //     auto q = db.cached(sql);   // q is the statement until the scope ends
    // The lease closes its cursor when it ends; while it lives, asking for
    // the same SQL again throws UsageError instead of sharing the cursor.
    std::unique_ptr<Statement> prepare(const QString &sql);
    StatementLease cached(const QString &sql);

    // The first column of the first row, through the cached statement (its
    // cursor closed again); nullopt when no row comes back or the value is
    // NULL. T: qint64, int, Money, QString, QDate, QTime or QDateTime. For SQL
    // written in the program: each text stays prepared, values go in `params`.
    //     db.value<qint64>(u"SELECT COUNT(*) FROM FENT_CS WHERE ID_FACT=:ID_FACT"_s, {{u"ID_FACT"_s, id}})
    template <typename T> std::optional<T> value(const QString &sql, const Params &params = {});

    // Executes one statement without parameters (DDL included). DDL, here
    // or through a Statement, is committed as soon as it ran (with whatever
    // else the transaction held), as isql does by default: Firebird lets
    // later statements use a new table or column only once it is committed.
    void execute(const QString &sql);
    // Runs a script: ";" ends a statement, "SET TERM x ;" changes the
    // terminator, comments and string literals are respected, "COMMIT;" commits.
    // Parameters are not parsed; isql's own commands (SET SQL DIALECT, SET
    // NAMES, SET AUTODDL...) are skipped. Stops at the first failing
    // statement and throws its error; what ran before it stays (DDL is
    // committed), the rest of the transaction is the caller's to end.
    void executeScript(const QString &script);

    // Database events: each notification reaches the thread this object
    // lives in (the UI thread) as eventReceived(name, count), count being the
    // number of posts since the previous notification. Events posted before
    // listen() are not reported.
    void listen(const QStringList &eventNames);
    void stopListening() noexcept;

    struct Impl;

signals:
    void eventReceived(const QString &name, int count);

private:
    friend struct Internals; // the files of db/firebird reach the handles through it
    std::unique_ptr<Impl> d_;
    ConnectParams params_;
};

// ---- units of work --------------------------------------------------------
// The scope of a write path: what runs while it lives belongs together and
// ends in one commit or not at all.
//
//     fb::UnitOfWork work(db);
//     ... statements ...
//     work.commit();          // or dm.CommitOrRestore(work), which reports a failure
//
// If the scope ends without commit() (an exception went through, an early
// return), everything begun inside it that is still uncommitted is rolled
// back, so that no later commit can publish half of it.
//
// The outermost unit on a connection commits the connection's transaction.
// A unit opened while another is active is nested: it stands on a savepoint,
// its commit() hands its part to the enclosing unit, and dying uncommitted
// undoes its own part only. A unit opened while the transaction is already
// open (work done outside any unit may be in it) stands on a savepoint too,
// so that its failure leaves that work as it was.
class UnitOfWork {
public:
    explicit UnitOfWork(Connection &c);
    ~UnitOfWork();
    UnitOfWork(const UnitOfWork &) = delete;
    UnitOfWork &operator=(const UnitOfWork &) = delete;

    // Outermost: commits the transaction (throws like Connection::commit;
    // the unit then rolls back when it ends). Nested: keeps its part for the
    // enclosing unit's commit.
    void commit();
    // Ends the unit keeping its part in the open transaction, for a commit
    // the caller makes itself right after (TDM::CommitOrRestore).
    void release();
    bool isNested() const { return nested_; }
    bool isActive() const { return !done_; }

private:
    void finish();
    Connection &c_;
    QString savepoint_;      // empty when the unit began the transaction itself
    quint64 generation_ = 0; // transaction the unit began in
    bool nested_ = false;
    bool done_ = false;
};

// ---- reading transactions ----------------------------------------------------
// A read-only, read-committed transaction of its own on a connection, for
// readers that keep a cursor open between user actions (list windows). It
// sees every commit as it happens, holds no lock, and never holds writers
// back; commits and rollbacks of the connection's current transaction leave
// its cursors open. Several may live on one attachment. Started by the
// constructor, ended by end() or the destructor; detaching the connection
// ends it too (restart() begins again once attached).
class ReadTransaction {
public:
    explicit ReadTransaction(Connection &c);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

    bool isActive() const;
    void end() noexcept; // closes the cursors of its statements
    void restart();      // ends it and begins a new one on the connection as attached now
    Connection &connection() const { return c_; }

    // A statement whose execute() runs in this transaction.
    std::unique_ptr<Statement> prepare(const QString &sql);

    struct Impl;

private:
    friend struct Internals;
    Connection &c_;
    std::shared_ptr<Impl> d_;
};

// ---- rows held in memory --------------------------------------------------------
// Rows of a cursor kept compactly for lists of many rows: each cell in the
// type Firebird describes, stored about as small as the value itself
// (integers in 4 or 8 bytes, DECIMAL/NUMERIC as Money, dates, times,
// timestamps, text as UTF-8 with the blanks that pad a CHAR cut off).
// Filled by Statement::fetchInto.
class RowSet {
public:
    enum class Kind : std::uint8_t { Integer, Money, Float, Date, Time, DateTime, Text, Blob };

    RowSet();
    ~RowSet();
    RowSet(const RowSet &) = delete;
    RowSet &operator=(const RowSet &) = delete;

    int columnCount() const;
    QString columnName(int column) const;
    int columnIndex(const QString &name) const; // -1 when absent; case-insensitive
    Kind kind(int column) const;
    int decimals(int column) const; // of a DECIMAL/NUMERIC column as declared

    qsizetype rowCount() const;
    bool isNull(qsizetype row, int column) const;
    // The getters convert like Statement's (getString gives "DD/MM/YYYY" for
    // a date, all the decimals of an amount...); a NULL gives the default.
    qint64 getInt(qsizetype row, int column) const;
    Money getMoney(qsizetype row, int column) const;
    QDate getDate(qsizetype row, int column) const;
    QTime getTime(qsizetype row, int column) const;
    QDateTime getDateTime(qsizetype row, int column) const;
    QString getString(qsizetype row, int column) const;
    // Whether two cells (of this set and another with the same columns) hold the same value.
    bool sameValue(qsizetype row, int column, const RowSet &other, qsizetype otherRow) const;

    // Drops the rows; the next fetch lays the columns out again.
    void clear();
    // Bytes held for the rows: row slots and text, with the blocks' spare room.
    std::size_t memoryBytes() const;

    struct Impl;

private:
    friend class Statement;
    std::unique_ptr<Impl> d_;
};

// ---- statements ---------------------------------------------------------
// SQL is given exactly as written, with named parameters (":ID_ART"). A name
// used twice is bound twice; names inside string literals and comments are
// ignored. Parameter and column names are case-insensitive.
class Statement {
public:
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    const QString &sql() const;
    QStringList parameterNames() const; // distinct, in order of first use
    // What the server says the statement is: a plain SELECT (rows through a
    // cursor; a selectable procedure may still write), DDL (committed as it
    // runs), COMMIT or ROLLBACK.
    bool returnsRows() const;
    bool isDdl() const;
    bool isTransactionEnd() const;
    // False once its attachment is gone (detached, or attached again since).
    bool isValid() const;

    Statement &setNull(const QString &name);
    Statement &setInt(const QString &name, qint64 value);
    Statement &setMoney(const QString &name, Money value);
    Statement &setString(const QString &name, const QString &value);
    Statement &setDate(const QString &name, const QDate &value);
    Statement &setTime(const QString &name, const QTime &value);
    Statement &setDateTime(const QString &name, const QDateTime &value);
    Statement &setBlob(const QString &name, const QByteArray &value);
    Statement &setValue(const QString &name, const Value &value);
    Statement &bind(const Params &params);
    void clearBindings(); // every parameter back to NULL

    // Runs the statement: in the reading transaction that prepared it, else
    // in the connection's current transaction; execute(tr) runs it in the
    // given reading transaction. For a SELECT (or a procedure with output)
    // it opens a cursor read with next(). Rows must be fetched before that
    // transaction ends: its end closes open cursors, and next() on one then
    // throws UsageError (the row already fetched stays readable).
    void execute();
    void execute(ReadTransaction &tr);
    bool next();           // false after the last row; closes the cursor
    void close() noexcept; // closes an open cursor early
    // execute() + next(): true when a first row came back.
    bool executeAndFetch();
    bool executeAndFetch(ReadTransaction &tr);
    int affectedRows() const; // rows touched by the last INSERT/UPDATE/DELETE
    bool isOpen() const;      // a cursor is open
    // Appends up to `max` rows of the open cursor to `rows` (which takes this
    // statement's columns when it holds none); returns how many came. Fewer
    // than `max`: the cursor reached its end and is closed.
    qsizetype fetchInto(RowSet &rows, qsizetype max);

    // Current row, by column name (or alias) or by index. A getter that
    // cannot give its type from a column throws UsageError.
    //  getInt: integers; decimals truncated toward zero; text holding an integer.
    //  getMoney: integers and decimals exactly (more than four decimals round
    //    half away from zero); text holding an amount; a floating column only
    //    when its shortest decimal text has at most four decimals.
    //  getString: text as UTF-8 (a CHAR column keeps its padding up to its
    //    declared length); decimals with all their decimals ("12.50");
    //    dates "DD/MM/YYYY", times "HH:MM:SS", timestamps "DD/MM/YYYY HH:MM:SS";
    //    blobs decoded as UTF-8.
    //  getDate / getTime / getDateTime: DATE, TIME, TIMESTAMP (a timestamp
    //    gives its date or time, a date gives midnight).
    //  getBlob: blob bytes, or the bytes of a text column.
    int columnCount() const;
    QString columnName(int index) const;
    int columnIndex(const QString &name) const; // -1 when absent
    bool isNull(const QString &column) const;
    bool isNull(int index) const;
    qint64 getInt(const QString &column, qint64 ifNull = 0) const;
    Money getMoney(const QString &column, Money ifNull = Money()) const; // integers and decimals
    QString getString(const QString &column) const;                      // any column as text; NULL -> empty
    QDate getDate(const QString &column) const;                          // invalid when NULL
    QTime getTime(const QString &column) const;
    QDateTime getDateTime(const QString &column) const;
    QByteArray getBlob(const QString &column) const;
    qint64 getInt(int index, qint64 ifNull = 0) const;
    Money getMoney(int index, Money ifNull = Money()) const;
    QString getString(int index) const;
    QDate getDate(int index) const;
    QTime getTime(int index) const;
    QDateTime getDateTime(int index) const;

    struct Impl;

protected:
    explicit Statement(std::shared_ptr<Impl> d);
    std::shared_ptr<Impl> d_;

private:
    friend struct Internals;
};

// A cached statement lent to one scope (Connection::cached): the statement
// itself, whose cursor closes when the scope ends, and which no one else can
// take meanwhile.
class StatementLease : public Statement {
public:
    ~StatementLease();
    StatementLease(const StatementLease &) = delete;
    StatementLease &operator=(const StatementLease &) = delete;

private:
    friend class Connection;
    explicit StatementLease(std::shared_ptr<Impl> d);
};

template <typename T> std::optional<T> Connection::value(const QString &sql, const Params &params)
{
    StatementLease q = cached(sql);
    q.bind(params);
    if (!q.executeAndFetch() || q.isNull(0))
        return std::nullopt;
    if constexpr (std::is_same_v<T, qint64>)
        return q.getInt(0);
    else if constexpr (std::is_same_v<T, int>)
        return int(q.getInt(0));
    else if constexpr (std::is_same_v<T, Money>)
        return q.getMoney(0);
    else if constexpr (std::is_same_v<T, QString>)
        return q.getString(0);
    else if constexpr (std::is_same_v<T, QDate>)
        return q.getDate(0);
    else if constexpr (std::is_same_v<T, QTime>)
        return q.getTime(0);
    else if constexpr (std::is_same_v<T, QDateTime>)
        return q.getDateTime(0);
    else
        static_assert(sizeof(T) == 0, "value<T>: qint64, int, Money, QString, QDate, QTime or QDateTime");
}

// Maps ":NAME" parameters to "?" (exposed for tests): returns the SQL with
// placeholders and, per placeholder, the upper-case name it binds.
QString MapNamedParameters(const QString &sql, std::vector<QString> *names);
// Splits a script into statements honouring "SET TERM" (exposed for tests).
QStringList SplitScript(const QString &script);

} // namespace fb
