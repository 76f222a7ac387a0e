#include "checkout/sale_recorder.h"

#include "counter/article_lookup.h"
#include "db/dm.h"
#include "db/firebird/fb.h"
#include "global/identity.h"
#include "platform/server_clock.h"

#include <QThread>

#include <algorithm>
#include <exception>
#include <numeric>

namespace {

const QString kInsertBonus = QStringLiteral(
    "INSERT INTO T_BONUS        (ID_BONUS, ID_FACT, ID_CLIENT, ID_VENDOR,        MONTANT, DATE_FACT, TIME_FACT) "
    "VALUES(:ID_BONUS, :ID_FACT, :ID_CLIENT, :ID_VENDOR,        :MONTANT, :DATE_FACT, :TIME_FACT) ");
// Points move relatively, so that two tills serving one card neither lose
// points nor spend one bonus twice: the bonus is spent only while its points
// are still there.
const QString kSpendPoints =
    QStringLiteral("UPDATE FCL SET NB_POINT = NB_POINT - :SPENT WHERE (ID_CLIENT=:ID_CLIENT) AND (NB_POINT >= :SPENT)");
const QString kEarnPoints =
    QStringLiteral("UPDATE FCL SET NB_POINT = COALESCE(NB_POINT, 0) + :EARNED WHERE ID_CLIENT=:ID_CLIENT");
const QString kReadPoints = QStringLiteral("SELECT NB_POINT FROM FCL WHERE ID_CLIENT=:ID_CLIENT");
const QString kLastDiscount = QStringLiteral(
    "SELECT FIRST 1 DFACT FROM FENT_CS WHERE (MT_REM > 0) AND       (ID_CLIENT=:ID_CLIENT) ORDER BY DFACT DESC");
const QString kTakingsSince =
    QStringLiteral("SELECT SUM(MT_ESP) AS TOTAL FROM FENT_CS WHERE (ID_CLIENT=:ID_CLIENT) AND       (DFACT>:DFACT)");
const QString kStorePoints = QStringLiteral("UPDATE FCL SET        NB_POINT=:NB_POINT WHERE ID_CLIENT=:ID_CLIENT");

// A sale the rules refuse once its rows are in the transaction.
struct Refusal {
    SaleOutcome::Status status;
    QString message;
};

} // namespace

QString SaleInDoubtMessage(qint64 idFact, bool stillDisconnected)
{
    // worded as the data module's kCommitInDoubtMessage, with the sale's number
    const QString head =
        stillDisconnected
            ? QStringLiteral("La connexion à la base de données est toujours perdue : on ne sait pas si la vente n° %1 "
                             "a été enregistrée.")
            : QStringLiteral("La connexion à la base de données a été perdue pendant l'enregistrement de la vente "
                             "n° %1 : on ne sait pas si elle a été enregistrée.");
    return head.arg(idFact) +
           QStringLiteral("\rLe ticket reste à l'écran. Une fois la connexion rétablie, validez-le à nouveau : la "
                          "vente sera vérifiée avant tout autre enregistrement et ne sera jamais enregistrée deux "
                          "fois.");
}

std::vector<SaleLine> SaleLinesOf(const Ticket &ticket)
{
    std::vector<SaleLine> out;
    out.reserve(ticket.lines().size());
    for (const TicketLine &l : ticket.lines())
        out.push_back({l.idArt, l.quantity, l.unitPrice, l.purchasePrice, l.promo});
    return out;
}

SaleRecorder::SaleRecorder(TDM &dm, const Identity &identity, const ServerClock &clock, QString idCaisse,
                           LoyaltyRules rules)
    : dm_(dm), identity_(identity), clock_(clock), idCaisse_(std::move(idCaisse)), rules_(rules)
{
}

void SaleRecorder::commitSale(fb::UnitOfWork &sale)
{
    sale.commit();
}

void SaleRecorder::reattach()
{
    fb::Connection &db = dm_.connection();
    db.attach(db.params());
    connectionLost_ = false;
    try {
        dm_.listenToEvents({});
    } catch (const fb::Error &) {
        // connected all the same; only the forced log-off will not reach this till
    }
}

