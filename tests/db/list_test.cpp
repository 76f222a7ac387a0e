// The list query and its item model over the shop's ticket lines: fetched as
// the view scrolls, in a reading transaction of their own.
#include "db/dm_support.h"
#include "db/list_model.h"
#include "fixtures/amounts.h"

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// FDET_CS of a year, one row per ticket line, the way a list window shows it.
const QString kLines = u"SELECT D.ID_FACT, D.NUM, E.DFACT, D.ID_ART, A.DESIG, D.QTE, D.P_UNIT FROM FDET_CS D "
                       u"JOIN FENT_CS E ON E.ID_FACT = D.ID_FACT JOIN FART A ON A.ID_ART = D.ID_ART "
                       u"WHERE E.DFACT BETWEEN :D1 AND :D2"_s;

// Five columns of the ticket-line SELECT, each with a header and format; the trailing number on
// the quantity and unit price entries is the decimal count the model prints them with.
std::vector<ListColumn> lineColumns()
{
    return {{u"ID_FACT"_s, u"N°"_s, ListFormat::Integer},
            {u"DFACT"_s, u"Date"_s, ListFormat::Date},
            {u"DESIG"_s, u"Désignation"_s, ListFormat::Text},
            {u"QTE"_s, u"Quantité"_s, ListFormat::Quantity, 3},
            {u"P_UNIT"_s, u"P.Unitaire"_s, ListFormat::Amount, 2}};
}

// Two sort keys, picked by index: 0 orders by ticket and line, 1 reverses both, so the last line
// of the last ticket comes first.
std::vector<ListSortKey> lineOrders()
{
    return {{u"number"_s, u"D.ID_FACT, D.NUM"_s}, {u"number, last first"_s, u"D.ID_FACT DESC, D.NUM DESC"_s}};
}

const QDate kFirstDay(2024, 1, 1);

class ListTest : public DataModuleTest {
protected:
    // `tickets` tickets of three lines each, one a day from kFirstDay.
    void SetUp() override
    {
        connectModule();
        auto &c = dm_->connection();
        c.execute(
            u"INSERT INTO FART (ID_ART, CODE_B, DESIG, P_VENTE, QT_ST) VALUES (1, '1', 'Café moulu', 100, 1000)"_s);
        c.execute(
            u"INSERT INTO FART (ID_ART, CODE_B, DESIG, P_VENTE, QT_ST) VALUES (2, '2', 'Thé d''Orient', 50, 1000)"_s);
        c.execute(u"INSERT INTO FART (ID_ART, CODE_B, DESIG, P_VENTE, QT_ST) VALUES (3, '3', 'Sucre', 2.5, 1000)"_s);
        // One server round trip writes 400 tickets, each dated one day after the previous, with
        // three lines on articles 1, 2 and 3, giving 1200 rows for the default date range.
        c.execute(
            u"EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 400) DO BEGIN "
            u"INSERT INTO FENT_CS (ID_FACT, DFACT, MT_ESP) VALUES (:I, DATEADD(:I - 1 DAY TO DATE '2024-01-01'), 0); "
            u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE, P_UNIT) VALUES (:I, 1, 1, 1.5, 1234.5); "
            u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE, P_UNIT) VALUES (:I, 2, 2, 2, 50); "
            u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE, P_UNIT) VALUES (:I, 3, 3, 0.125, 2.5); "
            u"I = I + 1; END END"_s);
        // Committed so the list's own reading transaction and the other connections in the tests
        // see the rows.
        c.commit();
    }

    // The default range of 1000 days from kFirstDay covers all 400 tickets; ID_FACT and NUM are
    // the key that identifies a row when refreshing.
    std::unique_ptr<ListQuery> lines(const QDate &from = kFirstDay, const QDate &to = kFirstDay.addDays(1000))
    {
        auto q = std::make_unique<ListQuery>(dm_->connection(), kLines, lineColumns(), lineOrders(),
                                             QStringList{u"ID_FACT"_s, u"NUM"_s});
        q->setParameter(u"D1"_s, from);
        q->setParameter(u"D2"_s, to);
        return q;
    }
};

