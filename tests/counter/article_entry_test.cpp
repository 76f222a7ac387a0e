// Article entry and line pricing against a real shop database.
#include "counter/article_entry.h"
#include "counter/counter_params.h"
#include "platform/server_clock.h"

#include "fixtures/amounts.h"
#include "fixtures/direct_db.h"
#include "fixtures/shop.h"
#include "fixtures/template_db.h"

#include <gtest/gtest.h>

namespace {

class EntryTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so file exists before db opens its path; the clock
    // starts at 10:00 on 15 June, inside the promotion dates used below.
    EntryTest() : db(file.path())
    {
        clock.start(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
        // id, code, designation, price, vat, P_HA, PV1..PV4
        article(1, "1111", "Eau minérale 1,5 L", "1.05", "0", "0.80");
        article(2, "2222", "Pain de mie", "0.33", "0", "0.20");
        article(3, "3333", "Fromage à la coupe", "2.50", "0", "1.90");
        article(4, "4444", "Lessive 3 kg", "10.00", "0", "7.00"); // quantity bands
        article(5, "5555", "Café crème 250 g", "100.00", "19", "60.00");
        article(6, "6666", "Chocolat noir", "3.00", "0", "2.00"); // promotion
        // A price of 0 is what makes ArticleWithoutPriceAsksForOne go through the divers price
        // callback.
        article(7, "7777", "Article sans prix", "0", "0", "0");
        // This code is 14 characters long; CodesThatNeedCare reaches it through a longer scan.
        article(8, "12345678901234", "Code long", "5.00", "0", "4.00");
        // Code 1234 is the article carried inside the scale label scanned in CodesThatNeedCare.
        article(9, "1234", "Olives au poids", "4.00", "0", "3.00");
        // Only article 1 gets PV1 and PV2, so the category cases in PricingOfNewLines can tell
        // them apart from P_VENTE.
        db.exec(QStringLiteral("UPDATE FART SET PV1=1.50, PV2=2.75 WHERE ID_ART=1"));
        // This barcode is held only in CODE_B and not in FART.CODE_B, so finding it needs the
        // secondary-code lookup.
        db.exec(QStringLiteral("INSERT INTO CODE_B (ID_CODE_B, ID_ART, CODE_B) VALUES (1, 6, '3017620422003')"));
        // Article 4 gets two bands: 1 to 9 at 9.00 and 10 upward at 8.00. A line of 10 therefore
        // costs 80.00 and a line of 9 costs 81.00.
        db.exec(QStringLiteral(
            "INSERT INTO T_OTHER_PRICE (ID_PRICE, ID_ART, QTE_MIN, QTE_MAX, PRIX) VALUES (1, 4, 1, 9, 9.00)"));
        db.exec(QStringLiteral(
            "INSERT INTO T_OTHER_PRICE (ID_PRICE, ID_ART, QTE_MIN, QTE_MAX, PRIX) VALUES (2, 4, 10, 99999, 8.00)"));
    }

    // Inserts one article with notFidel 0. Price, VAT rate and purchase price are parsed from
    // decimal strings into Money.
    void article(int id, const char *code, const char *desig, const char *price, const char *vat, const char *pha)
    {
        InsertArticle(db, {.id = id,
                           .code = code,
                           .designation = desig,
                           .price = M(price),
                           .vat = M(vat),
                           .purchase = M(pha),
                           .notFidel = 0});
    }
    // ID_PROMO is always 1, so each test adds at most one promotion. The row is committed at once
    // so the entry's next lookup can read it.
    void promo(int idArt, QDate from, QDate to, const char *price)
    {
        auto st = db.c.prepare(QStringLiteral("INSERT INTO T_PROMO (ID_PROMO, ID_ART, DATE_D, DATE_F, QTE, PRIX) "
                                              "VALUES (1, :ID, :D, :F, 1, :P)"));
        st->setInt(QStringLiteral("ID"), idArt).setDate(QStringLiteral("D"), from).setDate(QStringLiteral("F"), to);
        st->setMoney(QStringLiteral("P"), M(price));
        st->execute();
        db.c.commit();
    }
    // Builds a new lookup and entry on each call, because the price category is given to
    // ArticleLookup at construction, and the code prefix and automatic discount are given to
    // ArticleEntry at construction.
    ArticleEntry &entry(const char *remTilo = "0", int category = 0, const char *prefix = "")
    {
        lookup = std::make_unique<ArticleLookup>(db.c, category);
        e = std::make_unique<ArticleEntry>(*lookup, model, clock, EntryRules{QString::fromUtf8(prefix), 4, M(remTilo)});
        return *e;
    }
    // A quantity of 0 counts as one unit: the first pricing case totals 0.94 for a single line.
    // The default DiversDialog is empty.
    EntryResult scan(const char *code, const char *qty = "0", DiversDialog divers = {})
    {
        return e->enter(QString::fromUtf8(code), M(qty), divers);
    }
    const TicketLine &top() { return model.ticket().line(0); }

    // This is the temporary database file whose path db opens. It is declared first so that it is
    // built first.
    TestDatabase file;
    DirectDb db;
    // The entry reads this server clock for promotion dates. Tests move it with start and
    // advanceForTest.
    ServerClock clock;
    TicketModel model;
    // Kept alive here because ArticleEntry is given a reference to it.
    std::unique_ptr<ArticleLookup> lookup;
    std::unique_ptr<ArticleEntry> e;
};

} // namespace

