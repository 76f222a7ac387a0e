#pragma once
// Loyalty cards at the till: who holds a card, the points a card carries and
// the price category of a customer.

#include "checkout/payment.h"

#include <QString>

#include <optional>

class TDM;

struct CustomerCard {
    int id = -1;
    QString name;
    Money points;
    bool pointsRebuilt = false; // NB_POINT was NULL: rebuilt from the tickets and stored
};

class CustomerCards {
public:
    CustomerCards(TDM &dm, LoyaltyRules rules);

    // The customer of a card code (FCL.CODE_B), or nothing. Points that were
    // never counted are rebuilt and committed at once.
    std::optional<CustomerCard> LookUpCustomerCard(const QString &code);
    // Points of all the customer's tickets, stored in FCL and committed.
    Money RecomputePoints(int idClient);
    // ID_CAT of the customer (0 when NULL); nothing when the customer is gone.
    std::optional<int> CustomerCategory(int idClient);

private:
    TDM &dm_;
    LoyaltyRules rules_;
};
