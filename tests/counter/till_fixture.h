#pragma once
// A sales screen on a fresh copy of the shop database, as the application
// builds it, with messages answered by a scripted responder and the login
// window driven like a vendor would.

#include "counter/vente_caisse.h"
#include "db/dm.h"
#include "fixtures/amounts.h"
#include "fixtures/direct_db.h"
#include "fixtures/scripted_responder.h"
#include "fixtures/shop.h"
#include "fixtures/template_db.h"
#include "fixtures/waits.h"
#include "users/login.h"
#include "users/password.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The maintenance supervisor's password of the test installations.
inline const QString kTestSupervisorPassword = QStringLiteral("SUPERV1");

// Answers the next login window with this name and password.
inline void LoginWhenAsked(const QString &name, const QString &password, int attempts = 1)
{
    WhenShown<TfrmPassWord>([=](TfrmPassWord &dlg) {
        for (int i = 0; i < attempts && dlg.isVisible(); ++i) {
            dlg.edUserId()->setText(name);
            dlg.edPassword()->setText(password);
            dlg.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        }
        if (dlg.isVisible())
            dlg.reject(); // a refused login must fail the test, not hang it
    });
}

class TillTest : public ::testing::Test {
protected:
    TillTest() : db(file.path())
    {
        LoginService::resetFailedLoginsForTest();
        settings.load(IniFile());
        // the installation's own supervisor password (few rounds: tests log in often)
        settings.supervisorHash = MakeSupervisorHash(kTestSupervisorPassword, QStringLiteral("till"), 1000);
        ini.setPath(home.file(QStringLiteral("TILO.INI")));
    }

    void article(int id, const char *code, const char *desig, const char *price, const char *vat = "0")
    {
        InsertArticle(db, {.id = id,
                           .code = code,
                           .designation = desig,
                           .price = M(price),
                           .vat = M(vat),
                           .purchase = Money(),
                           .stock = M("100")});
    }
    void vendor(int id, const char *userId, const char *nom, const char *prenom, const char *pw = "")
    {
        InsertVendor(db, {.id = id, .userId = userId, .nom = nom, .prenom = prenom, .password = pw});
    }

    // Builds the data module and the screen and runs the first showing.
    bool start(const QString &user = QStringLiteral("MANAGER"), const QString &password = QString())
    {
        dm = std::make_unique<TDM>(LocalValues(location.path, location.workDir), identity, QStringLiteral("TILO"));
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
    AppFolders folders = TillFolders(home);
    DatabaseLocation location = LocalLocation(file);
    Identity identity;
    ServerClock clock;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<CounterServices> services;
    std::unique_ptr<TfrmVente_Caisse> screen;
};
