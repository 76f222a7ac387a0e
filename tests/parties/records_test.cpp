// The rules of a customer or supplier record on a real shop database: what a
// save stores or refuses, what may be deleted, and what another workstation
// holding the same row does to both.
#include "parties/party_records.h"

#include "global/messages.h"
#include "parties_fixture.h"

#include <QThread>

#include <map>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// The denial text the responder records when the vendor lacks the write right; the save that
// raises it then throws SilentAbort instead of returning, and deletion shows the same text before
// throwing.
const QString kDenied = QStringLiteral("Alerte de sécurité : Ecriture non autorisée !");

// One row of the table-driven save test: the kind and mode to save with, what is typed over the
// starting record, any extra setup, and what the save must return, show and leave in the table.
struct SaveCase {
    const char *name;
    // A function rather than a reference, so the static table can hold &Customers and &Suppliers;
    // the loop calls it once per case.
    const PartyKind &(*kind)();
    EditMode mode;
    int id;                                    // the party changed (Modify)
    // Applied with setValue over an empty record for Insert, or over the record read back for
    // Modify, so columns left out keep their stored values.
    std::map<QString, QString> typed;          // fields typed; the others empty (Insert) or as stored
    // Runs after seed and before the responder is cleared, so anything it shows is not counted
    // against the case.
    std::function<void(PartiesShop &)> before; // what the shop holds beyond the three parties
    PartySaveResult::Status status;
    QString message;                     // the one message shown; empty: none
    // For a saved insert these are read from the new row; for a refused Modify they are read from
    // the untouched row, to show nothing was written. A refused insert skips them.
    std::map<QString, QString> expected; // columns of the row written
};

// Customers 1 (card C-0001), 2 and 3 (no card); suppliers 1 and 2; every right.
void seed(PartiesShop &s)
{
    // One PartiesShop serves every case, so each case first empties both party tables and the
    // rights table; a read-only right added by an earlier case's setup is gone before the next one
    // runs.
    s.db.execAll({u"DELETE FROM FCL"_s, u"DELETE FROM FFR"_s, u"DELETE FROM T_SECUR_CS"_s});
    s.customer(1, QStringLiteral("BENALI AMINA"), QStringLiteral("C-0001"));
    s.customer(2, QStringLiteral("SAADI KARIM"));
    s.customer(3, QStringLiteral("HADDAD NADIA"));
    s.supplier(1, QStringLiteral("SARL ALPHA"));
    s.supplier(2, QStringLiteral("EURL BETA"));
    // Generators sit at the highest number seeded, so the next insert takes 4 for a customer and 3
    // for a supplier, as the first two cases expect.
    s.setGenerator(QStringLiteral("GEN_ID_CLIENT"), 3);
    s.setGenerator(QStringLiteral("GEN_ID_FOUR"), 2);
}

