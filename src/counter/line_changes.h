#pragma once
// Changes to one line of the ticket in progress: a typed unit price, a
// percentage discount and the deletion of the line.

#include "counter/ticket.h"

// The discount per unit: unit price x rate / 100, cut after two decimals.
Money DiscountPerUnit(Money unitPrice, Money ratePercent);

// A typed price replaces the unit price as it is: no VAT, no automatic
// discount, the promotion flag kept; the total is recomputed. False (nothing
// changed) for a price not above 0 or a line that does not exist.
bool ChangeUnitPrice(Ticket &ticket, int index, Money price);

// Takes the discount per unit off the current unit price. False (nothing
// changed) for a rate not above 0, above 100, or a missing line.
bool GiveDiscount(Ticket &ticket, int index, Money ratePercent);

// Removes the line; the lines below move up and take their new row position
// (from 1) as number. False when there is no such line.
bool DeleteLine(Ticket &ticket, int index);
