/*
 * Turns the code and quantity fields into ticket changes. enter normalises the code, blocks
 * changes to a ticket whose sale is in doubt and handles an empty code. It then splits quantity
 * barcodes, finds the article by code or by extra barcode and prices it: band price, VAT, and the
 * divers dialog when the price is zero. It then merges the quantity into the article's existing
 * line or adds a new line, with its promotion and discount. Each change builds the new line and
 * its total first, and only then applies it through model_.modify.
 */
#include "counter/article_entry.h"

#include "counter/quantity_barcode.h"
#include "platform/server_clock.h"

QString TicketInDoubtMessage(qint64 idFact)
{
    return QStringLiteral("La connexion a été perdue pendant l'enregistrement de ce ticket (vente n° %1) : il est "
                          "peut-être déjà enregistré.\rIl ne peut être ni modifié ni annulé avant cette "
                          "vérification : validez-le (F10) une fois la connexion rétablie.")
        .arg(idFact);
}

ArticleEntry::ArticleEntry(ArticleLookup &lookup, TicketModel &ticket, const ServerClock &clock, EntryRules rules)
    : lookup_(&lookup), model_(ticket), clock_(clock), rules_(std::move(rules))
{
}

QString ArticleEntry::normaliseCode(const QString &code)
{
    QString c = code.trimmed();
    // 16 characters keep their last 14. A 14-character code keeps all of its 14.
    if (c.size() > 13)
        c = c.right(14);
    return c;
}

EntryResult ArticleEntry::enter(const QString &codeField, Money quantityField, const DiversDialog &divers)
{
    EntryResult res;
    QString code = normaliseCode(codeField);
    Money qty = quantityField;
    res.code = code;
    res.quantity = qty;

    // a ticket whose sale is in doubt only goes back to the payment, which settles it
    if (model_.ticket().pendingSale() && !(code.isEmpty() && qty.isZero())) {
        res.outcome = EntryOutcome::TicketInDoubt;
        return res;
    }
    if (code.isEmpty()) {
        // Empty code with a positive quantity sets the selected line. With zero quantity and lines
        // on the ticket it opens the payment. Otherwise the outcome is Nothing and both fields
        // keep their text.
        if (!model_.ticket().isEmpty() && qty > Money())
            return setSelectedQuantity(qty);
        if (qty.isZero() && !model_.ticket().isEmpty())
            res.outcome = EntryOutcome::OpenPayment;
        return res;
    }

    // A quantity barcode replaces both the code and the typed quantity.
    if (const auto qb = SplitQuantityBarcode(code, rules_.prefCodeB, rules_.nbDecQte)) {
        code = qb->code;
        qty = qb->quantity;
        res.code = code;
        res.quantity = qty;
    }

    std::optional<ArticleRow> art = lookup_->byCode(code);
    if (!art) {
        if (const auto id = lookup_->extraBarcode(code))
            art = lookup_->byId(*id);
    }
    if (!art) {
        res.outcome = EntryOutcome::NotFound;
        return res;
    }

    // Zero or a negative quantity becomes 1.
    if (qty <= Money())
        qty = Money::fromUnits(1);
    res.quantity = qty;

    // A zero band price means there is no band, so the article's own price is used.
    const Money band = lookup_->alternativePrice(art->idArt, qty);
    Money unit = PriceWithVat(band.isZero() ? art->price : band, art->tva);
    const QString desig40 = art->desig.left(40);

    if (unit.isZero()) {
        std::optional<DiversPrice> d;
        // The dialog is shown only for a zero price. A cancel, or a zero price from the dialog,
        // gives DiversCancelled with the fields kept.
        if (divers)
            d = divers(code, desig40, qty);
        if (d) {
            unit = d->unitPrice;
            qty = d->quantity;
            res.quantity = qty;
        }
        if (unit.isZero()) {
            res.outcome = EntryOutcome::DiversCancelled;
            return res;
        }
    }

    const int existing = model_.ticket().findArticle(art->idArt);
    if (existing >= 0) {
        TicketLine l = model_.ticket().line(existing);
        l.quantity = l.quantity + qty;
        // The band is looked up again for the merged quantity: 2 on the line plus 1 scanned looks
        // up 3. Without a band the line keeps its old unit price.
        const Money newBand = lookup_->alternativePrice(art->idArt, l.quantity);
        if (!newBand.isZero())
            l.unitPrice = PriceWithVat(newBand, art->tva);
        l.recomputeTotal();
        (void)(model_.ticket().total() - model_.ticket().line(existing).total + l.total); // overflow check first
        model_.modify([&](Ticket &t) {
            t.line(existing) = l;
            // The merged line stays where it is and becomes the selected line.
            t.select(existing);
        });
        res.outcome = EntryOutcome::LineMerged;
    } else {
        TicketLine l;
        // A promotion, even a zero one, takes the place of `unit`, including a price typed in the
        // divers dialog.
        if (const auto promo = lookup_->promotion(art->idArt, clock_.today())) {
            l.unitPrice = PriceWithVat(*promo, art->tva);
            l.promo = true;
        } else {
            l.unitPrice = unit; // band price already taken for this quantity
        }
        // The automatic discount applies after any promotion.
        if (rules_.remTilo > Money())
            l.unitPrice = DiscountedUnitPrice(l.unitPrice, rules_.remTilo);
        l.idArt = art->idArt;
        l.designation = art->desig;
        l.notFidel = art->notFidel;
        l.quantity = qty;
        l.purchasePrice = art->pHa;
        l.recomputeTotal();
        (void)(model_.ticket().total() + l.total);
        model_.modify([&](Ticket &t) { t.addOnTop(std::move(l)); });
        res.outcome = EntryOutcome::LineAdded;
    }
    // On success both fields are cleared.
    res.code.clear();
    res.quantity = Money();
    return res;
}

