/*
 * Reads articles and their prices from the database through statements taken from db_.cached. The
 * SQL for the lookups by code and by id is built once in the constructor from the price category.
 * Each lookup binds its parameters, reads the first row and closes the statement. No row gives
 * std::nullopt, or zero for the band price.
 */
#include "counter/article_lookup.h"

#include "db/firebird/fb.h"

namespace {
// The select list ends with a comma; priceColumn supplies the last column.
const QString kSelectList = QStringLiteral("SELECT ID_ART,CODE_B, DESIG, P_HA,        TVA, REF, NOT_FIDEL, ");
const QString kExtraBarcode = QStringLiteral("SELECT ID_ART FROM CODE_B WHERE CODE_B=:CODE_B ");
// SQL BETWEEN is inclusive, so a quantity equal to QTE_MIN or QTE_MAX is in the band.
const QString kOtherPrice = QStringLiteral("SELECT * FROM T_OTHER_PRICE \nWHERE (ID_ART =:ID_ART) AND\n              ( :QTE BETWEEN QTE_MIN AND QTE_MAX)");
// The promotion applies on DATE_D and DATE_F as well as on the days between them.
const QString kPromo = QStringLiteral("SELECT PRIX FROM T_PROMO WHERE (ID_ART=:ID_ART) AND       (:DAY_DATE BETWEEN DATE_D AND  DATE_F)");

ArticleRow readRow(fb::Statement &q)
{
    ArticleRow r;
    r.idArt = int(q.getInt(QStringLiteral("ID_ART")));
    r.codeB = q.getString(QStringLiteral("CODE_B"));
    r.desig = q.getString(QStringLiteral("DESIG"));
    r.ref = q.getString(QStringLiteral("REF"));
    r.notFidel = q.isNull(QStringLiteral("NOT_FIDEL")) ? QString() : q.getString(QStringLiteral("NOT_FIDEL"));
    r.pHa = q.getMoney(QStringLiteral("P_HA"));
    r.tva = q.getMoney(QStringLiteral("TVA"));
    // The column is named P_VENTE in both cases, because the category columns are aliased to it.
    r.price = q.getMoney(QStringLiteral("P_VENTE"));
    return r;
}
} // namespace

QString ArticleLookup::priceColumn(int category)
{
    // Category 2 gives " PV2  AS P_VENTE ". Anything outside 1..4, 0 included, reads P_VENTE
    // itself.
    if (category >= 1 && category <= 4)
        return QStringLiteral(" PV%1  AS P_VENTE ").arg(category);
    return QStringLiteral(" P_VENTE ");
}

QString ArticleLookup::articleByCodeSql(int category)
{
    return kSelectList + priceColumn(category) + QStringLiteral("FROM FART ") + QStringLiteral("WHERE (CODE_B=:CODE_B)");
}

QString ArticleLookup::articleByIdSql(int category)
{
    return kSelectList + priceColumn(category) + QStringLiteral("FROM FART ") + QStringLiteral("WHERE ID_ART=:ID_ART");
}

ArticleLookup::ArticleLookup(fb::Connection &db, int priceCategory)
    : db_(db), category_(priceCategory), byCodeSql_(articleByCodeSql(priceCategory)),
      byIdSql_(articleByIdSql(priceCategory))
{
}

std::optional<ArticleRow> ArticleLookup::byCode(const QString &code)
{
    auto q = db_.cached(byCodeSql_);
    q.setString(QStringLiteral("CODE_B"), code);
    // Only the first row is read, so when several articles share a code the first one fetched is
    // used.
    if (!q.executeAndFetch())
        return std::nullopt;
    ArticleRow r = readRow(q);
    q.close();
    return r;
}

std::optional<ArticleRow> ArticleLookup::byId(int idArt)
{
    auto q = db_.cached(byIdSql_);
    q.setInt(QStringLiteral("ID_ART"), idArt);
    if (!q.executeAndFetch())
        return std::nullopt;
    ArticleRow r = readRow(q);
    q.close();
    return r;
}

std::optional<int> ArticleLookup::extraBarcode(const QString &code)
{
    auto q = db_.cached(kExtraBarcode);
    q.setString(QStringLiteral("CODE_B"), code);
    if (!q.executeAndFetch())
        return std::nullopt;
    const int id = int(q.getInt(QStringLiteral("ID_ART")));
    q.close();
    return id;
}

Money ArticleLookup::alternativePrice(int idArt, Money quantity)
{
    auto q = db_.cached(kOtherPrice);
    q.setInt(QStringLiteral("ID_ART"), idArt);
    q.setMoney(QStringLiteral("QTE"), quantity);
    // A band whose PRIX is zero reads the same as no band.
    if (!q.executeAndFetch())
        return Money();
    // The query selects every column, but only PRIX is read.
    const Money p = q.getMoney(QStringLiteral("PRIX"));
    q.close();
    return p;
}

std::optional<Money> ArticleLookup::promotion(int idArt, const QDate &day)
{
    auto q = db_.cached(kPromo);
    q.setInt(QStringLiteral("ID_ART"), idArt);
    q.setDate(QStringLiteral("DAY_DATE"), day);
    if (!q.executeAndFetch())
        return std::nullopt;
    const Money p = q.getMoney(QStringLiteral("PRIX"));
    q.close();
    return p;
}

Money ArticleLookup::vatRate(int idArt)
{
    // Runs the full lookup by id to get the rate. An unknown id gives a zero rate.
    const auto row = byId(idArt);
    return row ? row->tva : Money();
}
