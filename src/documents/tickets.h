#pragma once
// The till tickets (FENT_CS, FDET_CS) as the back-office ticket editor
// TFrmFact reads and corrects them, without its window. Every change of a
// recorded ticket is one unit of work ending in one commit: its lines, the
// notes amount kept in step, the stock through the line triggers and the
// customer's loyalty points moved by the difference the change makes.

#include "global/identity.h"
#include "global/money.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>
#include <vector>

class ServerClock;
class TDM;

inline const QString kTicketsRight = QStringLiteral("mnVentes");

struct TicketHeader {
    int idFact = -1;
    QDate dFact;
    QTime hFact;
    QString idClient; // as stored: text
    QString customerName;
    QString noChq;
    Money mtChq;
    Money mtEsp;
    Money mtRem;
    QString idCaisse;
    int idVendor = -1;
    QString vendorName; // NOM and PRENOM joined by two spaces
};

struct TicketDetailLine {
    int num = 0;
    int idArt = 0;
    QString codeB;
    QString desig;
    Money qte;
    Money pUnit;
    Money amount; // QTE x P_UNIT
    Money qtSt;
    Money stkAl;
};

// The header fields as typed in the editor.
struct TicketInput {
    QString date;
    QString idClient;
    QString noChq;
    Money mtChq;
    Money mtEsp;
};

// Which field a refusal puts the focus on.
enum class TicketField { None, Number, Date, Notes, Customer };

struct TicketSave {
    enum Outcome { Saved, Refused, Declined, Failed } outcome = Refused;
    TicketField field = TicketField::None;
    int idFact = -1;
};

// The sum of the lines, each QTE x P_UNIT truncated toward zero to two decimals.
Money TicketDetailTotal(const std::vector<TicketDetailLine> &lines);

class TicketBook {
public:
    // `tillCode` is this till's ID_CAISSE. The write right on "mnVentes" is read here, once.
    TicketBook(TDM &dm, const Identity &identity, const ServerClock &clock, int businessYear, QString tillCode);

    bool canWrite() const { return canWrite_; }
    // Every writing command asks first: without the right, DenyWrite (throws SilentAbort).
    void requireWrite() const;

    std::optional<TicketHeader> load(int idFact);
    std::vector<TicketDetailLine> lines(int idFact);

    // The checks of "Enregistrer" in their order with their questions, then
    // the header written and committed. `idFact` -1 inserts a new ticket,
    // dated as typed, its discount 0; a recorded ticket keeps its date.
    TicketSave save(const TicketInput &input, int idFact);
    // A ticket with a smaller number and a later date than `date`: the
    // question of the save's sequence check.
    struct SequenceClash {
        int idFact = 0;
        QDate date;
    };
    std::optional<SequenceClash> sequenceClash(int idFact, const QDate &date);
    // Asks twice, then deletes lines and header and takes back the points the
    // ticket earned, one commit. False when declined or failed.
    bool remove(int idFact);
    // Asks, then deletes line `num` and renumbers, one commit with the notes
    // amount and the points. False when declined or failed.
    bool removeLine(int idFact, int num);

    // SUM(MT_ESP + MT_CHQ) of the customer's tickets up to `date` (every year);
    // ID_CLIENT is compared as text, as stored.
    Money turnover(const QString &idClient, const QDate &date);
    static QString turnoverMessage(const QString &dateText, Money sum);

private:
    TDM &dm_;
    const Identity &identity_;
    const ServerClock &clock_;
    int year_;
    QString tillCode_;
    bool canWrite_ = false;
};

struct ReceiptValues;
namespace fb {
class Connection;
}
// The receipt of a recorded ticket reprinted from the editor: its lines and
// payment as recorded, its discount MT_REM (what it asks to pay is what the
// customer paid), with the logged-in vendor and this till. Nothing when the
// ticket is gone.
std::optional<ReceiptValues> TicketReceiptValues(fb::Connection &db, int idFact, const Identity &identity,
                                                 const QString &tillCode);

inline const QString kTicketNotFound = QStringLiteral("Ticket introuvable !");
