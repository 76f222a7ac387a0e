#include "platform/server_clock.h"

void ServerClock::start(const QDateTime &serverNow)
{
    login_ = serverNow.isValid() ? serverNow : QDateTime::currentDateTime();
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
