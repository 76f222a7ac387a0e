// Recording a sale on a real shop database: the rows written, the stock
// lowered by the triggers, the loyalty points, and what is left behind when
// something fails (nothing).
#include "checkout/loyalty.h"
#include "checkout/sale_recorder.h"
#include "counter/article_lookup.h"

#include "checkout_fixture.h"

#include <thread>

namespace {

const LoyaltyRules kRules{Money::fromUnits(100), Money::fromUnits(1), Money::fromUnits(20), false};

class RecorderTest : public ShopTest {
protected:
    void SetUp() override
    {
        article(1, "1111", "Lait Candia 1 L", "95.00");
        article(2, "2222", "Pain de mie", "120.00");
        article(3, "3333", "Fromage rouge au kg", "3.33");
        customer(7, "C-0007", "Amina Haddad", "10.00");
    }
    SaleRecorder &recorder(LoyaltyRules rules = kRules)
    {
        rec = std::make_unique<SaleRecorder>(*dm, identity, clock, QStringLiteral("C02"), rules);
        return *rec;
    }
    // Three lines: 2 x 95.00, 1 x 120.00, 1.5 x 3.33 (newest first).
    std::vector<SaleLine> threeLines()
    {
        line(1, "Lait", "2", "95.00");
        line(2, "Pain", "1", "120.00", true);
        line(3, "Fromage", "1.5", "3.33");
        return SaleLinesOf(ticket.ticket());
    }
    SalePayment cash(const char *due, int client = -1, const char *discount = "0", const char *points = "0")
    {
        SalePayment p;
        p.due = M(due);
        p.discount = M(discount);
        p.customerId = client;
        p.bonusPoints = M(points);
        return p;
    }
    void expectNothingWritten(const Money stock1 = M("100"))
    {
        EXPECT_EQ(sales(), 0);
        EXPECT_EQ(saleLines(), 0);
        EXPECT_EQ(db.count(QStringLiteral("T_BONUS")), 0);
        EXPECT_EQ(stock(1), stock1);
        EXPECT_EQ(stock(2), M("100"));
    }

    std::unique_ptr<SaleRecorder> rec;
};

// A commit the server refuses.
class FailingCommitRecorder : public SaleRecorder {
public:
    using SaleRecorder::SaleRecorder;

protected:
    void commitSale(fb::UnitOfWork &) override
    {
        throw fb::Error(QStringLiteral("I/O error during write"), -902, 335544344);
    }
};

} // namespace

