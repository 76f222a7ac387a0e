/*
 * Each change edits a copy of the line and assigns it back only after recomputeTotal returns. A
 * MoneyEdit overflow thrown there leaves the ticket untouched.
 */
#include "counter/line_changes.h"

// For example, 12.35 at 15 gives 12.35 × 0.15 = 1.8525, cut to 1.85. A rate of 100 takes the whole
// price, so GiveDiscount leaves a unit price of 0.
Money DiscountPerUnit(Money unitPrice, Money ratePercent)
{
    // a rate has two decimals: rate / 100 is exact in four
    return Money::mulTruncate(unitPrice, ratePercent / Money::fromUnits(100), 2);
}

bool ChangeUnitPrice(Ticket &ticket, int index, Money price)
{
    if (index < 0 || index >= ticket.lineCount() || price <= Money())
        return false;
    TicketLine changed = ticket.line(index);
    changed.unitPrice = price;
    changed.recomputeTotal(); // may throw MoneyOverflow: the line stays as it was
    ticket.line(index) = changed;
    return true;
}

bool GiveDiscount(Ticket &ticket, int index, Money ratePercent)
{
    if (index < 0 || index >= ticket.lineCount() || ratePercent <= Money() || ratePercent > Money::fromUnits(100))
        return false;
    TicketLine changed = ticket.line(index);
    changed.unitPrice = changed.unitPrice - DiscountPerUnit(changed.unitPrice, ratePercent);
    changed.recomputeTotal();
    ticket.line(index) = changed;
    return true;
}

bool DeleteLine(Ticket &ticket, int index)
{
    if (index < 0 || index >= ticket.lineCount())
        return false;
    const int selected = ticket.selected();
    ticket.removeAt(index);
    // Renumbering starts at `index`, because the lines above keep their positions.
    for (int i = index; i < ticket.lineCount(); ++i)
        ticket.line(i).number = i + 1;
    // The earlier selection is kept while it is still in range, otherwise it moves to the new last
    // line. Removing the only line selects -1.
    ticket.select(selected < ticket.lineCount() ? selected : ticket.lineCount() - 1);
    return true;
}
