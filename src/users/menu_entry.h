#pragma once
// An entry of the sales screen's context menu, as data. The rights matrix
// derives its rows from the menu; the sales screen builds its QMenu from it
// (counter/main_menu.h holds the menu itself).

#include <QString>

#include <vector>

struct MenuEntry {
    QString name;                // component name, the rights key
    QString caption;             // "-" for a separator
    int tag = 0;                 // positive tags are never rights
    bool networkedTag20 = false; // tag becomes 20 in networked mode
    bool hiddenWhenNetworked = false;
    bool everyRightOnly = false; // enabled only for the supervisor and the manager
    QString shortcut;            // "F3", "Ctrl+F2"
    std::vector<MenuEntry> children;

    bool isSeparator() const { return caption == QStringLiteral("-"); }
};

// Tag of an entry in the given mode.
inline int MenuEntryTag(const MenuEntry &e, bool networked)
{
    if (e.networkedTag20)
        return networked ? 20 : 0;
    return e.tag;
}
