/*
 * Connects PickDate and PickTime to the modal calendar and time picker. The date picker keeps a
 * reference to clock and replaces an invalid start with the server's today before the calendar
 * opens.
 */
#include "takings/picker_windows.h"

#include "platform/server_clock.h"
#include "takings/calendar.h"
#include "takings/get_time.h"
#include "takings/pickers.h"

void InstallWindowedPickers(const ServerClock &clock)
{
    SetDatePicker([&clock](const QDate &start, QWidget *parent) {
        return TfrmCalendar::Choose(start.isValid() ? start : clock.today(), parent);
    });
    SetTimePicker([](const QTime &start, QWidget *parent) { return TfrmGetTime::Choose(start, parent); });
}
