// The payment window on a real shop database: what the vendor types, the
// questions and refusals, the loyalty bonus, and the rows each payment leaves.
#include "checkout/reglement.h"
#include "global/money_edit.h"
#include "report/preview.h"

#include "checkout_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

const QString kShort = QStringLiteral("Le montant de l'encaissement est inférieur au total du ticket !");
const QString kTooLarge = QStringLiteral("Le montant de l'encaissement semble trop important !\rContinuer ?");

class PaymentWindowTest : public ShopTest {
public: // the cases of a table act on the fixture
    void SetUp() override
    {
        article(1, "1111", "Lait Candia 1 L", "95.00", "100", "0", "80.00");
        article(2, "2222", "Pain de mie", "120.00", "100", "0", "100.00");
        article(3, "3333", "Fromage rouge au kg", "3.33");
        article(4, "4444", "Téléviseur", "1000.00", "10");
        customer(7, "C-0007", "Amina Haddad", "12.34");
        customer(8, "C-0008", "Karim Saadi", "50.00");
        customer(9, "C-0009", "Nadia Belkacem", nullptr);
        customer(10, "C-0010", "Yacine Cherif", "500.00");
        customer(11, "C-0011", "Salim Ouali", "0", 2);
        pastTicket(900, 9, "2000.00", "500.00", "0", QDate(2026, 1, 10));
        connectModule();
        params.caPoint = Money::fromUnits(100);
        params.valPoint = Money::fromUnits(1);
    }

    TfrmReglement &open()
    {
        PaymentServices ps{*dm,
                           settings,
                           ini,
                           identity,
                           clock,
                           params,
                           shop,
                           QString(),
                           output,
                           [this](const QString &t) { screenTotal = t; },
                           [this] { ++repriced; },
                           makeRecorder};
        w = std::make_unique<TfrmReglement>(ps, ticket);
        result = -1;
        QObject::connect(w.get(), &QDialog::finished, [this](int r) { result = r; });
        w->show();
        QApplication::setActiveWindow(w.get());
        return *w;
    }
    template <class T> T *child(const char *name) { return w->findChild<T *>(QString::fromUtf8(name)); }
    MoneyEdit *esp() { return child<MoneyEdit>("edMtEspece"); }
    MoneyEdit *chq() { return child<MoneyEdit>("edMtChq"); }
    QString label(const char *name) { return child<QLabel>(name)->text(); }
    void key(Qt::Key k, const char *field = "edMtEspece", Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(child<QWidget>(field), k, m);
    }
    // Whether the window takes a key (a key it leaves goes on to the focused field and its parents).
    bool takes(Qt::Key k, const char *field = "edMtEspece")
    {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(child<QWidget>(field), &e);
        return e.isAccepted();
    }
    void card(const char *code)
    {
        child<QLineEdit>("edCodeClient")->setText(QString::fromUtf8(code));
        key(Qt::Key_Return, "edCodeClient");
    }
    bool closed()
    {
        return WaitFor([this] { return result != -1; });
    }
    // Three lines: 2 x 95.00, 1 x 120.00, 1.5 x 3.33 = 314.99
    void threeLines()
    {
        line(1, "Lait", "2", "95.00");
        line(2, "Pain", "1", "120.00");
        line(3, "Fromage", "1.5", "3.33");
    }
    struct Header {
        QString noChq;
        Money mtChq, mtEsp, mtRem;
        QString client;
    };
    // the till's sales, not the customers' past tickets (numbered from 900)
    qint64 sales() { return db.count(QStringLiteral("FENT_CS WHERE ID_FACT < 900")); }
    Header header()
    {
        auto h = db.query(QStringLiteral("SELECT * FROM FENT_CS WHERE ID_FACT < 900"));
        if (!h->next())
            return {QStringLiteral("<none>"), {}, {}, {}, {}};
        return {h->getString(QStringLiteral("NO_CHQ")), h->getMoney(QStringLiteral("MT_CHQ")),
                h->getMoney(QStringLiteral("MT_ESP")), h->getMoney(QStringLiteral("MT_REM")),
                h->getString(QStringLiteral("ID_CLIENT"))};
    }

    RecordingOutput output;
    std::function<std::unique_ptr<SaleRecorder>()> makeRecorder; // unset: the till's own
    CounterParams params;
    ShopIdentity shop;
    std::unique_ptr<TfrmReglement> w;
    QString screenTotal;
    int repriced = 0;
    int result = -1;
};

} // namespace

