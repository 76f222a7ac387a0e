#pragma once
// Recording a sale: the ticket header FENT_CS, one FDET_CS row per line, the
// bonus used (T_BONUS) and the customer's points (FCL.NB_POINT), in one
// transaction. The stock follows through the triggers of FDET_CS.
//
// Nothing of a sale that fails is kept: every statement is rolled back and
// the caller gets the reason in French. A sale that collides with another
// till's (update conflict, deadlock) is played again a few times first.

#include "checkout/payment.h"
#include "counter/ticket.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <vector>

class ArticleLookup;
class ServerClock;
namespace fb {
class UnitOfWork;
}
class TDM;
struct Identity;

// One ticket line as FDET_CS records it.
struct SaleLine {
    int idArt = 0;
    Money quantity;
    Money unitPrice;
    Money purchasePrice;
    bool promo = false;
};
// The lines of a ticket in grid order: row 1 (the newest line) first.
std::vector<SaleLine> SaleLinesOf(const Ticket &ticket);

// What the payment window hands over.
struct SalePayment {
    Money due;      // amount due after the discount
    Money discount; // applied bonus, 0 when none
    Money cheque;   // as typed
    QString chequeRef;
    int customerId = -1;
    Money bonusPoints; // the points behind the applied bonus: spent with it
};

struct SaleOutcome {
    enum Status {
        Recorded,
        Failed,     // nothing written; `message` says why
        BonusSpent, // the customer's points were spent elsewhere meanwhile: nothing written
        InDoubt,    // the connection was lost during the commit: recorded under `idFact`, or not at all
    };
    Status status = Failed;
    qint64 idFact = -1;
    Money customerPoints; // as stored after the sale (customers only)
    QDateTime at;         // DFACT / HFACT
    QString message;
    int attempts = 0;

    bool recorded() const { return status == Recorded; }
};

// The statements of a sale without a customer (the benchmark's floor runs the same text).
namespace sale_sql {
inline const QString kGenerator = QStringLiteral("GEN_ID_FENT_CS");
inline const QString kInsertHeader = QStringLiteral(
    "INSERT INTO FENT_CS        (ID_FACT, ID_CAISSE, ID_VENDOR,         DFACT, ID_CLIENT, HFACT, NO_CHQ,        "
    "MT_REM, MT_CHQ, MT_ESP, ORIGINE) VALUES(:ID_FACT, :ID_CAISSE, :ID_VENDOR,        :DFACT, :ID_CLIENT, :HFACT, "
    ":NO_CHQ,        :MT_REM, :MT_CHQ, :MT_ESP, :ORIGINE ) ");
inline const QString kInsertLine = QStringLiteral(
    "INSERT INTO FDET_CS        (ID_FACT, NUM, ID_ART, QTE,         P_UNIT, P_HA, PROMO) VALUES(:ID_FACT, :NUM, "
    ":ID_ART, :QTE,        :P_UNIT, :P_HA, :PROMO) ");
} // namespace sale_sql

inline const QString kSaleNotRecorded = QStringLiteral("La vente n'a pas été enregistrée !");
inline const QString kConnectionLostReason = QStringLiteral(
    "\rLa connexion au serveur de base de données est perdue : vérifiez le réseau et le serveur, puis validez à "
    "nouveau.");

// What the vendor is told while a sale's commit is in doubt.
QString SaleInDoubtMessage(qint64 idFact, bool stillDisconnected);

class SaleRecorder {
public:
    SaleRecorder(TDM &dm, const Identity &identity, const ServerClock &clock, QString idCaisse, LoyaltyRules rules);
    virtual ~SaleRecorder() = default;

    static constexpr int kMaxAttempts = 4;

    // Records the sale. A sale of this recorder still in doubt is looked up
    // first: found, it is the outcome and nothing is written again.
    SaleOutcome RecordSale(const std::vector<SaleLine> &lines, const SalePayment &payment);
    // Looks up a sale whose commit was cut off (attaching again when the
    // connection was lost): Recorded when it reached the database, Failed
    // when it never did (nothing of it exists), InDoubt while the database
    // cannot be reached.
    SaleOutcome Settle(qint64 idFact, int customerId);

    // The number drawn for the sale in progress (-1 before the first attempt
    // and after a recorded sale): a failed sale validated again keeps it,
    // since nothing was recorded under it.
    qint64 ticketNumber() const { return idFact_; }
    bool inDoubt() const { return inDoubt_; }

protected:
    // The last step: commits the sale's scope. Tests replace it to see a
    // failing commit (a commit cut off throws fb::CommitInDoubt).
    virtual void commitSale(fb::UnitOfWork &sale);

private:
    // What a failed attempt at the sale means: `out` gets the outcome to
    // report (what was written is rolled back already); true when playing the
    // sale again may help. A failure that is no refusal and no database or
    // amount error is thrown on.
    bool failedAttempt(const std::exception_ptr &failure, bool committing, SaleOutcome &out);
    void writeSale(const std::vector<SaleLine> &lines, const SalePayment &payment, SaleOutcome &out);
    Money rebuildPoints(int idClient);
    void reattach();
    // After a lost connection or a commit in doubt, before anything else is
    // recorded: true when `out` is the outcome (the sale in doubt was found,
    // or the database still cannot be reached).
    bool settle(int customerId, SaleOutcome &out);

    TDM &dm_;
    const Identity &identity_;
    const ServerClock &clock_;
    QString idCaisse_;
    LoyaltyRules rules_;
    qint64 idFact_ = -1;
    qint64 idBonus_ = -1;
    bool connectionLost_ = false; // attach again before the next statement
    bool inDoubt_ = false;        // the commit of idFact_ was cut off
    QDateTime lastAt_;
};

// Category re-pricing of a customer's ticket, with the till's own rule: the
// quantity-band price, else the category column, plus VAT cut after two
// decimals, less the automatic discount. Promotion lines keep their price; a
// line whose article is gone or has no price in the column keeps its own.
// Returns true when a price changed.
bool ApplyCategoryPrices(ArticleLookup &lookup, Ticket &ticket, Money remTilo);
