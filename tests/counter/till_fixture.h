#pragma once
// A sales screen on a fresh copy of the shop database, as the application
// builds it, with messages answered by a scripted responder and the login
// window driven like a vendor would.

#include "counter/vente_caisse.h"
#include "db/db_support.h"
#include "db/dm.h"
#include "fixtures/scripted_responder.h"
#include "fixtures/template_db.h"
#include "users/login.h"
#include "users/password.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Answers the next modal login window with this name and password.
inline void LoginWhenAsked(const QString &name, const QString &password, int attempts = 1)
{
    QTimer::singleShot(0, [=] {
        auto *dlg = qobject_cast<TfrmPassWord *>(QApplication::activeModalWidget());
        if (!dlg) {
            LoginWhenAsked(name, password, attempts); // not shown yet
            return;
        }
        for (int i = 0; i < attempts && dlg->isVisible(); ++i) {
            dlg->edUserId()->setText(name);
            dlg->edPassword()->setText(password);
            dlg->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        }
        if (dlg->isVisible())
            dlg->reject(); // a refused login must fail the test, not hang it
    });
}

class TillTest : public ::testing::Test {
protected:
    TillTest() : db(file.path())
    {
        LoginService::resetFailedLoginsForTest();
        settings.load(IniFile());
        folders.program = home.path();
        folders.picture = home.path() + QStringLiteral("Image/");
        folders.held = home.path() + QStringLiteral("Att/");
        QDir().mkpath(folders.picture);
        QDir().mkpath(folders.held);
        ini.setPath(home.file(QStringLiteral("TILO.INI")));
        location.protocol = QStringLiteral("firebirdd-2.5");
        location.path = file.path();
        location.workDir = file.folder() + u'/';
    }

    void article(int id, const char *code, const char *desig, const char *price, const char *vat = "0")
    {
        auto st = db.c.prepare(QStringLiteral("INSERT INTO FART (ID_ART, CODE_B, DESIG, P_VENTE, TVA, P_HA, QT_ST) "
                                              "VALUES (:ID, :CODE, :DESIG, :PV, :TVA, 0, 100)"));
        st->setInt(QStringLiteral("ID"), id)
            .setString(QStringLiteral("CODE"), QString::fromUtf8(code))
            .setString(QStringLiteral("DESIG"), QString::fromUtf8(desig))
            .setMoney(QStringLiteral("PV"), *Money::parse(QString::fromUtf8(price)))
            .setMoney(QStringLiteral("TVA"), *Money::parse(QString::fromUtf8(vat)));
        st->execute();
        db.c.commit();
    }
    void vendor(int id, const char *userId, const char *nom, const char *prenom, const char *pw = "")
    {
        auto st = db.c.prepare(QStringLiteral("INSERT INTO T_VENDORS (ID_VENDOR, USER_ID, NOM, PRENOM, PW, LOGGED_ON, "
                                              "IS_BLOQUED) VALUES (:ID, :U, :N, :P, :PW, 0, 0)"));
        st->setInt(QStringLiteral("ID"), id)
            .setString(QStringLiteral("U"), QString::fromUtf8(userId))
            .setString(QStringLiteral("N"), QString::fromUtf8(nom))
            .setString(QStringLiteral("P"), QString::fromUtf8(prenom))
            .setString(QStringLiteral("PW"), QString::fromUtf8(pw));
        st->execute();
        db.c.commit();
    }

    // Builds the data module and the screen and runs the first showing.
    bool start(const QString &user = QStringLiteral("MANAGER"), const QString &password = QString())
    {
        DbConnectionValues v;
        v.protocol = location.protocol;
        v.path = location.path;
        v.workDir = location.workDir;
        dm = std::make_unique<TDM>(v, identity, QStringLiteral("TILO"));
        if (!dm->ConnectDatabase())
            return false;
        services = std::make_unique<CounterServices>(CounterServices{settings, ini, folders, location, QString(),
                                                                     QStringLiteral("TILO"), *dm, identity, clock,
                                                                     RClockSettings{}});
        WireLogin();
        screen = std::make_unique<TfrmVente_Caisse>(*services);
        screen->resize(1024, 740);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        LoginWhenAsked(user, password);
        const bool ok = screen->startSession();
        QApplication::setActiveWindow(screen.get());
        return ok;
    }

    // The login window as the application wires it.
    void WireLogin()
    {
        services->loginWindow = [this](QWidget *parent, QString *loginName) {
            return RunLoginWindow(*dm, identity, settings, location.path, folders.program, parent, loginName);
        };
    }

    template <class T> T *child(const char *name) { return screen->findChild<T *>(QString::fromUtf8(name)); }
    QString label(const char *name) { return child<QLabel>(name)->text(); }
    void scan(const QString &code, const QString &qty = {})
    {
        auto *qte = child<QLineEdit>("edQte");
        qte->setText(qty);
        auto *code_b = child<QLineEdit>("edCode_B");
        code_b->setFocus();
        code_b->setText(code);
        QTest::keyClick(code_b, Qt::Key_Return);
    }

    ScriptedResponder responder;
    TestDir home;
    TestDatabase file;
    DirectDb db;
    TiloSettings settings;
    IniFile ini;
    AppFolders folders;
    DatabaseLocation location;
    Identity identity;
    ServerClock clock;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<CounterServices> services;
    std::unique_ptr<TfrmVente_Caisse> screen;
};
