/*
 * Does the database work of purchase invoices in FENT_H and FDET_H. It numbers new invoices from a
 * Firebird sequence kept above the numbers already stored, loads a header with its supplier's
 * name, checks and writes a header, and finds or deletes invoices. The user is asked and warned
 * through ShowMessageWindow from here rather than from the editor. Writes run inside an
 * fb::UnitOfWork and finish through TDM::CommitOrRestore; reads are committed as soon as they are
 * done.
 */
#include "documents/purchases.h"

#include "db/dm.h"
#include "db/firebird/fb.h"
#include "global/messages.h"
#include "global/regional.h"
#include "global/text_helpers.h"
#include "platform/server_clock.h"

namespace {

QString S(const char16_t *t)
{
    return QString::fromUtf16(t);
}

// Invoice numbers are compared and stored in this trimmed, zero-padded form, as in the "00012" of
// the header comment.
QString padded(const QString &number)
{
    return PadLeft(number.trimmed(), u'0', 5);
}

// Any text that ParseDate does not turn into a valid date gives nullopt.
std::optional<QDate> readDate(const QString &text)
{
    const QDate d = ParseDate(text.trimmed());
    return d.isValid() ? std::optional(d) : std::nullopt;
}

} // namespace

PurchaseInvoices::PurchaseInvoices(TDM &dm, const ServerClock &clock, int businessYear, QString userName)
    : dm_(dm), clock_(clock), year_(businessYear), userName_(std::move(userName))
{
}

// The lookup is committed before the DDL runs. A new sequence is set to 0, so the first step of 1
// yields 1.
void PurchaseInvoices::ensureNumberGenerator()
{
    fb::Connection &db = dm_.connection();
    const auto found = db.value<qint64>(S(u"SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :NAME"),
                                        {{S(u"NAME"), kPurchaseNumberGenerator}});
    db.commit();
    if (found.value_or(0) > 0)
        return;
    db.execute(S(u"CREATE SEQUENCE ") + kPurchaseNumberGenerator + u';');
    db.execute(S(u"SET GENERATOR ") + kPurchaseNumberGenerator + S(u" TO 0;"));
    db.commit();
}

// GEN_ID returns the value after its step. Example: the sequence gives 8 and NextDocumentNumber
// gives 15, so the second GEN_ID steps by 7 and yields 15, which is then padded.
QString PurchaseInvoices::proposeNumber()
{
    ensureNumberGenerator();
    fb::Connection &db = dm_.connection();
    // every GEN_ID with a positive step gives a value no other till gets
    qint64 n = *db.value<qint64>(S(u"SELECT GEN_ID(") + kPurchaseNumberGenerator + S(u", 1) FROM RDB$DATABASE"));
    const qint64 floor = dm_.NextDocumentNumber(S(u"FENT_H"));
    if (n < floor)
        n = *db.value<qint64>(S(u"SELECT GEN_ID(") + kPurchaseNumberGenerator +
                                  S(u", CAST(:STEP AS BIGINT)) FROM RDB$DATABASE"),
                              {{S(u"STEP"), floor - n}});
    db.commit();
    return padded(QString::number(n));
}

// The LEFT JOIN keeps the invoice even when no FFR row matches its supplier. No FENT_H row gives
// nullopt.
std::optional<PurchaseHeader> PurchaseInvoices::load(int idFact)
{
    fb::Connection &db = dm_.connection();
    auto st = db.prepare(S(u"SELECT H.*, F.NOM FROM FENT_H H LEFT JOIN FFR F ON F.ID_FOUR = H.ID_FOUR "
                           u"WHERE H.ID_FACT=:ID_FACT"));
    st->setInt(S(u"ID_FACT"), idFact);
    if (!st->executeAndFetch())
        return std::nullopt;
    PurchaseHeader h;
    h.idFact = int(st->getInt(S(u"ID_FACT")));
    h.noFact = st->getString(S(u"NOFACT")).trimmed();
    h.dFact = st->getDate(S(u"DFACT"));
    h.hFact = st->getTime(S(u"HFACT"));
    h.noFactFour = st->getString(S(u"NOFACTFOUR")).trimmed();
    h.dFactFour = st->getDate(S(u"DFACTFOUR"));
    h.idFour = int(st->getInt(S(u"ID_FOUR")));
    h.supplierName = st->getString(S(u"NOM")).trimmed();
    h.mp = int(st->getInt(S(u"MP")));
    h.bnq = st->getString(S(u"BNQ")).trimmed();
    h.chq = st->getString(S(u"CHQ")).trimmed();
    h.nb = st->getString(S(u"NB")).trimmed();
    h.mtht = st->getMoney(S(u"MTHT"));
    st->close();
    return h;
}