TEST_F(PaymentWindowTest, PaymentsAndTheRowsTheyLeave)
{
    struct Case {
        const char *name;
        std::function<void(PaymentWindowTest &)> lines;
        std::function<void(PaymentWindowTest &)> act;
        bool recorded;
        const char *noChq, *mtChq, *mtEsp, *mtRem, *client;
        QStringList messages;
        int receipts;
    };
    auto three = [](PaymentWindowTest &t) { t.threeLines(); };
    auto tv = [](PaymentWindowTest &t) { t.line(4, "TV", "1", "1000.00"); };
    const Case cases[] = {
        {"exact payment in notes: nothing to type",
         three,
         [](PaymentWindowTest &t) {
             EXPECT_EQ(t.esp()->text(), QStringLiteral("314.99"));
             EXPECT_EQ(t.label("lARendre"), QStringLiteral("0.00"));
             EXPECT_EQ(t.label("lTot"), QStringLiteral("314.99"));
             EXPECT_FALSE(t.child<QLabel>("lARendre")->property("blinking").toBool());
             t.key(Qt::Key_F10);
         },
         true,
         "",
         "0",
         "314.99",
         "0",
         "-1",
         {},
         1},
        {"short by 0.01: refused, corrected, recorded",
         three,
         [](PaymentWindowTest &t) {
             t.esp()->setText(QStringLiteral("314.98"));
             EXPECT_EQ(t.label("lARendre"), QStringLiteral("-0.01"));
             EXPECT_TRUE(t.child<QLabel>("lARendre")->property("blinking").toBool());
             t.key(Qt::Key_F10);
             EXPECT_EQ(t.sales(), 0);
             EXPECT_EQ(t.result, -1);
             EXPECT_TRUE(t.w->isEnabled());
             EXPECT_TRUE(t.child<QPushButton>("btnValider")->isEnabled());
             EXPECT_TRUE(t.esp()->hasFocus());
             t.esp()->setText(QStringLiteral("320"));
             t.key(Qt::Key_Return); // Enter in the espèces field validates
         },
         true,
         "",
         "0",
         "314.99",
         "0",
         "-1",
         {kShort},
         1},
        {"50 times the total: no question",
         three,
         [](PaymentWindowTest &t) {
             t.esp()->setText(QStringLiteral("15749.50"));
             t.key(Qt::Key_F10);
         },
         true,
         "",
         "0",
         "314.99",
         "0",
         "-1",
         {},
         1},
        {"51 times: asked, No refuses, Yes records",
         three,
         [](PaymentWindowTest &t) {
             t.esp()->setText(QStringLiteral("16064.49"));
             t.responder.answer(mrNo);
             t.key(Qt::Key_F10);
             EXPECT_EQ(t.sales(), 0);
             EXPECT_EQ(t.result, -1);
             t.responder.answer(mrYes);
             t.key(Qt::Key_F10);
         },
         true,
         "",
         "0",
         "314.99",
         "0",
         "-1",
         {kTooLarge, kTooLarge},
         1},
        {"cheque pays part",
         three,
         [](PaymentWindowTest &t) {
             t.child<QLineEdit>("edNoChq")->setText(QStringLiteral(" BNA 0042 "));
             t.chq()->setText(QStringLiteral("100"));
             t.esp()->setText(QStringLiteral("250"));
             EXPECT_EQ(t.label("lARendre"), QStringLiteral("35.01"));
             t.key(Qt::Key_F10);
         },
         true,
         "BNA 0042",
         "100.00",
         "214.99",
         "0",
         "-1",
         {},
         1},
        {"cheque over the total",
         three,
         [](PaymentWindowTest &t) {
             t.child<QLineEdit>("edNoChq")->setText(QStringLiteral("CPA 7"));
             t.chq()->setText(QStringLiteral("500"));
             t.esp()->setText(QStringLiteral("0"));
             EXPECT_EQ(t.label("lARendre"), QStringLiteral("185.01"));
             t.key(Qt::Key_F10);
         },
         true,
         "CPA 7",
         "314.99",
         "0",
         "0",
         "-1",
         {},
         1},
        {"cheque 300.00 on 1 000.00 less a bonus of 50.00",
         tv,
         [](PaymentWindowTest &t) {
             t.card("C-0008");
             EXPECT_EQ(t.label("lTotRem"), QStringLiteral("50.00"));
             ASSERT_TRUE(t.child<QPushButton>("btnApplyRem")->isEnabled());
             t.key(Qt::Key_F5);
             EXPECT_EQ(t.label("lTot"), QStringLiteral("950.00"));
             EXPECT_EQ(t.esp()->text(), QStringLiteral("950.00"));
             EXPECT_FALSE(t.child<QPushButton>("btnApplyRem")->isEnabled());
             t.chq()->setText(QStringLiteral("300"));
             t.esp()->setText(QStringLiteral("650"));
             t.key(Qt::Key_F10);
             EXPECT_EQ(t.db.money(QStringLiteral("SELECT MONTANT FROM T_BONUS WHERE ID_CLIENT=8")), Q("50.00"));
             EXPECT_EQ(t.points(8), Q("9.50")); // spent, then 950.00 / 100 earned
         },
         true,
         "",
         "300.00",
         "700.00",
         "50.00",
         "8",
         {},
         1},
        {"customer never counted: points rebuilt and stored before the sale",
         three,
         [](PaymentWindowTest &t) {
             t.card("C-0009");
             EXPECT_EQ(t.points(9), Q("25.00")); // committed at lookup
             EXPECT_EQ(t.w->windowTitle(), QStringLiteral("Règlement *** Nadia Belkacem"));
             t.key(Qt::Key_F10);
             EXPECT_EQ(t.points(9), Q("28.14"));
         },
         true,
         "",
         "0",
         "314.99",
         "0",
         "9",
         {},
         1},
        {"bonus cut to whole Dinars; MIN_BONUS 20 hides it",
         three,
         [](PaymentWindowTest &t) {
             t.card("C-0007");
             EXPECT_EQ(t.label("lTotRem"), QStringLiteral("12.00"));
             EXPECT_TRUE(t.child<QPushButton>("btnApplyRem")->isEnabled());
             t.w->done(mrCancel);
             t.params.minBonus = Money::fromUnits(20);
             t.open();
             t.card("C-0007");
             EXPECT_EQ(t.label("lTotRem"), QString());
             EXPECT_FALSE(t.child<QPushButton>("btnApplyRem")->isEnabled());
             EXPECT_FALSE(t.takes(Qt::Key_F5)); // not handled: it goes on to the field
             EXPECT_EQ(t.label("lTot"), QStringLiteral("314.99"));
             t.key(Qt::Key_F10);
         },
         true,
         "",
         "0",
         "314.99",
         "0",
         "7",
         {},
         1},
        {"bonus larger than the ticket: shown, not applicable",
         three,
         [](PaymentWindowTest &t) {
             t.card("C-0010");
             EXPECT_EQ(t.label("lTotRem"), QStringLiteral("500.00"));
             EXPECT_TRUE(t.child<QLabel>("lTotRem")->property("blinking").toBool());
             EXPECT_FALSE(t.child<QPushButton>("btnApplyRem")->isEnabled());
             t.key(Qt::Key_F10);
             EXPECT_EQ(t.db.count(QStringLiteral("T_BONUS")), 0);
             EXPECT_EQ(t.points(10), Q("503.14"));
         },
         true,
         "",
         "0",
         "314.99",
         "0",
         "10",
         {},
         1},
        {"CA_POINT 100: 1 234.56 earns 12.34",
         [](PaymentWindowTest &t) { t.line(3, "Fromage", "1", "1234.56"); },
         [](PaymentWindowTest &t) {
             t.card("C-0007");
             t.key(Qt::Key_F10);
             EXPECT_EQ(t.points(7), Q("24.68"));
         },
         true,
         "",
         "0",
         "1234.56",
         "0",
         "7",
         {},
         1},
        {"CA_POINT 0: no point, nothing fails",
         [](PaymentWindowTest &t) { t.line(3, "Fromage", "1", "1234.56"); },
         [](PaymentWindowTest &t) {
             t.w->done(mrCancel);
             t.params.caPoint = Money();
             t.open();
             t.card("C-0007");
             t.key(Qt::Key_F10);
             EXPECT_EQ(t.points(7), Q("12.34"));
         },
         true,
         "",
         "0",
         "1234.56",
         "0",
         "7",
         {},
         1},
        {"unknown card: the sale goes on without a customer",
         three,
         [](PaymentWindowTest &t) {
             t.card("NOPE");
             EXPECT_EQ(t.w->windowTitle(), QStringLiteral("Règlement"));
             t.key(Qt::Key_F10);
         },
         true,
         "",
         "0",
         "314.99",
         "0",
         "-1",
         {QStringLiteral("Client inconnu !")},
         1},
        {"customer deleted after the lookup: refused",
         three,
         [](PaymentWindowTest &t) {
             t.card("C-0007");
             t.db.exec(QStringLiteral("DELETE FROM FCL WHERE ID_CLIENT=7"));
             t.key(Qt::Key_F10);
             EXPECT_TRUE(t.child<QLineEdit>("edCodeClient")->hasFocus());
             EXPECT_EQ(t.result, -1);
         },
         false,
         "",
         "0",
         "0",
         "0",
         "",
         {QStringLiteral("Code client inconnu !")},
         0},
        {"Esc before validation cancels",
         three,
         [](PaymentWindowTest &t) {
             t.esp()->setText(QStringLiteral("500"));
             t.key(Qt::Key_Escape);
             EXPECT_EQ(t.result, int(mrCancel));
         },
         false,
         "",
         "0",
         "0",
         "0",
         "",
         {},
         0},
        {"F8 cancels",
         three,
         [](PaymentWindowTest &t) { t.key(Qt::Key_F8, "edNoChq"); },
         false,
         "",
         "0",
         "0",
         "0",
         "",
         {},
         0},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // a fresh ticket and database state for each case
        db.exec(QStringLiteral("DELETE FROM T_BONUS"));
        db.exec(QStringLiteral("DELETE FROM FDET_CS"));
        db.exec(QStringLiteral("DELETE FROM FENT_CS WHERE ID_FACT < 900"));
        db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = 12.34 WHERE ID_CLIENT = 7"));
        db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = 50 WHERE ID_CLIENT = 8"));
        db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = NULL WHERE ID_CLIENT = 9"));
        db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = 500 WHERE ID_CLIENT = 10"));
        if (db.count(QStringLiteral("FCL WHERE ID_CLIENT=7")) == 0)
            customer(7, "C-0007", "Amina Haddad", "12.34");
        db.exec(QStringLiteral("UPDATE FART SET QT_ST = 100"));
        params.caPoint = Money::fromUnits(100);
        params.minBonus = Money();
        ticket.modify([](Ticket &t) { t.clear(); });
        output.printed.clear();
        output.previewed.clear();
        responder.clear();
        c.lines(*this);
        open();
        c.act(*this);
        if (c.recorded) {
            ASSERT_TRUE(closed());
            EXPECT_EQ(result, int(mrOk));
            EXPECT_TRUE(w->saleRecorded());
            EXPECT_EQ(w->ticketNumber(), db.integer(QStringLiteral("SELECT ID_FACT FROM FENT_CS WHERE ID_FACT < 900")));
            const Header h = header();
            EXPECT_EQ(h.noChq, QString::fromUtf8(c.noChq));
            EXPECT_EQ(h.mtChq, Q(c.mtChq));
            EXPECT_EQ(h.mtEsp, Q(c.mtEsp));
            EXPECT_EQ(h.mtRem, Q(c.mtRem));
            EXPECT_EQ(h.client, QString::fromUtf8(c.client));
            EXPECT_EQ(saleLines(), ticket.ticket().lineCount());
        } else {
            EXPECT_EQ(db.count(QStringLiteral("FENT_CS WHERE ID_FACT < 900")), 0);
            EXPECT_EQ(saleLines(), 0);
            EXPECT_EQ(stock(1), Q("100"));
            EXPECT_FALSE(w->saleRecorded());
        }
        EXPECT_EQ(responder.texts(), c.messages);
        EXPECT_EQ(output.count(), c.receipts);
        if (result == -1)
            w->done(mrCancel);
    }
}