TEST_F(RecorderTest, WritesHeaderLinesAndLowersTheStock)
{
    connectModule();
    // the till stayed open past midnight: the sale belongs to the new day
    clock.start(QDateTime(QDate(2026, 3, 14), QTime(23, 59, 50)));
    clock.advanceForTest(20000);
    const std::vector<SaleLine> lines = threeLines();
    SalePayment p = cash("314.99");
    p.cheque = M("100.00");
    p.chequeRef = QStringLiteral(" BNA 0042 ");
    const SaleOutcome out = recorder().RecordSale(lines, p);
    ASSERT_TRUE(out.recorded()) << out.message.toStdString();
    EXPECT_EQ(out.attempts, 1);
    EXPECT_GT(out.idFact, 0);

    auto h = db.query(QStringLiteral("SELECT * FROM FENT_CS"));
    ASSERT_TRUE(h->next());
    EXPECT_EQ(h->getInt(QStringLiteral("ID_FACT")), out.idFact);
    EXPECT_EQ(h->getString(QStringLiteral("ID_CAISSE")), QStringLiteral("C02"));
    EXPECT_EQ(h->getInt(QStringLiteral("ID_VENDOR")), 1);
    EXPECT_EQ(h->getDate(QStringLiteral("DFACT")), QDate(2026, 3, 15));
    EXPECT_EQ(h->getTime(QStringLiteral("HFACT")), QTime(0, 0, 10));
    EXPECT_EQ(h->getString(QStringLiteral("ID_CLIENT")), QStringLiteral("-1"));
    EXPECT_EQ(h->getString(QStringLiteral("NO_CHQ")), QStringLiteral("BNA 0042"));
    EXPECT_EQ(h->getMoney(QStringLiteral("MT_CHQ")), M("100.00"));
    EXPECT_EQ(h->getMoney(QStringLiteral("MT_ESP")), M("214.99"));
    EXPECT_EQ(h->getMoney(QStringLiteral("MT_REM")), Money());
    EXPECT_EQ(h->getString(QStringLiteral("ORIGINE")), QStringLiteral("0"));
    EXPECT_FALSE(h->next());

    // one row per line, in grid order: row 1 is the newest line
    auto d = db.query(QStringLiteral("SELECT * FROM FDET_CS ORDER BY NUM"));
    const struct {
        int num, art;
        const char *qte, *pu, *pha;
        int promo;
    } expected[] = {{1, 3, "1.5", "3.33", "3", 0}, {2, 2, "1", "120.00", "120", 1}, {3, 1, "2", "95.00", "95", 0}};
    for (const auto &e : expected) {
        ASSERT_TRUE(d->next());
        EXPECT_EQ(d->getInt(QStringLiteral("ID_FACT")), out.idFact);
        EXPECT_EQ(d->getInt(QStringLiteral("NUM")), e.num);
        EXPECT_EQ(d->getInt(QStringLiteral("ID_ART")), e.art);
        EXPECT_EQ(d->getMoney(QStringLiteral("QTE")), M(e.qte));
        EXPECT_EQ(d->getMoney(QStringLiteral("P_UNIT")), M(e.pu));
        EXPECT_EQ(d->getMoney(QStringLiteral("P_HA")), M(e.pha));
        EXPECT_EQ(d->getInt(QStringLiteral("PROMO")), e.promo);
    }
    EXPECT_FALSE(d->next());
    EXPECT_EQ(stock(1), M("98"));
    EXPECT_EQ(stock(2), M("99"));
    EXPECT_EQ(stock(3), M("98.5"));
    EXPECT_EQ(db.money(QStringLiteral("SELECT QTE_OUT FROM FART WHERE ID_ART=3")), M("1.5"));
}

TEST_F(RecorderTest, AFailingStatementLeavesNothingAndTheSaleCanBeValidatedAgain)
{
    // while T_TEST_FAIL holds a row, the second line of a sale fails as a database error would
    db.exec(QStringLiteral("CREATE TABLE T_TEST_FAIL (X INTEGER)"));
    db.exec(QStringLiteral("CREATE EXCEPTION E_TEST_LINE 'Ligne refusée par le test'"));
    db.exec(QStringLiteral("CREATE TRIGGER T_TEST_LINE FOR FDET_CS ACTIVE BEFORE INSERT POSITION 9 AS "
                           "BEGIN IF (NEW.NUM = 2 AND EXISTS (SELECT 1 FROM T_TEST_FAIL)) THEN "
                           "EXCEPTION E_TEST_LINE; END"));
    db.exec(QStringLiteral("INSERT INTO T_TEST_FAIL VALUES (1)"));
    connectModule();
    const std::vector<SaleLine> lines = threeLines();
    SaleRecorder &r = recorder();
    const SaleOutcome failed = r.RecordSale(lines, cash("314.99"));
    EXPECT_EQ(failed.status, SaleOutcome::Failed);
    EXPECT_TRUE(failed.message.startsWith(kSaleNotRecorded)) << failed.message.toStdString();
    EXPECT_TRUE(failed.message.contains(QStringLiteral("Ligne refusée par le test")));
    const qint64 drawn = r.ticketNumber();
    EXPECT_GT(drawn, 0);
    expectNothingWritten();
    // nothing of it reaches a later commit either
    dm->connection().commit();
    expectNothingWritten();

    // validated again once the cause is gone: recorded under the number already drawn
    db.exec(QStringLiteral("DELETE FROM T_TEST_FAIL"));
    const SaleOutcome ok = r.RecordSale(lines, cash("314.99"));
    ASSERT_TRUE(ok.recorded()) << ok.message.toStdString();
    EXPECT_EQ(ok.idFact, drawn);
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(saleLines(), 3);
    EXPECT_EQ(stock(1), M("98"));
    // the next sale of the same recorder takes a new number
    const SaleOutcome next = r.RecordSale(lines, cash("314.99"));
    ASSERT_TRUE(next.recorded());
    EXPECT_GT(next.idFact, drawn);
}

