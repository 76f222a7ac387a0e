#pragma once
// Internals of the Firebird layer: the C API handles behind Connection and
// Statement. Only the files of db/firebird include this header.

#include "db/firebird/fb.h"

#include <ibase.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace fb {

// Status vector of one API call.
struct Status {
    ISC_STATUS vector[ISC_STATUS_LENGTH] = {};
    ISC_STATUS *operator&() { return vector; }
    bool failed() const { return vector[0] == 1 && vector[1] != 0; }
};

// Throws the Error subclass that fits the status vector.
[[noreturn]] void ThrowStatus(const Status &st, const QString &sql = {});
[[noreturn]] void ThrowUsage(const QString &message, const QString &sql = {});

// Heap XSQLDA with room for n variables.
class Sqlda {
public:
    explicit Sqlda(int n = 1) { resize(n); }
    void resize(int n);
    XSQLDA *get() { return reinterpret_cast<XSQLDA *>(mem_.data()); }
    const XSQLDA *get() const { return reinterpret_cast<const XSQLDA *>(mem_.data()); }
    XSQLVAR &var(int i) { return get()->sqlvar[i]; }
    const XSQLVAR &var(int i) const { return get()->sqlvar[i]; }
    int count() const { return get()->sqld; }

private:
    std::vector<std::uint64_t> mem_; // 8-byte aligned storage
};

struct Connection::Impl {
    Connection *q = nullptr;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    int lockTimeout = 10;
    int savepointCounter = 0;
    quint64 generation = 0; // transactions started so far
    int activeUnits = 0;    // units of work begun and not yet finished

    // Every live statement, so that the end of a transaction closes their
    // cursors and detach frees their handles before the attachment goes.
    std::vector<Statement::Impl *> statements;
    std::map<QString, std::shared_ptr<Statement::Impl>> cache;
    // Reading transactions begun on this attachment, ended by detach.
    std::vector<ReadTransaction::Impl *> readers;

    // Events.
    std::vector<QByteArray> eventNames; // UTF-8
    QByteArray eventBuffer;             // EPB holding the counts last seen
    ISC_LONG eventId = 0;
    quintptr sinkKey = 0; // key of this registration in the AST registry (0: none)
    bool baselineTaken = false;

    void ensureAttached(const QString &sql = {}) const;
    isc_tr_handle *transaction(); // starts one when none is open
    // Closes the cursors open in a transaction (nullptr: the current one).
    void closeCursors(ReadTransaction::Impl *in) noexcept;
    void executeImmediate(const QString &sql); // in the current transaction
    void queueEvents();
    void onEventNotification(quintptr key, const QByteArray &updated);
};

struct ReadTransaction::Impl {
    Connection::Impl *conn = nullptr; // null once ended by detach
    isc_tr_handle tr = 0;
    void begin();
    void end() noexcept;
};

struct Statement::Impl {
    Connection::Impl *conn = nullptr;
    QString sql;     // as given
    QByteArray dsql; // with "?" placeholders, UTF-8, NUL-terminated
    isc_stmt_handle handle = 0;
    int type = 0;                                       // isc_info_sql_stmt_*
    std::shared_ptr<ReadTransaction::Impl> boundReader; // execute() runs there when set
    ReadTransaction::Impl *cursorReader = nullptr;      // transaction of the open cursor (null: the current one)
    bool leased = false;                                // a cached statement lent to a scope

    // Input: one slot per placeholder; a name lists the positions it binds.
    struct Param {
        QString name;
        std::vector<int> positions;
    };
    std::vector<Param> params;
    struct Slot {
        short describedType = 0; // without the null bit
        short describedScale = 0;
        short describedSubType = 0;
        short describedLen = 0;
        short ind = -1;
        std::vector<char> buf;
        bool blobPending = false; // blobData goes into a new blob at execute()
        QByteArray blobData;
        ISC_QUAD blobId{};
    };
    std::vector<Slot> inputs;
    Sqlda in{1};

    // Output.
    Sqlda out{1};
    std::vector<char> outBuf;
    std::vector<short> outInd;
    std::vector<QString> columnNames;

    bool cursorOpen = false;
    bool singletonPending = false; // EXECUTE PROCEDURE output not yet read by next()
    bool hasRow = false;
    bool closedByCommit = false;

    ~Impl();
    void release() noexcept; // frees the server handle; keeps the object usable as "detached"
    void closeCursor() noexcept;
    // Transaction of the cursor just fetched from (blobs are read there).
    isc_tr_handle *cursorTransaction();
};

// Reaches the handles behind the public classes, for the files of db/firebird.
struct Internals {
    static Connection::Impl *of(Connection &c) { return c.d_.get(); }
    static Statement::Impl *of(Statement &s) { return s.d_.get(); }
    static ReadTransaction::Impl *of(ReadTransaction &t) { return t.d_.get(); }
    static std::unique_ptr<Statement> make(std::shared_ptr<Statement::Impl> d)
    {
        return std::unique_ptr<Statement>(new Statement(std::move(d)));
    }
};

// Prepares `sql` (named parameters mapped when asked) on the attachment, in
// `tr` (the current transaction when null).
std::shared_ptr<Statement::Impl> PrepareStatement(Connection::Impl *conn, const QString &sql, bool mapParameters,
                                                  isc_tr_handle *tr = nullptr);

} // namespace fb
