/*
 * TicketBook reads, checks, writes and deletes till tickets (FENT_CS headers with FDET_CS lines)
 * for one business year and till code, on the data module's connection. Reads run in a
 * ReadTransaction of their own. Writes first check the write right and ask the user through
 * message windows, then run inside a UnitOfWork finished by CommitOrRestore. They call
 * MoveTicketPoints with the takings read before and after the change. Free functions total a list
 * of lines and build receipt values from a recorded ticket.
 */
#include "documents/tickets.h"

#include "checkout/receipts.h"
#include "db/dm.h"
#include "db/firebird/fb.h"
#include "documents/document_lines.h"
#include "global/messages.h"
#include "global/regional.h"
#include "global/text_helpers.h"
#include "platform/server_clock.h"
#include "users/rights.h"

namespace {

// Shorthand that wraps each UTF-16 literal below in a QString.
QString S(const char16_t *t)
{
    return QString::fromUtf16(t);
}

} // namespace

// Each line is truncated before the sum: two lines of 3 × 1.255 give 3.76 + 3.76 = 7.52, not the
// 7.53 a truncated grand total would give.
Money TicketDetailTotal(const std::vector<TicketDetailLine> &lines)
{
    Money total;
    for (const TicketDetailLine &l : lines)
        total += TruncateDecimals(2, l.qte * l.pUnit);
    return total;
}

// The write right is read once here, so a change of rights during the object's life is not seen.
TicketBook::TicketBook(TDM &dm, const Identity &identity, const ServerClock &clock, int businessYear, QString tillCode)
    : dm_(dm), identity_(identity), clock_(clock), year_(businessYear), tillCode_(std::move(tillCode)),
      canWrite_(VendorCanWrite(dm, identity, kTicketsRight))
{
}

// save, remove and removeLine call this before anything else.
void TicketBook::requireWrite() const
{
    if (!canWrite_)
        DenyWrite();
}

// Returns nullopt when no header matches. The customer name is looked up only when ID_CLIENT
// parses as an integer, and the vendor name only when ID_VENDOR is not null, which is stored as
// -1; the vendor's names are joined by two spaces.
std::optional<TicketHeader> TicketBook::load(int idFact)
{
    // reading transactions of their own: opening a ticket holds nothing back
    fb::ReadTransaction tx(dm_.connection());
    auto st = tx.prepare(S(u"SELECT * FROM FENT_CS WHERE ID_FACT=:ID_FACT"));
    st->setInt(S(u"ID_FACT"), idFact);
    if (!st->executeAndFetch(tx))
        return std::nullopt;
    TicketHeader h;
    h.idFact = int(st->getInt(S(u"ID_FACT")));
    h.dFact = st->getDate(S(u"DFACT"));
    h.hFact = st->getTime(S(u"HFACT"));
    h.idClient = st->getString(S(u"ID_CLIENT")).trimmed();
    h.noChq = st->getString(S(u"NO_CHQ")).trimmed();
    h.mtChq = st->getMoney(S(u"MT_CHQ"));
    h.mtEsp = st->getMoney(S(u"MT_ESP"));
    h.mtRem = st->getMoney(S(u"MT_REM"));
    h.idCaisse = st->getString(S(u"ID_CAISSE")).trimmed();
    h.idVendor = st->isNull(S(u"ID_VENDOR")) ? -1 : int(st->getInt(S(u"ID_VENDOR")));
    st->close();
    bool isNumber = false;
    const int client = h.idClient.toInt(&isNumber);
    if (isNumber) {
        auto c = tx.prepare(S(u"SELECT NOM FROM FCL WHERE ID_CLIENT=:ID_CLIENT"));
        c->setInt(S(u"ID_CLIENT"), client);
        if (c->executeAndFetch(tx)) {
            h.customerName = c->getString(0).trimmed();
            c->close();
        }
    }
    if (h.idVendor >= 0) {
        auto v = tx.prepare(S(u"SELECT NOM, PRENOM FROM T_VENDORS WHERE ID_VENDOR=:ID_VENDOR"));
        v->setInt(S(u"ID_VENDOR"), h.idVendor);
        if (v->executeAndFetch(tx)) {
            h.vendorName = v->getString(0).trimmed() + S(u"  ") + v->getString(1).trimmed();
            v->close();
        }
    }
    return h;
}

// The LEFT JOIN keeps lines whose article is missing. amount is left untruncated here, unlike in
// TicketDetailTotal.
std::vector<TicketDetailLine> TicketBook::lines(int idFact)
{
    fb::ReadTransaction tx(dm_.connection());
    auto st = tx.prepare(S(u"SELECT D.NUM, D.ID_ART, A.CODE_B, A.DESIG, D.QTE, D.P_UNIT, A.QT_ST, A.STK_AL "
                           u"FROM FDET_CS D LEFT JOIN FART A ON A.ID_ART = D.ID_ART "
                           u"WHERE D.ID_FACT=:ID_FACT ORDER BY D.NUM, D.ID_ART"));
    st->setInt(S(u"ID_FACT"), idFact);
    st->execute(tx);
    std::vector<TicketDetailLine> out;
    while (st->next()) {
        TicketDetailLine l;
        l.num = int(st->getInt(0));
        l.idArt = int(st->getInt(1));
        l.codeB = st->getString(2).trimmed();
        l.desig = st->getString(3).trimmed();
        l.qte = st->getMoney(4);
        l.pUnit = st->getMoney(5);
        l.amount = l.qte * l.pUnit;
        l.qtSt = st->getMoney(6);
        l.stkAl = st->getMoney(7);
        out.push_back(std::move(l));
    }
    return out;
}

