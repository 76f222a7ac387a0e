// Purchase invoices without the window: numbers that two tills never share,
// the save checks in their order with their messages, deletion and search.

#include "documents/document_lines.h"
#include "documents/purchases.h"
#include "documents_fixture.h"

namespace {

using namespace Qt::StringLiterals;

// Each test starts from a connected shop that knows supplier 4, and from a PurchaseInvoices bound
// to one exercise year and to the user text that a save stamps into USERID.
class PurchaseInvoicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shop.connect();
        shop.supplier(4, u"SARL Amal"_s);
        // The year given here is the exercise that the "another year" case refuses, and the user
        // text is read back from FENT_H.USERID after a save.
        invoices = std::make_unique<PurchaseInvoices>(*shop.dm, shop.clock, 2026, u"SAMIA"_s);
    }
    // Builds the editor's input as typed, so numbers and supplier codes stay raw text; the
    // supplier date and supplier number keep their defaults unless a test sets them.
    PurchaseInput typed(const char *number, const char *date = "12/03/2026", const char *supplier = "4")
    {
        PurchaseInput in;
        in.noFact = QString::fromUtf8(number);
        in.dFact = QString::fromUtf8(date);
        in.idFour = QString::fromUtf8(supplier);
        return in;
    }
    DocumentsShop shop;
    std::unique_ptr<PurchaseInvoices> invoices;
};

// One save attempt: answers are queued replies, used in turn by the questions the save asks, and
// messages lists every text shown, in order.
struct SaveCase {
    const char *name;
    const char *number, *date, *supplierDate, *supplier;
    std::vector<int> answers;
    PurchaseSave::Outcome outcome;
    PurchaseField field;
    QStringList messages;
};

TEST_F(PurchaseInvoicesTest, SaveChecksRunInOrderWithTheirMessages)
{
    // This stored invoice 00005 is dated later than the date typed in the two sequence cases, so
    // number 7 with that earlier date raises the sequence question.
    shop.purchase(1, u"00005"_s, QDate(2026, 3, 10), 4, "0");
    // The current number appears padded, as 00007, which shows the padding is done before the
    // sequence check builds its text.
    const QString sequence =
        u"Incompatibilité entre le No de Facture et sa Date !\r\rFacture actuelle No : 00007, "
        "Datée du : 01/03/2026\rFacture existante No : 00005,  Datée du : 10/03/2026\rContinuer ?"_s;
    // The rows follow the check order: a missing number wins over a bad date, and a taken number
    // wins over a bad date too, because "5" is padded to 00005 before the lookup. Then come the
    // invoice date, its year, the supplier date, the sequence question, the supplier code and the
    // final confirmation.
    const SaveCase cases[] = {
        {"no number, bad date too",
         "  ",
         "xx",
         "",
         "",
         {},
         PurchaseSave::Refused,
         PurchaseField::Number,
         {u"le N° de facture est manquant !"_s}},
        {"a number taken",
         "5",
         "xx",
         "",
         "4",
         {},
         PurchaseSave::Refused,
         PurchaseField::Number,
         {u"Ce N° de facture est déjà attribué !"_s}},
        {"no such date",
         "7",
         "31/02/2026",
         "",
         "",
         {},
         PurchaseSave::Refused,
         PurchaseField::Date,
         {u"La date facture est invalide !"_s}},
        {"another year",
         "7",
         "31/12/2025",
         "",
         "4",
         {},
         PurchaseSave::Refused,
         PurchaseField::Date,
         {u"La date facture ne correspond pas à l'exercice en cours !"_s}},
        {"supplier date",
         "7",
         "12/03/2026",
         "31/02/2024",
         "",
         {},
         PurchaseSave::Refused,
         PurchaseField::SupplierDate,
         {u"La date facture fournisseur est invalide !"_s}},
        {"number and date out of sequence, stop",
         "7",
         "01/03/2026",
         "",
         "",
         {mrNo},
         PurchaseSave::Declined,
         PurchaseField::None,
         {sequence}},
        {"out of sequence, go on, no supplier",
         "7",
         "01/03/2026",
         "",
         " ",
         {mrYes},
         PurchaseSave::Refused,
         PurchaseField::Supplier,
         {sequence, u"Le code fournisseur est manquant !"_s}},
        {"not saved after all",
         "7",
         "12/03/2026",
         "",
         "4",
         {mrNo},
         PurchaseSave::Declined,
         PurchaseField::None,
         {u"Enregistrer l'achat ?"_s}},
    };
    for (const SaveCase &c : cases) {
        // Clearing the responder for each case keeps texts() to this case's messages and drops any
        // reply a case left unused.
        shop.responder.clear();
        for (int a : c.answers)
            shop.responder.answer(a);
        PurchaseInput in = typed(c.number, c.date, c.supplier);
        in.dFactFour = QString::fromUtf8(c.supplierDate);
        // -1 asks for a new invoice, and Money() is an empty total.
        const PurchaseSave r = invoices->save(in, -1, Money());
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_EQ(r.field, c.field) << c.name;
        EXPECT_EQ(shop.responder.texts(), c.messages) << c.name;
        // FENT_H still holds only the seeded 00005 after each case, including the two Declined
        // ones, so no refused or declined save writes a header.
        EXPECT_EQ(shop.db.count(u"FENT_H"_s), 1) << c.name;
    }
}

