// The SQL console: who reaches it, its history, and that nothing it runs
// leaves half a write for a later commit to publish.
#include "db/dm_support.h"
#include "db/sql.h"
#include "db/sql_console.h"
#include "fixtures/waits.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {

// Only the Supervisor role with a non-empty password hash is allowed. An empty hash refuses even
// the supervisor. The Manager role is refused even with the user id MANAGER, so the decision rests
// on the role, not the name.
TEST(SqlConsoleAccess, OnlyTheSupervisorOfAnInstallationWithItsPassword)
{
    const struct {
        Role role;
        const char16_t *userId;
        const char16_t *hash;
        bool allowed;
    } cases[] = {
        {Role::Supervisor, u"MANAGER", u"pbkdf2-sha256$1000$salt$00ff", true},
        {Role::Supervisor, u"MANAGER", u"", false},                          // no password of its own: no console
        {Role::Manager, u"MANAGER", u"pbkdf2-sha256$1000$salt$00ff", false}, // the vendor row named MANAGER
        {Role::Vendor, u"SAMIA", u"pbkdf2-sha256$1000$salt$00ff", false},
        {Role::None, u"", u"pbkdf2-sha256$1000$salt$00ff", false},
    };
    for (const auto &c : cases) {
        Identity who;
        who.role = c.role;
        who.userId = QString::fromUtf16(c.userId);
        EXPECT_EQ(SqlConsoleAllowed(who, QString::fromUtf16(c.hash)), c.allowed) << int(c.role);
    }
}

// The history keeps a cursor past the newest entry. After two appends, prior walks back from the
// newest text and canPrior turns false at the oldest. Next walks forward until canNext is false
// again at the newest. An empty history allows neither direction.
TEST(SqlConsoleHistory, BackAndForthOverTheTextsRun)
{
    SqlHistory h;
    EXPECT_FALSE(h.canPrior());
    EXPECT_FALSE(h.canNext());
    h.append(u"SELECT 1 FROM RDB$DATABASE"_s);
    h.append(u"SELECT 2 FROM RDB$DATABASE"_s);
    EXPECT_TRUE(h.canPrior());
    EXPECT_FALSE(h.canNext());
    EXPECT_EQ(h.prior(), u"SELECT 2 FROM RDB$DATABASE"_s);
    EXPECT_EQ(h.prior(), u"SELECT 1 FROM RDB$DATABASE"_s);
    EXPECT_FALSE(h.canPrior());
    EXPECT_TRUE(h.canNext());
    EXPECT_EQ(h.next(), u"SELECT 2 FROM RDB$DATABASE"_s);
    EXPECT_FALSE(h.canNext());
}

// This fixture sets the supervisor role before each test, because connectModule builds the module
// from the identity as it stands.
class Console : public DataModuleTest {
protected:
    void SetUp() override
    {
        identity_.role = Role::Supervisor;
        connectModule();
    }
    qint64 families(const QString &label)
    {
        // The label is spliced into the SQL text, so callers pass plain literals without quotes.
        return db().integer(u"SELECT COUNT(*) FROM FFAM WHERE LIBELLE='%1'"_s.arg(label));
    }
};

// open refuses a statement that returns no rows: it returns null, reports kOpenNeedsRows, and the
// INSERT it was given never reaches a later commit. For a SELECT, ListModel with a batch size of
// 100 fetches only what it is asked for. One fetchMore gives 100 of the 450 rows, and fetching
// until canFetchMore is false reaches all 450.
TEST_F(Console, OpenRunsOnlyWhatReturnsRowsAndWritesNothing)
{
    SqlConsole console(*dm_);
    EXPECT_EQ(console.open(u"INSERT INTO FFAM (ID_FAM, LIBELLE) VALUES (0, 'OPENED')"_s), nullptr);
    EXPECT_EQ(responder_.texts(), QStringList{kOpenNeedsRows});
    // a later commit anywhere publishes nothing of it
    fb::UnitOfWork work(dm_->connection());
    dm_->connection().execute(u"UPDATE FDOS SET RC='R.C : 9'"_s);
    ASSERT_TRUE(dm_->CommitOrRestore(work));
    EXPECT_EQ(families(u"OPENED"_s), 0);
    EXPECT_EQ(db().text(u"SELECT RC FROM FDOS"_s), u"R.C : 9"_s);

    // a SELECT: its rows come as the grid asks for them
    for (int i = 0; i < 450; ++i)
        db().c.execute(u"INSERT INTO FFAM (ID_FAM, LIBELLE) VALUES (0, 'F%1')"_s.arg(i, 3, 10, QChar(u'0')));
    // A single commit publishes all 450 rows on the direct connection before the console reads
    // them.
    db().c.commit();
    // The trailing semicolon and the repeated column are both accepted. ORDER BY 2 sorts on the
    // zero-padded labels F000 to F449, so row 0 reads F000.
    ListQuery *q = console.open(u"SELECT ID_FAM, LIBELLE, LIBELLE FROM FFAM ORDER BY 2;"_s);
    ASSERT_NE(q, nullptr) << responder_.texts().join(u'|').toStdString();
    ListModel model(*q);
    model.setBatchSize(100);
    model.open();
    EXPECT_EQ(model.columnCount(), 3); // the same column twice, each shown
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), u"LIBELLE"_s);
    ASSERT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 100); // what the grid asked for, not the whole result
    EXPECT_TRUE(model.canFetchMore({}));
    EXPECT_EQ(model.index(0, 2).data().toString(), u"F000"_s);
    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 450);
}

