/*
 * Builds the databases the tests run on. The first call to templateDatabase creates an embedded
 * database holding kTestSchema, once per process. Each EmbeddedDbTest then copies that file to a
 * new path in its own temporary directory and attaches to the copy. CreateTestDatabase does the
 * same copy for the embedded mode; in server mode it creates a uniquely named database on the
 * loopback server and runs the schema there. RemoveTestDatabase deletes the file in either case.
 */
#include "db_fixture.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <stdexcept>

// Domains, tables, a trigger and a closing COMMIT, run as one script. SET TERM is needed so the
// semicolon inside the trigger body does not end the CREATE TRIGGER statement early.
const QString kTestSchema = QStringLiteral(R"(
CREATE DOMAIN DEC_15_2 AS DECIMAL(15,2);
CREATE DOMAIN DEC_15_4 AS DECIMAL(15,4);
CREATE DOMAIN DEC_18_4 AS DECIMAL(18,4);
CREATE DOMAIN VARCHAR_20 AS VARCHAR(20) CHARACTER SET UTF8;
CREATE DOMAIN CHAR_5 AS CHAR(5) CHARACTER SET UTF8;
CREATE TABLE T (
  ID INTEGER NOT NULL PRIMARY KEY,
  D2 DEC_15_2, D4 DEC_15_4, D18 DEC_18_4,
  TXT VARCHAR_20, CH CHAR_5, DT DATE, TM TIME, TS TIMESTAMP,
  BIN BLOB SUB_TYPE 0, MEMO BLOB SUB_TYPE 1 CHARACTER SET UTF8,
  DBL DOUBLE PRECISION, SMALL SMALLINT, BIG BIGINT);
CREATE TABLE PARENT (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR_20 UNIQUE);
CREATE TABLE CHILD (ID INTEGER NOT NULL PRIMARY KEY,
  PARENT_ID INTEGER REFERENCES PARENT (ID),
  QTY INTEGER NOT NULL CHECK (QTY >= 0));
SET TERM ^ ;
CREATE TRIGGER PARENT_AIUD FOR PARENT AFTER INSERT OR UPDATE OR DELETE AS
BEGIN
  POST_EVENT 'PARENT UPDATED'; -- like the shop's triggers
END^
SET TERM ; ^
COMMIT;
)");

namespace {

// The schema is built once per run into a template; each test gets a copy.
QString templateDatabase()
{
    // Static, so the directory and the template inside it last for the whole run. Every later copy
    // reads from it.
    static TestDir dir;
    // The initializer runs on the first call only, so the schema is built once however many tests
    // ask for it.
    static const QString path = [] {
        fb::ConnectParams p;
        p.database = dir.file(QStringLiteral("TEMPLATE.FDB"));
        fb::Connection::createDatabase(p);
        fb::Connection c;
        c.attach(p);
        c.executeScript(kTestSchema);
        return p.database;
    }();
    return path;
}

void copyTemplate(const QString &to)
{
    // QFile::copy fails when the destination already exists, so each target must be a new path. A
    // failed copy throws, which stops the test setup before any attach.
    if (!QFile::copy(templateDatabase(), to))
        throw std::runtime_error("cannot copy the template database");
    // Sets read and write for the owner on the copy, whatever permissions the copy carried over
    // from the template.
    QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

void EmbeddedDbTest::SetUp()
{
    // The path must be set and the file copied before attach; db_ attaches to this private copy,
    // so a test's writes never reach other tests.
    params_.database = dir_.file(QStringLiteral("TEST.FDB"));
    copyTemplate(params_.database);
    db_.attach(params_);
}

std::string ModeName(const ::testing::TestParamInfo<Mode> &info)
{
    return info.param == Mode::Embedded ? "Embedded" : "Server";
}

QString ServerPassword()
{
    const QString pw = qEnvironmentVariable("TILO_TEST_FB_PASSWORD");
    return pw.isEmpty() ? QStringLiteral("tilotest") : pw;
}

bool CreateTestDatabase(Mode mode, const TestDir &dir, fb::ConnectParams *params, QString *why)
{
    // Gives each server database in this process its own name; for example, the second server call
    // in process 4321 uses dbfb-4321-2.fdb.
    static std::atomic<int> counter{0};
    if (mode == Mode::Embedded) {
        params->database = dir.file(QStringLiteral("SHARED.FDB"));
        copyTemplate(params->database);
        return true;
    }
    // The server runs as user firebird and writes only where it may.
    params->database = QStringLiteral("127.0.0.1:/tmp/tilo-fbserver/dbfb-%1-%2.fdb")
                           .arg(QCoreApplication::applicationPid())
                           .arg(++counter);
    params->password = ServerPassword();
    // Only the creation is guarded, so an unreachable server turns into false plus a reason.
    // Errors from the attach or the schema script below still propagate to the caller.
    try {
        fb::Connection::createDatabase(*params);
    } catch (const fb::Error &e) {
        *why = e.message();
        return false;
    }
    fb::Connection c;
    c.attach(*params);
    c.executeScript(kTestSchema);
    return true;
}

void RemoveTestDatabase(const fb::ConnectParams &params)
{
    const qsizetype colon = params.database.indexOf(QStringLiteral(":/"));
    QFile::remove(colon > 0 ? params.database.mid(colon + 1) : params.database);
}
