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
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace {

const QString kShort = QStringLiteral("Le montant de l'encaissement est inférieur au total du ticket !");
// Question expected when the cash typed is large compared with the total. The 51-times case
// expects it twice because it is asked at each of that case's two validations: the first answered
// No, the second Yes.
const QString kTooLarge = QStringLiteral("Le montant de l'encaissement semble trop important !\rContinuer ?");

// Fixture that builds a payment window over the shared ticket and the shop database, finds its
// controls by object name, and keeps what the window hands back through its callbacks. Tests then
// check both the controls and the FENT_CS rows.
class PaymentWindowTest : public ShopTest {
public: // the cases of a table act on the fixture
    // Articles 1 and 2 get a second price (80.00, 100.00) that the category tests expect for
    // customer 11, who is created with category 2. Article 3 gets none and keeps 3.33. Customer 9
    // starts with no points. With 100 of takings per point and valPoint 1, 314.99 earns 3.14
    // points and 50 points give a bonus of 50.00.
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

    // Each call builds a new window from the current settings, params and ticket, so a test
    // changes those before calling it. The first lambda keeps the text the window passes back; the
    // second counts the calls that the re-pricing tests compare with 0 or 1.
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
        // Assigning here destroys any window a previous open() made, so tests and loops can reopen
        // without keeping the old one.
        w = std::make_unique<TfrmReglement>(ps, ticket);
        // -1 means the window has not finished. StillOpen steps, the cancel checks and every
        // QTRY_ASSERT rely on it changing only through finished.
        result = -1;
        // finished carries the dialog's result code (mrOk, mrCancel and so on) into result.
        QObject::connect(w.get(), &QDialog::finished, [this](int r) { result = r; });
        w->show();
        // Focus steps and TouchKeypadTypesIntoTheFocusedField check hasFocus, which holds only for
        // a widget in the active window.
        QApplication::setActiveWindow(w.get());
        return *w;
    }
    // A control of the window; a name it lacks fails the test instead of a null pointer.
    template <class T> T *child(const char *name)
    {
        // findChild searches every descendant, so a control inside a panel is found by its object
        // name alone.
        if (T *c = w->findChild<T *>(QString::fromUtf8(name)))
            return c;
        throw std::invalid_argument(std::string("the payment window has no ") + name);
    }
    // The text a label or a field shows.
    QString text(const char *name)
    {
        // A label answers with its text. Anything else is read as a QLineEdit, and
        // child<QLineEdit> throws if the control is neither.
        if (auto *l = qobject_cast<QLabel *>(child<QWidget>(name)))
            return l->text();
        return child<QLineEdit>(name)->text();
    }
    MoneyEdit *esp() { return child<MoneyEdit>("edMtEspece"); }
    MoneyEdit *chq() { return child<MoneyEdit>("edMtChq"); }
    QString label(const char *name) { return child<QLabel>(name)->text(); }
    // A press and release sent to the named field, the cash field by default, so the window's
    // handling of the key is tested from where the vendor's focus would be.
    void key(Qt::Key k, const char *field = "edMtEspece", Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(child<QWidget>(field), k, m);
    }
    // Whether the window takes a key (a key it leaves goes on to the focused field and its parents).
    bool takes(Qt::Key k, const char *field = "edMtEspece")
    {
        // A QKeyEvent starts accepted, and Qt passes an ignored key event on to the parents. The
        // flag ends false only when none of them took the key.
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(child<QWidget>(field), &e);
        return e.isAccepted();
    }
    // The code is set first, then Enter in edCodeClient starts the lookup, as every Card step
    // does.
    void card(const char *code)
    {
        child<QLineEdit>("edCodeClient")->setText(QString::fromUtf8(code));
        key(Qt::Key_Return, "edCodeClient");
    }
    // Three lines: 2 x 95.00, 1 x 120.00, 1.5 x 3.33 = 314.99
    void threeLines()
    {
        line(1, "Lait", "2", "95.00");
        line(2, "Pain", "1", "120.00");
        line(3, "Fromage", "1.5", "3.33");
    }
    // The FENT_CS columns the cases compare: cheque number, cheque amount, cash, bonus and
    // customer id.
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

    // Output handed to every window opened by open(). Tests set printer, refuse and layoutNotice
    // on it and read its printed and previewed lists and count().
    RecordingOutput output;
    std::function<std::unique_ptr<SaleRecorder>()> makeRecorder; // unset: the till's own
    // Passed to each window at open(), so caPoint, minBonus and applyRemAuto must be set before
    // opening. CutCommitRecorder also takes its loyalty values from here.
    CounterParams params;
    ShopIdentity shop;
    // Keeps the window alive after it finished, so saleRecorded(), ticketNumber() and
    // escapeResult() can still be read.
    std::unique_ptr<TfrmReglement> w;
    QString screenTotal;
    int repriced = 0;
    int result = -1;
};

// What the vendor does in the payment window, and what the window and the
// database show meanwhile: the steps of one row, acted and checked in order.
struct Type { // a field's text replaced
    const char *field;
    const char *text;
};
struct Press { // a key pressed in a field
    Qt::Key key;
    const char *field = "edMtEspece";
};
struct Card { // a customer card read into edCodeClient (Enter)
    const char *code;
};
struct Answer { // the vendor's answer to the next question
    int result;
};
struct Outside { // a change another program commits meanwhile
    const char *sql;
};
struct Shows { // the text of a label or a field
    const char *control;
    const char *text;
};
// Reads the control's "blinking" property; blinking false checks that it does not blink.
struct Blinks {
    const char *control;
    bool blinking = true;
};
struct Enabled {
    const char *control; // null: the window itself
    bool enabled = true;
};
// Passes only if the named control has keyboard focus at that step.
struct Focus {
    const char *control;
};
// Compared whole: with a found customer the title carries the name after "Règlement *** "; without
// one it is "Règlement" alone.
struct Title {
    const char *text;
};
struct LeavesKey { // a key the window does not take: it goes on to the focused field
    Qt::Key key;
};
// Checks that result is still -1 and that no till sale (ID_FACT below 900) exists yet.
struct StillOpen { // no result yet, nothing recorded
};
// The points are text, turned into money for the comparison, e.g. "9.50".
struct Points { // NB_POINT of a customer
    int client;
    const char *points;
};
struct Bonus { // the T_BONUS row of a customer
    int client;
    const char *amount;
};
// Passes only if T_BONUS has no row for any customer.
struct NoBonus { // no T_BONUS row at all
};
using Step = std::variant<Type, Press, Card, Answer, Outside, Shows, Blinks, Enabled, Focus, Title, LeavesKey,
                          StillOpen, Points, Bonus, NoBonus>;