// Each case runs a failing script, expects one error message, then commits through the module and
// counts the S1 families. A failure at statement 3 leaves 0 rows, because the two inserts before
// it are undone. An explicit COMMIT keeps the first insert, and the message says statements 1 to 2
// were already validated. A CREATE TABLE also commits what came before it, so one row survives
// when statement 4 fails on the text 'x'.
TEST_F(Console, AFailedRunUndoesWhatItDidSinceItsLastCommit)
{
    const struct {
        const char16_t *name;
        const char16_t *script;
        int committed; // families left by the failed run
        const char16_t *says;
    } cases[] = {
        {u"third statement fails",
         u"INSERT INTO FFAM (ID_FAM, LIBELLE) VALUES (0, 'S1');\n"
         u"INSERT INTO FFAM (ID_FAM, LIBELLE) VALUES (0, 'S1');\n"
         u"INSERT INTO NO_SUCH_TABLE\n  (X) VALUES (1);\n"
         u"INSERT INTO FFAM (ID_FAM, LIBELLE) VALUES (0, 'S1');",
         0, u"L'instruction n° 3 a échoué :\rINSERT INTO NO_SUCH_TABLE\r"},
        {u"a COMMIT line keeps what came before it",
         u"INSERT INTO FFAM (ID_FAM, LIBELLE) VALUES (0, 'S1');\nCOMMIT;\n"
         u"INSERT INTO FFAM (ID_FAM, LIBELLE) VALUES (0, 'S1');\n"
         u"INSERT INTO NO_SUCH_TABLE (X) VALUES (1);",
         1, u"Les instructions 1 à 2 avaient déjà été validées"},
        {u"DDL commits as it runs",
         u"INSERT INTO FFAM (ID_FAM, LIBELLE) VALUES (0, 'S1');\nCREATE TABLE T_CONSOLE (X INTEGER);\n"
         u"INSERT INTO FFAM (ID_FAM, LIBELLE) VALUES (0, 'S1');\nINSERT INTO T_CONSOLE (X) VALUES ('x');",
         1, u"L'instruction n° 4 a échoué"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        // Each case starts from an empty FFAM committed directly, so the S1 count depends only on
        // that case's script.
        db().exec(u"DELETE FROM FFAM"_s);
        responder_.clear();
        SqlConsole console(*dm_);
        EXPECT_FALSE(console.runScript(QString::fromUtf16(c.script))) << families(u"S1"_s);
        ASSERT_EQ(responder_.messages().size(), 1u);
        EXPECT_EQ(responder_.messages()[0].kind, mkError);
        // In the first case, the line break inside the failing statement is matched as a \r in the
        // message.
        EXPECT_TRUE(responder_.messages()[0].text.contains(QString::fromUtf16(c.says)))
            << responder_.texts().join(u'|').toStdString();
        // whatever commits next, the failed part stays out
        dm_->CommitOrRestore();
        EXPECT_EQ(families(u"S1"_s), c.committed);
    }
}

// exec commits its single statement, so E1 is visible to the direct connection at once. A failing
// UPDATE is reported as statement 1, followed by its text. runScript honours SET TERM: the EXECUTE
// BLOCK ending in ^ runs as one statement, the terminator is then set back to the semicolon, and
// the last insert also runs, which gives two E2 rows.
TEST_F(Console, ExecCommitsOrRollsBackOneStatement)
{
    SqlConsole console(*dm_);
    EXPECT_TRUE(console.exec(u"INSERT INTO FFAM (ID_FAM, LIBELLE) VALUES (0, 'E1');"_s));
    EXPECT_EQ(families(u"E1"_s), 1);
    EXPECT_FALSE(console.exec(u"UPDATE FFAM SET ID_FAM = 'x' WHERE LIBELLE='E1'"_s));
    ASSERT_EQ(responder_.messages().size(), 1u);
    EXPECT_TRUE(responder_.messages()[0].text.startsWith(u"L'instruction n° 1 a échoué :\rUPDATE FFAM"_s));
    EXPECT_TRUE(console.runScript(u"SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN INSERT INTO FFAM (ID_FAM, LIBELLE) "
                                  u"VALUES (0, 'E2'); END^\nSET TERM ; ^\nINSERT INTO FFAM (ID_FAM, LIBELLE) VALUES "
                                  u"(0, 'E2');"_s));
    EXPECT_EQ(families(u"E2"_s), 2);
}

// This test drives the window through its buttons. Open is disabled on empty text, and Exec is
// disabled on blank text. Exec followed by Open puts two texts in the history, the grid shows the
// one matching row, and status field 3 holds the elapsed time. Prior twice returns to the INSERT
// and then disables itself, and Next returns to the SELECT. A failing Open reports one error and
// still fills status field 2.
TEST_F(Console, TheWindowOpensExecutesAndWalksItsHistory)
{
    TfrmSql w(*dm_, file_.folder());
    w.show();
    auto *open = w.findChild<QPushButton *>(u"btnOpen"_s);
    auto *exec = w.findChild<QPushButton *>(u"btnExec"_s);
    auto *prior = w.findChild<QPushButton *>(u"btnPrior"_s);
    auto *next = w.findChild<QPushButton *>(u"btnNext"_s);
    EXPECT_EQ(w.windowTitle(), u"SQL"_s);
    EXPECT_FALSE(open->isEnabled());
    w.memo()->setPlainText(u"   "_s);
    EXPECT_FALSE(exec->isEnabled());

    w.memo()->setPlainText(u"INSERT INTO FFAM (ID_FAM, LIBELLE) VALUES (0, 'W1')"_s);
    exec->click();
    w.memo()->setPlainText(u"SELECT LIBELLE FROM FFAM WHERE LIBELLE='W1'"_s);
    ASSERT_TRUE(open->isEnabled());
    open->click();
    EXPECT_TRUE(responder_.messages().empty()) << responder_.texts().join(u'|').toStdString();
    ASSERT_NE(w.grid()->model(), nullptr);
    EXPECT_EQ(w.grid()->model()->rowCount(), 1);
    EXPECT_EQ(w.grid()->model()->index(0, 0).data().toString(), u"W1"_s);
    EXPECT_FALSE(w.statusText(3).isEmpty()); // the elapsed time

    // two texts run: back twice shows the first, forward the second
    EXPECT_TRUE(prior->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    prior->click();
    prior->click();
    EXPECT_EQ(w.memo()->toPlainText(), u"INSERT INTO FFAM (ID_FAM, LIBELLE) VALUES (0, 'W1')"_s);
    EXPECT_FALSE(prior->isEnabled());
    next->click();
    EXPECT_EQ(w.memo()->toPlainText(), u"SELECT LIBELLE FROM FFAM WHERE LIBELLE='W1'"_s);

    // a failing Open still shows its times
    w.memo()->setPlainText(u"SELECT NOTHING FROM NOWHERE"_s);
    open->click();
    ASSERT_EQ(responder_.messages().size(), 1u);
    EXPECT_EQ(responder_.messages()[0].kind, mkError);
    EXPECT_FALSE(w.statusText(2).isEmpty());

    // the window as it looks, kept in TILO_SCREENSHOT_DIR when set (the README's pictures)
    if (const QString keep = qEnvironmentVariable("TILO_SCREENSHOT_DIR"); !keep.isEmpty()) {
        w.memo()->setPlainText(u"SELECT ID_FAM, LIBELLE FROM FFAM ORDER BY LIBELLE"_s);
        open->click();
        w.grab().save(keep + u"/console-sql.png"_s);
    }
}

} // namespace
