#pragma once
// The lines of a stored document written by the line dialogs (TfrmAddArt,
// TfrmQte) for the ticket editor (FDET_CS) and the purchase editor (FDET_H).
// A line write and the editor's header step (the purchase's MTHT, the
// ticket's notes amount MT_ESP) are one unit of work ending in one commit:
// the header never lags its lines, and a failed step leaves no line and no
// stock change behind.

#include "global/money.h"

#include <QString>

#include <functional>
#include <optional>

class TDM;
namespace fb {
class Connection;
}

// Run inside the line's unit of work, after the line statements: brings the
// document's header in step with its lines. Throws the layer's errors.
using HeaderStep = std::function<void(fb::Connection &db, int idFact)>;

// What the calling editor hands to both dialogs.
struct DocumentContext {
    QChar kind = u'V';   // "V" sales ticket, "H" purchase
    QString detailTable; // FDET_CS, FDET_H
    int idFact = -1;
    QString partyName; // for display
    HeaderStep headerStep;

    bool isSale() const { return kind == u'V'; }
    static DocumentContext ticket(int idFact, QString partyName = {});   // with TicketPaymentStep
    static DocumentContext purchase(int idFact, QString partyName = {}); // with PurchaseTotalStep
};

// The sum over the lines of QTE x P_UNIT, each product truncated toward zero
// to two decimals.
Money DocumentLinesTotal(fb::Connection &db, const QString &detailTable, int idFact);
// MTHT := the lines' total.
void PurchaseTotalStep(fb::Connection &db, int idFact);
// MT_ESP := the lines' total minus the cheque amount (the cheque never moves),
// and the customer's points moved by what the new takings earn.
void TicketPaymentStep(fb::Connection &db, int idFact);

// What a ticket counts for its customer's loyalty points: its customer code
// and its takings MT_ESP + MT_CHQ - MT_REM. Nothing when the ticket is gone.
struct TicketTakings {
    QString idClient;
    Money takings;
};
std::optional<TicketTakings> ReadTicketTakings(fb::Connection &db, int idFact);
// Moves the points of the customers of a ticket from what `before` earned to
// what `after` earns (nothing for a ticket that did not or no longer exists),
// relatively, so that two tills changing tickets of one customer lose
// nothing. Without CA_POINT > 0 no point moves; a code that is not an
// existing customer moves none.
void MoveTicketPoints(fb::Connection &db, const std::optional<TicketTakings> &before,
                      const std::optional<TicketTakings> &after);

// One line as TfrmQte confirms it.
struct LineEntry {
    bool insert = true; // "I" insert, else "M" modify
    int num = -1;       // the line's NUM in modify mode
    int idArt = -1;
    Money quantity;
    Money unitPrice;
};

enum class LineWrite {
    Saved,
    Gone,   // a modify matched no row: the line was changed from another workstation
    Failed, // rolled back and reported by CommitOrRestore or the guard
};

class DocumentLines {
public:
    DocumentLines(TDM &dm, DocumentContext context);
    const DocumentContext &context() const { return context_; }

    // The number an inserted line takes: the greatest NUM plus 1, 1 for the first.
    int nextNumber();
    // Writes the line and runs the header step, one commit. A line that is
    // gone is told to the user ("Gone": nothing written). Database errors of
    // the statements propagate after the rollback (the caller's guard shows
    // them); a failed commit is reported by CommitOrRestore (Failed).
    LineWrite write(const LineEntry &line);
    // Deletes line `num`, renumbers those after it and runs the header step, one commit.
    bool remove(int num);

private:
    TDM &dm_;
    DocumentContext context_;
};

inline const QString kLineGoneMessage =
    QStringLiteral("Cette ligne a été modifiée ou supprimée depuis un autre poste : elle n'a pas été enregistrée.\r"
                   "Les lignes du document vont être relues.");

// The checks of TfrmQte's OK before the write: the quantity must be above 0
// ("La Valeur de la quantité est incorrecte !"); on a sales ticket a stock
// below the increase asks whether to invoice all the same.
enum class QuantityCheck { Ok, BadQuantity, StockDeclined };
QuantityCheck CheckLineQuantity(bool isSale, const QString &caption, Money stock, Money oldQuantity, Money newQuantity);
// The chooser's questions before a new line: a sales article with less than
// 1 in stock, an article already on the document. False when declined.
bool ConfirmNewLine(bool isSale, int idArt, const QString &desig, Money stock, bool alreadyOnDocument);
