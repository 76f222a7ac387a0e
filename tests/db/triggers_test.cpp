// What the database does by itself: stock triggers, key triggers, events and
// the stock-at-date procedure.

#include "fixtures/amounts.h"
#include "fixtures/direct_db.h"
#include "fixtures/template_db.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Articles 1, 0 and -1 start with 100 in stock; articles 1 and 0 have 50 in
// depots 1 and 2; transfer 1 goes from depot 1 to depot 2.
void seedStock(DirectDb &db)
{
    // Articles 1, 0 and -1 get 100 in stock with zero in and out counters. Article -1 gets no
    // depot rows, so its depot values are never checked.
    for (const char16_t *id : {u"1", u"0", u"-1"})
        db.exec(u"INSERT INTO FART (ID_ART, DESIG, QT_ST, QTE_IN, QTE_OUT) VALUES (%1, 'Article', 100, 0, 0)"_s.arg(
            QString::fromUtf16(id)));
    for (const char16_t *id : {u"1", u"0"})
        for (const char16_t *depot : {u"1", u"2"})
            db.exec(u"INSERT INTO QTE_IN_DEPOT (ID_DEPOT, ID_ART, QT_ST) VALUES (%1, %2, 50)"_s.arg(
                QString::fromUtf16(depot), QString::fromUtf16(id)));
    // Transfer 1's header names depot 1 as source and depot 2 as destination; FDET_TR lines of
    // document 1 move stock between them.
    db.exec(u"INSERT INTO FENT_TR (ID_FACT, ID_DEPOT_SRC, ID_DEPOT_DST) VALUES (1, 1, 2)"_s);
}

// Each case is one trigger scenario. Its statements run in order on a freshly seeded database.
// Then the article's FART row is compared with qtSt, qteIn and qteOut, and, for articles of 0 or
// more, depots 1 and 2 are compared with depot1 and depot2. All expected values are written as
// decimal text.
struct StockCase {
    const char *name;
    std::vector<const char16_t *> statements;
    int article;
    const char16_t *qtSt, *qteIn, *qteOut, *depot1, *depot2;
};