TEST_F(PurchaseInvoicesTest, ASavedInvoiceIsPaddedStampedAndItsNumberRefusedTwice)
{
    PurchaseInput in = typed("7");
    // The spaces around the supplier number are trimmed on save, and FA-2026/118 is read back
    // without them.
    in.noFactFour = u"  FA-2026/118 "_s;
    in.mp = 1;
    in.bnq = u"BNA"_s;
    const PurchaseSave r = invoices->save(in, -1, Money());
    ASSERT_EQ(r.outcome, PurchaseSave::Saved) << shop.responder.texts().join(u'|').toStdString();
    EXPECT_EQ(r.noFact, u"00007"_s);
    const auto h = invoices->load(r.idFact);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->noFact, u"00007"_s);
    EXPECT_EQ(h->noFactFour, u"FA-2026/118"_s);
    EXPECT_FALSE(h->dFactFour.isValid());
    EXPECT_EQ(h->supplierName, u"SARL Amal"_s);
    EXPECT_EQ(h->mp, 1);
    EXPECT_TRUE(shop.db.isNull(u"SELECT DFACTFOUR FROM FENT_H"_s));
    // DATEM is taken from the fixture clock, not from the typed invoice date.
    EXPECT_EQ(shop.db.c.value<QDate>(u"SELECT DATEM FROM FENT_H"_s), QDate(2026, 3, 14)) << "the server's day";
    EXPECT_EQ(shop.db.text(u"SELECT USERID FROM FENT_H"_s).trimmed(), u"SAMIA"_s);
    // A purchase header is stored with ID_CHAUF -1.
    EXPECT_EQ(shop.db.integer(u"SELECT ID_CHAUF FROM FENT_H"_s), -1);

    shop.responder.clear();
    // "00007" typed already padded is refused just like "7", because the check compares the padded
    // forms.
    const PurchaseSave again = invoices->save(typed("00007"), -1, Money());
    EXPECT_EQ(again.outcome, PurchaseSave::Refused);
    EXPECT_EQ(shop.responder.texts(), QStringList{u"Ce N° de facture est déjà attribué !"_s});
    // the invoice itself keeps its number when it is saved again
    shop.responder.clear();
    // Passing the invoice's own id leaves that invoice out of the taken-number check, so it can be
    // saved again under its number.
    EXPECT_EQ(invoices->save(typed("7"), r.idFact, Money()).outcome, PurchaseSave::Saved)
        << shop.responder.texts().join(u'|').toStdString();
}

TEST_F(PurchaseInvoicesTest, ProposalsComeFromTheGeneratorAndPassTheStoredNumbers)
{
    EXPECT_EQ(invoices->proposeNumber(), u"00001"_s) << "no purchase yet";
    // Nothing was saved between the two calls, yet the second proposal is 00002, so each proposal
    // uses up one generator value.
    EXPECT_EQ(invoices->proposeNumber(), u"00002"_s) << "a proposal is never given twice";
    // the back office numbered invoices up to 20 meanwhile
    shop.purchase(1, u"00020"_s, QDate(2026, 3, 1), 4, "0");
    // Once 00020 is stored the generator is passed: the next proposals are 00021 and then 00022.
    EXPECT_EQ(invoices->proposeNumber(), u"00021"_s);
    EXPECT_EQ(invoices->proposeNumber(), u"00022"_s);
}

TEST_F(PurchaseInvoicesTest, TwoTillsStartingAtOnceGetDifferentNumbers)
{
    // a second till on the same database, with its own connection
    Identity other = shop.identity;
    // A second data module opens its own connection on the same database file with the same
    // identity.
    TDM second(LocalValues(shop.file.path(), shop.file.folder()), other, u"TILO"_s);
    ASSERT_TRUE(second.ConnectDatabase());
    PurchaseInvoices secondInvoices(second, shop.clock, 2026, u"KARIM"_s);
    // Stored 00009 puts both tills above it, so the first proposal is 00010.
    shop.purchase(1, u"00009"_s, QDate(2026, 3, 1), 4, "0");
    QStringList numbers;
    // Interleaved calls give six proposals; the set built from them must be as large as the list,
    // so no number is given twice.
    for (int i = 0; i < 3; ++i) {
        numbers << invoices->proposeNumber();
        numbers << secondInvoices.proposeNumber();
    }
    EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), numbers.size()) << numbers.join(u' ').toStdString();
    EXPECT_EQ(numbers.first(), u"00010"_s);
}