// Built once as a function-local static; none of its lambdas capture anything, so they stay valid
// for every call.
const std::vector<SaveCase> &saveCases()
{
    // Pointers to the kind functions, matching SaveCase::kind.
    const auto C = &Customers;
    const auto S = &Suppliers;
    const auto ins = EditMode::Insert;
    const auto mod = EditMode::Modify;
    const auto saved = PartySaveResult::Saved;
    const auto refused = PartySaveResult::Refused;
    // Setup for cases that need nothing beyond seed.
    const auto nothing = [](PartiesShop &) {};
    // Worked rules: a customer's NOM and CODE_B are trimmed and upper-cased while its ADR is kept
    // as typed, but a supplier's ADR is trimmed; a new customer gets NB_POINT 0.00 and ID_CAT -1;
    // only unaccented letters are upper-cased; " C-0001" is trimmed before the duplicate card
    // check; a generator at 32766 yields 32767 and one at 32767 is refused; a supplier generator
    // set back to 0 with 1 and 2 taken still yields 3; a 61-character address exceeds the
    // 60-character column.
    static const std::vector<SaveCase> cases = {
        {"a customer typed in lower case between spaces",
         C,
         ins,
         -1,
         {{u"NOM"_s, u"  dupont jean  "_s}, {u"CODE_B"_s, u"  C-0099 "_s}, {u"ADR"_s, u" 5 rue Didouche "_s}},
         nothing,
         saved,
         {},
         {{u"NOM"_s, u"DUPONT JEAN"_s},
          {u"CODE_B"_s, u"C-0099"_s},
          {u"ADR"_s, u" 5 rue Didouche "_s},
          {u"NB_POINT"_s, u"0.00"_s},
          {u"ID_CAT"_s, u"-1"_s},
          {u"ID_CLIENT"_s, u"4"_s}}},
        {"a supplier typed in lower case between spaces",
         S,
         ins,
         -1,
         {{u"NOM"_s, u"  sarl gamma "_s}, {u"ADR"_s, u"  zone industrielle  "_s}, {u"EMAIL"_s, u"a@b.dz"_s}},
         nothing,
         saved,
         {},
         {{u"NOM"_s, u"SARL GAMMA"_s},
          {u"ADR"_s, u"zone industrielle"_s},
          {u"EMAIL"_s, u"a@b.dz"_s},
          {u"ID_FOUR"_s, u"3"_s}}},
        {"accented letters stay as typed",
         C,
         ins,
         -1,
         {{u"NOM"_s, u"élodie à côté"_s}},
         nothing,
         saved,
         {},
         {{u"NOM"_s, u"éLODIE à CôTé"_s}}},
        {"accented letters stay as typed (supplier)",
         S,
         ins,
         -1,
         {{u"NOM"_s, u"café ölçü"_s}},
         nothing,
         saved,
         {},
         {{u"NOM"_s, u"CAFé öLçü"_s}}},
        {"an empty customer name",
         C,
         ins,
         -1,
         {{u"NOM"_s, u"   "_s}, {u"CODE_B"_s, u"X1"_s}},
         nothing,
         refused,
         u"Le nom du client est manquant !"_s,
         {}},
        {"an empty supplier name",
         S,
         mod,
         1,
         {{u"NOM"_s, u""_s}},
         nothing,
         refused,
         u"Le nom du fournisseur est manquant !"_s,
         {{u"NOM"_s, u"SARL ALPHA"_s}}},
        {"a card code another customer has",
         C,
         ins,
         -1,
         {{u"NOM"_s, u"Cherif"_s}, {u"CODE_B"_s, u" C-0001"_s}},
         nothing,
         refused,
         u"Ce code est déjà attribué !\r\rClient : BENALI AMINA"_s,
         {}},
        {"a card code another customer has, on a change",
         C,
         mod,
         2,
         {{u"NOM"_s, u"SAADI KARIM"_s}, {u"CODE_B"_s, u"C-0001"_s}},
         nothing,
         refused,
         u"Ce code est déjà attribué !\r\rClient : BENALI AMINA"_s,
         {{u"CODE_B"_s, u""_s}}},
        {"the customer's own code unchanged",
         C,
         mod,
         1,
         {{u"NOM"_s, u"benali amina"_s}, {u"CODE_B"_s, u"C-0001"_s}, {u"TEL"_s, u"0550 12 34 56"_s}},
         nothing,
         saved,
         {},
         {{u"CODE_B"_s, u"C-0001"_s}, {u"TEL"_s, u"0550 12 34 56"_s}, {u"NB_POINT"_s, u"12.00"_s}}},
        {"a third customer without code",
         C,
         ins,
         -1,
         {{u"NOM"_s, u"Ouali"_s}, {u"CODE_B"_s, u"  "_s}},
         nothing,
         saved,
         {},
         {{u"NOM"_s, u"OUALI"_s}, {u"CODE_B"_s, u""_s}}},
        {"the generator at 32 766 gives the last number",
         C,
         ins,
         -1,
         {{u"NOM"_s, u"Dernier"_s}},
         [](PartiesShop &s) { s.setGenerator(u"GEN_ID_CLIENT"_s, 32766); },
         saved,
         {},
         {{u"ID_CLIENT"_s, u"32767"_s}}},
        {"the generator at 32 767",
         C,
         ins,
         -1,
         {{u"NOM"_s, u"De trop"_s}},
         [](PartiesShop &s) { s.setGenerator(u"GEN_ID_CLIENT"_s, 32767); },
         refused,
         u"Le nombre maximal de clients (32 767) est atteint ! Création impossible."_s,
         {}},
        {"the generator at 32 767 (supplier)",
         S,
         ins,
         -1,
         {{u"NOM"_s, u"De trop"_s}},
         [](PartiesShop &s) { s.setGenerator(u"GEN_ID_FOUR"_s, 32767); },
         refused,
         u"Le nombre maximal de fournisseurs (32 767) est atteint ! Création impossible."_s,
         {}},
        {"a generator set back skips the numbers taken",
         S,
         ins,
         -1,
         {{u"NOM"_s, u"Delta"_s}},
         [](PartiesShop &s) { s.setGenerator(u"GEN_ID_FOUR"_s, 0); },
         saved,
         {},
         {{u"ID_FOUR"_s, u"3"_s}}},
        {"an address longer than its column",
         S,
         ins,
         -1,
         {{u"NOM"_s, u"Long"_s}, {u"ADR"_s, QString(61, u'x')}},
         nothing,
         refused,
         u"Le champ « Adresse » ne peut pas dépasser 60 caractères !"_s,
         {}},
        {"no write right (customer)",
         C,
         ins,
         -1,
         {{u"NOM"_s, u"Refusé"_s}},
         [](PartiesShop &s) { s.access(u"mnClient"_s, 1); },
         refused,
         kDenied,
         {}},
        {"no write right (supplier)",
         S,
         mod,
         2,
         {{u"NOM"_s, u"Refusé"_s}},
         [](PartiesShop &s) { s.access(u"mnFour"_s, 1); },
         refused,
         kDenied,
         {{u"NOM"_s, u"EURL BETA"_s}}},
    };
    // Each case reseeds the tables and generators it touches, so a case sees none of the rows or
    // rights a previous one left.
    return cases;
}