// clang-format off
const StockCase kStockCases[] = {
    // ticket lines: no AVOIR, no depot, nothing for articles <= 0
    {"ticket line", {u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 1, 2)"}, 1,
     u"98", u"0", u"2", u"50", u"50"},
    {"ticket line changed from 2 to 5",
     {u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 1, 2)", u"UPDATE FDET_CS SET QTE = 5"}, 1,
     u"95", u"0", u"5", u"50", u"50"},
    {"ticket line deleted",
     {u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 1, 2)", u"UPDATE FDET_CS SET QTE = 5",
      u"DELETE FROM FDET_CS"},
     1, u"100", u"0", u"0", u"50", u"50"},
    {"ticket line of article 0", {u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 0, 2)"}, 0,
     u"100", u"0", u"0", u"50", u"50"},
    {"ticket line of article -1 changed and deleted",
     {u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, -1, 2)", u"UPDATE FDET_CS SET QTE = 7",
      u"DELETE FROM FDET_CS"},
     -1, u"100", u"0", u"0", u"50", u"50"},
    {"fractional ticket quantity", {u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 1, 0.125)"}, 1,
     u"99.875", u"0", u"0.13", u"50", u"50"},
    // purchase lines: AVOIR defaults to 1, depot moves, no test on the article
    {"purchase line without AVOIR",
     {u"INSERT INTO FDET_H (ID_FACT, NUM, ID_ART, QTE, ID_DEPOT) VALUES (1, 1, 1, 3, 1)"}, 1, u"103", u"3", u"0",
     u"53", u"50"},
    {"purchase credit line (AVOIR -1)",
     {u"INSERT INTO FDET_H (ID_FACT, NUM, ID_ART, QTE, AVOIR, ID_DEPOT) VALUES (1, 1, 1, 3, -1, 1)"}, 1, u"97",
     u"-3", u"0", u"47", u"50"},
    {"purchase line changed from 3 to 5",
     {u"INSERT INTO FDET_H (ID_FACT, NUM, ID_ART, QTE, ID_DEPOT) VALUES (1, 1, 1, 3, 1)",
      u"UPDATE FDET_H SET QTE = 5"},
     1, u"105", u"5", u"0", u"55", u"50"},
    {"purchase line turned into a credit",
     {u"INSERT INTO FDET_H (ID_FACT, NUM, ID_ART, QTE, ID_DEPOT) VALUES (1, 1, 1, 3, 1)",
      u"UPDATE FDET_H SET AVOIR = -1"},
     1, u"97", u"-3", u"0", u"47", u"50"},
    {"purchase line deleted",
     {u"INSERT INTO FDET_H (ID_FACT, NUM, ID_ART, QTE, ID_DEPOT) VALUES (1, 1, 1, 3, 1)", u"DELETE FROM FDET_H"}, 1,
     u"100", u"0", u"0", u"50", u"50"},
    {"purchase line of article 0 moves its stock",
     {u"INSERT INTO FDET_H (ID_FACT, NUM, ID_ART, QTE, ID_DEPOT) VALUES (1, 1, 0, 3, 1)"}, 0, u"103", u"3", u"0",
     u"53", u"50"},
    {"purchase line in no depot", {u"INSERT INTO FDET_H (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 1, 3)"}, 1, u"103",
     u"3", u"0", u"50", u"50"},
    // back-office invoice lines
    {"invoice line without AVOIR",
     {u"INSERT INTO FDET (ID_FACT, NUM, ID_ART, QTE, ID_DEPOT) VALUES (1, 1, 1, 4, 1)"}, 1, u"96", u"0", u"4", u"46",
     u"50"},
    {"invoice credit line (AVOIR -1)",
     {u"INSERT INTO FDET (ID_FACT, NUM, ID_ART, QTE, AVOIR, ID_DEPOT) VALUES (1, 1, 1, 4, -1, 1)"}, 1, u"104", u"0",
     u"-4", u"54", u"50"},
    {"invoice line changed from 4 to 1",
     {u"INSERT INTO FDET (ID_FACT, NUM, ID_ART, QTE, ID_DEPOT) VALUES (1, 1, 1, 4, 1)", u"UPDATE FDET SET QTE = 1"},
     1, u"99", u"0", u"1", u"49", u"50"},
    {"invoice line deleted",
     {u"INSERT INTO FDET (ID_FACT, NUM, ID_ART, QTE, ID_DEPOT) VALUES (1, 1, 1, 4, 1)", u"DELETE FROM FDET"}, 1,
     u"100", u"0", u"0", u"50", u"50"},
    {"invoice line of article 0", {u"INSERT INTO FDET (ID_FACT, NUM, ID_ART, QTE, ID_DEPOT) VALUES (1, 1, 0, 4, 1)"},
     0, u"100", u"0", u"0", u"50", u"50"},
    // stock movements: signed quantity into stock
    {"stock movement", {u"INSERT INTO MVT_STK (ID_MVT, ID_ART, SENS, QTE, ID_DEPOT) VALUES (1, 1, 1, 7, 1)"}, 1,
     u"107", u"7", u"0", u"57", u"50"},
    {"stock movement changed from 7 to -2",
     {u"INSERT INTO MVT_STK (ID_MVT, ID_ART, SENS, QTE, ID_DEPOT) VALUES (1, 1, 1, 7, 1)",
      u"UPDATE MVT_STK SET QTE = -2"},
     1, u"98", u"-2", u"0", u"48", u"50"},
    {"stock movement deleted",
     {u"INSERT INTO MVT_STK (ID_MVT, ID_ART, SENS, QTE, ID_DEPOT) VALUES (1, 1, 1, 7, 1)", u"DELETE FROM MVT_STK"}, 1,
     u"100", u"0", u"0", u"50", u"50"},
    {"stock movement in a depot without a stock row",
     {u"INSERT INTO MVT_STK (ID_MVT, ID_ART, SENS, QTE, ID_DEPOT) VALUES (1, 1, 1, 7, 9)"}, 1, u"107", u"7", u"0",
     u"50", u"50"},
    // initial stock: the article only
    {"initial stock", {u"INSERT INTO T_STK_INIT (ID_ART, QTE, ID_DEPOT) VALUES (1, 10, 1)"}, 1, u"110", u"10", u"0",
     u"50", u"50"},
    {"initial stock changed from 10 to 4",
     {u"INSERT INTO T_STK_INIT (ID_ART, QTE, ID_DEPOT) VALUES (1, 10, 1)", u"UPDATE T_STK_INIT SET QTE = 4"}, 1,
     u"104", u"4", u"0", u"50", u"50"},
    {"initial stock deleted",
     {u"INSERT INTO T_STK_INIT (ID_ART, QTE, ID_DEPOT) VALUES (1, 10, 1)", u"DELETE FROM T_STK_INIT"}, 1, u"100",
     u"0", u"0", u"50", u"50"},
    // transfers: between the depots of the header, the article untouched
    {"transfer line", {u"INSERT INTO FDET_TR (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 1, 5)"}, 1, u"100", u"0", u"0",
     u"45", u"55"},
    {"transfer line changed from 5 to 8",
     {u"INSERT INTO FDET_TR (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 1, 5)", u"UPDATE FDET_TR SET QTE = 8"}, 1,
     u"100", u"0", u"0", u"42", u"58"},
    {"transfer line deleted",
     {u"INSERT INTO FDET_TR (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 1, 5)", u"DELETE FROM FDET_TR"}, 1, u"100",
     u"0", u"0", u"50", u"50"},
};
// clang-format on

