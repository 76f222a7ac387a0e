/*
 * Reads the shop identity from the first FDOS row and the counter settings from the first T_PARAMS
 * row, one query each; when a row is missing the struct keeps its defaults. EffectivePriceCategory
 * then weighs the loaded tiloPrix against the till's own category.
 */
#include "counter/counter_params.h"

#include "db/firebird/fb.h"

ShopIdentity LoadShopIdentity(fb::Connection &db, const QString &shopName)
{
    ShopIdentity s;
    s.shopName = shopName;
    auto q = db.prepare(QStringLiteral("SELECT * FROM FDOS"));
    // Only the first row is read, and shopName comes from the caller whatever FDOS holds.
    if (q->executeAndFetch()) {
        s.activite = q->getString(QStringLiteral("ACTIVITE"));
        s.capital = q->getString(QStringLiteral("CAPITAL"));
        s.rc = q->getString(QStringLiteral("RC"));
        s.rib = q->getString(QStringLiteral("RIB"));
        s.mf = q->getString(QStringLiteral("MF"));
        s.ai = q->getString(QStringLiteral("AI"));
        s.nis = q->getString(QStringLiteral("NIS"));
        s.adr = q->getString(QStringLiteral("ADR"));
        s.ville = q->getString(QStringLiteral("VILLE"));
        s.tel = q->getString(QStringLiteral("TEL"));
        s.fax = q->getString(QStringLiteral("FAX"));
        s.email = q->getString(QStringLiteral("EMAIL"));
        s.web = q->getString(QStringLiteral("WEB"));
        s.lib1 = q->getString(QStringLiteral("LIB1")).trimmed();
        s.lib2 = q->getString(QStringLiteral("LIB2")).trimmed();
        s.lib3 = q->getString(QStringLiteral("LIB3")).trimmed();
        q->close();
    }
    return s;
}

CounterParams LoadCounterParams(fb::Connection &db)
{
    CounterParams p;
    // The system tables are asked whether T_PARAMS has a TILO_PRIX column, so the select below
    // never names a column the database lacks; without that column tiloPrix stays -1.
    auto probe = db.prepare(QStringLiteral("SELECT rdb$field_name FROM rdb$relation_fields WHERE (rdb$relation_name=:T_TABLE) AND       (rdb$field_name=:T_FIELD)"));
    probe->setString(QStringLiteral("T_TABLE"), QStringLiteral("T_PARAMS"));
    probe->setString(QStringLiteral("T_FIELD"), QStringLiteral("TILO_PRIX"));
    const bool hasTiloPrix = probe->executeAndFetch();
    probe->close();
    auto q = db.prepare(hasTiloPrix ? QStringLiteral("SELECT VAL_POINT, MIN_BONUS, CA_POINT,        REM_TILO, TILO_PRIX, APPLY_REM_AUTO,        MODIFY_PX_IN_TILO, ENABLE_REM_TILO FROM T_PARAMS")
                                    : QStringLiteral("SELECT VAL_POINT, MIN_BONUS, CA_POINT, REM_TILO,        APPLY_REM_AUTO, MODIFY_PX_IN_TILO, ENABLE_REM_TILO FROM T_PARAMS"));
    if (q->executeAndFetch()) {
        p.valPoint = q->getMoney(QStringLiteral("VAL_POINT"));
        p.minBonus = q->getMoney(QStringLiteral("MIN_BONUS"));
        p.caPoint = q->getMoney(QStringLiteral("CA_POINT"));
        p.remTilo = q->getMoney(QStringLiteral("REM_TILO"));
        // A negative rate is stored as zero Money, so remTilo is never negative.
        if (p.remTilo.isNegative())
            p.remTilo = Money();
        if (hasTiloPrix)
            p.tiloPrix = int(q->getInt(QStringLiteral("TILO_PRIX"), -1));
        // Each flag is true only for the value 1; 0, 2 or any other value reads as false.
        p.applyRemAuto = q->getInt(QStringLiteral("APPLY_REM_AUTO")) == 1;
        p.modifyPxInTilo = q->getInt(QStringLiteral("MODIFY_PX_IN_TILO")) == 1;
        p.enableRemTilo = q->getInt(QStringLiteral("ENABLE_REM_TILO")) == 1;
        q->close();
    }
    return p;
}

int EffectivePriceCategory(const CounterParams &params, int catPrix)
{
    // Example: tiloPrix 3 with catPrix 1 gives 3, while tiloPrix 0 or -1 gives catPrix, 1.
    return params.tiloPrix > 0 ? params.tiloPrix : catPrix;
}
