/*
 * Keeps the server's login time and adds the monotonic time elapsed since, so changes to the
 * workstation clock do not move it.
 */
#include "platform/server_clock.h"

namespace {
constexpr qint64 kMsPerDay = 24 * 60 * 60 * 1000;
}

void ServerClock::start(const QDateTime &serverNow)
{
    login_ = serverNow.isValid() ? serverNow : QDateTime::currentDateTime();
    loginWallMs_ = login_.date().toJulianDay() * kMsPerDay + login_.time().msecsSinceStartOfDay();
    elapsed_.start();
    testOffsetMs_ = 0;
    started_ = true;
}

QDateTime ServerClock::now() const
{
    if (!started_)
        return QDateTime::currentDateTime();
    return login_.addMSecs(elapsed_.elapsed() + testOffsetMs_);
}

QDate ServerClock::today() const
{
    if (!started_)
        return QDate::currentDate();
    // Integer division by a day's milliseconds: logged in at 23:00, two hours later the sum passes
    // the next multiple of kMsPerDay and gives the next date.
    return QDate::fromJulianDay((loginWallMs_ + elapsed_.elapsed() + testOffsetMs_) / kMsPerDay);
}
