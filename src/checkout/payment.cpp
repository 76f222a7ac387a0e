/*
 * Holds the money rules of a payment: points from takings, the bonus those points are worth, the
 * change, how FENT_CS splits what was handed over, and a check of that amount. Payment keeps one
 * window's state: the ticket total, the customer of the last card lookup, and the bonus. due() is
 * gross_ minus discount_. applyBonus, withdrawBonus, bonusRefused, setGross and setCustomer change
 * discount_, bonusPoints_ and discountApplied_ together, so that a zero discount always goes with
 * no bonus applied.
 */
#include "checkout/payment.h"

#include <cstdint>

namespace {
using i128 = __int128;

// Brings a 128-bit intermediate back to Money's 64-bit raw value and throws MoneyOverflow instead
// of letting it wrap.
Money checked(i128 raw)
{
    if (raw > i128(INT64_MAX) || raw < i128(INT64_MIN))
        throw MoneyOverflow();
    return Money::fromRaw(std::int64_t(raw));
}
} // namespace

std::optional<Money> DivideTruncated(Money a, Money b, int digits)
{
    if (b.isZero())
        return std::nullopt;
    // a/b in ten-thousandths, cut toward zero, then cut to `digits`
    const i128 q = i128(a.raw()) * Money::kScale / i128(b.raw());
    return checked(q).truncated(digits);
}

Money PointsForTakings(Money takings, Money caPoint)
{
    if (caPoint <= Money())
        return Money();
    // caPoint is positive here, so the division always has a value; value_or only satisfies the
    // optional.
    return DivideTruncated(takings, caPoint, 2).value_or(Money());
}

Money BonusForPoints(Money points, Money valPoint)
{
    return Money::mulTruncate(points, valPoint, 0);
}

Money ChangeDue(Money especes, Money cheque, Money due)
{
    return especes + cheque - due;
}

PaymentSplit SplitPayment(Money due, Money discount, Money cheque, const QString &chequeRef)
{
    PaymentSplit s;
    s.mtRem = discount;
    // Example: due 90 after a discount of 10 gives a gross of 100, the amount that MT_ESP + MT_CHQ
    // must add up to.
    const Money gross = due + discount;
    if (cheque <= Money()) {
        s.mtEsp = gross;
    } else if (cheque < due) {
        s.noChq = chequeRef.trimmed();
        s.mtChq = cheque;
        s.mtEsp = gross - cheque;
    } else {
        s.noChq = chequeRef.trimmed();
        s.mtChq = gross;
    }
    return s;
}

AmountCheck CheckAmounts(Money due, Money especes, Money cheque)
{
    const Money paid = especes + cheque;
    try {
        // Example: due 2.00 sets the limit at 100.00, so a paid amount of 100.01 is TooLarge. This
        // test comes before Short, and an overflow in the multiplication skips it.
        if (paid > Money::mulTruncate(due, Money::fromUnits(50), 4))
            return AmountCheck::TooLarge;
    } catch (const MoneyOverflow &) {
        // 50 times the amount is beyond any amount that can be typed
    }
    if (due > paid)
        return AmountCheck::Short;
    return AmountCheck::Ok;
}

Payment::Payment(Money ticketTotal, LoyaltyRules rules) : rules_(rules), gross_(ticketTotal)
{
}

void Payment::setCustomer(int id, const QString &name, Money points)
{
    // Only a change of customer takes the bonus back. The same id keeps discount_ and
    // bonusPoints_, while bonus_ below is worked out again from the new points.
    if (discountApplied_ && id != customerId_)
        withdrawBonus();
    customerId_ = id;
    customerName_ = name;
    points_ = points;
    bonus_ = BonusForPoints(points, rules_.valPoint);
}

bool Payment::bonusShown() const
{
    return customerId_ != -1 && bonus_ >= rules_.minBonus;
}

bool Payment::canApplyBonus() const
{
    // bonus_ <= due() keeps a bonus larger than the amount left to pay from being applied, so
    // applyBonus never makes due() negative.
    return bonusShown() && !discountApplied_ && bonus_ > Money() && bonus_ <= due();
}

bool Payment::applyBonus()
{
    if (!canApplyBonus())
        return false;
    discount_ = bonus_;
    // The points are fixed as they stand now; a later setCustomerPoints or a lookup of the same
    // card does not change bonusPoints_.
    bonusPoints_ = points_;
    discountApplied_ = true;
    return true;
}

void Payment::withdrawBonus()
{
    discount_ = Money();
    bonusPoints_ = Money();
    discountApplied_ = false;
}

void Payment::bonusRefused()
{
    withdrawBonus();
    // With bonus_ at 0, canApplyBonus stays false until setCustomer works out a new bonus from
    // fresh points.
    points_ = Money();
    bonus_ = Money();
}

void Payment::setGross(Money gross)
{
    gross_ = gross;
    // Example: gross 100 with a discount of 30, re-priced to 25: the discount no longer fits and
    // is withdrawn, and due() becomes 25. Re-priced to 60 instead, it stays and due() is 30.
    if (discount_ > gross_)
        withdrawBonus();
}
