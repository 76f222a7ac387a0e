#pragma once
// The database server's clock, taken once at login and carried forward with a
// monotonic timer, so a till never sets the workstation's own clock and a till
// left running past midnight still knows the right day.

#include <QDateTime>
#include <QElapsedTimer>

class ServerClock {
public:
    // Takes the server's time; an invalid value falls back to the workstation's.
    void start(const QDateTime &serverNow);
    bool isStarted() const { return started_; }
    QDateTime loginDateTime() const { return login_; }
    // Login time plus the time elapsed since.
    QDateTime now() const;
    QDate today() const { return now().date(); }

    // Tests move the clock forward without waiting.
    void advanceForTest(qint64 ms) { testOffsetMs_ += ms; }

private:
    QDateTime login_;
    QElapsedTimer elapsed_;
    qint64 testOffsetMs_ = 0;
    bool started_ = false;
};
