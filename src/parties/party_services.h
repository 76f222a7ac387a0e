#pragma once
// What the customer and supplier windows take from the application, which
// owns all of it.

#include <QString>

class IniFile;
class ServerClock;
class TDM;
struct Identity;
struct TiloSettings;

struct PartiesServices {
    TDM &dm;
    const Identity &identity;
    const TiloSettings &settings; // touch mode, on-screen keyboard, last login name
    IniFile &ini;                 // window placement, zoom of the preview
    QString programFolder;
    const ServerClock &clock; // the year of the status bars
};