// The checks run in a fixed order: date valid, date in the business year, stored lines equal to
// notes plus cheque, number and date consistent, customer code present, then a final confirmation.
// A refusal shows a warning and names the field to focus.
TicketSave TicketBook::save(const TicketInput &in, int idFact)
{
    requireWrite();
    TicketSave r;
    r.idFact = idFact;
    auto refuse = [&](const QString &message, TicketField field) {
        ShowMessageWindow(message, mkWarning, mbOKOnly);
        r.outcome = TicketSave::Refused;
        r.field = field;
        return r;
    };
    const QDate date = ParseDate(in.date.trimmed());
    if (!date.isValid())
        return refuse(S(u"La date du ticket est invalide !"), TicketField::Date);
    if (date.year() != year_)
        return refuse(S(u"La date du ticket ne correspond pas à l'exercice en cours !"), TicketField::Date);
    const bool insert = idFact < 0;
    fb::Connection &db = dm_.connection();
    const Money total = insert ? Money() : DocumentLinesTotal(db, S(u"FDET_CS"), idFact);
    // Commits on the connection right after the read, before any message window is shown.
    db.commit();
    // For an insert the total is zero, so notes plus cheque must be zero; for a change, lines
    // totalling 45.00 pass with 40 notes and 5 cheque.
    if (total != in.mtEsp + in.mtChq)
        return refuse(S(u"Le total (Espèces + Chèque) est différent du total ticket !"), TicketField::Notes);
    if (!insert) {
        // A clash is an older ticket number with a later date; the user may still go on, and
        // answering No returns Declined on the number field.
        const std::optional<SequenceClash> clash = sequenceClash(idFact, date);
        db.commit();
        if (clash) {
            const QString q = S(u"Incompatibilité entre le No du ticket et sa Date !\r\rTicket actuel No : ") +
                              QString::number(idFact) + S(u", Datée du : ") + in.date.trimmed() + u'\r' +
                              S(u"Ticket existant No : ") + QString::number(clash->idFact) + S(u",  Datée du : ") +
                              FormatDate(clash->date) + u'\r' + S(u"Continuer ?");
            if (ShowMessageWindow(q, mkConfirmation, mbYesNo) != mrYes) {
                r.outcome = TicketSave::Declined;
                r.field = TicketField::Number;
                return r;
            }
        }
    }
    const QString idClient = in.idClient.trimmed();
    if (idClient.isEmpty())
        return refuse(S(u"Le code client est manquant !"), TicketField::Customer);
    if (ShowMessageWindow(S(u"Enregistrer le ticket ?"), mkConfirmation, mbYesNo) != mrYes) {
        r.outcome = TicketSave::Declined;
        return r;
    }
    ApplyRegionalFormats();

    fb::UnitOfWork work(db);
    // The takings before the change are read inside the same unit of work; an insert has none.
    const std::optional<TicketTakings> before = insert ? std::nullopt : ReadTicketTakings(db, idFact);
    const int id = insert ? int(dm_.NextGeneratorValue(S(u"GEN_ID_FENT_CS"))) : idFact;
    // An insert sets MT_REM to 0 and ORIGINE to '1'. An update leaves the date, time, till and
    // vendor unchanged and turns a null MT_REM into 0.
    auto st = db.prepare(
        insert ? S(u"INSERT INTO FENT_CS (ID_FACT, ID_CAISSE, ID_VENDOR, DFACT, ID_CLIENT, HFACT, NO_CHQ, MT_CHQ, "
                   u"MT_ESP, MT_REM, ORIGINE) VALUES (:ID_FACT, :ID_CAISSE, :ID_VENDOR, :DFACT, :ID_CLIENT, :HFACT, "
                   u":NO_CHQ, :MT_CHQ, :MT_ESP, 0, '1')")
               : S(u"UPDATE FENT_CS SET ID_CLIENT=:ID_CLIENT, NO_CHQ=:NO_CHQ, MT_CHQ=:MT_CHQ, MT_ESP=:MT_ESP, "
                   u"MT_REM=COALESCE(MT_REM, 0) "
                   u"WHERE ID_FACT=:ID_FACT"));
    st->setInt(S(u"ID_FACT"), id)
        .setString(S(u"ID_CLIENT"), idClient)
        .setString(S(u"NO_CHQ"), in.noChq.trimmed())
        .setMoney(S(u"MT_CHQ"), in.mtChq)
        .setMoney(S(u"MT_ESP"), in.mtEsp);
    if (insert)
        st->setString(S(u"ID_CAISSE"), tillCode_)
            .setInt(S(u"ID_VENDOR"), identity_.idVendor)
            .setDate(S(u"DFACT"), date)
            .setTime(S(u"HFACT"), clock_.now().time());
    st->execute();
    // No row updated means the ticket is gone, and Failed is returned before any commit.
    if (!insert && st->affectedRows() == 0) {
        ShowMessageWindow(kTicketNotFound, mkWarning, mbOKOnly);
        r.outcome = TicketSave::Failed;
        return r;
    }
    // The points move inside the same unit of work as the header write, so both are committed or
    // restored together.
    MoveTicketPoints(db, before, ReadTicketTakings(db, id));
    if (!dm_.CommitOrRestore(work)) {
        r.outcome = TicketSave::Failed;
        return r;
    }
    r.outcome = TicketSave::Saved;
    r.idFact = id;
    return r;
}

