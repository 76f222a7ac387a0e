// The stock quantities as the triggers move them: the stock at a date, the
// general statement, the detailed statement and the rebuild of QT_ST agree.

#include "stock/stock_quantities.h"
#include "stock_fixture.h"

#include <thread>

namespace {

// Checks StockQuantities against the shop of moveCoffee, where purchases, invoices, tickets and
// movements all moved article 1 during last year. For any period, the stock at a date, the period
// sums and the detailed statement must agree. The detailed rows are ordered by date and time, and
// each carries a running balance. RebuildStockQuantities recomputes QT_ST from those sources. The
// later tests expect it to retry while another connection holds a row, and to leave every stock
// unchanged when it fails or runs out of attempts.
class StockQuantitiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data is written before the data module connects.
        shop.moveCoffee();
        shop.connect();
    }
    StockShop shop;
};

// One period, with what both statements must report for article 1 over it.
struct PeriodCase {
    const char *name;
    QDate from, to;
    const char *opening, *entries, *exits, *final;
    // the detailed statement: pieces in order, with their in and out
    std::vector<std::tuple<QString, const char *, const char *>> rows;
};

TEST_F(StockQuantitiesTest, BothStatementsCountAsTheTriggers)
{
    // From 1 January the opening is 10 + 5 = 15. Entries are 20 purchased, 1 refunded, 2 credited
    // and 8 moved in, so 31. Exits are 4 invoiced, 6 sold, 3 returned and 2 moved out, so 15. The
    // final stock is 31.
    const PeriodCase cases[] = {
        {"from 1 January",
         StockShop::day(1, 1),
         StockShop::day(12, 31),
         "15",
         "31",
         "15",
         "31",
         {{u""_s, "15", "0"},
          {u"H000001"_s, "20", "0"},
          {u"V000001"_s, "0", "4"},
          {u"CS1"_s, "0", "6"},
          {u"S1"_s, "8", "0"},
          {u"CS2"_s, "1", "0"},
          {u"H000002"_s, "0", "3"},
          {u"V000002"_s, "2", "0"},
          {u"S2"_s, "0", "2"}}},
        {"from mid-year",
         StockShop::day(7, 1),
         StockShop::day(12, 31),
         "33",
         "3",
         "5",
         "31",
         {{u""_s, "33", "0"},
          {u"CS2"_s, "1", "0"},
          {u"H000002"_s, "0", "3"},
          {u"V000002"_s, "2", "0"},
          {u"S2"_s, "0", "2"}}},
        {"up to the summer",
         StockShop::day(3, 1),
         StockShop::day(7, 10),
         "35",
         "9",
         "10",
         "34",
         {{u""_s, "35", "0"},
          {u"V000001"_s, "0", "4"},
          {u"CS1"_s, "0", "6"},
          {u"S1"_s, "8", "0"},
          {u"CS2"_s, "1", "0"}}},
    };
    StockQuantities quantities(shop.dm->connection());
    for (const PeriodCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The opening is the stock on the day before from. For mid-year that is 15 + 20 - 4 - 6 +
        // 8 = 33, and for the summer case 15 + 20 = 35.
        EXPECT_EQ(shop.dm->StockAtDate(1, c.from.addDays(-1)), M(c.opening));
        // The end date is inclusive, so the 10 July refund counts in the summer case's 34.
        EXPECT_EQ(shop.dm->StockAtDate(1, c.to), M(c.final));

        const auto general = quantities.period(c.from, c.to);
        ASSERT_TRUE(general.count(1));
        const ArticleStock &coffee = general.at(1);
        EXPECT_EQ(coffee.opening, M(c.opening));
        EXPECT_EQ(coffee.entries, M(c.entries));
        EXPECT_EQ(coffee.exits, M(c.exits));
        EXPECT_EQ(coffee.final(), M(c.final));
        EXPECT_FALSE(general.count(2)) << "an article without rows has no sums";
        EXPECT_FALSE(general.count(0)) << "a ticket of article 0 moves nothing";

        // The time given here is only used for rows that carry no time of their own.
        const DetailedStatement detail = quantities.detailed(1, c.from, c.to, QTime(18, 0));
        ASSERT_EQ(detail.rows.size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const auto &[piece, in, out] = c.rows[i];
            EXPECT_EQ(detail.rows[i].piece, piece) << i;
            EXPECT_EQ(detail.rows[i].in, M(in)) << i;
            EXPECT_EQ(detail.rows[i].out, M(out)) << i;
        }
        EXPECT_EQ(detail.final(), M(c.final)) << "both statements end on the same stock";
        EXPECT_EQ(detail.rows.back().balance, M(c.final));
        // totalIn includes the opening row, so totalIn minus totalOut is the final stock. For
        // mid-year, 33 + 1 + 2 - 3 - 2 = 31.
        EXPECT_EQ(detail.totalIn - detail.totalOut, coffee.final());
    }
}

