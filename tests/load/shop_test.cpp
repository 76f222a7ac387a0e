// The generated shop of the benchmarks, built small: what it holds, that the
// till prices each kind of code as the benchmarks expect, and its cache.

#include "shop/shop.h"

#include "counter/article_entry.h"
#include "counter/article_lookup.h"
#include "counter/quantity_barcode.h"
#include "counter/ticket_model.h"
#include "fixtures/direct_db.h"
#include "fixtures/temp_dir.h"
#include "platform/server_clock.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using shop::ShopLayout;
using shop::ShopSize;

namespace {

// The fixed day the shop is generated for and the till clock starts on. The ticket check below
// expects every ticket dated from 2025-06-15 up to 2026-06-14.
const QDate kToday(2026, 6, 15);

} // namespace

TEST(ShopGenerator, ASmallShopHoldsWhatTheBenchmarksScan)
{
    TestDir dir;
    const QString path = dir.file(QStringLiteral("SHOP.FDB"));
    // Asks for 300 articles and 3000 ticket lines, as the FART and FDET_CS counts show. The other
    // expected counts are read back from the fields of this same size.
    const ShopSize size = ShopSize::scaled(300, 3000);
    // The layout is built from the same size as the generator, so the expected promotions, bands
    // and plain articles come from the same place.
    const ShopLayout lay(size);
    shop::BuildShopDatabase(path, size, kToday);

    {
        DirectDb db(path);
        EXPECT_EQ(db.count(QStringLiteral("FART")), 300);
        EXPECT_EQ(db.count(QStringLiteral("CODE_B")), size.extraBarcodes);
        // Two promotion rows for each promoted article. The last case below expects only the
        // running one to set the price.
        EXPECT_EQ(db.count(QStringLiteral("T_PROMO")), 2 * lay.promoArticles());
        // Two band rows for each band article. The cases below price at band 0 for 6 pieces and at
        // band 1 for 12 pieces.
        EXPECT_EQ(db.count(QStringLiteral("T_OTHER_PRICE")), 2 * lay.bandArticles());
        EXPECT_EQ(db.count(QStringLiteral("FCL")), size.customers);
        EXPECT_EQ(db.count(QStringLiteral("FDET_CS")), 3000);
        EXPECT_GT(db.count(QStringLiteral("FART WHERE DESIG CONTAINING 'é'")), 0) << "accents stored as written";
        EXPECT_GT(db.count(QStringLiteral("FCL WHERE ID_CAT BETWEEN 1 AND 4")), 0) << "customers of price categories";
        // a year of tickets up to yesterday, each paid for exactly its lines
        EXPECT_EQ(db.count(QStringLiteral("FENT_CS WHERE DFACT < '2025-06-15' OR DFACT >= '2026-06-15'")), 0);
        // Each ticket's MT_ESP must equal the sum of its lines, each line truncated to 2 decimals.
        // For example, 0.750 × 3.99 = 2.9925 counts as 2.99. Any ticket that differs is counted,
        // so 0 is expected.
        EXPECT_EQ(db.count(QStringLiteral("FENT_CS E WHERE E.MT_ESP <> (SELECT SUM(TRUNC(D.QTE * D.P_UNIT, 2)) "
                                          "FROM FDET_CS D WHERE D.ID_FACT = E.ID_FACT)")),
                  0);
        // the stock's year: opening lots, purchases and invoices with some returns, movements
        EXPECT_EQ(db.integer(QStringLiteral("SELECT SUM(QTE) FROM T_STK_INIT")), 300 * ShopLayout::kInitialStock);
        EXPECT_GT(db.count(QStringLiteral("T_STK_INIT")), 300) << "some articles in two lots";
        EXPECT_EQ(db.count(QStringLiteral("FDET_H")), size.purchaseLines);
        EXPECT_GT(db.count(QStringLiteral("FDET_H WHERE AVOIR = -1")), 0);
        EXPECT_EQ(db.count(QStringLiteral("FDET")), size.invoiceLines);
        EXPECT_GT(db.count(QStringLiteral("FDET WHERE AVOIR = -1")), 0);
        EXPECT_EQ(db.count(QStringLiteral("MVT_STK")), size.movements);
        // the stock triggers fired on every line: QT_ST is what the sources add up to
        EXPECT_EQ(
            db.count(QStringLiteral(
                "FART A WHERE A.QT_ST <> COALESCE((SELECT SUM(S.QTE) FROM T_STK_INIT S WHERE S.ID_ART = A.ID_ART), 0) "
                "+ COALESCE((SELECT SUM(H.QTE * H.AVOIR) FROM FDET_H H WHERE H.ID_ART = A.ID_ART), 0) "
                "- COALESCE((SELECT SUM(V.QTE * V.AVOIR) FROM FDET V WHERE V.ID_ART = A.ID_ART), 0) "
                "- COALESCE((SELECT SUM(D.QTE) FROM FDET_CS D WHERE D.ID_ART = A.ID_ART), 0) "
                "+ COALESCE((SELECT SUM(M.QTE) FROM MVT_STK M WHERE M.ID_ART = A.ID_ART), 0)")),
            0);
        // the next ticket number is free
        EXPECT_EQ(db.integer(QStringLiteral("SELECT GEN_ID(GEN_ID_FENT_CS, 0) FROM RDB$DATABASE")),
                  db.integer(QStringLiteral("SELECT MAX(ID_FACT) FROM FENT_CS")));
        // what the program adds at its first start is there already
        EXPECT_EQ(db.count(QStringLiteral("FDOS")), 1);
        // The settings rows exist exactly once, so the first start finds them and adds no
        // duplicate.
        EXPECT_EQ(db.count(QStringLiteral("T_PARAMS")), 1);
    }

    // The braces above end DirectDb before this attachment, which goes through the same client
    // connection the till uses.
    fb::Connection c;
    fb::ConnectParams p;
    p.database = path;
    c.attach(p);
    ArticleLookup lookup(c, 0);
    TicketModel model;
    ServerClock clock;
    // The till clock starts at 10:00 on the generated day, so entries are dated on the day the
    // data was built for.
    clock.start(QDateTime(kToday, QTime(10, 0)));
    // Uses the shop's own quantity prefix and decimals, so the quantity-barcode case below is
    // decoded as the generator encoded it.
    ArticleEntry entry(lookup, model, clock, EntryRules{shop::kQuantityPrefix, shop::kQuantityDecimals, Money()});
    // Searches for the first extra barcode whose article is plain, so that line should come out at
    // the bare sale price with no band or promotion.
    int extraOfPlain = 0;
    while (!lay.isPlain(lay.extraCodeArticle(extraOfPlain)))
        ++extraOfPlain;
    const int weighed = 150;
    // The test stops here if article 150 is no longer weighed, rather than failing later on a
    // wrong price.
    ASSERT_TRUE(ShopLayout::isWeighed(weighed));
    const auto vatPrice = [](int id, Money price) { return PriceWithVat(price, ShopLayout::vatRate(id)); };
    struct Case {
        const char *name;
        QString field;
        Money quantity;
        int idArt;
        Money unitPrice;
        bool promo;
        // The quantity expected on the line. With no quantity given it is 1 unit; for the quantity
        // barcode it is the 0.750 encoded in the code.
        Money lineQuantity;
    };
    const Case cases[] = {
        {"plain article by its code", ShopLayout::mainCode(3), Money(), 3, vatPrice(3, ShopLayout::salePrice(3)), false,
         Money::fromUnits(1)},
        {"extra barcode", ShopLayout::extraCode(extraOfPlain), Money(), lay.extraCodeArticle(extraOfPlain),
         vatPrice(lay.extraCodeArticle(extraOfPlain), ShopLayout::salePrice(lay.extraCodeArticle(extraOfPlain))), false,
         Money::fromUnits(1)},
        {"quantity barcode of a weighed article", ShopLayout::quantityBarcode(weighed, Money::fromScaled(750, 3)),
         Money(), weighed, vatPrice(weighed, ShopLayout::salePrice(weighed)), false, Money::fromScaled(750, 3)},
        {"quantity band from 12 pieces", ShopLayout::mainCode(1), Money::fromUnits(12), 1,
         vatPrice(1, ShopLayout::bandPrice(1, 1)), false, Money::fromUnits(12)},
        {"band from 6 pieces", ShopLayout::mainCode(4), Money::fromUnits(6), 4,
         vatPrice(4, ShopLayout::bandPrice(4, 0)), false, Money::fromUnits(6)},
        {"running promotion (the expired one is ignored)", ShopLayout::mainCode(2), Money(), 2,
         vatPrice(2, ShopLayout::promotionPrice(2, true)), true, Money::fromUnits(1)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Emptying the ticket before each entry makes line(0) the line of the current case.
        model.modify([](Ticket &t) { t.clear(); });
        const EntryResult r = entry.enter(k.field, k.quantity, {});
        // An ASSERT, so that line(0) is never read from an empty ticket.
        ASSERT_EQ(r.outcome, EntryOutcome::LineAdded) << k.field.toStdString();
        const TicketLine &l = model.ticket().line(0);
        EXPECT_EQ(l.idArt, k.idArt);
        EXPECT_EQ(l.unitPrice, k.unitPrice);
        EXPECT_EQ(l.promo, k.promo);
        EXPECT_EQ(l.quantity, k.lineQuantity);
    }
}

TEST(ShopGenerator, TheCacheIsKeyedBySizeAndBuiltOnce)
{
    TestDir dir;
    // Points the cache into the temporary folder. It is unset at the end so later tests don't see
    // it.
    qputenv("TILO_BENCH_CACHE", dir.path().toUtf8());
    const ShopSize tiny = ShopSize::scaled(30, 200);
    const shop::ShopBuild first = shop::EnsureShopDatabase(tiny);
    EXPECT_TRUE(first.built);
    EXPECT_TRUE(QFileInfo::exists(first.path));
    EXPECT_TRUE(first.path.startsWith(dir.path()));
    const shop::ShopBuild again = shop::EnsureShopDatabase(tiny);
    EXPECT_FALSE(again.built) << "taken from the cache";
    EXPECT_EQ(again.path, first.path);
    // The same articles with a different ticket count must give another file, so the cache key
    // covers the whole size.
    const shop::ShopBuild other = shop::EnsureShopDatabase(ShopSize::scaled(30, 300));
    EXPECT_TRUE(other.built);
    EXPECT_NE(other.path, first.path);
    // The second argument forces a new build over the same cached path.
    const shop::ShopBuild rebuilt = shop::EnsureShopDatabase(tiny, true);
    EXPECT_TRUE(rebuilt.built) << "--rebuild";
    EXPECT_EQ(rebuilt.path, first.path);
    // Once the builds have finished, no ".building" file is left beside the database.
    EXPECT_FALSE(QFileInfo::exists(first.path + QStringLiteral(".building")));
    qunsetenv("TILO_BENCH_CACHE");
}