TEST_F(RecorderTest, ALineWhoseArticleWasDeletedMeanwhileIsRecorded)
{
    connectModule();
    std::vector<SaleLine> lines = threeLines();
    // deleted from the catalogue while the ticket was open
    db.exec(QStringLiteral("DELETE FROM FART WHERE ID_ART=2"));
    const SaleOutcome out = recorder().RecordSale(lines, cash("314.99"));
    ASSERT_TRUE(out.recorded()) << out.message.toStdString();
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(saleLines(), 3);
    EXPECT_EQ(db.money(QStringLiteral("SELECT P_UNIT FROM FDET_CS WHERE ID_ART=2")), M("120.00"));
    EXPECT_EQ(stock(1), M("98")); // the others' stock follows as usual
    EXPECT_EQ(stock(3), M("98.5"));
}

TEST_F(RecorderTest, AFailedCommitIsRolledBack)
{
    connectModule();
    FailingCommitRecorder r(*dm, identity, clock, QStringLiteral("C02"), kRules);
    SalePayment p = cash("314.99", 7);
    const SaleOutcome out = r.RecordSale(threeLines(), p);
    EXPECT_EQ(out.status, SaleOutcome::Failed);
    EXPECT_TRUE(out.message.startsWith(kCommitFailedMessage)) << out.message.toStdString();
    expectNothingWritten();
    EXPECT_EQ(points(7), M("10.00"));
    EXPECT_FALSE(dm->connection().inTransaction());
}

TEST_F(RecorderTest, ACommitCutOffIsLookedUpBeforeAnythingIsRecordedAgain)
{
    customer(8, "C-0008", "Karim Saadi", "45.99");
    connectModule();
    const std::vector<SaleLine> lines = threeLines();
    for (const bool reached : {true, false}) {
        SCOPED_TRACE(reached ? "the commit reached the server" : "the commit never reached it");
        clearSales();
        db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = 45.99 WHERE ID_CLIENT = 8"));
        CutCommitRecorder r(*dm, identity, clock, kRules, reached);
        const SalePayment p = cash("269.99", 8, "45.00", "45.99");
        const SaleOutcome cut = r.RecordSale(lines, p);
        EXPECT_EQ(cut.status, SaleOutcome::InDoubt);
        EXPECT_GT(cut.idFact, 0);
        EXPECT_TRUE(r.inDoubt());
        // never reported as restored: the vendor is told the sale may be recorded
        EXPECT_FALSE(cut.message.contains(QStringLiteral("restaurées"))) << cut.message.toStdString();
        EXPECT_TRUE(cut.message.contains(QStringLiteral("n° %1").arg(cut.idFact))) << cut.message.toStdString();
        EXPECT_EQ(sales(), reached ? 1 : 0);

        // validated again: looked up first, recorded exactly once
        const SaleOutcome again = r.RecordSale(lines, p);
        ASSERT_TRUE(again.recorded()) << again.message.toStdString();
        EXPECT_FALSE(r.inDoubt());
        EXPECT_EQ(sales(), 1);
        EXPECT_EQ(saleLines(), 3);
        EXPECT_EQ(db.count(QStringLiteral("T_BONUS")), 1);
        EXPECT_EQ(stock(1), M("98"));    // the stock fell once
        EXPECT_EQ(points(8), M("2.69")); // the bonus spent once
        EXPECT_EQ(again.customerPoints, M("2.69"));
        if (reached) {
            EXPECT_EQ(again.idFact, cut.idFact);
        }
        EXPECT_EQ(db.integer(QStringLiteral("SELECT ID_FACT FROM FENT_CS")), again.idFact);
    }
}

