/*
 * Checks how ticket amounts are truncated, including discounted unit prices, how lines are
 * ordered, numbered and selected, how TicketModel turns a line into cell texts, and how
 * ServerClock carries a login time forward. Amounts come from decimal literals through M, and
 * lines from line(), which fills a TicketLine and lets recomputeTotal derive its total.
 */
#include "counter/ticket_model.h"
#include "platform/server_clock.h"

#include <gtest/gtest.h>

namespace {
Money M(const char *s)
{
    return *Money::parse(QString::fromUtf8(s));
}
// Builds a line named "Article <id>". Its total is not set directly but derived by recomputeTotal
// from unitPrice and quantity, which is what the first test checks.
TicketLine line(int id, const char *pu, const char *qty)
{
    TicketLine l;
    l.idArt = id;
    l.designation = QStringLiteral("Article %1").arg(id);
    l.unitPrice = M(pu);
    l.quantity = M(qty);
    l.recomputeTotal();
    return l;
}
} // namespace

// Totals are cut after two decimals, not rounded: 2.50 × 0.333 = 0.8325 gives 0.83, 0.945 gives
// 0.94, and 1.005 × 3 = 3.015 gives 3.01. The ticket total adds the line totals: 10.00 + 5.50 =
// 15.50.
TEST(Ticket, LineTotalsAreTruncatedAndSummed)
{
    struct Case {
        const char *pu, *qty, *total;
    };
    const Case cases[] = {
        {"0.33", "3", "0.99"}, {"2.50", "0.333", "0.83"}, {"0.945", "1", "0.94"},
        {"10", "1", "10.00"},  {"5.50", "1", "5.50"},     {"1.005", "3", "3.01"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(line(1, c.pu, c.qty).total, M(c.total)) << c.pu << " x " << c.qty;

    Ticket t;
    t.addOnTop(line(1, "10", "1"));
    t.addOnTop(line(2, "5.50", "1"));
    EXPECT_EQ(t.total(), M("15.50"));
}

// DiscountedUnitPrice takes rate percent off and cuts to two decimals: 19.99 less 12.5 % is
// 17.49125, held as 17.49, so three cost 52.47. 0.01 less 33 % is 0.0067, which becomes 0.00.
// mulTruncate and operator* must agree, so a total computed either way matches.
TEST(Ticket, ADiscountedUnitPriceIsCutAfterTwoDecimals)
{
    struct Case {
        const char *price, *rate, *unit, *totalOf3;
    };
    const Case cases[] = {
        {"1.05", "10", "0.94", "2.82"},      // 0.945 held would give 0.94 for one and 2.83 for three
        {"19.99", "12.5", "17.49", "52.47"}, // 17.49125
        {"0.01", "33", "0.00", "0.00"},      {"100.00", "0", "100.00", "300.00"}, {"9.99", "100", "0.00", "0.00"},
    };
    for (const Case &c : cases) {
        const Money unit = DiscountedUnitPrice(M(c.price), M(c.rate));
        EXPECT_EQ(unit, M(c.unit)) << c.price << " less " << c.rate << " %";
        // what every place that prints or stores the line computes again
        EXPECT_EQ(Money::mulTruncate(unit, M("3"), 2), M(c.totalOf3)) << c.price;
        EXPECT_EQ(unit * M("3"), M(c.totalOf3)) << c.price;
    }
}

// addOnTop puts each new line at index 0 and selects it, while numbers keep counting up: article
// 9, added third, sits at index 0 with number 3. findArticle returns the index of the article, or
// -1 when the article is absent.
TEST(Ticket, NewestLineOnTopKeepsItsNumber)
{
    Ticket t;
    t.addOnTop(line(7, "1", "1"));
    t.addOnTop(line(8, "1", "1"));
    t.addOnTop(line(9, "1", "1"));
    ASSERT_EQ(t.lineCount(), 3);
    EXPECT_EQ(t.line(0).idArt, 9);
    EXPECT_EQ(t.line(0).number, 3);
    EXPECT_EQ(t.line(2).number, 1);
    EXPECT_EQ(t.selected(), 0);
    EXPECT_EQ(t.findArticle(7), 2);
    EXPECT_EQ(t.findArticle(99), -1);
}

// selectLast, selectNext and selectPrevious return false when the selection cannot move; on a
// single line, index 0 is both first and last. selectFirst returns true whenever the ticket has a
// line, even if it is already selected, and false only on an empty ticket.
TEST(Ticket, LineNavigation)
{
    Ticket one;
    one.addOnTop(line(1, "1", "1"));
    EXPECT_FALSE(one.selectPrevious());
    EXPECT_FALSE(one.selectNext());
    EXPECT_FALSE(one.selectLast());
    EXPECT_TRUE(one.selectFirst());
    EXPECT_EQ(one.selected(), 0);

    Ticket t;
    for (int i = 1; i <= 3; ++i)
        t.addOnTop(line(i, "1", "1"));
    EXPECT_TRUE(t.selectLast());
    EXPECT_EQ(t.selected(), 2);
    EXPECT_FALSE(t.selectNext());
    EXPECT_TRUE(t.selectPrevious());
    EXPECT_EQ(t.selected(), 1);
    EXPECT_TRUE(t.selectFirst());
    EXPECT_FALSE(t.selectPrevious());
    Ticket empty;
    EXPECT_FALSE(empty.selectFirst());
}

TEST(TicketModel, ShowsWhatTheLineHolds)
{
    TicketModel m;
    TicketLine l = line(42, "0.945", "1");
    l.purchasePrice = M("0.5");
    l.notFidel = QStringLiteral("1");
    m.modify([&](Ticket &t) { t.addOnTop(l); });
    EXPECT_EQ(m.ticket().line(0).unitPrice, M("0.945"));     // four decimals held
    EXPECT_EQ(m.cellText(0, colPU), QStringLiteral("0.95")); // two shown
    EXPECT_EQ(m.cellText(0, colTotal), QStringLiteral("0.94"));
    EXPECT_EQ(m.cellText(0, colQte), QStringLiteral("1.0000"));
    EXPECT_EQ(m.cellText(0, colIdArt), QStringLiteral("42"));
    EXPECT_EQ(m.cellText(0, colPHa), QStringLiteral("0.50"));
    EXPECT_EQ(m.cellText(0, colPromo), QStringLiteral("0"));
    EXPECT_EQ(m.cellText(0, colNotFidel), QStringLiteral("1"));
    EXPECT_EQ(m.cellText(0, colNum), QStringLiteral("1"));
    m.setQuantityDecimals(2);
    EXPECT_EQ(m.cellText(0, colQte), QStringLiteral("1.00"));
    EXPECT_EQ(m.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Quantité "));
    EXPECT_EQ(m.columnCount(), 9);
}

// Starting at 23:59:58, five more seconds pass midnight, so today() moves to the 12th, and three
// days more reach the 15th. Starting from a null QDateTime falls back to the local current time,
// within two seconds.
TEST(ServerClock, CarriesTheServerTimeForward)
{
    ServerClock c;
    const QDateTime login(QDate(2026, 12, 11), QTime(23, 59, 58));
    c.start(login);
    EXPECT_EQ(c.today(), QDate(2026, 12, 11));
    c.advanceForTest(5000);
    EXPECT_EQ(c.today(), QDate(2026, 12, 12)); // past midnight: the next day
    c.advanceForTest(3 * 24 * 3600 * 1000LL);
    EXPECT_EQ(c.today(), QDate(2026, 12, 15));
    EXPECT_EQ(c.today(), c.now().date());
    EXPECT_EQ(c.loginDateTime(), login);
    ServerClock fallback;
    fallback.start(QDateTime());
    EXPECT_LE(qAbs(fallback.now().secsTo(QDateTime::currentDateTime())), 2);
}
