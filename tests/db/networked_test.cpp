// The data module on a Firebird server reached over loopback, as tills share
// one database. The test starts the server itself when it is not running.

#include "db/dm_support.h"
#include "users/session_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// Holds both the test database files and the connection's work directory, so the server process
// can open the files the test creates.
const QString kServerFolder = u"/tmp/tilo-fbserver/"_s;

QString serverPassword()
{
    // Falls back to a fixed test password when the variable is unset or empty.
    const QString pw = qEnvironmentVariable("TILO_TEST_FB_PASSWORD");
    return pw.isEmpty() ? u"tilotest"_s : pw;
}

class Networked : public ::testing::Test {
protected:
    // Runs the server start script once for the whole suite, waiting at most 60 seconds. The
    // script is found under TILO_SOURCE_DIR, or under the current directory when that variable is
    // unset.
    static void SetUpTestSuite()
    {
        QProcess start;
        start.start(qEnvironmentVariable("TILO_SOURCE_DIR", QDir::currentPath()) + u"/scripts/firebird-server.sh"_s,
                    {u"start"_s});
        // The server counts as ready only if the script finished in time, exited normally and
        // returned 0.
        serverReady_ =
            start.waitForFinished(60000) && start.exitStatus() == QProcess::NormalExit && start.exitCode() == 0;
        if (!serverReady_)
            serverError_ = QString::fromLocal8Bit(start.readAllStandardError() + start.readAllStandardOutput());
    }

    void SetUp() override
    {
        // When the server is not ready, every test fails here with the script's output instead of
        // failing later on a connection error.
        ASSERT_TRUE(serverReady_) << "Firebird server on 127.0.0.1:3050: " << serverError_.toStdString();
        // The server runs as user firebird: the file lives in its folder and everyone may write it.
        static int n = 0;
        // The process id and a per-process counter give each test its own file, so tests and
        // parallel runs never share one.
        file_ = kServerFolder + u"tilo-db-test-%1-%2.fdb"_s.arg(QCoreApplication::applicationPid()).arg(++n);
        CopyTemplateDatabase(file_);
        // Vendor 3 is the user the first test logs on and the remote manager then forces off.
        identity_.idVendor = 3;
        identity_.role = Role::Vendor;
    }
    void TearDown() override
    {
        // The data module is destroyed before the file is removed, so its connection is gone
        // first.
        dm_.reset();
        QFile::remove(file_);
    }

    // Builds connection values for the test's file. The path takes the form address:file, so the
    // file is opened through the server rather than directly.
    DbConnectionValues values(const QString &password) const
    {
        DbConnectionValues v;
        v.protocol = u"firebird-2.5"_s;
        v.serverAddress = u"127.0.0.1"_s;
        v.path = v.serverAddress + u':' + file_;
        v.workDir = kServerFolder;
        v.password = password;
        return v;
    }

    static bool serverReady_;
    static QString serverError_;
    ScriptedResponder responder_;
    Identity identity_;
    QString file_;
    std::unique_ptr<TDM> dm_;
};
bool Networked::serverReady_ = false;
QString Networked::serverError_;

TEST_F(Networked, ConnectsThroughTheServerAndHearsItsEvents)
{
    // The third argument is read back below as FDOS.STATUT, and the fourth as T_LOGGING.ADR_IP of
    // the logged-on vendor.
    dm_ = std::make_unique<TDM>(values(serverPassword()), identity_, u"TILO"_s, u"10.0.0.7"_s);
    // On failure, all messages the module showed are joined into the assertion output.
    ASSERT_TRUE(dm_->ConnectDatabase()) << responder_.texts().join(u'|').toStdString();
    EXPECT_TRUE(responder_.messages().empty());
    EXPECT_TRUE(SessionLog(*dm_).LogOn(3));
    EXPECT_TRUE(SessionLog(*dm_).IsLoggedOnToday(3));

    // A manager at another till forces this vendor off.
    fb::ConnectParams other;
    other.database = u"127.0.0.1:"_s + file_;
    other.password = serverPassword();
    fb::Connection manager;
    manager.attach(other);
    auto fdos = manager.prepare(u"SELECT STATUT, RC FROM FDOS"_s);
    ASSERT_TRUE(fdos->executeAndFetch());
    EXPECT_EQ(fdos->getString(0), u"TILO"_s);
    EXPECT_EQ(fdos->getString(1), u"R.C : "_s);
    // Each prepared statement is released before the next step and before detach.
    fdos.reset();
    auto adr = manager.prepare(u"SELECT ADR_IP FROM T_LOGGING WHERE ID_USER = 3"_s);
    ASSERT_TRUE(adr->executeAndFetch());
    EXPECT_EQ(adr->getString(0), u"10.0.0.7"_s);
    adr.reset();

    // The spy is attached before the insert, so the signal cannot be emitted before it is being
    // watched.
    QSignalSpy disconnects(dm_.get(), &TDM::disconnectRequested);
    manager.execute(u"INSERT INTO T_LOG_OFF (ID_USER, ID_USER_LOGGED_OFF, PGM) VALUES (1, 3, 'C')"_s);
    // Only after this commit can the module react: it must emit disconnectRequested within 10
    // seconds and show the warning.
    manager.commit();
    ASSERT_TRUE(disconnects.wait(10000));
    EXPECT_TRUE(responder_.saw(u"YOU WILL BE DISCONNECTED !"_s));
    EXPECT_TRUE(SessionLog(*dm_).LogOff(3));
    // After the vendor logs off, T_LOG_OFF holds no rows.
    auto left = manager.prepare(u"SELECT COUNT(*) FROM T_LOG_OFF"_s);
    ASSERT_TRUE(left->executeAndFetch());
    EXPECT_EQ(left->getInt(0), 0);
    left.reset();
    manager.detach();
}

TEST_F(Networked, FailuresGiveTheFrenchMessage)
{
    struct Case {
        const char *name;
        QString password;
        QString path;
    };
    // The first case keeps the test's own file path and the second replaces it; both are expected
    // to fail with one message.
    const Case cases[] = {
        {"wrong password", u"not-the-password"_s, QString()},
        // on a server a missing database is never created
        {"missing database", serverPassword(),
         kServerFolder + u"tilo-missing-%1.fdb"_s.arg(QCoreApplication::applicationPid())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        responder_.clear();
        DbConnectionValues v = values(c.password);
        // An empty path in a case means the default file from values is kept.
        if (!c.path.isEmpty())
            v.path = v.serverAddress + u':' + c.path;
        TDM dm(v, identity_);
        EXPECT_FALSE(dm.ConnectDatabase());
        EXPECT_FALSE(dm.isConnected());
        ASSERT_EQ(responder_.messages().size(), 1u) << responder_.texts().join(u'|').toStdString();
        // The message is the fixed French text, a carriage return, the path, another carriage
        // return, and then the driver's error. Only this prefix and the presence of more text are
        // checked.
        const QString prefix = u"Connexion à la base de données impossible :\r"_s + v.path + u'\r';
        EXPECT_TRUE(responder_.messages()[0].text.startsWith(prefix)) << responder_.messages()[0].text.toStdString();
        EXPECT_GT(responder_.messages()[0].text.size(), prefix.size());
        if (!c.path.isEmpty()) {
            // The failed connection must not leave a file at the missing path.
            EXPECT_FALSE(QFile::exists(c.path));
        }
    }
}

} // namespace