// A plain TEST with its own shop, connected once and reused by every case.
TEST(PartyRecordsTest, SavesWhatTheRulesAllowAndNothingElse)
{
    PartiesShop s;
    s.connect();
    for (const SaveCase &c : saveCases()) {
        SCOPED_TRACE(c.name);
        // The kind is fetched per case because the table stores functions, not references.
        const PartyKind &kind = c.kind();
        seed(s);
        c.before(s);
        // Cleared after setup so only the messages of the save itself are compared.
        s.responder.clear();
        const qint64 before = s.rows(kind);

        // A fresh PartyRecords per case, whose write right is read after the case's setup, so a
        // read-only right inserted by `before` is seen.
        PartyRecords records(*s.dm, s.identity, kind);
        records.readWriteRight();
        // Modify starts from the stored row so untyped columns are written back unchanged.
        PartyRecord r = c.mode == EditMode::Insert ? EmptyPartyRecord(kind) : *records.find(c.id);
        for (const auto &[column, value] : c.typed)
            r.setValue(kind, column, value);
        // Starts as Failed; the catch below only overwrites the status, so the message list is all
        // a denied save leaves behind.
        PartySaveResult result{PartySaveResult::Failed, {}};
        try {
            result = records.save(c.mode, r);
        } catch (const SilentAbort &) {
            result.status = PartySaveResult::Refused; // DenyWrite
        }

        EXPECT_EQ(result.status, c.status);
        // Exactly the one expected message, or none at all.
        EXPECT_EQ(s.responder.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        const bool wrote = c.status == PartySaveResult::Saved;
        // Only a saved insert adds a row; a saved Modify and every refusal leave the count as it
        // was.
        EXPECT_EQ(s.rows(kind), before + (wrote && c.mode == EditMode::Insert ? 1 : 0));
        // After a saved insert, save has filled r.id with the generated number; otherwise the
        // case's own id is checked.
        const int id = wrote ? r.id : c.id;
        // A refused insert has no row to read back.
        if (!wrote && c.mode == EditMode::Insert)
            continue;
        // Values are compared as the direct connection renders them, e.g. NB_POINT as 12.00.
        for (const auto &[column, value] : c.expected)
            EXPECT_EQ(s.stored(kind, id, column), value) << column.toStdString();
    }
}

// The row is inserted before connecting, so the data module reads it on first access.
TEST_F(PartiesTest, ASavedPartyIsReadBackAsStored)
{
    shop.customer(7, QStringLiteral("AMINA"), QStringLiteral("C-7"), QStringLiteral("Oran"), QStringLiteral("041"));
    shop.connect();
    PartyRecords records(*shop.dm, shop.identity, Customers());
    const auto r = records.find(7);
    ASSERT_TRUE(r);
    // The record's values come back in the order CODE_B, NOM, ADR, TEL.
    EXPECT_EQ(r->values, (QStringList{u"C-7"_s, u"AMINA"_s, u"Oran"_s, u"041"_s}));
    // A number with no row and the -1 used for "no party" both give an empty result.
    EXPECT_FALSE(records.find(8));
    EXPECT_FALSE(records.find(-1));
}

// ---- deletion ------------------------------------------------------------------------

struct Reference {
    // The table named in traces and expected from referencedBy.
    const char *table;
    const char16_t *insert; // %1: the party's number
};

// One row naming party 10 in each table that carries a customer's number.
const Reference kCustomerReferences[] = {
    {"FENT_CS", u"INSERT INTO FENT_CS (ID_FACT, ID_CLIENT) VALUES (501, '%1')"},
    {"T_BONUS", u"INSERT INTO T_BONUS (ID_BONUS, ID_FACT, ID_CLIENT, ID_VENDOR) VALUES (1, 1, %1, 1)"},
    {"FENT", u"INSERT INTO FENT (ID_FACT, ID_CLIENT, MP, AVOIR) VALUES (1, %1, 0, 0)"},
    {"FENT_L", u"INSERT INTO FENT_L (ID_FACT, NOFACT, ID_CLIENT) VALUES (1, '1', %1)"},
    {"FENT_P", u"INSERT INTO FENT_P (ID_FACT, NOFACT, ID_CLIENT, MP) VALUES (1, '1', %1, 0)"},
    {"FENT_PC", u"INSERT INTO FENT_PC (ID_FACT, NOFACT, ID_CLIENT) VALUES (1, '1', %1)"},
    {"FENT_C_CLT", u"INSERT INTO FENT_C_CLT (ID_FACT, NOFACT, ID_CLIENT) VALUES (1, '1', %1)"},
    {"FENT_AF", u"INSERT INTO FENT_AF (ID_FACT, NOFACT, ID_CLIENT, MP) VALUES (1, '1', %1, 0)"},
    {"FENT_EMB_CL", u"INSERT INTO FENT_EMB_CL (ID_FACT, ID_CLIENT) VALUES (1, %1)"},
    {"FVCR", u"INSERT INTO FVCR (ID_VCR, ID_CLIENT) VALUES (1, %1)"},
    {"PV_CLT", u"INSERT INTO PV_CLT (ID_CLIENT, ID_ART) VALUES (%1, 1)"},
    {"T_CA_CLIENT", u"INSERT INTO T_CA_CLIENT (ID_CLIENT) VALUES (%1)"},
    {"T_PARAMS", u"UPDATE T_PARAMS SET ID_CLIENT_DEF = %1"},
};
// The same for suppliers; the T_PARAMS entry sets the default supplier on the parameter row rather
// than inserting one.
const Reference kSupplierReferences[] = {
    {"FENT_H", u"INSERT INTO FENT_H (ID_FACT, NOFACT, ID_FOUR, MP, AVOIR) VALUES (1, '1', %1, 0, 0)"},
    {"FENT_C", u"INSERT INTO FENT_C (ID_FACT, NOFACT, ID_FOUR, ID_CHAUF) VALUES (1, '1', %1, 0)"},
    {"FENT_DP", u"INSERT INTO FENT_DP (ID_FACT, NOFACT, ID_FOUR) VALUES (1, '1', %1)"},
    {"FENT_AF_FR", u"INSERT INTO FENT_AF_FR (ID_FACT, NOFACT, ID_FOUR, MP) VALUES (1, '1', %1, 0)"},
    {"FENT_EMB_FR", u"INSERT INTO FENT_EMB_FR (ID_FACT, ID_FOUR, ANNEE) VALUES (1, %1, 2026)"},
    {"FVFR", u"INSERT INTO FVFR (ID_VFR, ID_FOUR) VALUES (1, %1)"},
    {"T_PARAMS", u"UPDATE T_PARAMS SET ID_FOUR_DEF = %1"},
};

// One parameter row with every listed column at zero; the T_PARAMS references are UPDATEs and need
// it to exist.
const char16_t *kParamsRow =
    u"INSERT INTO T_PARAMS (FMT_NO_FACT, FACT_BY_FACT, ENTETE, NO_BON, NORD_BON, USE_PACK, USE_MAJ, "
    u"USE_BON_CAISSE, PRINT_PACK, PRINT_PU, PRINT_DESIG, PRINT_OLD_SOLDE, DISPLAY_QT_ST, MODIF_DESIG, MODIF_TICKET, "
    u"DEFAULT_MP, DEC_STK, DEC_CRD_MAX, SAISIE_RAPIDE) VALUES (0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
    u"0)";

// Checks each reference on its own: one row naming party 10, the lookup, a refused removal from
// both the list and the form, then that table emptied before the next reference.
template <size_t N> void expectEveryReferenceRefuses(PartiesShop &s, const PartyKind &kind, const Reference (&refs)[N])
{
    PartyRecords records(*s.dm, s.identity, kind);
    records.readWriteRight();
    for (const Reference &ref : refs) {
        SCOPED_TRACE(ref.table);
        // party 10 named by this table only; party 11 by the same table with another number
        s.db.exec(QString::fromUtf16(ref.insert).arg(10));
        // The lookup returns the name of the first table that names the party.
        EXPECT_EQ(records.referencedBy(10), QString::fromLatin1(ref.table));
        // Party 11 is named by nothing, so the lookup matches on the number, not merely on the
        // table having rows.
        EXPECT_EQ(records.referencedBy(11), QString());
        // Both entry points refuse, each with its own message from the kind.
        for (const auto from : {PartyRecords::From::List, PartyRecords::From::Form}) {
            s.responder.clear();
            EXPECT_EQ(records.remove(10, from), PartyRecords::DeleteResult::Refused);
            EXPECT_EQ(s.responder.texts(),
                      QStringList{from == PartyRecords::From::List ? kind.listRefusal : kind.formRefusal});
        }
        // Neither attempt removed the row.
        EXPECT_EQ(s.rows(kind, kind.idColumn + u"=10"_s), 1);
        // Emptying the whole table drops the reference; for T_PARAMS it drops the parameter row as
        // well, so it is put back for the next kind.
        s.db.exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(ref.table)));
        if (QByteArray(ref.table) == "T_PARAMS")
            s.db.exec(QString::fromUtf16(kParamsRow));
    }
}