TEST_F(PaymentWindowTest, CategoryPricesStopTheValidationUntilTheVendorSawThem)
{
    threeLines(); // 314.99 at the till's prices
    open();
    child<QLineEdit>("edNoChq")->setText(QStringLiteral("BNA 9"));
    chq()->setText(QStringLiteral("100"));
    esp()->setText(QStringLiteral("214.99")); // an exact payment
    card("C-0011");                           // category 2
    key(Qt::Key_F10);
    ASSERT_EQ(responder.messages().size(), 1u);
    EXPECT_TRUE(responder.texts().at(0).contains(QStringLiteral("264.99"))) << responder.texts().at(0).toStdString();
    EXPECT_EQ(sales(), 0);
    EXPECT_EQ(result, -1);
    // the window asks the customer's prices; the amounts follow, the cheque is kept
    EXPECT_EQ(label("lTot"), QStringLiteral("264.99"));
    EXPECT_EQ(chq()->text(), QStringLiteral("100"));
    EXPECT_EQ(esp()->text(), QStringLiteral("164.99"));
    EXPECT_EQ(label("lARendre"), QStringLiteral("0.00"));
    // the sales screen's ticket changes only with the sale
    EXPECT_EQ(ticket.ticket().line(2).unitPrice, Q("95.00"));
    EXPECT_EQ(ticket.ticket().total(), Q("314.99"));
    EXPECT_EQ(repriced, 0);

    key(Qt::Key_F10); // validated again: the same prices, nothing stops it
    ASSERT_TRUE(closed());
    EXPECT_EQ(result, int(mrOk));
    const Header h = header();
    EXPECT_EQ(h.mtChq, Q("100.00"));
    EXPECT_EQ(h.mtEsp, Q("164.99"));
    EXPECT_EQ(screenTotal, QStringLiteral("264.99"));
    EXPECT_EQ(db.money(QStringLiteral("SELECT P_UNIT FROM FDET_CS WHERE ID_ART=1")), Q("80.00"));
    EXPECT_EQ(responder.messages().size(), 1u);
    // sold at the customer's prices: the screen shows them
    EXPECT_EQ(ticket.ticket().line(2).unitPrice, Q("80.00"));
    EXPECT_EQ(ticket.ticket().line(1).unitPrice, Q("100.00"));
    EXPECT_EQ(ticket.ticket().line(0).unitPrice, Q("3.33")); // no PV2: its own price
    EXPECT_EQ(ticket.ticket().total(), Q("264.99"));
    EXPECT_EQ(repriced, 1);
}

