/*
 * Gives each test its own shop. Members come up in declaration order, so the database file exists
 * before the direct connection db opens it. The constructor fixes identity, settings, server clock
 * and INI path before anything connects. connect() must run before dm or services is touched: both
 * stay null until then, and services is built on the data module made there. The seeding helpers
 * write through db and commit each row at once, and stock() commits before it reads, so each side
 * sees the other's committed work.
 */
#pragma once
// A shop database for the document tests: a data module on a fresh copy of
// the template (its connection is the program's), a direct connection that
// plays the other workstations and reads back, and the documents' services
// with scripted pickers.

#include "db/dm.h"
#include "documents/document_services.h"
#include "fixtures/amounts.h"
#include "fixtures/direct_db.h"
#include "fixtures/scripted_responder.h"
#include "fixtures/shop.h"
#include "fixtures/template_db.h"
#include "global/identity.h"
#include "global/settings.h"
#include "platform/server_clock.h"

#include <QDate>
#include <gtest/gtest.h>

#include <memory>

struct DocumentsShop {
    DocumentsShop() : db(file.path())
    {
        identity.idVendor = 3;
        identity.nom = QStringLiteral("Benali");
        identity.prenom = QStringLiteral("Samia");
        identity.userId = QStringLiteral("SAMIA");
        identity.role = Role::Manager;
        settings.load(IniFile());
        // The server clock starts on 14 March 2026 at 09:26:53, the same day the list tests call
        // kToday.
        clock.start(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
        ini.setPath(home.file(QStringLiteral("TILO.INI")));
    }

    void connect()
    {
        dm = std::make_unique<TDM>(LocalValues(file.path(), file.folder()), identity, QStringLiteral("TILO"));
        // ASSERT_TRUE here returns only from connect(), not from the calling test; its message
        // joins every text the responder collected with '|', so a refused connection shows why.
        ASSERT_TRUE(dm->ConnectDatabase()) << responder.texts().join(u'|').toStdString();
        services = std::make_unique<DocumentServices>(*dm, identity, settings, ini, clock, 2026);
    }

    void ticket(int id, const QDate &day, const QString &client, const char *esp, const char *chq = "0")
    {
        // The hour is always 10:00:00 and the cheque defaults to zero; amounts are decimal strings
        // read by M, and the commit makes the row visible to the program's connection.
        auto st = db.c.prepare(QStringLiteral("INSERT INTO FENT_CS (ID_FACT, ID_CLIENT, DFACT, HFACT, MT_CHQ, MT_ESP) "
                                              "VALUES (:ID, :CL, :D, '10:00:00', :CHQ, :ESP)"));
        st->setInt(QStringLiteral("ID"), id)
            .setString(QStringLiteral("CL"), client)
            .setDate(QStringLiteral("D"), day)
            .setMoney(QStringLiteral("CHQ"), M(chq))
            .setMoney(QStringLiteral("ESP"), M(esp));
        st->execute();
        db.c.commit();
    }
    void purchase(int id, const QString &noFact, const QDate &day, int idFour, const char *mtht)
    {
        auto st = db.c.prepare(QStringLiteral("INSERT INTO FENT_H (ID_FACT, NOFACT, DFACT, ID_FOUR, MP, AVOIR, MTHT) "
                                              "VALUES (:ID, :NO, :D, :F, 2, 0, :MT)"));
        st->setInt(QStringLiteral("ID"), id)
            .setString(QStringLiteral("NO"), noFact)
            .setDate(QStringLiteral("D"), day)
            .setInt(QStringLiteral("F"), idFour)
            .setMoney(QStringLiteral("MT"), M(mtht));
        st->execute();
        db.c.commit();
    }
    void article(int id, const char *code, const char *desig, const char *price, const char *stock)
    {
        InsertArticle(db, {.id = id, .code = code, .designation = desig, .price = M(price), .stock = M(stock)});
    }
    void customer(int id, const QString &name)
    {
        db.exec(QStringLiteral("INSERT INTO FCL (ID_CLIENT, NOM) VALUES (%1, '%2')").arg(id).arg(name));
    }
    void supplier(int id, const QString &name)
    {
        db.exec(QStringLiteral("INSERT INTO FFR (ID_FOUR, NOM) VALUES (%1, '%2')").arg(id).arg(name));
    }
    Money stock(int idArt)
    {
        db.c.commit();
        return db.money(QStringLiteral("SELECT QT_ST FROM FART WHERE ID_ART=%1").arg(idArt));
    }

    ScriptedResponder responder;
    TestDir home;
    TestDatabase file;
    DirectDb db;
    Identity identity;
    TiloSettings settings;
    IniFile ini;
    ServerClock clock;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<DocumentServices> services;
};