TEST_F(PartiesTest, APartyNamedByAnyDocumentOrSettingIsKept)
{
    // The parameter row must exist before the T_PARAMS references can update it.
    shop.db.exec(QString::fromUtf16(kParamsRow));
    shop.customer(10, QStringLiteral("REFERENCE"));
    shop.customer(11, QStringLiteral("AUTRE"));
    shop.supplier(10, QStringLiteral("REFERENCE"));
    shop.supplier(11, QStringLiteral("AUTRE"));
    shop.connect();
    expectEveryReferenceRefuses(shop, Customers(), kCustomerReferences);
    expectEveryReferenceRefuses(shop, Suppliers(), kSupplierReferences);
}

TEST_F(PartiesTest, APartyNamedByNothingGoesOnYesOnly)
{
    shop.db.exec(QString::fromUtf16(kParamsRow));
    shop.customer(10, QStringLiteral("LIBRE"));
    shop.customer(11, QStringLiteral("AUTRE"));
    shop.supplier(10, QStringLiteral("LIBRE"));
    // Customer 11 has a ticket, so only customer 10 is free to delete and 11 must survive.
    shop.db.exec(u"INSERT INTO FENT_CS (ID_FACT, ID_CLIENT) VALUES (1, '11')"_s);
    shop.connect();
    for (const PartyKind *kind : {&Customers(), &Suppliers()}) {
        SCOPED_TRACE(kind->table.toStdString());
        PartyRecords records(*shop.dm, shop.identity, *kind);
        records.readWriteRight();
        shop.responder.clear();
        // No keeps the party; since nothing names it, no refusal message follows the question.
        shop.responder.answer(mrNo);
        EXPECT_EQ(records.remove(10, PartyRecords::From::List), PartyRecords::DeleteResult::Kept);
        EXPECT_EQ(shop.rows(*kind, kind->idColumn + u"=10"_s), 1);
        // The same question is asked again from the form, and Yes removes the row.
        shop.responder.answer(mrYes);
        EXPECT_EQ(records.remove(10, PartyRecords::From::Form), PartyRecords::DeleteResult::Deleted);
        // One question per attempt, and nothing else was shown.
        EXPECT_EQ(shop.responder.texts(), (QStringList{kDeleteQuestion, kDeleteQuestion}));
        EXPECT_EQ(shop.rows(*kind, kind->idColumn + u"=10"_s), 0);
    }
    // Customer 11 was never asked about; customer 10 is gone.
    EXPECT_EQ(shop.rows(Customers()), 1); // the other customer stays
}

