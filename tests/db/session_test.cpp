// Vendor sessions and the forced log-off from another till.

#include "db/dm_support.h"
#include "users/session_log.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Session = DataModuleTest;

// LogOn of vendor 3 must write exactly one open T_LOGGING row with the server's date and program
// 'C', and make IsLoggedOnToday true for 3 but not for 4. LogOff must then stamp today's log-off
// date and time and send no message to the responder.
TEST_F(Session, LogOnOpensTheSessionThatLogOffCloses)
{
    connectModule();
    // The date comes from the server, not the local clock, because the row's DATE_LOG_ON is
    // compared with it below.
    const QDate today = dm_->ServerDateTime().date();
    EXPECT_FALSE(SessionLog(*dm_).IsLoggedOnToday(3));
    EXPECT_TRUE(SessionLog(*dm_).LogOn(3));

    auto row = db().query(u"SELECT * FROM T_LOGGING"_s);
    ASSERT_TRUE(row->next());
    EXPECT_EQ(row->getInt(u"ID_USER"_s), 3);
    EXPECT_EQ(row->getDate(u"DATE_LOG_ON"_s), today);
    EXPECT_FALSE(row->isNull(u"TIME_LOG_ON"_s));
    EXPECT_EQ(row->getString(u"PGM"_s), u"C"_s);
    EXPECT_EQ(row->getString(u"ADR_IP"_s), u"192.168.1.20"_s);
    EXPECT_TRUE(row->isNull(u"DATE_LOG_OFF"_s));
    EXPECT_TRUE(row->isNull(u"TIME_LOG_OFF"_s));
    EXPECT_FALSE(row->next());
    // The result set is released before SessionLog runs its next statements against the same
    // database.
    row.reset();
    EXPECT_TRUE(SessionLog(*dm_).IsLoggedOnToday(3));
    EXPECT_FALSE(SessionLog(*dm_).IsLoggedOnToday(4));

    EXPECT_TRUE(SessionLog(*dm_).LogOff(3));
    EXPECT_FALSE(SessionLog(*dm_).IsLoggedOnToday(3));
    EXPECT_EQ(db().count(u"T_LOGGING WHERE DATE_LOG_OFF = CURRENT_DATE AND TIME_LOG_OFF IS NOT NULL"_s), 1);
    EXPECT_TRUE(responder_.messages().empty());
}

// An address longer than the ADR_IP column does not make the insert fail. LogOn still returns
// true, and the stored value keeps only the first 20 characters of the given address.
TEST_F(Session, ALongWorkstationAddressDoesNotPreventTheLogOn)
{
    dm_ = std::make_unique<TDM>(LocalValues(file_.path(), file_.folder()), identity_, u"TILO"_s,
                                u"fe80::1c2d:3e4f:5a6b:7c8d%enp0s31f6"_s);
    ASSERT_TRUE(dm_->ConnectDatabase());
    EXPECT_TRUE(SessionLog(*dm_).LogOn(3));
    EXPECT_EQ(db().text(u"SELECT ADR_IP FROM T_LOGGING"_s), u"fe80::1c2d:3e4f:5a6b"_s);
}

