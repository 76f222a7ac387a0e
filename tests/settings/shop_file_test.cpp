// The shop identity's rules on a real database: what is stored, the formula
// check, the write right and a failed UPDATE.

#include "db/dm.h"
#include "global/messages.h"
#include "settings/shop_file.h"
#include "settings/shop_fixture.h"

// Each case pairs a typed stamp formula with the answer StampFormulaValid must give. Blank and
// all-space formulas pass. Names match whatever their case, so "ttc" passes. An unknown name, a
// dangling or doubled operator, or a division by zero is refused.
TEST(StampFormula, OnlyTheThreeNamesAndAValidExpression)
{
    const std::pair<const char *, bool> cases[] = {
        {"", true},          {"   ", true},       {"HT*0.01", true}, {"(HT+TVA)*0.01", true},
        {"ttc*0.01", true},  {"TTC/100+5", true}, {"HT*1%", false}, // "%" makes its operand invalid
        {"TCC*0.01", false},                                        // a misspelt name would count 0
        {"HT*TAUX", false},  {"HT*", false},      {"HT**2", false},  {"HT/0", false},
    };
    // The formula is streamed into the failure message so the case that broke can be told apart
    // from the others.
    for (const auto &[formula, valid] : cases)
        EXPECT_EQ(StampFormulaValid(QString::fromUtf8(formula)), valid) << formula;
}

using ShopFileTest = ShopTest;

TEST_F(ShopFileTest, SavedRowKeepsTheShopNameTrimsTheFreeLinesAndStoresTheRestAsTyped)
{
    // The right is inserted before connect(), and readWriteRight() reads it, so canWrite() sees
    // level 2, the write level.
    access(2);
    connect();
    ShopFile shop(*dm, identity);
    shop.readWriteRight();
    ASSERT_TRUE(shop.canWrite());
    std::optional<ShopRecord> r = shop.load();
    ASSERT_TRUE(r);
    // The loaded name is compared trimmed, so padding in the stored STATUT does not matter here.
    EXPECT_EQ(r->statut.trimmed(), kShopName);

    // STATUT is changed only to show that save keeps the shop name the data module was built with.
    r->statut = QStringLiteral("AUTRE NOM");
    r->activite = QStringLiteral("  Alimentation générale ");
    r->adr = QStringLiteral(" 12, rue des Oliviers");
    r->ville = QStringLiteral("Blida");
    r->idWil = 9;
    r->tel = QStringLiteral("025 41 22 10 ");
    r->timbre = QStringLiteral("  (ht+tva)*0.01 ");
    r->lib1 = QStringLiteral("   Ouvert 7j/7  ");
    r->lib2 = QStringLiteral(" Merci ");
    r->lib3.clear();
    ASSERT_EQ(shop.save(*r), ShopFile::Outcome::Saved);
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();

    // STATUT stays kShopName in spite of "AUTRE NOM". ACTIVITE, ADR and TEL keep their outer
    // spaces as typed, while TIMBRE and the LIB lines below come back trimmed.
    EXPECT_EQ(stored("STATUT"), kShopName);
    EXPECT_EQ(stored("ACTIVITE"), QStringLiteral("  Alimentation générale "));
    EXPECT_EQ(stored("ADR"), QStringLiteral(" 12, rue des Oliviers"));
    EXPECT_EQ(stored("TEL"), QStringLiteral("025 41 22 10 "));
    EXPECT_EQ(db.integer(QStringLiteral("SELECT ID_WIL FROM FDOS")), 9);
    EXPECT_EQ(stored("TIMBRE"), QStringLiteral("(ht+tva)*0.01"));
    EXPECT_EQ(stored("LIB1"), QStringLiteral("Ouvert 7j/7"));
    EXPECT_EQ(stored("LIB2"), QStringLiteral("Merci"));
    // An emptied LIB3 is stored as an empty string and not as NULL, since stored() turns NULL into
    // "<null>".
    EXPECT_EQ(stored("LIB3"), QString());
    // save also writes the trimmed formula back into the record it was given.
    EXPECT_EQ(r->timbre, QStringLiteral("(ht+tva)*0.01")); // the window shows what was stored
}