TEST_F(PartiesTest, DeletingWithoutTheWriteRightIsDenied)
{
    shop.customer(10, QStringLiteral("LIBRE"));
    // Level 1 is the read-only right.
    shop.access(QStringLiteral("mnClient"), 1);
    shop.connect();
    PartyRecords records(*shop.dm, shop.identity, Customers());
    records.readWriteRight();
    EXPECT_FALSE(records.canWrite());
    // The denial is shown, then SilentAbort propagates, so the caller gets no DeleteResult.
    EXPECT_THROW(records.remove(10, PartyRecords::From::List), SilentAbort);
    EXPECT_EQ(shop.responder.texts(), QStringList{kDenied});
    EXPECT_EQ(shop.rows(Customers()), 1);
}

// A ticket recorded at another till between the question and the answer: the
// second look, made once the row is held, finds it.
TEST_F(PartiesTest, ATicketRecordedWhileTheQuestionIsUpKeepsTheCustomer)
{
    shop.customer(10, QStringLiteral("CLIENT"));
    shop.connect();
    PartyRecords records(*shop.dm, shop.identity, Customers());
    records.readWriteRight();
    std::vector<QString> seen;
    // The handler returns the one it replaces, which is put back once the removal returns so later
    // messages reach the responder again.
    const MessageHandler previous = SetMessageHandler([&](const QString &text, MsgKind, MsgButtons) {
        seen.push_back(text);
        if (text == kDeleteQuestion) {
            shop.db.exec(u"INSERT INTO FENT_CS (ID_FACT, ID_CLIENT) VALUES (77, '10')"_s);
            // The ticket is committed by the other connection before Yes is returned, so it exists
            // when the removal proceeds.
            return int(mrYes);
        }
        return int(mrOk);
    });
    const auto result = records.remove(10, PartyRecords::From::List);
    SetMessageHandler(previous);
    // The removal is refused with the list message shown after the question, not deleted.
    EXPECT_EQ(result, PartyRecords::DeleteResult::Refused);
    EXPECT_EQ(seen, (std::vector<QString>{kDeleteQuestion, Customers().listRefusal}));
    EXPECT_EQ(shop.rows(Customers()), 1);
}

