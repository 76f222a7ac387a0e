#pragma once
// Rights rows of T_SECUR_CS derived from the sales screen's menu, and the
// visibility of the menu entries for the logged-in vendor.

#include "counter/main_menu.h"
#include "users/identity.h"

#include <QMap>
#include <QString>

#include <functional>
#include <vector>

class TDM;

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
MenuVisibility ComputeMenuRights(TDM &dm, const Identity &who, const std::vector<MenuEntry> &menu, bool networked,
                                 const std::function<bool(const QString &)> &isVisible = {});