TEST_F(ListTest, RowsComeAsTheViewScrollsFormattedByTheirColumns)
{
    auto q = lines();
    ListModel model(*q);
    model.setBatchSize(100);
    model.open();
    // Opening only prepares the query; rows arrive when the view asks for them.
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 100) << "one batch, not the year";
    // each batch is announced at the end, with the rows it brought
    int announced = 0;
    // Both handlers are connected after the first batch, so they count only the later batches:
    // 1200 rows less the 100 already read makes 1100.
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, [&](const QModelIndex &, int first, int) {
        EXPECT_EQ(model.rowCount(), first) << "announced before the views count it";
    });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex &, int first, int last) {
        EXPECT_EQ(model.rowCount(), last + 1);
        EXPECT_EQ(q->rowCount(), last + 1);
        announced += last - first + 1;
    });
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), u"Désignation"_s);

    const struct {
        int column;
        const char16_t *text;
        Qt::Alignment align;
    } first[] = {
        {0, u"1", Qt::AlignRight},         {1, u"01/01/2024", Qt::AlignLeft},
        {2, u"Café moulu", Qt::AlignLeft}, // CHAR(200) without its padding
        {3, u"1.500", Qt::AlignRight},     // three decimals asked
        {4, u"1 234.50", Qt::AlignRight},
    };
    // Each formatted cell of row 0 is compared with its text and alignment; numbers align right
    // and text and dates align left.
    for (const auto &c : first) {
        const QModelIndex i = model.index(0, c.column);
        EXPECT_EQ(model.data(i).toString(), QString::fromUtf16(c.text)) << c.column;
        EXPECT_TRUE(model.data(i, Qt::TextAlignmentRole).value<Qt::Alignment>() & c.align) << c.column;
    }
    EXPECT_EQ(model.data(model.index(2, 3)).toString(), u"0.125"_s);
    EXPECT_EQ(model.data(model.index(5, 1)).toString(), u"02/01/2024"_s);
    EXPECT_EQ(q->money(0, 4), Money::fromScaled(123450, 2));
    EXPECT_EQ(q->date(3, 1), QDate(2024, 1, 2));
    // Row 99 is the first line of ticket 34, since 99 / 3 + 1 = 34.
    EXPECT_EQ(q->integer(99, 0), 34);
    // Row 100 lies past the first batch of 100, so reading it throws instead of fetching it.
    EXPECT_THROW(q->text(100, 0), std::out_of_range) << "not fetched yet";

    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 1200);
    EXPECT_EQ(announced, 1100);
    // Stored rows must stay compact: under 120 bytes a row on average once all 1200 are held.
    EXPECT_LT(q->memoryBytes() / 1200, 120u);
}

// The list keeps reading after the connection it shares commits and rolls back, and its open
// transaction does not block a sale made on another connection.
TEST_F(ListTest, TheCursorOutlivesTheConnectionsCommitsAndNeverHoldsASaleBack)
{
    auto q = lines();
    ListModel model(*q);
    model.setBatchSize(50);
    model.open();
    model.fetchMore({});
    auto &c = dm_->connection();

    // the sales screen commits on the same attachment, and rolls back
    c.execute(u"UPDATE FART SET P_VENTE = 120 WHERE ID_ART = 1"_s);
    ASSERT_TRUE(dm_->CommitOrRestore());
    c.execute(u"UPDATE FART SET P_VENTE = 130 WHERE ID_ART = 1"_s);
    c.rollback();

    // another till records a sale of the same articles meanwhile, without waiting for anything
    {
        fb::Connection till;
        fb::ConnectParams p;
        p.database = file_.path();
        // With no lock wait, any lock held by the list would make the sale fail at once rather
        // than hang.
        p.lockTimeoutSeconds = 0;
        till.attach(p);
        fb::UnitOfWork sale(till);
        till.execute(u"INSERT INTO FENT_CS (ID_FACT, DFACT, MT_ESP) VALUES (5000, '2024-06-01', 10)"_s);
        till.execute(u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE, P_UNIT) VALUES (5000, 1, 1, 4, 100)"_s);
        EXPECT_NO_THROW(sale.commit());
    }
    // 396 is 1000 less 400 × 1.5 from the setup lines and the 4 just sold.
    EXPECT_EQ(db().money(u"SELECT QT_ST FROM FART WHERE ID_ART = 1"_s), M(u"396")) << "the stock moved";

    while (model.canFetchMore({}))
        model.fetchMore({});
    // At least 1200, because whether the sale made after opening is seen before a refresh is not
    // checked.
    EXPECT_GE(model.rowCount(), 1200) << "read to its end";
    EXPECT_TRUE(responder_.messages().empty()) << responder_.texts().join(u'|').toStdString();
    // Refreshing with -1 keeps no current row and rereads from the top, so the sale on 2024-06-01
    // adds one line.
    model.refresh(-1);
    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 1201) << "the new sale once read again";
}

TEST_F(ListTest, SortKeysComeFromTheFixedListAndParametersAreBound)
{
    // Days 10 to 19 select tickets 11 to 20, which is 30 lines.
    auto q = lines(kFirstDay.addDays(10), kFirstDay.addDays(19));
    ListModel model(*q);
    model.open();
    model.fetchMore({});
    ASSERT_EQ(model.rowCount(), 30);
    EXPECT_EQ(q->integer(0, 0), 11);
    model.setSortKey(1);
    model.fetchMore({});
    EXPECT_EQ(q->integer(0, 0), 20);
    EXPECT_EQ(q->text(0, 2), u"Sucre"_s);
    // Only keys 0 and 1 exist; the rejected index leaves the current key unchanged.
    EXPECT_THROW(model.setSortKey(2), std::out_of_range);
    EXPECT_EQ(q->sortKey(), 1);

    // a text parameter holding a quote is a value, never SQL
    ListQuery byName(dm_->connection(), u"SELECT ID_ART, DESIG FROM FART WHERE DESIG = :DESIG"_s,
                     {{u"ID_ART"_s, u"N°"_s, ListFormat::Integer}});
    // The apostrophe is bound as part of the value, so the row for article 2 is found.
    byName.setParameter(u"DESIG"_s, u"Thé d'Orient"_s);
    byName.open();
    EXPECT_EQ(byName.fetchMore(10), 1);
    EXPECT_EQ(byName.integer(0, 0), 2);

    // columns and keys the SELECT does not give are a programming error, told at once
    ListQuery wrong(dm_->connection(), u"SELECT ID_ART FROM FART"_s, {{u"NOPE"_s, u"?"_s}});
    // NOPE is not in the SELECT list, so opening fails before any row is read.
    EXPECT_THROW(wrong.open(), fb::UsageError);
}

