#pragma once
// The amounts of a payment at the till: amount due, change, loyalty bonus and
// the split of what was handed over into the columns of FENT_CS. No widgets,
// no database: the payment window and the sale recorder share these rules.

#include "global/money.h"

#include <QString>

#include <optional>

// Loyalty parameters of T_PARAMS.
struct LoyaltyRules {
    Money caPoint;  // takings that earn one point
    Money valPoint; // value of one point in Dinars
    Money minBonus; // smallest bonus offered
    bool applyRemAuto = false;
};

// a / b truncated toward zero to `digits` decimals; nothing when b is 0.
std::optional<Money> DivideTruncated(Money a, Money b, int digits);
// Points earned by takings: takings / CA_POINT cut after two decimals, 0 when
// CA_POINT is 0 or negative (the division has no meaning then).
Money PointsForTakings(Money takings, Money caPoint);
// Whole Dinars the points are worth (cut, never rounded).
Money BonusForPoints(Money points, Money valPoint);
// espèces + cheque - amount due; negative while the payment is short.
Money ChangeDue(Money especes, Money cheque, Money due);

// What FENT_CS keeps of a payment. MT_ESP + MT_CHQ is the ticket before the
// discount, MT_REM the discount.
struct PaymentSplit {
    QString noChq;
    Money mtChq;
    Money mtEsp;
    Money mtRem;
};
// `due` is the amount due after the discount; the cheque pays part of it, all
// of it, or nothing (then its reference is not kept).
PaymentSplit SplitPayment(Money due, Money discount, Money cheque, const QString &chequeRef);

enum class AmountCheck {
    Ok,
    TooLarge, // more than 50 times the amount due: ask before going on
    Short,    // less than the amount due: refused
};
AmountCheck CheckAmounts(Money due, Money especes, Money cheque);

// The state of one payment window: the amount due, the identified customer
// and the bonus. The bonus belongs to the customer whose points pay for it.
class Payment {
public:
    Payment(Money ticketTotal, LoyaltyRules rules);

    const LoyaltyRules &rules() const { return rules_; }
    Money due() const { return gross_ - discount_; } // what the customer pays
    Money gross() const { return gross_; }           // the ticket before the discount
    Money appliedDiscount() const { return discount_; }
    bool discountApplied() const { return discountApplied_; }

    // Customer of a card lookup (id -1: none). A different customer takes
    // back a bonus applied for the previous one; the same customer keeps it.
    void setCustomer(int id, const QString &name, Money points);
    int customerId() const { return customerId_; }
    const QString &customerName() const { return customerName_; }
    Money customerPoints() const { return points_; }
    void setCustomerPoints(Money p) { points_ = p; }

    Money availableBonus() const { return bonus_; }
    // The points that pay for the applied bonus: those of the lookup in force
    // when it was applied. A later lookup of the same card changes neither.
    Money bonusPoints() const { return bonusPoints_; }
    // The bonus is shown from MIN_BONUS up.
    bool bonusShown() const;
    // ... and may be applied when it is above 0, no more than the amount due,
    // and no bonus was applied yet.
    bool canApplyBonus() const;
    // Takes the whole bonus off the amount due; false when it may not.
    bool applyBonus();
    // Gives the bonus back (another customer, or a re-pricing below it).
    void withdrawBonus();
    // The points behind the bonus were spent elsewhere meanwhile: the bonus
    // goes, and none is offered again until a new lookup shows enough points.
    void bonusRefused();

    // New ticket total after a re-pricing; an applied discount stays deducted,
    // unless it now exceeds the ticket, which gives it back.
    void setGross(Money gross);

private:
    LoyaltyRules rules_;
    Money gross_;
    Money discount_;
    bool discountApplied_ = false;
    int customerId_ = -1;
    QString customerName_;
    Money points_;
    Money bonus_;
    Money bonusPoints_;
};
