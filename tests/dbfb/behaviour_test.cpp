// Statements, transactions, units of work, scripts and errors on one
// embedded connection.
#include "db_fixture.h"

#include <QFile>

namespace {

// The table name is appended to the SQL text because identifiers cannot be bound as parameters.
// The count comes back as one row aliased N and is read by that name; EXPECT_TRUE only records a
// failure, so the read still happens.
int countRows(fb::Connection &db, const QString &table)
{
    auto s = db.prepare(QStringLiteral("SELECT COUNT(*) AS N FROM ") + table);
    EXPECT_TRUE(s->executeAndFetch());
    return int(s->getInt(QStringLiteral("N")));
}

TEST_F(EmbeddedDbTest, NamedParametersBindEveryUseCaseInsensitively)
{
    auto ins = db_.prepare(QStringLiteral("INSERT INTO PARENT (ID, CODE) VALUES (:ID, :CODE)"));
    // Parameter names match regardless of case and with or without the leading colon. Each setter
    // returns the statement, so the calls chain, and execute reuses the same prepared statement
    // with new values on each pass.
    for (int i = 1; i <= 3; ++i)
        ins->setInt(QStringLiteral(":id"), i).setString(QStringLiteral("Code"), QStringLiteral("C%1").arg(i)).execute();
    // one name, two places; a literal that looks like a parameter stays text
    auto sel =
        db_.prepare(QStringLiteral("SELECT ID, ':ID' AS LIT FROM PARENT WHERE ID = :ID OR ID = :Id + 1 ORDER BY ID"));
    // Although :ID and :Id both appear, one name is reported in upper case, and the quoted ':ID'
    // is not counted.
    EXPECT_EQ(sel->parameterNames(), QStringList{QStringLiteral("ID")});
    // One binding fills both places: ID = 2 OR ID = 2 + 1 selects rows 2 and 3, in that order.
    sel->setInt(QStringLiteral("id"), 2);
    sel->execute();
    ASSERT_TRUE(sel->next());
    // Column names also resolve regardless of case.
    EXPECT_EQ(sel->getInt(QStringLiteral("id")), 2);
    EXPECT_EQ(sel->getString(QStringLiteral("lit")), QStringLiteral(":ID"));
    ASSERT_TRUE(sel->next());
    EXPECT_EQ(sel->getInt(0), 3);
    EXPECT_FALSE(sel->next());
    EXPECT_FALSE(sel->next()); // stays at the end

    EXPECT_EQ(sel->columnCount(), 2);
    EXPECT_EQ(sel->columnName(1), QStringLiteral("LIT"));
    // An unknown name gives -1 here, while the setters and getters below throw UsageError instead.
    EXPECT_EQ(sel->columnIndex(QStringLiteral("Lit")), 1);
    EXPECT_EQ(sel->columnIndex(QStringLiteral("NOPE")), -1);
    EXPECT_THROW(sel->setInt(QStringLiteral("NOPE"), 1), fb::UsageError);
    // Executes again without rebinding. A row comes back only if the earlier value 2 is still
    // bound, because an unbound NULL would match nothing.
    ASSERT_TRUE(sel->executeAndFetch());
    EXPECT_THROW(sel->getInt(QStringLiteral("NOPE")), fb::UsageError);
    sel->close();
    EXPECT_THROW(sel->getInt(QStringLiteral("ID")), fb::UsageError); // no current row
}

TEST_F(EmbeddedDbTest, ValuesOfAnotherTypeAreConvertedByFirebird)
{
    // The row is written with literals so that the parameters below can be bound with deliberately
    // mismatched types.
    db_.execute(
        QStringLiteral("INSERT INTO T (ID, TXT, DT, TS) VALUES (7, '42', '2024-03-01', '2024-03-01 10:20:30')"));
    auto s = db_.prepare(QStringLiteral("SELECT ID FROM T WHERE ID = :ID AND TXT = :TXT AND DT = :DT AND TS > :TS"));
    // A string for the INTEGER column and an integer for the VARCHAR column; the server converts
    // both.
    s->setString(QStringLiteral("ID"), QStringLiteral("7")).setInt(QStringLiteral("TXT"), 42);
    s->setDateTime(QStringLiteral("DT"), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    // A date compared with a TIMESTAMP counts as midnight, so the stored 10:20:30 is greater and
    // the row matches.
    s->setDate(QStringLiteral("TS"), QDate(2024, 3, 1));
    ASSERT_TRUE(s->executeAndFetch());
    EXPECT_EQ(s->getInt(QStringLiteral("ID")), 7);
    // The text cannot become an integer, and the error surfaces at execute, not at bind time.
    s->setString(QStringLiteral("ID"), QStringLiteral("seven"));
    EXPECT_THROW(s->execute(), fb::Error); // Firebird's conversion error, not a silent zero
}

TEST_F(EmbeddedDbTest, AffectedRowsReturningAndProcedures)
{
    auto ins =
        db_.prepare(QStringLiteral("INSERT INTO PARENT (ID, CODE) VALUES (:ID, :CODE) RETURNING ID * 10 AS TEN"));
    ins->setInt(QStringLiteral("ID"), 4).setString(QStringLiteral("CODE"), QStringLiteral("A"));
    // An INSERT with RETURNING yields a single row, read like a SELECT: 4 * 10 gives 40, and there
    // is no second row.
    ASSERT_TRUE(ins->executeAndFetch());
    EXPECT_EQ(ins->getInt(QStringLiteral("TEN")), 40);
    EXPECT_FALSE(ins->next());
    // Row 5 gets a NULL CODE, so the update with MIN 4 touches rows 4 and 5, and the distinct
    // values X4 and X5 keep the UNIQUE constraint satisfied.
    db_.execute(QStringLiteral("INSERT INTO PARENT (ID) VALUES (5)"));
    auto upd = db_.prepare(QStringLiteral("UPDATE PARENT SET CODE = 'X' || ID WHERE ID >= :MIN"));
    upd->setInt(QStringLiteral("MIN"), 4).execute();
    EXPECT_EQ(upd->affectedRows(), 2);
    // A count of 0 on re-execution shows affectedRows reports the latest execution only, not a
    // running total.
    upd->setInt(QStringLiteral("MIN"), 100).execute();
    EXPECT_EQ(upd->affectedRows(), 0);

    // The script switches the terminator to ^ so the semicolons in the procedure body stay inside
    // it, then switches back.
    db_.executeScript(QStringLiteral("SET TERM ^ ;\n"
                                     "CREATE PROCEDURE TWICE (A DECIMAL(15,2)) RETURNS (B DECIMAL(15,2)) AS\n"
                                     "BEGIN B = :A * 2; SUSPEND; END^\n"
                                     "SET TERM ; ^"));
    auto proc = db_.prepare(QStringLiteral("SELECT B FROM TWICE(:A)"));
    // Money::parse returns a value that is dereferenced here. 1.25 * 2 gives 2.50, and the string
    // keeps the column's two decimals.
    proc->setMoney(QStringLiteral("A"), *Money::parse(u"1.25"));
    ASSERT_TRUE(proc->executeAndFetch());
    EXPECT_EQ(proc->getString(QStringLiteral("B")), QStringLiteral("2.50"));
    auto exec = db_.prepare(QStringLiteral("EXECUTE PROCEDURE TWICE :A"));
    exec->setMoney(QStringLiteral("A"), *Money::parse(u"3"));
    // EXECUTE PROCEDURE returns its outputs as one row: 3 * 2 gives 6.
    ASSERT_TRUE(exec->executeAndFetch());
    EXPECT_EQ(exec->getMoney(QStringLiteral("B")), *Money::parse(u"6"));

    // a block's own variables are not parameters
    auto block = db_.prepare(QStringLiteral("EXECUTE BLOCK (X INTEGER = :X) RETURNS (Y INTEGER) AS "
                                            "DECLARE V INTEGER; BEGIN V = :X + 1; Y = :V * 2; SUSPEND; END"));
    // Only :X in the block's header is a statement parameter; the :X and :V in the body are the
    // block's own variables. With X = 4, V = 5 and Y = 10.
    block->setInt(QStringLiteral("X"), 4);
    ASSERT_TRUE(block->executeAndFetch());
    EXPECT_EQ(block->getInt(QStringLiteral("Y")), 10);
}

TEST_F(EmbeddedDbTest, CachedStatementsAreLentToOneScopeAtATimeAndDieWithTheAttachment)
{
    const QString sql = QStringLiteral("SELECT CODE FROM PARENT WHERE ID >= :ID ORDER BY ID");
    // The two rows are committed here so they are still visible after the detach and re-attach
    // further down.
    db_.execute(QStringLiteral("INSERT INTO PARENT (ID, CODE) VALUES (1, 'UN')"));
    db_.execute(QStringLiteral("INSERT INTO PARENT (ID, CODE) VALUES (2, 'DEUX')"));
    db_.commit();
    // Counts this attachment's prepared statements on the server. value returns an optional,
    // dereferenced here because COUNT always gives one row.
    auto serverStatements = [&] {
        return *db_.value<qint64>(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS "
                                                 "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    };
    {
        // cached returns a lease used by value. The statement stays lent out until that lease
        // leaves its scope.
        auto a = db_.cached(sql);
        a.setInt(QStringLiteral("ID"), 1);
        ASSERT_TRUE(a.executeAndFetch());
        EXPECT_EQ(a.getString(QStringLiteral("CODE")), QStringLiteral("UN"));
        // a second user of the same statement would move the first one's cursor
        EXPECT_THROW(db_.cached(sql), fb::UsageError);
    } // the lease ends with a row left: its cursor closes
    // Monitoring tables are a snapshot per transaction, so committing makes the next count
    // current.
    db_.commit();
    const qint64 before = serverStatements();
    // Three leases in a row; if each one prepared anew, the server count checked after the loop
    // would rise.
    for (int i = 0; i < 3; ++i) {
        auto again = db_.cached(sql);
        EXPECT_FALSE(again.next()) << "the cursor of the scope before is closed, not carried over";
        again.setInt(QStringLiteral("ID"), 2);
        ASSERT_TRUE(again.executeAndFetch());
        EXPECT_EQ(again.getString(QStringLiteral("CODE")), QStringLiteral("DEUX"));
    }
    db_.commit();
    EXPECT_EQ(serverStatements(), before) << "the same prepared statement each time";

    // A statement owned by the caller, kept across the detach to check that it is refused
    // afterwards.
    auto own = db_.prepare(sql);
    db_.detach();
    EXPECT_FALSE(db_.isAttached());
    EXPECT_THROW(own->execute(), fb::UsageError); // outlived its attachment: refused, no crash
    EXPECT_THROW(db_.prepare(sql), fb::UsageError);
    // After re-attaching, cached prepares again on the new attachment instead of reusing the dead
    // statement.
    db_.attach(params_);
    auto c = db_.cached(sql);
    c.setInt(QStringLiteral("ID"), 1);
    ASSERT_TRUE(c.executeAndFetch());
    EXPECT_EQ(c.getString(QStringLiteral("CODE")), QStringLiteral("UN")); // committed before detach
}

TEST_F(EmbeddedDbTest, StatementsFreeTheirServerHandles)
{
    auto live = [&] {
        // The query needs a fresh snapshot each time it is read.
        db_.commit(); // monitoring tables are a snapshot per transaction
        auto s = db_.prepare(QStringLiteral("SELECT COUNT(*) AS N FROM MON$STATEMENTS "
                                            "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
        EXPECT_TRUE(s->executeAndFetch());
        const qint64 n = s->getInt(QStringLiteral("N"));
        // Closes its own statement before counting again, so every call to live sees the same
        // baseline.
        s->close();
        return n;
    };
    const qint64 before = live();
    // Each pass leaves behind three things that must not leak on the server: a statement dropped
    // with its cursor still open, a failed prepare, and a failed execute.
    for (int i = 0; i < 30; ++i) {
        auto s = db_.prepare(QStringLiteral("SELECT ID FROM PARENT WHERE ID > :ID"));
        s->setInt(QStringLiteral("ID"), i).execute(); // dropped with its cursor open
        // i differs on each pass, so this insert succeeds and the identical one two lines below is
        // the duplicate.
        db_.execute(QStringLiteral("INSERT INTO PARENT (ID) VALUES (%1)").arg(i));
        EXPECT_THROW(db_.prepare(QStringLiteral("SELEC %1").arg(i)), fb::Error);
        EXPECT_THROW(db_.execute(QStringLiteral("INSERT INTO PARENT (ID) VALUES (%1)").arg(i)),
                     fb::ConstraintViolation);
    }
    EXPECT_EQ(live(), before);
}

TEST_F(EmbeddedDbTest, TransactionStartsLazilyAndEndsWithCommitOrRollback)
{
    // Nothing is open until the first statement runs.
    EXPECT_FALSE(db_.inTransaction());
    db_.execute(QStringLiteral("INSERT INTO PARENT (ID) VALUES (1)"));
    EXPECT_TRUE(db_.inTransaction());
    db_.rollback();
    EXPECT_FALSE(db_.inTransaction());
    // countRows itself starts a transaction, and the insert of 2 below then runs in that same
    // transaction.
    EXPECT_EQ(countRows(db_, QStringLiteral("PARENT")), 0);
    db_.execute(QStringLiteral("INSERT INTO PARENT (ID) VALUES (2)"));
    db_.commit();
    EXPECT_FALSE(db_.inTransaction());
    // With no transaction open, rollback and commit do nothing and raise no error.
    db_.rollback(); // nothing open: nothing happens
    db_.commit();
    EXPECT_EQ(countRows(db_, QStringLiteral("PARENT")), 1);

    // a cursor does not survive the end of its transaction; its current row does
    db_.execute(QStringLiteral("INSERT INTO PARENT (ID) VALUES (3)"));
    auto sel = db_.prepare(QStringLiteral("SELECT ID FROM PARENT ORDER BY ID"));
    // The first row is ID 2, because 1 was rolled back earlier in this test.
    ASSERT_TRUE(sel->executeAndFetch());
    db_.commit();
    EXPECT_EQ(sel->getInt(QStringLiteral("ID")), 2);
    EXPECT_THROW(sel->next(), fb::UsageError);
    // Re-executing opens a new transaction and a new cursor.
    EXPECT_TRUE(sel->executeAndFetch());
}

TEST_F(EmbeddedDbTest, DdlIsUsableByTheNextStatement)
{
    db_.execute(QStringLiteral("INSERT INTO PARENT (ID) VALUES (1)"));
    // DEC_15_2 is a domain from the test schema. Running the DDL commits the open transaction, and
    // the insert of row 1 goes with it.
    db_.execute(QStringLiteral("ALTER TABLE PARENT ADD POINTS DEC_15_2"));
    EXPECT_FALSE(db_.inTransaction()); // the DDL committed, with the insert before it
    db_.execute(QStringLiteral("UPDATE PARENT SET POINTS = 0"));
    // Undoes only the UPDATE, so row 1 survives with POINTS still NULL.
    db_.rollback();
    auto s = db_.prepare(QStringLiteral("SELECT ID, POINTS FROM PARENT"));
    ASSERT_TRUE(s->executeAndFetch());
    EXPECT_TRUE(s->isNull(QStringLiteral("POINTS")));
}

TEST_F(EmbeddedDbTest, ScriptWithTerminatorsCommentsAndCommit)
{
    // The script covers a comment, SET TERM, a semicolon and doubled quotes inside a literal, a
    // literal that looks like a parameter, and a closing COMMIT WORK.
    db_.executeScript(QStringLiteral("SET SQL DIALECT 3;\n"
                                     "/* lookup table; with a comment */\n"
                                     "CREATE GENERATOR GEN_ID_FAM;\n"
                                     "CREATE TABLE FFAM (ID_FAM INTEGER NOT NULL PRIMARY KEY, LIBELLE VARCHAR(40));\n"
                                     "SET TERM ^ ;\n"
                                     "CREATE TRIGGER FFAM_BI FOR FFAM ACTIVE BEFORE INSERT POSITION 0 AS\n"
                                     "BEGIN\n"
                                     "  NEW.ID_FAM = GEN_ID(GEN_ID_FAM, 1); -- overwrites the key; really\n"
                                     "END^\n"
                                     "SET TERM ; ^\n"
                                     "INSERT INTO FFAM (ID_FAM, LIBELLE) VALUES (0, 'a;b ''c''');\n"
                                     "INSERT INTO FFAM (ID_FAM, LIBELLE) VALUES (0, ':NOT_A_PARAM');\n"
                                     "COMMIT WORK;\n"));
    EXPECT_FALSE(db_.inTransaction());
    auto s = db_.prepare(QStringLiteral("SELECT ID_FAM, LIBELLE FROM FFAM ORDER BY ID_FAM"));
    s->execute();
    ASSERT_TRUE(s->next());
    // The trigger replaces the given 0 with the generator's next value, so the two inserts get IDs
    // 1 and 2.
    EXPECT_EQ(s->getInt(QStringLiteral("ID_FAM")), 1);
    // Doubled quotes inside the SQL literal stand for one quote, and the semicolon inside the
    // quotes does not split the statement.
    EXPECT_EQ(s->getString(QStringLiteral("LIBELLE")), QStringLiteral("a;b 'c'"));
    ASSERT_TRUE(s->next());
    EXPECT_EQ(s->getString(QStringLiteral("LIBELLE")), QStringLiteral(":NOT_A_PARAM"));
    s->close();

    // the first failing statement stops the script with its own error
    try {
        db_.executeScript(QStringLiteral(
            "INSERT INTO FFAM (LIBELLE) VALUES ('x');\nSELEC 1 FROM FFAM;\nINSERT INTO FFAM (LIBELLE) VALUES ('y');"));
        FAIL() << "no error";
    } catch (const fb::Error &e) {
        // The error carries the failing statement's own text, without its terminator. The third
        // INSERT never runs.
        EXPECT_EQ(e.sql(), QStringLiteral("SELEC 1 FROM FFAM"));
    }
    // Undoes the first INSERT of the failed script, so only the two committed rows remain.
    db_.rollback();
    EXPECT_EQ(countRows(db_, QStringLiteral("FFAM")), 2);
}

TEST_F(EmbeddedDbTest, UnitOfWorkUndoesItsPartOnly)
{
    // Opens the transaction before any unit exists; the failing unit below must not take this row
    // down with it.
    db_.execute(QStringLiteral("INSERT INTO PARENT (ID) VALUES (1)")); // before the unit: kept
    try {
        fb::UnitOfWork work(db_);
        db_.execute(QStringLiteral("INSERT INTO PARENT (ID) VALUES (2)"));
        db_.execute(QStringLiteral("INSERT INTO CHILD (ID, PARENT_ID, QTY) VALUES (1, 2, 1)"));
        // No PARENT 99 exists, so this fails. The unit is destroyed unreleased while the exception
        // unwinds, which undoes the insert of parent 2 and child 1.
        db_.execute(QStringLiteral("INSERT INTO CHILD (ID, PARENT_ID, QTY) VALUES (2, 99, 1)")); // fails
        work.release();
        FAIL() << "no error";
    } catch (const fb::ConstraintViolation &) {
    }
    // The transaction stays open, still holding row 1.
    EXPECT_TRUE(db_.inTransaction());
    {
        fb::UnitOfWork work(db_);
        db_.execute(QStringLiteral("INSERT INTO PARENT (ID) VALUES (3)"));
        {
            fb::UnitOfWork inner(db_); // dies unreleased: only its own part goes
            db_.execute(QStringLiteral("INSERT INTO PARENT (ID) VALUES (4)"));
        }
        // Ending the outer unit keeps 3; what remains becomes visible with the commit below.
        work.release();
    }
    db_.commit(); // a later commit publishes none of the failed unit
    // LIST over an ordered subquery gives the IDs as one comma-separated string.
    auto s = db_.prepare(QStringLiteral("SELECT LIST(ID, ',') AS IDS FROM (SELECT ID FROM PARENT ORDER BY ID)"));
    ASSERT_TRUE(s->executeAndFetch());
    EXPECT_EQ(s->getString(QStringLiteral("IDS")), QStringLiteral("1,3"));
    s->close();
    EXPECT_EQ(countRows(db_, QStringLiteral("CHILD")), 0);
}

TEST_F(EmbeddedDbTest, UnitOfWorkEndingUncommittedAfterACommitInsideItUndoesWhatFollowed)
{
    {
        fb::UnitOfWork work(db_);
        // Written before the commit inside the unit.
        db_.execute(QStringLiteral("INSERT INTO PARENT (ID) VALUES (1)"));
        db_.commit(); // published: stays
        db_.execute(QStringLiteral("INSERT INTO PARENT (ID) VALUES (2)"));
    } // uncommitted: the second insert must not wait for someone else's commit
    // Ending the unit without a commit undoes the insert of 2 and leaves no transaction open.
    EXPECT_FALSE(db_.inTransaction());
    db_.commit();
    EXPECT_EQ(countRows(db_, QStringLiteral("PARENT")), 1);
}

TEST_F(EmbeddedDbTest, ErrorsCarryFirebirdsDiagnostics)
{
    const QString bad = QStringLiteral("SELEC * FROM PARENT");
    try {
        db_.prepare(bad);
        FAIL() << "no error";
    } catch (const fb::Error &e) {
        // A syntax error raises the base type itself, not one of its subclasses.
        EXPECT_EQ(typeid(e), typeid(fb::Error));
        EXPECT_EQ(e.sqlCode(), -104);
        EXPECT_EQ(e.gdsCode(), 335544569L); // isc_dsql_error
        EXPECT_EQ(e.sql(), bad);
        EXPECT_TRUE(e.message().contains(QStringLiteral("Token unknown"))) << e.what();
        EXPECT_TRUE(e.message().contains(u'\n')); // every line of the status vector
    }
    try {
        // An unknown column is reported as an error naming that column.
        db_.execute(QStringLiteral("SELECT NOPE FROM PARENT"));
        FAIL() << "no error";
    } catch (const fb::Error &e) {
        EXPECT_EQ(e.sqlCode(), -206);
        EXPECT_TRUE(e.message().contains(QStringLiteral("NOPE")));
    }

    // A valid parent with code A, which the statements below collide with or refer to.
    db_.execute(QStringLiteral("INSERT INTO PARENT (ID, CODE) VALUES (1, 'A')"));
    const char16_t *violations[] = {
        u"INSERT INTO PARENT (ID) VALUES (1)",                         // primary key
        u"INSERT INTO PARENT (ID, CODE) VALUES (2, 'A')",              // unique
        u"INSERT INTO CHILD (ID, PARENT_ID, QTY) VALUES (1, 7, 1)",    // foreign key
        u"INSERT INTO CHILD (ID, PARENT_ID, QTY) VALUES (1, 1, -1)",   // check
        u"INSERT INTO CHILD (ID, PARENT_ID, QTY) VALUES (1, 1, NULL)", // not null
    };
    // Each statement fails and leaves nothing behind, so child ID 1 can be tried again in the next
    // one without clashing.
    for (const char16_t *sql : violations) {
        try {
            db_.execute(QString::fromUtf16(sql));
            ADD_FAILURE() << "no error for " << QString::fromUtf16(sql).toStdString();
        } catch (const fb::ConstraintViolation &e) {
            EXPECT_FALSE(e.message().isEmpty());
            EXPECT_EQ(e.sql(), QString::fromUtf16(sql));
        }
    }
    // the failed statements left the transaction usable
    db_.commit();
    EXPECT_EQ(countRows(db_, QStringLiteral("PARENT")), 1);
}

TEST(AttachErrors, BadPathOrNotADatabaseGiveFirebirdsMessage)
{
    TestDir dir;
    // A file of 8192 bytes that is not a database.
    QFile text(dir.file(QStringLiteral("NOTES.FDB")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(8192, 'x'));
    text.close();

    // One path in a directory that does not exist, and one existing file that is not a database.
    const QString paths[] = {dir.file(QStringLiteral("missing/NONE.FDB")), text.fileName()};
    for (const QString &path : paths) {
        fb::Connection c;
        fb::ConnectParams p;
        p.database = path;
        try {
            c.attach(p);
            ADD_FAILURE() << "attached " << path.toStdString();
        } catch (const fb::Error &e) {
            EXPECT_FALSE(e.message().isEmpty());
            EXPECT_NE(e.gdsCode(), 0);
            // No statement was involved, so the error carries no SQL.
            EXPECT_TRUE(e.sql().isEmpty());
        }
        EXPECT_FALSE(c.isAttached());
    }
    // creating over an existing file is refused, the file is left as it was
    fb::ConnectParams p;
    p.database = text.fileName();
    EXPECT_THROW(fb::Connection::createDatabase(p), fb::Error);
    EXPECT_EQ(QFile(text.fileName()).size(), 8192);
}

TEST(AttachErrors, UnreachableServerIsAConnectionLoss)
{
    fb::Connection c;
    fb::ConnectParams p;
    // A loopback address where no server is expected to be listening.
    p.database = QStringLiteral("127.0.0.1/1:/tmp/tilo-nothing-listens-here.fdb");
    try {
        c.attach(p);
        FAIL() << "attached";
    } catch (const fb::ConnectionLost &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("network"))) << e.what();
    }
    // A failed attach leaves the connection detached, so using it is refused as a usage error.
    EXPECT_THROW(c.execute(QStringLiteral("SELECT 1 FROM RDB$DATABASE")), fb::UsageError);
}

TEST(CreateDatabase, PageSizeAndDefaultCharacterSet)
{
    TestDir dir;
    fb::ConnectParams p;
    p.database = dir.file(QStringLiteral("NEW.FDB"));
    // Creates the database with a 4096-byte page size and UTF8 as its default character set.
    fb::Connection::createDatabase(p, 4096, QStringLiteral("UTF8"));
    fb::Connection c;
    c.attach(p);
    // TRIM is needed because the character set name comes back padded.
    auto s = c.prepare(QStringLiteral("SELECT MON$PAGE_SIZE AS PS, TRIM(RDB$CHARACTER_SET_NAME) AS CS "
                                      "FROM MON$DATABASE, RDB$DATABASE"));
    ASSERT_TRUE(s->executeAndFetch());
    EXPECT_EQ(s->getInt(QStringLiteral("PS")), 4096);
    EXPECT_EQ(s->getString(QStringLiteral("CS")), QStringLiteral("UTF8"));
}

} // namespace