TEST_F(PaymentWindowTest, APaymentGivenUpAfterARepricingLeavesTheTicketAsItWas)
{
    threeLines();
    const Ticket before = ticket.ticket();
    auto sameAsBefore = [&] {
        for (int i = 0; i < before.lineCount(); ++i) {
            EXPECT_EQ(ticket.ticket().line(i).unitPrice, before.line(i).unitPrice) << i;
            EXPECT_EQ(ticket.ticket().line(i).total, before.line(i).total) << i;
        }
        EXPECT_EQ(ticket.ticket().total(), Q("314.99"));
        EXPECT_EQ(repriced, 0);
    };
    for (Qt::Key giveUp : {Qt::Key_Escape, Qt::Key_F8}) {
        open();
        card("C-0011");
        key(Qt::Key_F10);
        EXPECT_EQ(label("lTot"), QStringLiteral("264.99"));
        key(giveUp);
        ASSERT_TRUE(closed());
        EXPECT_EQ(result, int(mrCancel));
        sameAsBefore();
    }
    EXPECT_EQ(sales(), 0);

    // another card without a category after the re-pricing: the till's prices again
    responder.clear();
    open();
    card("C-0011");
    key(Qt::Key_F10);
    card("C-0007");
    key(Qt::Key_F10);
    ASSERT_EQ(responder.messages().size(), 2u);
    EXPECT_TRUE(responder.texts().at(1).contains(QStringLiteral("314.99"))) << responder.texts().at(1).toStdString();
    EXPECT_EQ(label("lTot"), QStringLiteral("314.99"));
    EXPECT_EQ(sales(), 0);
    key(Qt::Key_F10);
    ASSERT_TRUE(closed());
    EXPECT_EQ(db.money(QStringLiteral("SELECT P_UNIT FROM FDET_CS WHERE ID_ART=1")), Q("95.00"));
    EXPECT_EQ(header().mtEsp, Q("314.99"));
    sameAsBefore();
}

