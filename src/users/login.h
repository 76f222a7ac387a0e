#pragma once
// The rules of the login window and of the change of password, without
// widgets: validation against T_VENDORS, the failed-login counter of the
// process, the session log.

#include "global/identity.h"

#include <QString>
#include <QStringList>

class TDM;

// "MANAGER" with this password is the maintenance supervisor, unless the
// installation replaced it by a salted hash (SUPERVISOR_HASH in TILO.INI).
inline const QString kSupervisorName = QStringLiteral("MANAGER");
inline const QString kSupervisorPassword = QStringLiteral("/KOPRAL/");

// "salt$hex(sha256(salt + password in capitals))"
QString MakeSupervisorHash(const QString &password, const QString &salt = {});
bool SupervisorPasswordMatches(const QString &password, const QString &configuredHash);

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

class ChangePasswordService {
public:
    enum class Outcome { Accepted, StayOpen, Cancel };
    ChangePasswordService(TDM &dm, const Identity &identity);
    // Both texts are trimmed first (the window shows the trimmed texts).
    Outcome ok(const QString &oldPassword, const QString &newPassword);

private:
    TDM &dm_;
    const Identity &identity_;
    int wrongOld_ = 0;
};