TEST_F(PurchaseInvoicesTest, ANumberSavedElsewhereAfterTheProposalIsRefusedAtSave)
{
    const QString proposed = invoices->proposeNumber();
    // another till saves an invoice with that very number before this one saves
    shop.purchase(50, proposed, QDate(2026, 3, 11), 4, "0");
    const PurchaseSave r = invoices->save(typed(proposed.toUtf8().constData()), -1, Money());
    EXPECT_EQ(r.outcome, PurchaseSave::Refused);
    EXPECT_EQ(r.field, PurchaseField::Number);
    EXPECT_EQ(shop.responder.texts(), QStringList{u"Ce N° de facture est déjà attribué !"_s});
    // A refused save also carries a fresh proposal in r.noFact, and saving with it succeeds.
    EXPECT_NE(r.noFact, proposed) << "a fresh number is proposed";
    shop.responder.clear();
    EXPECT_EQ(invoices->save(typed(r.noFact.toUtf8().constData()), -1, Money()).outcome, PurchaseSave::Saved);
    // Exactly one row holds the proposed number, the other till's, so the retry did not reuse it.
    EXPECT_EQ(shop.db.count(u"FENT_H WHERE NOFACT = '"_s + proposed + u"'"_s), 1);
}

TEST_F(PurchaseInvoicesTest, DeletingAnInvoiceTakesItsLinesStockBack)
{
    shop.article(1, "6130000000017", "Café moulu 250 g", "250", "0");
    shop.article(2, "6130000000024", "Thé vert", "120", "0");
    const PurchaseSave r = invoices->save(typed("1"), -1, Money());
    ASSERT_EQ(r.outcome, PurchaseSave::Saved);
    // Lines written through DocumentLines in a purchase context raise the stock and the header
    // total: 10 × 2 + 5 × 2 = 30 in MTHT, and article 1's stock goes from 0 to 10.
    DocumentLines lines(*shop.dm, DocumentContext::purchase(r.idFact));
    for (const auto &[art, qte] : {std::pair{1, "10"}, {2, "5"}}) {
        LineEntry e;
        e.idArt = art;
        e.quantity = M(qte);
        e.unitPrice = M("2");
        ASSERT_EQ(lines.write(e), LineWrite::Saved);
    }
    EXPECT_EQ(shop.stock(1), M("10"));
    EXPECT_EQ(shop.db.money(u"SELECT MTHT FROM FENT_H"_s), M("30"));
    shop.responder.clear();
    // With a No queued, remove returns false and both lines stay in FDET_H.
    shop.responder.answer(mrNo);
    EXPECT_FALSE(invoices->remove(r.idFact)) << "the second question declined";
    EXPECT_EQ(shop.db.count(u"FDET_H"_s), 2);
    shop.responder.clear();
    // The removal asks two confirmations, in the order checked below, before it deletes anything.
    EXPECT_TRUE(invoices->remove(r.idFact));
    EXPECT_EQ(shop.responder.texts(), (QStringList{u"Etes-vous sûr de vouloir supprimer cette facture ?"_s,
                                                   u"Confirmer la suppression définitive de cette facture ?"_s}));
    EXPECT_EQ(shop.db.count(u"FENT_H"_s), 0);
    EXPECT_EQ(shop.db.count(u"FDET_H"_s), 0);
    // Deleting the invoice deletes its lines and takes their quantities back, so both stocks
    // return to 0.
    EXPECT_EQ(shop.stock(1), M("0"));
    EXPECT_EQ(shop.stock(2), M("0"));
}

TEST_F(PurchaseInvoicesTest, FindingByNumberAsStoredOrBySupplierNumber)
{
    shop.purchase(1, u"00012"_s, QDate(2026, 3, 1), 4, "0");
    // ID_FACT 1 is the header seeded just above; it gets a supplier number to search for.
    shop.db.exec(u"UPDATE FENT_H SET NOFACTFOUR = 'FA-77' WHERE ID_FACT = 1"_s);
    // Search rules: the number must match as stored, so "12" misses 00012. The supplier number
    // must match whole, so "FA-7" misses FA-77. Both empty find nothing.
    const struct {
        const char *number, *supplierNumber;
        std::optional<int> found;
    } cases[] = {{"00012", "", 1},
                 {"12", "", std::nullopt},
                 {"", "FA-77", 1},
                 {"", "FA-7", std::nullopt},
                 {"", "", std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(invoices->find(QString::fromUtf8(c.number), QString::fromUtf8(c.supplierNumber)), c.found)
            << c.number << "/" << c.supplierNumber;
}

} // namespace
