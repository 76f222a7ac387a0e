#pragma once
// Turns what the vendor typed or scanned into ticket lines: quantity
// barcodes, lookups, line pricing, merging with an existing line, the
// empty-code rules and the quantity keys. Every lookup runs before the ticket
// is touched, so a database error or an overflow leaves it unchanged.

#include "counter/article_lookup.h"
#include "counter/ticket_model.h"
#include "global/money.h"

#include <QString>

#include <functional>
#include <optional>

class ServerClock;

struct DiversPrice {
    Money unitPrice;
    Money quantity;
};
// The "Article divers" dialog: code, 40-character designation and quantity in,
// price and quantity out, nothing when cancelled.
using DiversDialog =
    std::function<std::optional<DiversPrice>(const QString &code, const QString &desig, Money quantity)>;

enum class EntryOutcome {
    LineAdded,  // a new line on top
    LineMerged, // the article's line took the quantity
    NotFound,   // "L'article est introuvable ! Veuillez le créer SVP."
    DiversCancelled,
    QuantitySet,   // empty code: the selected line took the typed quantity
    OpenPayment,   // empty code, no quantity, lines on the ticket
    TicketInDoubt, // a sale of the ticket is in doubt: it must not change (TicketInDoubtMessage)
    Nothing,
};

struct EntryResult {
    EntryOutcome outcome = EntryOutcome::Nothing;
    QString code;   // what the code field holds afterwards
    Money quantity; // what the quantity field holds afterwards
};

struct EntryRules {
    QString prefCodeB;
    int nbDecQte = 4;
    Money remTilo; // automatic discount of new lines, percent
};

inline const QString kArticleNotFound = QStringLiteral("L'article est introuvable ! Veuillez le créer SVP.");
// Why a ticket whose sale is in doubt cannot change: it may be recorded as it is.
QString TicketInDoubtMessage(qint64 idFact);

class ArticleEntry {
public:
    ArticleEntry(ArticleLookup &lookup, TicketModel &ticket, const ServerClock &clock, EntryRules rules);

    void setRules(const EntryRules &r) { rules_ = r; }
    void setLookup(ArticleLookup &lookup) { lookup_ = &lookup; }

    // The entry of the OK button: code and quantity fields in. May throw
    // fb::Error or MoneyOverflow with the ticket unchanged.
    EntryResult enter(const QString &codeField, Money quantityField, const DiversDialog &divers);
    // Quantity keys on the selected line; false when nothing changed (also
    // while a sale of the ticket is in doubt).
    bool plus();
    bool minus();

    // A code longer than 13 characters keeps its last 14.
    static QString normaliseCode(const QString &code);

private:
    EntryResult setSelectedQuantity(Money quantity);
    bool changeSelectedQuantity(int delta);

    ArticleLookup *lookup_;
    TicketModel &model_;
    const ServerClock &clock_;
    EntryRules rules_;
};
