#pragma once
// What the stock windows take from the application, which owns all of it.
// The article picker and the calendar belong to other subsystems: the
// application passes them in.

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class IniFile;
class QWidget;
class ServerClock;
class TDM;
struct Identity;
struct TiloSettings;

struct ChosenArticle {
    int idArt = -1;
    QString desig;
};

struct StockServices {
    TDM &dm;
    const Identity &identity;
    const TiloSettings &settings; // touch mode, on-screen keyboard
    IniFile &ini;                 // window placement, zoom of the preview
    QString programFolder;
    const ServerClock &clock; // today, the working year
    // The article list in selection mode, opened on `current` (-1: none).
    std::function<std::optional<ChosenArticle>(int current, QWidget *parent)> pickArticle;
    // The calendar opened on `start` (invalid: today).
    std::function<std::optional<QDate>(const QDate &start, QWidget *parent)> pickDate;
};
