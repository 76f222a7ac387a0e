#pragma once
// Purchase invoices (FENT_H, FDET_H): their numbers, the checks and the
// writes of the purchase editor TFrmHA, without its window.

#include "global/money.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

class ServerClock;
class TDM;

struct PurchaseHeader {
    int idFact = -1;
    QString noFact;
    QDate dFact;
    QTime hFact;
    QString noFactFour;
    QDate dFactFour; // invalid when not given
    int idFour = -1;
    QString supplierName;
    int mp = 2; // "Espèce" 0, "Chèque" 1, "Terme" 2, "Virement" 3
    QString bnq;
    QString chq;
    QString nb;
    Money mtht;
};

// The header fields as typed in the editor.
struct PurchaseInput {
    QString noFact;
    QString dFact;
    QString noFactFour;
    QString dFactFour;
    QString idFour;
    int mp = 2;
    QString bnq;
    QString chq;
    QString nb;
};

// Which field a refusal puts the focus on.
enum class PurchaseField { None, Number, Date, SupplierDate, Supplier };

struct PurchaseSave {
    enum Outcome { Saved, Refused, Declined, Failed } outcome = Refused;
    PurchaseField field = PurchaseField::None;
    int idFact = -1;
    QString noFact; // the padded number (or the fresh one proposed after a clash)
};

// Bank and reference are typed for cheques and transfers only.
inline bool PaymentTakesReference(int mp)
{
    return mp == 1 || mp == 3;
}

class PurchaseInvoices {
public:
    PurchaseInvoices(TDM &dm, const ServerClock &clock, int businessYear, QString userName);

    // The generator that numbers new invoices, made where missing.
    void ensureNumberGenerator();
    // A new invoice's number, five characters: drawn from the generator, so
    // that two tills never get the same one, and moved past the numbers
    // already stored (the back office numbers invoices too).
    QString proposeNumber();

    std::optional<PurchaseHeader> load(int idFact);
    // The checks of the editor in their order, its questions, then one unit
    // of work: the number checked free again just before the insert, the
    // header written and committed. `idFact` is -1 for a new invoice.
    PurchaseSave save(const PurchaseInput &input, int idFact, Money total);
    // Asks twice, deletes lines and header in one commit (the triggers take
    // the stock back). False when declined or failed.
    bool remove(int idFact);
    // The invoice of a purchase number typed as it is stored ("00012"), else
    // of a supplier invoice number; nothing when none.
    std::optional<int> find(const QString &noFact, const QString &noFactFour);

private:
    bool numberTaken(const QString &noFact, int idFact);

    TDM &dm_;
    const ServerClock &clock_;
    int year_;
    QString userName_;
};

inline const QString kPurchaseNumberGenerator = QStringLiteral("GEN_NOFACT_H");
