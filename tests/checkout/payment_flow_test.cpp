// The payment of a ticket without a window: the card and its bonus, the checks
// before anything is written, the category prices, the sale recorded once and
// a sale in doubt settled by the next validation.
#include "checkout/payment_flow.h"

#include "checkout_fixture.h"

#include <optional>

namespace {

// The message expected when especes plus cheque come to less than the due amount.
const QString kShort = QStringLiteral("Le montant de l'encaissement est inférieur au total du ticket !");
// The question expected when the amount tendered is more than 50 times the total; the table
// answers it with mrYes or mrNo.
const QString kTooLarge = QStringLiteral("Le montant de l'encaissement semble trop important !\rContinuer ?");

// What the window would show, in the order the flow asks.
struct RecordingDisplay : PaymentDisplay {
    // One entry per call, in call order; proposeEspeces adds the amount.
    QStringList calls;
    std::optional<Money> especes;
    void showDue() override { calls << QStringLiteral("due"); }
    void proposeEspeces(Money v) override
    {
        // The amount is formatted with two decimals and trimmed, giving entries such as "especes
        // 260.00".
        calls << QStringLiteral("especes ") + v.format(2).trimmed();
        especes = v;
    }
    void showBonus() override { calls << QStringLiteral("bonus"); }
    void recording(bool started) override { calls << (started ? QStringLiteral("recording") : QStringLiteral("done")); }
};

class PaymentFlowTest : public ShopTest {
public: // the cases of a table act on the fixture
    void SetUp() override
    {
        // The category-price test expects 2 x 80.00 + 100.00, the last figures given for these two
        // articles.
        article(1, "1111", "Lait Candia 1 L", "95.00", "100", "0", "80.00");
        article(2, "2222", "Pain de mie", "120.00", "100", "0", "100.00");
        customer(7, "C-0007", "Amina Haddad", "12.34");
        customer(10, "C-0010", "Yacine Cherif", "50.00");
        // Customer 11 is the one given the extra argument 2, and the test of category prices looks
        // it up.
        customer(11, "C-0011", "Salim Ouali", "0", 2);
        connectModule();
        // The last member is applyRemAuto; the card table sets it before each flow is built.
        rules = LoyaltyRules{Money::fromUnits(100), Money::fromUnits(1), Money::fromUnits(20), false};
        // 2 x 95.00 + 1 x 120.00 = 310.00
        line(1, "Lait", "2", "95.00");
        line(2, "Pain", "1", "120.00");
    }
    PaymentFlow &flow(std::unique_ptr<SaleRecorder> recorder = {})
    {
        // A default recorder for the till C01; ASaleInDoubtIsLookedUpBeforeItIsRecordedAgain
        // passes one whose commit is cut.
        if (!recorder)
            recorder = std::make_unique<SaleRecorder>(*dm, identity, clock, QStringLiteral("C01"), rules);
        // Each call replaces f and destroys the previous flow, so a reference kept from an earlier
        // call must not be used.
        f = std::make_unique<PaymentFlow>(*dm, ticket, rules, Money(), std::move(recorder), display);
        return *f;
    }
    static PaymentFlow::Tendered cash(const char *especes, const char *cheque = "0")
    {
        return PaymentFlow::Tendered{M(especes), M(cheque), QStringLiteral("CHQ-1"), true};
    }

    LoyaltyRules rules;
    RecordingDisplay display;
    std::unique_ptr<PaymentFlow> f;
};

using Refocus = PaymentFlow::Refocus;

} // namespace

// Customer 7 holds 12.34, too little to offer, and customer 10 holds 50.00: offered, or taken at
// once from 310.00 to 260.00 when automatic.
TEST_F(PaymentFlowTest, TheCardGivesTheCustomerAndHisBonus)
{
    struct Case {
        const char *name;
        const char *code;
        bool autoApply;
        PaymentFlow::Card card;
        const char *due; // after the lookup
        bool offered;    // F5 may apply the bonus
        QStringList shown;
        QStringList messages;
    };
    const Case cases[] = {
        {"no code", "", false, PaymentFlow::Card::NoCode, "310.00", false, {}, {}},
        {"unknown card",
         "C-9999",
         false,
         PaymentFlow::Card::Unknown,
         "310.00",
         false,
         {QStringLiteral("bonus")},
         {QStringLiteral("Client inconnu !")}},
        {"bonus below MIN_BONUS",
         "C-0007",
         false,
         PaymentFlow::Card::Found,
         "310.00",
         false,
         {QStringLiteral("bonus")},
         {}},
        {"bonus offered", "C-0010", false, PaymentFlow::Card::Found, "310.00", true, {QStringLiteral("bonus")}, {}},
        {"bonus applied at once",
         "C-0010",
         true,
         PaymentFlow::Card::Found,
         "260.00",
         false,
         {QStringLiteral("bonus"), QStringLiteral("due"), QStringLiteral("especes 260.00")},
         {}},
    };
    // Each case builds a new flow after its own rules, so nothing of the previous lookup carries
    // over.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        responder.clear();
        display.calls.clear();
        rules.applyRemAuto = c.autoApply;
        PaymentFlow &p = flow();
        // The display calls and the messages are compared whole, so a case also fails on an extra
        // call or message.
        EXPECT_EQ(p.lookUpCard(QString::fromUtf8(c.code)), c.card);
        EXPECT_EQ(p.payment().due(), M(c.due));
        EXPECT_EQ(p.bonusOffered(), c.offered);
        EXPECT_EQ(display.calls, c.shown);
        EXPECT_EQ(responder.texts(), c.messages);
    }
    EXPECT_EQ(sales(), 0);
}

