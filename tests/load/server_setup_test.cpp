// The machine of a shop's data made by scripts/server-setup.sh, here as a
// server instance of the test's own (own port, configuration folder and data
// folder; the packaged server and the shared test server are left alone): run
// twice, a shop database made on it with "tilo --create-database", two tills
// selling through it, and what a till says of a database that is missing or
// empty there.

#include "db/connect_rules.h"
#include "db/dm.h"
#include "db/firebird/fb.h"
#include "db/new_database.h"
#include "fixtures/direct_db.h"
#include "fixtures/scripted_responder.h"
#include "fixtures/shop.h"
#include "global/identity.h"
#include "load_support.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Holds a quote so that the quoting of the setup script and of TILO.INI are both exercised; it
// travels only through environments and the file each till reads.
const QString kPassword = u"Srv-24'pw"_s; // a quote, as a shop may type one

// The outcome of a child process; code stays -1 when the process did not end normally, as after a
// timeout and kill.
struct ScriptRun {
    int code = -1;
    QString output;
};

// Both setup runs happen once per test program, before any test, and every test fails in SetUp
// when either run failed; all tests share this one instance and its data folder.
class ServerSetup : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The port follows the process id so that two programs running at once get different
        // instances: pid 123456 gives 123456 % 2000 = 1456, so port 36456 and base
        // /tmp/tilo-setup-36456.
        port_ = QString::number(35000 + QCoreApplication::applicationPid() % 2000);
        base_ = u"/tmp/tilo-setup-"_s + port_;
        // Leftovers of an earlier run with the same port are removed, since the first run must
        // find nothing and report each thing it made.
        QDir(base_).removeRecursively();
        QDir().mkpath(base_);
        // the server runs as user firebird: it must reach the data folder
        QFile::setPermissions(base_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                         QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                         QFileDevice::ExeGroup);
        // The second run repeats the first exactly; the tests expect it to find everything already
        // in place.
        first_ = setup(kPassword, {u"--create"_s, u"SHOP.FDB"_s});
        // Snapshot between the two runs, against which later runs must leave firebird.conf byte
        // for byte the same.
        confAfterFirst_ = readConf();
        second_ = setup(kPassword, {u"--create"_s, u"SHOP.FDB"_s});
    }
    static void TearDownTestSuite()
    {
        // A non-empty action replaces the extra arguments, so this call passes only --stop after
        // the common options.
        setup(kPassword, {}, {u"--stop"_s});
        QDir(base_).removeRecursively();
    }

    // scripts/server-setup.sh on this test's own instance; the password in its environment only.
    static ScriptRun setup(const QString &password, const QStringList &extra, const QStringList &action = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TILO_SYSDBA_PASSWORD"_s, password);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        // With standard input on the null device the script never waits on a prompt, and it knows
        // nobody reads its output on a terminal.
        p.setStandardInputFile(QProcess::nullDevice());
        const QStringList args =
            QStringList{u"--port"_s, port_,       u"--root"_s,    root(),      u"--data"_s,
                        data(),      u"--bind"_s, u"127.0.0.1"_s, u"--tilo"_s, QStringLiteral(TILO_BINARY)} +
            (action.isEmpty() ? extra : action);
        p.start(load::SourceDir() + u"/scripts/server-setup.sh"_s, args);
        ScriptRun r;
        // After the 180 s timeout the script is killed; its exit status is then a crash, so code
        // is -1 and the output read so far is kept.
        if (!p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished();
        }
        // UTF-8, since the script's messages are in French with accents.
        r.output = QString::fromUtf8(p.readAll());
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return r;
    }
    static QString root() { return base_ + u"/root"_s; }
    static QString data() { return base_ + u"/data"_s; }
    static QString host() { return u"127.0.0.1/"_s + port_; }
    static QString remote(const QString &file) { return host() + u':' + data() + u'/' + file; }
    static QByteArray readConf()
    {
        QFile f(root() + u"/firebird.conf"_s);
        // An unreadable or missing file reads as an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // "tilo --create-database TARGET" with the password from the environment.
    static ScriptRun createDatabase(const QString &target, const QString &password = kPassword)
    {
        // TILO_HOME points at a fresh folder that is removed when this function returns.
        QTemporaryDir home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TILO_HOME"_s, home.path());
        // The Firebird client takes its default user and password from ISC_USER and ISC_PASSWORD.
        env.insert(u"ISC_USER"_s, u"SYSDBA"_s);
        env.insert(u"ISC_PASSWORD"_s, password);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(TILO_BINARY), {u"--create-database"_s, target});
        ScriptRun r;
        p.waitForFinished(120000);
        r.output = QString::fromUtf8(p.readAll());
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return r;
    }

    void SetUp() override
    {
        ASSERT_EQ(first_.code, 0) << first_.output.toStdString();
        ASSERT_EQ(second_.code, 0) << second_.output.toStdString();
    }

    static inline QString port_, base_;
    static inline ScriptRun first_, second_;
    static inline QByteArray confAfterFirst_;
};

