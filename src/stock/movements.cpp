/*
 * Validates and writes stock movement rows in MVT_STK. check() tests input against the working
 * year. insert, update and remove each run in a UnitOfWork settled by CommitOrRestore, while read
 * and ids use a ReadTransaction. Every write first calls requireWrite, which tests the mnRegul_Stk
 * right for the identity. insert and update run check() again and return failure without writing,
 * so callers that want its message must call check() themselves.
 */
#include "stock/movements.h"

#include "db/dm.h"
#include "global/messages.h"
#include "users/rights.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kRight = u"mnRegul_Stk"_s;

std::optional<QDate> dateOf(const QString &text)
{
    // Tries dd/MM/yyyy first, then d/M/yyyy for one-digit days and months; a two-digit year
    // matches neither.
    const QDate d = QDate::fromString(text.trimmed(), u"dd/MM/yyyy"_s);
    if (d.isValid())
        return d;
    const QDate loose = QDate::fromString(text.trimmed(), u"d/M/yyyy"_s);
    return loose.isValid() ? std::optional<QDate>(loose) : std::nullopt;
}

QString reasonOf(const MovementInput &in)
{
    // Trimmed, then cut to kMovementReasonLength, so a reason of spaces alone counts as empty.
    return in.reason.trimmed().left(kMovementReasonLength);
}

} // namespace

StockMovements::StockMovements(TDM &dm, const Identity &identity, int workingYear)
    : dm_(dm), identity_(identity), workingYear_(workingYear)
{
}

MovementCheck StockMovements::check(const MovementInput &in, bool inserting) const
{
    using F = MovementCheck::Field;
    // The article is required only when inserting; update never changes ID_ART.
    if (inserting && in.idArt < 0)
        return {F::Article, u"Veuillez sélectionner un article SVP !"_s};
    const auto date = dateOf(in.dateText);
    if (!date)
        return {F::Date, u"La date du mouvement est incorrecte !"_s};
    // The year must equal the working year given to the constructor.
    if (date->year() != workingYear_)
        return {F::Date, u"La date du Mouvement ne correspond pas à l'exercice en cours !"_s};
    // A missing, zero or negative quantity is rejected.
    if (!in.qte || *in.qte <= Money())
        return {F::Quantity, u"La quantité doit être > 0 !"_s};
    if (reasonOf(in).isEmpty())
        return {F::Reason, u"Le motif de la régul. est manquant !"_s};
    return {};
}

void StockMovements::requireWrite() const
{
    if (!VendorCanWrite(dm_, identity_, kRight))
        DenyWrite();
}

std::optional<int> StockMovements::insert(const MovementInput &in)
{
    requireWrite();
    if (!check(in, true).ok())
        return std::nullopt;
    fb::UnitOfWork work(dm_.connection());
    // The generator value is taken before the insert and is consumed even if the commit fails.
    const int id = int(dm_.NextGeneratorValue(u"GEN_ID_MVT_STK"_s));
    auto st = dm_.connection().prepare(
        u"INSERT INTO MVT_STK        (ID_MVT, ID_ART, DATE_MVT, SENS,         LIBELLE, QTE, P_UNIT, USERID, DATEM) "
        u"VALUES(:ID_MVT, :ID_ART, :DATE_MVT, :SENS,        :LIBELLE, :QTE, :P_UNIT, :USERID, :DATEM) "_s);
    // SENS is always 1 and P_UNIT null. USERID comes from the connection's user, not the identity,
    // and DATEM from the local date, not the server clock.
    st->setInt(u"ID_MVT"_s, id)
        .setInt(u"ID_ART"_s, in.idArt)
        .setDate(u"DATE_MVT"_s, *dateOf(in.dateText))
        .setInt(u"SENS"_s, 1)
        .setString(u"LIBELLE"_s, reasonOf(in))
        .setMoney(u"QTE"_s, *in.qte)
        .setNull(u"P_UNIT"_s)
        .setString(u"USERID"_s, dm_.connection().params().user)
        .setDate(u"DATEM"_s, QDate::currentDate());
    st->execute();
    if (!dm_.CommitOrRestore(work))
        return std::nullopt;
    return id;
}

bool StockMovements::update(int idMvt, const MovementInput &in)
{
    requireWrite();
    if (!check(in, false).ok())
        return false;
    fb::UnitOfWork work(dm_.connection());
    // Leaves ID_ART and SENS as they were.
    auto st = dm_.connection().prepare(u"UPDATE MVT_STK SET        DATE_MVT=:DATE_MVT,        LIBELLE=:LIBELLE, "
                                       u"QTE=:QTE,        USERID=:USERID, DATEM=:DATEM WHERE ID_MVT=:ID_MVT"_s);
    st->setDate(u"DATE_MVT"_s, *dateOf(in.dateText))
        .setString(u"LIBELLE"_s, reasonOf(in))
        .setMoney(u"QTE"_s, *in.qte)
        .setString(u"USERID"_s, dm_.connection().params().user)
        .setDate(u"DATEM"_s, QDate::currentDate())
        .setInt(u"ID_MVT"_s, idMvt);
    st->execute();
    return dm_.CommitOrRestore(work);
}

bool StockMovements::remove(int idMvt)
{
    requireWrite();
    // No check() runs here; an id with no row deletes nothing, and the result is whatever
    // CommitOrRestore returns.
    fb::UnitOfWork work(dm_.connection());
    auto st = dm_.connection().prepare(u"DELETE FROM MVT_STK WHERE ID_MVT=:ID_MVT"_s);
    st->setInt(u"ID_MVT"_s, idMvt);
    st->execute();
    return dm_.CommitOrRestore(work);
}

std::optional<Movement> StockMovements::read(int idMvt)
{
    fb::ReadTransaction tr(dm_.connection());
    auto st = tr.prepare(u"SELECT A.ID_MVT, A.ID_ART, A.DATE_MVT, A.QTE, A.LIBELLE, B.DESIG FROM "
                         u"MVT_STK A LEFT JOIN FART B ON A.ID_ART=B.ID_ART WHERE A.ID_MVT=:ID_MVT"_s);
    st->setInt(u"ID_MVT"_s, idMvt);
    if (!st->executeAndFetch())
        return std::nullopt;
    // The designation is column 5 and the reason column 4, following Movement's field order; the
    // designation comes from the left join and is trimmed.
    Movement m{int(st->getInt(0)), int(st->getInt(1)), st->getString(5).trimmed(),
               st->getDate(2),     st->getMoney(3),    st->getString(4)};
    st->close();
    return m;
}

std::vector<int> StockMovements::ids()
{
    std::vector<int> out;
    fb::ReadTransaction tr(dm_.connection());
    // Ids in ascending order.
    auto st = tr.prepare(u"SELECT ID_MVT FROM MVT_STK ORDER BY ID_MVT"_s);
    st->execute();
    while (st->next())
        out.push_back(int(st->getInt(0)));
    return out;
}
