#pragma once
// TfrmGetTime, "Heure": a time picker for one choice of hours and minutes.
// Two big labels show the hours and the minutes; the selected one blinks in a
// red frame. Its buttons, a left click (+1) or a right click (-1) on a label,
// and the arrow keys change them (Up and Down the selected part, Left and
// Right select the other one); Enter or OK chooses, Esc or Cancel chooses
// nothing. Callers go through PickTime (takings/pickers.h).

#include "takings/pickers.h"

#include <QDialog>
#include <QLabel>

#include <optional>

class QPushButton;
class QTimer;

// One of the two big labels: its frame tells whether it is selected.
class TimePartLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // The blinking phase of a selected label: its digits hidden or shown.
    void setBlinkHidden(bool hidden);
    bool blinkHidden() const { return blinkHidden_; }

signals:
    // +1 for a left click, -1 for a right click
    void stepped(int delta);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    bool selected_ = false;
    bool blinkHidden_ = false;
};

class TfrmGetTime : public QDialog {
    Q_OBJECT
public:
    // An invalid start opens on 08:00.
    explicit TfrmGetTime(const QTime &start, QWidget *parent = nullptr);

    const TimeChoice &choice() const { return choice_; }
    QTime time() const { return choice_.time(); }   // with the start's seconds
    QString text() const { return choice_.text(); } // "HH:MM"

    TimePartLabel *hoursLabel() const { return lHeure_; }
    TimePartLabel *minutesLabel() const { return lMinute_; }

    // Shows the picker modally; the time chosen, or nothing.
    static std::optional<QTime> Choose(const QTime &start, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void step(TimeChoice::Part part, int delta);
    void refresh();

    TimeChoice choice_;
    TimePartLabel *lHeure_ = nullptr;
    TimePartLabel *lMinute_ = nullptr;
    QTimer *blink_ = nullptr;
};