TEST_F(EntryTest, PricingOfNewLines)
{
    // unitHeld is the price stored in the line, unitShown is the text in the PU column, and total
    // is the line total.
    struct Case {
        const char *code, *qty, *remTilo;
        int category;
        const char *unitHeld, *unitShown, *total;
    };
    // Worked numbers: 1.05 less 10% is 0.945, cut to 0.94. 2.50 × 0.333 is 0.8325, cut to 0.83.
    // 100.00 plus 19% VAT is 119.00. Ten of 4444 fall in the 8.00 band.
    const Case cases[] = {
        {"1111", "0", "10", 0, "0.94", "0.94", "0.94"}, // the automatic discount is cut after two decimals
        {"1111", "3", "10", 0, "0.94", "0.94", "2.82"}, // (0.945 held would charge 2.83)
        {"2222", "3", "0", 0, "0.33", "0.33", "0.99"},
        {"3333", "0.333", "0", 0, "2.50", "2.50", "0.83"},   // 0.8325 cut, not rounded
        {"5555", "1", "0", 0, "119.00", "119.00", "119.00"}, // VAT added
        {"1111", "2", "0", 1, "1.50", "1.50", "3.00"},       // price category 1 reads PV1
        {"1111", "1", "0", 2, "2.75", "2.75", "2.75"},
        {"1111", "1", "0", 7, "1.05", "1.05", "1.05"},   // any other category: P_VENTE
        {"4444", "10", "0", 0, "8.00", "8.00", "80.00"}, // quantity band
        {"4444", "3", "0", 0, "9.00", "9.00", "27.00"},
    };
    for (const Case &c : cases) {
        model.modify([](Ticket &t) { t.clear(); });
        entry(c.remTilo, c.category);
        const EntryResult r = scan(c.code, c.qty);
        ASSERT_EQ(r.outcome, EntryOutcome::LineAdded) << c.code;
        EXPECT_EQ(top().unitPrice, M(c.unitHeld)) << c.code << " cat " << c.category;
        EXPECT_EQ(model.cellText(0, colPU), QString::fromUtf8(c.unitShown)) << c.code;
        EXPECT_EQ(top().total, M(c.total)) << c.code;
        // After a line is added, the result hands back an empty code and a zero quantity so the
        // fields are cleared.
        EXPECT_TRUE(r.code.isEmpty());
        EXPECT_TRUE(r.quantity.isZero());
    }
}

TEST_F(EntryTest, SameArticleTwiceMakesOneLineWithoutSecondDiscountOrPromotion)
{
    // The promotion runs from 1 to 30 June, which covers the clock's 15 June.
    promo(6, QDate(2026, 6, 1), QDate(2026, 6, 30), "2.00");
    entry("10");
    ASSERT_EQ(scan("6666").outcome, EntryOutcome::LineAdded);
    EXPECT_TRUE(top().promo);
    EXPECT_EQ(top().unitPrice, M("1.80")); // promotion, then the discount
    scan("1111");
    // Two more units merge into the existing line at its held 1.80: 1 + 2 = 3 and 3 × 1.80 = 5.40.
    // The promotion and discount are not applied again.
    ASSERT_EQ(scan("6666", "2").outcome, EntryOutcome::LineMerged);
    ASSERT_EQ(model.ticket().lineCount(), 2);
    const TicketLine &choc = model.ticket().line(1);
    EXPECT_EQ(choc.quantity, M("3"));
    EXPECT_EQ(choc.unitPrice, M("1.80"));
    EXPECT_EQ(choc.total, M("5.40"));
    EXPECT_EQ(choc.number, 1); // the line keeps its place and number
    EXPECT_EQ(model.ticket().line(0).idArt, 1);
    // The ticket total is 5.40 for the chocolate plus 0.94 for the discounted water.
    EXPECT_EQ(model.ticket().total(), M("6.34"));
}