TEST_F(RecorderTest, ASaleInDoubtIsSettledByAnotherRecorder)
{
    connectModule();
    const std::vector<SaleLine> lines = threeLines();
    CutCommitRecorder first(*dm, identity, clock, kRules, true);
    const SaleOutcome cut = first.RecordSale(lines, cash("314.99"));
    ASSERT_EQ(cut.status, SaleOutcome::InDoubt);
    // the payment window closed; the next one looks the number up
    const SaleOutcome found = recorder().Settle(cut.idFact, -1);
    ASSERT_TRUE(found.recorded()) << found.message.toStdString();
    EXPECT_EQ(found.idFact, cut.idFact);
    EXPECT_EQ(sales(), 1);
    // a number that never reached the database
    const SaleOutcome none = recorder().Settle(cut.idFact + 1000, -1);
    EXPECT_EQ(none.status, SaleOutcome::Failed);
    EXPECT_EQ(sales(), 1);
}

TEST_F(RecorderTest, AnUpdateConflictWithAnotherTillIsPlayedAgain)
{
    connectModule();
    const std::vector<SaleLine> lines = threeLines();
    // another till sells a milk at this moment and commits once this till waits for that row
    const qint64 till = DirectDb::attachmentOf(dm->connection());
    db.c.execute(QStringLiteral("UPDATE FART SET QT_ST = QT_ST - 1 WHERE ID_ART = 1"));
    bool waited = false;
    std::thread otherTill([&] {
        DirectDb watcher(file.path());
        waited = watcher.waitUntilRunning(till);
        db.c.commit();
    });
    const SaleOutcome out = recorder().RecordSale(lines, cash("314.99"));
    otherTill.join();
    EXPECT_TRUE(waited) << "the sale never waited for the other till";
    ASSERT_TRUE(out.recorded()) << out.message.toStdString();
    EXPECT_EQ(out.attempts, 2);
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(saleLines(), 3);
    EXPECT_EQ(stock(1), M("97")); // both sales count
}

TEST_F(RecorderTest, PointsMoveRelativelyWhenTwoTillsServeOneCard)
{
    connectModule();
    const std::vector<SaleLine> lines = threeLines();
    // 10.00 points read at lookup; another till adds 5.00 before this sale
    db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = NB_POINT + 5 WHERE ID_CLIENT = 7"));
    const SaleOutcome out = recorder().RecordSale(lines, cash("1234.56", 7, "0", "10.00"));
    ASSERT_TRUE(out.recorded()) << out.message.toStdString();
    EXPECT_EQ(points(7), M("27.34"));
    EXPECT_EQ(out.customerPoints, M("27.34"));
    EXPECT_EQ(db.text(QStringLiteral("SELECT ID_CLIENT FROM FENT_CS")), QStringLiteral("7"));
}