// Merges the lambdas below into one callable. std::visit then calls the one whose parameter
// matches the Step alternative held.
template <class... F> struct Overloaded : F... {
    using F::operator()...;
};

// The FENT_CS row a recorded payment leaves.
struct Row {
    const char *noChq = "";
    const char *mtChq = "0";
    const char *mtEsp = "0";
    const char *mtRem = "0";
    // -1 is what a recorded sale without a found customer carries, the unknown-card case included.
    const char *client = "-1";
};

// Which lines the loop puts on the ticket before opening the window.
enum class Lines {
    Three,    // 2 x 95.00, 1 x 120.00, 1.5 x 3.33 = 314.99
    Tv,       // 1 x 1 000.00
    OneCheese // 1 x 1 234.56
};

// One row of the table: the lines and loyalty parameters, the steps acted in order, then the
// expected result, FENT_CS row, responder messages and receipt count.
struct PaymentCase {
    const char *name;
    Lines lines = Lines::Three;
    int caPoint = 100; // CA_POINT: takings per point
    int minBonus = 0;  // MIN_BONUS
    std::vector<Step> steps = {};
    std::optional<int> closedWith = mrOk; // the window's result at the end; none: still open
    std::optional<Row> recorded = {};     // none: nothing recorded, the stock untouched
    QStringList messages = {};
    // Compared with output.count(). The default 0 fits the cases that record nothing.
    int receipts = 0;
};

} // namespace