TEST_F(EntryTest, PromotionPriceZeroGivesAFreeLine)
{
    // This one-day promotion falls on the clock's own day.
    promo(6, QDate(2026, 6, 15), QDate(2026, 6, 15), "0");
    entry();
    ASSERT_EQ(scan("6666").outcome, EntryOutcome::LineAdded);
    EXPECT_TRUE(top().promo);
    // Money() is zero. The free line stays on the ticket, and the promo column shows 1.
    EXPECT_EQ(top().total, Money());
    EXPECT_EQ(model.cellText(0, colPromo), QStringLiteral("1"));
}

TEST_F(EntryTest, PromotionFollowsTheServerDayPastMidnight)
{
    // This promotion is valid only on 16 June.
    promo(6, QDate(2026, 6, 16), QDate(2026, 6, 16), "2.00");
    // Restarting at 23:59:58 on the 15th puts the first scan outside the promotion.
    clock.start(QDateTime(QDate(2026, 6, 15), QTime(23, 59, 58)));
    entry();
    scan("6666");
    EXPECT_FALSE(top().promo);
    model.modify([](Ticket &t) { t.clear(); });
    clock.advanceForTest(5000); // the till stayed open past midnight
    // The same entry is reused here, so the date is read from the clock at each scan and not fixed
    // when the entry was built.
    scan("6666");
    EXPECT_TRUE(top().promo);
    EXPECT_EQ(top().unitPrice, M("2.00"));
}

TEST_F(EntryTest, QuantityBandsFollowPlusAndMinus)
{
    entry();
    scan("4444", "10");
    EXPECT_EQ(top().unitPrice, M("8.00"));
    // minus takes one unit off the selected line. Going from 10 to 9 drops into the 1–9 band, and
    // 9 × 9.00 = 81.00.
    ASSERT_TRUE(e->minus());
    EXPECT_EQ(top().quantity, M("9"));
    EXPECT_EQ(top().unitPrice, M("9.00"));
    EXPECT_EQ(top().total, M("81.00"));
    // plus brings the line back to 10, and the 10-and-up price of 8.00 applies again.
    ASSERT_TRUE(e->plus());
    EXPECT_EQ(top().unitPrice, M("8.00"));
    // adding 1 to a line of 9 crosses into the next band too
    e->minus();
    // The single unit merges into the line of 9, and the merged line of 10 is repriced at 8.00.
    scan("4444", "1");
    EXPECT_EQ(top().quantity, M("10"));
    EXPECT_EQ(top().unitPrice, M("8.00"));

    // minus on a line of 1 changes nothing
    model.modify([](Ticket &t) { t.clear(); });
    scan("1111");
    // minus returns false instead of taking the line to 0.
    EXPECT_FALSE(e->minus());
    EXPECT_EQ(top().quantity, M("1"));
}

TEST_F(EntryTest, CodesThatNeedCare)
{
    // The prefix "200" marks scale labels for this entry. The category is 0 and there is no
    // automatic discount.
    entry("0", 0, "200");
    // 16 characters: the last 14 are looked up
    ASSERT_EQ(scan("9912345678901234").outcome, EntryOutcome::LineAdded);
    EXPECT_EQ(top().idArt, 8);
    // a code only in CODE_B
    ASSERT_EQ(scan("3017620422003").outcome, EntryOutcome::LineAdded);
    EXPECT_EQ(top().idArt, 6);
    // a scale label: article 1234, 1.259 kg (the check digit is not a decimal)
    ASSERT_EQ(scan("2001234012599").outcome, EntryOutcome::LineAdded);
    EXPECT_EQ(top().idArt, 9);
    EXPECT_EQ(top().quantity, M("1.259"));
    // 1.259 × 4.00 is 5.036, cut to 5.03.
    EXPECT_EQ(top().total, M("5.03"));

    // hostile text is bound, never built into SQL
    const int before = model.ticket().lineCount();
    for (const QString &code : {QStringLiteral("' OR 1=1 --"), QStringLiteral("50%"), QStringLiteral("élève"),
                                QString(1000, u'x'), QStringLiteral("\"; DROP TABLE FART")}) {
        // Each code, including the 1000-character one, ends as NotFound rather than an exception.
        const EntryResult r = e->enter(code, Money(), {});
        EXPECT_EQ(r.outcome, EntryOutcome::NotFound);
    }
    EXPECT_EQ(model.ticket().lineCount(), before);
    // FART still holds all nine fixture articles.
    EXPECT_EQ(db.count(QStringLiteral("FART")), 9);
}