// Excludes the invoice's own ID_FACT, so saving an invoice under its current number is not a
// clash.
bool PurchaseInvoices::numberTaken(const QString &noFact, int idFact)
{
    return dm_.connection()
               .value<qint64>(S(u"SELECT COUNT(*) FROM FENT_H WHERE NOFACT=:NOFACT AND ID_FACT<>:ID_FACT"),
                              {{S(u"NOFACT"), noFact}, {S(u"ID_FACT"), idFact}})
               .value_or(0) > 0;
}

// Checks run in a fixed order: number present, length, free, date valid, date in the business
// year, supplier date, number/date order, supplier code. Each refusal shows a warning and names
// the field to focus. Then the user confirms, and the write happens.
PurchaseSave PurchaseInvoices::save(const PurchaseInput &in, int idFact, Money total)
{
    PurchaseSave r;
    r.idFact = idFact;
    auto refuse = [&](const QString &message, PurchaseField field) {
        ShowMessageWindow(message, mkWarning, mbOKOnly);
        r.outcome = PurchaseSave::Refused;
        r.field = field;
        return r;
    };
    auto clash = [&] {
        // a number taken meanwhile: a new invoice gets a fresh one to save with
        if (idFact < 0)
            r.noFact = proposeNumber();
        return refuse(S(u"Ce N° de facture est déjà attribué !"), PurchaseField::Number);
    };
    fb::Connection &db = dm_.connection();
    if (in.noFact.trimmed().isEmpty())
        return refuse(S(u"le N° de facture est manquant !"), PurchaseField::Number);
    r.noFact = padded(in.noFact);
    // Applies to the padded form, so a number of seven characters or more is refused.
    if (r.noFact.size() > 6)
        return refuse(S(u"le N° de facture est trop long !"), PurchaseField::Number);
    if (numberTaken(r.noFact, idFact))
        return clash();
    const auto date = readDate(in.dFact);
    if (!date)
        return refuse(S(u"La date facture est invalide !"), PurchaseField::Date);
    // The invoice date must fall in the business year the object was built with.
    if (date->year() != year_)
        return refuse(S(u"La date facture ne correspond pas à l'exercice en cours !"), PurchaseField::Date);
    const QString noFactFour = in.noFactFour.trimmed();
    std::optional<QDate> dateFour;
    // An empty supplier date is allowed and is stored as NULL. A non-empty one must parse.
    if (!in.dFactFour.trimmed().isEmpty()) {
        dateFour = readDate(in.dFactFour);
        if (!dateFour)
            return refuse(S(u"La date facture fournisseur est invalide !"), PurchaseField::SupplierDate);
    }
    {
        // Looks for a stored invoice with a lower padded number but a later date. Example: saving
        // "00010" dated 3 March while "00008" is dated 5 March. Only the first such row is shown,
        // and the user may go on anyway.
        auto st = db.prepare(S(u"SELECT NOFACT, DFACT FROM FENT_H WHERE NOFACT<:NOFACT AND DFACT>:DFACT"));
        st->setString(S(u"NOFACT"), r.noFact).setDate(S(u"DFACT"), *date);
        if (st->executeAndFetch()) {
            const QString other = st->getString(0).trimmed();
            const QString otherDate = FormatDate(st->getDate(1));
            st->close();
            const QString q = S(u"Incompatibilité entre le No de Facture et sa Date !\r\rFacture actuelle No : ") +
                              r.noFact + S(u", Datée du : ") + FormatDate(*date) + u'\r' +
                              S(u"Facture existante No : ") + other + S(u",  Datée du : ") + otherDate + u'\r' +
                              S(u"Continuer ?");
            if (ShowMessageWindow(q, mkConfirmation, mbYesNo) != mrYes) {
                r.outcome = PurchaseSave::Declined;
                return r;
            }
        }
    }
    db.commit();
    bool isNumber = false;
    // A supplier code that is not an integer is refused with the same message as an empty one.
    const int idFour = in.idFour.trimmed().toInt(&isNumber);
    if (in.idFour.trimmed().isEmpty() || !isNumber)
        return refuse(S(u"Le code fournisseur est manquant !"), PurchaseField::Supplier);
    if (ShowMessageWindow(S(u"Enregistrer l'achat ?"), mkConfirmation, mbYesNo) != mrYes) {
        r.outcome = PurchaseSave::Declined;
        return r;
    }
    ApplyRegionalFormats();

    fb::UnitOfWork work(db);
    // checked again here: another till may have saved this number since
    if (numberTaken(r.noFact, idFact))
        return clash();
    const bool insert = idFact < 0;
    // A new invoice takes its ID_FACT from GEN_ID_FENT_H; an update keeps the id it was given.
    const int id = insert ? int(dm_.NextGeneratorValue(S(u"GEN_ID_FENT_H"))) : idFact;
    auto st = db.prepare(
        insert ? S(u"INSERT INTO FENT_H (ID_FACT, NOFACT, DFACT, HFACT, REMISE, ID_FOUR, ID_CHAUF, MP, BNQ, CHQ, NB, "
                   u"AVOIR, MTHT, MTTVA, MTREMISE, MTTMB, NOFACTFOUR, DFACTFOUR, DATEM, USERID) VALUES (:ID_FACT, "
                   u":NOFACT, :DFACT, :HFACT, 0, :ID_FOUR, -1, :MP, :BNQ, :CHQ, :NB, 0, :MTHT, 0, 0, 0, :NOFACTFOUR, "
                   u":DFACTFOUR, :DATEM, :USERID)")
               : S(u"UPDATE FENT_H SET NOFACT=:NOFACT, DFACT=:DFACT, HFACT=:HFACT, REMISE=0, ID_FOUR=:ID_FOUR, "
                   u"ID_CHAUF=-1, MP=:MP, BNQ=:BNQ, CHQ=:CHQ, NB=:NB, MTHT=:MTHT, MTTVA=0, MTREMISE=0, MTTMB=0, "
                   u"NOFACTFOUR=:NOFACTFOUR, DFACTFOUR=:DFACTFOUR, DATEM=:DATEM, USERID=:USERID WHERE "
                   u"ID_FACT=:ID_FACT"));
    // HFACT and DATEM come from the server clock at the moment of writing, and MTHT is the total
    // passed in by the caller.
    const QDateTime now = clock_.now();
    st->setInt(S(u"ID_FACT"), id)
        .setString(S(u"NOFACT"), r.noFact)
        .setDate(S(u"DFACT"), *date)
        .setTime(S(u"HFACT"), now.time())
        .setInt(S(u"ID_FOUR"), idFour)
        .setInt(S(u"MP"), in.mp)
        .setString(S(u"BNQ"), in.bnq)
        .setString(S(u"CHQ"), in.chq)
        .setString(S(u"NB"), in.nb)
        .setMoney(S(u"MTHT"), total)
        .setString(S(u"NOFACTFOUR"), noFactFour)
        .setDate(S(u"DATEM"), clock_.today())
        .setString(S(u"USERID"), userName_);
    if (dateFour)
        st->setDate(S(u"DFACTFOUR"), *dateFour);
    else
        st->setNull(S(u"DFACTFOUR"));
    st->execute();
    // When the commit fails, the outcome is Failed and idFact stays as it was passed in.
    if (!dm_.CommitOrRestore(work)) {
        r.outcome = PurchaseSave::Failed;
        return r;
    }
    r.outcome = PurchaseSave::Saved;
    r.idFact = id;
    return r;
}

