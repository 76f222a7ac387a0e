/*
 * Decides which menu entries a vendor may open or change, from T_SECUR_CS rows with TYPE_ACCES 0
 * (closed), 1 (read) or 2 (write), as TypeAccesOf writes them. GuardedEntries flattens the menu
 * tree to the entries that carry rights. BuildRights gives a vendor one row per such entry,
 * inserting missing ones with default access and deleting stale or duplicate ones.
 * ComputeMenuRights turns the rows into the sales menu's visibility map, and RightsMatrix loads
 * them into an editable grid and writes back only the changed rows. Where an entry has several
 * rows, the lowest ID_SECUR decides; an entry with no row is open unless it is administrative.
 */
#include "users/rights.h"

#include "db/dm.h"
#include "db/firebird/fb.h"
#include "global/busy_cursor.h"
#include "global/messages.h"
#include "global/text_helpers.h"

#include <QSet>

#include <algorithm>
#include <memory>

namespace {

// Walks depth-first, parent before children, down to level 3. An entry is listed when it is not a
// separator, is visible and has a tag of zero or less in this mode. For example, a networkedTag20
// entry is left out when networked, because its tag becomes 20. Children are walked even when
// their parent is not listed.
void walk(const std::vector<MenuEntry> &entries, int level, bool networked,
          const std::function<bool(const QString &)> &isVisible, std::vector<RightsEntry> &out)
{
    if (level > 3)
        return;
    for (const MenuEntry &e : entries) {
        const bool visible = !(networked && e.hiddenWhenNetworked) && (!isVisible || isVisible(e.name));
        if (!e.isSeparator() && visible && MenuEntryTag(e, networked) <= 0)
            out.push_back(
                {e.name.toUpper().left(20), StripAccelerator(e.caption).left(60), level, int(e.children.size())});
        walk(e.children, level + 1, networked, isVisible, out);
    }
}

// Covers the same levels as walk but passes every entry, separators included, to fn.
void collect(const std::vector<MenuEntry> &entries, int level, const std::function<void(const MenuEntry &)> &fn)
{
    if (level > 3)
        return;
    for (const MenuEntry &e : entries) {
        fn(e);
        collect(e.children, level + 1, fn);
    }
}

} // namespace

Rights::Rights(TDM &dm, const Identity &identity, std::function<bool(const QString &)> isMenuEntry)
    : dm_(dm), identity_(identity), isMenuEntry_(std::move(isMenuEntry))
{
}

