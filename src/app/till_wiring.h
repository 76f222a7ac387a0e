#pragma once
// The windows of other subsystems that the sales screen opens, wired by the
// application: the login, the payment of a ticket, the change of password and
// the about window. Each later window joins here, on its menu entry:
//     screen.setMenuHandler(u"mnRecap"_s, [&] { ... open TfrmRecap_Caisse ... });

#include <functional>
#include <memory>

class QString;
class ReceiptOutput;
class SaleRecorder;
class TfrmVente_Caisse;
struct CounterServices;

// The login window of users/ as the sales screen asks for it.
void WireLoginWindow(CounterServices &services);

// Wires the screen's payment handler and the menu entries that open the
// windows of other subsystems. Receipts go to `output`, which outlives the screen.
void WireSalesScreen(TfrmVente_Caisse &screen, ReceiptOutput &output);

// "Vendeurs" and "Sécurité": the vendor list and the rights matrix.
void WireUsers(TfrmVente_Caisse &screen);

// The receipt layout editor over the sales screen, modal ("Mise en page du ticket").
void RunReceiptLayoutEditor(TfrmVente_Caisse &screen);

// The payment of the screen's ticket: a sale of it still in doubt is settled
// first, then the payment window opens over the screen. True when the sale
// was recorded, with its number. `makeRecorder` (tests) replaces the till's
// own recorder; ownership passes to the caller.
bool RunPayment(TfrmVente_Caisse &screen, QString *recordedNumber, ReceiptOutput &output,
                std::function<std::unique_ptr<SaleRecorder>()> makeRecorder = {});
