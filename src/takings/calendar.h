#pragma once
// TfrmCalendar, "Calendrier": a month calendar for one choice of a day.
// "Mois suivant" and "Mois précédent" move one month keeping the day of the
// month (the month's last day when it lacks it); OK or a double click on a day
// chooses it, Cancel or Esc chooses nothing. Callers go through PickDate
// (takings/pickers.h) rather than this class.

#include <QDate>
#include <QDialog>

#include <optional>

class QCalendarWidget;
class QPushButton;

class TfrmCalendar : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCalendar(const QDate &start, QWidget *parent = nullptr);

    QDate date() const;
    QCalendarWidget *calendar() const { return Calendar_; }

    void btnNextMonthClick();
    void btnPrevMonthClick();

    // Shows the calendar modally; the day chosen, or nothing.
    static std::optional<QDate> Choose(const QDate &start, QWidget *parent);

private:
    void moveMonths(int months);

    QCalendarWidget *Calendar_ = nullptr;
};
