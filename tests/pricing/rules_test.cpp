// The rules of promotions and quantity-band prices against a real shop
// database: the save checks in their order, the overlap of ranges (both ends
// included, as at the counter), the write right, and what the counter reads
// back from what was saved.
#include "pricing_fixture.h"

#include "counter/article_entry.h"
#include "global/messages.h"
#include "pricing/other_prices.h"
#include "pricing/promotions.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace {

// The only message an overlap refusal shows: the date one for promotions, the bounds one for
// bands.
const QString kDatesRefused = QStringLiteral("Les Dates sont incorrectes !");
const QString kBoundsRefused = QStringLiteral("Les bornes sont incorrectes !");

class PricingRules : public ::testing::Test {
protected:
    // A failed connection ends the test before its body runs.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(shop.connect()); }

    // Saves through a fresh Promotions bound to the 2026 year. Dates go in as typed text, idPromo
    // -1 asks for a new row, and the normal price is fixed at 120, the price of article 7, which
    // the above-normal-price question compares with.
    PricingSave savePromo(PricingMode mode, int idPromo, const char *from, const char *to, const char *price,
                          int idArt = 7)
    {
        Promotions p(*shop.dm, shop.identity, 2026);
        PromoInput in{idArt, idPromo, QString::fromUtf8(from), QString::fromUtf8(to), M(price), M("120")};
        return p.save(mode, in);
    }
    // Saves through a fresh OtherPrices, with bounds and price given as decimal text turned into
    // money.
    PricingSave saveBand(PricingMode mode, int idPrice, const char *min, const char *max, const char *price,
                         int idArt = 7)
    {
        OtherPrices p(*shop.dm, shop.identity);
        return p.save(mode, {idArt, idPrice, M(min), M(max), M(price)});
    }

    PricingShop shop;
};

// ---- overlap -----------------------------------------------------------------------

struct OverlapCase {
    const char *name;
    PricingMode mode;
    int id;                // the row modified
    const char *from, *to; // dates, or bounds
    // Whether the save must succeed; a refusal must also leave the table unchanged.
    bool accepted;
};

// A standing range counts both its first and last day, so a new range sharing even one day is
// refused, and one starting the day after is accepted. A modify is compared with the other rows
// only, never with its own old range.
TEST_F(PricingRules, PromotionOverlapIncludesBothDays)
{
    // 01/03-10/03 stands (number 1); in the pair case 05/03-15/03 (number 2) overlaps it already
    const OverlapCase cases[] = {
        {"identical", PricingMode::Insert, -1, "01/03/2026", "10/03/2026", false},
        {"enclosing", PricingMode::Insert, -1, "01/02/2026", "20/03/2026", false},
        {"enclosed", PricingMode::Insert, -1, "05/03/2026", "08/03/2026", false},
        {"partial before", PricingMode::Insert, -1, "20/02/2026", "05/03/2026", false},
        {"partial after", PricingMode::Insert, -1, "05/03/2026", "20/03/2026", false},
        {"touching its last day", PricingMode::Insert, -1, "10/03/2026", "20/03/2026", false},
        {"touching its first day", PricingMode::Insert, -1, "20/02/2026", "01/03/2026", false},
        {"adjacent after", PricingMode::Insert, -1, "11/03/2026", "20/03/2026", true},
        {"adjacent before", PricingMode::Insert, -1, "20/02/2026", "28/02/2026", true},
        {"one day after", PricingMode::Insert, -1, "11/03/2026", "11/03/2026", true},
        {"modify shortening its own period", PricingMode::Modify, 1, "02/03/2026", "09/03/2026", true},
        {"modify of the price only", PricingMode::Modify, 1, "01/03/2026", "10/03/2026", true},
    };
    // Each case resets the table to the same two rows, so no case sees another's writes.
    for (const OverlapCase &c : cases) {
        SCOPED_TRACE(c.name);
        shop.db.exec(QStringLiteral("DELETE FROM T_PROMO"));
        shop.promo(1, 7, Day(1, 3), Day(10, 3), "90");
        shop.promo(5, 8, Day(1, 3), Day(31, 3), "40"); // another article never conflicts
        shop.responder.clear();
        // Read before the save, so a refusal can be checked as no change at all.
        const QStringList before = shop.promos();
        const PricingSave r = savePromo(c.mode, c.id, c.from, c.to, "80");
        if (c.accepted) {
            EXPECT_EQ(r.status, PricingSave::Saved);
            EXPECT_TRUE(shop.responder.messages().empty()) << shop.responder.texts().join(u'|').toStdString();
            // Typed text such as 01/03/2026 becomes 01.03, the form promos() prints. r.id is the
            // number the save reports, above 100 for an insert because of the generator the shop
            // set.
            const QString from = QString::fromUtf8(c.from).left(5).replace(u'/', u'.');
            const QString to = QString::fromUtf8(c.to).left(5).replace(u'/', u'.');
            const QString written = QStringLiteral("%1/7:%2-%3:80.00").arg(r.id).arg(from, to);
            EXPECT_TRUE(shop.promos().contains(written)) << shop.promos().join(u' ').toStdString();
            // An insert adds exactly one row; a modify rewrites row 1 in place.
            EXPECT_EQ(shop.promos().size(), before.size() + (c.mode == PricingMode::Insert ? 1 : 0));
        } else {
            EXPECT_EQ(r.status, PricingSave::Refused);
            // A refused overlap puts the focus back on the start date.
            EXPECT_EQ(r.focus, QStringLiteral("edDateD"));
            EXPECT_EQ(shop.responder.texts(), QStringList{kDatesRefused});
            EXPECT_EQ(shop.promos(), before);
        }
    }
}