TEST_F(EntryTest, ArticleWithoutPriceAsksForOne)
{
    entry();
    QString seenCode, seenDesig;
    Money seenQty;
    // The callback receives the code, designation and typed quantity. Returning nullopt cancels
    // the entry.
    auto cancel = [&](const QString &c, const QString &d, Money q) -> std::optional<DiversPrice> {
        seenCode = c;
        seenDesig = d;
        seenQty = q;
        return std::nullopt;
    };
    const EntryResult r = scan("7777", "2", cancel);
    EXPECT_EQ(r.outcome, EntryOutcome::DiversCancelled);
    EXPECT_TRUE(model.ticket().isEmpty());
    EXPECT_EQ(seenCode, QStringLiteral("7777"));
    EXPECT_EQ(seenDesig, QStringLiteral("Article sans prix"));
    EXPECT_EQ(seenQty, M("2"));
    EXPECT_EQ(r.code, QStringLiteral("7777")); // fields keep their content

    // The returned DiversPrice carries price 4.20 and quantity 3, and that quantity replaces the
    // typed 2: 3 × 4.20 = 12.60.
    auto price = [](const QString &, const QString &, Money) {
        return std::optional<DiversPrice>({M("4.20"), M("3")});
    };
    ASSERT_EQ(scan("7777", "2", price).outcome, EntryOutcome::LineAdded);
    EXPECT_EQ(top().unitPrice, M("4.20"));
    EXPECT_EQ(top().quantity, M("3"));
    EXPECT_EQ(top().total, M("12.60"));
}

TEST_F(EntryTest, EmptyCodeRules)
{
    entry();
    EXPECT_EQ(scan("", "0").outcome, EntryOutcome::Nothing); // empty ticket: nothing
    scan("4444", "1");
    scan("1111");
    // With lines on the ticket, an empty code with zero quantity opens the payment instead of
    // doing nothing.
    EXPECT_EQ(scan("", "0").outcome, EntryOutcome::OpenPayment);
    // a quantity with no code replaces the selected line's quantity
    model.modify([](Ticket &t) { t.select(1); });
    ASSERT_EQ(scan("", "12").outcome, EntryOutcome::QuantitySet);
    EXPECT_EQ(model.ticket().line(1).quantity, M("12"));
    EXPECT_EQ(model.ticket().line(1).unitPrice, M("8.00"));
    EXPECT_EQ(model.ticket().line(1).total, M("96.00"));
}

TEST_F(EntryTest, ATicketWhoseSaleIsInDoubtOnlyGoesBackToThePayment)
{
    entry();
    scan("4444", "2");
    scan("1111");
    PendingSale pending;
    pending.idFact = 4242;
    // Once a pending sale with invoice 4242 is set, the ticket refuses every change.
    model.modify([&](Ticket &t) { t.setPendingSale(pending); });
    const Money total = model.ticket().total();
    EXPECT_EQ(scan("2222").outcome, EntryOutcome::TicketInDoubt);  // a new line
    EXPECT_EQ(scan("1111").outcome, EntryOutcome::TicketInDoubt);  // more of a line
    EXPECT_EQ(scan("", "5").outcome, EntryOutcome::TicketInDoubt); // a quantity typed
    EXPECT_FALSE(e->plus());
    EXPECT_FALSE(e->minus());
    // Neither the refused scans nor plus and minus changed the lines or the total.
    EXPECT_EQ(model.ticket().lineCount(), 2);
    EXPECT_EQ(model.ticket().total(), total);
    EXPECT_EQ(scan("", "0").outcome, EntryOutcome::OpenPayment); // where it is settled
    // The in-doubt message carries the invoice number.
    EXPECT_TRUE(TicketInDoubtMessage(4242).contains(QStringLiteral("4242")));
    model.modify([](Ticket &t) { t.clear(); });
    EXPECT_FALSE(model.ticket().pendingSale()); // a cleared ticket has nothing pending
}