TEST_F(PaymentWindowTest, ButtonSetsAndWhatTheyPrint)
{
    struct Case {
        int printTicket;
        bool valider, sansTicket;
        Qt::Key key;
        bool printToScreen, printer;
        int printed, previewed;
    };
    const Case cases[] = {
        {0, true, false, Qt::Key_F10, false, true, 1, 0},
        {0, true, false, Qt::Key_F12, false, true, -1, 0}, // F12 not handled: nothing recorded
        {1, true, true, Qt::Key_F12, false, true, 0, 0},
        {1, true, true, Qt::Key_F10, true, true, 0, 1},   // PRINT_TO_SCREEN previews
        {1, true, true, Qt::Key_F10, false, false, 0, 1}, // no printer: the preview opens
        {2, false, true, Qt::Key_F12, false, true, 0, 0}, // only "without receipt": never prints
        {2, false, true, Qt::Key_F10, false, true, -1, 0},
    };
    threeLines();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.printTicket) + " key " + std::to_string(c.key));
        db.exec(QStringLiteral("DELETE FROM FDET_CS"));
        db.exec(QStringLiteral("DELETE FROM FENT_CS"));
        settings.printTicket = c.printTicket;
        settings.printToScreen = c.printToScreen;
        output.printer = c.printer;
        output.printed.clear();
        output.previewed.clear();
        open();
        EXPECT_EQ(child<QPushButton>("btnValider")->isVisible(), c.valider);
        EXPECT_EQ(child<QPushButton>("btnValidWoTicket")->isVisible(), c.sansTicket);
        EXPECT_EQ(child<QLabel>("lAvecTicket")->isVisible(), c.printTicket == 1);
        if (c.printTicket != 1) {
            QPushButton *shown = child<QPushButton>(c.valider ? "btnValider" : "btnValidWoTicket");
            EXPECT_EQ(shown->geometry(), QRect(168, 18, 157, 54));
            EXPECT_EQ(child<QPushButton>("btnCancel")->width(), 157);
        }
        key(c.key);
        if (c.printed < 0) {
            QTest::qWait(20);
            EXPECT_EQ(result, -1);
            EXPECT_EQ(sales(), 0);
            w->done(mrCancel);
            continue;
        }
        ASSERT_TRUE(closed());
        EXPECT_EQ(sales(), 1);
        EXPECT_EQ(int(output.printed.size()), c.printed);
        EXPECT_EQ(int(output.previewed.size()), c.previewed);
    }
}

TEST_F(PaymentWindowTest, EscAfterTheSaleWasRecordedClosesAsDone)
{
    threeLines();
    settings.duree = 20; // 10 s pause: Esc comes first
    open();
    key(Qt::Key_F12, "edMtEspece", Qt::NoModifier); // PRINT_TICKET 0: not handled
    EXPECT_EQ(sales(), 0);
    key(Qt::Key_V, "edMtEspece", Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([this] { return w->saleRecorded(); }));
    EXPECT_EQ(w->escapeResult(), int(mrOk));
    EXPECT_EQ(result, -1);
    w->reject(); // Esc
    ASSERT_TRUE(closed());
    EXPECT_EQ(result, int(mrOk));
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(output.count(), 1);
    // the window's place is kept in its own section
    EXPECT_EQ(ini.readInteger(QStringLiteral("FRMREGLEMENT"), QStringLiteral("SF_WIDTH"), -1), 345);
}

TEST_F(PaymentWindowTest, AFailingSaleKeepsTheWindowOpenAndPrintsNothing)
{
    // the database refuses the sale's header
    db.exec(QStringLiteral("CREATE EXCEPTION E_TEST_SALE 'Vente refusée par le test'"));
    db.exec(QStringLiteral("CREATE TRIGGER T_TEST_SALE FOR FENT_CS ACTIVE BEFORE INSERT POSITION 9 AS "
                           "BEGIN EXCEPTION E_TEST_SALE; END"));
    threeLines();
    line(1, "Lait", "1", "95.00");
    open();
    key(Qt::Key_F10);
    ASSERT_EQ(responder.messages().size(), 1u);
    EXPECT_EQ(responder.messages()[0].kind, mkError);
    EXPECT_TRUE(responder.texts().at(0).startsWith(kSaleNotRecorded));
    EXPECT_TRUE(responder.texts().at(0).contains(QStringLiteral("Vente refusée par le test")));
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->saleRecorded());
    EXPECT_EQ(sales(), 0);
    EXPECT_EQ(saleLines(), 0);
    EXPECT_EQ(stock(1), Q("100"));
    EXPECT_EQ(output.count(), 0);
    EXPECT_EQ(ticket.ticket().lineCount(), 4);
    // the vendor can still cancel: nothing was recorded
    key(Qt::Key_Escape);
    ASSERT_TRUE(closed());
    EXPECT_EQ(result, int(mrCancel));
}

TEST_F(PaymentWindowTest, AnArticleDeletedWhileTheTicketWasOpenIsSoldAnyway)
{
    threeLines();
    db.exec(QStringLiteral("DELETE FROM FART WHERE ID_ART=2"));
    open();
    key(Qt::Key_F10);
    ASSERT_TRUE(closed()) << responder.texts().join(u'|').toStdString();
    EXPECT_EQ(result, int(mrOk));
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(saleLines(), 3);
    ASSERT_EQ(output.printed.size(), 1u);
    const ReportPage &p = output.printed[0].page(1);
    EXPECT_EQ(p.textsOf(QStringLiteral("dbTotal")).size(), 3u); // the line prints without its designation
    EXPECT_EQ(p.text(QStringLiteral("lTotal"))->text, QStringLiteral("314.99"));
}

TEST_F(PaymentWindowTest, TwoCustomersOneBonus)
{
    threeLines();
    open();
    card("C-0008"); // 50 points: bonus 50.00
    key(Qt::Key_F5);
    EXPECT_EQ(label("lTot"), QStringLiteral("264.99"));
    // another card: the first customer's bonus is given back
    card("C-0007");
    EXPECT_EQ(label("lTot"), QStringLiteral("314.99"));
    EXPECT_EQ(esp()->text(), QStringLiteral("314.99"));
    EXPECT_EQ(label("lTotRem"), QStringLiteral("12.00"));
    // back to the first card with the bonus applied automatically
    params.applyRemAuto = true;
    w->done(mrCancel);
    open();
    card("C-0008");
    EXPECT_EQ(label("lTot"), QStringLiteral("264.99"));
    // meanwhile another till spent these points: refused, the bonus is taken off the ticket
    db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = 0 WHERE ID_CLIENT = 8"));
    key(Qt::Key_F10);
    EXPECT_EQ(sales(), 0);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(label("lTot"), QStringLiteral("314.99"));
    EXPECT_EQ(esp()->text(), QStringLiteral("314.99"));
    key(Qt::Key_F10);
    ASSERT_TRUE(closed());
    const Header h = header();
    EXPECT_EQ(h.mtRem, Money());
    EXPECT_EQ(h.mtEsp, Q("314.99"));
    EXPECT_EQ(db.count(QStringLiteral("T_BONUS")), 0);
    EXPECT_EQ(points(8), Q("3.14"));
}

