#pragma once
// The shop identity (FDOS) and the counter parameters (T_PARAMS) read once
// after the login and kept for the life of the program.

#include "global/money.h"

#include <QString>

namespace fb {
class Connection;
}
struct TiloSettings;

struct ShopIdentity {
    QString shopName; // the installation's registered name, not read from FDOS
    QString activite, capital, rc, rib, mf, ai, nis, adr, ville, tel, fax, email, web;
    QString lib1, lib2, lib3; // trimmed
};

struct CounterParams {
    int tiloPrix = -1;         // price category forced by the database; -1 when the column is missing
    bool modifyPxInTilo = false;
    bool enableRemTilo = false;
    Money remTilo;             // automatic discount rate in percent, never negative
    Money caPoint, valPoint, minBonus;
    bool applyRemAuto = false;
};

ShopIdentity LoadShopIdentity(fb::Connection &db, const QString &shopName);
// A database without a T_PARAMS row gives the zero values.
CounterParams LoadCounterParams(fb::Connection &db);

// The price category of this till: forced by the database when above 0,
// otherwise CAT_PRIX of the settings.
int EffectivePriceCategory(const CounterParams &params, int catPrix);
