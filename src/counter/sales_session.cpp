/*
 * Builds the French warnings about tickets left open and runs the vendor's session without
 * widgets: the login through the window the application hands in, the logoff through the session
 * log, the vendor change, the question before closing and the menu rights. `loggedIn_` is written
 * only by `runLogin`, so it reflects the last login attempt until `abandon` clears it. A failed
 * login, whether at the first showing or during a vendor change, closes the database.
 * `changeVendor` keeps a fixed order: picture folder purged, session logged off, held folder
 * purged, login window shown.
 */
#include "counter/sales_session.h"

#include "db/dm.h"
#include "global/identity.h"
#include "global/messages.h"
#include "global/settings.h"
#include "users/session_log.h"

QString OpenTicketsMessage(const OpenTickets &open, const QString &before)
{
    // Shared tail of the two messages that carry a count. The blank line separates the count from
    // the demand, and `before` ends the sentence.
    const QString mustEnd = QStringLiteral("\r\r") + QStringLiteral("Vous devez les valider ou les annuler avant ");
    // The cases are tried in this order, so a ticket in progress together with held tickets gives
    // one combined message. For example, inProgress with held 2 gives "... ainsi que 2 ticket(s)
    // en attente !" followed by the tail. Held 1 gives the singular wording, held 3 the plural
    // one, and nothing open gives the empty string callers test for.
    if (open.inProgress && open.held > 0)
        return QStringLiteral("Il y a un ticket en instance de validation ainsi que ") + QString::number(open.held) +
               QStringLiteral(" ticket(s) en attente !") + mustEnd + before;
    if (open.held == 1)
        return QStringLiteral("Il y a 1 ticket en attente !\r\rVous devez le valider ou l'annuler avant ") + before;
    if (open.held > 1)
        return QStringLiteral("Il y a ") + QString::number(open.held) + QStringLiteral(" tickets en attente !") +
               mustEnd + before;
    if (open.inProgress)
        return QStringLiteral("Il y a un ticket en instance de validation !\r\rVous devez le valider ou l'annuler "
                              "avant ") +
               before;
    return {};
}

SalesSession::SalesSession(TDM &dm, Identity &identity, Rights &rights, TiloSettings &settings, AppFolders folders,
                           LoginWindow login)
    : dm_(dm), identity_(identity), rights_(rights), settings_(settings), folders_(std::move(folders)),
      login_(std::move(login))
{
}

bool SalesSession::runLogin()
{
    // The stored name is proposed in the window. It is written back only after a successful login,
    // so a cancelled login keeps the previous name.
    QString name = settings_.userId;
    // An empty LoginWindow counts as a refused login.
    loggedIn_ = login_ && login_(&name);
    if (loggedIn_)
        settings_.userId = name;
    return loggedIn_;
}

bool SalesSession::logIn()
{
    if (runLogin())
        return true;
    // A refused first login leaves no database open behind it.
    dm_.CloseDatabase();
    return false;
}

void SalesSession::logOff() noexcept
{
    try {
        // Only a std::exception from the log is caught here, so the logoff during closing or
        // abandon does not stop what follows it.
        SessionLog(dm_).LogOff(identity_.idVendor);
    } catch (const std::exception &) {
        // the connection itself may be what failed
    }
}

void SalesSession::abandon()
{
    // Cleared before the logoff, so `loggedIn()` is already false for anything that runs while the
    // session is taken down.
    loggedIn_ = false;
    logOff();
    dm_.CloseDatabase();
}

SalesSession::VendorChange SalesSession::changeVendor(const OpenTickets &open)
{
    const QString refusal = OpenTicketsMessage(open, kBeforeChangingUser);
    if (!refusal.isEmpty()) {
        ShowInformation(refusal);
        return VendorChange::Refused;
    }
    // Any answer but Yes leaves the folders and the session untouched.
    if (ShowMessageWindow(QStringLiteral("Changer d'utilisateur ?"), mkConfirmation, mbYesNo) != mrYes)
        return VendorChange::Declined;
    // The folders are emptied before the new login, so the next vendor starts with no pictures and
    // no held tickets of the previous one.
    PurgeFolder(folders_.picture);
    logOff(); // the new login must happen whatever the log says
    PurgeFolder(folders_.held);
    if (runLogin())
        return VendorChange::LoggedIn;
    dm_.CloseDatabase();
    return VendorChange::LoginFailed;
}

bool SalesSession::mayClose(const OpenTickets &open) const
{
    const QString left = OpenTicketsMessage(open, kBeforeQuitting);
    if (left.isEmpty())
        return ShowMessageWindow(QStringLiteral("Quitter l'application ?"), mkConfirmation, mbYesNo) == mrYes;
    return ShowMessageWindow(left + QStringLiteral("\r") +
                                 QStringLiteral("Voulez-vous, tout de même, quitter l'application ?"),
                             mkConfirmation, mbYesNo) == mrYes;
}

MenuVisibility SalesSession::menuRights(const std::vector<MenuEntry> &menu, bool networked, bool discountEnabled,
                                        const std::function<bool(const QString &)> &isVisible)
{
    MenuVisibility vis = ComputeMenuRights(rights_, menu, networked, isVisible);
    // The discount setting can only hide "Remise", never show it: an entry already false stays
    // false, and an entry absent from the map is not added.
    const auto remise = vis.find(QStringLiteral("MNREMISE"));
    if (remise != vis.end())
        *remise = *remise && discountEnabled;
    // Always written, overriding whatever the rights computed for it: only the supervisor sees
    // "SQL".
    vis.insert(QStringLiteral("MNSQL"), identity_.role == Role::Supervisor);
    return vis;
}
