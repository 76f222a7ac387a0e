// Two connections to one database, embedded and through the loopback
// server: read committed visibility, update conflicts and events.
#include "db_fixture.h"
#include "fixtures/direct_db.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest/QTest>

#include <thread>

namespace {

class TwoConnections : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override
    {
        QString why;
        if (!CreateTestDatabase(GetParam(), dir_, &params_, &why))
            TILO_REQUIRE_SERVER(why);
        created_ = true;
        a_.attach(params_);
        b_.attach(params_);
    }
    void TearDown() override
    {
        a_.detach();
        b_.detach();
        if (created_)
            RemoveTestDatabase(params_);
    }
    // Events are delivered through the event loop; a test that shows that
    // nothing arrives lets it run for a while.
    static void spin(int ms) { QTest::qWait(ms); }

    TestDir dir_;
    fb::ConnectParams params_;
    bool created_ = false;
    fb::Connection a_;
    fb::Connection b_;
};

QString countSql()
{
    return QStringLiteral("SELECT COUNT(*) AS N FROM PARENT");
}

TEST_P(TwoConnections, EachSeesTheOthersCommittedRows)
{
    auto countA = a_.cached(countSql());
    ASSERT_TRUE(countA.executeAndFetch());
    EXPECT_EQ(countA.getInt(QStringLiteral("N")), 0);
    countA.close();
    b_.execute(QStringLiteral("INSERT INTO PARENT (ID, CODE) VALUES (1, 'Café')"));
    ASSERT_TRUE(countA.executeAndFetch());
    EXPECT_EQ(countA.getInt(QStringLiteral("N")), 0); // not committed yet
    b_.commit();
    // a's transaction is still the same one: read committed sees the new row
    EXPECT_TRUE(a_.inTransaction());
    ASSERT_TRUE(countA.executeAndFetch());
    EXPECT_EQ(countA.getInt(QStringLiteral("N")), 1);
    auto sel = a_.prepare(QStringLiteral("SELECT CODE FROM PARENT WHERE ID = 1"));
    ASSERT_TRUE(sel->executeAndFetch());
    EXPECT_EQ(sel->getString(QStringLiteral("CODE")), QStringLiteral("Café"));
}

TEST_P(TwoConnections, SameRowUpdatedTwiceIsRetryable)
{
    a_.execute(QStringLiteral("INSERT INTO PARENT (ID, CODE) VALUES (1, 'A')"));
    a_.commit();
    a_.execute(QStringLiteral("UPDATE PARENT SET CODE = 'FROM A' WHERE ID = 1"));

    // b gives up after its lock time-out while a holds the row (Firebird 3
    // reports it as the same update conflict it gives after a commit)
    fb::Connection impatient;
    fb::ConnectParams p = params_;
    p.lockTimeoutSeconds = 1;
    impatient.attach(p);
    EXPECT_THROW(impatient.execute(QStringLiteral("UPDATE PARENT SET CODE = 'FROM B' WHERE ID = 1")),
                 fb::RetryableError);
    impatient.rollback();

    // b waits; a commits meanwhile: b's update now conflicts with a's
    const qint64 waiting = DirectDb::attachmentOf(b_);
    DirectDb watcher(params_.database, params_.password);
    std::exception_ptr caught;
    std::thread waiter([&] {
        try {
            b_.execute(QStringLiteral("UPDATE PARENT SET CODE = 'FROM B' WHERE ID = 1"));
        } catch (...) {
            caught = std::current_exception();
        }
    });
    EXPECT_TRUE(watcher.waitUntilRunning(waiting)) << "b's update never waited";
    a_.commit();
    waiter.join();
    ASSERT_TRUE(caught);
    try {
        std::rethrow_exception(caught);
    } catch (const fb::UpdateConflict &e) {
        EXPECT_FALSE(e.message().isEmpty());
    } catch (const std::exception &e) {
        FAIL() << "not an update conflict: " << e.what();
    }
    b_.rollback();
    // retried in a new transaction, b's update goes through
    b_.execute(QStringLiteral("UPDATE PARENT SET CODE = 'FROM B' WHERE ID = 1"));
    b_.commit();
    auto sel = a_.prepare(QStringLiteral("SELECT CODE FROM PARENT WHERE ID = 1"));
    ASSERT_TRUE(sel->executeAndFetch());
    EXPECT_EQ(sel->getString(QStringLiteral("CODE")), QStringLiteral("FROM B"));
}

