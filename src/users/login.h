#pragma once
// The rules of the login window and of the change of password, without
// widgets: validation against T_VENDORS, the failed-login counter of the
// process, the session log.

#include "global/identity.h"

#include <QString>
#include <QStringList>

class TDM;

// "MANAGER" is the maintenance supervisor with the installation's own
// password (SUPERVISOR_HASH in TILO.INI); without one the role is closed and
// "MANAGER" is a vendor row like any other.
inline const QString kSupervisorName = QStringLiteral("MANAGER");

#include "users/password_hash.h"

// The supervisor's hash (SUPERVISOR_HASH in TILO.INI) is a password hash like any other.
inline QString MakeSupervisorHash(const QString &password, const QString &salt = {}, int rounds = kPasswordHashRounds)
{
    return MakePasswordHash(password, salt, rounds);
}
inline bool SupervisorPasswordMatches(const QString &password, const QString &configuredHash)
{
    return PasswordHashMatches(password, configuredHash);
}

class LoginService {
public:
    enum class Outcome {
        Accepted,       // close the window with OK
        StayOpen,       // message shown, the vendor tries again
        Cancel,         // too many failures: close with Cancel
        EndApplication, // vendor active on another till: connection closed
    };

    LoginService(TDM &dm, Identity &identity, QString supervisorHash = {});

    // Showing the window: creates the first vendor "MANAGER" on an empty table
    // and returns the login names for the touch-screen list.
    QStringList prepare();
    // The name proposed in the user field.
    QString proposedName(const QString &lastName) const;

    // The OK button.
    Outcome ok(const QString &name, const QString &password);

    // One counter for the whole process, never reset.
    static int failedLogins();
    static void resetFailedLoginsForTest();

private:
    bool validate(const QString &name, const QString &password, bool *endApplication);

    TDM &dm_;
    Identity &identity_;
    QString supervisorHash_;
    bool blocked_ = false;
    bool createdManager_ = false;
};

struct SupervisorPasswordStore;

class ChangePasswordService {
public:
    enum class Outcome { Accepted, StayOpen, Cancel };
    // The supervisor's password is the installation's (`supervisor`), not a vendor row.
    ChangePasswordService(TDM &dm, const Identity &identity, SupervisorPasswordStore *supervisor = nullptr);
    // Both texts are trimmed first (the window shows the trimmed texts).
    Outcome ok(const QString &oldPassword, const QString &newPassword);

private:
    TDM &dm_;
    const Identity &identity_;
    SupervisorPasswordStore *supervisor_;
    int wrongOld_ = 0;
};
