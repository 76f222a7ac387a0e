#pragma once
// Internals of the Firebird layer: the C API handles behind Connection and
// Statement. Only the files of db/firebird include this header.

#include "db/firebird/fb.h"

#include <ibase.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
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

    // Every live statement, so that commit closes their cursors and detach
    // frees their handles before the attachment goes.
    std::vector<Statement::Impl *> statements;
    std::map<QString, std::unique_ptr<Statement>> cache;

    // Events.
    std::vector<QByteArray> eventNames; // UTF-8
    QByteArray eventBuffer;             // EPB holding the counts last seen
    ISC_LONG eventId = 0;
    quintptr sinkKey = 0; // key of this registration in the AST registry (0: none)
    bool baselineTaken = false;

    void ensureAttached(const QString &sql = {}) const;
    isc_tr_handle *transaction(); // starts one when none is open
    void closeCursors() noexcept;
    void executeImmediate(const QString &sql); // in the current transaction
    void queueEvents();
    void onEventNotification(quintptr key, const QByteArray &updated);
};

struct Statement::Impl {
    Connection::Impl *conn = nullptr;
    QString sql;     // as given
    QByteArray dsql; // with "?" placeholders, UTF-8, NUL-terminated
    isc_stmt_handle handle = 0;
    int type = 0; // isc_info_sql_stmt_*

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
};

// Prepares `sql` (named parameters mapped when asked) on the attachment.
std::unique_ptr<Statement::Impl> PrepareStatement(Connection::Impl *conn, const QString &sql, bool mapParameters);

} // namespace fb