EntryResult ArticleEntry::setSelectedQuantity(Money quantity)
{
    EntryResult res;
    const int sel = model_.ticket().selected();
    // With no line selected nothing changes, the outcome is Nothing and the quantity stays in its
    // field.
    if (sel < 0) {
        res.quantity = quantity;
        return res;
    }
    TicketLine l = model_.ticket().line(sel);
    const Money band = lookup_->alternativePrice(l.idArt, quantity);
    if (!band.isZero())
        l.unitPrice = PriceWithVat(band, lookup_->vatRate(l.idArt));
    l.quantity = quantity;
    l.recomputeTotal();
    (void)(model_.ticket().total() - model_.ticket().line(sel).total + l.total);
    model_.modify([&](Ticket &t) { t.line(sel) = l; });
    res.outcome = EntryOutcome::QuantitySet;
    return res;
}

bool ArticleEntry::changeSelectedQuantity(int delta)
{
    const int sel = model_.ticket().selected();
    // This method checks the pending sale itself. setSelectedQuantity relies on the check in
    // enter.
    if (model_.ticket().isEmpty() || sel < 0 || model_.ticket().pendingSale())
        return false;
    TicketLine l = model_.ticket().line(sel);
    const Money one = Money::fromUnits(1);
    // Minus never takes a quantity of 1 or less any lower. 1.5 can still become 0.5.
    if (delta < 0 && !(l.quantity > one))
        return false;
    l.quantity = delta > 0 ? l.quantity + one : l.quantity - one;
    const Money band = lookup_->alternativePrice(l.idArt, l.quantity);
    if (!band.isZero())
        l.unitPrice = PriceWithVat(band, lookup_->vatRate(l.idArt));
    l.recomputeTotal();
    (void)(model_.ticket().total() - model_.ticket().line(sel).total + l.total);
    model_.modify([&](Ticket &t) { t.line(sel) = l; });
    return true;
}

bool ArticleEntry::plus()
{
    return changeSelectedQuantity(+1);
}

bool ArticleEntry::minus()
{
    return changeSelectedQuantity(-1);
}