TEST(StockTriggers, MoveStockAsEachTableSays)
{
    // Each case gets its own database file, so no case sees another's stock moves. For example,
    // 'purchase credit line' inserts 3 with AVOIR -1 into depot 1: QTE_IN becomes -3, QT_ST 100 -
    // 3 = 97 and depot 1 50 - 3 = 47.
    for (const StockCase &c : kStockCases) {
        SCOPED_TRACE(c.name);
        TestDatabase file;
        DirectDb db(file.path());
        seedStock(db);
        for (const char16_t *sql : c.statements)
            db.exec(QString::fromUtf16(sql));
        const QString art = QString::number(c.article);
        auto st = db.query(u"SELECT QT_ST, QTE_IN, QTE_OUT FROM FART WHERE ID_ART = "_s + art);
        ASSERT_TRUE(st->next());
        // The fractional ticket case shows rounding: QT_ST keeps 100 - 0.125 = 99.875, while
        // QTE_OUT holds 0.13.
        EXPECT_EQ(st->getMoney(0), M(c.qtSt)) << "QT_ST";
        EXPECT_EQ(st->getMoney(1), M(c.qteIn)) << "QTE_IN";
        EXPECT_EQ(st->getMoney(2), M(c.qteOut)) << "QTE_OUT";
        // The result set is dropped before the depot queries run on the same connection.
        st.reset();
        // Article -1 has no QTE_IN_DEPOT rows, so there is nothing to compare.
        if (c.article >= 0) {
            EXPECT_EQ(db.money(u"SELECT QT_ST FROM QTE_IN_DEPOT WHERE ID_DEPOT = 1 AND ID_ART = "_s + art), M(c.depot1))
                << "depot 1";
            EXPECT_EQ(db.money(u"SELECT QT_ST FROM QTE_IN_DEPOT WHERE ID_DEPOT = 2 AND ID_ART = "_s + art), M(c.depot2))
                << "depot 2";
        }
    }
}

// An FDET_H or FDET line inserted without AVOIR gets 1 stored, while an explicit -1 is kept. A
// line without AVOIR therefore moves stock like AVOIR 1, as in the 'purchase line without AVOIR'
// case.
TEST(StockTriggers, LinesWithoutAvoirCountOnce)
{
    TestDatabase file;
    DirectDb db(file.path());
    seedStock(db);
    db.execAll({u"INSERT INTO FDET_H (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 1, 3)"_s,
                u"INSERT INTO FDET_H (ID_FACT, NUM, ID_ART, QTE, AVOIR) VALUES (1, 2, 1, 3, -1)"_s,
                u"INSERT INTO FDET (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 1, 1)"_s});
    EXPECT_EQ(db.text(u"SELECT LIST(AVOIR, ',') FROM (SELECT AVOIR FROM FDET_H ORDER BY NUM)"_s), u"1,-1"_s);
    EXPECT_EQ(db.integer(u"SELECT AVOIR FROM FDET"_s), 1);
}