// Another till records a sale for the customer (its points change) and
// commits while the deletion waits for the row: nothing is deleted and the
// vendor is told why, in French.
TEST_F(PartiesTest, ASaleInProgressAtAnotherTillHoldsTheDeletionBack)
{
    shop.customer(10, QStringLiteral("CLIENT"));
    shop.connect();
    PartyRecords records(*shop.dm, shop.identity, Customers());
    records.readWriteRight();
    // execute leaves the direct connection's transaction open, so the ticket and the points change
    // are uncommitted and customer 10's row stays held by that connection.
    shop.db.c.execute(u"INSERT INTO FENT_CS (ID_FACT, ID_CLIENT) VALUES (78, '10')"_s);
    shop.db.c.execute(u"UPDATE FCL SET NB_POINT = NB_POINT + 5 WHERE ID_CLIENT = 10"_s);
    shop.responder.answer(mrYes);
    // Commits from another thread after 300 ms, releasing the row while the removal on this thread
    // is waiting for it.
    std::thread otherTill([&] {
        QThread::msleep(300);
        shop.db.c.commit();
    });
    const auto result = records.remove(10, PartyRecords::From::List);
    // Joined before checking, so the commit has surely happened.
    otherTill.join();
    EXPECT_EQ(result, PartyRecords::DeleteResult::Failed);
    EXPECT_EQ(shop.responder.texts(), (QStringList{kDeleteQuestion, Customers().lockedMessage}));
    // The 12 points seeded plus the other till's 5.
    EXPECT_EQ(shop.stored(Customers(), 10, u"NB_POINT"_s), u"17.00"_s); // the other till's change stands
    // once the sale is in, the customer is refused as any customer with tickets
    shop.responder.clear();
    // The ticket is now committed, so the ordinary reference check refuses.
    EXPECT_EQ(records.remove(10, PartyRecords::From::List), PartyRecords::DeleteResult::Refused);
    EXPECT_EQ(shop.responder.texts(), QStringList{Customers().listRefusal});
}

