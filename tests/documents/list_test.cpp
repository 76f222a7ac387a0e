// The document lists without a window: the statement generated from the
// list state against the same rows read by hand-written SQL, fetching on
// demand, and the "Chercher" box's search on the server.

#include "documents/document_list.h"
#include "documents/document_list_model.h"
#include "documents_fixture.h"
#include "global/colors.h"

#include <QSet>

namespace {

using namespace Qt::StringLiterals;

const QDate kMarch1(2026, 3, 1);
const QDate kToday(2026, 3, 14);

// Every row of the list, fetched to the end.
QList<qint64> listedIds(ListQuery &q)
{
    q.open();
    while (q.fetchMore(500) > 0) {
    }
    QList<qint64> ids;
    for (int r = 0; r < q.rowCount(); ++r)
        ids << q.integer(r, q.columnOf(u"ID_FACT"_s));
    return ids;
}

QList<qint64> directIds(DirectDb &db, const QString &sql)
{
    auto st = db.query(sql);
    QList<qint64> ids;
    while (st->next())
        ids << st->getInt(0);
    db.c.commit();
    return ids;
}

// party -1 means no party and a zero bound means no bound; where holds the same condition in SQL,
// appended after the period test.
struct ConditionCase {
    const char *name;
    QChar kind;
    int party;
    const char *minimum;
    const char *maximum;
    bool cancelAfter;  // "Annuler le filtre" once the filter applied
    const char *where; // the same rows by hand, after the period
};

class DocumentListConditions : public ::testing::TestWithParam<ConditionCase> {
protected:
    void SetUp() override
    {
        shop.connect();
        // tickets of March, a February one outside the period, codes that are
        // not numbers or empty among them, and refunds
        const struct {
            int id;
            int day;
            const char *client, *esp, *chq;
        } tickets[] = {{1, 2, "12", "40", "0"},   {2, 3, "", "150", "0"},     {3, 4, "-1", "99.99", "0.01"},
                       {4, 5, "12", "100", "20"}, {5, 6, "7", "50", "0"},     {6, 7, "12", "-30", "0"},
                       {7, 8, "  ", "250", "0"},  {8, 9, "12", "50.01", "0"}, {9, 14, "7", "20", "0"}};
        for (const auto &t : tickets)
            shop.ticket(t.id, QDate(2026, 3, t.day), QString::fromUtf8(t.client), t.esp, t.chq);
        shop.ticket(10, QDate(2026, 2, 27), u"12"_s, "500");
        for (const auto &p : {std::tuple{1, "00001", 2, 4, "120"},
                              {2, "00002", 3, 5, "45"},
                              {3, "00003", 4, 4, "-15"},
                              {4, "00004", 5, 4, "60"}})
            shop.purchase(std::get<0>(p), QString::fromUtf8(std::get<1>(p)), QDate(2026, 3, std::get<2>(p)),
                          std::get<3>(p), std::get<4>(p));
        shop.purchase(5, u"00005"_s, QDate(2025, 12, 30), 4, "70");
    }
    DocumentsShop shop;
};

TEST_P(DocumentListConditions, RowsCountAndTotalAgreeWithDirectSql)
{
    const ConditionCase &c = GetParam();
    const bool tickets = c.kind == u'V';
    const auto &kind = tickets ? DocumentListKind::tickets() : DocumentListKind::purchases();
    DocumentListState initial = tickets ? InitialTicketListState(kToday) : InitialPurchaseListState(kToday);
    DocumentList list(shop.dm->connection(), kind, initial);
    DocumentListState filter = list.state();
    filter.party = c.party;
    filter.minimum = M(c.minimum);
    // A zero bound adds no condition: minimum 100 with maximum 0 keeps only totals of 100 or more,
    // and minimum 0 with maximum 50 keeps the refund of -30.
    filter.maximum = M(c.maximum);
    auto old = list.applyFilter(filter);
    if (c.cancelAfter)
        old = list.cancelFilter();

    const QString amount = tickets ? u"(MT_CHQ + MT_ESP)"_s : u"MTHT"_s;
    // The period repeats the initial states for kToday: tickets from the first of the month,
    // purchases from the first of the year.
    const QString base = u" FROM %1 WHERE DFACT BETWEEN '%2' AND '2026-03-14' "_s.arg(
                             kind.table, tickets ? u"2026-03-01"_s : u"2026-01-01"_s) +
                         QString::fromUtf8(c.where);
    // The list's default order is by number, newest first.
    const QList<qint64> expected = directIds(shop.db, u"SELECT ID_FACT"_s + base + u" ORDER BY ID_FACT DESC"_s);
    EXPECT_EQ(listedIds(list.query()), expected) << c.name;
    const DocumentList::Totals t = list.totals();
    EXPECT_EQ(list.countText(t.count), QString::number(expected.size()) + (tickets ? u" Tickets"_s : u" Factures"_s));
    // SUM over no rows gives NULL, so an empty list expects Money(). With party 12 and bounds 40
    // to 100 the rows are tickets 8 and 1, 50.01 + 40 = 90.01; ticket 4 (120) and refund 6 (-30)
    // fall outside.
    const Money sum = expected.isEmpty() ? Money() : shop.db.money(u"SELECT SUM("_s + amount + u")"_s + base);
    EXPECT_EQ(t.total, sum) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentListConditions,
    ::testing::Values(
        ConditionCase{"period only", u'V', -1, "0", "0", false, ""},
        ConditionCase{"party", u'V', 12, "0", "0", false, "AND ID_CLIENT = '12'"},
        ConditionCase{"minimum 100, maximum 0", u'V', -1, "100", "0", false, "AND MT_CHQ + MT_ESP >= 100"},
        ConditionCase{"minimum 0, maximum 50", u'V', -1, "0", "50", false, "AND MT_CHQ + MT_ESP <= 50"},
        ConditionCase{"both bounds", u'V', -1, "50", "100", false, "AND MT_CHQ + MT_ESP BETWEEN 50 AND 100"},
        ConditionCase{"party and bounds", u'V', 12, "40", "100", false,
                      "AND ID_CLIENT = '12' AND MT_CHQ + MT_ESP BETWEEN 40 AND 100"},
        ConditionCase{"cancel after a party filter", u'V', 12, "0", "0", true, ""},
        ConditionCase{"supplier and bounds", u'H', 4, "0", "100", false, "AND ID_FOUR = 4 AND MTHT <= 100"}),
    [](const auto &param) {
        QString n = QString::fromUtf8(param.param.name);
        n.replace(QRegularExpression(u"[^A-Za-z0-9]"_s), u"_"_s);
        return n.toStdString();
    });

TEST(DocumentListState, InitialPeriodsComeFromTheServersDay)
{
    const DocumentListState t = InitialTicketListState(QDate(2026, 3, 3));
    EXPECT_EQ(t.from, QDate(2026, 3, 1));
    EXPECT_EQ(t.to, QDate(2026, 3, 3));
    const DocumentListState p = InitialPurchaseListState(QDate(2026, 3, 3));
    EXPECT_EQ(p.from, QDate(2026, 1, 1));
    EXPECT_EQ(p.to, QDate(2026, 3, 3));
    EXPECT_EQ(t.party, -1);
    EXPECT_EQ(t.minimum, Money());
}

// The party and the bounds reach the server as bound values, never as SQL text.
TEST(DocumentListStatement, ValuesAreBoundAndTheOrderEndsOnTheNumber)
{
    DocumentsShop shop;
    shop.connect();
    DocumentListState s = InitialTicketListState(kToday);
    s.party = 12;
    s.minimum = M("100.5");
    DocumentList list(shop.dm->connection(), DocumentListKind::tickets(), s);
    (void)list.applyFilter(s);
    // Neither the party 12 nor the minimum 100.5 appears in the statement text; the party goes
    // through the :ID_PARTY parameter.
    EXPECT_FALSE(list.select().contains(u"12"_s));
    EXPECT_FALSE(list.select().contains(u"100"_s));
    EXPECT_TRUE(list.select().contains(u":ID_PARTY"_s));
    // A first click on a title sorts ascending and a second descending, and either way ID_FACT
    // comes last, so equal values keep a fixed order by number.
    for (const QString &field : {u"DFACT"_s, u"ID_CLIENT"_s, u"TOT"_s, u"ID_FACT"_s}) {
        (void)list.clickTitle(field);
        EXPECT_TRUE(list.orderBy().endsWith(u"ID_FACT"_s)) << list.orderBy().toStdString();
        (void)list.clickTitle(field);
        EXPECT_TRUE(list.orderBy().endsWith(u"ID_FACT DESC"_s)) << list.orderBy().toStdString();
    }
    EXPECT_EQ(list.clickTitle(u"NO_CHQ"_s), nullptr) << "a column the list does not sort by";
}

class DocumentListFetching : public ::testing::Test {
protected:
    void SetUp() override
    {
        shop.connect();
        // 3 000 tickets of March, numbers 1 to 3000
        shop.db.exec(u"EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 3000) DO BEGIN "
                     "INSERT INTO FENT_CS (ID_FACT, ID_CLIENT, DFACT, HFACT, MT_CHQ, MT_ESP) VALUES "
                     "(:I, '1', DATEADD(MOD(:I, 14) DAY TO DATE '2026-03-01'), '10:00:00', 0, :I); "
                     "I = I + 1; END END"_s);
    }
    DocumentsShop shop;
};

TEST_F(DocumentListFetching, AClickOnTheAmountTwiceSortsDescendingAndRefundsLowerTheTotal)
{
    shop.ticket(3001, QDate(2026, 3, 10), u"1"_s, "-4500000");
    DocumentList list(shop.dm->connection(), DocumentListKind::tickets(), InitialTicketListState(kToday));
    (void)list.clickTitle(u"TOT"_s);
    // Two clicks on TOT sort by amount descending: 3000 first, then 2999.
    auto old = list.clickTitle(u"TOT"_s);
    list.query().open();
    list.query().fetchMore(2);
    EXPECT_EQ(list.query().integer(0, 0), 3000);
    EXPECT_EQ(list.query().integer(1, 0), 2999);
    // 1 + ... + 3000 = 4 501 500, less the refund
    EXPECT_EQ(list.totals().total, M("1500"));
    DocumentListModel model(list);
    model.open();
    // With 3 001 rows the refund, the lowest amount, sits at the last index, 3000; only a refund's
    // row gets the background colour in column 1.
    EXPECT_EQ(model.rowOf(3001), 3000) << "the refund comes last";
    EXPECT_EQ(model.data(model.index(3000, 1), Qt::BackgroundRole).value<QColor>(),
              FromTColor(DocumentListModel::kRefundColour));
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::BackgroundRole).isValid());
}