// Keys supplied on insert are replaced by generator values. Ten lookup tables share GEN_ID_TABLE,
// while T_SECUR_CS and T_SECUR each count from 1 on their own.
TEST(KeyTriggers, OverwriteSuppliedKeysFromTheirGenerators)
{
    TestDatabase file;
    DirectDb db(file.path());
    // Every lookup table draws from GEN_ID_TABLE: one number series across them.
    // clang-format off
    const char16_t *shared[][2] = {
        {u"INSERT INTO FFAM (ID_FAM, LIBELLE) VALUES (77, 'x')", u"SELECT ID_FAM FROM FFAM"},
        {u"INSERT INTO FMARK (ID_MARK, LIBELLE) VALUES (77, 'x')", u"SELECT ID_MARK FROM FMARK"},
        {u"INSERT INTO FCOM (ID_COM, NOM) VALUES (77, 'x')", u"SELECT ID_COM FROM FCOM"},
        {u"INSERT INTO FDEPOT (ID_DEPOT, LIBELLE) VALUES (77, 'x')", u"SELECT ID_DEPOT FROM FDEPOT"},
        {u"INSERT INTO FEMB (ID_EMB, NO_ORD) VALUES (77, 1)", u"SELECT ID_EMB FROM FEMB"},
        {u"INSERT INTO FFAM_DEP (ID_FAM, LIBELLE) VALUES (77, 'x')", u"SELECT ID_FAM FROM FFAM_DEP"},
        {u"INSERT INTO FFAM_FCL (ID_FAM, LIBELLE) VALUES (77, 'x')", u"SELECT ID_FAM FROM FFAM_FCL"},
        {u"INSERT INTO FCAMION (ID_CAMION, LIBELLE) VALUES (77, 'x')", u"SELECT ID_CAMION FROM FCAMION"},
        {u"INSERT INTO FCHAUF (ID_CHAUF, NOM) VALUES (77, 'x')", u"SELECT ID_CHAUF FROM FCHAUF"},
        {u"INSERT INTO RAPPORT (ID_RAPPORT, GROUPE_ID, VISIBLE) VALUES (77, 1, 1)", u"SELECT ID_RAPPORT FROM RAPPORT"},
    };
    // clang-format on
    int expected = 0;
    for (const auto &c : shared) {
        db.exec(QString::fromUtf16(c[0]));
        // Each supplied 77 is overwritten by the next value of the shared series, so the first
        // table gets 1 and the tenth gets 10.
        EXPECT_EQ(db.integer(QString::fromUtf16(c[1])), ++expected) << QString::fromUtf16(c[0]).toStdString();
    }
    // Rights rows each have their own series.
    db.execAll({u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
                "NB_CHILD) VALUES (500, 1, 'MNVENTES', 0, 2, 0, 0)"_s,
                u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
                "NB_CHILD) VALUES (500, 1, 'MNACHATS', 0, 2, 0, 0)"_s,
                u"INSERT INTO T_SECUR (ID_SECUR, ID_USER, TYPE_ACCES, TV_LEVEL, NB_CHILD, OBJECT_TYPE) "
                "VALUES (500, 1, 0, 0, 0, 0)"_s});
    // Both T_SECUR_CS rows were given 500 and received 1 and 2. The single T_SECUR row got 1 from
    // a separate series.
    EXPECT_EQ(db.text(u"SELECT LIST(ID_SECUR, ',') FROM (SELECT ID_SECUR FROM T_SECUR_CS ORDER BY 1)"_s), u"1,2"_s);
    EXPECT_EQ(db.integer(u"SELECT ID_SECUR FROM T_SECUR"_s), 1);
    // GEN_ID with an increment of 0 reads the generator without moving it. The value 10 shows that
    // the rights inserts drew nothing from GEN_ID_TABLE.
    EXPECT_EQ(db.integer(u"SELECT GEN_ID(GEN_ID_TABLE, 0) FROM RDB$DATABASE"_s), 10);
}

