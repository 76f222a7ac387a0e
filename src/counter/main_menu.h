#pragma once
// The context menu of the sales screen as data: the rights matrix derives its
// rows from it, the screen builds its QMenu from it.

#include <QString>

#include <vector>

struct MenuEntry {
    QString name;     // component name, the rights key
    QString caption;  // "-" for a separator
    int tag = 0;      // positive tags are never rights
    bool networkedTag20 = false; // tag becomes 20 in networked mode
    bool hiddenWhenNetworked = false;
    QString shortcut; // "F3", "Ctrl+F2"
    std::vector<MenuEntry> children;

    bool isSeparator() const { return caption == QStringLiteral("-"); }
};

// The whole menu, three levels deep, in screen order.
const std::vector<MenuEntry> &MainMenuDefinition();
// True when `name` (any case) is an entry of the menu, three levels deep.
bool MainMenuHasEntry(const QString &name);
// Tag of an entry in the given mode (0 when unknown).
int MenuEntryTag(const MenuEntry &e, bool networked);