TEST_F(RecorderTest, ABonusIsSpentOnceEvenFromTwoTills)
{
    customer(8, "C-0008", "Karim Saadi", "45.99");
    connectModule();
    const std::vector<SaleLine> lines = threeLines(); // 314.99

    // this till: 45.99 points at lookup, bonus 45.00 applied
    SalePayment p = cash("269.99", 8, "45.00", "45.99");
    // the other till spent the same bonus first and earned 3.20 points
    db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = 3.20 WHERE ID_CLIENT = 8"));
    const SaleOutcome refused = recorder().RecordSale(lines, p);
    EXPECT_EQ(refused.status, SaleOutcome::BonusSpent);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("déjà été utilisés"))) << refused.message.toStdString();
    expectNothingWritten();
    EXPECT_EQ(points(8), M("3.20"));

    // a bonus with no points behind it is never given away
    db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = 45.99 WHERE ID_CLIENT = 8"));
    const SaleOutcome unbacked = rec->RecordSale(lines, cash("269.99", 8, "45.00", "0"));
    EXPECT_EQ(unbacked.status, SaleOutcome::BonusSpent);
    expectNothingWritten();
    EXPECT_EQ(points(8), M("45.99"));

    // without the other till: the bonus is recorded, the points spent, then earned on the net ticket
    db.exec(QStringLiteral("UPDATE FCL SET NB_POINT = 45.99 WHERE ID_CLIENT = 8"));
    const SaleOutcome ok = rec->RecordSale(lines, p);
    ASSERT_TRUE(ok.recorded()) << ok.message.toStdString();
    EXPECT_EQ(points(8), M("2.69")); // 269.99 / 100
    auto b = db.query(QStringLiteral("SELECT * FROM T_BONUS"));
    ASSERT_TRUE(b->next());
    EXPECT_EQ(b->getInt(QStringLiteral("ID_FACT")), ok.idFact);
    EXPECT_EQ(b->getInt(QStringLiteral("ID_CLIENT")), 8);
    EXPECT_EQ(b->getInt(QStringLiteral("ID_VENDOR")), 1);
    EXPECT_EQ(b->getMoney(QStringLiteral("MONTANT")), M("45.00"));
    EXPECT_EQ(b->getDate(QStringLiteral("DATE_FACT")), QDate(2026, 3, 14));
    EXPECT_TRUE(b->getTime(QStringLiteral("TIME_FACT")).isValid());
    EXPECT_FALSE(b->next());
    EXPECT_EQ(db.money(QStringLiteral("SELECT MT_REM FROM FENT_CS")), M("45.00"));
    EXPECT_EQ(db.money(QStringLiteral("SELECT MT_ESP FROM FENT_CS")), M("314.99"));
}

TEST_F(RecorderTest, EarnedPointsEdgeCases)
{
    customer(9, "C-0009", "Nadia", nullptr);    // never counted
    customer(10, "C-0010", "Yacine", "-50.00"); // broken by hand in the back office
    pastTicket(900, 10, "3000.00", "0", "100.00", QDate(2026, 1, 10));
    pastTicket(901, 10, "800.00", "0", "0", QDate(2026, 2, 1));
    connectModule();
    const std::vector<SaleLine> lines = threeLines();

    // NULL points: the earned points are added to nothing
    ASSERT_TRUE(recorder().RecordSale(lines, cash("314.99", 9)).recorded());
    EXPECT_EQ(points(9), M("3.14"));

    // CA_POINT 0: no point earned, nothing fails, the stored points are untouched
    ASSERT_TRUE(recorder(LoyaltyRules{Money(), Money::fromUnits(1), Money(), false})
                    .RecordSale(lines, cash("314.99", 7))
                    .recorded());
    EXPECT_EQ(points(7), M("10.00"));

    // negative after the sale: rebuilt from the takings since the last bonus (800.00 + this sale)
    const SaleOutcome out = recorder().RecordSale(lines, cash("314.99", 10));
    ASSERT_TRUE(out.recorded());
    EXPECT_EQ(points(10), M("11.14"));
    EXPECT_EQ(out.customerPoints, M("11.14"));
}

