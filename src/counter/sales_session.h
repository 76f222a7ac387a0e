#pragma once
// The vendor's session at the sales screen, without widgets: the login at the
// first showing and at a change of vendor, the menu entries the vendor sees,
// and the questions asked before the vendor changes or the till closes. The
// login window belongs to another subsystem: the application hands it in.

#include "global/app_paths.h"
#include "users/menu_entry.h"
#include "users/rights.h"

#include <QString>

#include <functional>
#include <vector>

class TDM;
struct Identity;
struct TiloSettings;

// What is open on the sales screen when the vendor wants to leave it.
struct OpenTickets {
    bool inProgress = false; // the ticket being entered has lines
    int held = 0;            // tickets on hold
};

// Why the vendor would leave the tickets: the end of the messages below.
inline const QString kBeforeChangingUser = QStringLiteral("de changer d'utilisateur.");
inline const QString kBeforeQuitting = QStringLiteral("de quitter l'aplication.");

// "Il y a un ticket en instance de validation ..." and the like: what is open,
// and that it must be validated or cancelled before `before`. Empty when
// nothing is open.
QString OpenTicketsMessage(const OpenTickets &open, const QString &before);

class SalesSession {
public:
    // The login window, modal: true when a vendor logged in; `loginName` gets
    // the name typed (proposed again at the next login).
    using LoginWindow = std::function<bool(QString *loginName)>;

    SalesSession(TDM &dm, Identity &identity, Rights &rights, TiloSettings &settings, AppFolders folders,
                 LoginWindow login);

    // The login of the first showing. False when it was refused or cancelled:
    // the database is closed, the program ends.
    bool logIn();
    bool loggedIn() const { return loggedIn_; }
    // The start-up failed after the login: the session it opened is closed
    // again (whatever the log says) and the database detached.
    void abandon();
    // Closes the vendor's session as the till closes; a failure is ignored,
    // the till closes all the same.
    void logOff() noexcept;

    enum class VendorChange {
        Refused,     // a ticket is open: the vendor was told
        Declined,    // "Changer d'utilisateur ?" answered No
        LoggedIn,    // the new vendor works on
        LoginFailed, // the database is closed: the sales screen closes
    };
    // "Changer utilisateur": refused while a ticket is open, else asked; once
    // confirmed the scratch folders are emptied, the session closed and the
    // login window shown.
    VendorChange changeVendor(const OpenTickets &open);

    // The question before the till closes (without a forced close); true
    // when it may close.
    bool mayClose(const OpenTickets &open) const;

    // The entries of the menu the logged-in user sees (his rights rows built
    // first when he has none): "Remise" only with the discount of the till,
    // "SQL" only for the supervisor.
    MenuVisibility menuRights(const std::vector<MenuEntry> &menu, bool networked, bool discountEnabled,
                              const std::function<bool(const QString &)> &isVisible = {});

private:
    bool runLogin();

    TDM &dm_;
    Identity &identity_;
    Rights &rights_;
    TiloSettings &settings_;
    AppFolders folders_;
    LoginWindow login_;
    bool loggedIn_ = false;
};