TEST_F(PaymentWindowTest, TheBonusIsPaidForWithThePointsBehindIt)
{
    threeLines();
    open();
    card("C-0008"); // 50 points: bonus 50.00
    EXPECT_TRUE(takes(Qt::Key_F5));
    EXPECT_EQ(label("lTot"), QStringLiteral("264.99"));
    // another till spends 20 of them; the card looked up again shows 30
    db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = 30 WHERE ID_CLIENT = 8"));
    card("C-0008");
    EXPECT_EQ(label("lTot"), QStringLiteral("264.99")); // the applied bonus stays applied
    // the 50 points behind the bonus are gone: refused, the bonus is off the ticket
    key(Qt::Key_F10);
    EXPECT_EQ(sales(), 0);
    EXPECT_EQ(result, -1);
    ASSERT_EQ(responder.messages().size(), 1u);
    EXPECT_TRUE(responder.texts().at(0).contains(QStringLiteral("déjà été utilisés")));
    EXPECT_EQ(label("lTot"), QStringLiteral("314.99"));
    EXPECT_EQ(esp()->text(), QStringLiteral("314.99"));
    // and no bonus is offered again on points that are not there
    EXPECT_FALSE(child<QPushButton>("btnApplyRem")->isEnabled());
    EXPECT_FALSE(takes(Qt::Key_F5));
    EXPECT_EQ(label("lTot"), QStringLiteral("314.99"));
    EXPECT_EQ(points(8), Q("30.00"));

    // a new lookup that shows enough points offers the bonus again
    db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = 40 WHERE ID_CLIENT = 8"));
    card("C-0008");
    EXPECT_EQ(label("lTotRem"), QStringLiteral("40.00"));
    ASSERT_TRUE(child<QPushButton>("btnApplyRem")->isEnabled());
    key(Qt::Key_F5);
    EXPECT_EQ(label("lTot"), QStringLiteral("274.99"));
    key(Qt::Key_F10);
    ASSERT_TRUE(closed());
    const Header h = header();
    EXPECT_EQ(h.mtRem, Q("40.00"));
    EXPECT_EQ(db.money(QStringLiteral("SELECT MONTANT FROM T_BONUS")), Q("40.00"));
    EXPECT_EQ(points(8), Q("2.74")); // 40 spent, then 274.99 / 100 earned
}

TEST_F(PaymentWindowTest, ASaleInDoubtStaysWithTheTicketAndIsRecordedOnce)
{
    threeLines();
    for (const bool reached : {true, false}) {
        SCOPED_TRACE(reached ? "the commit reached the server" : "the commit never reached it");
        db.exec(QStringLiteral("DELETE FROM T_BONUS"));
        db.exec(QStringLiteral("DELETE FROM FDET_CS"));
        db.exec(QStringLiteral("DELETE FROM FENT_CS WHERE ID_FACT < 900"));
        db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = 50 WHERE ID_CLIENT = 8"));
        db.exec(QStringLiteral("UPDATE FART SET QT_ST = 100"));
        responder.clear();
        output.printed.clear();
        makeRecorder = [&] {
            return std::make_unique<CutCommitRecorder>(
                *dm, identity, clock, LoyaltyRules{params.caPoint, params.valPoint, params.minBonus, false}, reached);
        };
        open();
        card("C-0008"); // bonus 50.00
        key(Qt::Key_F5);
        esp()->setText(QStringLiteral("300"));
        key(Qt::Key_F10);
        ASSERT_EQ(responder.messages().size(), 1u);
        EXPECT_EQ(responder.messages()[0].kind, mkError);
        const std::optional<PendingSale> pending = ticket.ticket().pendingSale();
        ASSERT_TRUE(pending);
        EXPECT_TRUE(responder.texts().at(0).contains(QStringLiteral("n° %1").arg(pending->idFact)));
        EXPECT_FALSE(w->saleRecorded());
        EXPECT_EQ(output.count(), 0);
        // the vendor gives the window up: the ticket keeps the sale in doubt
        key(Qt::Key_Escape);
        ASSERT_TRUE(closed());
        EXPECT_EQ(result, int(mrCancel));
        EXPECT_EQ(ticket.ticket().lineCount(), 3);
        ASSERT_TRUE(ticket.ticket().pendingSale());

        // the next payment of the ticket looks it up first
        makeRecorder = nullptr;
        responder.clear();
        PaymentServices ps{*dm, settings, ini, identity, clock, params, shop, QString(), output, {}, {}, {}};
        qint64 number = -1;
        const PendingSettlement settled = SettlePendingSale(ps, ticket, nullptr, &number);
        ASSERT_EQ(responder.messages().size(), 1u);
        if (reached) {
            EXPECT_EQ(settled, PendingSettlement::Recorded);
            EXPECT_EQ(number, pending->idFact);
            EXPECT_TRUE(responder.texts().at(0).contains(QStringLiteral("bien été enregistrée")));
            // its receipt as the vendor asked it, with what the customer handed over
            ASSERT_EQ(output.printed.size(), 1u);
            const ReportPage &p = output.printed[0].page(1);
            EXPECT_EQ(p.text(QStringLiteral("lIdFact"))->text, QString::number(number));
            EXPECT_EQ(p.text(QStringLiteral("dbRem"))->text, QStringLiteral("-50.00"));
            EXPECT_EQ(p.text(QStringLiteral("lTotal"))->text, QStringLiteral("264.99"));
            EXPECT_EQ(p.text(QStringLiteral("dbEsp"))->text, QStringLiteral("300.00"));
            EXPECT_EQ(p.text(QStringLiteral("dbRendu"))->text, QStringLiteral("35.01"));
            EXPECT_EQ(p.text(QStringLiteral("dbNbPoint"))->text, QStringLiteral("3")); // 2.64 after the sale
        } else {
            EXPECT_EQ(settled, PendingSettlement::NotRecorded);
            EXPECT_TRUE(responder.texts().at(0).contains(QStringLiteral("n'avait pas été enregistrée")));
            EXPECT_FALSE(ticket.ticket().pendingSale());
            EXPECT_EQ(sales(), 0);
            EXPECT_EQ(output.count(), 0);
            // paid again in a new window
            open();
            card("C-0008");
            key(Qt::Key_F5);
            key(Qt::Key_F10);
            ASSERT_TRUE(closed());
            EXPECT_EQ(result, int(mrOk));
        }
        EXPECT_EQ(sales(), 1);
        EXPECT_EQ(saleLines(), 3);
        EXPECT_EQ(db.count(QStringLiteral("T_BONUS")), 1);
        EXPECT_EQ(stock(1), Q("98"));
        EXPECT_EQ(points(8), Q("2.64")); // 50 spent once, 264.99 / 100 earned once
    }
}