TEST_F(ShopFileTest, FormulasAreCheckedBeforeAnythingIsWritten)
{
    access(2);
    connect();
    ShopFile shop(*dm, identity);
    shop.readWriteRight();
    struct Case {
        const char *typed;
        bool saved;
        const char *stored;
    };
    // The cases run in order on one row, so a refused case expects what the case before it left.
    // The first refusal finds "0", and "TCC*0.01" finds the empty formula saved just before it.
    const Case cases[] = {
        {"HT*1%", false, "0"}, // the value the data module gave the new row
        {"HT*0.01", true, "HT*0.01"}, {"", true, ""},
        {"TCC*0.01", false, ""},      {" (HT+TVA)*0.01 ", true, "(HT+TVA)*0.01"},
    };
    for (const Case &c : cases) {
        responder.clear();
        ShopRecord r = *shop.load();
        r.timbre = QString::fromUtf8(c.typed);
        const ShopFile::Outcome o = shop.save(r);
        EXPECT_EQ(o, c.saved ? ShopFile::Outcome::Saved : ShopFile::Outcome::Refused) << c.typed;
        // A refusal shows exactly one message, kStampFormulaRefused, and a save shows none.
        EXPECT_EQ(responder.texts(), c.saved ? QStringList() : QStringList{kStampFormulaRefused}) << c.typed;
        EXPECT_EQ(stored("TIMBRE"), QString::fromUtf8(c.stored)) << c.typed;
    }
}

TEST_F(ShopFileTest, WithoutTheWriteRightNothingIsWritten)
{
    access(1);
    connect();
    ShopFile shop(*dm, identity);
    shop.readWriteRight();
    EXPECT_FALSE(shop.canWrite());
    ShopRecord r = *shop.load();
    r.activite = QStringLiteral("Quincaillerie");
    // Without the right, save shows kDenyWriteMessage and then throws SilentAbort instead of
    // returning an Outcome.
    EXPECT_THROW(shop.save(r), SilentAbort);
    EXPECT_EQ(responder.texts(), QStringList{kDenyWriteMessage});
    // ACTIVITE is NULL in the new row, so "<null>" proves that nothing was written.
    EXPECT_EQ(stored("ACTIVITE"), QStringLiteral("<null>"));
}

TEST_F(ShopFileTest, AFailedUpdateIsReportedAndLeavesTheRowAsItWas)
{
    access(2);
    connect();
    ShopFile shop(*dm, identity);
    shop.readWriteRight();
    refuseUpdates();
    ShopRecord r = *shop.load();
    r.activite = QStringLiteral("Quincaillerie");
    // The trigger added by refuseUpdates makes the UPDATE raise, and save turns that into Failed
    // with kCommitFailedMessage.
    EXPECT_EQ(shop.save(r), ShopFile::Outcome::Failed);
    EXPECT_EQ(responder.texts(), QStringList{kCommitFailedMessage});
    EXPECT_EQ(stored("ACTIVITE"), QStringLiteral("<null>"));
    // nothing of it reaches a later commit
    ASSERT_TRUE(dm->CommitOrRestore());
    EXPECT_EQ(stored("ACTIVITE"), QStringLiteral("<null>"));
}

TEST_F(ShopFileTest, WilayasAreListedByCodeAndTheTextsBoundedByTheirColumns)
{
    access(2);
    connect();
    ShopFile shop(*dm, identity);
    shop.readWriteRight();
    // The fixture inserts the codes 09, 16 and 31, and sorting by code puts BLIDA first and ORAN
    // third. Each entry is shown as "code - label".
    const std::vector<Wilaya> list = shop.wilayas();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, 9);
    EXPECT_EQ(list[0].shown, QStringLiteral("09 - BLIDA"));
    EXPECT_EQ(list[2].shown, QStringLiteral("31 - ORAN"));

    // a text longer than its column never makes the UPDATE fail
    ShopRecord r = *shop.load();
    // VILLE gets 30 characters and LIB1 gets 150. They are expected to come back cut to 20 and 100
    // instead of making the UPDATE fail.
    r.ville = QString(30, u'V');
    r.lib1 = QString(150, u'L');
    ASSERT_EQ(shop.save(r), ShopFile::Outcome::Saved) << responder.texts().join(u'|').toStdString();
    EXPECT_EQ(stored("VILLE"), QString(20, u'V'));
    EXPECT_EQ(stored("LIB1"), QString(100, u'L'));
}
