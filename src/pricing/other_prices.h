#pragma once
// The quantity-band prices of articles (T_OTHER_PRICE): the checks of a save,
// writing and deleting, each change under the vendor's write right on
// "mnOtherPrice". No widget: the window TfrmOtherPrice drives it.

#include "db/list_query.h"
#include "global/money.h"
#include "pricing/pricing_rules.h"

#include <memory>
#include <vector>

class TDM;
struct Identity;

struct PriceBand {
    int idPrice = -1;
    int idArt = -1;
    Money qteMin, qteMax; // four decimals, both included
    Money prix;
};

// What the window holds when Save is pressed.
struct BandInput {
    int idArt = -1;
    int idPrice = -1; // the row modified
    Money qteMin, qteMax, prix;
};

class OtherPrices {
public:
    OtherPrices(TDM &dm, const Identity &identity);

    // Makes the table and its generator where an older database lacks them;
    // throws fb::Error.
    void ensureTable();
    // The vendor's write right; DenyWrite() (throws SilentAbort) without it.
    void requireWrite();

    std::vector<PriceBand> load(int idArt);

    // Checks in order, each refusal shown with its message; then writes and
    // commits. A failed commit is reported (Failed); a database error is
    // thrown with nothing written.
    PricingSave save(PricingMode mode, const BandInput &input);
    // Asks, deletes and commits; true when the row went.
    bool remove(int idPrice);

private:
    PricingSave refuse(const QString &message, const QString &focus);

    TDM &dm_;
    const Identity &identity_;
};

// The grid grdPrix: hidden number, "Qté Min", "Qté Max", "Prix" of one
// article (parameter ID_ART), by bounds then number.
enum BandGridColumn { kBandIdColumn = 0, kBandMinColumn, kBandMaxColumn, kBandPrixColumn };
std::unique_ptr<ListQuery> MakeBandListQuery(fb::Connection &db);