// Runs every case of the table on one fixture, resetting the sales, points, parameters, ticket and
// outputs before each.
TEST_F(PaymentWindowTest, PaymentsAndTheRowsTheyLeave)
{
    const PaymentCase cases[] = {
        {.name = "exact payment in notes: nothing to type",
         .steps = {Shows{"edMtEspece", "314.99"}, Shows{"lARendre", "0.00"}, Shows{"lTot", "314.99"},
                   Blinks{"lARendre", false}, Press{Qt::Key_F10}},
         .recorded = Row{.mtEsp = "314.99"},
         .receipts = 1},
        {.name = "short by 0.01: refused, corrected, recorded",
         .steps = {Type{"edMtEspece", "314.98"}, Shows{"lARendre", "-0.01"}, Blinks{"lARendre"}, Press{Qt::Key_F10},
                   StillOpen{}, Enabled{nullptr}, Enabled{"btnValider"}, Focus{"edMtEspece"}, Type{"edMtEspece", "320"},
                   Press{Qt::Key_Return}}, // Enter in the espèces field validates
         .recorded = Row{.mtEsp = "314.99"},
         .messages = {kShort},
         .receipts = 1},
        {.name = "50 times the total: no question",
         .steps = {Type{"edMtEspece", "15749.50"}, Press{Qt::Key_F10}},
         .recorded = Row{.mtEsp = "314.99"},
         .receipts = 1},
        {.name = "51 times: asked, No refuses, Yes records",
         .steps = {Type{"edMtEspece", "16064.49"}, Answer{mrNo}, Press{Qt::Key_F10}, StillOpen{}, Answer{mrYes},
                   Press{Qt::Key_F10}},
         .recorded = Row{.mtEsp = "314.99"},
         .messages = {kTooLarge, kTooLarge},
         .receipts = 1},
        {.name = "cheque pays part",
         .steps = {Type{"edNoChq", " BNA 0042 "}, Type{"edMtChq", "100"}, Type{"edMtEspece", "250"},
                   Shows{"lARendre", "35.01"}, Press{Qt::Key_F10}},
         .recorded = Row{.noChq = "BNA 0042", .mtChq = "100.00", .mtEsp = "214.99"},
         .receipts = 1},
        {.name = "cheque over the total",
         .steps = {Type{"edNoChq", "CPA 7"}, Type{"edMtChq", "500"}, Type{"edMtEspece", "0"},
                   Shows{"lARendre", "185.01"}, Press{Qt::Key_F10}},
         .recorded = Row{.noChq = "CPA 7", .mtChq = "314.99"},
         .receipts = 1},
        {.name = "cheque 300.00 on 1 000.00 less a bonus of 50.00",
         .lines = Lines::Tv,
         .steps = {Card{"C-0008"}, Shows{"lTotRem", "50.00"}, Enabled{"btnApplyRem"}, Press{Qt::Key_F5},
                   Shows{"lTot", "950.00"}, Shows{"edMtEspece", "950.00"}, Enabled{"btnApplyRem", false},
                   Type{"edMtChq", "300"}, Type{"edMtEspece", "650"}, Press{Qt::Key_F10}, Bonus{8, "50.00"},
                   Points{8, "9.50"}}, // spent, then 950.00 / 100 earned
         .recorded = Row{.mtChq = "300.00", .mtEsp = "700.00", .mtRem = "50.00", .client = "8"},
         .receipts = 1},
        {.name = "customer never counted: points rebuilt and stored before the sale",
         .steps = {Card{"C-0009"}, Points{9, "25.00"}, // committed at lookup
                   Title{"Règlement *** Nadia Belkacem"}, Press{Qt::Key_F10}, Points{9, "28.14"}},
         .recorded = Row{.mtEsp = "314.99", .client = "9"},
         .receipts = 1},
        {.name = "bonus cut to whole Dinars",
         .steps = {Card{"C-0007"}, Shows{"lTotRem", "12.00"}, Enabled{"btnApplyRem"}, Press{Qt::Key_F10}},
         .recorded = Row{.mtEsp = "314.99", .client = "7"},
         .receipts = 1},
        {.name = "MIN_BONUS 20 hides a bonus of 12",
         .minBonus = 20,
         .steps = {Card{"C-0007"}, Shows{"lTotRem", ""}, Enabled{"btnApplyRem", false}, LeavesKey{Qt::Key_F5},
                   Shows{"lTot", "314.99"}, Press{Qt::Key_F10}},
         .recorded = Row{.mtEsp = "314.99", .client = "7"},
         .receipts = 1},
        {.name = "bonus larger than the ticket: shown, not applicable",
         .steps = {Card{"C-0010"}, Shows{"lTotRem", "500.00"}, Blinks{"lTotRem"}, Enabled{"btnApplyRem", false},
                   Press{Qt::Key_F10}, NoBonus{}, Points{10, "503.14"}},
         .recorded = Row{.mtEsp = "314.99", .client = "10"},
         .receipts = 1},
        {.name = "CA_POINT 100: 1 234.56 earns 12.34",
         .lines = Lines::OneCheese,
         .steps = {Card{"C-0007"}, Press{Qt::Key_F10}, Points{7, "24.68"}},
         .recorded = Row{.mtEsp = "1234.56", .client = "7"},
         .receipts = 1},
        {.name = "CA_POINT 0: no point, nothing fails",
         .lines = Lines::OneCheese,
         .caPoint = 0,
         .steps = {Card{"C-0007"}, Press{Qt::Key_F10}, Points{7, "12.34"}},
         .recorded = Row{.mtEsp = "1234.56", .client = "7"},
         .receipts = 1},
        {.name = "unknown card: the sale goes on without a customer",
         .steps = {Card{"NOPE"}, Title{"Règlement"}, Press{Qt::Key_F10}},
         .recorded = Row{.mtEsp = "314.99"},
         .messages = {QStringLiteral("Client inconnu !")},
         .receipts = 1},
        {.name = "customer deleted after the lookup: refused",
         .steps = {Card{"C-0007"}, Outside{"DELETE FROM FCL WHERE ID_CLIENT=7"}, Press{Qt::Key_F10},
                   Focus{"edCodeClient"}},
         .closedWith = std::nullopt,
         .messages = {QStringLiteral("Code client inconnu !")}},
        {.name = "Esc before validation cancels",
         .steps = {Type{"edMtEspece", "500"}, Press{Qt::Key_Escape}},
         .closedWith = mrCancel},
        {.name = "F8 cancels", .steps = {Press{Qt::Key_F8, "edNoChq"}}, .closedWith = mrCancel},
    };

    // SCOPED_TRACE puts the case's name on every failure inside the loop body.
    for (const PaymentCase &c : cases) {
        SCOPED_TRACE(c.name);
        // a fresh ticket and database state for each case
        clearSales();
        // Earlier cases change these point totals, so each case starts from the SetUp values
        // again.
        db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = 12.34 WHERE ID_CLIENT = 7"));
        db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = 50 WHERE ID_CLIENT = 8"));
        db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = NULL WHERE ID_CLIENT = 9"));
        db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = 500 WHERE ID_CLIENT = 10"));
        // The "customer deleted after the lookup" case removes customer 7, so the customer is
        // inserted again when missing.
        if (db.count(QStringLiteral("FCL WHERE ID_CLIENT=7")) == 0)
            customer(7, "C-0007", "Amina Haddad", "12.34");
        // The case's whole numbers become the parameters here, before open() hands params to the
        // window; caPoint 0 is a case of its own.
        params.caPoint = Money::fromUnits(c.caPoint);
        params.minBonus = Money::fromUnits(c.minBonus);
        // The ticket is emptied before the lines of this case are added, or lines would pile up
        // from case to case.
        ticket.modify([](Ticket &t) { t.clear(); });
        output.printed.clear();
        output.previewed.clear();
        // Cleared so that the exact comparison of messages below sees only this case's messages.
        responder.clear();
        switch (c.lines) {
        case Lines::Three:
            threeLines();
            break;
        case Lines::Tv:
            line(4, "TV", "1", "1000.00");
            break;
        case Lines::OneCheese:
            line(3, "Fromage", "1", "1234.56");
            break;
        }
        // The window is opened only after the ticket and parameters are set, because it reads them
        // when it is built.
        open();

        // Steps run in the order listed, so each check sees the window as the earlier steps left
        // it. An Answer is queued before the key that raises its question, as in the 51-times
        // case.
        for (const Step &step : c.steps)
            std::visit(
                Overloaded{
                    [&](const Type &s) { child<QLineEdit>(s.field)->setText(QString::fromUtf8(s.text)); },
                    [&](const Press &s) { key(s.key, s.field); },
                    [&](const Card &s) { card(s.code); },
                    [&](const Answer &s) { responder.answer(s.result); },
                    [&](const Outside &s) { db.exec(QString::fromUtf8(s.sql)); },
                    [&](const Shows &s) { EXPECT_EQ(text(s.control), QString::fromUtf8(s.text)) << s.control; },
                    [&](const Blinks &s) {
                        // Read through the dynamic property, so any control can be checked without
                        // knowing its class.
                        EXPECT_EQ(child<QWidget>(s.control)->property("blinking").toBool(), s.blinking) << s.control;
                    },
                    [&](const Enabled &s) {
                        // A null control means the window itself. The short-payment case checks it
                        // is enabled again once the refusal has been shown.
                        QWidget *target = s.control ? child<QWidget>(s.control) : w.get();
                        EXPECT_EQ(target->isEnabled(), s.enabled) << (s.control ? s.control : "the window");
                    },
                    [&](const Focus &s) { EXPECT_TRUE(child<QWidget>(s.control)->hasFocus()) << s.control; },
                    [&](const Title &s) { EXPECT_EQ(w->windowTitle(), QString::fromUtf8(s.text)); },
                    [&](const LeavesKey &s) { EXPECT_FALSE(takes(s.key)) << s.key; },
                    [&](const StillOpen &) {
                        EXPECT_EQ(result, -1);
                        EXPECT_EQ(sales(), 0);
                    },
                    [&](const Points &s) { EXPECT_EQ(points(s.client), M(s.points)) << s.client; },
                    [&](const Bonus &s) {
                        EXPECT_EQ(
                            db.money(QStringLiteral("SELECT MONTANT FROM T_BONUS WHERE ID_CLIENT=%1").arg(s.client)),
                            M(s.amount));
                    },
                    [&](const NoBonus &) { EXPECT_EQ(db.count(QStringLiteral("T_BONUS")), 0); },
                },
                step);

        if (c.closedWith) {
            // QTRY_ASSERT keeps processing events until the window has finished, since the close
            // may come after the key press returned.
            QTRY_ASSERT(result != -1);
            EXPECT_EQ(result, *c.closedWith);
        } else {
            EXPECT_EQ(result, -1);
        }
        if (c.recorded) {
            EXPECT_TRUE(w->saleRecorded());
            // The window's number must be the ID_FACT of the till's single FENT_CS row.
            EXPECT_EQ(w->ticketNumber(), db.integer(QStringLiteral("SELECT ID_FACT FROM FENT_CS WHERE ID_FACT < 900")));
            const Header h = header();
            EXPECT_EQ(h.noChq, QString::fromUtf8(c.recorded->noChq));
            EXPECT_EQ(h.mtChq, M(c.recorded->mtChq));
            EXPECT_EQ(h.mtEsp, M(c.recorded->mtEsp));
            EXPECT_EQ(h.mtRem, M(c.recorded->mtRem));
            EXPECT_EQ(h.client, QString::fromUtf8(c.recorded->client));
            // Every ticket line must leave one sale line, as counted by saleLines().
            EXPECT_EQ(saleLines(), ticket.ticket().lineCount());
        } else {
            EXPECT_EQ(sales(), 0);
            EXPECT_EQ(saleLines(), 0);
            // Article 1's stock stays at SetUp's 100 when nothing was recorded.
            EXPECT_EQ(stock(1), M("100"));
            EXPECT_FALSE(w->saleRecorded());
        }
        // The message list is compared exactly and in order, so a missing or extra question fails
        // the case.
        EXPECT_EQ(responder.texts(), c.messages);
        EXPECT_EQ(output.count(), c.receipts);
        // A window still open is closed here, so the next case does not start beside an unfinished
        // one.
        if (result == -1)
            w->done(mrCancel);
    }
}

