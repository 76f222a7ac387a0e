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
// allowed, except an administrative one (IsAdministrativeEntry) for anyone
// else. When a vendor has two rows for one entry, the lowest ID_SECUR holds.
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
    std::optional<int> accessOf(const QString &menuEntry, int vendor, bool *askedForEveryone);

    TDM &dm_;
    const Identity &identity_;
    std::function<bool(const QString &)> isMenuEntry_;
    std::optional<int> securVendor_;
};

// The write right of `identity`'s vendor on a menu entry, for a window or a
// rule class that asks once.
bool VendorCanWrite(TDM &dm, const Identity &identity, const QString &menuEntry);

// The entries that only those who were given them open: rights on the rights,
// the vendors, the restore, the connection and the SQL console. New rows give
// them no access; without a row a plain vendor is refused them.
bool IsAdministrativeEntry(const QString &menuEntry);
// The access of new rows: 0 for an administrative entry, 2 for the others.
int DefaultAccess(const QString &code);

// Access by upper-case entry name from one vendor's rows (the lowest
// ID_SECUR of an entry holds).
using AccessByEntry = QMap<QString, int>;
AccessByEntry AccessOf(const std::vector<SecurRow> &rows);
// What a plain vendor may do with an entry, from his rows.
bool VendorMayOpen(const AccessByEntry &access, const QString &menuEntry);
bool VendorMayWrite(const AccessByEntry &access, const QString &menuEntry);

// One vendor's rows ("SELECT * FROM T_SECUR_CS WHERE ID_VENDOR=:ID_VENDOR").
std::vector<SecurRow> ReadSecurRows(TDM &dm, int vendor);

struct RightsEntry {
    QString code;    // upper-case entry name, at most 20 characters
    QString caption; // caption without "&", at most 60 characters
    int level = 1;
    int nbChild = 0;
};

// The entries that are rights: not separators, visible, tag not positive,
// walked depth first three levels deep. `isVisible` says what the mode and
// the configuration show (EntryShownByConfiguration), never what the
// logged-in user's rights hide: rows of hidden entries are deleted.
std::vector<RightsEntry> GuardedEntries(const std::vector<MenuEntry> &menu, bool networked,
                                        const std::function<bool(const QString &)> &isVisible);
// "Remise" follows the discount setting; "SQL" is the supervisor's alone.
bool EntryShownByConfiguration(const QString &menuEntry, bool discountEnabled, bool supervisorLoggedIn);

// Creates the vendor's missing rows (DefaultAccess), deletes the rows of
// entries that are not in `entries` and, of two rows for one entry (two tills
// building at once), keeps the lowest ID_SECUR. Returns the rows kept.
std::vector<SecurRow> BuildRights(TDM &dm, int vendor, const std::vector<RightsEntry> &entries);

// One row of the rights grid of TfrmSecure.
struct RightsGridRow {
    int idSecur = 0;
    QString code;
    QString caption;
    int level = 1;
    int nbChild = 0;
    bool read = false;
    bool write = false;
    bool modified = false;

    // "Module": the caption indented by level.
    QString module() const;
};

// TYPE_ACCES of a read and write pair: write without read is no access.
int TypeAccesOf(bool read, bool write);

// The rights of one vendor as TfrmSecure edits them: built from the menu,
// toggled in memory, saved or reloaded. The logged-in user's write right on
// "mnSecure" is taken when it is made; every change asks it.
class RightsMatrix {
public:
    enum class Cell { Read, Write };

    // `entries` gives the guarded entries of the menu as the mode and the
    // configuration show them, walked when a vendor is loaded.
    RightsMatrix(TDM &dm, const Identity &identity, std::function<std::vector<RightsEntry>()> entries);

    bool mayWrite() const { return mayWrite_; }
    // Builds the vendor's missing rows and reads his rights (-1: none).
    void load(int vendor);
    int vendor() const { return vendor_; }
    const std::vector<RightsGridRow> &rows() const { return rows_; }
    bool modified() const;

    // Without the write right DenyWrite. The row "MNSECURE" asks twice when
    // the manager is logged in; false when nothing changed.
    bool toggle(int row, Cell cell);
    // Updates the rows marked modified; false when the commit failed.
    bool save();
    // "Annuler": the rights as the database holds them.
    void cancel() { load(vendor_); }

private:
    TDM &dm_;
    const Identity &identity_;
    std::function<std::vector<RightsEntry>()> entries_;
    bool mayWrite_ = false;
    int vendor_ = -1;
    std::vector<RightsGridRow> rows_;
};

using MenuVisibility = QMap<QString, bool>; // by upper-case entry name
// Which entries the logged-in user sees (rows built first when he has none).
MenuVisibility ComputeMenuRights(Rights &rights, const std::vector<MenuEntry> &menu, bool networked,
                                 const std::function<bool(const QString &)> &isVisible = {});
