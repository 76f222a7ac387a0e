#pragma once
// A small shop of recorded tickets for the recap: three vendors (the third
// without a first name), amounts left NULL by other programs, tickets at the
// edges of the day (00:00:00, 05:59:59, 22:30, 23:59:30, 23:59:59.9999), one
// without a time, and a ticket of 1 000.00 with a discount of 50.00.
//
//   id   day    time           vendor  cash     cheque  discount  takings
//   101  01/03  00:00:00       1       100.00   0       0          100.00
//   102  01/03  05:59:59       1       200.00   NULL    NULL       200.00
//   103  01/03  22:30:00       1       NULL     300.00  0          300.00
//   104  01/03  23:59:30       1       40.00    0       0           40.00
//   105  02/03  05:59:59       1       60.00    0       NULL        60.00
//   106  05/03  10:15:00       1       1000.00  0       50.00      950.00
//   107  02/03  22:30:00       2       70.00    0       0           70.00
//   108  03/03  06:00:00       1       80.00    NULL    NULL        80.00
//   109  09/03  12:00:00       1       90.00    0       0           90.00
//   110  01/03  (none)         1       5.00     0       0            5.00
//   111  01/03  10:00:00       3       30.00    0       0           30.00
//   112  04/03  23:59:59.9999  2       12.00    0       0           12.00
//   113  01/03  10:00:00       3       20.00    0       0           20.00

#include "counter/counter_params.h"
#include "db/dm.h"
#include "fixtures/amounts.h"
#include "fixtures/direct_db.h"
#include "fixtures/scripted_responder.h"
#include "fixtures/template_db.h"
#include "global/identity.h"
#include "global/regional.h"

#include <gtest/gtest.h>

#include <memory>

inline QDate Day(const char *text)
{
    return ParseDate(QString::fromUtf8(text));
}

inline void AddVendor(DirectDb &db, int id, const char *nom, const char *prenom, const char *till)
{
    auto st = db.c.prepare(QStringLiteral("INSERT INTO T_VENDORS (ID_VENDOR, USER_ID, NOM, PRENOM, PW, LOGGED_ON, "
                                          "IS_BLOQUED, ID_CAISSE) VALUES (:ID, :U, :N, :P, '', 0, 0, :C)"));
    st->setInt(QStringLiteral("ID"), id)
        .setString(QStringLiteral("U"), QString::fromUtf8(nom).toUpper())
        .setString(QStringLiteral("N"), QString::fromUtf8(nom))
        .setString(QStringLiteral("C"), QString::fromUtf8(till));
    if (prenom)
        st->setString(QStringLiteral("P"), QString::fromUtf8(prenom));
    else
        st->setNull(QStringLiteral("P"));
    st->execute();
    db.c.commit();
}

// Amounts and time may be null (nullptr).
inline void AddTicket(DirectDb &db, int id, const char *day, const char *time, int vendor, const char *till,
                      const char *esp, const char *chq, const char *rem)
{
    auto st = db.c.prepare(QStringLiteral("INSERT INTO FENT_CS (ID_FACT, DFACT, HFACT, ID_VENDOR, ID_CAISSE, MT_ESP, "
                                          "MT_CHQ, MT_REM, ORIGINE) VALUES (:F, :D, :H, :V, :C, :E, :Q, :R, '0')"));
    st->setInt(QStringLiteral("F"), id)
        .setDate(QStringLiteral("D"), Day(day))
        .setInt(QStringLiteral("V"), vendor)
        .setString(QStringLiteral("C"), QString::fromUtf8(till));
    if (time)
        st->setTime(QStringLiteral("H"), ParseTime(QString::fromUtf8(time)));
    else
        st->setNull(QStringLiteral("H"));
    const struct {
        const char16_t *name;
        const char *value;
    } amounts[] = {{u"E", esp}, {u"Q", chq}, {u"R", rem}};
    for (const auto &a : amounts) {
        if (a.value)
            st->setMoney(QString::fromUtf16(a.name), *Money::parse(QString::fromUtf8(a.value)));
        else
            st->setNull(QString::fromUtf16(a.name));
    }
    st->execute();
    db.c.commit();
}