// Customer 11's category prices turn 2 x 95.00 + 120.00 into 2 x 80.00 + 100.00. The total drops
// by 50.00, from 314.99 to 264.99; the cheese has no second price and keeps 3.33.
TEST_F(PaymentWindowTest, CategoryPricesStopTheValidationUntilTheVendorSawThem)
{
    threeLines(); // 314.99 at the till's prices
    open();
    child<QLineEdit>("edNoChq")->setText(QStringLiteral("BNA 9"));
    chq()->setText(QStringLiteral("100"));
    esp()->setText(QStringLiteral("214.99")); // an exact payment
    // The card is read after the amounts were typed, so the change of prices must adjust amounts
    // already entered.
    card("C-0011");                           // category 2
    key(Qt::Key_F10);
    // The first F10 stops on a single message that shows the new total, and records nothing.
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
    EXPECT_EQ(ticket.ticket().line(2).unitPrice, M("95.00"));
    EXPECT_EQ(ticket.ticket().total(), M("314.99"));
    EXPECT_EQ(repriced, 0);

    // The second F10 meets the same prices, asks nothing more and records; the message count stays
    // 1.
    key(Qt::Key_F10); // validated again: the same prices, nothing stops it
    QTRY_ASSERT(result != -1);
    EXPECT_EQ(result, int(mrOk));
    const Header h = header();
    EXPECT_EQ(h.mtChq, M("100.00"));
    EXPECT_EQ(h.mtEsp, M("164.99"));
    // After the sale, the first callback received the category total.
    EXPECT_EQ(screenTotal, QStringLiteral("264.99"));
    // Article 1's sale line carries the category price 80.00.
    EXPECT_EQ(db.money(QStringLiteral("SELECT P_UNIT FROM FDET_CS WHERE ID_ART=1")), M("80.00"));
    EXPECT_EQ(responder.messages().size(), 1u);
    // sold at the customer's prices: the screen shows them
    EXPECT_EQ(ticket.ticket().line(2).unitPrice, M("80.00"));
    EXPECT_EQ(ticket.ticket().line(1).unitPrice, M("100.00"));
    EXPECT_EQ(ticket.ticket().line(0).unitPrice, M("3.33")); // no PV2: its own price
    EXPECT_EQ(ticket.ticket().total(), M("264.99"));
    // The re-pricing callback ran once, for the recorded sale.
    EXPECT_EQ(repriced, 1);
}

TEST_F(PaymentWindowTest, APaymentGivenUpAfterARepricingLeavesTheTicketAsItWas)
{
    threeLines();
    // A value held before any window opens, so each give-up can be compared with the ticket as it
    // was.
    const Ticket before = ticket.ticket();
    auto sameAsBefore = [&] {
        for (int i = 0; i < before.lineCount(); ++i) {
            EXPECT_EQ(ticket.ticket().line(i).unitPrice, before.line(i).unitPrice) << i;
            EXPECT_EQ(ticket.ticket().line(i).total, before.line(i).total) << i;
        }
        EXPECT_EQ(ticket.ticket().total(), M("314.99"));
        EXPECT_EQ(repriced, 0);
    };
    // Esc and F8 are each tried after the window has shown category prices. Either must leave the
    // shared ticket's prices, totals and re-pricing count untouched.
    for (Qt::Key giveUp : {Qt::Key_Escape, Qt::Key_F8}) {
        open();
        card("C-0011");
        key(Qt::Key_F10);
        // The first validation has already switched the window to 264.99 before the vendor gives
        // up.
        EXPECT_EQ(label("lTot"), QStringLiteral("264.99"));
        key(giveUp);
        QTRY_ASSERT(result != -1);
        EXPECT_EQ(result, int(mrCancel));
        sameAsBefore();
    }
    EXPECT_EQ(sales(), 0);

    // another card without a category after the re-pricing: the till's prices again
    responder.clear();
    // One window: card 11, F10, then card 7, F10, so the re-pricing meets a customer without a
    // category.
    open();
    card("C-0011");
    key(Qt::Key_F10);
    card("C-0007");
    key(Qt::Key_F10);
    ASSERT_EQ(responder.messages().size(), 2u);
    // Customer 7 has no category, so the second stop shows the till's total again, 314.99.
    EXPECT_TRUE(responder.texts().at(1).contains(QStringLiteral("314.99"))) << responder.texts().at(1).toStdString();
    EXPECT_EQ(label("lTot"), QStringLiteral("314.99"));
    EXPECT_EQ(sales(), 0);
    // The third F10 meets unchanged prices and records at the till's prices: 95.00 for article 1.
    key(Qt::Key_F10);
    QTRY_ASSERT(result != -1);
    EXPECT_EQ(db.money(QStringLiteral("SELECT P_UNIT FROM FDET_CS WHERE ID_ART=1")), M("95.00"));
    EXPECT_EQ(header().mtEsp, M("314.99"));
    sameAsBefore();
}

