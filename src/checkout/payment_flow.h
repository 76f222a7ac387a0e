#pragma once
// The payment of one ticket, without widgets: the customer's card and bonus,
// the prices of the customer's category, the checks of what was handed over,
// the recording of the sale and what becomes of a sale whose commit was cut
// off. The payment window (TfrmReglement) shows what it decides.

#include "checkout/loyalty.h"
#include "checkout/payment.h"
#include "checkout/receipts.h"
#include "checkout/sale_recorder.h"
#include "counter/ticket.h"

#include <QString>

#include <memory>
#include <optional>

class TDM;
class TicketModel;

// What the window shows of the flow's decisions, as they are made (before
// the message that explains them).
class PaymentDisplay {
public:
    virtual ~PaymentDisplay() = default;
    virtual void showDue() = 0;               // the amount due changed
    virtual void proposeEspeces(Money v) = 0; // the espèces field takes this amount
    virtual void showBonus() = 0;             // the bonus offered changed
    virtual void recording(bool started) = 0; // the sale's statements begin, or are over
};

// What the vendor is told once a sale in doubt was looked up.
QString PendingSaleFoundRecorded(qint64 idFact);
QString PendingSaleNotRecorded(qint64 idFact);
// The receipt of a sale found recorded: the payment as it was made when its
// commit was cut off.
ReceiptValues ReceiptOfPendingSale(const PendingSale &pending, const SaleOutcome &found, const QString &idCaisse,
                                   int idVendor);

class PaymentFlow {
public:
    // `ticket` is the sales screen's: recorded as it is, or at the prices of
    // the customer's category, which it takes once the sale is recorded.
    PaymentFlow(TDM &dm, TicketModel &ticket, LoyaltyRules rules, Money remTilo, std::unique_ptr<SaleRecorder> recorder,
                PaymentDisplay &display);

    const Payment &payment() const { return payment_; }
    bool recorded() const { return recorded_; }
    qint64 ticketNumber() const { return idFact_; } // -1 until the sale is recorded

    enum class Card { NoCode, Unknown, Found };
    // LookUpCustomerCard with the trimmed code: the customer and his bonus
    // ("Client inconnu !" when nobody holds the card); the bonus is applied
    // at once when APPLY_REM_AUTO says so.
    Card lookUpCard(const QString &code);
    // The bonus may be applied (F5, "Appliquer la Remise"): as last shown.
    bool bonusOffered() const { return bonusOffered_; }
    // ApplyBonus: the whole bonus off the amount due; false when it may not.
    // Either way it is offered no more until the next lookup shows it.
    bool applyBonus();

    // What the vendor typed.
    struct Tendered {
        Money especes;
        Money cheque;
        QString chequeRef;
        bool withReceipt = true;
    };
    enum class Refocus { None, Card, Especes };
    struct Validation {
        bool recorded = false;
        Refocus focus = Refocus::None; // where the vendor corrects a refusal
        bool ticketRepriced = false;   // the screen's ticket took the customer's prices
    };
    // RecordSale: the customer still there, the category prices (a new amount
    // due stops the validation so the vendor sees it), the amounts checked,
    // then the sale recorded once. A refusal writes nothing. A database error
    // of the checks is thrown, for the window's guard.
    Validation validate(const Tendered &typed);

    // The values of the receipt of the recorded sale: as typed, or as paid
    // when the sale turned out recorded before a cut connection.
    ReceiptValues receiptValues(const Tendered &typed, const QString &idCaisse, int idVendor) const;

private:
    void offerBonus();
    bool applyCategoryPrices(int category, const Tendered &typed);
    void keepPendingSale(const SaleOutcome &out, const SalePayment &p, const Tendered &typed);

    TDM &dm_;
    TicketModel &ticket_;
    Money remTilo_;
    PaymentDisplay &display_;
    Ticket sale_; // the lines recorded: the screen's ticket at the customer's prices
    Payment payment_;
    CustomerCards cards_;
    std::unique_ptr<SaleRecorder> recorder_;
    qint64 idFact_ = -1;
    bool recorded_ = false;
    bool bonusOffered_ = false;
    std::optional<PendingSale> settled_; // the sale in doubt this payment found recorded
    SaleOutcome settledOutcome_;
};
