#pragma once
// The maintenance supervisor's password of this installation: checked on the
// two fields of a new password, kept as a hash in TILO.INI and in the
// settings in memory.

#include <QString>

class IniFile;
struct TiloSettings;

inline constexpr int kSupervisorPasswordMin = 6;
inline constexpr int kSupervisorPasswordMax = 10;

// Where the supervisor's hash is kept: the settings file and the settings the
// login reads.
struct SupervisorPasswordStore {
    IniFile &ini;
    TiloSettings &settings;
};

// The message refusing a new password and its confirmation, empty when they
// are accepted (the same text, 6 to 10 characters).
QString CheckNewSupervisorPassword(const QString &password, const QString &confirmation);

// Writes the hash of `password` under [PARAM] SUPERVISOR_HASH and saves the
// file; the settings in memory take it only once the file holds it. A failed
// write is reported (message window) and leaves the role as it was: false.
bool StoreSupervisorPassword(SupervisorPasswordStore &store, const QString &password,
                             int rounds = 0 /* default count */);
