#pragma once
// A shop database for the customer and supplier tests: a data module on a
// fresh copy of the template, a direct connection that plays the other
// workstations and reads back what was written, and the services the
// windows take.

#include "db/dm.h"
#include "fixtures/amounts.h"
#include "fixtures/direct_db.h"
#include "fixtures/scripted_responder.h"
#include "fixtures/template_db.h"
#include "global/identity.h"
#include "global/settings.h"
#include "parties/party_records.h"
#include "parties/party_services.h"
#include "platform/server_clock.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Waits for a condition while the event loop runs.
inline bool WaitUntil(const std::function<bool()> &condition, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Runs `step` on the modal window named `name` once it is up (the caller is
// about to block in that window's exec). A window that never comes fails the
// test instead of hanging it.
template <class W> void OnModal(const QString &name, std::function<void(W &)> step, int triesLeft = 1000)
{
    QTimer::singleShot(5, [=] {
        auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
        if (w && w->objectName() == name && w->isVisible()) {
            step(*w);
            // a step that leaves its window open fails the test instead of hanging it
            QTimer::singleShot(20000, w, [w, name] {
                if (!w->isVisible())
                    return;
                ADD_FAILURE() << "the window " << name.toStdString() << " was left open";
                w->done(QDialog::Rejected);
            });
            return;
        }
        if (triesLeft <= 0) {
            ADD_FAILURE() << "the window " << name.toStdString() << " never came";
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        OnModal<W>(name, step, triesLeft - 1);
    });
}

// One shop database with its data module; several may live in one test.
struct PartiesShop {
    PartiesShop() : db(file.path())
    {
        identity.idVendor = 3;
        identity.nom = QStringLiteral("Benali");
        identity.prenom = QStringLiteral("Samia");
        identity.userId = QStringLiteral("SAMIA");
        identity.role = Role::Vendor;
        settings.load(IniFile());
        settings.userId = QStringLiteral("SAMIA");
        clock.start(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
        ini.setPath(home.file(QStringLiteral("TILO.INI")));
    }

    // Connects the data module; no message may appear.
    void connect()
    {
        DbConnectionValues v;
        v.protocol = QStringLiteral("firebirdd-2.5");
        v.path = file.path();
        v.workDir = file.folder();
        dm = std::make_unique<TDM>(v, identity, QStringLiteral("SUPERETTE EL BARAKA"));
        ASSERT_TRUE(dm->ConnectDatabase()) << responder.texts().join(u'|').toStdString();
        ASSERT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
        services = std::make_unique<PartiesServices>(PartiesServices{*dm, identity, settings, ini, home.path(), clock});
    }

    void customer(int id, const QString &name, const QString &code = {}, const QString &adr = {},
                  const QString &tel = {})
    {
        auto st = db.c.prepare(QStringLiteral("INSERT INTO FCL (ID_CLIENT, NOM, CODE_B, ADR, TEL, NB_POINT, ID_CAT) "
                                              "VALUES (:ID, :NOM, :CODE_B, :ADR, :TEL, 12, 2)"));
        st->setInt(QStringLiteral("ID"), id)
            .setString(QStringLiteral("NOM"), name)
            .setString(QStringLiteral("CODE_B"), code)
            .setString(QStringLiteral("ADR"), adr)
            .setString(QStringLiteral("TEL"), tel);
        st->execute();
        db.c.commit();
    }
    void supplier(int id, const QString &name, const QString &adr = {})
    {
        auto st = db.c.prepare(QStringLiteral("INSERT INTO FFR (ID_FOUR, NOM, ADR) VALUES (:ID, :NOM, :ADR)"));
        st->setInt(QStringLiteral("ID"), id)
            .setString(QStringLiteral("NOM"), name)
            .setString(QStringLiteral("ADR"), adr);
        st->execute();
        db.c.commit();
    }
    void setGenerator(const QString &generator, int value)
    {
        db.exec(QStringLiteral("SET GENERATOR %1 TO %2").arg(generator).arg(value));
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

    qint64 rows(const PartyKind &kind, const QString &where = QStringLiteral("1=1"))
    {
        return db.count(kind.table + QStringLiteral(" WHERE ") + where);
    }
    // A column of one party, as stored.
    QString stored(const PartyKind &kind, int id, const QString &column)
    {
        return db.text(QStringLiteral("SELECT %1 FROM %2 WHERE %3=%4").arg(column, kind.table, kind.idColumn).arg(id));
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
    std::unique_ptr<PartiesServices> services;
};

class PartiesTest : public ::testing::Test {
protected:
    PartiesShop shop;
};
