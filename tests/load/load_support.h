#pragma once
// Shared pieces of the load and fault tests: a shop database on a Firebird
// server, the till driver run as a separate process, and the check that the
// database holds whole tickets only, each sale once, and stock that fell by
// exactly what was sold.

#include "db/dm.h"
#include "fixtures/direct_db.h"
#include "fixtures/template_db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace load {

inline QString Password()
{
    const QString pw = qEnvironmentVariable("TILO_TEST_FB_PASSWORD");
    return pw.isEmpty() ? QStringLiteral("tilotest") : pw;
}

inline QString SourceDir()
{
    const QString dir = qEnvironmentVariable("TILO_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(TILO_SOURCE_DIR_FALLBACK) : dir;
}

// Runs a script of scripts/ and returns its exit code (output on failure in `output`).
inline int RunScript(const QString &name, const QStringList &args, QString *output = nullptr, int timeoutMs = 60000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(SourceDir() + QStringLiteral("/scripts/") + name, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        if (output)
            *output = QStringLiteral("timed out: ") + QString::fromLocal8Bit(p.readAll());
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The server the load tests use: the shared one on 3050 that the test command
// starts, or, with TILO_LOAD_SERVER_PORT set, a server of their own on that
// port (for a soak that should not weigh on the shared one).
struct TestServer {
    QString host;   // "127.0.0.1" or "127.0.0.1/PORT"
    QString folder; // where the server may open databases
    QString error;  // empty when it answers
};

inline TestServer StartTestServer()
{
    TestServer s;
    const QString port = qEnvironmentVariable("TILO_LOAD_SERVER_PORT");
    if (port.isEmpty() || port == u"3050") {
        s.host = QStringLiteral("127.0.0.1");
        s.folder = QStringLiteral("/tmp/tilo-fbserver");
        if (RunScript(QStringLiteral("firebird-server.sh"), {QStringLiteral("start")}, &s.error) == 0)
            s.error.clear();
        else if (s.error.isEmpty())
            s.error = QStringLiteral("scripts/firebird-server.sh start failed");
        return s;
    }
    s.host = QStringLiteral("127.0.0.1/") + port;
    QString folder;
    if (RunScript(QStringLiteral("firebird-own-server.sh"), {QStringLiteral("start"), port}, &s.error) != 0) {
        if (s.error.isEmpty())
            s.error = QStringLiteral("scripts/firebird-own-server.sh start failed");
        return s;
    }
    s.error.clear();
    RunScript(QStringLiteral("firebird-own-server.sh"), {QStringLiteral("data"), port}, &folder);
    s.folder = folder.trimmed();
    return s;
}

// Tests on the shared server (or the soak's own): it is started once per test
// program, and a test fails when it does not answer.
class SharedServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = StartTestServer(); }
    void SetUp() override
    {
        ASSERT_TRUE(server_.error.isEmpty()) << "Firebird server: " << server_.error.toStdString();
    }

    static inline TestServer server_;
};

// A Firebird server of the test's own (scripts/firebird-own-server.sh), for
// tests that stop and kill their server: the shared one is never touched. Its
// port is this process's, so that two test programs running at once never
// share one; `base` keeps the ports of two kinds of tests apart.
class OwnServer {
public:
    explicit OwnServer(int base) : port_(QString::number(base + QCoreApplication::applicationPid() % 2000))
    {
        ready_ = command(QStringLiteral("start"), &error_);
        QString out;
        RunScript(QStringLiteral("firebird-own-server.sh"), {QStringLiteral("data"), port_}, &out);
        folder_ = out.trimmed();
    }
    ~OwnServer() { command(QStringLiteral("clean")); }
    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;

    bool ready() const { return ready_; }
    // Why it did not start.
    std::string error() const { return "own Firebird server on " + port_.toStdString() + ": " + error_.toStdString(); }
    // Where it may open databases.
    const QString &folder() const { return folder_; }
    QString host() const { return QStringLiteral("127.0.0.1/") + port_; }

    bool start() { return command(QStringLiteral("start")); }
    bool stop() { return command(QStringLiteral("stop")); }
    bool kill() { return command(QStringLiteral("kill")); }

    // A data module's connection to one of its databases.
    DbConnectionValues values(const QString &remote) const
    {
        DbConnectionValues v;
        v.protocol = QStringLiteral("firebird-2.5");
        v.serverAddress = host();
        v.path = remote;
        v.password = Password();
        return v;
    }

private:
    bool command(const QString &what, QString *output = nullptr)
    {
        return RunScript(QStringLiteral("firebird-own-server.sh"), {what, port_}, output) == 0;
    }

    QString port_;
    QString folder_;
    QString error_;
    bool ready_ = false;
};

// Number of sales per till: small in the regular run, large in the soak.
inline int SalesPerTill(int regular)
{
    const int n = qEnvironmentVariableIntValue("TILO_LOAD_SALES");
    return n > 0 ? n : regular;
}

// A copy of the template database in a folder a server (user firebird) can
// write, reached as "host/port:path"; removed with the object.
class ServerDatabase {
public:
    ServerDatabase(const QString &folder, const QString &host)
    {
        static int n = 0;
        path_ = folder + QStringLiteral("/tilo-load-%1-%2.fdb").arg(QCoreApplication::applicationPid()).arg(++n);
        CopyTemplateDatabase(path_);
        remote_ = host + u':' + path_;
    }
    ~ServerDatabase() { QFile::remove(path_); }
    const QString &path() const { return path_; }
    const QString &remote() const { return remote_; }

private:
    QString path_;
    QString remote_;
};

// Articles 1..n with a large stock.
inline void AddArticles(DirectDb &db, int n, const QString &stock = QStringLiteral("100000"))
{
    for (int id = 1; id <= n; ++id)
        db.exec(QStringLiteral("INSERT INTO FART (ID_ART, CODE_B, DESIG, P_VENTE, TVA, P_HA, QT_ST, QTE_OUT) VALUES "
                               "(%1, '%2', 'Article n° %1 — été', 100, 0, 80, %3, 0)")
                    .arg(id)
                    .arg(1000 + id)
                    .arg(stock));
}

inline std::map<int, Money> Stock(DirectDb &db)
{
    std::map<int, Money> s;
    auto q = db.query(QStringLiteral("SELECT ID_ART, QT_ST FROM FART"));
    while (q->next())
        s[int(q->getInt(0))] = q->getMoney(1);
    return s;
}

// What the drivers said about their sales.
struct Sale {
    int lines = 0;
    std::map<int, Money> quantities;
    qint64 idFact = -1; // from DONE
    bool done = false;
    bool gaveUp = false;
};
using SaleLog = std::map<QString, Sale>;

inline void ParseDriverOutput(const QByteArray &out, SaleLog &log)
{
    for (const QByteArray &raw : out.split('\n')) {
        const QList<QByteArray> w = raw.trimmed().split(' ');
        if (w.size() >= 4 && w[0] == "SALE") {
            Sale &s = log[QString::fromUtf8(w[1])];
            s.lines = w[2].toInt();
            for (const QByteArray &pair : w[3].split(',')) {
                const QList<QByteArray> kv = pair.split(':');
                if (kv.size() == 2)
                    s.quantities[kv[0].toInt()] = Money::fromRaw(kv[1].toLongLong());
            }
        } else if (w.size() >= 3 && w[0] == "DONE") {
            Sale &s = log[QString::fromUtf8(w[1])];
            s.done = true;
            s.idFact = w[2].toLongLong();
        } else if (w.size() >= 2 && w[0] == "GAVEUP") {
            log[QString::fromUtf8(w[1])].gaveUp = true;
        }
    }
}

// The till driver as a process of its own.
class Driver {
public:
    Driver(const QString &database, const QString &tag, int sales, const QString &articles, int seed,
           const QStringList &extra = {}, bool withFaults = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (withFaults)
            env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAULT_LIBRARY));
        p_.setProcessEnvironment(env);
        p_.start(QStringLiteral(TILL_DRIVER),
                 QStringList{QStringLiteral("--db"), database, QStringLiteral("--password"), Password(),
                             QStringLiteral("--tag"), tag, QStringLiteral("--sales"), QString::number(sales),
                             QStringLiteral("--articles"), articles, QStringLiteral("--seed"), QString::number(seed),
                             QStringLiteral("--vendor"), QString::number(1 + seed % 3)} +
                     extra);
    }
    ~Driver()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished();
        }
    }
    QProcess &process() { return p_; }
    // Waits for the end; true when the driver ended by itself with code 0.
    bool finish(int timeoutMs)
    {
        if (!p_.waitForFinished(timeoutMs))
            return false;
        collect();
        return p_.exitStatus() == QProcess::NormalExit && p_.exitCode() == 0;
    }
    // Ended by a signal (the fault library or the test killed it).
    bool killed(int timeoutMs)
    {
        if (!p_.waitForFinished(timeoutMs))
            return false;
        collect();
        return p_.exitStatus() == QProcess::CrashExit;
    }
    void collect()
    {
        out_ += p_.readAllStandardOutput();
        err_ += p_.readAllStandardError();
    }
    const QByteArray &out() const { return out_; }
    const QByteArray &err() const { return err_; }