bool SaleRecorder::settle(int customerId, SaleOutcome &out)
{
    fb::Connection &db = dm_.connection();
    const QString kFind = QStringLiteral("SELECT COUNT(*) FROM FENT_CS WHERE ID_FACT=:ID_FACT");
    auto find = [&] {
        auto q = db.cached(kFind);
        q.setInt(QStringLiteral("ID_FACT"), idFact_);
        const bool found = q.executeAndFetch() && q.getInt(0) > 0;
        q.close();
        return found;
    };
    bool recorded = false;
    try {
        // (a failed attempt to attach again leaves the connection detached)
        if (connectionLost_ || !db.isAttached())
            reattach();
        if (inDoubt_ && idFact_ >= 0) {
            try {
                recorded = find();
            } catch (const fb::ConnectionLost &) {
                // the connection went with the commit: nobody attached again since
                reattach();
                recorded = find();
            }
        }
    } catch (const fb::Error &) {
        db.rollback();
        connectionLost_ = true;
        out.status = inDoubt_ ? SaleOutcome::InDoubt : SaleOutcome::Failed;
        out.idFact = inDoubt_ ? idFact_ : -1;
        out.message = inDoubt_ ? SaleInDoubtMessage(idFact_, true) : kSaleNotRecorded + kConnectionLostReason;
        return true;
    }
    inDoubt_ = false;
    if (!recorded) {
        // Nothing of it exists. A server that stopped may have forgotten the
        // numbers drawn since it last wrote its generator page: draw again
        // rather than keep one that the generator will hand out once more.
        idFact_ = -1;
        idBonus_ = -1;
        return false;
    }
    out.status = SaleOutcome::Recorded;
    out.idFact = idFact_;
    out.at = lastAt_;
    if (customerId > 0) {
        auto r = db.cached(kReadPoints);
        r.setInt(QStringLiteral("ID_CLIENT"), customerId);
        if (r.executeAndFetch()) {
            out.customerPoints = r.getMoney(QStringLiteral("NB_POINT"));
            r.close();
        }
    }
    db.commit();
    idFact_ = -1;
    idBonus_ = -1;
    return true;
}

SaleOutcome SaleRecorder::Settle(qint64 idFact, int customerId)
{
    idFact_ = idFact;
    idBonus_ = -1;
    inDoubt_ = idFact >= 0;
    SaleOutcome out;
    if (settle(customerId, out))
        return out;
    out.status = SaleOutcome::Failed;
    out.message = kSaleNotRecorded;
    return out;
}

SaleOutcome SaleRecorder::RecordSale(const std::vector<SaleLine> &lines, const SalePayment &payment)
{
    SaleOutcome out;
    // A commit cut off earlier may have reached the server before the answer
    // was lost: then the sale is recorded and must not be recorded again.
    if ((inDoubt_ || connectionLost_) && settle(payment.customerId, out))
        return out;
    for (int attempt = 1;; ++attempt) {
        out = SaleOutcome();
        out.attempts = attempt;
        bool committing = false;
        bool outermost = false;
        try {
            // the whole sale or nothing of it: the scope rolls back unless committed
            fb::UnitOfWork sale(dm_.connection());
            outermost = !sale.isNested();
            writeSale(lines, payment, out);
            committing = true;
            commitSale(sale);
        } catch (...) {
            // The sale owns the connection's transaction as its commit would
            // have: a failed attempt leaves none behind, the next starts afresh.
            if (outermost)
                dm_.connection().rollback();
            if (failedAttempt(std::current_exception(), committing, out) && attempt < kMaxAttempts) {
                QThread::msleep(20 * attempt);
                continue;
            }
            return out;
        }
        out.status = SaleOutcome::Recorded;
        out.idFact = idFact_;
        // the next sale of this recorder takes a number of its own
        idFact_ = -1;
        idBonus_ = -1;
        return out;
    }
}