TEST_F(ServerSetup, TheSecondRunChangesNothingAndSaysSo)
{
    // Each phrase stands for one change the first run must report making.
    for (const QString &made :
         {u"mot de passe SYSDBA changé"_s, u"firebird.conf : WireCrypt = Required"_s,
          u"firebird.conf : AuthServer = Srp"_s, u"dossier des données créé"_s, u"Base de données créée"_s})
        EXPECT_TRUE(first_.output.contains(made)) << made.toStdString() << "\n" << first_.output.toStdString();
    // The second run must report no change, print no list of changes, and say the database already
    // exists.
    EXPECT_TRUE(second_.output.contains(u"Rien n'a changé"_s)) << second_.output.toStdString();
    EXPECT_FALSE(second_.output.contains(u"Modifications"_s)) << second_.output.toStdString();
    EXPECT_TRUE(second_.output.contains(u"existe déjà"_s)) << second_.output.toStdString();
    EXPECT_EQ(readConf(), confAfterFirst_);
    EXPECT_EQ(QFileInfo(data()).owner(), u"firebird"_s);

    // what each till needs, the password never printed when nobody reads it on a terminal
    for (const QString &line :
         {u"SERVER=1"_s, u"IP_ADR="_s, u"DB_PATH="_s + data() + u"/SHOP.FDB"_s, u"DB_USER=SYSDBA"_s, u"DB_PASSWORD="_s})
        EXPECT_TRUE(second_.output.contains(line)) << line.toStdString();
    // The whole password and its part before the quote are both checked, so a copy cut at the
    // quote is caught too.
    EXPECT_FALSE(second_.output.contains(kPassword));
    EXPECT_FALSE(second_.output.contains(u"Srv-24"_s));
}

TEST_F(ServerSetup, TheServerRequiresEncryptionAndSrp)
{
    DirectDb db(remote(u"SHOP.FDB"_s), kPassword);
    // Both values are read for the test's own attachment, so they show what this connection
    // negotiated.
    EXPECT_EQ(db.text(u"SELECT RDB$GET_CONTEXT('SYSTEM', 'WIRE_ENCRYPTED') FROM RDB$DATABASE"_s), u"TRUE"_s);
    EXPECT_EQ(db.text(u"SELECT TRIM(MON$AUTH_METHOD) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = "
                      "CURRENT_CONNECTION"_s),
              u"Srp"_s);
}

// A new password on a running server: only that changes, the old one stops working.
TEST_F(ServerSetup, ANewPasswordIsTheOnlyChange)
{
    const QString other = u"autre-mot"_s;
    // An empty extra list makes a run with only the new password and no --create.
    const ScriptRun changed = setup(other, {});
    ASSERT_EQ(changed.code, 0) << changed.output.toStdString();
    EXPECT_TRUE(changed.output.contains(u"mot de passe SYSDBA changé"_s)) << changed.output.toStdString();
    EXPECT_FALSE(changed.output.contains(u"firebird.conf"_s)) << changed.output.toStdString();
    EXPECT_EQ(readConf(), confAfterFirst_);
    EXPECT_NO_THROW(DirectDb(remote(u"SHOP.FDB"_s), other));
    // The old password must now be refused with an fb::Error.
    EXPECT_THROW(DirectDb(remote(u"SHOP.FDB"_s), kPassword), fb::Error);

    // The first password is set back so the tests that follow can still connect with kPassword.
    const ScriptRun back = setup(kPassword, {});
    ASSERT_EQ(back.code, 0) << back.output.toStdString();
    EXPECT_NO_THROW(DirectDb(remote(u"SHOP.FDB"_s), kPassword));
}

