#include "app/till_wiring.h"

#include "app/splash.h"
#include "checkout/receipt_output.h"
#include "checkout/reglement.h"
#include "checkout/report.h"
#include "counter/vente_caisse.h"
#include "global/messages.h"
#include "global/version.h"
#include "users/change_password.h"
#include "users/listvendor.h"
#include "users/password.h"
#include "users/secure.h"
#include "users/superviseur.h"

#include <QString>

void WireLoginWindow(CounterServices &services)
{
    services.loginWindow = [&services, asked = false](QWidget *parent, QString *loginName) mutable {
        if (!RunLoginWindow(services.dm, services.identity, services.settings, services.location.path,
                            services.folders.program, parent, loginName))
            return false;
        // an installation without the supervisor's password: its manager is asked once per run
        if (!asked && SupervisorPasswordWanted(services.identity, services.settings)) {
            asked = true;
            TfrmSuperviseur ask(SupervisorPasswordStore{services.ini, services.settings}, parent);
            ask.exec();
        }
        return true;
    };
}

void WireSalesScreen(TfrmVente_Caisse &screen, ReceiptOutput &output)
{
    CounterServices &s = screen.services();
    screen.setPaymentHandler([&output](TfrmVente_Caisse &till, QString *recordedNumber) {
        return RunPayment(till, recordedNumber, output);
    });
    screen.setMenuHandler(QStringLiteral("mnChangePW"), [&s, &screen] {
        SupervisorPasswordStore supervisor{s.ini, s.settings};
        TfrmChangePassWord dlg(s.dm, s.identity, s.settings.tactile, s.folders.program, s.settings.oskProgram, &screen,
                               &supervisor);
        dlg.exec();
    });
    screen.setMenuHandler(QStringLiteral("mnAPropos"), [&screen] {
        TfrmAbout about(&screen);
        about.exec();
    });
    screen.setMenuHandler(QStringLiteral("mnMEPTicket"), [&screen] { RunReceiptLayoutEditor(screen); });
}

void WireUsers(TfrmVente_Caisse &screen)
{
    CounterServices &s = screen.services();
    auto windows = [&s] {
        return VendorWindowServices{
            s.dm, s.identity, s.ini, s.settings.tactile, s.folders.program, s.settings.oskProgram};
    };
    screen.setMenuHandler(QStringLiteral("mnVendor"), [&s, &screen, windows] {
        TfrmListVendor list(windows(), s.clock.today().year(), &screen);
        list.exec();
    });
    screen.setMenuHandler(QStringLiteral("mnSecure"), [&s, &screen, windows] {
        // the one walk of the menu the login's rights make, in the till's mode and configuration
        auto entries = [&screen] { return screen.guardedEntries(); };
        TfrmSecure w(SecureServices{windows(), s.settings, entries}, &screen);
        w.exec();
    });
}

void RunReceiptLayoutEditor(TfrmVente_Caisse &screen)
{
    CounterServices &s = screen.services();
    ReceiptContext receipt;
    receipt.appTitle = VersionString();
    receipt.shop = screen.shopIdentity();
    receipt.printPv = s.settings.printPv;
    receipt.lineReturn = s.settings.lineReturn;
    TfrmReport w(ReportEditorServices{s.dm, s.identity, s.ini, s.clock, receipt, {}, {}}, &screen);
    w.exec();
}

bool RunPayment(TfrmVente_Caisse &screen, QString *recordedNumber, ReceiptOutput &output,
                std::function<std::unique_ptr<SaleRecorder>()> makeRecorder)
{
    CounterServices &s = screen.services();
    PaymentServices ps{s.dm,
                       s.settings,
                       s.ini,
                       s.identity,
                       s.clock,
                       screen.counterParams(),
                       screen.shopIdentity(),
                       s.folders.program,
                       output,
                       [&screen](const QString &t) { screen.showTotalText(t); },
                       [&screen] { screen.recomputeTotals(); },
                       std::move(makeRecorder)};
    // a sale of this ticket in doubt is settled before anything else is recorded
    qint64 settled = -1;
    switch (SettlePendingSale(ps, screen.ticketModel(), &screen, &settled)) {
    case PendingSettlement::Recorded:
        if (recordedNumber)
            *recordedNumber = QString::number(settled);
        return true;
    case PendingSettlement::StillInDoubt:
        return false;
    case PendingSettlement::None:
    case PendingSettlement::NotRecorded:
        break;
    }
    TfrmReglement w(ps, screen.ticketModel(), &screen);
    const int result = w.exec();
    if (result != mrOk || !w.saleRecorded())
        return false;
    if (recordedNumber)
        *recordedNumber = QString::number(w.ticketNumber());
    return true;
}
