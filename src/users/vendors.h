#pragma once
// The rules of the vendor list and record (T_VENDORS), without widgets: the
// checks and the save of a record, deletion, blocking and the forced log-off
// of a vendor working at another till. Stored passwords are never read back:
// a record is read without PW, and an edit keeps it unless a new one is given.

#include "global/identity.h"

#include <QString>

#include <optional>

class TDM;

inline const QString kVendorListSql =
    QStringLiteral("SELECT ID_VENDOR, NOM, PRENOM, USER_ID, LOGGED_ON, IS_BLOQUED FROM T_VENDORS");
inline const QString kVendorListOrder = QStringLiteral("NOM, PRENOM");

// A vendor as the windows show him: never his password.
struct VendorData {
    int id = -1;
    QString nom;
    QString prenom;
    QString infos;
    QString userId;
    bool loggedOn = false;
    bool blocked = false;
};

// What the record window hands to a save. The texts come back upper-cased
// and trimmed, as the fields then show them.
struct VendorInput {
    QString nom;
    QString prenom;
    QString infos;
    QString userId;
    bool newPassword = false; // editing: PW is written only when ticked
    QString password;
    bool blocked = false;
};

class VendorRecords {
public:
    enum class Mode { Insert, Edit };
    // The field a refused save puts the focus on.
    enum class Field { None, Nom, UserId, Password, Blocked };
    struct SaveResult {
        bool saved = false;
        int id = -1;
        Field focus = Field::None;
    };

    // Takes the write right on "mnVendor" of the logged-in vendor.
    VendorRecords(TDM &dm, const Identity &identity);
    bool mayWrite() const { return mayWrite_; }

    std::optional<VendorData> read(int id);

    // Checks and writes one record. Without the write right DenyWrite.
    SaveResult save(Mode mode, int id, VendorInput &input);
    // Asks, then deletes the vendor and his rights rows. Oneself and
    // "MANAGER" are refused. True when deleted.
    bool remove(int id);
    // "Déconnecter": ends the vendor's sessions and tells his till to close
    // (T_LOG_OFF posts "DISCONNECT"). True when done.
    bool forceLogOff(int id);

private:
    TDM &dm_;
    const Identity &identity_;
    bool mayWrite_ = false;
};
