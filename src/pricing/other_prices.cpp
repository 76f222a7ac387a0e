/*
 * Holds the rules and writes behind the quantity-band prices of articles in T_OTHER_PRICE. save
 * checks the write right, the article and the bounds, then checks the overlap with the article's
 * other bands, read again by load, before it inserts with a generator id or updates by ID_PRICE
 * inside a unit of work committed through CommitOrRestore. remove asks for confirmation and
 * deletes the same way. Each refusal shows its message and names the field that the window should
 * focus.
 */
#include "pricing/other_prices.h"

#include "db/dm.h"
#include "global/messages.h"
#include "users/rights.h"

namespace {

// The menu right that requireWrite checks for the vendor.
const QString kRight = QStringLiteral("mnOtherPrice");
// Same order as the grid's sort key in MakeBandListQuery.
const QString kArticleRows =
    QStringLiteral("SELECT * FROM T_OTHER_PRICE WHERE ID_ART=:ID_ART ORDER BY QTE_MIN, QTE_MAX, ID_PRICE");
const QString kInsert = QStringLiteral("INSERT INTO T_OTHER_PRICE       (ID_PRICE, ID_ART, QTE_MIN, QTE_MAX, PRIX) "
                                       "VALUES(:ID_PRICE, :ID_ART, :QTE_MIN, :QTE_MAX, :PRIX)");
const QString kUpdate = QStringLiteral("UPDATE T_OTHER_PRICE SET        QTE_MIN=:QTE_MIN,        QTE_MAX=:QTE_MAX,  "
                                       "      PRIX=:PRIX WHERE ID_PRICE=:ID_PRICE");
const QString kDelete = QStringLiteral("DELETE FROM T_OTHER_PRICE WHERE ID_PRICE=:ID_PRICE");
// Shown when an update touched no row, that is when the band was deleted elsewhere.
const QString kGone = QStringLiteral("Ce prix n'existe plus : il a été supprimé sur un autre poste !");

const QString kMin = QStringLiteral("edQte_Min");
const QString kMax = QStringLiteral("edQte_Max");

} // namespace

OtherPrices::OtherPrices(TDM &dm, const Identity &identity) : dm_(dm), identity_(identity)
{
}

void OtherPrices::ensureTable()
{
    dm_.EnsureOtherPriceTable();
}

void OtherPrices::requireWrite()
{
    if (!VendorCanWrite(dm_, identity_, kRight))
        DenyWrite();
}

std::vector<PriceBand> OtherPrices::load(int idArt)
{
    std::vector<PriceBand> rows;
    // A negative article id gives an empty list without a query.
    if (idArt < 0)
        return rows;
    auto q = dm_.connection().cached(kArticleRows);
    q.setInt(QStringLiteral("ID_ART"), idArt);
    q.execute();
    while (q.next()) {
        PriceBand b;
        // A missing id reads as -1.
        b.idPrice = int(q.getInt(QStringLiteral("ID_PRICE"), -1));
        b.idArt = int(q.getInt(QStringLiteral("ID_ART"), -1));
        b.qteMin = q.getMoney(QStringLiteral("QTE_MIN"));
        b.qteMax = q.getMoney(QStringLiteral("QTE_MAX"));
        b.prix = q.getMoney(QStringLiteral("PRIX"));
        rows.push_back(b);
    }
    return rows;
}

PricingSave OtherPrices::refuse(const QString &message, const QString &focus)
{
    ShowMessageWindow(message, mkWarning, mbOKOnly);
    // A refusal never carries an id.
    return {PricingSave::Refused, focus, -1};
}