// Two confirmations are needed. The takings are read before the delete, the lines are deleted
// before the header, and MoveTicketPoints is given nullopt as the takings after.
bool TicketBook::remove(int idFact)
{
    requireWrite();
    if (ShowMessageWindow(S(u"Etes-vous sûr de vouloir supprimer ce ticket ?"), mkWarning, mbYesNo) != mrYes)
        return false;
    if (ShowMessageWindow(S(u"Confirmer la suppression définitive de ce ticket ?"), mkConfirmation, mbYesNo) != mrYes)
        return false;
    fb::Connection &db = dm_.connection();
    fb::UnitOfWork work(db);
    const std::optional<TicketTakings> before = ReadTicketTakings(db, idFact);
    for (const char16_t *sql :
         {u"DELETE FROM FDET_CS WHERE ID_FACT=:ID_FACT", u"DELETE FROM FENT_CS WHERE ID_FACT=:ID_FACT"}) {
        auto st = db.prepare(S(sql));
        st->setInt(S(u"ID_FACT"), idFact);
        st->execute();
    }
    MoveTicketPoints(db, before, std::nullopt);
    return dm_.CommitOrRestore(work);
}

bool TicketBook::removeLine(int idFact, int num)
{
    requireWrite();
    if (ShowMessageWindow(S(u"Etes-vous sûr de vouloir supprimer cette ligne ?"), mkConfirmation, mbYesNo) != mrYes)
        return false;
    // The line is removed through DocumentLines in the ticket's context, which also owns its own
    // commit.
    return DocumentLines(dm_, DocumentContext::ticket(idFact)).remove(num);
}

// Sums notes plus cheque over the customer's tickets up to and including the date, across all
// years; the result stays a default Money when no row is fetched.
Money TicketBook::turnover(const QString &idClient, const QDate &date)
{
    // a reading transaction of its own: a sum over years of tickets holds nothing back
    fb::ReadTransaction tx(dm_.connection());
    auto st = tx.prepare(S(u"SELECT SUM(MT_ESP + MT_CHQ) AS MT_CA FROM FENT_CS WHERE ID_CLIENT=:ID_CLIENT AND DFACT "
                           u"<=:DATE_D "));
    st->setString(S(u"ID_CLIENT"), idClient).setDate(S(u"DATE_D"), date);
    Money sum;
    if (st->executeAndFetch(tx)) {
        sum = st->getMoney(0);
        st->close();
    }
    return sum;
}

// Returns only the first row found: for ticket 120, an earlier ticket 118 dated after 120's date
// is returned.
std::optional<TicketBook::SequenceClash> TicketBook::sequenceClash(int idFact, const QDate &date)
{
    fb::ReadTransaction tx(dm_.connection());
    auto st = tx.prepare(S(u"SELECT ID_FACT, DFACT FROM FENT_CS WHERE ID_FACT<:ID_FACT AND DFACT>:DFACT"));
    st->setInt(S(u"ID_FACT"), idFact).setDate(S(u"DFACT"), date);
    if (!st->executeAndFetch(tx))
        return std::nullopt;
    SequenceClash c{int(st->getInt(0)), st->getDate(1)};
    st->close();
    return c;
}

QString TicketBook::turnoverMessage(const QString &dateText, Money sum)
{
    return S(u"Le chiffre d'affaire du client, au ") + dateText + S(u", est de : ") + sum.format(2);
}

// Returns nullopt when no recorded ticket is found. The vendor and till are replaced with the
// current identity's and till code rather than the ticket's own.
std::optional<ReceiptValues> TicketReceiptValues(fb::Connection &db, int idFact, const Identity &identity,
                                                 const QString &tillCode)
{
    const std::optional<RecordedTicket> ticket = ReadRecordedTicket(db, idFact);
    if (!ticket)
        return std::nullopt;
    ReceiptValues v = ReceiptValuesOf(*ticket);
    v.idVendor = identity.idVendor;
    v.idCaisse = tillCode;
    return v;
}
