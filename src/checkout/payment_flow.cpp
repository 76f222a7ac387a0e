/*
 * Runs the payment of one ticket and reports each change to the PaymentDisplay. lookUpCard passes
 * what CustomerCards finds to Payment and offers or applies the bonus. validate re-reads the
 * customer, prices sale_ at the customer's category, checks the amounts, and hands sale_ to the
 * SaleRecorder once. The outcome then decides the rest. A sale in doubt is kept on the screen's
 * ticket. A pending sale that is validated again is reported to the vendor. A spent bonus is
 * refused. A recorded sale copies its prices back to the screen's ticket, and receiptValues builds
 * the receipt from the typed values or from the settled pending sale.
 */
#include "checkout/payment_flow.h"

#include "counter/article_lookup.h"
#include "counter/ticket_model.h"
#include "db/dm.h"
#include "global/messages.h"

QString PendingSaleFoundRecorded(qint64 idFact)
{
    return QStringLiteral("La vente n° %1 avait bien été enregistrée avant la coupure de la connexion : elle n'est "
                          "pas enregistrée une seconde fois.")
        .arg(idFact);
}

QString PendingSaleNotRecorded(qint64 idFact)
{
    return QStringLiteral("La vente n° %1 n'avait pas été enregistrée avant la coupure de la connexion : le ticket "
                          "peut être réglé à nouveau.")
        .arg(idFact);
}

ReceiptValues ReceiptOfPendingSale(const PendingSale &pending, const SaleOutcome &found, const QString &idCaisse,
                                   int idVendor)
{
    ReceiptValues v;
    v.idFact = found.idFact;
    v.idCaisse = idCaisse;
    v.idVendor = idVendor;
    v.noChq = pending.chequeRef;
    v.mtChq = pending.cheque;
    v.mtEsp = pending.especes;
    v.discount = pending.discount;
    v.customerName = pending.customerName;
    // With a customer, the points come from the outcome of the validation that found the sale.
    // Without one, they are the points kept when the sale went into doubt.
    v.customerPoints = pending.customerId > 0 ? found.customerPoints : pending.customerPoints;
    return v;
}

PaymentFlow::PaymentFlow(TDM &dm, TicketModel &ticket, LoyaltyRules rules, Money remTilo,
                         std::unique_ptr<SaleRecorder> recorder, PaymentDisplay &display)
    : dm_(dm), ticket_(ticket), remTilo_(remTilo), display_(display), sale_(ticket.ticket()),
      payment_(ticket.ticket().total(), rules), cards_(dm, rules), recorder_(std::move(recorder))
{
}

PaymentFlow::Card PaymentFlow::lookUpCard(const QString &code)
{
    Card result = Card::NoCode;
    if (!code.isEmpty()) {
        // Noted before the lookup, so the display is told of a new amount due only when
        // setCustomer took the bonus back.
        const bool hadDiscount = payment_.discountApplied();
        const auto card = cards_.LookUpCustomerCard(code);
        if (!card) {
            ShowInformation(QStringLiteral("Client inconnu !"));
            // An unknown card clears the customer. Id -1 differs from any customer a bonus could
            // have been applied for, so an applied bonus is given back.
            payment_.setCustomer(-1, {}, Money());
            result = Card::Unknown;
        } else {
            payment_.setCustomer(card->id, card->name, card->points);
            result = Card::Found;
        }
        if (hadDiscount && !payment_.discountApplied()) {
            // the bonus of the previous customer is given back
            display_.showDue();
            display_.proposeEspeces(payment_.due());
        }
        offerBonus();
    }
    // This runs even with an empty code. A bonus still offered from an earlier lookup is applied
    // here when APPLY_REM_AUTO is set.
    if (bonusOffered_ && payment_.rules().applyRemAuto)
        applyBonus();
    return result;
}

void PaymentFlow::offerBonus()
{
    display_.showBonus();
    // bonusOffered_ records whether canApplyBonus held when the bonus was shown; applyBonus clears
    // it.
    bonusOffered_ = payment_.canApplyBonus();
}

bool PaymentFlow::applyBonus()
{
    // Cleared before the attempt, so a refused application also ends the offer until offerBonus
    // runs again.
    bonusOffered_ = false;
    if (!payment_.applyBonus())
        return false;
    display_.showDue();
    display_.proposeEspeces(payment_.due());
    return true;
}