TEST_F(ListTest, RefreshKeepsTheCurrentRowByItsKey)
{
    auto q = lines();
    ListModel model(*q);
    model.setBatchSize(100);
    model.open();
    model.fetchMore({});
    model.fetchMore({});
    ASSERT_EQ(model.rowCount(), 200);
    const int current = 150; // ticket 51, line 1
    ASSERT_EQ(q->integer(current, 0), 51);

    // a ticket that sorts before it, recorded elsewhere
    db().exec(u"INSERT INTO FENT_CS (ID_FACT, DFACT, MT_ESP) VALUES (0, '2024-01-01', 0)"_s);
    db().exec(u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE, P_UNIT) VALUES (0, 1, 2, 1, 50)"_s);
    // Ticket 0 adds one line ahead of the current row, so its key is found one row further down,
    // at 151.
    const int moved = model.refresh(current);
    EXPECT_EQ(moved, 151);
    EXPECT_EQ(q->integer(moved, 0), 51);
    EXPECT_EQ(q->text(moved, 2), u"Café moulu"_s);
    EXPECT_GE(model.rowCount(), 200) << "as many rows as the view had";

    // far down the list: refresh reads on until the row comes again
    while (model.canFetchMore({}))
        model.fetchMore({});
    const int last = model.rowCount() - 1;
    EXPECT_EQ(model.refresh(last), last);
    EXPECT_EQ(q->integer(last, 0), 400);

    db().exec(u"DELETE FROM FDET_CS WHERE ID_FACT = 400 AND NUM = 3"_s);
    // Once its key is deleted the row cannot be found again, so refresh reports -1.
    EXPECT_EQ(model.refresh(last), -1) << "gone";
    EXPECT_EQ(model.refresh(-1), -1);
}

TEST_F(ListTest, CountAndSumsComeFromTheServer)
{
    // Days 0 to 99 select 100 tickets, which is 300 lines.
    auto q = lines(kFirstDay, kFirstDay.addDays(99));
    q->open();
    q->fetchMore(10);
    const ListQuery::Totals t = q->totals({u"QTE"_s, u"P_UNIT"_s});
    EXPECT_EQ(t.count, 300);
    ASSERT_EQ(t.sums.size(), 2u);
    EXPECT_EQ(t.sums[0], M(u"362.5"));  // 100 x (1.5 + 2 + 0.125)
    EXPECT_EQ(t.sums[1], M(u"128700")); // 100 x (1234.5 + 50 + 2.5)
    EXPECT_EQ(q->rowCount(), 10) << "the totals fetch nothing into the list";
    // 300 lines less the 10 already read gives 290, showing the totals query did not use the
    // list's cursor.
    EXPECT_EQ(q->fetchMore(1000), 290) << "and leave its cursor where it was";
    // A column name carrying SQL text is refused, as is HFACT, which the SELECT does not give.
    EXPECT_THROW(q->totals({u"QTE) FROM RDB$DATABASE --"_s}), fb::UsageError);
    EXPECT_THROW(q->totals({u"HFACT"_s}), fb::UsageError);
}

// A failing fetch reports one message and then leaves the model saying there is nothing more to
// fetch, so the view does not retry on every scroll.
TEST_F(ListTest, AnErrorWhileScrollingIsShownOnceAndStopsTheFetching)
{
    auto q = lines();
    ListModel model(*q);
    model.setBatchSize(10);
    model.open();
    model.fetchMore({});
    dm_->CloseDatabase(); // the connection goes under the list
    ASSERT_TRUE(model.canFetchMore({}));
    // The connection was closed after the first batch of 10, so this fetch fails and the rows
    // already read stay.
    model.fetchMore({});
    EXPECT_EQ(responder_.messages().size(), 1u);
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(model.rowCount(), 10);

    // connected again, the list opens again in a new reading transaction
    responder_.clear();
    ASSERT_TRUE(dm_->ConnectDatabase());
    // Cleared again after connecting, so the check below sees only what reopening the list
    // reports.
    responder_.clear();
    model.open();
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_TRUE(responder_.messages().empty()) << responder_.texts().join(u'|').toStdString();
}

} // namespace
