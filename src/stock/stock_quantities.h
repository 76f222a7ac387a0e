#pragma once
// Stock quantities read as the database triggers move FART.QT_ST: opening
// stock +QTE, purchase lines +QTE × AVOIR, invoice lines −QTE × AVOIR, ticket
// lines −QTE, movements +QTE; ticket and invoice lines of articles numbered 0
// or below move nothing. The two stock statements, the stock at a date
// (TDM::StockAtDate) and the rebuild of QT_ST all count this way
// (StockSources, db/dm.h).
//
// A line whose signed quantity is above 0 is an entry, below 0 an exit (of
// its absolute value): a refund ticket line comes back in, a purchase return
// goes out.

#include "global/money.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <unordered_map>
#include <vector>

namespace fb {
class Connection;
}

// One article over a period: what it held before, what came in and went out.
struct ArticleStock {
    Money opening;
    Money entries;
    Money exits; // positive
    Money final() const { return opening + entries - exits; }
};

// One row of the detailed statement of an article.
struct StockEvent {
    QDate date;
    QTime time;
    QString piece; // "" opening, "S" + ID_MVT, "V" + NOFACT, "CS" + ID_FACT, "H" + NOFACT
    QString label; // "Stock au ...", the reason, the customer's or the supplier's name, "????"
    Money in;      // QT_DB
    Money out;     // QT_CR
    Money balance; // QT_SLD: the running balance after this row
};

struct DetailedStatement {
    std::vector<StockEvent> rows; // the opening row first, then by date and time (ties in reading order)
    Money totalIn;
    Money totalOut;
    Money final() const { return totalIn - totalOut; }
};

// The period typed into two date fields (DD/MM/YYYY), checked in the order
// of both statements.
struct PeriodCheck {
    enum class Field { None, Start, End };
    Field field = Field::None; // the field to focus when refused
    QString message;
    QDate from, to;
    bool ok() const { return field == Field::None; }
};
PeriodCheck CheckPeriod(const QString &fromText, const QString &toText);
// A date typed as DD/MM/YYYY (one-digit day and month accepted); invalid otherwise.
QDate DateOfText(const QString &text);

class StockQuantities {
public:
    explicit StockQuantities(fb::Connection &db) : db_(db) {}

    // Per article with any row: the opening is everything dated before
    // `from` (every opening stock included), entries and exits are dated from
    // `from` to `to`. Grouped sums, one pass per source; articles without a
    // row are absent (all zero).
    std::unordered_map<int, ArticleStock> period(const QDate &from, const QDate &to);

    // The stock events of one article from `from` to `to`, after an opening
    // row dated the day before `from` ("Stock au " + that day) holding the
    // stock at that day. Rows without a time of their own (the opening,
    // movements) take `buildTime`. Built in memory: two workstations never
    // see each other's rows.
    DetailedStatement detailed(int idArt, const QDate &from, const QDate &to, const QTime &buildTime);

    // The grouped query of one source for period() (exposed for the benchmarks).
    static QString periodSql(int source);

private:
    fb::Connection &db_;
};

// Rewrites FART.QT_ST of every article from the sources, in one transaction
// that locks every article before summing the lines, so a sale committing
// meanwhile either waits for the rewrite or makes it conflict, never gets
// overwritten. A conflict is played again up to `attempts` times; then
// everything is rolled back.
struct RebuildOutcome {
    bool done = false;
    int attempts = 0;
    int articles = 0; // rows written
    QString message;  // French, when not done
};
QString RebuildStockSql();
inline const QString kRebuildBusyMessage =
    QStringLiteral("La mise à jour des quantités en stock n'a pas pu se faire : des ventes étaient en cours "
                   "d'enregistrement sur d'autres postes.\rRien n'a été modifié. Réessayez dans un instant.");
// Throws the database errors that are not conflicts (after rolling back).
RebuildOutcome RebuildStockQuantities(fb::Connection &db, int attempts = 5);