// Events posted by triggers reach another connection only on commit. A rolled-back FCL insert
// posts nothing, and the inserts of one committed transaction post seven of the nine names
// listened for.
TEST(Events, TriggersPostTheirNamesWhenTheTransactionCommits)
{
    TestDatabase file;
    DirectDb listener(file.path());
    DirectDb writer(file.path());
    // FCL UPDATED and FENT_H UPDATED are listened for too, so a post of either would show up in
    // received.
    const QStringList names{u"DISCONNECT"_s,        u"FART UPDATED"_s, u"ARTICLE UPDATED"_s,
                            u"RACC UPDATED"_s,      u"RACC_UPDATED"_s, u"FENT_CS UPDATED"_s,
                            u"T_LOGGING UPDATED"_s, u"FCL UPDATED"_s,  u"FENT_H UPDATED"_s};
    QSet<QString> received;
    // Every name that arrives is collected and the count argument is ignored, so repeated posts of
    // one name appear once.
    QObject::connect(&listener.c, &fb::Connection::eventReceived,
                     [&](const QString &name, int) { received.insert(name); });
    listener.c.listen(names);

    // A rolled-back change posts nothing.
    writer.c.execute(u"INSERT INTO FCL (ID_CLIENT, NOM) VALUES (1, 'x')"_s);
    // The FCL insert is undone, so its event is discarded with the transaction.
    writer.c.rollback();

    auto fart = writer.c.prepare(u"INSERT INTO FART (ID_ART, DESIG) VALUES (1, 'x')"_s);
    fart->execute();
    writer.c.prepare(u"INSERT INTO T_RACCOURCIS (ID_RACC, ID_ART, T_CTRL, T_LETTER) VALUES (1, 1, 0, 65)"_s)->execute();
    writer.c.prepare(u"INSERT INTO FENT_CS (ID_FACT, ID_CLIENT) VALUES (1, '')"_s)->execute();
    writer.c.prepare(u"INSERT INTO T_LOGGING (ID_USER, PGM) VALUES (1, 'C')"_s)->execute();
    writer.c.prepare(u"INSERT INTO T_LOG_OFF (ID_USER, ID_USER_LOGGED_OFF, PGM) VALUES (1, 2, 'C')"_s)->execute();
    QTest::qWait(200); // what is shown is that nothing arrives in this while
    EXPECT_TRUE(received.isEmpty()) << "events before the commit";
    // The commit is what lets the listener receive the posted names.
    writer.c.commit();

    // The five committed inserts give seven names, with RACC UPDATED and RACC_UPDATED both
    // expected; neither FCL UPDATED nor FENT_H UPDATED is among them.
    const QSet<QString> expected{u"DISCONNECT"_s,   u"FART UPDATED"_s,    u"ARTICLE UPDATED"_s,  u"RACC UPDATED"_s,
                                 u"RACC_UPDATED"_s, u"FENT_CS UPDATED"_s, u"T_LOGGING UPDATED"_s};
    // qWaitFor keeps processing events until the set matches or 10 seconds pass. On failure, the
    // message lists the names that were received.
    EXPECT_TRUE(QTest::qWaitFor([&] { return received == expected; }, 10000))
        << QStringList(received.begin(), received.end()).join(u", "_s).toStdString();
    QTest::qWait(200); // nor later: the rolled-back change never posts
    EXPECT_FALSE(received.contains(u"FCL UPDATED"_s));
    // Listening is stopped before the connections are destroyed at the end of the test.
    listener.c.stopListening();
}

// The fixture creates a new database holding article 1. stock runs GET_QTE_STK for that article at
// a given date and returns the statement positioned on its row.
class StockProcedure : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = std::make_unique<DirectDb>(file_.path());
        db_->exec(u"INSERT INTO FART (ID_ART, DESIG) VALUES (1, 'x')"_s);
    }
    std::unique_ptr<fb::Statement> stock(const char16_t *date)
    {
        auto st = db_->c.prepare(u"SELECT * FROM GET_QTE_STK(1, '%1')"_s.arg(QString::fromUtf16(date)));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(st->executeAndFetch());
        return st;
    }
    TestDatabase file_;
    std::unique_ptr<DirectDb> db_;
};

// Sums with no matching rows come back null rather than 0. With only one invoice line of 2,
// QTE_HA, QTE_STK and QTE_SLD_INIT are null and QTE_VENTE is 2.
TEST_F(StockProcedure, SumsOverNoRowsAreNull)
{
    db_->execAll({u"INSERT INTO FENT (ID_FACT, DFACT, ID_CLIENT, MP, AVOIR) VALUES (1, '2026-01-10', 1, 0, 0)"_s,
                  u"INSERT INTO FDET (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 1, 2)"_s});
    auto st = stock(u"2026-12-31");
    EXPECT_TRUE(st->isNull(u"QTE_HA"_s));
    EXPECT_TRUE(st->isNull(u"QTE_STK"_s));
    EXPECT_TRUE(st->isNull(u"QTE_SLD_INIT"_s));
    EXPECT_EQ(st->getMoney(u"QTE_VENTE"_s), M(u"2"));
}

