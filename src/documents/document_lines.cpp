/*
 * Writes and removes the lines of a stored ticket or purchase. Each change and its header step
 * share one fb::UnitOfWork that ends in CommitOrRestore. The header steps recompute the header
 * from the lines: MTHT for a purchase, and MT_ESP plus the customer's loyalty points for a ticket.
 * The file also holds the quantity and new-line questions that the line dialogs ask before
 * writing, each shown through ShowMessageWindow.
 */
#include "documents/document_lines.h"

#include "checkout/payment.h"
#include "db/dm.h"
#include "db/firebird/fb.h"
#include "global/messages.h"
#include "global/text_helpers.h"

#include <QMap>

#include <stdexcept>

namespace {

void requireDetailTable(const QString &table)
{
    // the table's name goes into SQL text: only these two
    if (table != u"FDET_CS" && table != u"FDET_H")
        throw std::invalid_argument("not a detail table of a document");
}

} // namespace

DocumentContext DocumentContext::ticket(int idFact, QString partyName)
{
    // Each factory ties the document kind to its detail table and to the header step that keeps
    // that table's header in step.
    return {u'V', QStringLiteral("FDET_CS"), idFact, std::move(partyName), &TicketPaymentStep};
}

DocumentContext DocumentContext::purchase(int idFact, QString partyName)
{
    return {u'H', QStringLiteral("FDET_H"), idFact, std::move(partyName), &PurchaseTotalStep};
}

Money DocumentLinesTotal(fb::Connection &db, const QString &detailTable, int idFact)
{
    // The table name is concatenated into the SQL, so it is checked first.
    requireDetailTable(detailTable);
    auto st = db.prepare(QStringLiteral("SELECT QTE, P_UNIT FROM ") + detailTable +
                         QStringLiteral(" WHERE ID_FACT=:ID_FACT"));
    st->setInt(QStringLiteral("ID_FACT"), idFact);
    st->execute();
    Money total;
    while (st->next())
        total += TruncateDecimals(2, st->getMoney(0) * st->getMoney(1));
    return total;
}

void PurchaseTotalStep(fb::Connection &db, int idFact)
{
    auto st = db.prepare(QStringLiteral("UPDATE FENT_H SET MTHT=:MTHT WHERE ID_FACT=:ID_FACT"));
    // The total is read on the same connection inside the same unit, so it includes the line just
    // written.
    st->setMoney(QStringLiteral("MTHT"), DocumentLinesTotal(db, QStringLiteral("FDET_H"), idFact))
        .setInt(QStringLiteral("ID_FACT"), idFact);
    st->execute();
}

std::optional<TicketTakings> ReadTicketTakings(fb::Connection &db, int idFact)
{
    auto st = db.prepare(QStringLiteral("SELECT ID_CLIENT, COALESCE(MT_ESP, 0) + COALESCE(MT_CHQ, 0) - "
                                        "COALESCE(MT_REM, 0) FROM FENT_CS WHERE ID_FACT=:ID_FACT"));
    st->setInt(QStringLiteral("ID_FACT"), idFact);
    // A missing ticket gives nullopt. MoveTicketPoints then treats that side as earning nothing.
    if (!st->executeAndFetch())
        return std::nullopt;
    TicketTakings t{st->getString(0).trimmed(), st->getMoney(1)};
    st->close();
    return t;
}

void MoveTicketPoints(fb::Connection &db, const std::optional<TicketTakings> &before,
                      const std::optional<TicketTakings> &after)
{
    // With no T_PARAMS row or a CA_POINT of zero or less, the value is not positive and no points
    // move.
    const Money caPoint = db.value<Money>(QStringLiteral("SELECT FIRST 1 CA_POINT FROM T_PARAMS")).value_or(Money());
    if (caPoint <= Money())
        return;
    QMap<int, Money> moves;
    // What `before` earned is subtracted and what `after` earns is added, per customer. If
    // customer 7 earned 10 before and 13 after, customer 7 gets +3. If the customer code changed,
    // the old customer loses and the new one gains.
    auto count = [&](const std::optional<TicketTakings> &t, int sign) {
        if (!t)
            return;
        bool isNumber = false;
        const int id = t->idClient.toInt(&isNumber);
        // A code that is not a positive number moves no points.
        if (!isNumber || id <= 0)
            return;
        const Money points = PointsForTakings(t->takings, caPoint);
        moves[id] += sign > 0 ? points : -points;
    };
    count(before, -1);
    count(after, +1);
    auto st = db.prepare(
        QStringLiteral("UPDATE FCL SET NB_POINT = COALESCE(NB_POINT, 0) + :DELTA WHERE ID_CLIENT=:ID_CLIENT"));
    for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
        // A net move of zero writes nothing. An id with no FCL row updates no row.
        if (it.value() == Money())
            continue;
        st->setMoney(QStringLiteral("DELTA"), it.value()).setInt(QStringLiteral("ID_CLIENT"), it.key());
        st->execute();
    }
}

void TicketPaymentStep(fb::Connection &db, int idFact)
{
    // The takings are read before the update, so the points compare the old and new amounts.
    const std::optional<TicketTakings> before = ReadTicketTakings(db, idFact);
    auto st =
        db.prepare(QStringLiteral("UPDATE FENT_CS SET MT_ESP=:TOTAL - COALESCE(MT_CHQ, 0) WHERE ID_FACT=:ID_FACT"));
    st->setMoney(QStringLiteral("TOTAL"), DocumentLinesTotal(db, QStringLiteral("FDET_CS"), idFact))
        .setInt(QStringLiteral("ID_FACT"), idFact);
    st->execute();
    MoveTicketPoints(db, before, ReadTicketTakings(db, idFact));
}

