#pragma once
// The stock movements ("Régularisation des Stocks", MVT_STK): the checks and
// writes of the movement window and the movement list. Each change asks the
// vendor's write right on mnRegul_Stk first (DenyWrite without it); each
// write is one unit of work ending in CommitOrRestore. The triggers move the
// article's QT_ST and QTE_IN.

#include "global/money.h"

#include <QDate>
#include <QString>

#include <optional>

class TDM;
struct Identity;

inline constexpr int kMovementReasonLength = 40; // MVT_STK.LIBELLE

struct Movement {
    int idMvt = -1;
    int idArt = -1; // -1: none chosen
    QString desig;
    QDate date;
    Money qte;
    QString reason;
};

// What the movement window's fields hold when "Valider" is pressed.
struct MovementInput {
    int idArt = -1;
    QString dateText; // DD/MM/YYYY
    std::optional<Money> qte;
    QString reason;
};

struct MovementCheck {
    enum class Field { None, Article, Date, Quantity, Reason };
    Field field = Field::None; // the field to focus when refused
    QString message;
    bool ok() const { return field == Field::None; }
};

class StockMovements {
public:
    // `workingYear`: the year of the database the till works in.
    StockMovements(TDM &dm, const Identity &identity, int workingYear);

    // The checks of a save, in the order the vendor meets them; `inserting`
    // also asks for an article.
    MovementCheck check(const MovementInput &in, bool inserting) const;

    // Throws SilentAbort (after DenyWrite) without the write right.
    void requireWrite() const;

    // A new movement (SENS 1); its number, or nothing when the commit failed
    // (already reported). Checks first: a refused input writes nothing.
    std::optional<int> insert(const MovementInput &in);
    // The date, quantity and reason of a stored movement: its article never changes.
    bool update(int idMvt, const MovementInput &in);
    bool remove(int idMvt);

    // A stored movement with its article's designation; nothing when it is gone.
    std::optional<Movement> read(int idMvt);
    // The movements' numbers in the order the window moves through them.
    std::vector<int> ids();

private:
    TDM &dm_;
    const Identity &identity_;
    int workingYear_;
};
