// The document windows as a user drives them: the purchase and ticket lists
// from the sales screen's menu, the purchase editor with its lines through the
// chooser, the filter and find dialogs and the quantity dialog. With
// TILO_SCREENSHOT_DIR set, the windows are also saved there as pictures.

#include "app/catalogue_menu.h"
#include "app/documents_menu.h"
#include "catalogue/catalogue_services.h"
#include "counter/till_fixture.h"
#include "documents/add_art.h"
#include "documents/fact.h"
#include "documents/filter_fact.h"
#include "documents/find_fact.h"
#include "documents/ha.h"
#include "documents/list_fact.h"
#include "documents/list_ha.h"
#include "documents/qte.h"
#include "documents_fixture.h"
#include "global/money_edit.h"
#include "parties/party_services.h"
#include "report/preview.h"
#include "report/report_print.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QTableView>

namespace {

using namespace Qt::StringLiterals;

// Saves a picture of the widget as name.png in the folder the variable names; when the variable is
// empty, nothing is written.
void screenshot(QWidget &w, const char *name)
{
    const QString dir = qEnvironmentVariable("TILO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(dir + u'/' + QString::fromUtf8(name) + u".png"_s);
}

// Finds a child widget by object name; when none exists it records a failed expectation naming it
// and returns nullptr.
template <class T> T *in(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromUtf8(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// The chooser's row of an article.
int rowOfArticle(TfrmAddArt &chooser, int idArt)
{
    for (int r = 0; r < chooser.chooser().rowCount(); ++r)
        if (chooser.chooser().idArt(r) == idArt)
            return r;
    return -1;
}

// Runs the whole till. wire() builds the catalogue, party and document services, and replaces the
// supplier and customer pickers with fixed answers (supplier 4, customer 12) so no picker window
// opens. It then connects the documents menu to the screen.
class DocumentsEndToEnd : public TillTest {
protected:
    void wire()
    {
        catalogue = std::make_unique<CatalogueServices>(
            CatalogueServices{*dm, identity, settings, ini, clock, folders.program, u"Tilo"_s});
        parties =
            std::make_unique<PartiesServices>(PartiesServices{*dm, identity, settings, ini, folders.program, clock});
        documents = std::make_unique<DocumentServices>(
            MakeDocumentServices(*dm, identity, settings, ini, clock, 2026, *catalogue, *parties));
        documents->pickSupplier = [](QWidget *) { return std::optional(DocumentParty{4, u"SARL Amal"_s}); };
        documents->pickCustomer = [](QWidget *, int) { return std::optional(DocumentParty{12, u"Karim Haddad"_s}); };
        WireDocuments(*screen, *documents);
    }
    // The menu entry must exist and be enabled. Once it returns, every handler must have closed
    // its window, so no modal widget is left open.
    void trigger(const char *entry)
    {
        QAction *a = screen->menuAction(QString::fromUtf8(entry));
        ASSERT_TRUE(a && a->isEnabled()) << entry;
        a->trigger();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << entry << " left a window open";
    }
    // In the chooser: a double click on the article, then quantity and price in TfrmQte.
    void addThroughChooser(TfrmAddArt &chooser, int idArt, const char *qte, const char *price)
    {
        // The article must be listed before it can be chosen.
        const int row = rowOfArticle(chooser, idArt);
        ASSERT_GE(row, 0);
        // Selecting a cell in the article's row makes it current, so addLine picks that article.
        chooser.grid()->setCurrentIndex(chooser.chooser().index(row, 2));
        // The handler fills quantity and price and clicks OK. If the dialog is still visible, it
        // rejects it so a refused entry cannot block the test.
        WhenShown<TfrmQte>([=](TfrmQte &q) {
            in<MoneyEdit>(q, "edQte")->setText(QString::fromUtf8(qte));
            in<MoneyEdit>(q, "edPU")->setText(QString::fromUtf8(price));
            screenshot(q, "qte");
            in<QPushButton>(q, "btnOK")->click();
            if (q.isVisible())
                q.reject();
        });
        chooser.addLine();
    }
    std::unique_ptr<CatalogueServices> catalogue;
    std::unique_ptr<PartiesServices> parties;
    std::unique_ptr<DocumentServices> documents;
};

TEST_F(DocumentsEndToEnd, APurchaseThroughTheChooserThenTicketsFilteredByCustomerAndAmount)
{
    article(1, "6130000000017", "Café moulu 250 g", "250");
    article(2, "6130000000024", "Thé vert", "120");
    db.exec(u"INSERT INTO FFR (ID_FOUR, NOM) VALUES (4, 'SARL Amal')"_s);
    db.exec(u"INSERT INTO FCL (ID_CLIENT, NOM) VALUES (12, 'Karim Haddad')"_s);
    // Tickets 1, 2 and 4 belong to customer 12 with notes 35, 80 and 120.5; ticket 3 belongs to
    // customer 7.
    const QDate today = QDate::currentDate();
    for (const auto &[id, client, esp] :
         {std::tuple{1, "12", "35"}, {2, "12", "80"}, {3, "7", "90"}, {4, "12", "120.5"}})
        db.exec(u"INSERT INTO FENT_CS (ID_FACT, ID_CLIENT, DFACT, HFACT, MT_CHQ, MT_ESP) VALUES (%1, '%2', '%3', "
                "'10:00:00', 0, %4)"_s.arg(id)
                    .arg(QString::fromUtf8(client), today.toString(u"yyyy-MM-dd"_s), QString::fromUtf8(esp)));
    ASSERT_TRUE(start(u"MANAGER"_s, QString())) << responder.texts().join(u'|').toStdString();
    wire();
    responder.clear();

    // "Achats": from the empty list into the editor, a new invoice, two lines
    QString listTotal, listCount, listNumber;
    // The list's handler first registers the editor's handler, then clicks Edit, which opens the
    // editor. Once the editor closes, the list's total, count and current number are read.
    WhenShown<TfrmListHA>([&](TfrmListHA &list) {
        WhenShown<TFrmHA>([&](TFrmHA &ha) {
            in<QPushButton>(ha, "btnNouveau")->click();
            EXPECT_EQ(ha.mode(), u'I');
            // A new invoice is offered number 00001. Payment by "Terme" keeps the bank field
            // disabled.
            EXPECT_EQ(in<QLineEdit>(ha, "edNoFact")->text(), u"00001"_s);
            EXPECT_EQ(in<QComboBox>(ha, "cbMP")->currentText(), u"Terme"_s);
            EXPECT_FALSE(in<QLineEdit>(ha, "edBNQ")->isEnabled());
            in<QPushButton>(ha, "btnChoixFour")->click();
            in<QLineEdit>(ha, "edNoFactFour")->setText(u"FA-118"_s);
            in<QPushButton>(ha, "btnEnregistrer")->click();
            // After a save the editor goes back to mode B; the failure shows any messages that
            // blocked it.
            ASSERT_EQ(ha.mode(), u'B') << responder.texts().join(u'|').toStdString();
            WhenShown<TfrmAddArt>([&](TfrmAddArt &chooser) {
                addThroughChooser(chooser, 1, "10", "180");
                addThroughChooser(chooser, 2, "5", "95.5");
                screenshot(chooser, "add_art");
                // Two lines: 10 × 180 + 5 × 95.5 = 1800 + 477.5 = 2277.50, the total the editor
                // and the list show.
                EXPECT_EQ(chooser.linesWritten(), 2);
                chooser.reject();
            });
            in<QPushButton>(ha, "btnAjouterLigne")->click();
            EXPECT_EQ(in<QLabel>(ha, "lTot")->text(), u"2 277.50"_s);
            EXPECT_EQ(ha.statusText(3), u"2 Articles"_s);
            screenshot(ha, "ha");
            ha.close();
        });
        in<QPushButton>(list, "btnEdit")->click();
        listTotal = list.totalText();
        listCount = list.statusText(1);
        const QModelIndex current = list.grid()->currentIndex();
        listNumber = current.isValid() ? list.model().index(current.row(), 1).data().toString() : QString();
        screenshot(list, "list_ha");
        list.reject();
    });
    trigger("mnAchats");
    EXPECT_EQ(listTotal, u"Total : 2 277.50"_s);
    EXPECT_EQ(listCount, u"1 Factures"_s);
    EXPECT_EQ(listNumber, u"00001"_s);
    // The purchase adds its quantities to stock, so these values include the 10 and the 5 units
    // bought.
    EXPECT_EQ(db.money(u"SELECT QT_ST FROM FART WHERE ID_ART = 1"_s), M("110"));
    EXPECT_EQ(db.money(u"SELECT QT_ST FROM FART WHERE ID_ART = 2"_s), M("105"));
    EXPECT_EQ(db.money(u"SELECT MTHT FROM FENT_H"_s), M("2277.5"));

    // "Ventes": the customer 12's tickets of at least 40
    QString before, total, count;
    int shown = -1;
    WhenShown<TfrmListFact>([&](TfrmListFact &list) {
        before = list.statusText(1);
        EXPECT_TRUE(in<QPushButton>(list, "btnEdit")->isEnabled()) << "the ticket editor is wired";
        EXPECT_TRUE(in<QPushButton>(list, "btnImprimer")->isEnabled());
        WhenShown<TfrmFilterFact>([&](TfrmFilterFact &f) {
            in<QPushButton>(f, "btnClient")->click();
            EXPECT_EQ(in<QLineEdit>(f, "edNom")->text(), u"Karim Haddad"_s);
            // With customer 12 and a minimum of 40, tickets 2 and 4 remain: 80 + 120.5 = 200.50.
            // Ticket 1 at 35 is below the minimum, and ticket 3 belongs to another customer.
            in<MoneyEdit>(f, "edMtMin")->setText(u"40"_s);
            screenshot(f, "filter_fact");
            in<QPushButton>(f, "btnAppliquer")->click();
        });
        in<QPushButton>(list, "btnFiltrer")->click();
        total = list.totalText();
        count = list.statusText(1);
        shown = list.model().rowCount();
        screenshot(list, "list_fact");
        list.reject();
    });
    trigger("mnVentes");
    EXPECT_EQ(before, u"4 Tickets"_s);
    EXPECT_EQ(total, u"Total : 200.50"_s);
    EXPECT_EQ(count, u"2 Tickets"_s);
    EXPECT_EQ(shown, 2) << "the grid shows the filtered rows at once";
    // The purchase save's confirmation must be the only message in the whole test.
    EXPECT_TRUE(responder.saw(u"Enregistrer l'achat ?"_s));
    for (const RecordedMessage &m : responder.messages())
        EXPECT_EQ(m.text, u"Enregistrer l'achat ?"_s) << "no other message";
}

TEST_F(DocumentsEndToEnd, ATicketCorrectedFromTheListWhichShowsTheChange)
{
    article(1, "6130000000017", "Café moulu 250 g", "250");
    article(2, "6130000000024", "Thé vert", "120");
    db.exec(u"UPDATE FART SET QT_ST = 50"_s);
    db.exec(u"INSERT INTO FCL (ID_CLIENT, NOM) VALUES (12, 'Karim Haddad')"_s);
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    // Ticket 1 for customer 12: 2 × 250 + 1 × 120 = 620, paid as cheque 100 plus notes 520.
    db.exec(u"INSERT INTO FENT_CS (ID_FACT, ID_CLIENT, DFACT, HFACT, MT_CHQ, MT_ESP, MT_REM) VALUES (1, '12', '%1', "
            "'10:00:00', 100, 520, 0)"_s.arg(today));
    db.exec(u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE, P_UNIT) VALUES (1, 1, 1, 2, 250)"_s);
    db.exec(u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE, P_UNIT) VALUES (1, 2, 2, 1, 120)"_s);
    // Stock is set to 50 again after the line inserts, so the change below is measured from 50.
    db.exec(u"UPDATE FART SET QT_ST = 50"_s);
    ASSERT_TRUE(start(u"MANAGER"_s, QString())) << responder.texts().join(u'|').toStdString();
    wire();
    responder.clear();

    QString before, after, notes, total, articles, invoiceTotal;
    const QString pdf = home.file(u"facture.pdf"_s);
    WhenShown<TfrmListFact>([&](TfrmListFact &list) {
        before = list.totalText();
        WhenShown<TFrmFact>([&](TFrmFact &fact) {
            EXPECT_EQ(in<QLineEdit>(fact, "edID_Fact")->text(), u"1"_s);
            EXPECT_EQ(in<QLabel>(fact, "lNomClient")->text(), u"Karim Haddad"_s);
            EXPECT_EQ(fact.statusText(4), u"2 Articles"_s);
            // line 1 from 2 to 3 at 250: the notes amount follows, the cheque stays
            fact.lines()->setCurrentIndex(fact.lines()->model()->index(0, 2));
            WhenShown<TfrmQte>([](TfrmQte &q) {
                in<MoneyEdit>(q, "edQte")->setText(u"3"_s);
                in<QPushButton>(q, "btnOK")->click();
                if (q.isVisible())
                    q.reject();
            });
            fact.modifyLine();
            notes = in<MoneyEdit>(fact, "edMt_Esp")->text();
            total = in<QLabel>(fact, "lTot")->text();
            // the header: a cheque reference, saved with its question
            in<QPushButton>(fact, "btnModifier")->click();
            EXPECT_TRUE(in<QLineEdit>(fact, "edDFact")->isReadOnly()) << "a recorded date is not offered";
            in<QLineEdit>(fact, "edNo_Chq")->setText(u"A123"_s);
            // The Yes answers the save question, which is the only message the test expects.
            responder.answer(mrYes);
            in<QPushButton>(fact, "btnEnregistrer")->click();
            EXPECT_EQ(fact.mode(), u'B') << responder.texts().join(u'|').toStdString();
            articles = fact.statusText(4);
            screenshot(fact, "fact");
            // the invoice in the preview, saved as PDF
            WhenTopLevelShown<TfrmPreview>(
                [&](TfrmPreview &p) {
                    const ReportDocument &doc = p.document();
                    invoiceTotal = doc.page(doc.pageCount()).text(u"lTotal"_s)->text;
                    EXPECT_TRUE(WritePdf(doc, pdf));
                },
                [](const TfrmPreview &p) { return p.ready(); });
            in<QAction>(fact, "mnPrintFacture")->trigger();
            fact.close();
        });
        in<QPushButton>(list, "btnEdit")->click();
        // The list's total moves from 620.00 to 870.00, so it reads the ticket again after the
        // editor closes.
        after = list.totalText();
        list.reject();
    });
    trigger("mnVentes");
    EXPECT_EQ(notes, u"770.00"_s);
    EXPECT_EQ(total, u"870.00"_s);
    EXPECT_EQ(articles, u"2 Articles"_s);
    EXPECT_EQ(invoiceTotal, u"870.00"_s);
    EXPECT_GT(QFileInfo(pdf).size(), 1000) << "the invoice as PDF";
    EXPECT_EQ(before, u"Total : 620.00"_s);
    EXPECT_EQ(after, u"Total : 870.00"_s) << "the list read the change again";
    EXPECT_EQ(db.money(u"SELECT MT_ESP FROM FENT_CS WHERE ID_FACT = 1"_s), M("770"));
    EXPECT_EQ(db.text(u"SELECT NO_CHQ FROM FENT_CS WHERE ID_FACT = 1"_s).trimmed(), u"A123"_s);
    EXPECT_EQ(db.money(u"SELECT QT_ST FROM FART WHERE ID_ART = 1"_s), M("49"));
    EXPECT_EQ(responder.texts(), QStringList{u"Enregistrer le ticket ?"_s});
}

// The chooser's print button: the article list printout, through the
// preview, holds the rows the chooser lists, in the chooser's order.
TEST_F(DocumentsEndToEnd, TheChoosersPrintoutHoldsTheRowsItLists)
{
    article(1, "6130000000017", "Café moulu 250 g", "250");
    article(2, "6130000000024", "Thé vert", "120");
    article(3, "6130000000031", "Thé noir", "95.5");
    article(4, "4006381333931", "Crayon 2B", "250.5");
    article(5, "6139999000017", "Café en grains 1 kg", "1200");
    // The underscore in this code lets the "61_" case show that the filter treats "_" as itself.
    article(6, "61_0000000000", "Sucre 1 kg", "90");
    ASSERT_TRUE(start(u"MANAGER"_s, QString())) << responder.texts().join(u'|').toStdString();
    wire();
    responder.clear();

    using C = ArticleChooserModel;
    struct Case {
        const char *name;
        ChooserField field;
        const char *filter;
        std::vector<int> titleClicks;
        QStringList codes; // what the chooser lists, in its order
    };
    // Listing rules: designation order is alphabetical, and the "caf" filter keeps both coffees. A
    // code filter keeps codes starting with 6130; two clicks on the code title give them in
    // descending order. A price filter of "250" keeps 250 and 250.5, and one click sorts them by
    // price. A lone "%" lists nothing.
    const Case cases[] = {
        {"everything, by designation",
         ChooserField::Designation,
         "",
         {},
         {u"6139999000017"_s, u"6130000000017"_s, u"4006381333931"_s, u"61_0000000000"_s, u"6130000000031"_s,
          u"6130000000024"_s}},
        {"designation", ChooserField::Designation, "caf", {}, {u"6139999000017"_s, u"6130000000017"_s}},
        {"code start, codes descending",
         ChooserField::Code,
         "6130",
         {C::ColCode, C::ColCode},
         {u"6130000000031"_s, u"6130000000024"_s, u"6130000000017"_s}},
        {"an underscore matches only itself", ChooserField::Code, "61_", {}, {u"61_0000000000"_s}},
        {"price start, by price", ChooserField::Price, "250", {C::ColPrice}, {u"6130000000017"_s, u"4006381333931"_s}},
        {"nothing listed", ChooserField::Designation, "%", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A purchase context with id -1 links the chooser to no saved invoice.
        TfrmAddArt chooser(*documents, DocumentContext::purchase(-1), screen.get());
        chooser.chooser().setField(c.field);
        chooser.chooser().setFilterText(QString::fromUtf8(c.filter));
        for (int column : c.titleClicks)
            chooser.chooser().clickTitle(column);
        QStringList listed;
        for (int r = 0; r < chooser.chooser().rowCount(); ++r)
            listed << chooser.chooser().index(r, C::ColCode).data().toString().trimmed();
        ASSERT_EQ(listed, c.codes);

        QStringList printed;
        bool previewed = false;
        WhenTopLevelShown<TfrmPreview>(
            [&](TfrmPreview &p) {
                previewed = true;
                PagedDocument *doc = p.pagedDocument();
                ASSERT_NE(doc, nullptr);
                // Every page is read, and each dbCode_B item is one printed row; the codes must
                // match the chooser's list in its order.
                for (int n = 1; n <= doc->pageCount(); ++n)
                    for (const TextItem *t : doc->page(n).textsOf(u"dbCode_B"_s))
                        printed << t->text.trimmed();
            },
            [](const TfrmPreview &p) { return p.ready(); });
        QPushButton *print = in<QPushButton>(chooser, "btnPrint");
        ASSERT_TRUE(print->isEnabled());
        print->click();
        EXPECT_TRUE(previewed);
        EXPECT_EQ(printed, listed);
    }
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();

    // without a printout handed in, the button stays disabled
    DocumentServices bare = *documents;
    bare.printArticleList = nullptr;
    TfrmAddArt chooser(bare, DocumentContext::purchase(-1), screen.get());
    EXPECT_FALSE(in<QPushButton>(chooser, "btnPrint")->isEnabled());
}

// Tests windows on their own, without the main screen, over a connected shop.
class DocumentWindows : public ::testing::Test {
protected:
    void SetUp() override { shop.connect(); }
    DocumentsShop shop;
};

TEST_F(DocumentWindows, TheListOpensOnAScreenfulAndTheSearchJumpsPastIt)
{
    // Inserts 3000 tickets in one block, each with notes 1, so the full total is 3 000.00.
    shop.db.exec(u"EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 3000) DO BEGIN "
                 "INSERT INTO FENT_CS (ID_FACT, ID_CLIENT, DFACT, HFACT, MT_CHQ, MT_ESP) VALUES "
                 "(:I, '1', DATE '2026-03-02', '10:00:00', 0, 1); I = I + 1; END END"_s);
    TfrmListFact list(*shop.services);
    list.resize(620, 500);
    list.show();
    QTRY_ASSERT(list.model().rows().rowCount() > 0);
    const int fetched = list.model().rows().rowCount();
    // The list fetches at most 200 rows at first, yet its count and total cover all 3000 tickets.
    EXPECT_LE(fetched, 200) << "a screenful and a page";
    EXPECT_EQ(list.statusText(1), u"3000 Tickets"_s);
    EXPECT_EQ(list.totalText(), u"Total : 3 000.00"_s);
    auto *box = in<QLineEdit>(list, "edChercher");
    box->setFocus();
    // Typing "12" selects ticket 1299 and fetches rows only up to that match, fewer than 3000. The
    // field stays editable.
    QTest::keyClicks(box, u"12"_s);
    EXPECT_EQ(list.currentIdFact(), 1299);
    EXPECT_FALSE(box->isReadOnly());
    // The focus check also passes when the window is not active, since focus then cannot be
    // checked.
    EXPECT_TRUE(box->hasFocus() || !list.isActiveWindow());
    EXPECT_LT(list.model().rows().rowCount(), 3000) << "only the rows up to the match";
    list.reject();
}

TEST_F(DocumentWindows, TheFilterDialogsPeriodAndBounds)
{
    DocumentListState state = InitialTicketListState(QDate(2026, 3, 14));
    // Kind 'H' is the purchase list, so the party label reads as a supplier.
    TfrmFilterFact f(*shop.services, u'H', state);
    f.show();
    EXPECT_EQ(in<QLabel>(f, "lClient")->text(), u"Fournis.: "_s);
    auto *min = in<MoneyEdit>(f, "edMtMin");
    auto *max = in<MoneyEdit>(f, "edMtMax");
    QApplication::setActiveWindow(&f);
    min->setFocus();
    QTRY_ASSERT(min->hasFocus());
    // While the maximum is 0 it copies the minimum as it is typed, so 25 shows in both.
    QTest::keyClicks(min, u"25"_s);
    EXPECT_EQ(max->text(), u"25"_s) << "the maximum follows while it was 0";
    max->setFocus();
    QTRY_ASSERT(max->hasFocus());
    max->setText(u"90"_s);
    min->setFocus();
    QTRY_ASSERT(min->hasFocus());
    // The "1" is appended to 25, giving a minimum of 251, while the maximum of 90 already set
    // stays as it is.
    QTest::keyClicks(min, u"1"_s);
    EXPECT_EQ(max->text(), u"90"_s) << "a maximum already set stays";

    in<QLineEdit>(f, "edDateF")->setText(u"28/02/2026"_s);
    // An end date before the start date is refused: the message shows and the dialog stays open.
    in<QPushButton>(f, "btnAppliquer")->click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(shop.responder.texts(), QStringList{u"La Date de fin période est inférieure à la date de début !"_s});
    EXPECT_TRUE(in<QLineEdit>(f, "edDateF")->hasFocus() || !f.isActiveWindow());
    in<QLineEdit>(f, "edDateF")->setText(u"31/03/2026"_s);
    in<QPushButton>(f, "btnAppliquer")->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.state().to, QDate(2026, 3, 31));
    EXPECT_EQ(f.state().minimum, M("251"));
    EXPECT_EQ(f.state().maximum, M("90"));
    // No party was picked, so the state keeps -1.
    EXPECT_EQ(f.state().party, -1);
}

TEST_F(DocumentWindows, TheFindDialogsFieldsExcludeEachOther)
{
    TfrmFindFact f(u"Chercher une facture d'achat ..."_s);
    auto *no = in<QLineEdit>(f, "edNo");
    auto *four = in<QLineEdit>(f, "edNoFour");
    // The number field takes at most 6 characters.
    EXPECT_EQ(no->maxLength(), 6);
    // Text in either field disables the other, and the empty field's getter gives an empty string.
    no->setText(u"00012"_s);
    EXPECT_FALSE(four->isEnabled());
    no->clear();
    EXPECT_TRUE(four->isEnabled());
    four->setText(u"FA-77"_s);
    EXPECT_FALSE(no->isEnabled());
    EXPECT_EQ(f.number(), QString());
    EXPECT_EQ(f.supplierNumber(), u"FA-77"_s);
    // Turning the second field off keeps it disabled even once the number field is empty.
    f.setSecondFieldEnabled(false);
    EXPECT_FALSE(four->isEnabled());
    EXPECT_TRUE(no->isEnabled());
    no->setText(u"3"_s);
    EXPECT_FALSE(four->isEnabled());
    EXPECT_EQ(f.supplierNumber(), QString());
}

TEST_F(DocumentWindows, TheQuantityDialogsCalculatorAndRefusal)
{
    shop.article(1, "6130000000017", "Café moulu 250 g", "250", "3");
    shop.ticket(1, QDate(2026, 3, 2), u"0"_s, "0");
    QteRequest r;
    r.idArt = 1;
    r.stock = M("3");
    r.quantity = M("1");
    r.unitPrice = M("250");
    r.caption = u"Café moulu 250 g"_s;
    TfrmQte q(*shop.services, DocumentContext::ticket(1), r);
    q.show();
    EXPECT_EQ(in<QLabel>(q, "lTotal")->text(), u"250.00"_s);
    in<MoneyEdit>(q, "edQte")->setText(u"0.33"_s);
    in<MoneyEdit>(q, "edPU")->setText(u"250.15"_s);
    // 0.33 × 250.15 = 82.5495, shown as 82.54.
    EXPECT_EQ(in<QLabel>(q, "lTotal")->text(), u"82.54"_s) << "82.5495 truncated, not rounded";
    auto *formula = in<QLineEdit>(q, "edFormule");
    auto *pass = in<QPushButton>(q, "btnPasser");
    // An incomplete formula shows "Error" and keeps the button that passes the result disabled.
    formula->setText(u"12 *"_s);
    in<QPushButton>(q, "btnEgal")->click();
    EXPECT_EQ(in<QLineEdit>(q, "edResultat")->text(), u"Error"_s);
    EXPECT_FALSE(pass->isEnabled());
    // 12 × 3 + 4 = 40, passed into the unit price.
    formula->setText(u"12*3+4"_s);
    in<QPushButton>(q, "btnEgal")->click();
    ASSERT_TRUE(pass->isEnabled());
    pass->click();
    EXPECT_EQ(in<MoneyEdit>(q, "edPU")->valueOr(Money()), M("40"));

    // A zero quantity is refused with a message, the dialog stays open and no line is written.
    in<MoneyEdit>(q, "edQte")->setText(u"0"_s);
    in<QPushButton>(q, "btnOK")->click();
    EXPECT_TRUE(q.isVisible());
    EXPECT_EQ(shop.responder.texts(), QStringList{u"La Valeur de la quantité est incorrecte !"_s});
    EXPECT_EQ(shop.db.count(u"FDET_CS"_s), 0);
    in<MoneyEdit>(q, "edQte")->setText(u"2"_s);
    // OK writes the line, 2 × 40, into ticket 1, which had 0, so its notes become 80.
    in<QPushButton>(q, "btnOK")->click();
    EXPECT_FALSE(q.isVisible());
    EXPECT_EQ(shop.db.count(u"FDET_CS"_s), 1);
    EXPECT_EQ(shop.db.money(u"SELECT MT_ESP FROM FENT_CS"_s), M("80"));
}

} // namespace

// The ticket editor's commands by mode, their keys, the search lock before
// the find, and a read-only vendor refused by every writing command.
TEST_F(DocumentWindows, TheTicketEditorsCommandsByMode)
{
    shop.article(1, "6130000000017", "Café moulu 250 g", "250", "100");
    shop.ticket(5, QDate(2026, 3, 10), u"0"_s, "500", "0");
    shop.db.exec(u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE, P_UNIT) VALUES (5, 1, 1, 2, 250)"_s);
    int asked = 0;
    // The search lock always says no and counts how often it was asked.
    shop.services->checkSearchPassword = [&asked](QWidget *) {
        ++asked;
        return false;
    };
    shop.services->shopIdentity = [] { return ShopIdentity{}; };
    TFrmFact fact(*shop.services, 5);
    // Builds one character per action, in the listed order: '1' if enabled, '0' if not.
    auto enabled = [&fact] {
        QString on;
        for (const char *name : {"mnNouveau", "mnModifier", "mnSupprimer", "mnEnregistrer", "mnAnnuler", "mnChercher",
                                 "mnAjouterLigne", "mnModifLigne", "mnSupprLigne", "mnPrintTicket", "mnPrintFacture",
                                 "mnPrintBL", "mnCA", "mnMajClients", "mnFermer"})
            on += in<QAction>(fact, name)->isEnabled() ? u'1' : u'0';
        return on;
    };
    EXPECT_EQ(fact.mode(), u'B');
    // In browse mode every action is on except save and cancel. In insert and edit modes only
    // save, cancel, turnover, customer update and close are on.
    EXPECT_EQ(enabled(), u"111001111111111"_s);
    fact.newTicket();
    EXPECT_EQ(fact.mode(), u'I');
    EXPECT_EQ(enabled(), u"000110000000111"_s);
    EXPECT_FALSE(in<QLineEdit>(fact, "edDFact")->isReadOnly());
    // A new ticket shows the clock's day and customer code "0", and its date can be edited.
    EXPECT_EQ(in<QLineEdit>(fact, "edDFact")->text(), u"14/03/2026"_s);
    EXPECT_EQ(in<QLineEdit>(fact, "edID_Client")->text(), u"0"_s);
    fact.cancelEdits();
    EXPECT_EQ(fact.mode(), u'B');
    EXPECT_EQ(fact.currentId(), 5);
    fact.modifyTicket();
    EXPECT_EQ(fact.mode(), u'E');
    EXPECT_EQ(enabled(), u"000110000000111"_s);
    // Modifying a recorded ticket makes the date read-only.
    EXPECT_TRUE(in<QLineEdit>(fact, "edDFact")->isReadOnly());
    fact.cancelEdits();

    const std::pair<const char *, QList<QKeySequence>> keys[] = {
        {"mnNouveau", {QKeySequence(Qt::CTRL | Qt::Key_N), QKeySequence(Qt::Key_F7)}},
        {"mnEnregistrer", {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::Key_F8)}},
        {"mnAnnuler", {QKeySequence(Qt::Key_F9)}},
        {"mnChercher", {QKeySequence(Qt::Key_F3)}},
        {"mnAjouterLigne", {QKeySequence(Qt::Key_Insert)}},
        {"mnModifLigne", {QKeySequence(Qt::Key_F2)}},
        {"mnSupprLigne", {QKeySequence(Qt::CTRL | Qt::Key_Delete)}},
        {"mnPrintTicket", {QKeySequence(Qt::Key_F10)}},
        {"mnMajClients", {QKeySequence(Qt::CTRL | Qt::Key_C)}},
        {"mnFermer", {QKeySequence(Qt::CTRL | Qt::Key_F4)}},
    };
    for (const auto &[name, sequence] : keys)
        EXPECT_EQ(in<QAction>(fact, name)->shortcuts(), sequence) << name;

    // the lock said no: the find dialog never opens
    fact.findTicket();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(fact.currentId(), 5);

    // a vendor who may only read: every writing command is refused and writes nothing
    shop.identity.role = Role::Vendor;
    // The vendor's read-only right on MNVENTES comes from this row. Each writing action then shows
    // only the deny message, stays in mode B and writes nothing, so both counts stay at 1.
    shop.db.exec(u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
                 "NB_CHILD) VALUES (1, 3, 'MNVENTES', 0, 1, 0, 0)"_s);
    TFrmFact readOnly(*shop.services, 5);
    for (const char *name :
         {"mnNouveau", "mnModifier", "mnSupprimer", "mnAjouterLigne", "mnModifLigne", "mnSupprLigne"}) {
        shop.responder.clear();
        in<QAction>(readOnly, name)->trigger();
        EXPECT_EQ(shop.responder.texts(), QStringList{kDenyWriteMessage}) << name;
        EXPECT_EQ(readOnly.mode(), u'B') << name;
    }
    EXPECT_EQ(shop.db.count(u"FENT_CS"_s), 1);
    EXPECT_EQ(shop.db.count(u"FDET_CS"_s), 1);
}
