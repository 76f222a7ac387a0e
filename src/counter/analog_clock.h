#pragma once
// PaintBox1: the analogue clock of the sales screen, configured by RCLOCK.INI.

#include "global/settings.h"

#include <QDateTime>
#include <QPixmap>
#include <QWidget>

#include <functional>

class AnalogClock : public QWidget {
    Q_OBJECT
public:
    explicit AnalogClock(QWidget *parent = nullptr);

    // Applies the settings; `pictureFolder` resolves a relative BITMAP path.
    void configure(const RClockSettings &s, const QString &pictureFolder);
    const RClockSettings &settings() const { return s_; }
    // Where the time comes from (the server clock at the till).
    void setTimeSource(std::function<QDateTime()> source) { now_ = std::move(source); }

    int numeralPointSize() const { return s_.size / 11; }
    int dayPointSize() const { return qMax(7, s_.size / 18); }
    QString dayText(const QDate &d) const;

public slots:
    void tick(); // Timer1: redraw, rebuilding the face at each new minute

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void buildFace(const QDateTime &now);
    QColor colour(int n) const; // COULEURnn, 1-based

    RClockSettings s_;
    QString pictureFolder_;
    QPixmap face_;
    int faceMinute_ = -1;
    std::function<QDateTime()> now_;
};
