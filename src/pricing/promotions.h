#pragma once
// The promotions of articles (T_PROMO): an article's rows, the checks of a
// save, writing and deleting, each change under the vendor's write right on
// "mnPromo". No widget: the windows TfrmPromo and TfrmListPromo drive it.

#include "db/list_query.h"
#include "global/money.h"
#include "pricing/pricing_rules.h"

#include <QDate>
#include <QString>

#include <memory>
#include <vector>

class TDM;
struct Identity;

struct PromoRow {
    int idPromo = -1;
    int idArt = -1;
    QDate dateD, dateF;
    Money prix;
};

// What the promotion window holds when Save is pressed.
struct PromoInput {
    int idArt = -1;       // -1: no article shown
    int idPromo = -1;     // the promotion modified
    QString dateD, dateF; // as typed, DD/MM/YYYY
    Money prix;
    Money normalPrice; // P_VENTE before tax, for the comparison
};

class Promotions {
public:
    Promotions(TDM &dm, const Identity &identity, int workingYear);

    // Makes the table and its generator where an older database lacks them;
    // a failure is left for the reads to report.
    void ensureTable();
    // The vendor's write right; DenyWrite() (throws SilentAbort) without it.
    void requireWrite();

    // The article's promotions by start date, then number.
    std::vector<PromoRow> load(int idArt);

    // Checks in order, each refusal shown with its message; then writes and
    // commits. A failed write is rolled back and reported (Failed); a database
    // error is thrown with nothing written.
    PricingSave save(PricingMode mode, const PromoInput &input);

    enum class From { List, Window };
    // Asks (the question depends on the window), deletes and commits; true
    // when the row went.
    bool remove(int idPromo, From from);

private:
    PricingSave refuse(const QString &message, const QString &focus);

    TDM &dm_;
    const Identity &identity_;
    int workingYear_;
};

// ---- the list of promotions (TfrmListPromo) ------------------------------------------

// Columns of the list: the hidden number, "Désignation", "Date début",
// "Date fin", "Prix", the hidden article.
enum PromoListColumn {
    kPromoIdColumn = 0,
    kPromoDesigColumn,
    kPromoDateDColumn,
    kPromoDateFColumn,
    kPromoPrixColumn,
    kPromoArtColumn
};

// All promotions with their article's designation, newest start first.
std::unique_ptr<ListQuery> MakePromoListQuery(fb::Connection &db);
// The number of promotions the list holds (one row each: the article is
// joined by its key), counted without the join.
qint64 PromotionCount(fb::Connection &db);
// The sort key of a title: ascending, or descending on the second click.
int PromoListSortKey(int column, bool descending);