// Documents and movements dated after the requested date are left out of the sums, and the line
// for article 2 is never counted.
TEST_F(StockProcedure, CountsDocumentsUpToTheDate)
{
    db_->execAll({
        u"INSERT INTO T_STK_INIT (ID_ART, QTE, DATE_SLD) VALUES (1, 10, '2026-06-01')"_s,
        u"INSERT INTO FENT (ID_FACT, DFACT, ID_CLIENT, MP, AVOIR) VALUES (1, '2026-01-10', 1, 0, 0)"_s,
        u"INSERT INTO FDET (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 1, 2)"_s,
        u"INSERT INTO FDET (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 2, 1, 3)"_s,
        u"INSERT INTO FENT (ID_FACT, DFACT, ID_CLIENT, MP, AVOIR) VALUES (2, '2026-02-10', 1, 0, 0)"_s,
        u"INSERT INTO FDET (ID_FACT, NUM, ID_ART, QTE) VALUES (2, 1, 1, 5)"_s,
        u"INSERT INTO FENT_H (ID_FACT, NOFACT, DFACT, ID_FOUR, MP, AVOIR) VALUES (1, '00001', '2026-01-05', 1, 0, 0)"_s,
        u"INSERT INTO FDET_H (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 1, 20)"_s,
        u"INSERT INTO MVT_STK (ID_MVT, DATE_MVT, ID_ART, SENS, QTE) VALUES (1, '2026-01-20', 1, 1, -1)"_s,
        u"INSERT INTO MVT_STK (ID_MVT, DATE_MVT, ID_ART, SENS, QTE) VALUES (2, '2026-03-01', 1, 1, 4)"_s,
        // another article's lines are not counted
        u"INSERT INTO FDET (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 3, 2, 100)"_s,
    });
    struct Case {
        const char16_t *date, *init, *vente, *ha, *stk;
    };
    // At the first date, sales are 2 + 3 = 5 from invoice 1 only, since invoice 2 is a month
    // later; purchases are 20 and movements -1, with the later movement of 4 left out. At the
    // year-end date, invoice 2 adds 5 for 10, and movements give -1 + 4 = 3. The initial stock of
    // 10, dated between the two, counts at both.
    const Case cases[] = {
        {u"2026-01-31", u"10", u"5", u"20", u"-1"},
        {u"2026-12-31", u"10", u"10", u"20", u"3"},
    };
    for (const Case &c : cases) {
        auto st = stock(c.date);
        EXPECT_EQ(st->getMoney(u"QTE_SLD_INIT"_s), M(c.init)) << QString::fromUtf16(c.date).toStdString();
        EXPECT_EQ(st->getMoney(u"QTE_VENTE"_s), M(c.vente)) << QString::fromUtf16(c.date).toStdString();
        EXPECT_EQ(st->getMoney(u"QTE_HA"_s), M(c.ha)) << QString::fromUtf16(c.date).toStdString();
        EXPECT_EQ(st->getMoney(u"QTE_STK"_s), M(c.stk)) << QString::fromUtf16(c.date).toStdString();
    }
    // before anything happened
    auto st = stock(u"2025-12-31");
    EXPECT_TRUE(st->isNull(u"QTE_HA"_s));
    EXPECT_TRUE(st->isNull(u"QTE_VENTE"_s));
}

