#include "users/rights.h"

#include "db/dm.h"
#include "db/firebird/fb.h"
#include "global/messages.h"
#include "global/text_helpers.h"

#include <QSet>

namespace {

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

std::vector<SecurRow> Rights::SecurRows()
{
    std::vector<SecurRow> rows;
    auto st = dm_.connection().prepare(QStringLiteral("SELECT * FROM T_SECUR_CS WHERE ID_VENDOR=:ID_VENDOR"));
    st->setInt(QStringLiteral("ID_VENDOR"), securVendor_.value_or(identity_.idVendor));
    st->execute();
    while (st->next()) {
        SecurRow r;
        r.idSecur = int(st->getInt(QStringLiteral("ID_SECUR")));
        r.idVendor = int(st->getInt(QStringLiteral("ID_VENDOR")));
        r.objectName = st->getString(QStringLiteral("OBJECT_NAME"));
        r.objectDesc = st->getString(QStringLiteral("OBJECT_DESC"));
        r.objectType = int(st->getInt(QStringLiteral("OBJECT_TYPE")));
        r.typeAcces = int(st->getInt(QStringLiteral("TYPE_ACCES")));
        r.tvLevel = int(st->getInt(QStringLiteral("TV_LEVEL")));
        r.nbChild = int(st->getInt(QStringLiteral("NB_CHILD")));
        rows.push_back(std::move(r));
    }
    return rows;
}

std::optional<int> Rights::accessOf(const QString &menuEntry, int vendor)
{
    if (isMenuEntry_ && !isMenuEntry_(menuEntry))
        ShowInformation(QStringLiteral("Menu inconnu ... ") + menuEntry);
    if (identity_.holdsEveryRight())
        return std::nullopt;
    const QString wanted = menuEntry.toUpper();
    for (const SecurRow &r : SecurRows())
        if (r.objectName == wanted && r.idVendor == vendor)
            return r.typeAcces;
    return std::nullopt;
}

bool Rights::CanOpen(const QString &menuEntry, int vendor)
{
    const auto access = accessOf(menuEntry, vendor);
    return !access || *access != 0;
}

bool Rights::CanWrite(const QString &menuEntry, int vendor)
{
    const auto access = accessOf(menuEntry, vendor);
    return !access || *access == 2;
}

bool VendorCanWrite(TDM &dm, const Identity &identity, const QString &menuEntry)
{
    return Rights(dm, identity).CanWrite(menuEntry);
}

std::vector<RightsEntry> GuardedEntries(const std::vector<MenuEntry> &menu, bool networked,
                                        const std::function<bool(const QString &)> &isVisible)
{
    std::vector<RightsEntry> out;
    walk(menu, 1, networked, isVisible, out);
    return out;
}

void BuildRights(TDM &dm, int vendor, const std::vector<RightsEntry> &entries, bool managerLoggedIn)
{
    fb::Connection &db = dm.connection();
    fb::UnitOfWork work(db);
    QSet<QString> existing;
    {
        auto q = db.prepare(QStringLiteral("SELECT * FROM T_SECUR_CS WHERE ID_VENDOR=:ID_VENDOR"));
        q->setInt(QStringLiteral("ID_VENDOR"), vendor);
        q->execute();
        while (q->next())
            existing.insert(q->getString(QStringLiteral("OBJECT_NAME")).trimmed());
    }
    auto ins = db.prepare(
        QStringLiteral("INSERT INTO T_SECUR_CS       (ID_SECUR, ID_VENDOR, OBJECT_TYPE, OBJECT_NAME,        "
                       "OBJECT_DESC, TYPE_ACCES, TV_LEVEL, NB_CHILD) VALUES(:ID_SECUR, :ID_VENDOR, :OBJECT_TYPE, "
                       ":OBJECT_NAME,        :OBJECT_DESC, :TYPE_ACCES, :TV_LEVEL, :NB_CHILD)"));
    QSet<QString> codes;
    for (const RightsEntry &e : entries) {
        codes.insert(e.code);
        if (existing.contains(e.code))
            continue;
        const int access = (e.code == QStringLiteral("MNSECURE") && managerLoggedIn) ? 0 : 2;
        ins->setInt(QStringLiteral("ID_SECUR"), 0)
            .setInt(QStringLiteral("ID_VENDOR"), vendor)
            .setInt(QStringLiteral("OBJECT_TYPE"), 0)
            .setString(QStringLiteral("OBJECT_NAME"), e.code)
            .setString(QStringLiteral("OBJECT_DESC"), e.caption)
            .setInt(QStringLiteral("TYPE_ACCES"), access)
            .setInt(QStringLiteral("TV_LEVEL"), e.level)
            .setInt(QStringLiteral("NB_CHILD"), e.nbChild);
        ins->execute();
    }
    dm.CommitOrRestore(work);

    fb::UnitOfWork cleanup(db);
    QList<qint64> stale;
    {
        auto q = db.prepare(QStringLiteral("SELECT * FROM T_SECUR_CS WHERE ID_VENDOR=:ID_VENDOR"));
        q->setInt(QStringLiteral("ID_VENDOR"), vendor);
        q->execute();
        while (q->next())
            if (!codes.contains(q->getString(QStringLiteral("OBJECT_NAME")).trimmed()))
                stale << q->getInt(QStringLiteral("ID_SECUR"));
    }
    auto del = db.prepare(QStringLiteral("DELETE FROM T_SECUR_CS WHERE ID_SECUR=:ID_SECUR"));
    for (qint64 id : std::as_const(stale)) {
        del->setInt(QStringLiteral("ID_SECUR"), id);
        del->execute();
    }
    dm.CommitOrRestore(cleanup);
}

MenuVisibility ComputeMenuRights(Rights &rights, const std::vector<MenuEntry> &menu, bool networked,
                                 const std::function<bool(const QString &)> &isVisible)
{
    TDM &dm = rights.dataModule();
    const Identity &who = rights.identity();
    MenuVisibility vis;
    if (who.role == Role::Supervisor) {
        collect(menu, 1, [&](const MenuEntry &e) { vis.insert(e.name.toUpper(), true); });
    } else {
        bool hasRows = false;
        {
            auto q = dm.connection().prepare(QStringLiteral("SELECT * FROM T_SECUR_CS WHERE ID_VENDOR=:ID_VENDOR"));
            q->setInt(QStringLiteral("ID_VENDOR"), who.idVendor);
            hasRows = q->executeAndFetch();
            q->close();
        }
        if (!hasRows)
            BuildRights(dm, who.idVendor, GuardedEntries(menu, networked, isVisible), who.role == Role::Manager);
        collect(menu, 1,
                [&](const MenuEntry &e) { vis.insert(e.name.toUpper(), rights.CanOpen(e.name, who.idVendor)); });
    }
    if (networked)
        collect(menu, 1, [&](const MenuEntry &e) {
            if (e.hiddenWhenNetworked)
                vis.insert(e.name.toUpper(), false);
        });
    return vis;
}
