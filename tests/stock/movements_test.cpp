// The stock movements: their checks, what a save, a change and a deletion do
// to the article's stock, and the write right asked before each change.

#include "global/messages.h"
#include "stock/movements.h"
#include "stock_fixture.h"

namespace {

// Exercises StockMovements on a shop whose article 1 starts at 10 in both QT_ST and QTE_IN, with
// the vendor given write access (level 2) to mnRegul_Stk. The tests cover the order in which check
// reports a faulty field, and how insert, update and remove move both stock columns. They also
// cover what a stored row keeps, and the refusal of every change once the access is lowered to
// read. Each test builds its StockMovements through movements(), for the fixture's year.
class MovementsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shop.db.exec(u"INSERT INTO FART (ID_ART, DESIG, QT_ST, QTE_IN) VALUES (1, 'Café moulu', 10, 10)"_s);
        shop.connect();
        // Granted after connect. The row names the fixture's vendor and the entry in upper case.
        shop.access(u"mnRegul_Stk"_s, 2);
    }
    StockMovements movements() { return StockMovements(*shop.dm, shop.identity, StockShop::year()); }
    static MovementInput input(int idArt, const char *date, const char *qte, const char *reason)
    {
        // A null qte gives an empty quantity, which check rejects like zero.
        return {idArt, QString::fromUtf8(date), qte ? std::optional<Money>(M(qte)) : std::nullopt,
                QString::fromUtf8(reason)};
    }
    QString inYear(const char *dayMonth) const
    {
        // For example, inYear("15/03/") gives 15 March of the fixture year, in dd/MM/yyyy form.
        return QString::fromUtf8(dayMonth) + QString::number(StockShop::year());
    }
    StockShop shop;
};

TEST_F(MovementsTest, ChecksInTheOrderTheVendorMeetsThem)
{
    using F = MovementCheck::Field;
    const QString good = inYear("15/03/");
    // A well-formed date from the year before falls outside the current year.
    const QString otherYear = u"15/03/"_s + QString::number(StockShop::year() - 1);
    const struct {
        MovementInput in;
        bool inserting;
        F field;
        const char *message;
    } cases[] = {
        {input(-1, "", "5", "Inventaire"), true, F::Article, "Veuillez sélectionner un article SVP !"},
        {{1, u"31/02/2020"_s, M("5"), u"x"_s}, true, F::Date, "La date du mouvement est incorrecte !"},
        {{1, u"  /  /    "_s, M("5"), u"x"_s}, false, F::Date, "La date du mouvement est incorrecte !"},
        {{1, otherYear, M("5"), u"x"_s},
         true,
         F::Date,
         "La date du Mouvement ne correspond pas à l'exercice en cours !"},
        {{1, good, M("0"), u"x"_s}, true, F::Quantity, "La quantité doit être > 0 !"},
        {{1, good, M("-2"), u"x"_s}, true, F::Quantity, "La quantité doit être > 0 !"},
        {{1, good, std::nullopt, u"x"_s}, true, F::Quantity, "La quantité doit être > 0 !"},
        {{1, good, M("2"), u"   "_s}, true, F::Reason, "Le motif de la régul. est manquant !"},
        {{-1, good, M("2"), u"Casse"_s}, false, F::None, ""}, // a stored movement keeps its article
        {{1, good, M("0.0001"), u"Inventaire"_s}, true, F::None, ""},
    };
    const StockMovements m = movements();
    // Each case breaks only the field it names, with the fields before it valid. The reported
    // field therefore shows which check runs first.
    for (const auto &c : cases) {
        const MovementCheck r = m.check(c.in, c.inserting);
        EXPECT_EQ(r.field, c.field) << c.message << " " << c.in.dateText.toStdString();
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
    }
}