TEST_F(PaymentFlowTest, AnotherCustomerGivesTheBonusBack)
{
    PaymentFlow &p = flow();
    p.lookUpCard(QStringLiteral("C-0010"));
    // Applying takes 50.00 off the 310.00 and the bonus is then no longer offered.
    ASSERT_TRUE(p.applyBonus());
    EXPECT_FALSE(p.bonusOffered());
    EXPECT_EQ(p.payment().due(), M("260.00"));
    display.calls.clear();
    EXPECT_EQ(p.lookUpCard(QStringLiteral("C-0007")), PaymentFlow::Card::Found);
    EXPECT_EQ(p.payment().due(), M("310.00"));
    // Changing customer restores the 310.00, shows it and proposes it again before showing the new
    // card's bonus.
    EXPECT_EQ(display.calls,
              (QStringList{QStringLiteral("due"), QStringLiteral("especes 310.00"), QStringLiteral("bonus")}));
    EXPECT_FALSE(p.applyBonus()) << "12 Dinars are below MIN_BONUS";
}

TEST_F(PaymentFlowTest, NothingIsWrittenUntilTheChecksPass)
{
    struct Case {
        const char *name;
        const char *card; // looked up first, then removed from FCL when `gone`
        bool gone;
        const char *especes, *cheque;
        int answer; // to the "too large" question
        bool recorded;
        Refocus focus;
        QStringList messages;
    };
    const Case cases[] = {
        {"exact cash", nullptr, false, "310.00", "0", 0, true, Refocus::None, {}},
        {"cash and cheque", nullptr, false, "10.00", "300.00", 0, true, Refocus::None, {}},
        {"short by 0.01", nullptr, false, "309.99", "0", 0, false, Refocus::Especes, {kShort}},
        {"51 times the total, refused", nullptr, false, "15810.00", "0", mrNo, false, Refocus::Especes, {kTooLarge}},
        {"51 times the total, confirmed", nullptr, false, "15810.00", "0", mrYes, true, Refocus::None, {kTooLarge}},
        {"50 times the total", nullptr, false, "15500.00", "0", 0, true, Refocus::None, {}},
        {"customer gone since the lookup",
         "C-0010",
         true,
         "310.00",
         "0",
         0,
         false,
         Refocus::Card,
         {QStringLiteral("Code client inconnu !")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The sales tables are emptied so that each case counts only its own sale.
        db.exec(QStringLiteral("DELETE FROM FDET_CS"));
        db.exec(QStringLiteral("DELETE FROM FENT_CS"));
        responder.clear();
        // An answer of 0 queues nothing: the case must raise no question.
        if (c.answer)
            responder.answer(c.answer);
        PaymentFlow &p = flow();
        if (c.card) {
            // The customer is removed only after the lookup, so the check at validation, not the
            // lookup, must find it gone.
            p.lookUpCard(QString::fromUtf8(c.card));
            if (c.gone)
                db.exec(QStringLiteral("DELETE FROM FCL WHERE CODE_B = '%1'").arg(QString::fromUtf8(c.card)));
        }
        display.calls.clear();
        const PaymentFlow::Validation v = p.validate(cash(c.especes, c.cheque));
        EXPECT_EQ(v.recorded, c.recorded);
        EXPECT_EQ(p.recorded(), c.recorded);
        EXPECT_EQ(v.focus, c.focus);
        EXPECT_EQ(responder.texts(), c.messages);
        EXPECT_EQ(sales(), c.recorded ? 1 : 0);
        EXPECT_EQ(display.calls.contains(QStringLiteral("recording")), c.recorded) << "the statements began";
        if (c.recorded) {
            // The flow's ticket number is the ID_FACT of the single header written.
            EXPECT_EQ(p.ticketNumber(), db.integer(QStringLiteral("SELECT ID_FACT FROM FENT_CS")));
            EXPECT_FALSE(v.ticketRepriced);
        }
    }
}

TEST_F(PaymentFlowTest, CategoryPricesStopTheFirstValidationThenAreRecorded)
{
    PaymentFlow &p = flow();
    ASSERT_EQ(p.lookUpCard(QStringLiteral("C-0011")), PaymentFlow::Card::Found);
    display.calls.clear();
    // an exact payment stays exact at the new prices: 2 x 80.00 + 100.00
    const PaymentFlow::Validation first = p.validate(cash("310.00"));
    EXPECT_FALSE(first.recorded);
    EXPECT_EQ(first.focus, Refocus::Especes);
    EXPECT_EQ(p.payment().due(), M("260.00"));
    EXPECT_EQ(display.calls, (QStringList{QStringLiteral("due"), QStringLiteral("especes 260.00")}));
    ASSERT_EQ(responder.texts().size(), 1);
    EXPECT_TRUE(
        responder.texts()[0].startsWith(QStringLiteral("Les prix de la catégorie du client ont été appliqués")));
    EXPECT_TRUE(responder.texts()[0].contains(QStringLiteral("260.00")));
    EXPECT_EQ(sales(), 0);
    // The repricing stays in the flow until the sale; the shared ticket keeps its 310.00.
    EXPECT_EQ(ticket.ticket().total(), M("310.00")) << "the screen's ticket waits for the sale";

    responder.clear();
    const PaymentFlow::Validation second = p.validate(cash("260.00"));
    ASSERT_TRUE(second.recorded) << responder.texts().join(u'|').toStdString();
    // The recorded lines and the cash match the 260.00, and only now is the shared ticket
    // repriced.
    EXPECT_TRUE(second.ticketRepriced);
    EXPECT_EQ(ticket.ticket().total(), M("260.00"));
    EXPECT_EQ(db.money(QStringLiteral("SELECT SUM(QTE * P_UNIT) FROM FDET_CS")), M("260.00"));
    EXPECT_EQ(db.money(QStringLiteral("SELECT MT_ESP FROM FENT_CS")), M("260.00"));
}

TEST_F(PaymentFlowTest, ASaleInDoubtIsLookedUpBeforeItIsRecordedAgain)
{
    for (const bool reached : {true, false}) {
        SCOPED_TRACE(reached ? "the commit reached the server" : "it did not");
        db.exec(QStringLiteral("DELETE FROM FDET_CS"));
        db.exec(QStringLiteral("DELETE FROM FENT_CS"));
        // The pending sale is cleared so that each pass starts with no sale in doubt.
        ticket.modify([](Ticket &t) { t.setPendingSale(std::nullopt); });
        responder.clear();
        PaymentFlow &p = flow(std::make_unique<CutCommitRecorder>(*dm, identity, clock, rules, reached));
        // 400.00 is tendered on the cut commit; the 310.00 typed later tells which payment the
        // receipt shows.
        const PaymentFlow::Validation cut = p.validate(cash("400.00"));
        EXPECT_FALSE(cut.recorded);
        ASSERT_TRUE(ticket.ticket().pendingSale()) << "the sale in doubt stays with the ticket";
        const qint64 pending = ticket.ticket().pendingSale()->idFact;
        ASSERT_EQ(responder.messages().size(), 1u);
        EXPECT_EQ(responder.messages()[0].text, SaleInDoubtMessage(pending, false));
        EXPECT_EQ(responder.messages()[0].kind, mkError);

        // validated again, with other amounts typed meanwhile
        responder.clear();
        const PaymentFlow::Validation again = p.validate(cash("310.00"));
        ASSERT_TRUE(again.recorded) << responder.texts().join(u'|').toStdString();
        EXPECT_EQ(sales(), 1);
        EXPECT_FALSE(ticket.ticket().pendingSale());
        const ReceiptValues receipt = p.receiptValues(cash("310.00"), QStringLiteral("C01"), 1);
        if (reached) {
            // When the commit reached the server, the second validation finds that sale and
            // reports it instead of writing another.
            EXPECT_EQ(p.ticketNumber(), pending);
            EXPECT_EQ(responder.texts(), QStringList{PendingSaleFoundRecorded(pending)});
            EXPECT_EQ(receipt.mtEsp, M("400.00")) << "the receipt shows the payment as it was made";
        } else {
            // Otherwise the sale is written anew under another number, with the amounts of the
            // second validation.
            EXPECT_NE(p.ticketNumber(), pending);
            ASSERT_EQ(responder.texts().size(), 1);
            EXPECT_TRUE(responder.texts()[0].startsWith(PendingSaleNotRecorded(pending)));
            EXPECT_EQ(receipt.mtEsp, M("310.00"));
        }
        EXPECT_EQ(receipt.idFact, p.ticketNumber());
    }
}