TEST_F(StockQuantitiesTest, TheDetailedRowsTellWhatMovedTheStock)
{
    StockQuantities quantities(shop.dm->connection());
    const DetailedStatement d = quantities.detailed(1, StockShop::day(7, 1), StockShop::day(12, 31), QTime(18, 5));
    ASSERT_EQ(d.rows.size(), 5u);
    const StockEvent &opening = d.rows[0];
    // The opening row is dated the day before from and takes the given time.
    EXPECT_EQ(opening.date, StockShop::day(6, 30));
    EXPECT_EQ(opening.time, QTime(18, 5));
    EXPECT_EQ(opening.label, u"Stock au "_s + StockShop::day(6, 30).toString(u"dd/MM/yyyy"));
    EXPECT_EQ(d.rows[1].label, u"????"_s) << "a customer code that is not a number";
    // A ticket row keeps the ticket's own time.
    EXPECT_EQ(d.rows[1].time, QTime(11, 30));
    // A purchase row shows the supplier's name, an invoice row the customer's name, and a movement
    // row its reason.
    EXPECT_EQ(d.rows[2].label, u"Sarl Moulins du Sud"_s);
    EXPECT_EQ(d.rows[3].label, u"Karim Saadi"_s);
    EXPECT_EQ(d.rows[4].label, u"Casse"_s);
    // The movement row takes the given time, since the fixture's MVT_STK rows hold only a date.
    EXPECT_EQ(d.rows[4].time, QTime(18, 5));
    // Starting from 33: +1 refund, -3 return, +2 credit, -2 movement.
    const char *balances[] = {"33", "34", "31", "33", "31"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(d.rows[i].balance, M(balances[i])) << i;
    // 36 is the opening 33 plus the entries 1 and 2. 5 is the exits 3 + 2.
    EXPECT_EQ(d.totalIn, M("36"));
    EXPECT_EQ(d.totalOut, M("5"));
}

TEST_F(StockQuantitiesTest, EdgesOfTheDetailedStatement)
{
    // an opening stock of -3 goes out; two events of one moment keep their reading order
    shop.db.execAll({u"INSERT INTO FART (ID_ART, DESIG) VALUES (5, 'Sucre')"_s,
                     u"INSERT INTO T_STK_INIT (ID_ART, QTE) VALUES (5, -3)"_s});
    shop.ticket(10, StockShop::sqlDay(6, 1), "10:00:00", "7", 5, 2);
    shop.purchase(10, "000010", StockShop::sqlDay(6, 1), 5, 4, 1);
    // The purchase is written at 09:00 and moved to 10:00, so it shares the ticket's exact moment.
    shop.db.exec(u"UPDATE FENT_H SET HFACT='10:00:00' WHERE ID_FACT=10"_s);
    StockQuantities quantities(shop.dm->connection());
    const DetailedStatement d = quantities.detailed(5, StockShop::day(1, 1), StockShop::day(12, 31), QTime(8, 0));
    ASSERT_EQ(d.rows.size(), 3u);
    // A negative opening goes in the out column as its absolute value, with an empty in.
    EXPECT_EQ(d.rows[0].in, Money());
    EXPECT_EQ(d.rows[0].out, M("3"));
    EXPECT_EQ(d.rows[0].balance, M("-3"));
    // When date and time are equal, the ticket row comes before the purchase row.
    EXPECT_EQ(d.rows[1].piece, u"CS10"_s);
    EXPECT_EQ(d.rows[2].piece, u"H000010"_s);
    // -3 - 2 + 4 = -1.
    EXPECT_EQ(d.final(), M("-1"));

    // an article with nothing but its opening row
    const DetailedStatement none = quantities.detailed(2, StockShop::day(1, 1), StockShop::day(12, 31), QTime(8, 0));
    ASSERT_EQ(none.rows.size(), 1u);
    EXPECT_EQ(none.final(), Money());
}

TEST_F(StockQuantitiesTest, TwoWorkstationsBuildTheirOwnDetailedStatements)
{
    DbConnectionValues v;
    v.path = shop.file.path();
    v.workDir = shop.file.folder();
    Identity other;
    // A second data module on the same file, with an empty Identity.
    TDM second(v, other);
    ASSERT_TRUE(second.ConnectDatabase());
    StockQuantities here(shop.dm->connection()), there(second.connection());
    DetailedStatement a, b;
    // The two statements are built at the same time, each on its own connection.
    std::thread t([&] { b = there.detailed(1, StockShop::day(1, 1), StockShop::day(12, 31), QTime(9, 0)); });
    // This fixture has no article 5, so its statement holds only the opening row.
    a = here.detailed(5, StockShop::day(1, 1), StockShop::day(12, 31), QTime(9, 0));
    t.join();
    EXPECT_EQ(a.rows.size(), 1u) << "an article without events: its opening row alone";
    EXPECT_EQ(b.rows.size(), 9u);
    EXPECT_EQ(b.final(), M("31"));
    // T_INVENT stays empty, so neither statement writes there.
    EXPECT_EQ(shop.db.count(u"T_INVENT"_s), 0) << "the shared work table stays unwritten";
}

TEST_F(StockQuantitiesTest, APeriodEndingTodayEndsOnTheStoredStockAndTheRebuildChangesNothing)
{
    StockQuantities quantities(shop.dm->connection());
    const QDate today = QDate::currentDate();
    for (const QDate &from : {StockShop::day(1, 1), StockShop::day(7, 1)}) {
        const auto general = quantities.period(from, today);
        // A period ending today must end on the stored QT_ST, from either start date.
        EXPECT_EQ(general.at(1).final(), shop.stock(1));
        EXPECT_EQ(quantities.detailed(1, from, today, QTime(9, 0)).final(), shop.stock(1));
    }
    EXPECT_EQ(shop.stock(1), M("31"));
    // The stored 31 is already right, so the rebuild leaves it unchanged.
    const RebuildOutcome out = RebuildStockQuantities(shop.dm->connection());
    ASSERT_TRUE(out.done) << out.message.toStdString();
    // Articles 0, 1 and 2 of the fixture.
    EXPECT_EQ(out.articles, 3);
    EXPECT_EQ(shop.stock(1), M("31"));
    EXPECT_EQ(shop.stock(2), Money());
    EXPECT_EQ(shop.stock(0), Money()) << "a ticket line of article 0 moves nothing, before or after";
}

// ---- the rebuild -----------------------------------------------------------------

TEST_F(StockQuantitiesTest, TheRebuildRecountsEveryArticle)
{
    // 10 opening, 3 sold at the till, 2 on an invoice, 5 purchased, a movement of -1: 9
    shop.db.execAll({u"INSERT INTO FART (ID_ART, DESIG) VALUES (3, 'Lait')"_s,
                     u"INSERT INTO T_STK_INIT (ID_ART, QTE) VALUES (3, 10)"_s});
    shop.ticket(20, StockShop::sqlDay(5, 2), "10:00:00", "", 3, 3);
    shop.invoice(20, "000020", StockShop::sqlDay(5, 2), 3, 2, 1);
    shop.purchase(20, "000020", StockShop::sqlDay(5, 3), 3, 5, 1);
    shop.movement(20, StockShop::sqlDay(5, 4), 3, -1, "Casse");
    // stock figures gone wrong: written over the triggers
    shop.db.execAll({u"UPDATE FART SET QT_ST = 42"_s});
    // The rebuild recounts from the sources, so the 42 written over every article is replaced.
    const RebuildOutcome out = RebuildStockQuantities(shop.dm->connection());
    ASSERT_TRUE(out.done) << out.message.toStdString();
    // Article 0 goes back to 0 even though a ticket sold 5 of it.
    const std::pair<int, const char *> expected[] = {{3, "9"}, {1, "31"}, {2, "0"}, {0, "0"}};
    for (const auto &[article, qty] : expected)
        EXPECT_EQ(shop.stock(article), M(qty)) << article;
}

TEST_F(StockQuantitiesTest, AFailedRebuildLeavesEveryStockAsItWas)
{
    // A trigger that raises on article 2's update makes the rebuild fail partway through.
    shop.db.execAll({u"UPDATE FART SET QT_ST = 42"_s, u"CREATE EXCEPTION E_TEST 'refused'"_s});
    shop.db.exec(u"CREATE TRIGGER FART_TEST FOR FART BEFORE UPDATE AS BEGIN IF (NEW.ID_ART = 2) THEN EXCEPTION "
                 u"E_TEST; END"_s);
    // The failure comes out as an fb::Error, not as an outcome.
    EXPECT_THROW(RebuildStockQuantities(shop.dm->connection()), fb::Error);
    // Every article, including any updated before article 2, is still at 42.
    for (int article : {0, 1, 2})
        EXPECT_EQ(shop.stock(article), M("42")) << article;
}

TEST_F(StockQuantitiesTest, ASaleCommittedWhileTheRebuildWaitsIsNotLost)
{
    // another till sells 2 coffees and has not committed yet
    shop.db.c.execute(u"INSERT INTO FENT_CS (ID_FACT, DFACT, HFACT, ID_CLIENT) VALUES (50, CURRENT_DATE, "
                      u"'10:00:00', '')"_s);
    // The sale is written on the fixture's own connection and left uncommitted, which keeps
    // article 1 busy for the rebuild.
    shop.db.c.execute(u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE) VALUES (50, 1, 1, 2)"_s);
    // The rebuild's attachment, which the watcher looks for.
    const qint64 rebuild = DirectDb::attachmentOf(shop.dm->connection());
    bool waited = false;
    std::thread otherTill([&] {
        DirectDb watcher(shop.file.path());
        // The sale is committed only once the rebuild's attachment is running, so the rebuild has
        // met the held row first.
        waited = watcher.waitUntilRunning(rebuild);
        shop.db.c.commit();
    });
    const RebuildOutcome out = RebuildStockQuantities(shop.dm->connection());
    otherTill.join();
    EXPECT_TRUE(waited) << "the rebuild never waited for the sale";
    ASSERT_TRUE(out.done) << out.message.toStdString();
    // At least one attempt ran into the held row before the commit.
    EXPECT_GE(out.attempts, 2);
    // 31 - 2 = 29, so the rebuild counted the committed sale.
    EXPECT_EQ(shop.stock(1), M("29"));
}

TEST_F(StockQuantitiesTest, ASaleHeldLongerThanTheRetriesIsNotOverwritten)
{
    // A wrong figure for article 2 shows whether the rebuild wrote anything.
    shop.db.exec(u"UPDATE FART SET QT_ST = 40 WHERE ID_ART = 2"_s);
    shop.db.c.execute(u"INSERT INTO FENT_CS (ID_FACT, DFACT, HFACT, ID_CLIENT) VALUES (50, CURRENT_DATE, "
                      u"'10:00:00', '')"_s);
    shop.db.c.execute(u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE) VALUES (50, 1, 1, 2)"_s);
    // the rebuild waits no time for a locked row: each attempt fails at once
    fb::ConnectParams p = shop.dm->connection().params();
    p.lockTimeoutSeconds = 0;
    fb::Connection impatient;
    impatient.attach(p);
    // At most 3 attempts.
    const RebuildOutcome out = RebuildStockQuantities(impatient, 3);
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.attempts, 3);
    EXPECT_EQ(out.message, kRebuildBusyMessage);
    EXPECT_EQ(shop.stock(2), M("40")) << "rolled back: nothing rewritten";
    // the sale then commits, and counts
    shop.db.c.commit();
    EXPECT_EQ(shop.stock(1), M("29"));
    // With the default number of attempts and no row held, the rebuild completes, keeps 29 and
    // puts article 2 back to zero.
    ASSERT_TRUE(RebuildStockQuantities(impatient).done);
    EXPECT_EQ(shop.stock(1), M("29"));
    EXPECT_EQ(shop.stock(2), Money());
}

} // namespace