TEST_F(PaymentWindowTest, ASaleInDoubtValidatedAgainInTheSameWindowIsLookedUpFirst)
{
    threeLines();
    for (const bool reached : {true, false}) {
        SCOPED_TRACE(reached ? "the commit reached the server" : "the commit never reached it");
        db.exec(QStringLiteral("DELETE FROM FDET_CS"));
        db.exec(QStringLiteral("DELETE FROM FENT_CS WHERE ID_FACT < 900"));
        responder.clear();
        output.printed.clear();
        makeRecorder = [&] {
            return std::make_unique<CutCommitRecorder>(*dm, identity, clock, LoyaltyRules{}, reached);
        };
        open();
        esp()->setText(QStringLiteral("400"));
        key(Qt::Key_F10);
        ASSERT_TRUE(ticket.ticket().pendingSale());
        const qint64 first = ticket.ticket().pendingSale()->idFact;
        esp()->setText(QStringLiteral("500")); // typed meanwhile
        key(Qt::Key_F10);
        ASSERT_TRUE(closed());
        EXPECT_EQ(result, int(mrOk));
        EXPECT_EQ(sales(), 1);
        EXPECT_FALSE(ticket.ticket().pendingSale());
        ASSERT_EQ(responder.messages().size(), 2u);
        ASSERT_EQ(output.printed.size(), 1u);
        const ReportPage &p = output.printed[0].page(1);
        if (reached) {
            EXPECT_EQ(w->ticketNumber(), first);
            EXPECT_TRUE(responder.texts().at(1).contains(QStringLiteral("bien été enregistrée")));
            EXPECT_EQ(p.text(QStringLiteral("dbEsp"))->text, QStringLiteral("400.00")); // as it was paid
        } else {
            EXPECT_TRUE(responder.texts().at(1).contains(QStringLiteral("n'avait pas été enregistrée")));
            EXPECT_TRUE(responder.texts().at(1).contains(QString::number(w->ticketNumber())));
            EXPECT_EQ(p.text(QStringLiteral("dbEsp"))->text, QStringLiteral("500.00"));
        }
        makeRecorder = nullptr;
    }
}

TEST_F(PaymentWindowTest, TouchKeypadTypesIntoTheFocusedField)
{
    threeLines();
    settings.tactile = true;
    open();
    EXPECT_EQ(w->width(), 495);
    EXPECT_TRUE(child<QWidget>("pnlButtons")->isVisible());
    EXPECT_TRUE(child<QWidget>("imLogo")->isVisible());
    QApplication::setActiveWindow(w.get());
    chq()->setFocus();
    ASSERT_TRUE(WaitFor([this] { return chq()->hasFocus(); }));
    chq()->clear();
    for (const char *b : {"btn_1", "btn_2", "btn_0", "btn_Dot", "btn_5", "btn_9", "btnBack"})
        child<QPushButton>(b)->click();
    EXPECT_EQ(chq()->text(), QStringLiteral("120.5"));
    EXPECT_EQ(chq()->styleSheet(), QStringLiteral("background-color: rgb(128, 255, 0);"));
    EXPECT_EQ(label("lARendre"), QStringLiteral("120.50"));
    w->done(mrCancel);

    settings.tactile = false;
    open();
    EXPECT_EQ(w->width(), 345);
    EXPECT_FALSE(child<QWidget>("pnlButtons")->isVisible());
}