// Both questions must be answered yes. The lines are deleted before the header, in the same unit
// of work.
bool PurchaseInvoices::remove(int idFact)
{
    if (ShowMessageWindow(S(u"Etes-vous sûr de vouloir supprimer cette facture ?"), mkWarning, mbYesNo) != mrYes)
        return false;
    if (ShowMessageWindow(S(u"Confirmer la suppression définitive de cette facture ?"), mkConfirmation, mbYesNo) !=
        mrYes)
        return false;
    fb::Connection &db = dm_.connection();
    fb::UnitOfWork work(db);
    for (const char16_t *sql :
         {u"DELETE FROM FDET_H WHERE ID_FACT=:ID_FACT", u"DELETE FROM FENT_H WHERE ID_FACT=:ID_FACT"}) {
        auto st = db.prepare(S(sql));
        st->setInt(S(u"ID_FACT"), idFact);
        st->execute();
    }
    return dm_.CommitOrRestore(work);
}

// The number is matched exactly as given, not padded. The supplier number is searched only when
// the purchase number is empty. A non-empty, non-numeric purchase number finds nothing. When
// numbers repeat, the lowest ID_FACT wins.
std::optional<int> PurchaseInvoices::find(const QString &noFact, const QString &noFactFour)
{
    fb::Connection &db = dm_.connection();
    std::optional<qint64> id;
    if (!noFact.isEmpty() && IsNumber(noFact))
        id = db.value<qint64>(S(u"SELECT MIN(ID_FACT) FROM FENT_H WHERE NOFACT=:NOFACT"), {{S(u"NOFACT"), noFact}});
    else if (noFact.isEmpty() && !noFactFour.trimmed().isEmpty())
        id = db.value<qint64>(S(u"SELECT MIN(ID_FACT) FROM FENT_H WHERE NOFACTFOUR=:NOFACTFOUR"),
                              {{S(u"NOFACTFOUR"), noFactFour.trimmed()}});
    db.commit();
    return id ? std::optional(int(*id)) : std::nullopt;
}
