#pragma once
// Who is logged in at this till. Owned by the application, handed to the
// data module and the windows.

#include <QString>

enum class Role {
    None,       // nobody logged in
    Supervisor, // maintenance supervisor: every right, every menu entry, SQL console
    Manager,    // the vendor whose login name is "MANAGER": every right
    Vendor,
};

struct Identity {
    int idVendor = -1; // T_VENDORS.ID_VENDOR; -1 for the supervisor
    QString nom;
    QString prenom;
    QString userId;
    Role role = Role::None;

    bool holdsEveryRight() const { return role == Role::Supervisor || role == Role::Manager; }
    QString displayName() const { return nom + u' ' + prenom; }
};