// Rows 1 and 2 already overlap. Any save that still overlaps row 2 is refused, even a modify
// keeping row 1's range and changing only its price. Moving row 1's end to 04/03 clears the
// overlap and is saved, with row 2 unchanged.
TEST_F(PricingRules, PromotionsAlreadyOverlappingCanOnlyBeMendedApart)
{
    shop.promo(1, 7, Day(1, 3), Day(10, 3), "90");
    shop.promo(2, 7, Day(5, 3), Day(15, 3), "85");
    const QStringList before = shop.promos();
    EXPECT_EQ(savePromo(PricingMode::Modify, 1, "01/03/2026", "10/03/2026", "70").status, PricingSave::Refused);
    EXPECT_EQ(savePromo(PricingMode::Insert, -1, "12/03/2026", "12/03/2026", "70").status, PricingSave::Refused);
    EXPECT_EQ(shop.promos(), before);
    EXPECT_EQ(shop.responder.texts(), QStringList({kDatesRefused, kDatesRefused}));
    EXPECT_EQ(savePromo(PricingMode::Modify, 1, "01/03/2026", "04/03/2026", "70").status, PricingSave::Saved);
    EXPECT_EQ(shop.promos(), QStringList({u"1/7:01.03-04.03:70.00"_s, u"2/7:05.03-15.03:85.00"_s}));
}

// Bounds count at both ends too. 9 to 20 touches the standing 1 to 9 and is refused, while 9.0001,
// one step of four decimals higher, is accepted.
TEST_F(PricingRules, BandOverlapIncludesBothBounds)
{
    // 1-9 stands (number 1)
    const OverlapCase cases[] = {
        {"identical", PricingMode::Insert, -1, "1", "9", false},
        {"enclosing", PricingMode::Insert, -1, "0.5", "20", false},
        {"enclosed", PricingMode::Insert, -1, "2", "5", false},
        {"partial before", PricingMode::Insert, -1, "0.5", "3", false},
        {"partial after", PricingMode::Insert, -1, "5", "20", false},
        {"touching its maximum", PricingMode::Insert, -1, "9", "20", false},
        {"touching its minimum", PricingMode::Insert, -1, "0.5", "1", false},
        {"adjacent after", PricingMode::Insert, -1, "9.0001", "20", true},
        {"adjacent before", PricingMode::Insert, -1, "0.5", "0.9999", true},
        {"modify shortening its own range", PricingMode::Modify, 1, "2", "8", true},
        {"modify of the price only", PricingMode::Modify, 1, "1", "9", true},
    };
    for (const OverlapCase &c : cases) {
        SCOPED_TRACE(c.name);
        shop.db.exec(QStringLiteral("DELETE FROM T_OTHER_PRICE"));
        shop.band(1, 7, "1", "9", "50");
        shop.band(4, 8, "1", "100", "40");
        shop.responder.clear();
        const QStringList before = shop.bands();
        const PricingSave r = saveBand(c.mode, c.id, c.from, c.to, "45");
        if (c.accepted) {
            EXPECT_EQ(r.status, PricingSave::Saved);
            EXPECT_TRUE(shop.responder.messages().empty()) << shop.responder.texts().join(u'|').toStdString();
            // formatPlain(4) turns 20 into 20.0000, the form bands() prints.
            const QString written =
                QStringLiteral("%1/7:%2-%3:45.00").arg(r.id).arg(M(c.from).formatPlain(4), M(c.to).formatPlain(4));
            EXPECT_TRUE(shop.bands().contains(written)) << shop.bands().join(u' ').toStdString();
            EXPECT_EQ(shop.bands().size(), before.size() + (c.mode == PricingMode::Insert ? 1 : 0));
        } else {
            EXPECT_EQ(r.status, PricingSave::Refused);
            EXPECT_EQ(r.focus, QStringLiteral("edQte_Min"));
            EXPECT_EQ(shop.responder.texts(), QStringList{kBoundsRefused});
            EXPECT_EQ(shop.bands(), before);
        }
    }
}

