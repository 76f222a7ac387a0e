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
    // The day of now(), from the wall-clock time kept as a plain count: a
    // local QDateTime re-reads the time zone at each sum, and every scan asks.
    QDate today() const;

    // Tests move the clock forward without waiting.
    void advanceForTest(qint64 ms) { testOffsetMs_ += ms; }

private:
    QDateTime login_;
    qint64 loginWallMs_ = 0; // login's date and time in ms from the Julian day 0
    QElapsedTimer elapsed_;
    qint64 testOffsetMs_ = 0;
    bool started_ = false;
};