// The database made through the server is the one a first local start makes:
// both pass the schema tests.
TEST_F(ServerSetup, TheCreatedDatabasePassesTheSchemaTests)
{
    // A local file path with no host, made by the same command as the server database.
    const QString local = base_ + u"/local/SHOP.FDB"_s;
    const ScriptRun made = createDatabase(local);
    ASSERT_EQ(made.code, 0) << made.output.toStdString();
    for (const auto &[database, password] :
         {std::pair{remote(u"SHOP.FDB"_s), kPassword}, std::pair{local, kPassword}}) {
        SCOPED_TRACE(database.toStdString());
        QProcess schema;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TILO_SCHEMA_DATABASE"_s, database);
        env.insert(u"TILO_SCHEMA_PASSWORD"_s, password);
        schema.setProcessEnvironment(env);
        schema.setProcessChannelMode(QProcess::MergedChannels);
        // The database test program runs only its Schema tests, pointed at each database through
        // the environment.
        schema.start(QStringLiteral(TEST_DB_BINARY), {u"--gtest_filter=Schema.*"_s});
        ASSERT_TRUE(schema.waitForFinished(120000));
        const QString out = QString::fromUtf8(schema.readAll());
        EXPECT_EQ(schema.exitCode(), 0) << out.toStdString();
        // A filter that matched no test would also exit with 0, so one named test must be seen
        // passing.
        EXPECT_TRUE(out.contains(u"[       OK ] Schema.PrimaryKeysAndIndices"_s)) << out.toStdString();

        DirectDb db(database, password);
        // A new shop database holds exactly one FDOS row with its default RC text.
        EXPECT_EQ(db.count(u"FDOS"_s), 1);
        EXPECT_EQ(db.text(u"SELECT TRIM(RC) FROM FDOS"_s), u"R.C :"_s);
    }
}

