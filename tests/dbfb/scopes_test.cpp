// Units of work, reading transactions, one-value queries and rows held in
// memory, on one embedded connection (two connections: two_connections_test).
#include "db_fixture.h"

#include <functional>
#include <stdexcept>

namespace {

qint64 count(fb::Connection &db, const QString &table)
{
    // COUNT always returns one row, so dereferencing the optional is safe here.
    return *db.value<qint64>(QStringLiteral("SELECT COUNT(*) FROM ") + table);
}

QString ids(fb::Connection &db)
{
    // LIST over an empty table gives NULL, which becomes an empty string; the cases below expect
    // exactly that with u"".
    return db.value<QString>(QStringLiteral("SELECT LIST(ID, ',') FROM (SELECT ID FROM PARENT ORDER BY ID)"))
        .value_or(QString());
}

void insertParent(fb::Connection &db, int id)
{
    db.execute(QStringLiteral("INSERT INTO PARENT (ID) VALUES (%1)").arg(id));
}

// ---- units of work --------------------------------------------------------------

TEST_F(EmbeddedDbTest, UnitOfWorkCommitsOnlyWhenToldAndUndoesWhatAnExceptionLeft)
{
    // One scenario for a unit of work, and the PARENT IDs that are committed once it has ended,
    // however it ended.
    struct Case {
        const char *name;
        std::function<void(fb::Connection &)> body; // may throw
        const char16_t *kept;                       // PARENT ids once the dust settled
    };
    const Case cases[] = {
        {"committed",
         [](fb::Connection &db) {
             fb::UnitOfWork work(db);
             insertParent(db, 1);
             insertParent(db, 2);
             // The only case without nesting that commits; both rows are published.
             work.commit();
         },
         u"1,2"},
        {"exception after the first write",
         [](fb::Connection &db) {
             fb::UnitOfWork work(db);
             insertParent(db, 1);
             throw std::runtime_error("after the first write");
         },
         u""},
        {"early return without commit",
         [](fb::Connection &db) {
             fb::UnitOfWork work(db);
             insertParent(db, 1);
         },
         u""},
        {"failing statement",
         [](fb::Connection &db) {
             fb::UnitOfWork work(db);
             insertParent(db, 1);
             // The duplicate key throws before work.commit runs, so row 1 is undone along with it.
             insertParent(db, 1); // primary key
             work.commit();
         },
         u""},
        {"nested parts published by the outermost commit",
         [](fb::Connection &db) {
             fb::UnitOfWork outer(db);
             insertParent(db, 1);
             {
                 fb::UnitOfWork inner(db);
                 EXPECT_TRUE(inner.isNested());
                 insertParent(db, 2);
                 inner.commit();
             }
             EXPECT_TRUE(db.inTransaction()) << "a nested commit does not end the transaction";
             outer.commit();
         },
         u"1,2"},
        {"a nested part that failed goes alone",
         [](fb::Connection &db) {
             fb::UnitOfWork outer(db);
             insertParent(db, 1);
             try {
                 fb::UnitOfWork inner(db);
                 insertParent(db, 2);
                 // The inner unit unwinds unreleased and undoes only row 2. The outer unit carries
                 // on and commits 1 and 3.
                 throw std::runtime_error("inner");
             } catch (const std::runtime_error &) {
             }
             insertParent(db, 3);
             outer.commit();
         },
         u"1,3"},
        {"the outermost failing after a nested commit undoes both",
         [](fb::Connection &db) {
             fb::UnitOfWork outer(db);
             {
                 fb::UnitOfWork inner(db);
                 insertParent(db, 2);
                 inner.commit();
             }
             // The inner commit only ended the inner part, so the outer failure takes row 2 down
             // as well.
             throw std::runtime_error("outer");
         },
         u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty, committed PARENT table.
        db_.execute(QStringLiteral("DELETE FROM PARENT"));
        db_.commit();
        // Exceptions are swallowed here; the test checks what the database kept, not the error
        // itself.
        try {
            c.body(db_);
        } catch (const std::exception &) {
        }
        EXPECT_FALSE(db_.inUnitOfWork());
        db_.commit(); // a later commit publishes nothing of a failed unit
        EXPECT_EQ(ids(db_), QString::fromUtf16(c.kept));
    }
}

TEST_F(EmbeddedDbTest, UnitOfWorkCommitIsPublishedAtOnceToOtherConnections)
{
    fb::Connection other;
    // A second attachment to the same file, used to see what has been published.
    other.attach(params_);
    fb::UnitOfWork work(db_);
    insertParent(db_, 1);
    // The unit's insert is still uncommitted, so the other connection sees nothing.
    EXPECT_EQ(count(other, QStringLiteral("PARENT")), 0);
    work.commit();
    EXPECT_FALSE(work.isActive());
    EXPECT_FALSE(db_.inTransaction());
    EXPECT_EQ(count(other, QStringLiteral("PARENT")), 1);
    EXPECT_THROW(work.commit(), fb::UsageError); // a unit commits once
}

// ---- reading transactions ----------------------------------------------------------

TEST_F(EmbeddedDbTest, ReadingTransactionKeepsItsCursorThroughTheConnectionsCommitsAndRollbacks)
{
    // Fifty committed rows, so the reader's cursor has rows to step through while the main
    // transaction ends again and again.
    for (int id = 1; id <= 50; ++id)
        insertParent(db_, id);
    db_.commit();
    fb::ReadTransaction reader(db_);
    // This cursor belongs to the reading transaction. The one below belongs to the connection's
    // own transaction, which the first commit ends.
    auto list = reader.prepare(QStringLiteral("SELECT ID FROM PARENT ORDER BY ID"));
    list->execute();
    auto mainCursor = db_.prepare(QStringLiteral("SELECT ID FROM PARENT ORDER BY ID"));
    mainCursor->execute();
    int seen = 0;
    for (int round = 0; round < 5; ++round) {
        for (int k = 0; k < 5; ++k) {
            ASSERT_TRUE(list->next());
            EXPECT_EQ(list->getInt(0), ++seen);
        }
        // Round r inserts 100 + r. Rounds 0, 2 and 4 commit and rounds 1 and 3 roll back, so rows
        // 100, 102 and 104 survive.
        insertParent(db_, 100 + round);
        if (round % 2)
            db_.rollback();
        else
            db_.commit();
    }
    EXPECT_THROW(mainCursor->next(), fb::UsageError) << "the current transaction's cursor ends with it";
    while (list->next())
        ++seen;
    // read committed: the rows committed meanwhile come at the end of the order
    EXPECT_EQ(seen, 53);
    EXPECT_TRUE(reader.isActive());
}

TEST_F(EmbeddedDbTest, ReadingTransactionIsReadOnlyReadCommittedAndEndsWithItsOwner)
{
    // Looks for the other transaction of this attachment, which is the reader's, and returns -1
    // when none exists. The commit afterwards refreshes the monitoring snapshot for the next call.
    auto isolation = [&](qint64 *readOnly) {
        // MON$ISOLATION_MODE 2: read committed, record version
        auto q = db_.prepare(QStringLiteral("SELECT MON$ISOLATION_MODE, MON$READ_ONLY FROM MON$TRANSACTIONS "
                                            "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION AND "
                                            "MON$TRANSACTION_ID <> CURRENT_TRANSACTION"));
        qint64 mode = -1;
        if (q->executeAndFetch()) {
            mode = q->getInt(0);
            *readOnly = q->getInt(1);
        }
        q->close();
        db_.commit();
        return mode;
    };
    qint64 readOnly = -1;
    {
        fb::ReadTransaction reader(db_);
        EXPECT_EQ(isolation(&readOnly), 2);
        EXPECT_EQ(readOnly, 1);
        auto write = reader.prepare(QStringLiteral("INSERT INTO PARENT (ID) VALUES (1)"));
        // The reading transaction is read-only, so the write is refused by the server.
        EXPECT_THROW(write->execute(), fb::Error);
        auto any = db_.prepare(QStringLiteral("SELECT COUNT(*) FROM PARENT"));
        EXPECT_TRUE(any->executeAndFetch(reader)) << "a statement of the connection runs in it when asked";
        EXPECT_EQ(any->getInt(0), 0);
        // Ending the reader makes it unusable, but restart gives it a new transaction that works
        // again.
        reader.end();
        EXPECT_FALSE(reader.isActive());
        EXPECT_THROW(any->execute(reader), fb::UsageError);
        reader.restart();
        EXPECT_TRUE(any->executeAndFetch(reader));
    }
    EXPECT_EQ(isolation(&readOnly), -1) << "no transaction left behind by its owner";

    // a statement of the connection run in a reading transaction keeps its row
    // once that transaction is gone, not its cursor
    db_.execute(QStringLiteral("INSERT INTO T (ID, MEMO) VALUES (1, 'mémo')"));
    db_.execute(QStringLiteral("INSERT INTO T (ID, MEMO) VALUES (2, 'autre')"));
    db_.commit();
    auto memo = db_.prepare(QStringLiteral("SELECT MEMO FROM T ORDER BY ID"));
    {
        // The transaction ends at the closing brace, straight after the first row is fetched.
        fb::ReadTransaction shortLived(db_);
        ASSERT_TRUE(memo->executeAndFetch(shortLived));
    }
    // The fetched value, read from a text BLOB, is still readable after its transaction is gone.
    EXPECT_EQ(memo->getString(0), QStringLiteral("mémo"));
    EXPECT_THROW(memo->next(), fb::UsageError);

    fb::ReadTransaction reader(db_);
    auto q = reader.prepare(QStringLiteral("SELECT ID FROM PARENT"));
    // Detaching ends the reader, and statements prepared in it become unusable.
    db_.detach(); // ends it with the attachment
    EXPECT_FALSE(reader.isActive());
    EXPECT_THROW(q->execute(), fb::UsageError);
    db_.attach(params_);
    reader.restart();
    EXPECT_TRUE(reader.isActive());
    auto again = reader.prepare(QStringLiteral("SELECT COUNT(*) FROM PARENT"));
    EXPECT_TRUE(again->executeAndFetch());
}

// ---- one value ------------------------------------------------------------------------

TEST_F(EmbeddedDbTest, OneValueQueriesGiveTheFirstColumnOrNothing)
{
    db_.execute(QStringLiteral("INSERT INTO T (ID, D2, TXT, DT, TM, TS) VALUES "
                               "(1, 12.50, 'Café', '2024-03-01', '10:20:30', '2024-03-01 10:20:30')"));
    db_.execute(QStringLiteral("INSERT INTO T (ID) VALUES (2)"));
    const QString where = QStringLiteral(" FROM T WHERE ID = :ID");
    // Builds a one-entry parameter list binding ID.
    auto row = [](int id) { return fb::Params{{QStringLiteral("ID"), id}}; };
    EXPECT_EQ(db_.value<qint64>(QStringLiteral("SELECT ID") + where, row(1)), 1);
    EXPECT_EQ(db_.value<int>(QStringLiteral("SELECT ID") + where, row(1)), 1);
    // 1250 with 2 decimals is the stored 12.50.
    EXPECT_EQ(db_.value<Money>(QStringLiteral("SELECT D2") + where, row(1)), Money::fromScaled(1250, 2));
    EXPECT_EQ(db_.value<QString>(QStringLiteral("SELECT TXT") + where, row(1)), QStringLiteral("Café"));
    EXPECT_EQ(db_.value<QDate>(QStringLiteral("SELECT DT") + where, row(1)), QDate(2024, 3, 1));
    EXPECT_EQ(db_.value<QTime>(QStringLiteral("SELECT TM") + where, row(1)), QTime(10, 20, 30));
    EXPECT_EQ(db_.value<QDateTime>(QStringLiteral("SELECT TS") + where, row(1)),
              QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30)));
    EXPECT_EQ(db_.value<Money>(QStringLiteral("SELECT D2") + where, row(2)), std::nullopt) << "NULL";
    // A NULL value and a missing row both come back as an empty optional.
    EXPECT_EQ(db_.value<qint64>(QStringLiteral("SELECT ID") + where, row(3)), std::nullopt) << "no row";
    // every kind of parameter value
    EXPECT_EQ(db_.value<qint64>(QStringLiteral("SELECT ID FROM T WHERE D2 = :M AND TXT = :S AND DT = :D AND TM = :H "
                                               "AND TS = :TS"),
                                {{QStringLiteral("M"), Money::fromScaled(125, 1)},
                                 {QStringLiteral("S"), u"Café"},
                                 {QStringLiteral("D"), QDate(2024, 3, 1)},
                                 {QStringLiteral("H"), QTime(10, 20, 30)},
                                 {QStringLiteral("TS"), QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30))}}),
              1);
    // A default Value binds NULL, and IS NOT DISTINCT FROM matches the one row whose D2 is NULL,
    // row 2.
    EXPECT_EQ(db_.value<qint64>(QStringLiteral("SELECT COUNT(*) FROM T WHERE D2 IS NOT DISTINCT FROM :M"),
                                {{QStringLiteral("M"), fb::Value()}}),
              1);
    // the statement behind is free again: one value inside another's loop
    auto outer = db_.cached(QStringLiteral("SELECT ID FROM T ORDER BY ID"));
    outer.execute();
    while (outer.next())
        EXPECT_EQ(db_.value<qint64>(QStringLiteral("SELECT ID") + where, row(int(outer.getInt(0)))), outer.getInt(0));
}