// Returns the rows in query order, with the text columns trimmed.
std::vector<SecurRow> ReadSecurRows(TDM &dm, int vendor)
{
    std::vector<SecurRow> rows;
    auto st = dm.connection().prepare(QStringLiteral("SELECT * FROM T_SECUR_CS WHERE ID_VENDOR=:ID_VENDOR"));
    st->setInt(QStringLiteral("ID_VENDOR"), vendor);
    st->execute();
    while (st->next()) {
        SecurRow r;
        r.idSecur = int(st->getInt(QStringLiteral("ID_SECUR")));
        r.idVendor = int(st->getInt(QStringLiteral("ID_VENDOR")));
        r.objectName = st->getString(QStringLiteral("OBJECT_NAME")).trimmed();
        r.objectDesc = st->getString(QStringLiteral("OBJECT_DESC")).trimmed();
        r.objectType = int(st->getInt(QStringLiteral("OBJECT_TYPE")));
        r.typeAcces = int(st->getInt(QStringLiteral("TYPE_ACCES")));
        r.tvLevel = int(st->getInt(QStringLiteral("TV_LEVEL")));
        r.nbChild = int(st->getInt(QStringLiteral("NB_CHILD")));
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<SecurRow> Rights::SecurRows()
{
    // securVendor_ overrides the logged-in vendor when it is set.
    return ReadSecurRows(dm_, securVendor_.value_or(identity_.idVendor));
}

bool IsAdministrativeEntry(const QString &menuEntry)
{
    static const QSet<QString> admin = {QStringLiteral("MNSECURE"), QStringLiteral("MNVENDOR"),
                                        QStringLiteral("MNRESTAURE"), QStringLiteral("MNCONNECTION"),
                                        QStringLiteral("MNSQL")};
    return admin.contains(menuEntry.toUpper());
}

int DefaultAccess(const QString &code)
{
    // Administrative entries start closed (0); every other entry starts with write access (2).
    return IsAdministrativeEntry(code) ? 0 : 2;
}

// Keeps, for each upper-cased name, the TYPE_ACCES of its lowest ID_SECUR, in any row order. For
// example, (7, MNX, 2) followed by (3, mnx, 0) gives MNX → 0. On equal ids the later row wins.
AccessByEntry AccessOf(const std::vector<SecurRow> &rows)
{
    AccessByEntry access;
    QMap<QString, int> lowest;
    for (const SecurRow &r : rows) {
        const QString name = r.objectName.trimmed().toUpper();
        const auto seen = lowest.constFind(name);
        if (seen != lowest.cend() && *seen < r.idSecur)
            continue;
        lowest.insert(name, r.idSecur);
        access.insert(name, r.typeAcces);
    }
    return access;
}

// An entry with no row is open unless administrative; a row with 0 keeps it closed.
bool VendorMayOpen(const AccessByEntry &access, const QString &menuEntry)
{
    const auto it = access.constFind(menuEntry.toUpper());
    if (it == access.cend())
        return !IsAdministrativeEntry(menuEntry);
    return *it != 0;
}

// Write access needs TYPE_ACCES exactly 2, so read-only (1) refuses.
bool VendorMayWrite(const AccessByEntry &access, const QString &menuEntry)
{
    const auto it = access.constFind(menuEntry.toUpper());
    if (it == access.cend())
        return !IsAdministrativeEntry(menuEntry);
    return *it == 2;
}

// Unknown names only raise a warning. nullopt means either an identity with every right (shown by
// *everyRight) or a vendor without a row for the entry. Each call reads all of the vendor's rows,
// and the lowest ID_SECUR wins, the first one on a tie.
std::optional<int> Rights::accessOf(const QString &menuEntry, int vendor, bool *everyRight)
{
    if (isMenuEntry_ && !isMenuEntry_(menuEntry))
        ShowInformation(QStringLiteral("Menu inconnu ... ") + menuEntry);
    *everyRight = identity_.holdsEveryRight();
    if (*everyRight)
        return std::nullopt;
    const QString wanted = menuEntry.toUpper();
    std::optional<int> access;
    int lowest = 0;
    for (const SecurRow &r : ReadSecurRows(dm_, vendor))
        if (r.objectName.toUpper() == wanted && (!access || r.idSecur < lowest)) {
            access = r.typeAcces;
            lowest = r.idSecur;
        }
    return access;
}

bool Rights::CanOpen(const QString &menuEntry, int vendor)
{
    bool everyRight = false;
    const auto access = accessOf(menuEntry, vendor, &everyRight);
    if (everyRight)
        return true;
    return access ? *access != 0 : !IsAdministrativeEntry(menuEntry);
}

bool Rights::CanWrite(const QString &menuEntry, int vendor)
{
    bool everyRight = false;
    const auto access = accessOf(menuEntry, vendor, &everyRight);
    if (everyRight)
        return true;
    return access ? *access == 2 : !IsAdministrativeEntry(menuEntry);
}

bool VendorCanWrite(TDM &dm, const Identity &identity, const QString &menuEntry)
{
    // A Rights without an isMenuEntry check, so this call never shows the unknown-menu warning.
    return Rights(dm, identity).CanWrite(menuEntry);
}

std::vector<RightsEntry> GuardedEntries(const std::vector<MenuEntry> &menu, bool networked,
                                        const std::function<bool(const QString &)> &isVisible)
{
    std::vector<RightsEntry> out;
    walk(menu, 1, networked, isVisible, out);
    return out;
}

bool EntryShownByConfiguration(const QString &menuEntry, bool discountEnabled, bool supervisorLoggedIn)
{
    const QString name = menuEntry.toUpper();
    // The discount entry depends on the configuration, and the SQL entry on a supervisor being
    // logged in; every other entry is shown.
    if (name == QStringLiteral("MNREMISE"))
        return discountEnabled;
    if (name == QStringLiteral("MNSQL"))
        return supervisorLoggedIn;
    return true;
}

std::vector<SecurRow> BuildRights(TDM &dm, int vendor, const std::vector<RightsEntry> &entries)
{
    BusyCursor busy;
    fb::Connection &db = dm.connection();
    // All inserts, and the final commit of the deletions, share this unit of work. It is committed
    // only when something changed.
    fb::UnitOfWork work(db);
    std::vector<SecurRow> rows = ReadSecurRows(dm, vendor);
    QSet<QString> existing;
    for (const SecurRow &r : rows)
        existing.insert(r.objectName.toUpper());
    bool inserted = false;
    QSet<QString> codes;
    std::unique_ptr<fb::Statement> ins;
    // existing is not updated inside the loop, so a code listed twice in entries gets two rows;
    // the pass below keeps the lower one.
    for (const RightsEntry &e : entries) {
        codes.insert(e.code);
        if (existing.contains(e.code))
            continue;
        // Prepared only when at least one row is missing.
        if (!ins)
            ins = db.prepare(QStringLiteral(
                "INSERT INTO T_SECUR_CS       (ID_SECUR, ID_VENDOR, OBJECT_TYPE, OBJECT_NAME,        "
                "OBJECT_DESC, TYPE_ACCES, TV_LEVEL, NB_CHILD) VALUES(:ID_SECUR, :ID_VENDOR, :OBJECT_TYPE, "
                ":OBJECT_NAME,        :OBJECT_DESC, :TYPE_ACCES, :TV_LEVEL, :NB_CHILD)"));
        ins->setInt(QStringLiteral("ID_SECUR"), 0)
            .setInt(QStringLiteral("ID_VENDOR"), vendor)
            .setInt(QStringLiteral("OBJECT_TYPE"), 0)
            .setString(QStringLiteral("OBJECT_NAME"), e.code)
            .setString(QStringLiteral("OBJECT_DESC"), e.caption)
            .setInt(QStringLiteral("TYPE_ACCES"), DefaultAccess(e.code))
            .setInt(QStringLiteral("TV_LEVEL"), e.level)
            .setInt(QStringLiteral("NB_CHILD"), e.nbChild);
        ins->execute();
        inserted = true;
    }
    if (inserted)
        rows = ReadSecurRows(dm, vendor); // the trigger numbered the new rows

    // keep one row per entry still in the menu: the lowest ID_SECUR
    std::sort(rows.begin(), rows.end(), [](const SecurRow &a, const SecurRow &b) { return a.idSecur < b.idSecur; });
    std::vector<SecurRow> kept;
    QList<qint64> stale;
    QSet<QString> seen;
    // Rows are visited in ascending ID_SECUR. For example, 4 MNA, 6 MNOLD (no longer in the menu)
    // and 9 MNA keep 4, while 6 and 9 become stale.
    for (SecurRow &r : rows) {
        const QString code = r.objectName.toUpper();
        if (!codes.contains(code) || seen.contains(code)) {
            stale << r.idSecur;
            continue;
        }
        seen.insert(code);
        kept.push_back(std::move(r));
    }
    if (!stale.isEmpty()) {
        auto del = db.prepare(QStringLiteral("DELETE FROM T_SECUR_CS WHERE ID_SECUR=:ID_SECUR"));
        for (qint64 id : std::as_const(stale)) {
            del->setInt(QStringLiteral("ID_SECUR"), id);
            // Each delete has its own unit of work, so a retryable conflict loses only that one
            // row. Any other error propagates.
            try {
                fb::UnitOfWork one(db);
                del->execute();
                one.commit();
            } catch (const fb::RetryableError &) {
                // another till building the same rows is deleting it
            }
        }
    }
    if (inserted || !stale.isEmpty())
        dm.CommitOrRestore(work);
    return kept;
}

MenuVisibility ComputeMenuRights(Rights &rights, const std::vector<MenuEntry> &menu, bool networked,
                                 const std::function<bool(const QString &)> &isVisible)
{
    TDM &dm = rights.dataModule();
    const Identity &who = rights.identity();
    MenuVisibility vis;
    if (who.role == Role::Supervisor) {
        // The supervisor sees every entry without reading any row.
        collect(menu, 1, [&](const MenuEntry &e) { vis.insert(e.name.toUpper(), true); });
    } else {
        // his rows read once, not once per entry: each read is a round trip on a networked till
        std::vector<SecurRow> rows = ReadSecurRows(dm, who.idVendor);
        // A vendor with no rows at all gets them built now from the same entry list the matrix
        // uses, so a first login starts from the defaults.
        if (rows.empty())
            rows = BuildRights(dm, who.idVendor, GuardedEntries(menu, networked, isVisible));
        const AccessByEntry access = AccessOf(rows);
        // An identity holding every right sees every entry, whatever its rows say.
        const bool everyRight = who.holdsEveryRight();
        collect(menu, 1,
                [&](const MenuEntry &e) { vis.insert(e.name.toUpper(), everyRight || VendorMayOpen(access, e.name)); });
    }
    // Networked hiding is applied last and overrides every role, the supervisor included.
    if (networked)
        collect(menu, 1, [&](const MenuEntry &e) {
            if (e.hiddenWhenNetworked)
                vis.insert(e.name.toUpper(), false);
        });
    return vis;
}

QString RightsGridRow::module() const
{
    // Levels 2 and 3 are indented by 4 and 10 spaces; any other level is not indented.
    const int indent = level == 2 ? 4 : level == 3 ? 10 : 0;
    return QString(indent, u' ') + caption;
}

int TypeAccesOf(bool read, bool write)
{
    // Without read the value is 0 even if write is set: (false, true) gives 0.
    if (!read)
        return 0;
    return write ? 2 : 1;
}

RightsMatrix::RightsMatrix(TDM &dm, const Identity &identity, std::function<std::vector<RightsEntry>()> entries)
    : dm_(dm), identity_(identity), entries_(std::move(entries))
{
    // Decided once, at construction, for the logged-in identity; toggle and save both consult it.
    mayWrite_ = VendorCanWrite(dm_, identity_, QStringLiteral("mnSecure"));
}

void RightsMatrix::load(int vendor)
{
    // A negative vendor leaves an empty grid. Loading calls BuildRights, so viewing a vendor can
    // insert and delete rows.
    vendor_ = vendor;
    rows_.clear();
    if (vendor < 0)
        return;
    const std::vector<RightsEntry> entries = entries_ ? entries_() : std::vector<RightsEntry>{};
    const std::vector<SecurRow> kept = BuildRights(dm_, vendor, entries);
    QMap<QString, const SecurRow *> byCode;
    for (const SecurRow &r : kept)
        byCode.insert(r.objectName.toUpper(), &r);
    // Grid rows follow menu order, and each takes its ID_SECUR and access from the kept row.
    for (const RightsEntry &e : entries) {
        const SecurRow *r = byCode.value(e.code);
        if (!r)
            continue; // its row could not be written
        RightsGridRow g;
        g.idSecur = r->idSecur;
        g.code = e.code;
        g.caption = e.caption;
        g.level = e.level;
        g.nbChild = e.nbChild;
        g.read = r->typeAcces >= 1;
        g.write = r->typeAcces == 2;
        rows_.push_back(std::move(g));
    }
}

bool RightsMatrix::modified() const
{
    return std::any_of(rows_.begin(), rows_.end(), [](const RightsGridRow &r) { return r.modified; });
}

bool RightsMatrix::toggle(int row, Cell cell)
{
    if (!mayWrite_)
        DenyWrite();
    // An out-of-range row changes nothing and returns false.
    if (row < 0 || row >= int(rows_.size()))
        return false;
    RightsGridRow &r = rows_[size_t(row)];
    // When the logged-in identity is a Manager, any toggle of MNSECURE needs two "yes" answers,
    // and a "no" to either leaves the row unchanged.
    if (r.code == QStringLiteral("MNSECURE") && identity_.role == Role::Manager) {
        if (ShowMessageWindow(
                QStringLiteral("Vous êtes en train de retirer les droits de sécurité pour un utilisateur de type "
                               "\"MANAGER\" !\r\rSi vous continuer, cet utilisateur n'aura plus la possibilité de "
                               "contrôler les accés aux différents modules d'Elvane3+ !\r\rEtes-vous sûr de vouloir "
                               "continuer ?"),
                mkWarning, mbYesNo) != mrYes)
            return false;
        if (ShowMessageWindow(
                QStringLiteral("Confirmer la modification de l'accés au module de sécurité.\r\rConfirmer ?"),
                mkConfirmation, mbYesNo) != mrYes)
            return false;
    }
    if (cell == Cell::Read) {
        r.read = !r.read;
        // Clearing read also clears write. For example, read on and write on, then a click on
        // Read, saves as 0.
        if (!r.read)
            r.write = false;
    } else {
        r.write = !r.write; // granting write does not grant read
    }
    r.modified = true;
    return true;
}

bool RightsMatrix::save()
{
    if (!mayWrite_)
        DenyWrite();
    BusyCursor busy;
    fb::Connection &db = dm_.connection();
    fb::UnitOfWork work(db);
    auto upd = db.prepare(QStringLiteral("UPDATE T_SECUR_CS SET TYPE_ACCES=:TYPE_ACCES WHERE ID_SECUR=:ID_SECUR"));
    for (const RightsGridRow &r : rows_) {
        // Only changed rows with a real ID_SECUR are written.
        if (!r.modified || r.idSecur <= 0)
            continue;
        upd->setInt(QStringLiteral("TYPE_ACCES"), TypeAccesOf(r.read, r.write))
            .setInt(QStringLiteral("ID_SECUR"), r.idSecur);
        upd->execute();
    }
    if (!dm_.CommitOrRestore(work))
        return false;
    // Flags are cleared only after a successful commit, so a failed save keeps them marked for
    // another try.
    for (RightsGridRow &r : rows_)
        r.modified = false;
    return true;
}