TEST_P(TwoConnections, AnOpenReadingCursorNeverHoldsAWriterBack)
{
    for (int id = 1; id <= 300; ++id)
        a_.execute(QStringLiteral("INSERT INTO PARENT (ID, CODE) VALUES (%1, 'R%1')").arg(id));
    a_.commit();
    fb::ReadTransaction reader(a_);
    auto list = reader.prepare(QStringLiteral("SELECT ID, CODE FROM PARENT ORDER BY ID"));
    list->execute();
    ASSERT_TRUE(list->next());

    // the other connection does not wait at all: it would fail at the first lock
    fb::Connection writer;
    fb::ConnectParams p = params_;
    p.lockTimeoutSeconds = 0;
    writer.attach(p);
    EXPECT_NO_THROW({
        writer.execute(QStringLiteral("UPDATE PARENT SET CODE = 'changé ' || ID WHERE ID <= 150"));
        writer.execute(QStringLiteral("DELETE FROM PARENT WHERE ID = 300"));
        writer.execute(QStringLiteral("INSERT INTO PARENT (ID, CODE) VALUES (301, 'new')"));
        writer.commit();
    });
    // and neither does the reader's own connection
    EXPECT_NO_THROW({
        a_.execute(QStringLiteral("UPDATE PARENT SET CODE = 'ici' WHERE ID = 2"));
        a_.commit();
    });
    // and the cursor goes on to its end (one row gone, one come: read committed)
    int rows = 1;
    while (list->next())
        ++rows;
    EXPECT_EQ(rows, 300);
}

TEST_P(TwoConnections, PostedEventReachesTheOtherConnectionOnTheUiThread)
{
    QThread *seenOn = nullptr;
    QObject::connect(
        &a_, &fb::Connection::eventReceived, &a_, [&](const QString &, int) { seenOn = QThread::currentThread(); },
        Qt::DirectConnection);
    QSignalSpy spy(&a_, &fb::Connection::eventReceived);
    a_.listen({QStringLiteral("DISCONNECT"), QStringLiteral("PARENT UPDATED")});
    spin(300);
    EXPECT_EQ(spy.count(), 0) << "registration alone must not notify";

    b_.execute(QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT 'DISCONNECT'; END"));
    spin(200);
    EXPECT_EQ(spy.count(), 0) << "posted events wait for the commit";
    b_.commit();
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("DISCONNECT"));
    EXPECT_EQ(spy.at(0).at(1).toInt(), 1);
    EXPECT_EQ(seenOn, QCoreApplication::instance()->thread());

    // a trigger's event, and the listener keeps listening
    b_.execute(QStringLiteral("INSERT INTO PARENT (ID) VALUES (1)"));
    b_.commit();
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("PARENT UPDATED"));
    spin(200);
    EXPECT_EQ(spy.count(), 2);

    a_.stopListening();
    b_.execute(QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT 'DISCONNECT'; END"));
    b_.commit();
    spin(500);
    EXPECT_EQ(spy.count(), 2);
}

TEST_P(TwoConnections, EventsPostedBeforeListeningAreNotReported)
{
    // b's earlier posts are counted by the engine while someone listens
    b_.listen({QStringLiteral("DISCONNECT")});
    a_.execute(QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT 'DISCONNECT'; END"));
    a_.commit();
    spin(300);
    QSignalSpy spy(&a_, &fb::Connection::eventReceived);
    a_.listen({QStringLiteral("DISCONNECT")});
    spin(500);
    EXPECT_EQ(spy.count(), 0);
    b_.execute(QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT 'DISCONNECT'; END"));
    b_.commit();
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.at(0).at(1).toInt(), 1);
}

// The notification of a connection that detaches (or is destroyed) while it
// is on its way is dropped: never reported, never a crash. b_ listens too, to
// show that the notification was really sent.
TEST_P(TwoConnections, DetachWhileListeningIsSafe)
{
    const QStringList names{QStringLiteral("DISCONNECT")};
    b_.listen(names);
    QSignalSpy other(&b_, &fb::Connection::eventReceived);
    fb::Connection detached;
    detached.attach(params_);
    detached.listen(names);
    QSignalSpy spy(&detached, &fb::Connection::eventReceived);
    spin(300); // the first answers are the baselines, not notifications
    a_.execute(QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT 'DISCONNECT'; END"));
    a_.commit();
    QThread::msleep(300); // no event processing: the notification waits in the queue while it detaches
    detached.detach();
    spin(300);
    EXPECT_EQ(other.count(), 1);
    EXPECT_EQ(spy.count(), 0) << "a detached connection reported an event";

    {
        fb::Connection destroyed;
        destroyed.attach(params_);
        destroyed.listen(names);
        spin(300);
        a_.execute(QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT 'DISCONNECT'; END"));
        a_.commit();
        QThread::msleep(300); // as above: queued, and the connection is destroyed before it is delivered
    }
    spin(300); // the queued notification finds the connection gone
    EXPECT_EQ(other.count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Modes, TwoConnections, ::testing::Values(Mode::Embedded, Mode::Server), ModeName);

TEST(ServerLogin, WrongPasswordGivesFirebirdsMessage)
{
    TestDir dir;
    fb::ConnectParams good;
    QString why;
    if (!CreateTestDatabase(Mode::Server, dir, &good, &why))
        TILO_REQUIRE_SERVER(why);
    fb::ConnectParams bad = good;
    bad.password = QStringLiteral("not-the-password");
    fb::Connection c;
    try {
        c.attach(bad);
        ADD_FAILURE() << "attached with a wrong password";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("password"))) << e.what();
        EXPECT_EQ(e.gdsCode(), 335544472L); // isc_login
    }
    EXPECT_FALSE(c.isAttached());
    RemoveTestDatabase(good);
}

} // namespace
