#pragma once
// Our small layer over the Firebird client library. The C API (ibase.h) stays
// out of this header: callers see RAII objects, Money for DECIMAL/NUMERIC,
// QString (UTF-8 on the wire), Qt dates and times, QByteArray blobs and NULL.
//
// One Connection holds one current transaction, started on first use as read
// committed (record version, wait, with a lock timeout) and started again
// after every commit or rollback.

#include "global/money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

#include <memory>
#include <optional>
#include <stdexcept>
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

// ---- connection ---------------------------------------------------------
struct ConnectParams {
    QString database; // "/path/X.FDB" (embedded) or "host:/path/X.FDB" / "host/port:path" (server)
    QString user = QStringLiteral("SYSDBA");
    QString password = QStringLiteral("plumtrees");
    QString charset = QStringLiteral("UTF8"); // the layer reads and writes text as UTF-8: keep UTF8
    int lockTimeoutSeconds = 10; // > 0 waits that long on a locked row, 0 does not wait, < 0 waits for ever
};

class Statement;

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
    // Rolls back an open transaction, drops listeners and statements, detaches. Never throws.
    void detach() noexcept;
    bool isAttached() const;
    const ConnectParams &params() const { return params_; }

    // Current transaction.
    bool inTransaction() const;
    void commit();            // no-op without a transaction
    void rollback() noexcept; // no-op without a transaction; never throws

    // Prepared statements. `prepare` makes a new one; `cached` keeps one per
    // SQL text for the life of the attachment (lookups run at every scan).
    // The returned reference stays valid until detach().
    std::unique_ptr<Statement> prepare(const QString &sql);
    Statement &cached(const QString &sql);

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

    // Opaque handles for code inside db/firebird only.
    struct Impl;
    Impl *impl() const { return d_.get(); }

signals:
    void eventReceived(const QString &name, int count);

private:
    std::unique_ptr<Impl> d_;
    ConnectParams params_;
};

// A savepoint-backed unit of work: statements run between construction and
// release() belong together. If the object dies without release() (an
// exception went through), what they did is rolled back, so a later commit
// can never publish half of it. release() does not commit.
class UnitOfWork {
public:
    explicit UnitOfWork(Connection &c);
    ~UnitOfWork();
    UnitOfWork(const UnitOfWork &) = delete;
    UnitOfWork &operator=(const UnitOfWork &) = delete;
    void release();

private:
    Connection &c_;
    QString name_;
    quint64 generation_ = 0; // transaction the savepoint belongs to
    bool done_ = false;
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

    Statement &setNull(const QString &name);
    Statement &setInt(const QString &name, qint64 value);
    Statement &setMoney(const QString &name, Money value);
    Statement &setString(const QString &name, const QString &value);
    Statement &setDate(const QString &name, const QDate &value);
    Statement &setTime(const QString &name, const QTime &value);
    Statement &setDateTime(const QString &name, const QDateTime &value);
    Statement &setBlob(const QString &name, const QByteArray &value);
    void clearBindings(); // every parameter back to NULL

    // Runs the statement in the connection's current transaction. For a
    // SELECT (or a procedure with output) it opens a cursor read with next().
    // Rows must be fetched before the transaction ends: commit() and
    // rollback() close open cursors, and next() on one then throws UsageError
    // (the row already fetched stays readable).
    void execute();
    bool next();           // false after the last row; closes the cursor
    void close() noexcept; // closes an open cursor early
    // execute() + next(): true when a first row came back.
    bool executeAndFetch();
    int affectedRows() const; // rows touched by the last INSERT/UPDATE/DELETE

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

    struct Impl;

private:
    friend class Connection;
    explicit Statement(std::unique_ptr<Impl> d);
    std::unique_ptr<Impl> d_;
};

// Maps ":NAME" parameters to "?" (exposed for tests): returns the SQL with
// placeholders and, per placeholder, the upper-case name it binds.
QString MapNamedParameters(const QString &sql, std::vector<QString> *names);
// Splits a script into statements honouring "SET TERM" (exposed for tests).
QStringList SplitScript(const QString &script);

} // namespace fb
