#pragma once
// What the promotion and quantity-price windows are given by the application,
// which owns it all. The article list and the calendar belong to other parts
// of the program: they come in as functions.

#include "global/money.h"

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

// The article list in selection mode: ID_ART, DESIG, CODE_B and P_VENTE of the
// chosen article (P_VENTE before tax, as prices are stored), nothing when the
// list was closed without a choice.
struct PricedArticle {
    int idArt = -1;
    QString desig;
    QString codeB;
    Money pVente;
};
using PricingArticlePicker = std::function<std::optional<PricedArticle>(QWidget *parent)>;
// The calendar opened on `start`; nothing when cancelled.
using PricingDatePicker = std::function<std::optional<QDate>(const QDate &start, QWidget *parent)>;

struct PricingServices {
    TDM &dm;
    const Identity &identity;     // the write rights, USER_ID of the status bars
    const TiloSettings &settings; // touch mode and its on-screen keyboard
    IniFile &ini;                 // window placement
    const ServerClock &clock;     // today's date of the status bars
    int workingYear = 0;          // the year of the database in use
    QString programFolder;        // the on-screen keyboard lives there
    PricingArticlePicker pickArticle;
    PricingDatePicker pickDate;
};