// Of the five seeded rows, LogOff(3) closes only the two open 'C' sessions of vendor 3,
// yesterday's forgotten one included. The session closed earlier stays as it was, and the 'M' row
// and vendor 4's row remain open.
TEST_F(Session, LogOffClosesEveryOpenSessionOfTheVendorOnly)
{
    db().execAll({
        u"INSERT INTO T_LOGGING (ID_USER, DATE_LOG_ON, TIME_LOG_ON, PGM) VALUES (3, CURRENT_DATE - 1, '08:00', 'C')"_s,
        u"INSERT INTO T_LOGGING (ID_USER, DATE_LOG_ON, TIME_LOG_ON, PGM) VALUES (3, CURRENT_DATE, '08:00', 'C')"_s,
        u"INSERT INTO T_LOGGING (ID_USER, DATE_LOG_ON, TIME_LOG_ON, DATE_LOG_OFF, TIME_LOG_OFF, PGM) "
        "VALUES (3, CURRENT_DATE - 5, '08:00', CURRENT_DATE - 5, '18:00', 'C')"_s,
        u"INSERT INTO T_LOGGING (ID_USER, DATE_LOG_ON, TIME_LOG_ON, PGM) VALUES (3, CURRENT_DATE - 1, '08:00', 'M')"_s,
        u"INSERT INTO T_LOGGING (ID_USER, DATE_LOG_ON, TIME_LOG_ON, PGM) VALUES (4, CURRENT_DATE - 1, '08:00', 'C')"_s,
    });
    connectModule();
    EXPECT_TRUE(SessionLog(*dm_).LogOff(3));
    // yesterday's forgotten session and today's are closed now
    EXPECT_EQ(db().count(u"T_LOGGING WHERE ID_USER = 3 AND PGM = 'C' AND DATE_LOG_OFF = CURRENT_DATE"_s), 2);
    // The session closed five days ago keeps its own log-off date; LogOff does not restamp it.
    EXPECT_EQ(db().count(u"T_LOGGING WHERE ID_USER = 3 AND DATE_LOG_OFF = CURRENT_DATE - 5"_s), 1);
    EXPECT_EQ(db().count(u"T_LOGGING WHERE DATE_LOG_OFF IS NULL"_s), 2) << "another program's and another vendor's";
}

// A session opened yesterday and never closed makes IsLoggedOnToday false, while today's open
// session in the first test makes it true.
TEST_F(Session, OnlyTodaysOpenSessionCounts)
{
    db().exec(
        u"INSERT INTO T_LOGGING (ID_USER, DATE_LOG_ON, TIME_LOG_ON, PGM) VALUES (3, CURRENT_DATE - 1, '08:00', 'C')"_s);
    connectModule();
    EXPECT_FALSE(SessionLog(*dm_).IsLoggedOnToday(3));
}

// Forced log-offs are seeded before the module listens, so no event reaches it.
TEST_F(Session, LogOnDropsStaleForcedLogOffsOfTheVendor)
{
    // The seed is two identical rows for vendor 3 in 'C', one for vendor 3 in 'M' and one for
    // vendor 4. LogOn(3) must delete both 'C' rows of vendor 3, leaving '3M,4C'. The list is
    // sorted by column positions 2 and 5 so its order is fixed.
    db().execAll({u"INSERT INTO T_LOG_OFF (ID_USER, ID_USER_LOGGED_OFF, PGM) VALUES (1, 3, 'C')"_s,
                  u"INSERT INTO T_LOG_OFF (ID_USER, ID_USER_LOGGED_OFF, PGM) VALUES (1, 3, 'C')"_s,
                  u"INSERT INTO T_LOG_OFF (ID_USER, ID_USER_LOGGED_OFF, PGM) VALUES (1, 3, 'M')"_s,
                  u"INSERT INTO T_LOG_OFF (ID_USER, ID_USER_LOGGED_OFF, PGM) VALUES (1, 4, 'C')"_s});
    connectModule();
    EXPECT_TRUE(SessionLog(*dm_).LogOn(3));
    EXPECT_EQ(db().text(u"SELECT LIST(ID_USER_LOGGED_OFF || PGM, ',') FROM (SELECT * FROM T_LOG_OFF ORDER BY 2, 5)"_s),
              u"3M,4C"_s);
}

