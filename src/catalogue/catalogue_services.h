#pragma once
// What the catalogue's windows are given by the application, which owns it all.

#include "global/identity.h"
#include "global/ini_file.h"
#include "global/settings.h"
#include "platform/server_clock.h"

#include <QString>

class QWidget;
class TDM;

struct CatalogueServices {
    TDM &dm;
    const Identity &identity;
    TiloSettings &settings;
    IniFile &ini;
    const ServerClock &clock;
    QString programFolder;  // the on-screen keyboard lives there
    QString programVersion; // "Tilo 0.1.0.1", for status bars

    int year() const { return clock.today().year(); }
    // ID_USER of the articles written, USER_NAME of the grid layouts.
    const QString &userName() const { return identity.userId; }
};

// The list of article families ("Familles articles"), from the menu or the
// article record.
void OpenFamilies(CatalogueServices &services, QWidget *parent);
