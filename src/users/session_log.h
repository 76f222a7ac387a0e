#pragma once
// The vendor sessions of this program in T_LOGGING (program "C"): opened at a
// login, closed at a change of vendor, when the till closes, or when the
// vendor is forced off or closes them himself at his next login.

class TDM;

class SessionLog {
public:
    // The workstation's address written with a session is the data module's.
    explicit SessionLog(TDM &dm);

    // Both return the result of their commit.
    bool LogOn(int vendor);
    // Closes every open session of the vendor, of any day.
    bool LogOff(int vendor);
    bool IsLoggedOnToday(int vendor);

private:
    TDM &dm_;
};
