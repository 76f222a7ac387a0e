/*
 * Finds the holder of a loyalty card by its code, rebuilds a point count that was never stored,
 * and reads a customer's price category. Each of these runs a cached statement on the connection
 * of the TDM it was given. LookUpCustomerCard closes its own query before it calls
 * RecomputePoints. RecomputePoints then reads the takings, turns them into points with the loyalty
 * rules given at construction, and writes the result back to FCL inside its own unit of work.
 */
#include "checkout/loyalty.h"

#include "db/dm.h"
#include "db/firebird/fb.h"

namespace {
const QString kCard = QStringLiteral("SELECT ID_CLIENT, NB_POINT, NOM FROM FCL WHERE CODE_B=:CODE_B");
const QString kTakings =
    QStringLiteral("SELECT SUM(MT_ESP + MT_CHQ) - SUM(MT_REM) AS TOT_CA FROM FENT_CS WHERE ID_CLIENT=:ID_CLIENT");
const QString kStorePoints = QStringLiteral("UPDATE FCL SET        NB_POINT=:NB_POINT WHERE ID_CLIENT=:ID_CLIENT");
const QString kCategory = QStringLiteral("SELECT ID_CAT FROM FCL WHERE ID_CLIENT=:ID_CLIENT");
} // namespace

CustomerCards::CustomerCards(TDM &dm, LoyaltyRules rules) : dm_(dm), rules_(rules)
{
}

std::optional<CustomerCard> CustomerCards::LookUpCustomerCard(const QString &code)
{
    auto q = dm_.connection().cached(kCard);
    q.setString(QStringLiteral("CODE_B"), code);
    if (!q.executeAndFetch())
        return std::nullopt;
    CustomerCard c;
    c.id = int(q.getInt(QStringLiteral("ID_CLIENT")));
    c.name = q.getString(QStringLiteral("NOM")).trimmed();
    // NULL is tested apart from the value, because only a NULL count starts a rebuild; a stored 0
    // stays 0 and is returned as it is.
    const bool counted = !q.isNull(QStringLiteral("NB_POINT"));
    c.points = q.getMoney(QStringLiteral("NB_POINT"));
    // The card query is closed here, before RecomputePoints runs its own read and update on the
    // same connection.
    q.close();
    if (!counted) {
        c.points = RecomputePoints(c.id);
        c.pointsRebuilt = true;
    }
    return c;
}

Money CustomerCards::RecomputePoints(int idClient)
{
    fb::Connection &db = dm_.connection();
    auto q = db.cached(kTakings);
    // FENT_CS keeps the customer number as text
    q.setString(QStringLiteral("ID_CLIENT"), QString::number(idClient));
    Money takings;
    // When no row comes back, takings keep their default Money value, and the points written are
    // those of that amount.
    if (q.executeAndFetch()) {
        takings = q.getMoney(QStringLiteral("TOT_CA"));
        q.close();
    }
    const Money points = PointsForTakings(takings, rules_.caPoint);
    fb::UnitOfWork work(db);
    auto u = db.cached(kStorePoints);
    u.setMoney(QStringLiteral("NB_POINT"), points);
    u.setInt(QStringLiteral("ID_CLIENT"), idClient);
    u.execute();
    // The update is committed through CommitOrRestore before the points are returned, so the
    // caller gets a count that is already stored.
    dm_.CommitOrRestore(work);
    return points;
}

std::optional<int> CustomerCards::CustomerCategory(int idClient)
{
    auto q = dm_.connection().cached(kCategory);
    q.setInt(QStringLiteral("ID_CLIENT"), idClient);
    if (!q.executeAndFetch())
        return std::nullopt;
    const int cat = int(q.getInt(QStringLiteral("ID_CAT")));
    q.close();
    return cat;
}
