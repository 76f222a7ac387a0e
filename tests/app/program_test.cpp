// The real program, stopped by the system as a shutdown, a closed terminal or
// Ctrl+C would stop it.
#include "fixtures/direct_db.h"
#include "fixtures/shop.h"
#include "fixtures/temp_dir.h"
#include "fixtures/template_db.h"
#include "global/ini_file.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

// A program folder with this year's database and a vendor SAMIA (password PW).
class Till {
public:
    // The file name carries the current year, D01_MARVEK_<year>.FDB. It is copied from the
    // template database and given vendor 5, SAMIA.
    Till()
    {
        database_ = home_.file(QStringLiteral("D01_MARVEK_%1.FDB").arg(QDate::currentDate().year()));
        CopyTemplateDatabase(database_);
        DirectDb db(database_);
        InsertVendor(db, {.id = 5, .userId = "SAMIA", .nom = "BENALI", .prenom = "Samia", .password = "PW"});
    }
    // A program still running when the test ends is killed and awaited, so it cannot outlive the
    // temporary folder.
    ~Till()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished();
        }
    }

    // `login` "USER:PASSWORD" logs in; empty stays at the login window.
    void start(const QString &login)
    {
        // The program is pointed at the temporary folder with the given login and runs offscreen
        // with no display. An inherited TILO_BENCH_LOGIN is removed so the caller's environment
        // cannot change the run.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TILO_HOME"), home_.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TILO_NO_SPLASH_PAUSE"), QStringLiteral("1"));
        env.insert(QStringLiteral("TILO_TEST_LOGIN"), login);
        env.remove(QStringLiteral("TILO_BENCH_LOGIN"));
        p_.setProcessEnvironment(env);
        p_.start(QStringLiteral(TILO_BINARY), {});
    }
    bool waitFor(const QByteArray &line, int timeoutMs = 30000)
    {
        // Output is accumulated across polls because a marker may arrive split over several reads.
        // Polling also stops when the process ends, and the result is true only if the marker was
        // seen.
        const bool ended = QTest::qWaitFor(
            [&] {
                out_ += p_.readAllStandardOutput();
                return out_.contains(line) || p_.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return ended && out_.contains(line);
    }
    // Sends the signal; the milliseconds until the program ended, -1 when it did not within 5 s.
    qint64 stopWith(int signalNumber)
    {
        // The timer starts before kill, so the elapsed time covers delivery of the signal and the
        // whole shutdown.
        QElapsedTimer t;
        t.start();
        ::kill(pid_t(p_.processId()), signalNumber);
        if (!p_.waitForFinished(5000))
            return -1;
        return t.elapsed();
    }
    QProcess &process() { return p_; }
    QString errors() { return QString::fromLocal8Bit(p_.readAllStandardError()); }
    const QString &database() const { return database_; }
    QString file(const QString &name) const { return home_.file(name); }

private:
    TestDir home_;
    QString database_;
    QProcess p_;
    QByteArray out_;
};

} // namespace

TEST(ProgramStop, EachStopSignalClosesTheTillAsF2Does)
{
    // Each signal gets a fresh Till, so every run starts from an unused folder and database.
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        Till till;
        till.start(QStringLiteral("SAMIA:PW"));
        ASSERT_TRUE(till.waitFor("TILO READY")) << till.errors().toStdString();
        // An empty held-ticket file in Att lets the test check that the closing steps empty the
        // scratch folders.
        QFile held(till.file(QStringLiteral("Att/Ticket_2.tlo")));
        ASSERT_TRUE(held.open(QIODevice::WriteOnly));
        held.close();

        const qint64 ms = till.stopWith(sig);
        ASSERT_GE(ms, 0) << "still running 5 s after the signal";
        std::printf("signal %d: ended in %lld ms\n", sig, static_cast<long long>(ms));
        // The 5 s wait above only catches a hang; the shutdown itself must take under 2 s.
        EXPECT_LT(ms, 2000);
        EXPECT_EQ(till.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(till.process().exitCode(), 0) << till.errors().toStdString();

        // the closing steps ran: settings written, vendor logged off, scratch folders emptied, guard released
        IniFile ini(till.file(QStringLiteral("TILO.INI")));
        ini.load();
        EXPECT_EQ(ini.readString(QStringLiteral("PARAM"), QStringLiteral("USER_ID")), QStringLiteral("SAMIA"));
        EXPECT_FALSE(QFile::exists(till.file(QStringLiteral("Att/Ticket_2.tlo"))));
        EXPECT_FALSE(QFile::exists(till.file(QStringLiteral(".tilo.lock"))));
        DirectDb db(till.database());
        // Exactly one session row for vendor 5, and it is closed: the login opened it and the stop
        // logged it off.
        EXPECT_EQ(db.count(QStringLiteral("T_LOGGING WHERE ID_USER=5")), 1);
        EXPECT_EQ(db.count(QStringLiteral("T_LOGGING WHERE ID_USER=5 AND DATE_LOG_OFF IS NULL")), 0);
    }
}

// Where the engine's own handler used to swallow the signal.
TEST(ProgramStop, AtTheLoginWindow)
{
    // An empty login leaves the program at the login window. No vendor logs in, so no session row
    // may exist after the stop, and the lock file must still be removed.
    Till till;
    till.start(QString());
    ASSERT_TRUE(till.waitFor("TILO LOGIN")) << till.errors().toStdString();
    const qint64 ms = till.stopWith(SIGTERM);
    ASSERT_GE(ms, 0) << "still running 5 s after the signal";
    std::printf("at the login window: ended in %lld ms\n", static_cast<long long>(ms));
    EXPECT_LT(ms, 2000);
    EXPECT_EQ(till.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(till.process().exitCode(), 0) << till.errors().toStdString();
    EXPECT_FALSE(QFile::exists(till.file(QStringLiteral(".tilo.lock"))));
    DirectDb db(till.database());
    EXPECT_EQ(db.count(QStringLiteral("T_LOGGING")), 0);
}