// Tickets whose ID_CLIENT is '' or '-1' sit beside customer 5's tickets and are simply not
// counted.
TEST(CustomerTurnover, IgnoresAnonymousTicketsInsteadOfFailing)
{
    TestDatabase file;
    DirectDb db(file.path());
    db.execAll({u"INSERT INTO FENT_CS (ID_FACT, ID_CLIENT, DFACT, HFACT, MT_CHQ, MT_ESP) "
                "VALUES (1, '', '2026-01-10', '10:00', 0, 10)"_s,
                u"INSERT INTO FENT_CS (ID_FACT, ID_CLIENT, DFACT, HFACT, MT_CHQ, MT_ESP) "
                "VALUES (2, '-1', '2026-01-10', '10:00', 0, 10)"_s,
                u"INSERT INTO FENT_CS (ID_FACT, ID_CLIENT, DFACT, HFACT, MT_CHQ, MT_ESP) "
                "VALUES (3, '5', '2026-01-10', '10:00', 2.5, 10)"_s,
                u"INSERT INTO FENT_CS (ID_FACT, ID_CLIENT, DFACT, HFACT, MT_CHQ, MT_ESP) "
                "VALUES (4, '5', '2026-01-11', '09:00', 0, 100)"_s});
    // Ticket 3 alone falls on that day: MT_CHQ 2.5 plus MT_ESP 10 gives 12.5.
    EXPECT_EQ(db.money(u"SELECT TOT_CAISSE FROM GET_CA_CLIENT(5, '2026-01-10')"_s), M(u"12.5"));
    // At 09:30 the next day, ticket 4 of 09:00 is counted too, giving 12.5 + 100 = 112.5. At
    // exactly 09:00 it is not, so the moment itself is excluded.
    EXPECT_EQ(db.money(u"SELECT TOT_CAISSE FROM GET_SLD_CLT(5, '09:30', '2026-01-11')"_s), M(u"112.5"));
    EXPECT_EQ(db.money(u"SELECT TOT_CAISSE FROM GET_SLD_CLT(5, '09:00', '2026-01-11')"_s), M(u"12.5"));
    // No FENT invoices exist, so TOT_VENTE is null, not 0.
    EXPECT_TRUE(db.isNull(u"SELECT TOT_VENTE FROM GET_CA_CLIENT(5, '2026-01-10')"_s));
}

// Supplier 2 has an old balance of 1000, two invoices two days apart and a payment of 30 between
// them. Supplier 3's invoice of 999 is never counted.
TEST(SupplierBalance, CountsPurchasesAndPaymentsStrictlyBeforeTheMoment)
{
    TestDatabase file;
    DirectDb db(file.path());
    db.execAll(
        {u"INSERT INTO FFR (ID_FOUR, NOM, OLDSOLDE) VALUES (2, 'Fournisseur', 1000)"_s,
         u"INSERT INTO FENT_H (ID_FACT, NOFACT, DFACT, HFACT, ID_FOUR, MP, AVOIR, MTHT, MTTVA, MTTMB, MTREMISE) "
         "VALUES (1, '00001', '2026-01-10', '10:00', 2, 0, 0, 100, 19, 1, 20)"_s,
         u"INSERT INTO FENT_H (ID_FACT, NOFACT, DFACT, HFACT, ID_FOUR, MP, AVOIR, MTHT, MTTVA, MTTMB, MTREMISE) "
         "VALUES (2, '00002', '2026-01-12', '10:00', 2, 0, 0, 50, 0, 0, 0)"_s,
         u"INSERT INTO FENT_H (ID_FACT, NOFACT, DFACT, HFACT, ID_FOUR, MP, AVOIR, MTHT, MTTVA, MTTMB, MTREMISE) "
         "VALUES (3, '00003', '2026-01-10', '10:00', 3, 0, 0, 999, 0, 0, 0)"_s,
         u"INSERT INTO FVFR (ID_VFR, ID_FOUR, DATE_VFR, TIME_VFR, MONTANT) VALUES (1, 2, '2026-01-11', '08:00', 30)"_s});
    // GET_CA_FOUR counts through the given day. Invoice 1 alone gives 100 on the day before
    // invoice 2, and invoice 2's 50 brings the total to 150 on its own day.
    EXPECT_EQ(db.money(u"SELECT TOT_HA FROM GET_CA_FOUR(2, '2026-01-11')"_s), M(u"100"));
    EXPECT_EQ(db.money(u"SELECT TOT_HA FROM GET_CA_FOUR(2, '2026-01-12')"_s), M(u"150"));
    // OLD_SOLDE comes back as stored, and the payment of 30 counts because it falls before the
    // requested moment.
    auto st = db.query(u"SELECT * FROM GET_SLD_FFR(2, '10:00', '2026-01-12')"_s);
    ASSERT_TRUE(st->next());
    EXPECT_EQ(st->getMoney(u"OLD_SOLDE"_s), M(u"1000"));
    EXPECT_EQ(st->getMoney(u"TOT_HA"_s), M(u"100")) << "the purchase at 10:00 is not before 10:00";
    EXPECT_EQ(st->getMoney(u"TOT_VFR"_s), M(u"30"));
}

} // namespace