PaymentFlow::Validation PaymentFlow::validate(const Tendered &typed)
{
    // the checks run before the first statement: a refusal writes nothing
    Validation v;
    // Category 0 when no customer is set: applyCategoryPrices then keeps the till's prices.
    int category = 0;
    if (payment_.customerId() != -1) {
        // The customer is read again at validation. A card removed since the lookup sends the
        // vendor back to the card field before any statement is run.
        const std::optional<int> cat = cards_.CustomerCategory(payment_.customerId());
        if (!cat) {
            ShowInformation(QStringLiteral("Code client inconnu !"));
            v.focus = Refocus::Card;
            return v;
        }
        category = *cat;
    }
    v.focus = Refocus::Especes;
    // A changed amount due ends the validation here, with focus on espèces and nothing recorded.
    if (!applyCategoryPrices(category, typed))
        return v;
    switch (CheckAmounts(payment_.due(), typed.especes, typed.cheque)) {
    case AmountCheck::TooLarge:
        // Anything but an explicit yes leaves the payment unrecorded, with focus on espèces.
        if (ShowMessageWindow(QStringLiteral("Le montant de l'encaissement semble trop important !\rContinuer ?"),
                              mkConfirmation, mbYesNo) != mrYes)
            return v;
        break;
    case AmountCheck::Short:
        ShowInformation(QStringLiteral("Le montant de l'encaissement est inférieur au total du ticket !"));
        return v;
    case AmountCheck::Ok:
        break;
    }

    // recording(true) and recording(false) frame only the RecordSale call; every refusal above
    // returns before it.
    display_.recording(true);
    SalePayment p;
    p.due = payment_.due();
    p.discount = payment_.discountApplied() ? payment_.appliedDiscount() : Money();
    p.cheque = typed.cheque;
    p.chequeRef = typed.chequeRef;
    p.customerId = payment_.customerId();
    p.bonusPoints = payment_.bonusPoints();
    // The recorder gets sale_, the lines at the customer's category prices, not the screen's
    // ticket.
    const SaleOutcome out = recorder_->RecordSale(SaleLinesOf(sale_), p);
    display_.recording(false);
    // Read before keepPendingSale, which may set or clear the pending sale on the same ticket.
    const std::optional<PendingSale> wasPending = ticket_.ticket().pendingSale();
    keepPendingSale(out, p, typed);
    if (wasPending && out.recorded()) {
        // validated again once the connection was back: the vendor learns what became of the first commit
        if (out.idFact == wasPending->idFact) {
            // The same number means the first commit had gone through. The receipt must then show
            // that first payment, so it and its outcome are kept for receiptValues.
            settled_ = wasPending;
            settledOutcome_ = out;
            ShowInformation(PendingSaleFoundRecorded(out.idFact));
        } else {
            ShowInformation(PendingSaleNotRecorded(wasPending->idFact) +
                            QStringLiteral("\rElle est maintenant enregistrée sous le n° %1.").arg(out.idFact));
        }
    }
    if (!out.recorded()) {
        // The bonus points were spent elsewhere. The bonus is refused and the new amount due is
        // shown, before the recorder's message explains why.
        if (out.status == SaleOutcome::BonusSpent) {
            payment_.bonusRefused();
            display_.showDue();
            display_.proposeEspeces(payment_.due());
            offerBonus();
        }
        ShowMessageWindow(out.message, mkError, mbOKOnly);
        return v;
    }
    recorded_ = true;
    idFact_ = out.idFact;
    // the sales screen's ticket takes the prices it was sold at
    for (int i = 0; i < sale_.lineCount() && i < ticket_.ticket().lineCount(); ++i)
        v.ticketRepriced = v.ticketRepriced || sale_.line(i).unitPrice != ticket_.ticket().line(i).unitPrice;
    if (v.ticketRepriced)
        ticket_.modify([this](Ticket &t) {
            for (int i = 0; i < sale_.lineCount() && i < t.lineCount(); ++i)
                t.line(i) = sale_.line(i);
        });
    // Only a card customer takes the points returned by the recorder; the card holder's points
    // shown afterwards are those after the sale.
    if (payment_.customerId() > 0)
        payment_.setCustomerPoints(out.customerPoints);
    v.recorded = true;
    v.focus = Refocus::None;
    return v;
}