PricingSave OtherPrices::save(PricingMode mode, const BandInput &in)
{
    // The right is checked before any validation message can appear.
    requireWrite();
    if (in.idArt < 0)
        return refuse(kChooseArticleMessage, QStringLiteral("btnFindArt"));
    // The lower bound must be above Money(); the upper-bound check comes before the ordering test
    // so that a negative maximum gets its own message.
    if (!(in.qteMin > Money()))
        return refuse(QStringLiteral("La borne inférieure est incorrecte !"), kMin);
    if (in.qteMax < Money())
        return refuse(QStringLiteral("La borne supérieure est incorrecte !"), kMax);
    // For example Min 10 with Max 5 is refused and focus goes back to Min.
    if (in.qteMax < in.qteMin)
        return refuse(QStringLiteral("La borne inférieure est supérieure à la borne supérieure !"), kMin);
    const bool modify = mode == PricingMode::Modify;
    // Both ends count: an existing band 1 to 10 and a new one 10 to 20 overlap, since 10 <= 10 and
    // 20 >= 1, while 10.0001 to 20 passes at four decimals.
    for (const PriceBand &b : load(in.idArt)) {
        // In Modify the band being edited is skipped, so it is not compared with its own old
        // bounds.
        if (modify && b.idPrice == in.idPrice)
            continue;
        if (RangesOverlap(in.qteMin, in.qteMax, b.qteMin, b.qteMax))
            return refuse(QStringLiteral("Les bornes sont incorrectes !"), kMin);
    }

    fb::Connection &db = dm_.connection();
    fb::UnitOfWork work(db);
    // Only an insert draws a new id from GEN_ID_PRICE; an update keeps the row's id.
    const int id = modify ? in.idPrice : int(dm_.NextGeneratorValue(QStringLiteral("GEN_ID_PRICE")));
    {
        auto w = db.cached(modify ? kUpdate : kInsert);
        w.setInt(QStringLiteral("ID_PRICE"), id)
            .setMoney(QStringLiteral("QTE_MIN"), in.qteMin)
            .setMoney(QStringLiteral("QTE_MAX"), in.qteMax)
            .setMoney(QStringLiteral("PRIX"), in.prix);
        // ID_ART is bound only for an insert; an update never moves a band to another article.
        if (!modify)
            w.setInt(QStringLiteral("ID_ART"), in.idArt);
        w.execute();
        if (modify && w.affectedRows() == 0) {
            ShowMessageWindow(kGone, mkError, mbOKOnly);
            return {PricingSave::Failed, {}, -1};
        }
    }
    // A failed commit reports Failed, and the window keeps its panel open.
    if (!dm_.CommitOrRestore(work))
        return {PricingSave::Failed, {}, -1};
    return {PricingSave::Saved, {}, id};
}

bool OtherPrices::remove(int idPrice)
{
    requireWrite();
    // A negative id returns false before the question is asked.
    if (idPrice < 0)
        return false;
    // Any answer but Yes leaves the row in place.
    if (ShowMessageWindow(QStringLiteral("Etes-vous sûr de vouloir supprimer ce Prix ?"), mkWarning, mbYesNo) != mrYes)
        return false;
    fb::Connection &db = dm_.connection();
    fb::UnitOfWork work(db);
    {
        auto d = db.cached(kDelete);
        d.setInt(QStringLiteral("ID_PRICE"), idPrice);
        d.execute();
    }
    return dm_.CommitOrRestore(work);
}

std::unique_ptr<ListQuery> MakeBandListQuery(fb::Connection &db)
{
    // The SQL has no ORDER BY: the order comes from the sort key "bornes", the same as
    // kArticleRows, and ID_PRICE is the key column.
    return std::make_unique<ListQuery>(
        db, QStringLiteral("SELECT * FROM T_OTHER_PRICE WHERE ID_ART=:ID_ART"),
        std::vector<ListColumn>{{QStringLiteral("ID_PRICE"), QStringLiteral("N°"), ListFormat::Integer},
                                {QStringLiteral("QTE_MIN"), QStringLiteral("Qté Min"), ListFormat::Quantity, 4},
                                {QStringLiteral("QTE_MAX"), QStringLiteral("Qté Max"), ListFormat::Quantity, 4},
                                {QStringLiteral("PRIX"), QStringLiteral("Prix"), ListFormat::Amount, 2}},
        std::vector<ListSortKey>{{QStringLiteral("bornes"), QStringLiteral("QTE_MIN, QTE_MAX, ID_PRICE")}},
        QStringList{QStringLiteral("ID_PRICE")});
}