private:
    QProcess p_;
    QByteArray out_, err_;
};

// Waits until every other attachment to the database is gone. A till killed
// while its commit was on the way leaves the server to finish that commit (or
// to roll back) on its own: what the database holds is only final then.
inline bool WaitForOtherAttachmentsToEnd(DirectDb &db, int timeoutMs = 20000)
{
    return QTest::qWaitFor(
        [&] {
            db.c.commit(); // the monitoring tables are read once per transaction
            const qint64 others = db.integer(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE "
                                                            "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                                                            "MON$SYSTEM_FLAG = 0"));
            db.c.commit();
            return others == 0;
        },
        timeoutMs);
}

// The database after the tills: every ticket whole and known, each sale once,
// no line without its ticket, and the stock of each article fallen by exactly
// the quantities of the recorded tickets.
inline void ExpectWholeTickets(DirectDb &db, const SaleLog &log, const std::map<int, Money> &stockBefore)
{
    ASSERT_TRUE(WaitForOtherAttachmentsToEnd(db)) << "a killed till's attachment is still there";
    struct Line {
        int num;
        int idArt;
        Money qte, unit;
    };
    std::map<qint64, std::vector<Line>> lines;
    {
        auto q =
            db.query(QStringLiteral("SELECT ID_FACT, NUM, ID_ART, QTE, P_UNIT FROM FDET_CS ORDER BY ID_FACT, NUM"));
        while (q->next())
            lines[q->getInt(0)].push_back({int(q->getInt(1)), int(q->getInt(2)), q->getMoney(3), q->getMoney(4)});
    }
    std::map<QString, qint64> ticketOfRef;
    std::map<int, Money> sold;
    auto h = db.query(QStringLiteral("SELECT ID_FACT, NO_CHQ, MT_CHQ, MT_ESP FROM FENT_CS"));
    while (h->next()) {
        const qint64 id = h->getInt(0);
        const QString ref = h->getString(1).trimmed();
        SCOPED_TRACE(QStringLiteral("ticket %1 (%2)").arg(id).arg(ref).toStdString());
        EXPECT_FALSE(ticketOfRef.count(ref)) << "sale recorded twice: " << ref.toStdString();
        ticketOfRef[ref] = id;
        const auto sale = log.find(ref);
        ASSERT_NE(sale, log.end()) << "a ticket no till asked for";
        const std::vector<Line> &ls = lines[id];
        EXPECT_EQ(int(ls.size()), sale->second.lines) << "partial ticket";
        Money total;
        std::map<int, Money> perArticle;
        for (size_t k = 0; k < ls.size(); ++k) {
            EXPECT_EQ(ls[k].num, int(k) + 1);
            total += Money::mulTruncate(ls[k].qte, ls[k].unit, 2);
            perArticle[ls[k].idArt] += ls[k].qte;
            sold[ls[k].idArt] += ls[k].qte;
        }
        EXPECT_EQ(perArticle, sale->second.quantities);
        EXPECT_EQ(h->getMoney(2) + h->getMoney(3), total) << "payment of the ticket against its lines";
    }
    for (const auto &[id, ls] : lines) {
        const bool headed =
            std::any_of(ticketOfRef.begin(), ticketOfRef.end(), [id = id](const auto &kv) { return kv.second == id; });
        EXPECT_TRUE(ls.empty() || headed) << "lines of ticket " << id << " without their ticket";
    }
    for (const auto &[ref, sale] : log) {
        if (!sale.done)
            continue;
        ASSERT_TRUE(ticketOfRef.count(ref)) << "sale reported recorded but missing: " << ref.toStdString();
        EXPECT_EQ(ticketOfRef.at(ref), sale.idFact) << ref.toStdString();
    }
    const std::map<int, Money> after = Stock(db);
    for (const auto &[id, before] : stockBefore) {
        const Money fell = before - after.at(id);
        EXPECT_EQ(fell, sold.count(id) ? sold.at(id) : Money()) << "stock of article " << id;
    }
}

} // namespace load