inline void FillRecapShop(DirectDb &db)
{
    AddVendor(db, 1, "Benali", "Samia", "C01");
    AddVendor(db, 2, "Haddad", "Karim", "C02");
    AddVendor(db, 3, "Mansouri", nullptr, "C03");
    AddTicket(db, 113, "01/03/2026", "10:00:00", 3, "C03", "20.00", "0", "0"); // before 111, listed after it
    AddTicket(db, 101, "01/03/2026", "00:00:00", 1, "C01", "100.00", "0", "0");
    AddTicket(db, 102, "01/03/2026", "05:59:59", 1, "C01", "200.00", nullptr, nullptr);
    AddTicket(db, 103, "01/03/2026", "22:30:00", 1, "C01", nullptr, "300.00", "0");
    AddTicket(db, 104, "01/03/2026", "23:59:30", 1, "C01", "40.00", "0", "0");
    AddTicket(db, 105, "02/03/2026", "05:59:59", 1, "C01", "60.00", "0", nullptr);
    AddTicket(db, 106, "05/03/2026", "10:15:00", 1, "C01", "1000.00", "0", "50.00");
    AddTicket(db, 107, "02/03/2026", "22:30:00", 2, "C02", "70.00", "0", "0");
    AddTicket(db, 108, "03/03/2026", "06:00:00", 1, "C01", "80.00", nullptr, nullptr);
    AddTicket(db, 109, "09/03/2026", "12:00:00", 1, "C01", "90.00", "0", "0");
    AddTicket(db, 110, "01/03/2026", nullptr, 1, "C01", "5.00", "0", "0");
    AddTicket(db, 111, "01/03/2026", "10:00:00", 3, "C03", "30.00", "0", "0");
    // the last ten-thousandth of a minute: only a literal carries it
    db.exec(QStringLiteral("INSERT INTO FENT_CS (ID_FACT, DFACT, HFACT, ID_VENDOR, ID_CAISSE, MT_ESP, MT_CHQ, MT_REM, "
                           "ORIGINE) VALUES (112, '2026-03-04', '23:59:59.9999', 2, 'C02', 12, 0, 0, '0')"));
}

// Gives a vendor the right on the recap (no row: every right), or takes it
// (read access 1 instead of write access 2).
inline void SetRecapRight(DirectDb &db, int vendor, bool right)
{
    db.exec(QStringLiteral("DELETE FROM T_SECUR_CS WHERE ID_VENDOR=%1 AND OBJECT_NAME='MNRECAP'").arg(vendor));
    if (right)
        return;
    db.exec(
        QStringLiteral("INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_DESC, OBJECT_TYPE, "
                       "TYPE_ACCES, TV_LEVEL, NB_CHILD) VALUES (%1, %2, 'MNRECAP', 'Récap. Périodique', 0, 1, 1, 0)")
            .arg(9000 + vendor)
            .arg(vendor));
}

// The recap shop and a data module on it, a vendor logged in.
class RecapShop : public ::testing::Test {
public: // table cases act on the fixture
    RecapShop() : db(file.path())
    {
        FillRecapShop(db);
        shop.shopName = QStringLiteral("SUPERETTE EL BARAKA");
        shop.adr = QStringLiteral("12, rue des Oliviers - Blida");
        shop.tel = QStringLiteral("025 41 22 10");
    }

    // The vendor `id` logged in, with or without the right on the recap.
    void login(int id, bool right)
    {
        identity = Identity{};
        identity.idVendor = id;
        identity.nom = id == 2 ? QStringLiteral("Haddad") : QStringLiteral("Benali");
        identity.prenom = id == 2 ? QStringLiteral("Karim") : QStringLiteral("Samia");
        identity.role = Role::Vendor;
        SetRecapRight(db, id, right);
        if (!dm) {
            DbConnectionValues v;
            v.protocol = QStringLiteral("firebirdd-2.5");
            v.path = file.path();
            v.workDir = file.folder();
            dm = std::make_unique<TDM>(v, identity, shop.shopName);
            ASSERT_TRUE(dm->ConnectDatabase()) << responder.texts().join(u'|').toStdString();
            responder.clear();
        }
    }

    ScriptedResponder responder;
    TestDatabase file;
    DirectDb db;
    Identity identity;
    ShopIdentity shop;
    std::unique_ptr<TDM> dm;
};
