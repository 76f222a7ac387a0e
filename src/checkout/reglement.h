#pragma once
// TfrmReglement, "Règlement": the payment of the ticket in progress. It takes
// what the customer hands over (notes and coins, one cheque), shows the change,
// identifies a loyalty card and takes its bonus off, then records the sale and
// prints the receipt. The rules live in PaymentFlow and the receipt forms;
// this window wires them to its controls.

#include "checkout/payment_flow.h"
#include "counter/counter_params.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class IniFile;
class MoneyEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class ReceiptOutput;
class ServerClock;
class TDM;
class TicketModel;
struct Identity;
struct TiloSettings;

// What the sales screen hands to the payment window; it owns all of it.
struct PaymentServices {
    TDM &dm;
    TiloSettings &settings;
    IniFile &ini;
    const Identity &identity;
    const ServerClock &clock;
    CounterParams params;
    ShopIdentity shop;
    QString programFolder;
    ReceiptOutput &output;
    // The sales screen's total label, and its totals after a re-pricing.
    std::function<void(const QString &)> showScreenTotal;
    std::function<void()> ticketRepriced;
    // The recorder of the sale; unset: the till's own. Ownership passes to the caller.
    std::function<std::unique_ptr<SaleRecorder>()> makeRecorder;
};

class TfrmReglement : public QDialog, private PaymentDisplay {
    Q_OBJECT
public:
    // `ticket` is the sales screen's ticket: recorded as it is, or at the
    // prices of a customer's category once the sale is recorded.
    TfrmReglement(PaymentServices services, TicketModel &ticket, QWidget *parent = nullptr);
    ~TfrmReglement() override;

    const Payment &payment() const { return flow_.payment(); }
    bool saleRecorded() const { return flow_.recorded(); }
    qint64 ticketNumber() const { return flow_.ticketNumber(); } // -1 until the sale is recorded
    // Names of the window's command table that matched no button (none, unless misspelt).
    const QStringList &unwiredCommands() const { return unwired_; }
    int escapeResult() const { return escapeResult_; }

    // Operations, as the buttons and keys run them.
    void LookUpCustomerCard();
    void ApplyBonus();
    void btnValiderClick();
    void btnValidWoTicketClick();
    void btnCancelClick();

    void reject() override; // Esc: the escape result
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void wireCommands();
    void applyButtonSet();
    void validate(bool withReceipt);
    bool RecordSale();
    void PrintReceipt();
    void refuse(QWidget *focus);
    void updateChange();
    void focusEspeces();
    void keypad(int key, const QString &text);
    void endBusy();
    Money especes() const;
    Money cheque() const;
    PaymentFlow::Tendered tendered() const;

    // PaymentDisplay
    void showDue() override;
    void proposeEspeces(Money v) override;
    void showBonus() override;
    void recording(bool started) override;

    PaymentServices s_;
    PaymentFlow flow_;
    bool validating_ = false;
    bool busy_ = false; // the busy cursor is on
    int escapeResult_;
    bool placed_ = false;
    bool withReceipt_ = true; // the validation in progress prints
    QStringList unwired_;

    QLabel *lTot = nullptr;
    QLineEdit *edCodeClient = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnClient = nullptr;
    QFrame *shpRemise = nullptr;
    QLabel *lRemise = nullptr;
    QLabel *lTotRem = nullptr;
    QPushButton *btnApplyRem = nullptr;
    QLineEdit *edNoChq = nullptr;
    MoneyEdit *edMtChq = nullptr;
    MoneyEdit *edMtEspece = nullptr;
    QLabel *lARendre = nullptr;
    QLabel *lAvecTicket = nullptr;
    QLabel *lSansTicket = nullptr;
    QPushButton *btnValider = nullptr;
    QPushButton *btnValidWoTicket = nullptr;
    QPushButton *btnCancel = nullptr;
    QWidget *pnlButtons = nullptr;
    QLabel *imLogo = nullptr;
};

// A sale of `ticket` whose commit was cut off is looked up before anything
// else is recorded, and the vendor told what became of it. Recorded: the sale
// is done (its receipt printed as it was asked); NotRecorded: nothing of it
// exists, the ticket can be paid again; StillInDoubt: the database cannot be
// reached yet, the ticket stays as it is.
enum class PendingSettlement { None, Recorded, NotRecorded, StillInDoubt };
PendingSettlement SettlePendingSale(PaymentServices &services, TicketModel &ticket, QWidget *parent,
                                    qint64 *recordedNumber);