TEST_F(MovementsTest, SaveChangeAndDeleteMoveTheStock)
{
    StockMovements m = movements();
    // Inserting 5 raises both columns from 10 to 15, and the reason is stored without its
    // surrounding spaces.
    const auto id = m.insert({1, inYear("10/04/"), M("5"), u"  Inventaire  "_s});
    ASSERT_TRUE(id);
    const struct {
        const char *step;
        const char *stock, *in;
    } after[] = {{"saved 5", "15", "15"}, {"changed to 3", "13", "13"}, {"deleted", "10", "10"}};
    auto expectStock = [&](int i) {
        EXPECT_EQ(shop.stock(1), M(after[i].stock)) << after[i].step;
        EXPECT_EQ(shop.stockIn(1), M(after[i].in)) << after[i].step;
    };
    expectStock(0);
    const auto stored = m.read(*id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->reason, u"Inventaire"_s);
    EXPECT_EQ(stored->desig, u"Café moulu"_s);
    // The stored row has SENS 1 and USERID "SYSDBA", not the vendor's "SAMIA".
    EXPECT_EQ(shop.db.integer(u"SELECT SENS FROM MVT_STK"_s), 1);
    EXPECT_EQ(shop.db.text(u"SELECT USERID FROM MVT_STK"_s), u"SYSDBA"_s);

    // the article given with a change is not the stored one: it is ignored
    ASSERT_TRUE(m.update(*id, {2, inYear("11/04/"), M("3"), u"Recompte"_s}));
    expectStock(1);
    EXPECT_EQ(shop.db.integer(u"SELECT ID_ART FROM MVT_STK"_s), 1);
    EXPECT_EQ(m.read(*id)->date, QDate(StockShop::year(), 4, 11));

    // Removing takes the 3 back out, leaving 10, and deletes the row.
    ASSERT_TRUE(m.remove(*id));
    expectStock(2);
    EXPECT_EQ(shop.db.count(u"MVT_STK"_s), 0);
    EXPECT_FALSE(m.read(*id));
}

TEST_F(MovementsTest, NothingIsWrittenWithoutAnArticleOrAWellFormedInput)
{
    StockMovements m = movements();
    EXPECT_FALSE(m.insert({-1, inYear("10/04/"), M("5"), u"Inventaire"_s}));
    EXPECT_FALSE(m.insert({1, inYear("10/04/"), M("0"), u"Inventaire"_s}));
    EXPECT_EQ(shop.db.count(u"MVT_STK"_s), 0);
    // The two refused inserts write nothing and leave the stock at 10.
    EXPECT_EQ(shop.stock(1), M("10"));
    // a reason longer than the column keeps its first 40 characters
    const auto id = m.insert({1, inYear("10/04/"), M("1"), QString(45, u'x')});
    ASSERT_TRUE(id);
    EXPECT_EQ(m.read(*id)->reason, QString(40, u'x'));
}

TEST_F(MovementsTest, AReadOnlyVendorIsRefusedEveryChange)
{
    StockMovements writer = movements();
    const auto id = writer.insert({1, inYear("10/04/"), M("5"), u"Inventaire"_s});
    ASSERT_TRUE(id);
    // Level 1 is read-only. The reader is built only after this change.
    shop.db.exec(u"UPDATE T_SECUR_CS SET TYPE_ACCES = 1"_s);
    StockMovements reader = movements();
    // Cleared so that the count below sees only the refusals.
    shop.responder.clear();
    EXPECT_THROW(reader.insert({1, inYear("11/04/"), M("2"), u"x"_s}), SilentAbort);
    EXPECT_THROW(reader.update(*id, {1, inYear("11/04/"), M("2"), u"x"_s}), SilentAbort);
    EXPECT_THROW(reader.remove(*id), SilentAbort);
    EXPECT_THROW(reader.requireWrite(), SilentAbort);
    // One denial message is shown per refused call, four in all.
    EXPECT_EQ(shop.responder.texts(), QStringList(4, kDenyWriteMessage));
    EXPECT_EQ(shop.db.count(u"MVT_STK"_s), 1);
    // The writer's movement stays as it was: stock 15 and quantity 5.
    EXPECT_EQ(shop.stock(1), M("15"));
    EXPECT_EQ(shop.db.money(u"SELECT QTE FROM MVT_STK"_s), M("5"));
}

} // namespace