DocumentLines::DocumentLines(TDM &dm, DocumentContext context) : dm_(dm), context_(std::move(context))
{
    // Checked once here, so every statement this object builds uses one of the two detail tables.
    requireDetailTable(context_.detailTable);
}

int DocumentLines::nextNumber()
{
    const auto last =
        dm_.connection().value<qint64>(QStringLiteral("SELECT MAX(NUM) AS LAST_NUM FROM ") + context_.detailTable +
                                           QStringLiteral(" WHERE ID_FACT=:ID_FACT"),
                                       {{QStringLiteral("ID_FACT"), context_.idFact}});
    return last ? int(*last) + 1 : 1;
}

LineWrite DocumentLines::write(const LineEntry &line)
{
    fb::Connection &db = dm_.connection();
    fb::UnitOfWork work(db);
    if (line.insert) {
        // The number is read inside the unit of work, just before the insert.
        const int num = nextNumber();
        auto st = db.prepare(QStringLiteral("INSERT INTO ") + context_.detailTable +
                             QStringLiteral(" (ID_FACT, NUM, ID_ART, QTE, P_UNIT) VALUES (:ID_FACT, :NUM, :ID_ART, "
                                            ":QTE, :P_UNIT)"));
        st->setInt(QStringLiteral("ID_FACT"), context_.idFact)
            .setInt(QStringLiteral("NUM"), num)
            .setInt(QStringLiteral("ID_ART"), line.idArt)
            .setMoney(QStringLiteral("QTE"), line.quantity)
            .setMoney(QStringLiteral("P_UNIT"), line.unitPrice);
        st->execute();
    } else {
        auto st = db.prepare(QStringLiteral("UPDATE ") + context_.detailTable +
                             QStringLiteral(" SET QTE=:QTE, P_UNIT=:P_UNIT WHERE ID_FACT=:ID_FACT AND NUM=:NUM AND "
                                            "ID_ART=:ID_ART"));
        st->setMoney(QStringLiteral("QTE"), line.quantity)
            .setMoney(QStringLiteral("P_UNIT"), line.unitPrice)
            .setInt(QStringLiteral("ID_FACT"), context_.idFact)
            .setInt(QStringLiteral("NUM"), line.num)
            .setInt(QStringLiteral("ID_ART"), line.idArt);
        st->execute();
        if (st->affectedRows() == 0) {
            ShowMessageWindow(kLineGoneMessage, mkWarning, mbOKOnly);
            return LineWrite::Gone; // the unit rolls back: nothing was written
        }
    }
    // The header step runs after the line statements and before the single commit.
    if (context_.headerStep)
        context_.headerStep(db, context_.idFact);
    return dm_.CommitOrRestore(work) ? LineWrite::Saved : LineWrite::Failed;
}

bool DocumentLines::remove(int num)
{
    fb::Connection &db = dm_.connection();
    fb::UnitOfWork work(db);
    auto del = db.prepare(QStringLiteral("DELETE FROM ") + context_.detailTable +
                          QStringLiteral(" WHERE ID_FACT=:ID_FACT AND        NUM=:NUM"));
    del->setInt(QStringLiteral("ID_FACT"), context_.idFact).setInt(QStringLiteral("NUM"), num);
    del->execute();
    auto renumber = db.prepare(QStringLiteral("UPDATE ") + context_.detailTable +
                               QStringLiteral(" SET NUM=NUM - 1 WHERE ID_FACT=:ID_FACT AND NUM>:NUM ORDER BY NUM"));
    renumber->setInt(QStringLiteral("ID_FACT"), context_.idFact).setInt(QStringLiteral("NUM"), num);
    renumber->execute();
    if (context_.headerStep)
        context_.headerStep(db, context_.idFact);
    return dm_.CommitOrRestore(work);
}

QuantityCheck CheckLineQuantity(bool isSale, const QString &caption, Money stock, Money oldQuantity, Money newQuantity)
{
    // A zero or negative quantity is refused before any stock question is asked.
    if (newQuantity <= Money()) {
        ShowMessageWindow(QStringLiteral("La Valeur de la quantité est incorrecte !"), mkWarning, mbOKOnly);
        return QuantityCheck::BadQuantity;
    }
    // Only a sale asks, and only about the increase. For example, old 5, new 8 and stock 2 asks,
    // because 2 < 3. A decrease never asks.
    if (isSale && stock < newQuantity - oldQuantity &&
        ShowMessageWindow(caption + QStringLiteral("\r\rLa Quantité en stock est insuffisante !\r"
                                                   "Voulez-vous, tout de même, facturer ?"),
                          mkConfirmation, mbYesNo) != mrYes)
        return QuantityCheck::StockDeclined;
    return QuantityCheck::Ok;
}

bool ConfirmNewLine(bool isSale, int idArt, const QString &desig, Money stock, bool alreadyOnDocument)
{
    const QString head = QString::number(idArt) + QStringLiteral(" - ") + desig + QStringLiteral("\r\r");
    // A sales article with less than 1 in stock asks first. Declining stops there, before the
    // duplicate question.
    if (isSale && stock < Money::fromUnits(1) &&
        ShowMessageWindow(head + QStringLiteral("La Quantité en stock est insuffisante !\r"
                                                "Voulez-vous, tout de même, facturer ?"),
                          mkConfirmation, mbYesNo) != mrYes)
        return false;
    // The duplicate question comes only for an article already on the document. Answering "No"
    // means no line is added.
    if (alreadyOnDocument && ShowMessageWindow(head + QStringLiteral("L'article est dèjà ajouté à la facture !\r\r"
                                                                     "Voulez-vous le facturer une seconde fois ?"),
                                               mkConfirmation, mbYesNo) != mrYes)
        return false;
    return true;
}