bool SaleRecorder::failedAttempt(const std::exception_ptr &failure, bool committing, SaleOutcome &out)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Refusal &r) {
        out.status = r.status;
        out.message = r.message;
    } catch (const fb::RetryableError &) {
        // another till changed the same rows (stock of an article, a card's
        // points), or a deadlock, or a lock held past the time-out
        out.message = kSaleNotRecorded + QStringLiteral("\rUne autre caisse modifie les mêmes articles en ce moment : "
                                                        "veuillez valider à nouveau.");
        return true;
    } catch (const fb::CommitInDoubt &) {
        // The one case where the sale may be recorded all the same: the
        // connection went while the commit was on its way.
        connectionLost_ = true;
        inDoubt_ = true;
        out.status = SaleOutcome::InDoubt;
        out.idFact = idFact_;
        out.message = SaleInDoubtMessage(idFact_, false);
    } catch (const fb::ConnectionLost &) {
        connectionLost_ = true;
        out.message = kSaleNotRecorded + kConnectionLostReason;
    } catch (const fb::Error &e) {
        out.message = committing ? kCommitFailedMessage
                                 : kSaleNotRecorded + QStringLiteral("\rErreur de la base de données : ") +
                                       (e.message().isEmpty() ? QString::fromLocal8Bit(e.what()) : e.message());
    } catch (const MoneyOverflow &) {
        out.message = kSaleNotRecorded + QStringLiteral("\rLe montant dépasse la capacité de calcul !");
    }
    return false;
}

void SaleRecorder::writeSale(const std::vector<SaleLine> &lines, const SalePayment &payment, SaleOutcome &out)
{
    fb::Connection &db = dm_.connection();
    // A number from the generator is never given back; a sale played again keeps it.
    if (idFact_ < 0)
        idFact_ = dm_.NextGeneratorValue(sale_sql::kGenerator);
    const QDateTime now = clock_.now();
    const QDate day = now.date();
    const QTime time(now.time().hour(), now.time().minute(), now.time().second());
    out.at = QDateTime(day, time);
    lastAt_ = out.at;

    const PaymentSplit split = SplitPayment(payment.due, payment.discount, payment.cheque, payment.chequeRef);
    auto h = db.cached(sale_sql::kInsertHeader);
    h.setInt(QStringLiteral("ID_FACT"), idFact_);
    h.setString(QStringLiteral("ID_CAISSE"), idCaisse_);
    h.setInt(QStringLiteral("ID_VENDOR"), identity_.idVendor);
    h.setDate(QStringLiteral("DFACT"), day);
    h.setString(QStringLiteral("ID_CLIENT"), QString::number(payment.customerId));
    h.setTime(QStringLiteral("HFACT"), time);
    h.setString(QStringLiteral("NO_CHQ"), split.noChq);
    h.setMoney(QStringLiteral("MT_REM"), split.mtRem);
    h.setMoney(QStringLiteral("MT_CHQ"), split.mtChq);
    h.setMoney(QStringLiteral("MT_ESP"), split.mtEsp);
    h.setString(QStringLiteral("ORIGINE"), QStringLiteral("0"));
    // After a server crash the generator can lag behind the tickets recorded
    // before it: a number already taken is skipped, never reused.
    for (int tries = 1;; ++tries) {
        try {
            h.execute();
            break;
        } catch (const fb::ConstraintViolation &e) {
            if (tries >= 1000 || !e.message().contains(QStringLiteral("PK_FENT_CS")))
                throw;
            idFact_ = dm_.NextGeneratorValue(sale_sql::kGenerator);
            h.setInt(QStringLiteral("ID_FACT"), idFact_);
        }
    }

    // The stock triggers lock the rows of FART: take them in article order,
    // whatever the order of the ticket, so that two tills selling the same
    // articles wait for each other instead of deadlocking (a deadlock is only
    // found after seconds). Each line keeps its number.
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lines[a].idArt < lines[b].idArt; });
    auto d = db.cached(sale_sql::kInsertLine);
    for (const size_t i : order) {
        const SaleLine &l = lines[i];
        d.setInt(QStringLiteral("ID_FACT"), idFact_);
        d.setInt(QStringLiteral("NUM"), qint64(i) + 1);
        d.setInt(QStringLiteral("ID_ART"), l.idArt);
        d.setMoney(QStringLiteral("QTE"), l.quantity);
        d.setMoney(QStringLiteral("P_UNIT"), l.unitPrice);
        d.setMoney(QStringLiteral("P_HA"), l.purchasePrice);
        d.setInt(QStringLiteral("PROMO"), l.promo ? 1 : 0);
        d.execute();
    }
    // A line whose article was deleted while the ticket was open is recorded
    // all the same: the customer is waiting, and the receipt's join copes.
    if (payment.customerId <= 0)
        return;
    const int client = payment.customerId;
    if (payment.discount > Money()) {
        if (idBonus_ < 0)
            idBonus_ = dm_.NextGeneratorValue(QStringLiteral("GEN_ID_BONUS"));
        auto b = db.cached(kInsertBonus);
        b.setInt(QStringLiteral("ID_BONUS"), idBonus_);
        b.setInt(QStringLiteral("ID_FACT"), idFact_);
        b.setInt(QStringLiteral("ID_CLIENT"), client);
        b.setInt(QStringLiteral("ID_VENDOR"), identity_.idVendor);
        b.setMoney(QStringLiteral("MONTANT"), payment.discount);
        b.setDate(QStringLiteral("DATE_FACT"), day);
        b.setTime(QStringLiteral("TIME_FACT"), time);
        b.execute();
        // a bonus without points behind it would be given away
        bool spent = payment.bonusPoints > Money();
        if (spent) {
            auto s = db.cached(kSpendPoints);
            s.setMoney(QStringLiteral("SPENT"), payment.bonusPoints);
            s.setInt(QStringLiteral("ID_CLIENT"), client);
            s.execute();
            spent = s.affectedRows() > 0;
        }
        if (!spent)
            throw Refusal{SaleOutcome::BonusSpent,
                          QStringLiteral("Les points de fidélité de ce client ont déjà été utilisés sur une autre "
                                         "caisse : la remise est retirée du ticket.\rVérifiez le règlement et "
                                         "validez à nouveau.")};
    }

    const Money earned = PointsForTakings(payment.due, rules_.caPoint);
    if (earned > Money()) {
        auto e = db.cached(kEarnPoints);
        e.setMoney(QStringLiteral("EARNED"), earned);
        e.setInt(QStringLiteral("ID_CLIENT"), client);
        e.execute();
    }
    auto r = db.cached(kReadPoints);
    r.setInt(QStringLiteral("ID_CLIENT"), client);
    if (r.executeAndFetch()) {
        out.customerPoints = r.getMoney(QStringLiteral("NB_POINT"));
        r.close();
    }
    if (earned > Money() && out.customerPoints.isNegative()) {
        out.customerPoints = rebuildPoints(client);
        auto w = db.cached(kStorePoints);
        w.setMoney(QStringLiteral("NB_POINT"), out.customerPoints);
        w.setInt(QStringLiteral("ID_CLIENT"), client);
        w.execute();
    }
}

