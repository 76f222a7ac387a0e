#pragma once
// The date and time pickers of every window with a date or time field: the
// calendar TfrmCalendar ("Calendrier") and the time picker TfrmGetTime
// ("Heure"). Each is one call that returns the choice, or nothing when the
// user cancelled. No widget here: any folder may include this header.
//
//     if (const auto day = PickDate(clock.today(), this))
//         edDate->setText(DateText(*day));
//     if (const auto t = PickTime(TimeOfField(edTime->text()), this)) {
//         edTime->setText(TimeText(*t));
//         edTime->setFocus();
//     }
//
// Who answers: the application installs the real windows once at start-up
// (InstallWindowedPickers, takings/picker_windows.h), which open modally over
// `parent`. Tests install their own answers instead, as they do for the
// message window: tests/fixtures/scripted_pickers.h records every call (the
// start value) and returns the scripted choices in order, so no modal loop
// ever runs. A window that prefers its picker handed in takes a DatePicker or
// TimePicker in its services; the application passes PickDate / PickTime.
// With nothing installed (command-line tools) every call returns nothing.

#include <QDate>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

class QWidget;

// The calendar opens on `start`; an invalid date opens it on today, the day
// of the database server's clock.
using DatePicker = std::function<std::optional<QDate>(const QDate &start, QWidget *parent)>;
// The time picker opens on `start`; an invalid time opens it on 08:00. The
// choice keeps the seconds of `start`.
using TimePicker = std::function<std::optional<QTime>(const QTime &start, QWidget *parent)>;

std::optional<QDate> PickDate(const QDate &start, QWidget *parent = nullptr);
std::optional<QTime> PickTime(const QTime &start, QWidget *parent = nullptr);

// Install the pickers that answer; each returns the one installed before.
DatePicker SetDatePicker(DatePicker picker);
TimePicker SetTimePicker(TimePicker picker);

// ---- the fields' texts -----------------------------------------------------------

// "DD/MM/YYYY".
QString DateText(const QDate &day);
// "HH:MM".
QString TimeText(const QTime &time);
// A date typed as DD/MM/YYYY (one-digit day and month accepted), blanks
// around it ignored; nothing when it is not a date.
std::optional<QDate> DateOfField(const QString &text);
// A time typed as HH:MM or HH:MM:SS; nothing for "25:00", "  :  " or text.
std::optional<QTime> TimeOfField(const QString &text);

// ---- the pickers' rules --------------------------------------------------------------

// The calendar's "Mois suivant" (+1) and "Mois précédent" (-1): the same day
// of the month, or the last day of a month that lacks it (31/01 -> 28/02).
QDate MoveMonth(const QDate &day, int months);

// What the time picker shows and how its keys and clicks change it.
class TimeChoice {
public:
    enum class Part { Hours, Minutes };

    // Hours selected. An invalid start gives 08:00.
    explicit TimeChoice(const QTime &start);

    int hours() const { return hours_; }
    int minutes() const { return minutes_; }
    Part selected() const { return selected_; }

    // Up and Down arrows: the selected part, wrapping (23 -> 00, 59 -> 00 and
    // back) without touching the other part.
    void up() { step(selected_, 1); }
    void down() { step(selected_, -1); }
    // A button or a click on one part (+1 left click, -1 right click) changes
    // that part and selects it.
    void step(Part part, int delta);
    void select(Part part) { selected_ = part; }
    // Left and Right arrows.
    void selectOther() { selected_ = selected_ == Part::Hours ? Part::Minutes : Part::Hours; }

    // The chosen hours and minutes with the seconds of the start.
    QTime time() const;
    QString text() const; // "HH:MM"

private:
    int hours_ = 8;
    int minutes_ = 0;
    int seconds_ = 0;
    Part selected_ = Part::Hours;
};