// With PRINT_TICKET 0 only btnValider shows; with 1 both buttons and lAvecTicket; with 2 only
// btnValidWoTicket. F10 belongs to btnValider and F12 to btnValidWoTicket, and a key whose button
// is hidden is left unhandled.
TEST_F(PaymentWindowTest, ButtonSetsAndWhatTheyPrint)
{
    struct Case {
        int printTicket;          // PRINT_TICKET
        bool valider, sansTicket; // btnValider, btnValidWoTicket shown
        Qt::Key key;
        bool printToScreen = false;
        bool printer = true;
        std::optional<int> printed = {}; // none: the key is not handled, nothing is recorded
        int previewed = 0;
    };
    // Each row gives the setting, the buttons expected, the key pressed and what the receipt
    // output must have received.
    const Case cases[] = {
        {.printTicket = 0, .valider = true, .sansTicket = false, .key = Qt::Key_F10, .printed = 1},
        {.printTicket = 0, .valider = true, .sansTicket = false, .key = Qt::Key_F12},
        {.printTicket = 1, .valider = true, .sansTicket = true, .key = Qt::Key_F12, .printed = 0},
        {.printTicket = 1,
         .valider = true,
         .sansTicket = true,
         .key = Qt::Key_F10,
         .printToScreen = true,
         .printed = 0,
         .previewed = 1},
        {.printTicket = 1, // no printer: the preview opens
         .valider = true,
         .sansTicket = true,
         .key = Qt::Key_F10,
         .printer = false,
         .printed = 0,
         .previewed = 1},
        // only "without receipt": never prints
        {.printTicket = 2, .valider = false, .sansTicket = true, .key = Qt::Key_F12, .printed = 0},
        {.printTicket = 2, .valider = false, .sansTicket = true, .key = Qt::Key_F10},
    };
    // The lines are built once; each case deletes only the sale rows, so every case sells the same
    // 314.99 ticket.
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
        // With a single validation button, it takes the wide geometry and btnCancel is given the
        // same width of 157.
        if (c.printTicket != 1) {
            QPushButton *shown = child<QPushButton>(c.valider ? "btnValider" : "btnValidWoTicket");
            EXPECT_EQ(shown->geometry(), QRect(168, 18, 157, 54));
            EXPECT_EQ(child<QPushButton>("btnCancel")->width(), 157);
        }
        // The key goes to the cash field, the default of key().
        key(c.key);
        if (!c.printed) {
            QCoreApplication::processEvents(); // a close on its way would come now
            EXPECT_EQ(result, -1);
            EXPECT_EQ(sales(), 0);
            // The window stayed open, so it is closed here before the next case opens another.
            w->done(mrCancel);
            continue;
        }
        QTRY_ASSERT(result != -1);
        EXPECT_EQ(sales(), 1);
        // The F12 rows record without a receipt. The two F10 rows with PRINT_TICKET 1 send it to
        // the preview, one by PRINT_TO_SCREEN and one for lack of a printer.
        EXPECT_EQ(int(output.printed.size()), *c.printed);
        EXPECT_EQ(int(output.previewed.size()), c.previewed);
    }
}

TEST_F(PaymentWindowTest, EscAfterTheSaleWasRecordedClosesAsDone)
{
    threeLines();
    settings.duree = 20; // 10 s pause: Esc comes first
    open();
    // With PRINT_TICKET 0, F12 is not handled, so no sale exists yet.
    key(Qt::Key_F12, "edMtEspece", Qt::NoModifier); // PRINT_TICKET 0: not handled
    EXPECT_EQ(sales(), 0);
    // Ctrl+V validates; QTRY_ASSERT then waits until the sale is recorded.
    key(Qt::Key_V, "edMtEspece", Qt::ControlModifier);
    QTRY_ASSERT(w->saleRecorded());
    // Once the sale is recorded, Esc is to finish the window with mrOk instead of cancelling.
    EXPECT_EQ(w->escapeResult(), int(mrOk));
    // The window is still open during the pause set by duree.
    EXPECT_EQ(result, -1);
    // reject() is what Esc triggers; here it must end with mrOk, one sale and one receipt.
    w->reject(); // Esc
    QTRY_ASSERT(result != -1);
    EXPECT_EQ(result, int(mrOk));
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(output.count(), 1);
    // the window's place is kept in its own section
    EXPECT_EQ(ini.readInteger(QStringLiteral("FRMREGLEMENT"), QStringLiteral("SF_WIDTH"), -1), 345);
}

