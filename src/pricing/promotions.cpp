/*
 * Reads and writes article promotions in T_PROMO for the promotion window and list. load returns
 * one article's rows, save runs the checks in a fixed order and then inserts or updates, and
 * remove asks before deleting. Each change first passes requireWrite and then runs in a UnitOfWork
 * that CommitOrRestore finishes. Refusals come back as a PricingSave naming the field to focus.
 * The free functions build the list query, count rows and map a clicked title to a sort-key index.
 */
#include "pricing/promotions.h"

#include "db/dm.h"
#include "global/messages.h"
#include "global/regional.h"
#include "users/rights.h"

namespace {

// The right name that requireWrite checks.
const QString kRight = QStringLiteral("mnPromo");
const QString kArticleRows = QStringLiteral("SELECT * FROM T_PROMO WHERE ID_ART=:ID_ART ORDER BY DATE_D, ID_PROMO");
const QString kInsert = QStringLiteral("INSERT INTO T_PROMO       (ID_PROMO, ID_ART, DATE_D, DATE_F, QTE, PRIX) "
                                       "VALUES(:ID_PROMO, :ID_ART, :DATE_D, :DATE_F, :QTE, :PRIX)");
const QString kUpdate = QStringLiteral("UPDATE T_PROMO SET        DATE_D=:DATE_D,        DATE_F=:DATE_F,        "
                                       "QTE=:QTE,        PRIX=:PRIX WHERE ID_PROMO=:ID_PROMO");
const QString kDelete = QStringLiteral("DELETE FROM T_PROMO WHERE ID_PROMO=:ID_PROMO");
const QString kGone = QStringLiteral("Cette promotion n'existe plus : elle a été supprimée sur un autre poste !");

// Object names of the window's fields, returned as focus targets so that the window can put the
// cursor on the refused field.
const QString kDateD = QStringLiteral("edDateD");
const QString kDateF = QStringLiteral("edDateF");
const QString kPrix = QStringLiteral("edPrix");

std::optional<QDate> readDate(const QString &text)
{
    // Text that does not parse gives nullopt, so an empty field and a wrong one are refused alike.
    const QDate d = ParseDate(text);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

} // namespace

Promotions::Promotions(TDM &dm, const Identity &identity, int workingYear)
    : dm_(dm), identity_(identity), workingYear_(workingYear)
{
}

void Promotions::ensureTable()
{
    // A database error while creating the table is rolled back so the open transaction is cleared
    // before the reads run.
    try {
        dm_.EnsurePromoTable();
    } catch (const fb::Error &) {
        dm_.connection().rollback();
    }
}

void Promotions::requireWrite()
{
    if (!VendorCanWrite(dm_, identity_, kRight))
        DenyWrite();
}

std::vector<PromoRow> Promotions::load(int idArt)
{
    std::vector<PromoRow> rows;
    // A negative article id gives an empty list without a query.
    if (idArt < 0)
        return rows;
    auto q = dm_.connection().cached(kArticleRows);
    q.setInt(QStringLiteral("ID_ART"), idArt);
    q.execute();
    while (q.next()) {
        PromoRow r;
        // -1 is the fallback passed to getInt for each id.
        r.idPromo = int(q.getInt(QStringLiteral("ID_PROMO"), -1));
        r.idArt = int(q.getInt(QStringLiteral("ID_ART"), -1));
        r.dateD = q.getDate(QStringLiteral("DATE_D"));
        r.dateF = q.getDate(QStringLiteral("DATE_F"));
        r.prix = q.getMoney(QStringLiteral("PRIX"));
        rows.push_back(r);
    }
    return rows;
}

PricingSave Promotions::refuse(const QString &message, const QString &focus)
{
    // Shows the warning and returns Refused with the field to focus and id -1.
    ShowMessageWindow(message, mkWarning, mbOKOnly);
    return {PricingSave::Refused, focus, -1};
}

PricingSave Promotions::save(PricingMode mode, const PromoInput &in)
{
    requireWrite();
    // The checks stop at the first failure, in this order: article, start date, end date, both
    // dates in the working year, order of the dates, overlap, negative price, then confirmation
    // above the normal price.
    if (in.idArt < 0)
        return refuse(kChooseArticleMessage, QStringLiteral("btnFindArt"));
    const auto start = readDate(in.dateD);
    if (!start)
        return refuse(QStringLiteral("La date début est incorrecte !"), kDateD);
    const auto end = readDate(in.dateF);
    if (!end)
        return refuse(QStringLiteral("La date fin est incorrecte !"), kDateF);
    // Both dates must fall in workingYear_; with working year Y, a range ending in Y+1 is refused
    // on the end date.
    if (start->year() != workingYear_)
        return refuse(QStringLiteral("La date début est hors exercice !"), kDateD);
    if (end->year() != workingYear_)
        return refuse(QStringLiteral("La date fin est hors exercice !"), kDateF);
    // Equal dates pass, which makes a one-day promotion.
    if (*end < *start)
        return refuse(QStringLiteral("La date de début est supérieure à la date fin !"), kDateD);
    const bool modify = mode == PricingMode::Modify;
    // Overlap is checked against rows freshly read from the database. In Modify, the row being
    // changed is skipped so it is not compared with itself, and rows missing a date never block.
    for (const PromoRow &r : load(in.idArt)) {
        if (modify && r.idPromo == in.idPromo)
            continue;
        if (r.dateD.isValid() && r.dateF.isValid() && RangesOverlap(*start, *end, r.dateD, r.dateF))
            return refuse(QStringLiteral("Les Dates sont incorrectes !"), kDateD);
    }
    // A zero price passes; only an amount below Money() is refused.
    if (in.prix < Money())
        return refuse(QStringLiteral("Le prix promotionnel est incorrecte !"), kPrix);
    // A price above the normal one may still be confirmed. No returns Refused without another
    // message, with focus on the price.
    if (in.normalPrice < in.prix &&
        ShowMessageWindow(QStringLiteral("Le prix promotionnel dépasse le prix normal ! \rContinuer ?"), mkConfirmation,
                          mbYesNo) != mrYes)
        return {PricingSave::Refused, kPrix, -1};

    fb::Connection &db = dm_.connection();
    fb::UnitOfWork work(db);
    // A new id is taken from GEN_ID_PROMO, while Modify keeps the current id.
    const int id = modify ? in.idPromo : int(dm_.NextGeneratorValue(QStringLiteral("GEN_ID_PROMO")));
    {
        auto w = db.cached(modify ? kUpdate : kInsert);
        // QTE is always written as an empty Money.
        w.setInt(QStringLiteral("ID_PROMO"), id)
            .setDate(QStringLiteral("DATE_D"), *start)
            .setDate(QStringLiteral("DATE_F"), *end)
            .setMoney(QStringLiteral("QTE"), Money())
            .setMoney(QStringLiteral("PRIX"), in.prix);
        // Only INSERT has the ID_ART parameter, so an UPDATE never moves a promotion to another
        // article.
        if (!modify)
            w.setInt(QStringLiteral("ID_ART"), in.idArt);
        w.execute();
        // Zero rows updated means the row was deleted elsewhere, and the return leaves before
        // CommitOrRestore.
        if (modify && w.affectedRows() == 0) {
            ShowMessageWindow(kGone, mkError, mbOKOnly);
            return {PricingSave::Failed, {}, -1};
        }
    }
    if (!dm_.CommitOrRestore(work))
        return {PricingSave::Failed, {}, -1};
    // The new or kept id lets the window select the saved row again.
    return {PricingSave::Saved, {}, id};
}

bool Promotions::remove(int idPromo, From from)
{
    requireWrite();
    // The right is checked even for a negative id, which then returns false without asking.
    if (idPromo < 0)
        return false;
    // The list calls a row a mouvement; the window calls it a promotion.
    const QString question = from == From::List
                                 ? QStringLiteral("Etes-vous sûr de vouloir supprimer ce mouvement ?")
                                 : QStringLiteral("Etes-vous sûr de vouloir supprimer cette promotion ?");
    if (ShowMessageWindow(question, mkWarning, mbYesNo) != mrYes)
        return false;
    fb::Connection &db = dm_.connection();
    fb::UnitOfWork work(db);
    {
        auto d = db.cached(kDelete);
        d.setInt(QStringLiteral("ID_PROMO"), idPromo);
        d.execute();
    }
    return dm_.CommitOrRestore(work);
}

// ---- the list ----------------------------------------------------------------------------

std::unique_ptr<ListQuery> MakePromoListQuery(fb::Connection &db)
{
    // the first key is the list's own order; then each title ascending and descending
    std::vector<ListSortKey> keys{{QStringLiteral("default"), QStringLiteral("A.DATE_D DESC, B.DESIG, A.ID_PROMO")}};
    // Each title adds an ascending key and then a descending one, both with ID_PROMO as the
    // tiebreak; PromoListSortKey relies on this order.
    const struct {
        const char16_t *name, *column;
    } titles[] = {{u"desig", u"B.DESIG"}, {u"dated", u"A.DATE_D"}, {u"datef", u"A.DATE_F"}, {u"prix", u"A.PRIX"}};
    for (const auto &t : titles) {
        const QString column = QString::fromUtf16(t.column), name = QString::fromUtf16(t.name);
        keys.push_back({name, column + QStringLiteral(", A.ID_PROMO")});
        keys.push_back({name + QStringLiteral(" desc"), column + QStringLiteral(" DESC, A.ID_PROMO DESC")});
    }
    return std::make_unique<ListQuery>(
        db,
        QStringLiteral("SELECT ID_PROMO, A.ID_ART, DATE_D, DATE_F,        QTE, PRIX, DESIG FROM T_PROMO A LEFT JOIN "
                       "FART B ON A.ID_ART=B.ID_ART"),
        std::vector<ListColumn>{{QStringLiteral("ID_PROMO"), QStringLiteral("N°"), ListFormat::Integer},
                                {QStringLiteral("DESIG"), QStringLiteral("Désignation"), ListFormat::Text},
                                {QStringLiteral("DATE_D"), QStringLiteral("Date début"), ListFormat::Date},
                                {QStringLiteral("DATE_F"), QStringLiteral("Date fin"), ListFormat::Date},
                                {QStringLiteral("PRIX"), QStringLiteral("Prix"), ListFormat::Amount, 2},
                                {QStringLiteral("ID_ART"), QStringLiteral("ID_ART"), ListFormat::Integer}},
        std::move(keys), QStringList{QStringLiteral("ID_PROMO")});
}

qint64 PromotionCount(fb::Connection &db)
{
    // A missing result counts as 0.
    return db.value<qint64>(QStringLiteral("SELECT COUNT(*) FROM T_PROMO")).value_or(0);
}

int PromoListSortKey(int column, bool descending)
{
    // The hidden id and article columns map to the default key 0. kPromoDateFColumn (3) descending
    // gives 1 + 2*(3-1) + 1 = 6, which is "datef desc".
    if (column < kPromoDesigColumn || column > kPromoPrixColumn)
        return 0;
    return 1 + 2 * (column - kPromoDesigColumn) + (descending ? 1 : 0);
}