TEST_F(DocumentListFetching, ACommitWhileTheListIsOpenDoesNotBreakScrolling)
{
    DocumentList list(shop.dm->connection(), DocumentListKind::tickets(), InitialTicketListState(kToday));
    DocumentListModel model(list);
    model.open();
    model.fetchMore({});
    // The first fetch brings at most 200 rows, so the commits below happen while the list is still
    // part-read.
    ASSERT_LE(model.rowCount(), 200);
    // the program's own connection and another workstation both commit meanwhile
    shop.dm->connection().execute(u"UPDATE FENT_CS SET MT_ESP = MT_ESP + 1 WHERE ID_FACT = 5"_s);
    ASSERT_TRUE(shop.dm->CommitOrRestore());
    shop.ticket(3001, kToday, u"1"_s, "1");
    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_GE(model.rowCount(), 3000);
    // Ticket 1 has the smallest number and comes last: with 3 001 rows its index is 2999 + 3001 -
    // 3000 = 3000.
    EXPECT_EQ(model.idFact(2999 + model.rowCount() - 3000), 1) << "the list reaches its last row";
}

TEST_F(DocumentListFetching, TheSearchFindsAFirstMatchNotYetFetched)
{
    DocumentList list(shop.dm->connection(), DocumentListKind::tickets(), InitialTicketListState(kToday));
    DocumentListModel model(list);
    model.open();
    model.fetchMore({});
    const int fetched = model.rows().rowCount();
    // Fewer than 1 000 rows are loaded, so 1299 must be found on the server, not among the loaded
    // rows.
    ASSERT_LT(fetched, 1000);
    // in the descending order the first number starting with 12 is 1299
    const auto id = list.findNumber(u"12"_s);
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, 1299);
    // Row k of the descending list holds ticket 3000 - k, so 1299 is at 3000 - 1299 = 1701.
    EXPECT_EQ(model.rowOf(*id), 3000 - 1299);
    // ascending: 12 itself
    auto old = list.clickTitle(u"ID_FACT"_s);
    model.replace(std::move(old));
    EXPECT_EQ(list.findNumber(u"12"_s), 12);
    EXPECT_EQ(list.findNumber(u"3001"_s), std::nullopt) << "no such ticket in the period";
    // In ascending order the first number starting with 40 is 40 itself, ahead of 400 to 409.
    EXPECT_EQ(list.findNumber(u"40"_s), 40);
}

TEST(DocumentListSearch, WildcardsMatchOnlyThemselves)
{
    DocumentsShop shop;
    shop.connect();
    const struct {
        int id;
        const char *number;
    } rows[] = {{1, "AB1"}, {2, "A%1"}, {3, "AX2"}, {4, "A_2"}, {5, "00012"}};
    // All five invoices date from 1 February, inside the purchase period that starts on 1 January.
    for (const auto &r : rows)
        shop.purchase(r.id, QString::fromUtf8(r.number), QDate(2026, 2, 1), 1, "10");
    DocumentList list(shop.dm->connection(), DocumentListKind::purchases(), InitialPurchaseListState(kToday));
    const struct {
        const char *typed;
        std::optional<qint64> found;
    } cases[] = {{"A%", 2}, {"A_", 4}, {"A", 4}, {"%", std::nullopt}, {"_", std::nullopt}, {"0001", 5}};
    // Typed % and _ match only themselves: "A%" finds A%1, not AB1, and "A_" finds A_2, not AX2;
    // "A" finds 4, the highest number in the descending order, and the prefix "0001" finds 00012.
    for (const auto &c : cases)
        EXPECT_EQ(list.findNumber(QString::fromUtf8(c.typed)), c.found) << c.typed;
}

} // namespace