TEST(ReceiptOutputRules, WhereAReceiptGoes)
{
    struct Case {
        bool printToScreen, printer, refuse;
        int printed, previewed;
        bool message;
    };
    const Case cases[] = {
        {false, true, false, 1, 0, false},  // the default printer
        {true, true, false, 0, 1, false},   // PRINT_TO_SCREEN
        {false, false, false, 0, 1, false}, // no printer: the preview instead of nothing
        {false, true, true, 0, 1, true},    // the printer refuses: said, then the preview to print from
    };
    ReportDocument doc;
    doc.title = QStringLiteral("Ticket de Caisse");
    doc.pages.emplace_back();
    IniFile ini;
    for (const Case &c : cases) {
        ScriptedResponder responder;
        RecordingOutput out;
        out.printer = c.printer;
        out.refuse = c.refuse;
        OutputReceipt(out, doc, c.printToScreen, ini, nullptr);
        EXPECT_EQ(int(out.printed.size()), c.printed);
        EXPECT_EQ(int(out.previewed.size()), c.previewed);
        EXPECT_EQ(responder.saw(QStringLiteral("L'imprimante refuse l'impression.")), c.message);
    }
}

TEST_F(PaymentWindowTest, PrintToScreenWaitsForThePreviewToClose)
{
    // the real preview window, on a workstation with a printer
    struct WithPrinter : ReceiptOutput {
        bool hasPrinter() const override { return true; }
        bool print(const ReportDocument &, QString *) override { return false; }
    } real;
    threeLines();
    settings.printToScreen = true;
    PaymentServices ps{*dm, settings, ini, identity, clock, params, shop, QString(), real, {}, {}, {}};
    w = std::make_unique<TfrmReglement>(ps, ticket);
    QObject::connect(w.get(), &QDialog::finished, [this](int r) { result = r; });
    w->show();
    QString caption;
    bool openWhilePreviewing = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfrmPreview *>(top); p && p->isVisible() && p->ready()) {
                caption = p->windowTitle();
                openWhilePreviewing = result == -1 && w->saleRecorded() && w->isVisible();
                EXPECT_EQ(p->document().page(1).text(QStringLiteral("lTotal"))->text, QStringLiteral("314.99"));
                p->close();
            }
    });
    poll.start();
    key(Qt::Key_F10);
    ASSERT_TRUE(closed());
    EXPECT_EQ(caption, QStringLiteral("Ticket de Caisse - 1 page"));
    EXPECT_TRUE(openWhilePreviewing);
    EXPECT_EQ(result, int(mrOk));
    EXPECT_EQ(sales(), 1);
}

TEST_F(PaymentWindowTest, ASavedLayoutThatCannotPrintCostsNoReceipt)
{
    const auto merciInSummary = [](const ReportPage &p) {
        const TextItem *merci = p.text(QStringLiteral("lMerci"));
        double summary = -1;
        for (const PageItem &item : p.items)
            if (const auto *s = std::get_if<ShapeItem>(&item); s && s->control == QStringLiteral("QRShape17"))
                summary = s->rect.top();
        return merci ? merci->rect.translated(0, -summary) : QRectF();
    };
    const QString insert = QStringLiteral("INSERT INTO REPORT (REPORTNAME, COMPNAME, PLEFT, PTOP, PHEIGHT, PWIDTH, "
                                          "FNAME, FSIZE) VALUES ('RPTTICKET', %1)");
    const struct {
        const char *name;
        std::vector<const char *> rows; // COMPNAME to FSIZE
        const char *ddl;
        bool refused;
        QRectF merci; // in its band, without a customer
    } cases[] = {
        {"a row naming no element is ignored",
         {"'LNOWHERE', 400, 400, 0, 0, NULL, NULL", "'LMERCI', 20, 170, 15, 250, 'Arial', 8"},
         nullptr,
         false,
         {20, 170 - 74, 250, 15}},
        {"off the paper", {"'LMERCI', 100, 164, 15, 270, 'Arial', 8"}, nullptr, true, {7, 90, 270, 15}},
        {"out of its band", {"'LMERCI', 7, 220, 15, 270, 'Arial', 8"}, nullptr, true, {7, 90, 270, 15}},
        {"no size", {"'LMERCI', 20, 170, 0, 250, 'Arial', 8"}, nullptr, true, {7, 90, 270, 15}},
        {"a font of 3 points", {"'LMERCI', 20, 170, 15, 250, 'Arial', 3"}, nullptr, true, {7, 90, 270, 15}},
        {"a font of 80 points", {"'LMERCI', 20, 170, 15, 250, 'Arial', 80"}, nullptr, true, {7, 90, 270, 15}},
        {"the table unreadable", {}, "DROP TABLE REPORT", true, {7, 90, 270, 15}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("DELETE FROM REPORT"));
        for (const char *row : c.rows)
            db.exec(insert.arg(QString::fromUtf8(row)));
        if (c.ddl) {
            // the module's statements on the table go with its attachment
            dm->CloseDatabase();
            db.exec(QString::fromUtf8(c.ddl));
            ASSERT_TRUE(dm->ConnectDatabase());
        }
        responder.clear();
        output.printed.clear();
        output.layoutNotice = SavedLayoutNotice(); // a new session of the till
        const qint64 before = sales();
        for (int sale = 0; sale < 2; ++sale) {
            ticket.modify([](Ticket &t) { t.clear(); });
            threeLines();
            open();
            key(Qt::Key_F10);
            ASSERT_TRUE(closed()) << responder.texts().join(u'|').toStdString();
            EXPECT_EQ(result, int(mrOk));
        }
        EXPECT_EQ(sales(), before + 2);
        ASSERT_EQ(output.printed.size(), 2u);
        for (const ReportDocument &doc : output.printed)
            EXPECT_EQ(merciInSummary(doc.page(1)), c.merci);
        EXPECT_EQ(responder.texts().count(kRefusedLayoutMessage), c.refused ? 1 : 0);
        EXPECT_EQ(responder.messages().size(), c.refused ? 1u : 0u) << responder.texts().join(u'|').toStdString();
    }
}
