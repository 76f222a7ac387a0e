/*
 * Keeps the single date picker and the single time picker in function-local statics. PickDate and
 * PickTime call them, and SetDatePicker and SetTimePicker replace them. The file also converts the
 * fields' texts through the regional formats and holds the TimeChoice rules that the time window
 * applies.
 */
#include "takings/pickers.h"

#include "global/regional.h"

namespace {

DatePicker &datePicker()
{
    // Created on first use and empty until something is installed, so PickDate works, returning
    // nothing, even before start-up installs the windows.
    static DatePicker p;
    return p;
}
TimePicker &timePicker()
{
    static TimePicker p;
    return p;
}

int wrap(int value, int modulo)
{
    // Adding modulo after the first remainder turns C++'s negative remainder positive: wrap(-1,
    // 24) = ((-1 % 24) + 24) % 24 = 23, and wrap(60, 60) = 0.
    return ((value % modulo) + modulo) % modulo;
}

} // namespace

std::optional<QDate> PickDate(const QDate &start, QWidget *parent)
{
    // a copy: a picker that installs another while it runs stays alive
    const DatePicker p = datePicker();
    // An empty function, when nothing is installed, gives nothing rather than a call.
    return p ? p(start, parent) : std::nullopt;
}

std::optional<QTime> PickTime(const QTime &start, QWidget *parent)
{
    const TimePicker p = timePicker();
    return p ? p(start, parent) : std::nullopt;
}

DatePicker SetDatePicker(DatePicker picker)
{
    // The current picker is moved out before the new one goes in, so the caller gets the previous
    // one back and can put it back later.
    DatePicker old = std::move(datePicker());
    datePicker() = std::move(picker);
    return old;
}

TimePicker SetTimePicker(TimePicker picker)
{
    TimePicker old = std::move(timePicker());
    timePicker() = std::move(picker);
    return old;
}

QString DateText(const QDate &day)
{
    return FormatDate(day);
}

QString TimeText(const QTime &time)
{
    // 24-hour clock with two digits each and no seconds: 14:05:30 gives "14:05".
    return time.toString(u"hh:mm");
}

std::optional<QDate> DateOfField(const QString &text)
{
    const QDate d = ParseDate(text);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

std::optional<QTime> TimeOfField(const QString &text)
{
    const QTime t = ParseTime(text);
    return t.isValid() ? std::optional<QTime>(t) : std::nullopt;
}

QDate MoveMonth(const QDate &day, int months)
{
    // QDate::addMonths keeps the day, or takes the month's last one when it lacks it
    return day.addMonths(months);
}

TimeChoice::TimeChoice(const QTime &start)
{
    const QTime t = start.isValid() ? start : QTime(8, 0);
    hours_ = t.hour();
    minutes_ = t.minute();
    // The seconds are kept only so time() can give them back; nothing here changes them.
    seconds_ = t.second();
}

void TimeChoice::step(Part part, int delta)
{
    // The part is selected first, so a click on the minutes also moves the selection to them.
    selected_ = part;
    if (part == Part::Hours)
        hours_ = wrap(hours_ + delta, 24);
    else
        minutes_ = wrap(minutes_ + delta, 60);
}

QTime TimeChoice::time() const
{
    return QTime(hours_, minutes_, seconds_);
}

QString TimeChoice::text() const
{
    return TimeText(time());
}