TEST_F(RecorderTest, CustomerCardLookupRebuildsPointsNeverCounted)
{
    customer(9, "C-0009", "Nadia Belkacem", nullptr, 2);
    pastTicket(900, 9, "1000.00", "234.56", "50.00", QDate(2026, 1, 10));
    pastTicket(901, 7, "5000.00", "0", "0", QDate(2026, 1, 11)); // another customer's
    connectModule();
    CustomerCards cards(*dm, kRules);

    const auto nadia = cards.LookUpCustomerCard(QStringLiteral("C-0009"));
    ASSERT_TRUE(nadia);
    EXPECT_EQ(nadia->id, 9);
    EXPECT_EQ(nadia->name, QStringLiteral("Nadia Belkacem"));
    EXPECT_TRUE(nadia->pointsRebuilt);
    EXPECT_EQ(nadia->points, M("11.84")); // (1 234.56 - 50.00) / 100
    EXPECT_EQ(points(9), M("11.84"));     // committed: another connection sees it
    EXPECT_EQ(cards.CustomerCategory(9), 2);

    const auto amina = cards.LookUpCustomerCard(QStringLiteral("C-0007"));
    ASSERT_TRUE(amina);
    EXPECT_FALSE(amina->pointsRebuilt);
    EXPECT_EQ(amina->points, M("10.00"));
    EXPECT_FALSE(cards.LookUpCustomerCard(QStringLiteral("' OR 1=1 --")));
    EXPECT_FALSE(cards.CustomerCategory(12345));

    // CA_POINT 0: rebuilt as 0 points instead of failing
    CustomerCards noRate(*dm, LoyaltyRules{});
    EXPECT_EQ(noRate.RecomputePoints(9), Money());
    EXPECT_EQ(points(9), Money());
    EXPECT_TRUE(responder.messages().empty());
}

TEST_F(RecorderTest, CategoryPricesFollowTheTillsRule)
{
    // PV2 set; VAT 19 %; a quantity band; a promotion line; no PV2 at all
    article(4, "4444", "Café 250 g", "100.00", "100", "19", "90.00");
    article(5, "5555", "Lessive 3 kg", "10.00", "100", "0", "9.50");
    article(6, "6666", "Chocolat noir", "3.00", "100", "0", "2.50");
    article(8, "8888", "Sucre 1 kg", "1.10", "100", "0", nullptr);
    db.exec(QStringLiteral("INSERT INTO T_OTHER_PRICE (ID_PRICE, ID_ART, QTE_MIN, QTE_MAX, PRIX) "
                           "VALUES (1, 5, 10, 99999, 8.00)"));
    connectModule();
    line(4, "Café", "1", "119.00");
    line(5, "Lessive", "12", "8.00");
    line(6, "Chocolat", "2", "2.00", true);
    line(8, "Sucre", "3", "1.10");
    line(99, "Article supprimé", "1", "7.00");

    ArticleLookup lookup(dm->connection(), 2);
    Ticket t = ticket.ticket();
    ASSERT_TRUE(ApplyCategoryPrices(lookup, t, Money()));
    const struct {
        int art;
        const char *unit, *total;
    } expected[] = {{99, "7.00", "7.00"},     // the article is gone: the line keeps its price
                    {8, "1.10", "3.30"},      // no PV2: never given away
                    {6, "2.00", "4.00"},      // promotion kept
                    {5, "8.00", "96.00"},     // the quantity band still wins
                    {4, "107.10", "107.10"}}; // 90.00 + 19 %
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t.line(i).idArt, expected[i].art);
        EXPECT_EQ(t.line(i).unitPrice, M(expected[i].unit)) << expected[i].art;
        EXPECT_EQ(t.line(i).total, M(expected[i].total)) << expected[i].art;
    }
    EXPECT_EQ(t.total(), M("217.40"));
    // the same prices again change nothing
    EXPECT_FALSE(ApplyCategoryPrices(lookup, t, Money()));
    // the automatic discount of the till applies as on a new line
    Ticket d = ticket.ticket();
    ArticleLookup cat2(dm->connection(), 2);
    ASSERT_TRUE(ApplyCategoryPrices(cat2, d, M("10")));
    EXPECT_EQ(d.line(4).unitPrice, M("96.39"));
}
