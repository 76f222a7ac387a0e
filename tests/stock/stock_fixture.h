#pragma once
// A shop whose stock moved through every source: the data module on a fresh
// copy of the template, a direct connection that plays the back office and
// the other tills and reads back what was written.

#include "db/dm.h"
#include "fixtures/amounts.h"
#include "fixtures/direct_db.h"
#include "fixtures/scripted_responder.h"
#include "fixtures/template_db.h"
#include "global/identity.h"

#include <QDate>
#include <QString>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

struct StockShop {
    // Every event of the fixture lies in this year, before today.
    static int year() { return QDate::currentDate().year() - 1; }
    static QDate day(int month, int dayOfMonth) { return QDate(year(), month, dayOfMonth); }
    static QString sqlDay(int month, int dayOfMonth) { return day(month, dayOfMonth).toString(u"yyyy-MM-dd"); }

    StockShop() : db(file.path())
    {
        identity.idVendor = 3;
        identity.nom = QStringLiteral("Benali");
        identity.prenom = QStringLiteral("Samia");
        identity.userId = QStringLiteral("SAMIA");
        identity.role = Role::Vendor;
    }

    void connect()
    {
        DbConnectionValues v;
        v.path = file.path();
        v.workDir = file.folder();
        dm = std::make_unique<TDM>(v, identity, QStringLiteral("SUPERETTE EL BARAKA"));
        ASSERT_TRUE(dm->ConnectDatabase()) << responder.texts().join(u'|').toStdString();
    }

    // Article 1 "Café moulu": two opening lots (10 + 5); a purchase of 20 in
    // February and a return of 3 (AVOIR -1) in August; an invoice of 4 in
    // March and a credit note of 2 (AVOIR -1) in September; a ticket of 6 in
    // April (customer 7) and a refund ticket line of -1 in July (customer
    // code "ABC"); a movement of +8 in May and one of -2 in October, as the
    // back office may write it. Article 2 has nothing; article 0 sold on a
    // ticket moves nothing.
    void moveCoffee()
    {
        const QString y1 = sqlDay(1, 1);
        db.execAll({
            u"INSERT INTO FART (ID_ART, DESIG, ID_FAM) VALUES (1, 'Café moulu', 1)"_s,
            u"INSERT INTO FART (ID_ART, DESIG, ID_FAM) VALUES (2, 'Thé vert', 2)"_s,
            u"INSERT INTO FART (ID_ART, DESIG) VALUES (0, 'Divers')"_s,
            u"INSERT INTO FCL (ID_CLIENT, NOM) VALUES (7, 'Karim Saadi')"_s,
            u"INSERT INTO FFR (ID_FOUR, NOM) VALUES (4, 'Sarl Moulins du Sud')"_s,
            u"INSERT INTO T_STK_INIT (ID_ART, QTE) VALUES (1, 10)"_s,
            u"INSERT INTO T_STK_INIT (ID_ART, QTE) VALUES (1, 5)"_s,
        });
        purchase(1, "000001", sqlDay(2, 10), 1, 20, 1);
        purchase(2, "000002", sqlDay(8, 5), 1, 3, -1);
        invoice(1, "000001", sqlDay(3, 15), 1, 4, 1);
        invoice(2, "000002", sqlDay(9, 1), 1, 2, -1);
        ticket(1, sqlDay(4, 20), "10:00:00", "7", 1, 6);
        ticket(2, sqlDay(7, 10), "11:30:00", "ABC", 1, -1);
        ticket(3, sqlDay(7, 10), "12:00:00", "", 0, 5);
        movement(1, sqlDay(5, 5), 1, 8, "Inventaire");
        movement(2, sqlDay(10, 1), 1, -2, "Casse");
    }

    void purchase(int id, const char *no, const QString &date, int idArt, int qte, int avoir)
    {
        db.exec(QStringLiteral("INSERT INTO FENT_H (ID_FACT, NOFACT, DFACT, HFACT, ID_FOUR, MP, AVOIR) VALUES "
                               "(%1, '%2', '%3', '09:00:00', 4, 0, 0)")
                    .arg(id)
                    .arg(QLatin1String(no), date));
        db.exec(QStringLiteral("INSERT INTO FDET_H (ID_FACT, NUM, ID_ART, QTE, AVOIR) VALUES (%1, 1, %2, %3, %4)")
                    .arg(id)
                    .arg(idArt)
                    .arg(qte)
                    .arg(avoir));
    }
    void invoice(int id, const char *no, const QString &date, int idArt, int qte, int avoir)
    {
        db.exec(QStringLiteral("INSERT INTO FENT (ID_FACT, NOFACT, DFACT, HFACT, ID_CLIENT, MP, AVOIR) VALUES "
                               "(%1, '%2', '%3', '15:00:00', 7, 0, 0)")
                    .arg(id)
                    .arg(QLatin1String(no), date));
        db.exec(QStringLiteral("INSERT INTO FDET (ID_FACT, NUM, ID_ART, QTE, AVOIR) VALUES (%1, 1, %2, %3, %4)")
                    .arg(id)
                    .arg(idArt)
                    .arg(qte)
                    .arg(avoir));
    }
    void ticket(int id, const QString &date, const char *time, const char *customer, int idArt, int qte)
    {
        db.exec(QStringLiteral("INSERT INTO FENT_CS (ID_FACT, DFACT, HFACT, ID_CLIENT) VALUES (%1, '%2', '%3', '%4')")
                    .arg(id)
                    .arg(date, QLatin1String(time), QLatin1String(customer)));
        db.exec(QStringLiteral("INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE) VALUES (%1, 1, %2, %3)")
                    .arg(id)
                    .arg(idArt)
                    .arg(qte));
    }
    void movement(int id, const QString &date, int idArt, int qte, const char *reason)
    {
        db.exec(QStringLiteral("INSERT INTO MVT_STK (ID_MVT, DATE_MVT, ID_ART, SENS, QTE, LIBELLE) VALUES "
                               "(%1, '%2', %3, 1, %4, '%5')")
                    .arg(id)
                    .arg(date)
                    .arg(idArt)
                    .arg(qte)
                    .arg(QLatin1String(reason)));
    }
    // The vendor's access to a menu entry (0 none, 1 read, 2 write).
    void access(const QString &entry, int level)
    {
        db.exec(QStringLiteral("INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, "
                               "TV_LEVEL, NB_CHILD) VALUES (0, %1, '%2', 0, %3, 0, 0)")
                    .arg(identity.idVendor)
                    .arg(entry.toUpper())
                    .arg(level));
    }
    Money stock(int idArt) { return db.money(QStringLiteral("SELECT QT_ST FROM FART WHERE ID_ART=%1").arg(idArt)); }
    Money stockIn(int idArt) { return db.money(QStringLiteral("SELECT QTE_IN FROM FART WHERE ID_ART=%1").arg(idArt)); }

    ScriptedResponder responder;
    Identity identity;
    TestDatabase file;
    DirectDb db;
    std::unique_ptr<TDM> dm;
};