// ---- rows held in memory -----------------------------------------------------------

TEST_F(EmbeddedDbTest, RowsHeldInMemoryReadLikeTheStatementThatFetchedThem)
{
    db_.execute(
        QStringLiteral("INSERT INTO T (ID, D2, D4, D18, TXT, CH, DT, TM, TS, MEMO, DBL, SMALL, BIG) VALUES "
                       "(1, -1234.5, 0.8325, 922337203685477.5807, 'Café crème', 'é', '2024-02-29', '23:59:59.999', "
                       "'2024-02-29 12:34:56.789', 'Mémo ✓', 0.25, -7, 9000000000)"));
    db_.execute(QStringLiteral("INSERT INTO T (ID) VALUES (2)"));
    // Rows 3 to 2500 fill in only ID, D2 and TXT, so most of their cells are NULL.
    for (int id = 3; id <= 2500; ++id)
        db_.execute(QStringLiteral("INSERT INTO T (ID, D2, TXT) VALUES (%1, %1.25, 'ligne %1')").arg(id));
    db_.commit();

    const QString sql = QStringLiteral("SELECT ID, D2, D4, D18, TXT, CH, DT, TM, TS, MEMO, DBL, SMALL, BIG, "
                                       "CAST(NULL AS INTEGER) AS NOTHING FROM T ORDER BY ID");
    // The rows are fetched inside a reading transaction; the checking statement below runs in the
    // connection's own transaction.
    fb::ReadTransaction reader(db_);
    auto s = reader.prepare(sql);
    s->execute();
    fb::RowSet rows;
    EXPECT_EQ(s->fetchInto(rows, 2), 2);
    EXPECT_EQ(s->fetchInto(rows, 1000), 1000);
    // 2500 - 2 - 1000 leaves 1498 rows; once the rows run out, the cursor closes.
    EXPECT_EQ(s->fetchInto(rows, 100000), 1498) << "the rest, then the cursor is closed";
    EXPECT_FALSE(s->isOpen());
    EXPECT_EQ(s->fetchInto(rows, 10), 0);
    ASSERT_EQ(rows.rowCount(), 2500);
    EXPECT_EQ(rows.kind(rows.columnIndex(QStringLiteral("d2"))), fb::RowSet::Kind::Money);
    // Column 1 is D2, a DECIMAL(15,2).
    EXPECT_EQ(rows.decimals(1), 2);
    EXPECT_EQ(rows.kind(rows.columnIndex(QStringLiteral("TXT"))), fb::RowSet::Kind::Text);
    EXPECT_EQ(rows.kind(rows.columnIndex(QStringLiteral("TS"))), fb::RowSet::Kind::DateTime);

    // every cell against the statement's own getters on the same row
    auto check = db_.prepare(sql);
    check->execute();
    for (qsizetype r = 0; r < rows.rowCount(); ++r) {
        ASSERT_TRUE(check->next());
        for (int c = 0; c < rows.columnCount(); ++c) {
            SCOPED_TRACE(QStringLiteral("row %1, %2").arg(r).arg(rows.columnName(c)).toStdString());
            // Every row, and every column including the always-NULL one, is compared cell by cell
            // with the statement positioned on the same row.
            ASSERT_EQ(rows.isNull(r, c), check->isNull(c));
            const fb::RowSet::Kind k = rows.kind(c);
            if (k == fb::RowSet::Kind::Text && rows.columnName(c) == u"CH") { // CHAR: the padding goes
                EXPECT_EQ(rows.getString(r, c), check->getString(c).trimmed());
            } else {
                EXPECT_EQ(rows.getString(r, c), check->getString(c));
            }
            // Each getter is compared only for the kinds that support it.
            if (k == fb::RowSet::Kind::Integer || k == fb::RowSet::Kind::Money) {
                EXPECT_EQ(rows.getInt(r, c), check->getInt(c));
            }
            if (k == fb::RowSet::Kind::Integer || k == fb::RowSet::Kind::Money || k == fb::RowSet::Kind::Float) {
                EXPECT_EQ(rows.getMoney(r, c), check->getMoney(c));
            }
            if (k == fb::RowSet::Kind::Date || k == fb::RowSet::Kind::DateTime) {
                EXPECT_EQ(rows.getDate(r, c), check->getDate(c));
                EXPECT_EQ(rows.getDateTime(r, c), check->getDateTime(c));
            }
            if (k == fb::RowSet::Kind::Time || k == fb::RowSet::Kind::DateTime) {
                EXPECT_EQ(rows.getTime(r, c), check->getTime(c));
            }
        }
    }
    EXPECT_EQ(rows.getString(0, rows.columnIndex(QStringLiteral("CH"))), QStringLiteral("é"));
    // -1234.5 is shown with the column's two decimals.
    EXPECT_EQ(rows.getString(0, rows.columnIndex(QStringLiteral("D2"))), QStringLiteral("-1234.50"));
    EXPECT_THROW(rows.getDate(0, rows.columnIndex(QStringLiteral("TXT"))), fb::UsageError);
    // Row indexes run from 0 to 2499, so 2500 is out of range.
    EXPECT_THROW(rows.getInt(2500, 0), fb::UsageError);

    // Row 5 matches itself in column 0, but not row 6, whose ID differs.
    EXPECT_TRUE(rows.sameValue(5, 0, rows, 5));
    EXPECT_FALSE(rows.sameValue(5, 0, rows, 6));
    // Column 4 is TXT, which is NULL only in row 1 (ID 2); row 2 holds text.
    EXPECT_TRUE(rows.sameValue(1, 4, rows, 1)) << "NULL meets NULL";
    EXPECT_FALSE(rows.sameValue(1, 4, rows, 2));

    // about the size of the values: ID, D2, TXT of some ten bytes and the rest NULL
    EXPECT_LT(rows.memoryBytes() / size_t(rows.rowCount()), 140u) << rows.memoryBytes();
    // Clearing releases every row and all of the memory they held.
    rows.clear();
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_EQ(rows.memoryBytes(), 0u);
}

} // namespace
