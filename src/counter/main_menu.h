#pragma once
// The context menu of the sales screen as data: the rights matrix derives its
// rows from it, the screen builds its QMenu from it.

#include "users/menu_entry.h"

#include <QString>

#include <vector>

// The whole menu, three levels deep, in screen order.
const std::vector<MenuEntry> &MainMenuDefinition();
// True when `name` (any case) is an entry of the menu, three levels deep.
bool MainMenuHasEntry(const QString &name);
