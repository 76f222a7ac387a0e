/*
 * Connects the sales screen to the windows of other subsystems through the screen's payment and
 * menu handlers and the shared CounterServices, and runs the payment of a ticket. The lambdas
 * capture the screen, its services and the receipt output by reference, so all of them must
 * outlive the screen's menu. RunPayment builds its PaymentServices from the screen's state at each
 * call, settles a pending sale first, and opens the payment window only when nothing was settled.
 */
#include "app/till_wiring.h"

#include "app/splash.h"
#include "checkout/receipt_output.h"
#include "checkout/reglement.h"
#include "checkout/report.h"
#include "counter/vente_caisse.h"
#include "global/messages.h"
#include "global/version.h"
#include "users/change_password.h"
#include "users/password.h"

#include <QString>

void WireLoginWindow(CounterServices &services)
{
    // Captured by reference, the services are read at each login, so the database path used is the
    // one current at that moment, not at wiring.
    services.loginWindow = [&services](QWidget *parent, QString *loginName) {
        return RunLoginWindow(services.dm, services.identity, services.settings, services.location.path,
                              services.folders.program, parent, loginName);
    };
}

void WireSalesScreen(TfrmVente_Caisse &screen, ReceiptOutput &output)
{
    CounterServices &s = screen.services();
    // `recordedNumber` may be null; RunPayment writes it only when it is given.
    screen.setPaymentHandler([&output](TfrmVente_Caisse &till, QString *recordedNumber) {
        return RunPayment(till, recordedNumber, output);
    });
    screen.setMenuHandler(QStringLiteral("mnChangePW"), [&s, &screen] {
        TfrmChangePassWord dlg(s.dm, s.identity, s.settings.tactile, s.folders.program, s.settings.oskProgram, &screen);
        dlg.exec();
    });
    screen.setMenuHandler(QStringLiteral("mnAPropos"), [&screen] {
        TfrmAbout about(&screen);
        about.exec();
    });
    screen.setMenuHandler(QStringLiteral("mnMEPTicket"), [&screen] { RunReceiptLayoutEditor(screen); });
}

void RunReceiptLayoutEditor(TfrmVente_Caisse &screen)
{
    CounterServices &s = screen.services();
    // The receipt context is rebuilt from the current settings and shop identity each time the
    // editor opens; the two trailing members of the editor's services are left empty.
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
    // The two callbacks let the payment window write the screen's total text and recompute its
    // totals.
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
    // The settled sale counts as this payment: true with its number, and no payment window opens.
    case PendingSettlement::Recorded:
        if (recordedNumber)
            *recordedNumber = QString::number(settled);
        return true;
    // While the earlier sale is still in doubt, no window opens, so a second sale of the same
    // ticket is never recorded on top of it.
    case PendingSettlement::StillInDoubt:
        return false;
    case PendingSettlement::None:
    case PendingSettlement::NotRecorded:
        break;
    }
    TfrmReglement w(ps, screen.ticketModel(), &screen);
    const int result = w.exec();
    // Both an OK result and a recorded sale are needed; OK without a recording gives false.
    if (result != mrOk || !w.saleRecorded())
        return false;
    if (recordedNumber)
        *recordedNumber = QString::number(w.ticketNumber());
    return true;
}
