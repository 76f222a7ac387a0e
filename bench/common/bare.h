#pragma once
// The floor of every benchmark: the same SQL driven through bare fbclient
// calls, with parameter and column buffers shaped as Firebird describes them,
// so that neither side converts anything it does not have to.

#include <ibase.h>

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bare {

struct Check {
    ISC_STATUS st[ISC_STATUS_LENGTH] = {};
    void operator()(ISC_STATUS rc, const std::string &what);
};

// An attachment with one read-committed transaction, as the layer starts it:
// read-write with a lock time-out for the connection's current transaction,
// or read-only as the layer's reading transactions (lists).
class Db {
public:
    enum class Kind { ReadWrite, ReadOnly };
    explicit Db(const QString &path, const QString &user = QStringLiteral("SYSDBA"),
                const QString &password = QStringLiteral("plumtrees"), Kind kind = Kind::ReadWrite);
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    isc_db_handle *handle() { return &db_; }
    isc_tr_handle *tr(); // starts one when none is open
    void commit();
    void rollback();
    // Runs one statement without parameters (execute immediate).
    void immediate(const QByteArray &sql);
    Check ck;

private:
    isc_db_handle db_ = 0;
    isc_tr_handle tr_ = 0;
    Kind kind_;
};

// A prepared statement with described input and output buffers.
class Stmt {
public:
    Stmt(Db &db, const QByteArray &sqlWithPlaceholders);
    ~Stmt();
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    int inputCount() const { return in_->sqld; }
    int outputCount() const { return out_->sqld; }
    bool isSelect() const { return select_; }

    void setNull(int i);
    void setInt(int i, std::int64_t v); // integer columns; decimals get v at their scale (v x 10^-scale)
    void setAmount(int i, std::int64_t tenThousandths);
    void setText(int i, const QByteArray &utf8);
    void setDate(int i, const QDate &d);
    void setTime(int i, const QTime &t);
    // A raw parameter as a trace recorded it (same type, scale and bytes).
    void setRaw(int i, short type, short scale, short subType, short len, bool isNull, const QByteArray &data);

    // SELECT: opens the cursor; next() fetches into the buffers.
    void execute();
    bool next();
    void close();
    // Executes and reads at most one row (the cursor is closed again).
    bool fetchOne();
    // Reads the whole result (start-up queries read every row).
    int fetchAll();
    // Raw column bytes, for DoNotOptimize.
    const char *column(int i) const { return out_->sqlvar[i].sqldata; }
    bool isNull(int i) const { return outInd_[std::size_t(i)] < 0; }
    // An integer column as Firebird returned it (SMALLINT, INTEGER or BIGINT).
    std::int64_t intColumn(int i) const;

private:
    Db &db_;
    isc_stmt_handle h_ = 0;
    std::vector<std::uint64_t> inMem_, outMem_;
    XSQLDA *in_ = nullptr, *out_ = nullptr;
    std::vector<std::vector<char>> inBuf_, outBuf_;
    std::vector<short> inInd_, outInd_;
    bool select_ = false;
    bool open_ = false;
};

// SQL as the layer sends it: named parameters turned into "?"; `names` gets,
// per placeholder, the name it binds.
QByteArray Positional(const QString &sqlWithNames, std::vector<QString> *names = nullptr);

} // namespace bare
