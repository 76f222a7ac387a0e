/*
 * Builds the "Calendrier" dialog around a QCalendarWidget, with month buttons above it and OK and
 * Annuler below. The month buttons go through MoveMonth, then set both the selection and the shown
 * page to the new date. Choose runs the dialog modally and returns the selected day only when it
 * was accepted, by OK, Enter or a day's activation.
 */
#include "takings/calendar.h"

#include "takings/pickers.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// No button becomes the default just because it has focus; only OK, made default below, answers
// Enter.
QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmCalendar::TfrmCalendar(const QDate &start, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCalendar"));
    setWindowTitle(QStringLiteral("Calendrier"));
    Calendar_ = new QCalendarWidget(this);
    Calendar_->setObjectName(QStringLiteral("Calendar"));
    // French day and month names; the week and weekend of an Algerian shop
    Calendar_->setLocale(QLocale(QLocale::French, QLocale::Algeria));
    Calendar_->setFirstDayOfWeek(QLocale(QLocale::French, QLocale::Algeria).firstDayOfWeek());
    Calendar_->setMinimumSize(360, 240);
    Calendar_->setGridVisible(true);
    Calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Days before 1 January 1900 cannot be selected in the widget.
    Calendar_->setMinimumDate(QDate(1900, 1, 1));
    // An invalid start falls back to this machine's date. The picker installed by
    // InstallWindowedPickers has already swapped an invalid start for the server clock's day.
    Calendar_->setSelectedDate(start.isValid() ? start : QDate::currentDate());

    auto *prev = button(QStringLiteral("btnPrevMonth"), QStringLiteral("Mois précédent"), this);
    auto *next = button(QStringLiteral("btnNextMonth"), QStringLiteral("Mois suivant"), this);
    auto *ok = button(QStringLiteral("btnOk"), QStringLiteral("OK"), this);
    auto *cancel = button(QStringLiteral("btnCancel"), QStringLiteral("Annuler"), this);
    ok->setDefault(true);

    auto *months = new QHBoxLayout;
    months->addWidget(prev);
    months->addStretch();
    months->addWidget(next);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(months);
    layout->addWidget(Calendar_);
    layout->addLayout(buttons);

    connect(prev, &QPushButton::clicked, this, &TfrmCalendar::btnPrevMonthClick);
    connect(next, &QPushButton::clicked, this, &TfrmCalendar::btnNextMonthClick);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // a double click (or Enter) on a day chooses it
    connect(Calendar_, &QCalendarWidget::activated, this, &QDialog::accept);
    // Focus starts in the calendar, so the arrow keys move the selected day at once.
    Calendar_->setFocus();
}

QDate TfrmCalendar::date() const
{
    return Calendar_->selectedDate();
}

void TfrmCalendar::moveMonths(int months)
{
    // MoveMonth keeps the day of the month or clamps it. For example, 31 January + 1 gives the
    // last day of February, and going back from there gives that same day in January, not 31.
    const QDate d = MoveMonth(Calendar_->selectedDate(), months);
    Calendar_->setSelectedDate(d);
    // The page is set as well, so the month on screen follows the new selection.
    Calendar_->setCurrentPage(d.year(), d.month());
}

void TfrmCalendar::btnNextMonthClick()
{
    moveMonths(1);
}

void TfrmCalendar::btnPrevMonthClick()
{
    moveMonths(-1);
}

std::optional<QDate> TfrmCalendar::Choose(const QDate &start, QWidget *parent)
{
    // The dialog lives only for this call; the choice is read from it before it is destroyed.
    TfrmCalendar dlg(start, parent);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.date();
}
