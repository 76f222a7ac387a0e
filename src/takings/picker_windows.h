#pragma once
// Installs the real calendar and time picker behind PickDate and PickTime
// (takings/pickers.h). The application calls it once at start-up; `clock`
// gives "today" to a calendar opened without a date and must outlive every
// call.

class ServerClock;

void InstallWindowedPickers(const ServerClock &clock);