TEST_F(EntryTest, FailuresLeaveTheTicketUnchanged)
{
    // The water line is put on the ticket directly, without ArticleEntry, so no lookup has run
    // before T_PROMO is dropped. recomputeTotal derives the total from price and quantity.
    TicketLine water;
    water.idArt = 1;
    water.designation = QStringLiteral("Eau minérale 1,5 L");
    water.unitPrice = M("1.05");
    water.quantity = M("1");
    water.recomputeTotal();
    model.modify([&](Ticket &t) { t.addOnTop(water); });
    const Money total = model.ticket().total();

    // no statement has touched T_PROMO yet: a lookup that needs it fails
    db.exec(QStringLiteral("DROP TABLE T_PROMO"));
    entry();
    // The failing lookup throws fb::Error out of enter. The ticket keeps its one line and its
    // total.
    EXPECT_THROW(scan("2222"), fb::Error);
    EXPECT_EQ(model.ticket().lineCount(), 1);
    EXPECT_EQ(model.ticket().total(), total);

    // An unknown code gives NotFound rather than a throw, so that outcome is reached without
    // reading the dropped table.
    EXPECT_EQ(scan("0000").outcome, EntryOutcome::NotFound);
    EXPECT_EQ(model.ticket().lineCount(), 1);

    // a quantity that leaves the fixed-point range is refused, not wrapped
    EXPECT_THROW(scan("1111", "922337203685477"), MoneyOverflow);
    // The existing water line keeps its quantity of 1, so the overflow is thrown before the line
    // changes.
    EXPECT_EQ(model.ticket().line(0).quantity, M("1"));
    EXPECT_EQ(model.ticket().total(), total);
}

TEST_F(EntryTest, CounterParameters)
{
    CounterParams none = LoadCounterParams(db.c); // a new database has no T_PARAMS row
    // tiloPrix -1 means the database gives no price category, and EffectivePriceCategory below
    // then keeps the caller's value.
    EXPECT_EQ(none.tiloPrix, -1);
    EXPECT_TRUE(none.remTilo.isZero());
    // REM_TILO is -5, TILO_PRIX is 2, and the flags and amounts after them are the values checked
    // below.
    db.exec(QStringLiteral("INSERT INTO T_PARAMS (FMT_NO_FACT, FACT_BY_FACT, TMB_NB_DEC, NB_DECIMALS, ENTETE, NO_BON, "
                           "NORD_BON, USE_PACK, USE_MAJ, USE_BON_CAISSE, PRINT_PACK, PRINT_PU, PRINT_DESIG, "
                           "PRINT_OLD_SOLDE, DISPLAY_QT_ST, MODIF_DESIG, MODIF_TICKET, DEFAULT_MP, DEC_STK, "
                           "DEC_CRD_MAX, SAISIE_RAPIDE, REM_TILO, TILO_PRIX, ENABLE_REM_TILO, MODIFY_PX_IN_TILO, "
                           "CA_POINT, VAL_POINT, MIN_BONUS, APPLY_REM_AUTO) VALUES (0,0,2,2,0,0,0,0,0,0,0,0,0,0,0,0,0,"
                           "0,0,0,0,-5,2,1,1,100,1,20,1)"));
    const CounterParams p = LoadCounterParams(db.c);
    EXPECT_EQ(p.tiloPrix, 2);
    EXPECT_TRUE(p.remTilo.isZero()); // a negative rate counts as 0
    EXPECT_TRUE(p.enableRemTilo);
    EXPECT_TRUE(p.modifyPxInTilo);
    EXPECT_TRUE(p.applyRemAuto);
    EXPECT_EQ(p.caPoint, M("100"));
    EXPECT_EQ(p.minBonus, M("20"));
    EXPECT_EQ(EffectivePriceCategory(p, 3), 2); // the database's category wins
    // With no database category, the caller's 3 is kept.
    EXPECT_EQ(EffectivePriceCategory(none, 3), 3);
    // The shop name passed in comes back unchanged as shopName.
    const ShopIdentity shop = LoadShopIdentity(db.c, QStringLiteral("MA BOUTIQUE"));
    EXPECT_EQ(shop.shopName, QStringLiteral("MA BOUTIQUE"));
}