// A trigger that raises an exception before every FENT_CS insert makes the sale fail inside the
// database.
TEST_F(PaymentWindowTest, AFailingSaleKeepsTheWindowOpenAndPrintsNothing)
{
    // the database refuses the sale's header
    db.exec(QStringLiteral("CREATE EXCEPTION E_TEST_SALE 'Vente refusée par le test'"));
    db.exec(QStringLiteral("CREATE TRIGGER T_TEST_SALE FOR FENT_CS ACTIVE BEFORE INSERT POSITION 9 AS "
                           "BEGIN EXCEPTION E_TEST_SALE; END"));
    threeLines();
    // A fourth line, so the count of 4 afterwards shows that the failed sale left the ticket
    // whole.
    line(1, "Lait", "1", "95.00");
    open();
    key(Qt::Key_F10);
    ASSERT_EQ(responder.messages().size(), 1u);
    // A single error whose text starts with kSaleNotRecorded and carries the exception's own text.
    EXPECT_EQ(responder.messages()[0].kind, mkError);
    EXPECT_TRUE(responder.texts().at(0).startsWith(kSaleNotRecorded));
    EXPECT_TRUE(responder.texts().at(0).contains(QStringLiteral("Vente refusée par le test")));
    EXPECT_EQ(result, -1);
    // The window stays open and enabled, with no row, no stock change and no receipt, so the
    // vendor can try again or cancel.
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->saleRecorded());
    EXPECT_EQ(sales(), 0);
    EXPECT_EQ(saleLines(), 0);
    EXPECT_EQ(stock(1), M("100"));
    EXPECT_EQ(output.count(), 0);
    EXPECT_EQ(ticket.ticket().lineCount(), 4);
    // the vendor can still cancel: nothing was recorded
    key(Qt::Key_Escape);
    // Esc still cancels, because no sale was recorded.
    QTRY_ASSERT(result != -1);
    EXPECT_EQ(result, int(mrCancel));
}

TEST_F(PaymentWindowTest, AnArticleDeletedWhileTheTicketWasOpenIsSoldAnyway)
{
    threeLines();
    // Article 2's FART row is removed after the ticket lines were built.
    db.exec(QStringLiteral("DELETE FROM FART WHERE ID_ART=2"));
    open();
    key(Qt::Key_F10);
    QTRY_ASSERT(result != -1) << responder.texts().join(u'|').toStdString();
    EXPECT_EQ(result, int(mrOk));
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
    EXPECT_EQ(sales(), 1);
    // All three lines are recorded without any message.
    EXPECT_EQ(saleLines(), 3);
    ASSERT_EQ(output.printed.size(), 1u);
    const ReportPage &p = output.printed[0].page(1);
    // The receipt still has three total texts and the total 314.99.
    EXPECT_EQ(p.textsOf(QStringLiteral("dbTotal")).size(), 3u); // the line prints without its designation
    EXPECT_EQ(p.text(QStringLiteral("lTotal"))->text, QStringLiteral("314.99"));
}

// Only one customer's bonus can sit on the ticket at a time.
TEST_F(PaymentWindowTest, TwoCustomersOneBonus)
{
    threeLines();
    open();
    // F5 applies the 50.00 bonus: 314.99 - 50.00 = 264.99.
    card("C-0008"); // 50 points: bonus 50.00
    key(Qt::Key_F5);
    EXPECT_EQ(label("lTot"), QStringLiteral("264.99"));
    // another card: the first customer's bonus is given back
    card("C-0007");
    // Reading card 7 gives back customer 8's bonus: total and cash return to 314.99. Customer 7's
    // 12.34 points offer 12.00, which is not applied.
    EXPECT_EQ(label("lTot"), QStringLiteral("314.99"));
    EXPECT_EQ(esp()->text(), QStringLiteral("314.99"));
    EXPECT_EQ(label("lTotRem"), QStringLiteral("12.00"));
    // back to the first card with the bonus applied automatically
    params.applyRemAuto = true;
    w->done(mrCancel);
    open();
    card("C-0008");
    // With the automatic setting, the bonus is applied at the lookup, without F5.
    EXPECT_EQ(label("lTot"), QStringLiteral("264.99"));
    // meanwhile another till spent these points: refused, the bonus is taken off the ticket
    db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = 0 WHERE ID_CLIENT = 8"));
    // The points behind the bonus are gone: the first F10 refuses and takes the bonus off, and the
    // second records without it.
    key(Qt::Key_F10);
    EXPECT_EQ(sales(), 0);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(label("lTot"), QStringLiteral("314.99"));
    EXPECT_EQ(esp()->text(), QStringLiteral("314.99"));
    key(Qt::Key_F10);
    QTRY_ASSERT(result != -1);
    const Header h = header();
    EXPECT_EQ(h.mtRem, Money());
    EXPECT_EQ(h.mtEsp, M("314.99"));
    EXPECT_EQ(db.count(QStringLiteral("T_BONUS")), 0);
    // 0 points left, then 314.99 / 100 = 3.14 earned.
    EXPECT_EQ(points(8), M("3.14"));
}

TEST_F(PaymentWindowTest, TheBonusIsPaidForWithThePointsBehindIt)
{
    threeLines();
    open();
    card("C-0008"); // 50 points: bonus 50.00
    // takes(F5) true shows the window handled F5, which applied the bonus.
    EXPECT_TRUE(takes(Qt::Key_F5));
    EXPECT_EQ(label("lTot"), QStringLiteral("264.99"));
    // another till spends 20 of them; the card looked up again shows 30
    db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = 30 WHERE ID_CLIENT = 8"));
    card("C-0008");
    // Looking up the same card again with 30 points keeps the 50.00 bonus already applied.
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
    // With the bonus withdrawn, btnApplyRem is disabled and F5 is left to the field.
    EXPECT_FALSE(takes(Qt::Key_F5));
    EXPECT_EQ(label("lTot"), QStringLiteral("314.99"));
    // The refused sale spent nothing: the 30 points are intact.
    EXPECT_EQ(points(8), M("30.00"));

    // a new lookup that shows enough points offers the bonus again
    db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = 40 WHERE ID_CLIENT = 8"));
    // A lookup showing 40 points offers a bonus of 40.00; applied, 314.99 - 40.00 = 274.99.
    card("C-0008");
    EXPECT_EQ(label("lTotRem"), QStringLiteral("40.00"));
    ASSERT_TRUE(child<QPushButton>("btnApplyRem")->isEnabled());
    key(Qt::Key_F5);
    EXPECT_EQ(label("lTot"), QStringLiteral("274.99"));
    key(Qt::Key_F10);
    QTRY_ASSERT(result != -1);
    const Header h = header();
    EXPECT_EQ(h.mtRem, M("40.00"));
    EXPECT_EQ(db.money(QStringLiteral("SELECT MONTANT FROM T_BONUS")), M("40.00"));
    EXPECT_EQ(points(8), M("2.74")); // 40 spent, then 274.99 / 100 earned
}