// A change saved over a party another workstation deleted meanwhile.
TEST_F(PartiesTest, AChangeToAPartyDeletedElsewhereIsReportedNotSaved)
{
    shop.customer(10, QStringLiteral("CLIENT"));
    shop.supplier(10, QStringLiteral("FOURNISSEUR"));
    shop.connect();
    for (const PartyKind *kind : {&Customers(), &Suppliers()}) {
        SCOPED_TRACE(kind->table.toStdString());
        PartyRecords records(*shop.dm, shop.identity, *kind);
        records.readWriteRight();
        PartyRecord r = *records.find(10);
        // The kind's own delete statement, its named parameter replaced by the literal 10, run on
        // the other connection; QString copies it because replace changes the string in place.
        shop.db.exec(QString(kind->deleteSql).replace(u':' + kind->idColumn, u"10"_s));
        r.setValue(*kind, u"NOM"_s, u"nouveau nom"_s);
        shop.responder.clear();
        // A Modify on a row that no longer exists fails rather than inserting it again.
        EXPECT_EQ(records.save(EditMode::Modify, r).status, PartySaveResult::Failed);
        EXPECT_EQ(shop.responder.texts(), QStringList{kind->goneMessage});
        // Party 10 was the only row of its kind, so the table is now empty.
        EXPECT_EQ(shop.rows(*kind), 0);
    }
}

} // namespace