// Points of the takings since the customer's latest bonus (all tickets when
// there was none).
Money SaleRecorder::rebuildPoints(int idClient)
{
    fb::Connection &db = dm_.connection();
    const QString client = QString::number(idClient);
    auto last = db.cached(kLastDiscount);
    last.setString(QStringLiteral("ID_CLIENT"), client);
    QDate since(1900, 1, 1);
    if (last.executeAndFetch()) {
        if (!last.isNull(QStringLiteral("DFACT")))
            since = last.getDate(QStringLiteral("DFACT"));
        last.close();
    }
    auto sum = db.cached(kTakingsSince);
    sum.setString(QStringLiteral("ID_CLIENT"), client);
    sum.setDate(QStringLiteral("DFACT"), since);
    Money total;
    if (sum.executeAndFetch()) {
        total = sum.getMoney(QStringLiteral("TOTAL"));
        sum.close();
    }
    return PointsForTakings(total, rules_.caPoint);
}

bool ApplyCategoryPrices(ArticleLookup &lookup, Ticket &ticket, Money remTilo)
{
    bool changed = false;
    for (int i = 0; i < ticket.lineCount(); ++i) {
        TicketLine &l = ticket.line(i);
        if (l.promo)
            continue; // at the till a promotion replaces the category price too
        const auto art = lookup.byId(l.idArt);
        if (!art)
            continue;
        const Money band = lookup.alternativePrice(l.idArt, l.quantity);
        const Money base = band.isZero() ? art->price : band;
        if (base.isZero())
            continue; // no price in the customer's column: never give the article away
        Money unit = PriceWithVat(base, art->tva);
        if (remTilo > Money())
            unit = DiscountedUnitPrice(unit, remTilo);
        if (unit == l.unitPrice)
            continue;
        l.unitPrice = unit;
        l.recomputeTotal();
        changed = true;
    }
    return changed;
}
