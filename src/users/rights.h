#pragma once
// Rights of the vendors on the entries of the sales screen's menu (T_SECUR_CS):
// the rows derived from the menu, the questions every window asks, and the
// visibility of the menu entries for the logged-in vendor.

#include "global/identity.h"
#include "users/menu_entry.h"

#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class TDM;

// One row of T_SECUR_CS.
struct SecurRow {
    int idSecur = 0;
    int idVendor = 0;
    QString objectName;
    QString objectDesc;
    int objectType = 0;
    int typeAcces = 0;
    int tvLevel = 0;
    int nbChild = 0;
};

// What a vendor may do with the window a menu entry opens. One object for
// the process, owned by the application and handed to the windows with the
// data module; a window asks with its menu entry's name when it is shown:
//     const bool mayWrite = rights.CanWrite(u"mnArticles"_s); // the logged-in vendor
// The supervisor and the manager hold every right; an entry without a row is
// allowed.
class Rights {
public:
    // `isMenuEntry` tells the names of the sales screen's menu (unset: no check).
    Rights(TDM &dm, const Identity &identity, std::function<bool(const QString &)> isMenuEntry = {});

    bool CanOpen(const QString &menuEntry, int vendor);
    bool CanWrite(const QString &menuEntry, int vendor);
    // ... of the logged-in vendor.
    bool CanOpen(const QString &menuEntry) { return CanOpen(menuEntry, identity_.idVendor); }
    bool CanWrite(const QString &menuEntry) { return CanWrite(menuEntry, identity_.idVendor); }

    void setMenuEntryPredicate(std::function<bool(const QString &)> isMenuEntry)
    {
        isMenuEntry_ = std::move(isMenuEntry);
    }
    // qSecur: the rights rows of one vendor ("SELECT * FROM T_SECUR_CS WHERE
    // ID_VENDOR=:ID_VENDOR"), the logged-in vendor's unless another was set.
    // Setting the vendor does not query; SecurRows does.
    void setSecurVendor(std::optional<int> vendor) { securVendor_ = vendor; }
    std::optional<int> securVendor() const { return securVendor_; }
    std::vector<SecurRow> SecurRows();

    TDM &dataModule() const { return dm_; }
    const Identity &identity() const { return identity_; }

private:
    std::optional<int> accessOf(const QString &menuEntry, int vendor);

    TDM &dm_;
    const Identity &identity_;
    std::function<bool(const QString &)> isMenuEntry_;
    std::optional<int> securVendor_;
};

// The write right of `identity`'s vendor on a menu entry, for a window or a
// rule class that asks once.
bool VendorCanWrite(TDM &dm, const Identity &identity, const QString &menuEntry);

struct RightsEntry {
    QString code;    // upper-case entry name, at most 20 characters
    QString caption; // caption without "&", at most 60 characters
    int level = 1;
    int nbChild = 0;
};

// The entries that are rights: not separators, visible, tag not positive,
// walked depth first three levels deep.
std::vector<RightsEntry> GuardedEntries(const std::vector<MenuEntry> &menu, bool networked,
                                        const std::function<bool(const QString &)> &isVisible);

// Creates the vendor's missing rows (full access; "Sécurité" none when the
// manager is logged in) and deletes rows of entries that no longer exist.
void BuildRights(TDM &dm, int vendor, const std::vector<RightsEntry> &entries, bool managerLoggedIn);

using MenuVisibility = QMap<QString, bool>; // by upper-case entry name
// Which entries the logged-in user sees (rows built first when he has none).
MenuVisibility ComputeMenuRights(Rights &rights, const std::vector<MenuEntry> &menu, bool networked,
                                 const std::function<bool(const QString &)> &isVisible = {});
