/*
 * Keeps the ticket's lines newest first, together with a selection that is either -1 or a valid
 * index; every change made here keeps that rule. Navigation returns false and leaves the selection
 * alone when it cannot move.
 */
#include "counter/ticket.h"

Money DiscountedUnitPrice(Money price, Money ratePercent)
{
    // The discount is applied first and the result cut to two decimals, so every later line total
    // is computed from the cut price.
    return ApplyDiscountRate(price, ratePercent).truncated(2);
}

void Ticket::addOnTop(TicketLine line)
{
    // The number is the line count after insertion, e.g. the third line gets 3. Existing lines
    // keep their numbers.
    line.number = lineCount() + 1;
    lines_.insert(lines_.begin(), std::move(line));
    selected_ = 0;
}

int Ticket::findArticle(int idArt) const
{
    for (int i = 0; i < lineCount(); ++i)
        if (lines_[std::size_t(i)].idArt == idArt)
            return i;
    return -1;
}

void Ticket::removeAt(int index)
{
    if (index < 0 || index >= lineCount())
        return;
    // An out-of-range index is ignored. After the erase, a selection past the end moves to the new
    // last line: with three lines, selected 2, removing index 2 leaves selected 1.
    lines_.erase(lines_.begin() + index);
    if (lines_.empty())
        selected_ = -1;
    else if (selected_ >= lineCount())
        selected_ = lineCount() - 1;
}

void Ticket::clear()
{
    lines_.clear();
    selected_ = -1;
    // A pending sale belongs to the ticket's contents, so it goes with them.
    pending_.reset();
}

Money Ticket::total() const
{
    Money sum;
    for (const TicketLine &l : lines_)
        sum += l.total;
    return sum;
}

void Ticket::select(int index)
{
    selected_ = (index >= 0 && index < lineCount()) ? index : -1;
}

bool Ticket::selectFirst()
{
    if (lineCount() < 1)
        return false;
    selected_ = 0;
    return true;
}

bool Ticket::selectPrevious()
{
    // Needs at least two lines and a selection below row 1; with no selection (-1) nothing moves.
    if (lineCount() < 2 || selected_ <= 0)
        return false;
    --selected_;
    return true;
}

bool Ticket::selectNext()
{
    if (lineCount() < 2 || selected_ < 0 || selected_ >= lineCount() - 1)
        return false;
    ++selected_;
    return true;
}

bool Ticket::selectLast()
{
    // A single line counts as already last, so this returns false.
    if (lineCount() < 2)
        return false;
    selected_ = lineCount() - 1;
    return true;
}
