/*
 * Records this program's vendor sessions in T_LOGGING. LogOn opens a row with no log-off stamp,
 * LogOff stamps every such open row, and IsLoggedOnToday looks for one opened on the server's
 * current date. Each writing call runs its statements in one fb::UnitOfWork and returns
 * CommitOrRestore's result, and every date and time comes from the server's clock.
 */
#include "users/session_log.h"

#include "db/dm.h"
#include "db/firebird/fb.h"
#include "global/busy_cursor.h"

#include <QDateTime>

namespace {

// The session log keeps whole seconds, as the server's clock text does.
QTime wholeSeconds(const QTime &t)
{
    // Milliseconds are dropped: 14:05:09.734 becomes 14:05:09.
    return QTime(t.hour(), t.minute(), t.second());
}

} // namespace

SessionLog::SessionLog(TDM &dm) : dm_(dm)
{
}

bool SessionLog::LogOn(int vendor)
{
    BusyCursor busy;
    fb::Connection &db = dm_.connection();
    const QDateTime now = dm_.ServerDateTime();
    // The cleanup of T_LOG_OFF and the new session row belong to this unit, so neither is
    // committed without the other.
    fb::UnitOfWork work(db);
    // A forced log-off meant for an earlier session of this vendor must not
    // end the one that starts now (the next "DISCONNECT" would find it).
    auto stale = db.prepare(QStringLiteral("DELETE FROM T_LOG_OFF WHERE ID_USER_LOGGED_OFF=:ID_USER AND PGM=:PGM"));
    stale->setInt(QStringLiteral("ID_USER"), vendor).setString(QStringLiteral("PGM"), kProgramCode);
    stale->execute();
    auto insert = db.prepare(QStringLiteral(
        "INSERT INTO T_LOGGING       (ID_USER, DATE_LOG_ON, TIME_LOG_ON, PGM,        ADR_IP, DATE_LOG_OFF, "
        "TIME_LOG_OFF) VALUES(:ID_USER, :DATE_LOG_ON, :TIME_LOG_ON, :PGM,        :ADR_IP, :DATE_LOG_OFF, "
        ":TIME_LOG_OFF) "));
    insert->setInt(QStringLiteral("ID_USER"), vendor)
        .setDate(QStringLiteral("DATE_LOG_ON"), now.date())
        .setTime(QStringLiteral("TIME_LOG_ON"), wholeSeconds(now.time()))
        .setString(QStringLiteral("PGM"), kProgramCode)
        .setString(QStringLiteral("ADR_IP"),
                   dm_.workstationAddress().left(20)) // an IPv6 address is longer than the column
        .setNull(QStringLiteral("DATE_LOG_OFF"))
        .setNull(QStringLiteral("TIME_LOG_OFF"));
    insert->execute();
    return dm_.CommitOrRestore(work);
}

bool SessionLog::LogOff(int vendor)
{
    BusyCursor busy;
    fb::Connection &db = dm_.connection();
    QDateTime now = dm_.ServerDateTime();
    // An invalid server time falls back to this workstation's clock, so the open sessions are
    // still closed.
    if (!now.isValid())
        now = QDateTime::currentDateTime();
    fb::UnitOfWork work(db);
    auto update = db.prepare(QStringLiteral(
        "UPDATE T_LOGGING SET        DATE_LOG_OFF=:DATE_LOG_OFF,        TIME_LOG_OFF=:TIME_LOG_OFF WHERE "
        "ID_USER=:ID_USER AND PGM=:PGM AND       DATE_LOG_OFF IS NULL"));
    update->setDate(QStringLiteral("DATE_LOG_OFF"), now.date())
        .setTime(QStringLiteral("TIME_LOG_OFF"), wholeSeconds(now.time()))
        .setInt(QStringLiteral("ID_USER"), vendor)
        .setString(QStringLiteral("PGM"), kProgramCode);
    update->execute();
    return dm_.CommitOrRestore(work);
}

bool SessionLog::IsLoggedOnToday(int vendor)
{
    BusyCursor busy;
    // Only a session opened on the server's date and still open counts: one left open since
    // yesterday gives false here, though LogOff would close it.
    const QDate today = dm_.ServerDateTime().date();
    auto st = dm_.connection().prepare(
        QStringLiteral("SELECT ID_USER FROM T_LOGGING WHERE (ID_USER=:ID_USER) AND       (PGM=:PGM) AND       "
                       "(DATE_LOG_ON=:DATE_LOG_ON) AND       (DATE_LOG_OFF IS NULL)"));
    st->setInt(QStringLiteral("ID_USER"), vendor)
        .setString(QStringLiteral("PGM"), kProgramCode)
        .setDate(QStringLiteral("DATE_LOG_ON"), today);
    const bool found = st->executeAndFetch();
    st->close();
    return found;
}