// A trigger raising E_NO_LOGIN makes LogOn's insert into T_LOGGING fail. Whatever LogOn changed
// before failing, such as removing vendor 3's forced log-off, must not reach a later commit.
TEST_F(Session, ALogOnThatFailsPartWayLeavesNothingForALaterCommit)
{
    db().execAll({u"INSERT INTO T_LOG_OFF (ID_USER, ID_USER_LOGGED_OFF, PGM) VALUES (1, 3, 'C')"_s,
                  u"CREATE EXCEPTION E_NO_LOGIN 'no login'"_s,
                  u"CREATE TRIGGER NO_LOGIN FOR T_LOGGING ACTIVE BEFORE INSERT POSITION 5 AS "
                  "BEGIN EXCEPTION E_NO_LOGIN; END"_s});
    closeDirect();
    connectModule();
    EXPECT_THROW(SessionLog(*dm_).LogOn(3), fb::Error);
    // CommitOrRestore must still succeed after the failed LogOn; the two counts below check what
    // it committed.
    EXPECT_TRUE(dm_->CommitOrRestore()); // whatever the caller commits next
    EXPECT_EQ(db().count(u"T_LOG_OFF WHERE ID_USER_LOGGED_OFF = 3"_s), 1);
    EXPECT_EQ(db().count(u"T_LOGGING"_s), 0);
}

// The two forced log-offs target vendor 5 in 'C' and vendor 3 in 'M'. The DISCONNECT event
// arrives, yet no disconnectRequested is emitted, no message is shown and both rows stay.
TEST_F(Session, ADisconnectForAnotherVendorChangesNothing)
{
    connectModule();
    QSignalSpy events(&dm_->connection(), &fb::Connection::eventReceived);
    QSignalSpy disconnects(dm_.get(), &TDM::disconnectRequested);
    db().exec(
        u"INSERT INTO T_LOG_OFF (ID_USER, ID_USER_LOGGED_OFF, DATE_LOG_OFF, PGM) VALUES (1, 5, CURRENT_DATE, 'C')"_s);
    db().exec(
        u"INSERT INTO T_LOG_OFF (ID_USER, ID_USER_LOGGED_OFF, DATE_LOG_OFF, PGM) VALUES (1, 3, CURRENT_DATE, 'M')"_s);
    ASSERT_TRUE(events.wait(10000)) << "no DISCONNECT event";
    // If the two inserts are notified separately, this wait lets the second one be handled before
    // the counts are checked.
    QTest::qWait(300); // the second notification, if it comes apart
    EXPECT_EQ(disconnects.count(), 0);
    EXPECT_TRUE(responder_.messages().empty());
    EXPECT_EQ(db().count(u"T_LOG_OFF"_s), 2);
}

// With forced log-offs for vendors 5 and 3 in 'C', disconnectRequested is emitted once and one
// information message is shown. Only vendor 3's row is deleted, and no transaction is left open.
TEST_F(Session, ADisconnectForThisVendorEndsTheSession)
{
    connectModule();
    QSignalSpy disconnects(dm_.get(), &TDM::disconnectRequested);
    db().execAll({u"INSERT INTO T_LOG_OFF (ID_USER, ID_USER_LOGGED_OFF, DATE_LOG_OFF, PGM) "
                  "VALUES (1, 5, CURRENT_DATE, 'C')"_s,
                  u"INSERT INTO T_LOG_OFF (ID_USER, ID_USER_LOGGED_OFF, DATE_LOG_OFF, PGM) "
                  "VALUES (1, 3, CURRENT_DATE, 'C')"_s});
    ASSERT_TRUE(disconnects.wait(10000));
    EXPECT_EQ(disconnects.count(), 1);
    ASSERT_EQ(responder_.messages().size(), 1u);
    EXPECT_EQ(responder_.messages()[0].text, u"YOU WILL BE DISCONNECTED !"_s);
    EXPECT_EQ(responder_.messages()[0].kind, mkInformation);
    EXPECT_EQ(db().text(u"SELECT LIST(ID_USER_LOGGED_OFF, ',') FROM T_LOG_OFF"_s), u"5"_s);
    EXPECT_FALSE(dm_->connection().inTransaction());
}

} // namespace