// The lines to record: the sales screen's ticket, priced for the customer's
// category (1 to 4) as the till would have priced them. The screen's ticket
// changes only once the sale is recorded, so that a payment given up leaves it
// as it was. A change of the amount due stops the validation: the vendor sees
// the new amount and the change before anything is recorded.
bool PaymentFlow::applyCategoryPrices(int category, const Tendered &typed)
{
    // A copy: the screen's ticket is left as it is until the sale is recorded.
    Ticket priced = ticket_.ticket();
    // Any category outside 1 to 4, 0 included, leaves the copy at the screen ticket's prices. A
    // later validation without the category therefore brings back the till's prices.
    if (category >= 1 && category <= 4) {
        ArticleLookup lookup(dm_.connection(), category);
        ::ApplyCategoryPrices(lookup, priced, remTilo_);
    }
    sale_ = priced;
    // The total that Payment already carries: nothing changes for the vendor, and the validation
    // goes on.
    if (priced.total() == payment_.gross())
        return true;
    const Money oldDue = payment_.due();
    // Whether the typed amounts matched the old amount due exactly, taken before setGross changes
    // it.
    const bool exact = typed.especes + typed.cheque == oldDue;
    const bool hadDiscount = payment_.discountApplied();
    payment_.setGross(priced.total());
    // setGross may keep or withdraw the discount. The validation goes on only when the amount the
    // customer pays is the same as before.
    if (payment_.due() == oldDue)
        return true;
    // A discount that the new total gave back is offered again, and offerBonus offers it only if
    // it still fits the new amount due.
    if (hadDiscount && !payment_.discountApplied())
        offerBonus();
    display_.showDue();
    if (exact) {
        // an exact payment stays exact; the cheque is kept as typed
        const Money rest = payment_.due() - typed.cheque;
        display_.proposeEspeces(rest.isNegative() ? Money() : rest);
    }
    const QString due = payment_.due().format(2).trimmed();
    if (category >= 1 && category <= 4)
        ShowInformation(QStringLiteral("Les prix de la catégorie du client ont été appliqués : le total à payer est "
                                       "maintenant de %1.\rVérifiez le règlement puis validez à nouveau.")
                            .arg(due));
    else
        ShowInformation(QStringLiteral("Les prix de la caisse sont rétablis : le total à payer est maintenant de "
                                       "%1.\rVérifiez le règlement puis validez à nouveau.")
                            .arg(due));
    // false sends the vendor back to espèces to check the payment against the new amount before
    // validating again.
    return false;
}

// A sale in doubt stays with the sales screen's ticket, so that whatever
// window pays the ticket next looks it up before recording anything.
void PaymentFlow::keepPendingSale(const SaleOutcome &out, const SalePayment &p, const Tendered &typed)
{
    // Any other outcome clears a pending sale on the ticket, unless the recorder still reports
    // that it is in doubt.
    if (out.status != SaleOutcome::InDoubt) {
        if (ticket_.ticket().pendingSale() && !recorder_->inDoubt())
            ticket_.modify([](Ticket &t) { t.setPendingSale(std::nullopt); });
        return;
    }
    // Everything needed to reprint the payment is kept, in case a later validation finds this sale
    // recorded.
    PendingSale pending;
    pending.idFact = out.idFact;
    pending.withReceipt = typed.withReceipt;
    pending.especes = typed.especes;
    pending.cheque = p.cheque;
    pending.chequeRef = p.chequeRef;
    pending.discount = p.discount;
    pending.customerId = p.customerId;
    pending.customerName = payment_.customerName();
    pending.customerPoints = payment_.customerPoints();
    ticket_.modify([&](Ticket &t) { t.setPendingSale(pending); });
}

ReceiptValues PaymentFlow::receiptValues(const Tendered &typed, const QString &idCaisse, int idVendor) const
{
    // a sale found recorded prints as it was paid, whatever was typed since
    if (settled_)
        return ReceiptOfPendingSale(*settled_, settledOutcome_, idCaisse, idVendor);
    ReceiptValues v;
    v.idFact = idFact_;
    v.idCaisse = idCaisse;
    v.idVendor = idVendor;
    v.noChq = typed.chequeRef;
    v.mtChq = typed.cheque;
    v.mtEsp = typed.especes;
    // The discount prints only while it is applied on this payment.
    v.discount = payment_.discountApplied() ? payment_.appliedDiscount() : Money();
    v.customerName = payment_.customerName();
    v.customerPoints = payment_.customerPoints();
    return v;
}