// Each window gets a CutCommitRecorder whose reached flag says whether the sale's commit took
// effect before the error the window reports.
TEST_F(PaymentWindowTest, ASaleInDoubtStaysWithTheTicketAndIsRecordedOnce)
{
    threeLines();
    for (const bool reached : {true, false}) {
        SCOPED_TRACE(reached ? "the commit reached the server" : "the commit never reached it");
        clearSales();
        // Customer 8 is set back to 50 points on each pass, so both passes spend the same bonus.
        db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = 50 WHERE ID_CLIENT = 8"));
        responder.clear();
        output.printed.clear();
        // The lambda captures by reference, so it reads params and reached when the window calls
        // it, during this pass.
        makeRecorder = [&] {
            return std::make_unique<CutCommitRecorder>(
                *dm, identity, clock, LoyaltyRules{params.caPoint, params.valPoint, params.minBonus, false}, reached);
        };
        open();
        card("C-0008"); // bonus 50.00
        key(Qt::Key_F5);
        // 300 in cash on a 264.99 ticket leaves 35.01 of change, which the receipt must show.
        esp()->setText(QStringLiteral("300"));
        key(Qt::Key_F10);
        ASSERT_EQ(responder.messages().size(), 1u);
        EXPECT_EQ(responder.messages()[0].kind, mkError);
        // The ticket itself keeps the sale in doubt, and the error message names its number.
        const std::optional<PendingSale> pending = ticket.ticket().pendingSale();
        ASSERT_TRUE(pending);
        EXPECT_TRUE(responder.texts().at(0).contains(QStringLiteral("n° %1").arg(pending->idFact)));
        EXPECT_FALSE(w->saleRecorded());
        EXPECT_EQ(output.count(), 0);
        // the vendor gives the window up: the ticket keeps the sale in doubt
        key(Qt::Key_Escape);
        // Esc cancels, yet the ticket keeps its three lines and the pending sale.
        QTRY_ASSERT(result != -1);
        EXPECT_EQ(result, int(mrCancel));
        EXPECT_EQ(ticket.ticket().lineCount(), 3);
        ASSERT_TRUE(ticket.ticket().pendingSale());

        // the next payment of the ticket looks it up first
        makeRecorder = nullptr;
        responder.clear();
        // Services without callbacks or recorder, so the settlement uses the till's own recording
        // and sends any receipt to the fixture's output.
        PaymentServices ps{*dm, settings, ini, identity, clock, params, shop, QString(), output, {}, {}, {}};
        qint64 number = -1;
        // Called with a null parent and a pointer that receives the number. Either way exactly one
        // message is shown.
        const PendingSettlement settled = SettlePendingSale(ps, ticket, nullptr, &number);
        ASSERT_EQ(responder.messages().size(), 1u);
        // Reached: the pending sale is recognised under its own number and its receipt printed
        // from what the vendor had typed.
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
            // Not reached: the pending sale is dropped, nothing printed, and the ticket is paid
            // again in a new window.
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
            QTRY_ASSERT(result != -1);
            EXPECT_EQ(result, int(mrOk));
        }
        // Both paths end with one sale, three lines, one bonus row and article 1's stock at 100 -
        // 2 = 98.
        EXPECT_EQ(sales(), 1);
        EXPECT_EQ(saleLines(), 3);
        EXPECT_EQ(db.count(QStringLiteral("T_BONUS")), 1);
        EXPECT_EQ(stock(1), M("98"));
        EXPECT_EQ(points(8), M("2.64")); // 50 spent once, 264.99 / 100 earned once
    }
}

// A second F10 in the same window must settle the sale in doubt before recording anything new.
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
        // A different cash amount is typed before the second validation, so the receipt shows
        // which payment was kept.
        esp()->setText(QStringLiteral("500")); // typed meanwhile
        key(Qt::Key_F10);
        QTRY_ASSERT(result != -1);
        EXPECT_EQ(result, int(mrOk));
        EXPECT_EQ(sales(), 1);
        EXPECT_FALSE(ticket.ticket().pendingSale());
        // Two messages: the error of the cut commit, then the outcome of the lookup.
        ASSERT_EQ(responder.messages().size(), 2u);
        ASSERT_EQ(output.printed.size(), 1u);
        const ReportPage &p = output.printed[0].page(1);
        if (reached) {
            // Reached: the first number stays and the receipt shows the 400 paid with it.
            // Otherwise a new sale is recorded with 500 and its number appears in the message.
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
    // The touch setting widens the window to 495 and shows the keypad and logo; without it the
    // width is 345.
    settings.tactile = true;
    open();
    EXPECT_EQ(w->width(), 495);
    EXPECT_TRUE(child<QWidget>("pnlButtons")->isVisible());
    EXPECT_TRUE(child<QWidget>("imLogo")->isVisible());
    QApplication::setActiveWindow(w.get());
    chq()->setFocus();
    QTRY_ASSERT(chq()->hasFocus());
    chq()->clear();
    // The digits give "120.59" and btnBack removes the 9, leaving "120.5" in the focused cheque
    // field.
    for (const char *b : {"btn_1", "btn_2", "btn_0", "btn_Dot", "btn_5", "btn_9", "btnBack"})
        child<QPushButton>(b)->click();
    EXPECT_EQ(chq()->text(), QStringLiteral("120.5"));
    EXPECT_EQ(chq()->styleSheet(), QStringLiteral("background-color: rgb(128, 255, 0);"));
    // The cash still holds the 314.99 the window fills in, so the change equals the cheque: 314.99
    // + 120.50 - 314.99 = 120.50.
    EXPECT_EQ(label("lARendre"), QStringLiteral("120.50"));
    w->done(mrCancel);

    settings.tactile = false;
    open();
    EXPECT_EQ(w->width(), 345);
    EXPECT_FALSE(child<QWidget>("pnlButtons")->isVisible());
}