// As with promotions: a save still overlapping band 2 is refused. Ending band 1 at 4.9999, just
// below band 2's minimum of 5, is saved.
TEST_F(PricingRules, BandsAlreadyOverlappingCanOnlyBeMendedApart)
{
    shop.band(1, 7, "1", "20", "50");
    shop.band(2, 7, "5", "10", "40");
    const QStringList before = shop.bands();
    EXPECT_EQ(saveBand(PricingMode::Modify, 1, "1", "20", "48").status, PricingSave::Refused);
    EXPECT_EQ(saveBand(PricingMode::Insert, -1, "10", "30", "48").status, PricingSave::Refused);
    EXPECT_EQ(shop.bands(), before);
    EXPECT_EQ(saveBand(PricingMode::Modify, 1, "1", "4.9999", "48").status, PricingSave::Saved);
    EXPECT_EQ(shop.bands(), QStringList({u"1/7:1.0000-4.9999:48.00"_s, u"2/7:5.0000-10.0000:40.00"_s}));
}

// ---- the save checks, in order -------------------------------------------------------------

TEST_F(PricingRules, PromotionSaveChecks)
{
    // Each case breaks one rule and expects one message and the field the focus goes to. A saved
    // case expects no focus.
    struct Case {
        const char *name;
        int idArt;
        const char *from, *to, *price;
        int answer; // to the question on a price above the normal one (120.00)
        const char *message, *focus;
        bool saved;
    };
    // idArt -1 means no article. 31/02/2026 is no date, and 1003/2026 is not in the date form.
    // 28/12/2025 and 05/01/2027 fall outside the 2026 year. A price of 130 over the normal 120
    // asks a question: No refuses with focus on the price, Yes saves.
    const Case cases[] = {
        {"no article", -1, "01/03/2026", "10/03/2026", "80", 0, "Veuillez sélectionner un article !", "btnFindArt",
         false},
        {"start not a date", 7, "31/02/2026", "10/03/2026", "80", 0, "La date début est incorrecte !", "edDateD",
         false},
        {"end not a date", 7, "01/03/2026", "1003/2026", "80", 0, "La date fin est incorrecte !", "edDateF", false},
        {"empty start", 7, "", "10/03/2026", "80", 0, "La date début est incorrecte !", "edDateD", false},
        {"start outside the year", 7, "28/12/2025", "10/03/2026", "80", 0, "La date début est hors exercice !",
         "edDateD", false},
        {"end outside the year", 7, "20/12/2026", "05/01/2027", "80", 0, "La date fin est hors exercice !", "edDateF",
         false},
        {"end before start", 7, "10/03/2026", "01/03/2026", "80", 0, "La date de début est supérieure à la date fin !",
         "edDateD", false},
        {"price above the normal one, No", 7, "01/03/2026", "10/03/2026", "130", mrNo,
         "Le prix promotionnel dépasse le prix normal ! \rContinuer ?", "edPrix", false},
        {"price above the normal one, Yes", 7, "01/03/2026", "10/03/2026", "130", mrYes,
         "Le prix promotionnel dépasse le prix normal ! \rContinuer ?", "", true},
        {"price 0", 7, "01/03/2026", "10/03/2026", "0", 0, "", "", true},
        {"one day", 7, "01/03/2026", "01/03/2026", "80", 0, "", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shop.db.exec(QStringLiteral("DELETE FROM T_PROMO"));
        shop.responder.clear();
        // Only the price cases queue an answer. The text check below shows that the others asked
        // nothing beyond their refusal.
        if (c.answer)
            shop.responder.answer(c.answer);
        const PricingSave r = savePromo(PricingMode::Insert, -1, c.from, c.to, c.price, c.idArt);
        EXPECT_EQ(r.status, c.saved ? PricingSave::Saved : PricingSave::Refused);
        EXPECT_EQ(r.focus, c.saved ? QString() : QString::fromUtf8(c.focus));
        // An empty message means no message at all was expected.
        EXPECT_EQ(shop.responder.texts(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        // Each case starts from an empty table, so a save leaves exactly one row.
        EXPECT_EQ(shop.promos().size(), c.saved ? 1 : 0);
    }
    // a promotion is numbered by its generator and written with QTE 0
    EXPECT_EQ(shop.db.integer(u"SELECT COUNT(*) FROM T_PROMO WHERE QTE = 0"_s), 1);
}

TEST_F(PricingRules, BandSaveChecks)
{
    // With minimum 1 and maximum -1, both the maximum rule and the order rule break. The maximum
    // message is the one shown, so that check runs first. Equal bounds make a valid one-quantity
    // band.
    struct Case {
        const char *name;
        const char *min, *max;
        const char *message, *focus;
    };
    const Case cases[] = {
        {"minimum 0", "0", "9", "La borne inférieure est incorrecte !", "edQte_Min"},
        {"minimum negative", "-1", "9", "La borne inférieure est incorrecte !", "edQte_Min"},
        {"maximum negative", "1", "-1", "La borne supérieure est incorrecte !", "edQte_Max"},
        {"maximum below minimum", "10", "9.9999", "La borne inférieure est supérieure à la borne supérieure !",
         "edQte_Min"},
        {"maximum equal to minimum", "5", "5", "", ""},
        {"four decimals kept", "6", "11.9999", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shop.db.exec(QStringLiteral("DELETE FROM T_OTHER_PRICE"));
        shop.responder.clear();
        const PricingSave r = saveBand(PricingMode::Insert, -1, c.min, c.max, "45");
        // An empty message marks a case that must save.
        const bool saved = !*c.message;
        EXPECT_EQ(r.status, saved ? PricingSave::Saved : PricingSave::Refused);
        // Focus is compared as given, so a saved band must report an empty focus.
        EXPECT_EQ(r.focus, QString::fromUtf8(c.focus));
        EXPECT_EQ(shop.responder.texts(), saved ? QStringList() : QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(shop.bands(), saved ? QStringList{QStringLiteral("%1/7:%2-%3:45.00")
                                                        .arg(r.id)
                                                        .arg(M(c.min).formatPlain(4), M(c.max).formatPlain(4))}
                                      : QStringList());
    }
}

// ---- the write right ----------------------------------------------------------------------

TEST_F(PricingRules, EveryChangeNeedsTheWriteRight)
{
    // Read level 1 on both menu entries leaves the vendor without the write right. Each save,
    // delete and requireWrite call then throws SilentAbort after showing kDenyWriteMessage once,
    // so eight calls give eight texts, and no row changes.
    shop.promo(1, 7, Day(1, 3), Day(10, 3), "90");
    shop.band(1, 7, "1", "9", "50");
    shop.access(u"mnPromo"_s, 1);
    shop.access(u"mnOtherPrice"_s, 1);
    const QStringList promos = shop.promos(), bands = shop.bands();
    Promotions promotions(*shop.dm, shop.identity, 2026);
    OtherPrices prices(*shop.dm, shop.identity);
    // The denial comes before any date or overlap check, since this insert and the modify below
    // would otherwise be valid.
    EXPECT_THROW(savePromo(PricingMode::Insert, -1, "11/03/2026", "20/03/2026", "80"), SilentAbort);
    EXPECT_THROW(savePromo(PricingMode::Modify, 1, "01/03/2026", "10/03/2026", "80"), SilentAbort);
    EXPECT_THROW(promotions.remove(1, Promotions::From::List), SilentAbort);
    EXPECT_THROW(promotions.remove(1, Promotions::From::Window), SilentAbort);
    EXPECT_THROW(promotions.requireWrite(), SilentAbort);
    EXPECT_THROW(saveBand(PricingMode::Insert, -1, "10", "20", "45"), SilentAbort);
    EXPECT_THROW(saveBand(PricingMode::Modify, 1, "1", "9", "45"), SilentAbort);
    EXPECT_THROW(prices.remove(1), SilentAbort);
    EXPECT_EQ(shop.responder.texts(), QStringList(8, kDenyWriteMessage));
    EXPECT_EQ(shop.promos(), promos);
    EXPECT_EQ(shop.bands(), bands);
}

// Removing a promotion from the list asks a different question than removing it from the window,
// and removing a band asks a third. No returns false and keeps the row, so row 1 is still there
// for the Yes that follows.
TEST_F(PricingRules, DeleteAsksItsOwnQuestion)
{
    shop.promo(1, 7, Day(1, 3), Day(10, 3), "90");
    shop.promo(2, 7, Day(11, 3), Day(20, 3), "90");
    shop.band(1, 7, "1", "9", "50");
    Promotions promotions(*shop.dm, shop.identity, 2026);
    OtherPrices prices(*shop.dm, shop.identity);
    shop.responder.answer(mrNo);
    EXPECT_FALSE(promotions.remove(1, Promotions::From::List));
    shop.responder.answer(mrYes);
    EXPECT_TRUE(promotions.remove(1, Promotions::From::List));
    shop.responder.answer(mrYes);
    EXPECT_TRUE(promotions.remove(2, Promotions::From::Window));
    shop.responder.answer(mrYes);
    EXPECT_TRUE(prices.remove(1));
    EXPECT_EQ(shop.responder.texts(), QStringList({u"Etes-vous sûr de vouloir supprimer ce mouvement ?"_s,
                                                   u"Etes-vous sûr de vouloir supprimer ce mouvement ?"_s,
                                                   u"Etes-vous sûr de vouloir supprimer cette promotion ?"_s,
                                                   u"Etes-vous sûr de vouloir supprimer ce Prix ?"_s}));
    // Every question is a warning with Yes and No buttons.
    for (const RecordedMessage &m : shop.responder.messages()) {
        EXPECT_EQ(m.kind, mkWarning);
        EXPECT_EQ(m.buttons, mbYesNo);
    }
    // Both promotions and the band are gone after the three Yes answers.
    EXPECT_TRUE(shop.promos().isEmpty());
    EXPECT_TRUE(shop.bands().isEmpty());
}

TEST_F(PricingRules, ArticleRowsLoadByStartThenNumber)
{
    // Rows are planted out of order and come back by start date, ties broken by number. Rows 2 and
    // 3 both start on 01/03, so they come before 4, and the row of article 8 is left out.
    shop.promo(4, 7, Day(11, 3), Day(12, 3), "80");
    shop.promo(2, 7, Day(1, 3), Day(5, 3), "80");
    shop.promo(3, 7, Day(1, 3), Day(2, 3), "80");
    shop.promo(1, 8, Day(1, 1), Day(2, 1), "80");
    std::vector<int> ids;
    for (const PromoRow &r : Promotions(*shop.dm, shop.identity, 2026).load(7))
        ids.push_back(r.idPromo);
    EXPECT_EQ(ids, std::vector<int>({2, 3, 4}));
}

TEST_F(PricingRules, MissingTablesAreMadeThroughTheDataModule)
{
    // The tables are dropped through the direct connection, so ensureTable() has to recreate both
    // through the data module before the saves below can write.
    shop.db.execAll({u"DROP TABLE T_PROMO"_s, u"DROP TABLE T_OTHER_PRICE"_s});
    Promotions(*shop.dm, shop.identity, 2026).ensureTable();
    OtherPrices(*shop.dm, shop.identity).ensureTable();
    EXPECT_EQ(savePromo(PricingMode::Insert, -1, "01/03/2026", "10/03/2026", "80").status, PricingSave::Saved);
    EXPECT_EQ(saveBand(PricingMode::Insert, -1, "1", "9", "45").status, PricingSave::Saved);
    EXPECT_EQ(shop.promos().size(), 1);
    EXPECT_EQ(shop.bands().size(), 1);
}

// ---- what the counter reads ------------------------------------------------------------------

class PricingAtTheCounter : public PricingRules {
protected:
    EntryResult enter(const char *code, const char *qty, QDate day)
    {
        // The clock moves to 10:00 on the given day, so the counter looks up the promotions of
        // that day.
        shop.clock.start(QDateTime(day, QTime(10, 0)));
        return entry->enter(QString::fromUtf8(code), M(qty), {});
    }
    void newTicket()
    {
        // A fresh lookup, model and entry give each case an empty ticket, and the entry reads the
        // same clock that enter() moves.
        lookup = std::make_unique<ArticleLookup>(shop.dm->connection(), 0);
        model = std::make_unique<TicketModel>();
        entry = std::make_unique<ArticleEntry>(*lookup, *model, shop.clock, EntryRules{QString(), 4, Money()});
    }
    // The first ticket line; tests read it only after an entry added one.
    const TicketLine &top() { return model->ticket().line(0); }

    std::unique_ptr<ArticleLookup> lookup;
    std::unique_ptr<TicketModel> model;
    std::unique_ptr<ArticleEntry> entry;
};

// A promotion at 100 before tax shows as 119.00 with VAT 19 on its first and last days. The day
// after and the day before fall back to 120 × 1.19 = 142.80.
TEST_F(PricingAtTheCounter, SavedPromotionIsReadOnBothDaysOnly)
{
    ASSERT_EQ(savePromo(PricingMode::Insert, -1, "01/03/2026", "10/03/2026", "100").status, PricingSave::Saved);
    const struct {
        QDate day;
        const char *price;
        bool promo;
    } cases[] = {{Day(1, 3), "119.00", true},
                 {Day(10, 3), "119.00", true},
                 {Day(11, 3), "142.80", false},
                 {Day(28, 2), "142.80", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        newTicket();
        ASSERT_EQ(enter("6130001", "1", c.day).outcome, EntryOutcome::LineAdded);
        EXPECT_EQ(top().unitPrice, M(c.price));
        EXPECT_EQ(top().promo, c.promo);
    }
}

TEST_F(PricingAtTheCounter, SavedBandsPriceTheirQuantities)
{
    // Huile d'olive: 50.00 before tax, VAT 9
    ASSERT_EQ(saveBand(PricingMode::Insert, -1, "1", "9", "50", 8).status, PricingSave::Saved);
    ASSERT_EQ(saveBand(PricingMode::Insert, -1, "10", "99", "45", 8).status, PricingSave::Saved);
    const struct {
        const char *qty, *price;
    } cases[] = {{"10", "49.05"}, {"9.5", "54.50"}, {"100", "54.50"}, {"9", "54.50"}, {"99", "49.05"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.qty);
        newTicket();
        ASSERT_EQ(enter("6130002", c.qty, Day(14, 3)).outcome, EntryOutcome::LineAdded);
        EXPECT_EQ(top().unitPrice, M(c.price));
    }
    // Two entries of 6 merge into one line of 12, which is priced again from the 10 to 99 band
    // instead of keeping the price of 6.
    newTicket();
    ASSERT_EQ(enter("6130002", "6", Day(14, 3)).outcome, EntryOutcome::LineAdded);
    EXPECT_EQ(top().unitPrice, M("54.50"));
    ASSERT_EQ(enter("6130002", "6", Day(14, 3)).outcome, EntryOutcome::LineMerged);
    ASSERT_EQ(model->ticket().lineCount(), 1);
    EXPECT_EQ(top().quantity, M("12"));
    EXPECT_EQ(top().unitPrice, M("49.05"));
}

// Where ranges overlap, the row that starts later wins, and on the same start the higher number
// wins.
TEST_F(PricingAtTheCounter, OverlappingRowsGiveTheNarrowestOnEveryRun)
{
    // planted as an older database may hold them
    shop.promo(1, 7, Day(1, 3), Day(31, 3), "90");
    shop.promo(2, 7, Day(10, 3), Day(12, 3), "70"); // inside the long one: wins on its days
    shop.promo(3, 9, Day(1, 3), Day(31, 3), "50");
    shop.promo(4, 9, Day(1, 3), Day(31, 3), "40"); // same start: the newest wins
    shop.band(1, 7, "1", "20", "100");
    shop.band(2, 7, "5", "10", "95"); // starts higher: wins on 5-10
    shop.band(3, 9, "1", "20", "55");
    shop.band(4, 9, "1", "20", "52");
    // Each of three runs uses a new lookup and must give the same winners.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ArticleLookup l(shop.dm->connection(), 0);
        // On 11/03 promotions 1 and 2 both cover the day and 2 wins; on 13/03 only 1 does.
        EXPECT_EQ(l.promotion(7, Day(11, 3)), M("70"));
        EXPECT_EQ(l.promotion(7, Day(13, 3)), M("90"));
        EXPECT_EQ(l.promotion(9, Day(11, 3)), M("40"));
        EXPECT_EQ(l.alternativePrice(7, M("7")), M("95"));
        EXPECT_EQ(l.alternativePrice(7, M("11")), M("100"));
        EXPECT_EQ(l.alternativePrice(9, M("7")), M("52"));
    }
}

} // namespace
