#pragma once
// A shop database with its data module for the shop identity: the FDOS row
// the module made, a few wilayas, and the vendor's access to "Infos magasin".

#include "db/dm.h"
#include "fixtures/direct_db.h"
#include "fixtures/scripted_responder.h"
#include "fixtures/shop.h"
#include "fixtures/template_db.h"
#include "global/identity.h"

#include <gtest/gtest.h>

#include <memory>

inline const QString kShopName = QStringLiteral("SUPERETTE EL BARAKA");

class ShopTest : public ::testing::Test {
protected:
    ShopTest() : db(file.path()), identity(VendorSamia(3))
    {
        db.execAll({QStringLiteral("INSERT INTO FWIL (ID_WIL, CODE, LIBELLE) VALUES (9, '09', 'BLIDA')"),
                    QStringLiteral("INSERT INTO FWIL (ID_WIL, CODE, LIBELLE) VALUES (16, '16', 'ALGER')"),
                    QStringLiteral("INSERT INTO FWIL (ID_WIL, CODE, LIBELLE) VALUES (31, '31', 'ORAN')")});
    }
    void connect()
    {
        dm = std::make_unique<TDM>(LocalValues(file.path(), file.folder()), identity, kShopName);
        ASSERT_TRUE(dm->ConnectDatabase()) << responder.texts().join(u'|').toStdString();
    }
    // The vendor's access to "Infos magasin" (0 none, 1 read, 2 write).
    void access(int level)
    {
        db.exec(QStringLiteral("INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, "
                               "TV_LEVEL, NB_CHILD) VALUES (0, %1, 'MNINFOSMAGASIN', 0, %2, 0, 0)")
                    .arg(identity.idVendor)
                    .arg(level));
    }
    QString stored(const char *column)
    {
        return db.text(QStringLiteral("SELECT COALESCE(%1, '<null>') FROM FDOS").arg(QString::fromUtf8(column)));
    }
    // Every UPDATE of FDOS fails from here on.
    void refuseUpdates()
    {
        db.execAll({QStringLiteral("CREATE EXCEPTION E_FDOS_LOCKED 'fdos locked'"),
                    QStringLiteral("CREATE TRIGGER FDOS_LOCKED FOR FDOS BEFORE UPDATE AS BEGIN "
                                   "EXCEPTION E_FDOS_LOCKED; END")});
    }

    ScriptedResponder responder;
    TestDatabase file;
    DirectDb db;
    Identity identity;
    std::unique_ptr<TDM> dm;
};