TEST_F(ServerSetup, CreatingRefusesWhatExistsAndWhatItCannotReach)
{
    {
        DirectDb db(remote(u"SHOP.FDB"_s), kPassword);
        // A mark on the existing shop that the refused creation must not overwrite.
        db.exec(u"UPDATE FDOS SET LIB1 = 'Gardée'"_s);
    }
    struct Case {
        const char *what;
        QString target;
        QString password;
        QString says;
    };
    // Wrong password and no server are matched by a fragment of the message: the word "password"
    // and the host respectively.
    const Case cases[] = {
        {"an existing shop", remote(u"SHOP.FDB"_s), kPassword, DatabaseExistsMessage(remote(u"SHOP.FDB"_s))},
        {"a wrong password", remote(u"NEW.FDB"_s), u"faux"_s, u"password"_s},
        {"no server there", u"127.0.0.1/1:"_s + data() + u"/NEW.FDB"_s, kPassword, u"127.0.0.1"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptRun r = createDatabase(c.target, c.password);
        EXPECT_EQ(r.code, 1) << r.output.toStdString();
        // The expected text is searched with each \r turned into \n.
        EXPECT_TRUE(r.output.contains(QString(c.says).replace(u'\r', u'\n'))) << r.output.toStdString();
    }
    // Neither failing case may leave a file behind.
    EXPECT_FALSE(QFile::exists(data() + u"/NEW.FDB"_s));
    DirectDb db(remote(u"SHOP.FDB"_s), kPassword);
    EXPECT_EQ(db.text(u"SELECT TRIM(LIB1) FROM FDOS"_s), u"Gardée"_s);
}

// A till in networked mode never makes a database: it says what is wrong and how to mend it.
TEST_F(ServerSetup, AMissingOrEmptyDatabaseIsToldAndLeftAsItIs)
{
    const QString empty = data() + u"/EMPTY.FDB"_s;
    fb::ConnectParams params;
    params.database = remote(u"EMPTY.FDB"_s);
    params.password = kPassword;
    // A real database with no tables (4096-byte pages, UTF8) is the "empty" case.
    fb::Connection::createDatabase(params, 4096, u"UTF8"_s);

    struct Case {
        const char *what;
        QString file;
        QString says;
        // Missing gives the same words as the connection attempt; empty gives kNotAShopDatabase.
        QString tested; // by "Tester" of the connection dialog
    };
    const Case cases[] = {
        {"missing", u"MISSING.FDB"_s, DatabaseMissingMessage(remote(u"MISSING.FDB"_s)),
         DatabaseMissingMessage(remote(u"MISSING.FDB"_s))},
        {"empty", u"EMPTY.FDB"_s, DatabaseNotInitialisedMessage(remote(u"EMPTY.FDB"_s)), kNotAShopDatabase},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedResponder responder;
        Identity nobody;
        DbConnectionValues values;
        values.protocol = u"firebird-2.5"_s;
        values.serverAddress = host();
        values.path = remote(c.file);
        values.workDir = data() + u'/';
        values.password = kPassword;
        TDM dm(values, nobody);
        bool dialogOpened = false;
        // Opening the dialog is recorded and it reports cancel, so the connection attempt must
        // fail.
        dm.connectionDialog = [&] {
            dialogOpened = true;
            return false;
        };
        EXPECT_FALSE(dm.ConnectDatabase());
        EXPECT_TRUE(dialogOpened);
        // Exactly one message is recorded, and it names the command that mends the case.
        EXPECT_EQ(responder.texts(), QStringList{c.says});
        EXPECT_TRUE(c.says.contains(u"tilo --create-database "_s + remote(c.file)));

        // without the dialog, the same words
        ScriptedResponder plain;
        // Without connectionDialog set, exactly one message is still expected, containing the same
        // words.
        TDM bare(values, nobody);
        EXPECT_FALSE(bare.ConnectDatabase());
        ASSERT_EQ(plain.texts().size(), 1);
        EXPECT_TRUE(plain.texts().front().contains(c.says));
        EXPECT_EQ(ProbeDatabase(values), c.tested);
    }
    // Neither the data module nor the probe created the missing database.
    EXPECT_FALSE(QFile::exists(data() + u"/MISSING.FDB"_s));
    DirectDb db(remote(u"EMPTY.FDB"_s), kPassword);
    EXPECT_EQ(db.integer(u"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"_s), 0);
    // The attachment is detached before the file is removed.
    db.c.detach();
    QFile::remove(empty);
}

// Two tills (the program itself) pointed at the server by their TILO.INI, each
// selling the same article: every sale once, the stock exact.
TEST_F(ServerSetup, TwoTillsSellTheSameArticleThroughTheServer)
{
    const ScriptRun made = createDatabase(remote(u"TILLS.FDB"_s));
    ASSERT_EQ(made.code, 0) << made.output.toStdString();
    {
        DirectDb db(remote(u"TILLS.FDB"_s), kPassword);
        // Vendors 5 and 6 let each till's tickets be counted apart.
        InsertVendor(db, {.id = 5, .userId = "SAMIA", .nom = "BENALI", .prenom = "Samia", .password = "PW"});
        InsertVendor(db, {.id = 6, .userId = "KARIM", .nom = "HADDAD", .prenom = "Karim", .password = "PW"});
        // One article with stock 500; AddArticles gives it code 1001.
        load::AddArticles(db, 1, u"500"_s);
    }
    // Six sales per till, 12 in all, so the stock must end at 500 - 12 = 488.
    const int sales = 6;
    struct Till {
        // home is declared before p, so the process is destroyed before its folder is removed.
        QTemporaryDir home;
        QProcess p;
    };
    Till tills[2];
    const char *logins[] = {"SAMIA:PW", "KARIM:PW"};
    for (int i = 0; i < 2; ++i) {
        QFile ini(tills[i].home.filePath(u"TILO.INI"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Each till reaches the server database through its own TILO.INI, as cash register C01 or
        // C02.
        ini.write(QStringLiteral("[PARAM]\nSERVER=1\nIP_ADR=%1\nDB_PATH=%2\nDB_USER=SYSDBA\nDB_PASSWORD=%3\n"
                                 "ID_CAISSE=C0%4\nPRINT_TICKET=2\n")
                      .arg(host(), data() + u"/TILLS.FDB"_s, kPassword)
                      .arg(i + 1)
                      .toUtf8());
        ini.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TILO_HOME"_s, tills[i].home.path());
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"TILO_NO_SPLASH_PAUSE"_s, u"1"_s);
        env.insert(u"TILO_TEST_LOGIN"_s, QString::fromLatin1(logins[i]));
        // "1001:6" uses code 1001, the article's code, with 6 as the number of sales.
        env.insert(u"TILO_TEST_SALES"_s, u"1001:%1"_s.arg(sales));
        // Cleared so that a value inherited from the test's environment does not reach the tills.
        env.remove(u"TILO_BENCH_LOGIN"_s);
        tills[i].p.setProcessEnvironment(env);
        tills[i].p.start(QStringLiteral(TILO_BINARY), {});
    }
    for (Till &t : tills) {
        const bool ended = t.p.waitForFinished(180000);
        // The output is read before any kill, so a hung till's output still shows in the failure.
        const QString out = QString::fromUtf8(t.p.readAllStandardOutput() + t.p.readAllStandardError());
        if (!ended)
            t.p.kill();
        ASSERT_TRUE(ended) << out.toStdString();
        EXPECT_EQ(t.p.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(u"TILO SALES DONE"_s)) << out.toStdString();
    }

    DirectDb db(remote(u"TILLS.FDB"_s), kPassword);
    // Each sale appears once: 12 tickets, 6 per vendor, 12 distinct ticket ids and 12 one-unit
    // lines of article 1.
    EXPECT_EQ(db.count(u"FENT_CS"_s), 2 * sales);
    EXPECT_EQ(db.count(u"FENT_CS WHERE ID_VENDOR = 5"_s), sales);
    EXPECT_EQ(db.count(u"FENT_CS WHERE ID_VENDOR = 6"_s), sales);
    EXPECT_EQ(db.integer(u"SELECT COUNT(DISTINCT ID_FACT) FROM FENT_CS"_s), 2 * sales);
    EXPECT_EQ(db.count(u"FDET_CS WHERE ID_ART = 1 AND QTE = 1"_s), 2 * sales);
    EXPECT_EQ(db.integer(u"SELECT CAST(QT_ST AS INTEGER) FROM FART WHERE ID_ART = 1"_s), 500 - 2 * sales);
}

} // namespace