// OutputReceipt alone, on a one-page document and without a payment window.
TEST(ReceiptOutputRules, WhereAReceiptGoes)
{
    struct Case {
        const char *name;
        bool printToScreen = false;
        bool printer = true;
        bool refuse = false;
        int printed = 0, previewed = 0;
        bool message = false; // the printer's refusal told
    };
    const Case cases[] = {
        {.name = "the default printer", .printed = 1},
        {.name = "PRINT_TO_SCREEN", .printToScreen = true, .previewed = 1},
        {.name = "no printer: the preview instead of nothing", .printer = false, .previewed = 1},
        {.name = "the printer refuses: said, then the preview to print from",
         .refuse = true,
         .previewed = 1,
         .message = true},
    };
    ReportDocument doc;
    doc.title = QStringLiteral("Ticket de Caisse");
    doc.pages.emplace_back();
    IniFile ini;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh responder for each case, so saw() reflects only that case's call.
        ScriptedResponder responder;
        RecordingOutput out;
        out.printer = c.printer;
        out.refuse = c.refuse;
        // Printer, preview or refusal depend only on the output's flags and printToScreen here.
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
        // The output reports a printer, so the preview below can come only from PRINT_TO_SCREEN.
        bool hasPrinter() const override { return true; }
        bool print(const ReportDocument &, QString *) override { return false; }
    } real;
    threeLines();
    settings.printToScreen = true;
    // Services built by hand so the window uses this output and no callbacks.
    PaymentServices ps{*dm, settings, ini, identity, clock, params, shop, QString(), real, {}, {}, {}};
    w = std::make_unique<TfrmReglement>(ps, ticket);
    QObject::connect(w.get(), &QDialog::finished, [this](int r) { result = r; });
    w->show();
    QString caption;
    bool openWhilePreviewing = false;
    // Polls every 10 ms from within the event loop, while the window waits on the preview.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfrmPreview *>(top); p && p->isVisible() && p->ready()) {
                caption = p->windowTitle();
                // The preview must appear after the sale is recorded, while the payment window is
                // still visible and unfinished.
                openWhilePreviewing = result == -1 && w->saleRecorded() && w->isVisible();
                EXPECT_EQ(p->document().page(1).text(QStringLiteral("lTotal"))->text, QStringLiteral("314.99"));
                p->close();
            }
    });
    poll.start();
    // F10 returns only through the event loop the poll runs in; closing the preview lets the
    // window finish.
    key(Qt::Key_F10);
    QTRY_ASSERT(result != -1);
    EXPECT_EQ(caption, QStringLiteral("Ticket de Caisse - 1 page"));
    EXPECT_TRUE(openWhilePreviewing);
    EXPECT_EQ(result, int(mrOk));
    EXPECT_EQ(sales(), 1);
}

TEST_F(PaymentWindowTest, ButtonsAreWiredByName)
{
    line(1, "Lait", "1", "95.00");
    TfrmReglement &payment = open();
    // The list named in the failure message holds the commands that found no button by name.
    EXPECT_TRUE(payment.unwiredCommands().isEmpty()) << payment.unwiredCommands().join(u',').toStdString();
    // btnClient moves the focus to the card field.
    child<QPushButton>("btnClient")->click();
    EXPECT_TRUE(child<QLineEdit>("edCodeClient")->hasFocus());
    child<QPushButton>("btnCancel")->click();
    QTRY_ASSERT(result != -1);
    EXPECT_EQ(result, mrCancel);
}

TEST_F(PaymentWindowTest, ASavedLayoutThatCannotPrintCostsNoReceipt)
{
    // Returns lMerci's rectangle measured from the top of QRShape17, or an empty QRectF when
    // lMerci is absent.
    const auto merciInSummary = [](const ReportPage &p) {
        const TextItem *merci = p.text(QStringLiteral("lMerci"));
        double summary = -1;
        for (const PageItem &item : p.items)
            if (const auto *s = std::get_if<ShapeItem>(&item); s && s->control == QStringLiteral("QRShape17"))
                summary = s->rect.top();
        // With no QRShape17, summary stays -1 and the rectangle moves down by 1.
        return merci ? merci->rect.translated(0, -summary) : QRectF();
    };
    // %1 receives each row's values from COMPNAME to FSIZE.
    const QString insert = QStringLiteral("INSERT INTO REPORT (REPORTNAME, COMPNAME, PLEFT, PTOP, PHEIGHT, PWIDTH, "
                                          "FNAME, FSIZE) VALUES ('RPTTICKET', %1)");
    // A row at PTOP 170 is expected 96 below the band's top. Every refused layout leaves lMerci at
    // {7, 90, 270, 15}.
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
            // Without a reconnected module the sales below could not be recorded, so the case
            // stops here.
            ASSERT_TRUE(dm->ConnectDatabase());
        }
        responder.clear();
        output.printed.clear();
        output.layoutNotice = SavedLayoutNotice(); // a new session of the till
        const qint64 before = sales();
        // Two sales per case: a refused layout must still let both record and print.
        for (int sale = 0; sale < 2; ++sale) {
            ticket.modify([](Ticket &t) { t.clear(); });
            threeLines();
            open();
            key(Qt::Key_F10);
            QTRY_ASSERT(result != -1) << responder.texts().join(u'|').toStdString();
            EXPECT_EQ(result, int(mrOk));
        }
        EXPECT_EQ(sales(), before + 2);
        ASSERT_EQ(output.printed.size(), 2u);
        for (const ReportDocument &doc : output.printed)
            EXPECT_EQ(merciInSummary(doc.page(1)), c.merci);
        // The refusal is told once per session, not once per receipt, and it is the only message.
        EXPECT_EQ(responder.texts().count(kRefusedLayoutMessage), c.refused ? 1 : 0);
        EXPECT_EQ(responder.messages().size(), c.refused ? 1u : 0u) << responder.texts().join(u'|').toStdString();
    }
}
