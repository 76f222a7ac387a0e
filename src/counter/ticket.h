#pragma once
// The ticket in progress: typed lines, the newest first (row 1 on screen).

#include "global/money.h"

#include <QString>

#include <optional>
#include <vector>

struct TicketLine {
    int number = 0; // "N°": the line count when the line was created
    int idArt = 0;
    QString designation; // full DESIG
    Money quantity;
    Money unitPrice;     // VAT included, four decimals held
    Money total;         // unit price x quantity, cut after two decimals
    Money purchasePrice; // P_HA at the time of entry
    bool promo = false;
    QString notFidel; // NOT_FIDEL as text, empty when the article has none

    void recomputeTotal() { total = Money::mulTruncate(unitPrice, quantity, 2); }
};

// A unit price after a discount rate (percent), cut after two decimals: the
// grid, the amount charged, FDET_CS.P_UNIT and the receipt then all give the
// same line total, quantity x unit price.
Money DiscountedUnitPrice(Money price, Money ratePercent);

// A validation of the ticket whose commit was cut off by a lost connection:
// until the sale is looked up, it may or may not be recorded under `idFact`.
// The payment as the vendor made it is kept for the receipt of a sale that
// turns out recorded.
struct PendingSale {
    qint64 idFact = -1;
    bool withReceipt = true;
    Money especes; // as typed
    Money cheque;  // as typed
    QString chequeRef;
    Money discount;
    int customerId = -1;
    QString customerName;
    Money customerPoints;
};

class Ticket {
public:
    int lineCount() const { return int(lines_.size()); }
    bool isEmpty() const { return lines_.empty(); }
    // Index 0 is row 1 (the newest line).
    const TicketLine &line(int index) const { return lines_.at(std::size_t(index)); }
    TicketLine &line(int index) { return lines_.at(std::size_t(index)); }
    const std::vector<TicketLine> &lines() const { return lines_; }

    // Inserts on top, numbers it with the new line count and selects it.
    void addOnTop(TicketLine line);
    // First line from the top holding the article, or -1.
    int findArticle(int idArt) const;
    void removeAt(int index);
    void clear();

    // Sum of the line totals (throws MoneyOverflow past the fixed-point range).
    Money total() const;

    // Set while a sale of this ticket is in doubt; the ticket must not change then.
    const std::optional<PendingSale> &pendingSale() const { return pending_; }
    void setPendingSale(std::optional<PendingSale> p) { pending_ = std::move(p); }

    int selected() const { return selected_; } // -1 when nothing is selected
    void select(int index);

    // Line navigation; each returns true when the selection moved.
    bool selectFirst();
    bool selectPrevious();
    bool selectNext();
    bool selectLast();

private:
    std::vector<TicketLine> lines_;
    int selected_ = -1;
    std::optional<PendingSale> pending_;
};
