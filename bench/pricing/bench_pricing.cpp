// The pricing windows on the large shop (30 000 articles, 20 000 promotions,
// 20 000 quantity bands), each next to the same SQL through bare fbclient in
// the same run:
//   - the promotion list's first screenful: a new list (its reading
//     transaction, the statement, the rows of one fetch through the item
//     model and their texts) and the count of its status bar; floor: the same
//     SELECT in the list's order and its count, a screenful fetched;
//   - a title click: the list read again by designation, first screenful;
//     floor: the same SELECT in that order;
//   - the window itself, offscreen, until its first rows show;
//   - loading one article's promotions and bands (TfrmPromo, TfrmOtherPrice);
//     floor: the same two SELECTs;
//   - saving one promotion and one band (a price change: the overlap check
//     reads the article's rows, the UPDATE, the commit); floor: the same
//     statements and commits.
//
//   bench_pricing [--quick] [benchmark options]

#include "bare.h"
#include "report.h"
#include "shop/shop.h"

#include "db/dm.h"
#include "global/identity.h"
#include "global/ini_file.h"
#include "global/messages.h"
#include "global/regional.h"
#include "global/settings.h"
#include "platform/server_clock.h"
#include "pricing/list_promo.h"
#include "pricing/other_prices.h"
#include "pricing/promotions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// One batch of the promotion list model. Every "ours" and "floor" list case requires exactly this
// many rows per iteration, and skips the benchmark with an error otherwise, so a fetch that stops
// early is never timed as a fast one.
constexpr int kScreenful = 100; // the list's batch
// The floor's copy of the list query. listFloor appends kListOrder or kDesigOrder to it, so both
// floor cases read the same columns and join and differ only in their order.
const QString kListSelect = QStringLiteral("SELECT ID_PROMO, A.ID_ART, DATE_D, DATE_F,        QTE, PRIX, DESIG FROM "
                                           "T_PROMO A LEFT JOIN FART B ON A.ID_ART=B.ID_ART");
const QString kListOrder = QStringLiteral(" ORDER BY A.DATE_D DESC, B.DESIG, A.ID_PROMO");
const QString kDesigOrder = QStringLiteral(" ORDER BY B.DESIG, A.ID_PROMO");
// The floor for one article's promotions. The article is bound as its single positional parameter
// at index 0. SaveFloor runs the same text before each UPDATE, in the place of the overlap check.
const QString kPromoRows = QStringLiteral("SELECT * FROM T_PROMO WHERE ID_ART=:ID_ART ORDER BY DATE_D, ID_PROMO");
const QString kBandRows =
    QStringLiteral("SELECT * FROM T_OTHER_PRICE WHERE ID_ART=:ID_ART ORDER BY QTE_MIN, QTE_MAX, ID_PRICE");

// The path of this run's own copy of the cached shop. main sets it before chooseRows and before
// any benchmark runs, and every Shop and bare::Db opens this path.
QString g_shop;
bool g_quick = false;
// An article with two promotions in one year, and one with bands.
int g_promoArticle = -1, g_bandArticle = -1, g_year = 0;
// Copies of one promotion row and one band row of the chosen articles. SaveOurs and SaveFloor
// write them back with only the price moved. chooseRows has already shifted the promotion's dates
// into June of g_year.
PromoRow g_promo;
PriceBand g_band;

// One manager session on the shop: the data module, the settings, the clock and the services a
// pricing window takes. Each benchmark builds its own outside the timed loop. The constructor
// throws when the connection fails, and that ends the run.
struct Shop {
    explicit Shop(const QString &path)
    {
        // kVendors + 1 is the id that fillVendorsAndParams gives the MANAGER row, so this identity
        // matches a real vendor in the generated data.
        identity.idVendor = shop::kVendors + 1;
        identity.userId = QStringLiteral("MANAGER");
        identity.role = Role::Manager;
        DbConnectionValues v;
        v.path = path;
        dm = std::make_unique<TDM>(v, identity, QStringLiteral("SUPERETTE EL BARAKA"));
        if (!dm->ConnectDatabase())
            throw std::runtime_error("cannot connect to the shop");
        // Settings are loaded before the clock starts and before the services are built, because
        // PricingServices is given references to them.
        settings.load(IniFile());
        clock.start(dm->ServerDateTime());
        // g_year is passed here when the Shop is built. The benchmarks build their Shop only after
        // chooseRows has set the year in main.
        services = std::make_unique<PricingServices>(
            PricingServices{*dm, identity, settings, ini, clock, g_year, QDir::tempPath(), {}, {}});
    }
    Identity identity;
    std::unique_ptr<TDM> dm;
    TiloSettings settings;
    IniFile ini;
    ServerClock clock;
    std::unique_ptr<PricingServices> services;
};

// ---- the list ---------------------------------------------------------------------------------

void readScreenful(ShadedListModel &model, benchmark::State &state)
{
    // An invalid parent index asks the flat list model for its next batch. The loop then reads
    // every cell from the designation column to the price column, so the cost of making the texts
    // is part of the timing.
    model.fetchMore({});
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = kPromoDesigColumn; c <= kPromoPrixColumn; ++c)
            benchmark::DoNotOptimize(model.data(model.index(r, c)));
    // This must equal kScreenful exactly. A model that loaded more or fewer rows than one batch
    // marks the benchmark as failed instead of being timed.
    if (model.rowCount() != kScreenful)
        state.SkipWithError("no screenful");
}

// Each iteration builds a new query and model and reads the first screenful and the status bar's
// count. The commit at the end closes the reading transaction, so the next iteration starts a new
// one, as a freshly opened list would.
void ListFirstOurs(benchmark::State &state)
{
    Shop s(g_shop);
    for (auto _ : state) {
        auto q = MakePromoListQuery(s.dm->connection());
        ShadedListModel model(*q);
        model.setBatchSize(kScreenful);
        model.open();
        readScreenful(model, state);
        benchmark::DoNotOptimize(PromotionCount(s.dm->connection()));
        s.dm->connection().commit();
    }
}

// Shared by the two list floors. `count` adds the same COUNT(*) that the list's status bar needs.
// Only the first-screenful case sets it, because a title click does not count again.
void listFloor(benchmark::State &state, const QString &order, bool count)
{
    bare::Db db(g_shop, QStringLiteral("SYSDBA"), QStringLiteral("plumtrees"), bare::Db::Kind::ReadOnly);
    for (auto _ : state) {
        bare::Stmt q(db, bare::Positional(kListSelect + order));
        q.execute();
        int rows = 0;
        // The row limit is tested before next(), so no row past the screenful is fetched. Without
        // that, the floor would pay for one row more than the list does.
        while (rows < kScreenful && q.next())
            ++rows;
        // The cursor is closed before the count statement runs on the same attachment.
        q.close();
        if (count) {
            bare::Stmt n(db, bare::Positional(QStringLiteral("SELECT COUNT(*) FROM T_PROMO")));
            n.fetchOne();
            benchmark::DoNotOptimize(n.intColumn(0));
        }
        if (rows != kScreenful)
            state.SkipWithError("no screenful");
    }
}
void ListFirstFloor(benchmark::State &state)
{
    listFloor(state, kListOrder, true);
}

// The model is opened and filled once, outside the timing. Each iteration then times only the new
// sort key and the screenful that follows it. That screenful must again come to exactly one batch.
void ResortOurs(benchmark::State &state)
{
    Shop s(g_shop);
    auto q = MakePromoListQuery(s.dm->connection());
    ShadedListModel model(*q);
    model.setBatchSize(kScreenful);
    model.open();
    model.fetchMore({});
    // The first timed click sorts ascending. After that the direction alternates on every
    // iteration, so no two clicks in a row ask for the same order.
    bool descending = false;
    for (auto _ : state) {
        // a click on "Désignation", then a second one: ascending, descending, ...
        model.setSortKey(PromoListSortKey(kPromoDesigColumn, descending));
        descending = !descending;
        readScreenful(model, state);
    }
}
void ResortFloor(benchmark::State &state)
{
    listFloor(state, kDesigOrder, false);
}

// The whole window is timed, from its construction and show() to one pass of the event loop. It is
// then hidden and destroyed at the end of each iteration.
void ListWindowOurs(benchmark::State &state)
{
    Shop s(g_shop);
    for (auto _ : state) {
        TfrmListPromo list(*s.services);
        list.show();
        QCoreApplication::processEvents();
        // Unlike the model cases, this check only requires at least one screenful, because the
        // window may have loaded more than one batch by this point.
        if (list.model().rowCount() < kScreenful)
            state.SkipWithError("no screenful");
        list.hide();
    }
}

// ---- one article -----------------------------------------------------------------------------

void LoadOurs(benchmark::State &state)
{
    // The article ids and g_year were chosen by chooseRows. Each article has at least two rows, so
    // a size under 2 means the load failed.
    Shop s(g_shop);
    Promotions promotions(*s.dm, s.identity, g_year);
    OtherPrices prices(*s.dm, s.identity);
    for (auto _ : state) {
        const auto p = promotions.load(g_promoArticle);
        const auto b = prices.load(g_bandArticle);
        if (p.size() < 2 || b.size() < 2)
            state.SkipWithError("rows missing");
        // Committing closes the transaction that the loads opened, so each iteration reads in a
        // new one.
        s.dm->connection().commit();
    }
}

void LoadFloor(benchmark::State &state)
{
    bare::Db db(g_shop);
    // Both statements are prepared once, before the loop. Each iteration only binds the article
    // and fetches every row, counting them.
    bare::Stmt p(db, bare::Positional(kPromoRows)), b(db, bare::Positional(kBandRows));
    for (auto _ : state) {
        p.setInt(0, g_promoArticle);
        b.setInt(0, g_bandArticle);
        if (p.fetchAll() < 2 || b.fetchAll() < 2)
            state.SkipWithError("rows missing");
        db.commit();
    }
}

// Each iteration saves the promotion and the band in Modify mode, with the price alternately at
// its stored value and 100 raw units above it. A row that is always rewritten with the same value
// would not measure a real change.
void SaveOurs(benchmark::State &state)
{
    Shop s(g_shop);
    Promotions promotions(*s.dm, s.identity, g_year);
    OtherPrices prices(*s.dm, s.identity);
    // a promotion above the normal price would ask: answered Yes, any other message is a failure
    int refusals = 0;
    // Every message the save shows is answered with Yes. Any text other than the
    // above-normal-price question counts as a refusal, and a refusal fails the benchmark even when
    // both saves report Saved.
    const MessageHandler previous = SetMessageHandler([&](const QString &text, MsgKind, MsgButtons) {
        if (!text.startsWith(QStringLiteral("Le prix promotionnel dépasse")))
            ++refusals;
        return int(mrYes);
    });
    int cents = 0;
    for (auto _ : state) {
        // cents++ % 2 gives 0, 1, 0, 1, and so on, so the delta alternates between 0 and 100 raw
        // units.
        const Money delta = Money::fromRaw(100 * (cents++ % 2)); // the price changes every time
        PromoInput in{g_promoArticle,       g_promo.idPromo, FormatDate(g_promo.dateD), FormatDate(g_promo.dateF),
                      g_promo.prix + delta, Money()};
        // The normal price is moved by the same delta as the promotional price, so the two stay
        // equal on every iteration.
        in.normalPrice = g_promo.prix + delta;
        const PricingSave p = promotions.save(PricingMode::Modify, in);
        const PricingSave b = prices.save(
            PricingMode::Modify, {g_bandArticle, g_band.idPrice, g_band.qteMin, g_band.qteMax, g_band.prix + delta});
        if (p.status != PricingSave::Saved || b.status != PricingSave::Saved || refusals)
            state.SkipWithError("not saved");
    }
    // The earlier handler is put back, so that benchmarks which run later are not answered by this
    // lambda.
    SetMessageHandler(previous);
}

// The floor for SaveOurs. For each of the two rows it reads the article's rows, as the overlap
// check does, then runs the UPDATE and commits. That gives two commits per iteration, the same as
// two saves.
void SaveFloor(benchmark::State &state)
{
    bare::Db db(g_shop);
    bare::Stmt p(db, bare::Positional(QStringLiteral("SELECT * FROM T_PROMO WHERE ID_ART=:ID_ART ORDER BY DATE_D, "
                                                     "ID_PROMO"))),
        b(db, bare::Positional(kBandRows)),
        up(db, bare::Positional(QStringLiteral("UPDATE T_PROMO SET        DATE_D=:DATE_D,        DATE_F=:DATE_F,   "
                                               "     QTE=:QTE,        PRIX=:PRIX WHERE ID_PROMO=:ID_PROMO"))),
        ub(db, bare::Positional(QStringLiteral("UPDATE T_OTHER_PRICE SET        QTE_MIN=:QTE_MIN,        "
                                               "QTE_MAX=:QTE_MAX,        PRIX=:PRIX WHERE ID_PRICE=:ID_PRICE")));
    int cents = 0;
    for (auto _ : state) {
        // The same alternation of 0 and 100 raw units as in SaveOurs.
        const std::int64_t delta = 100 * (cents++ % 2);
        p.setInt(0, g_promoArticle);
        // The rows are fetched and then thrown away. Only the cost of the read matters here.
        p.fetchAll();
        up.setDate(0, g_promo.dateD);
        up.setDate(1, g_promo.dateF);
        up.setAmount(2, 0);
        up.setAmount(3, g_promo.prix.raw() + delta);
        up.setInt(4, g_promo.idPromo);
        up.execute();
        db.commit();
        b.setInt(0, g_bandArticle);
        b.fetchAll();
        ub.setAmount(0, g_band.qteMin.raw());
        ub.setAmount(1, g_band.qteMax.raw());
        ub.setAmount(2, g_band.prix.raw() + delta);
        ub.setInt(3, g_band.idPrice);
        ub.execute();
        db.commit();
    }
}

// ---- the rows the benchmarks work on -----------------------------------------------------------

void chooseRows()
{
    // A throwaway session used only to read rows. Promotions is built with year 0 because the year
    // is not known until a promotion row has been read.
    Shop s(g_shop);
    Promotions promotions(*s.dm, s.identity, 0);
    OtherPrices prices(*s.dm, s.identity);
    const shop::ShopLayout layout{shop::ShopSize()};
    // 15002 is of the form 3k+2, the ids that fillPromotions gives promotions. Stepping down by 3
    // stays on those ids, and the loop stops at the first article that has at least two rows.
    for (int id = 15002; id > 0 && g_promoArticle < 0; id -= 3) {
        if (!layout.hasPromotion(id))
            continue;
        const auto rows = promotions.load(id);
        if (rows.size() < 2)
            continue;
        // the expired promotion moved to June of the year it ended: a period
        // the window accepts (one working year) that meets the running one nowhere
        g_promoArticle = id;
        // The front row is the one that ended earlier, because the load orders by DATE_D. g_year
        // is taken from the year its period ended.
        g_promo = rows.front();
        g_year = g_promo.dateF.year();
        g_promo.dateD = QDate(g_year, 6, 1);
        g_promo.dateF = QDate(g_year, 6, 30);
    }
    // 15001 is of the form 3k+1, the ids that fillBands gives two bands each. The loop stops as
    // soon as g_bandArticle is set.
    for (int id = 15001; id > 0 && g_bandArticle < 0; id -= 3)
        if (layout.hasBands(id)) {
            const auto rows = prices.load(id);
            if (rows.size() >= 2) {
                g_bandArticle = id;
                g_band = rows.front();
            }
        }
    // A missing article makes main print the error and exit with 1 before any benchmark is
    // registered.
    if (g_promoArticle < 0 || g_bandArticle < 0)
        throw std::runtime_error("no article with promotions and bands");
}

// Prints one row per operation from the reporter's medians. An operation is "met" when every limit
// it sets holds, and a limit of 0 means there is no check of that kind. For example, ours at 150
// ms against a floor of 90 ms gives a ratio of 1.67, which misses the list's 1.5x even though it
// is under 200 ms.
void printSummary(const MedianReporter &rep)
{
    auto median = [&](const char *k) { return rep.wallMs(k); };
    std::printf("\n==== Pricing on shop L (20 000 promotions, 20 000 bands): medians, wall time ====\n");
    std::printf("%-44s %11s %11s %8s  %s\n", "operation", "ours", "floor", "ratio", "target");
    const struct {
        const char *ours, *floor, *title, *target;
        double limitMs, limitRatio;
    } ops[] = {
        {"list_first/ours", "list_first/floor", "promotion list: first screenful + count", "< 200 ms, <= 1.5x", 200,
         1.5},
        {"list_window/ours", "list_first/floor", "  the window, offscreen", "< 200 ms", 200, 0},
        {"resort/ours", "resort/floor", "title click: read again by designation", "< 200 ms", 200, 0},
        {"load/ours", "load/floor", "one article's promotions and bands", "< 50 ms", 50, 0},
        {"save/ours", "save/floor", "save a promotion and a band (checks, commit)", "< 50 ms each", 100, 0},
    };
    for (const auto &op : ops) {
        const double o = median(op.ours), f = median(op.floor);
        // A negative median for "ours" leaves the row out of the table.
        if (o < 0)
            continue;
        // A floor that is zero or negative shows a ratio of 0 instead of dividing by it.
        const double ratio = f > 0 ? o / f : 0;
        const bool met = (op.limitMs <= 0 || o < op.limitMs) && (op.limitRatio <= 0 || ratio <= op.limitRatio);
        std::printf("%-44s %8.3f ms %8.3f ms %7.2fx  %s %s\n", op.title, o, f, ratio, op.target,
                    met ? "met" : "MISSED");
    }
}

} // namespace

int main(int argc, char **argv)
{
    // A value already in the environment is kept. Otherwise the windows are created offscreen, so
    // no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<char *> args;
    // "--quick" is handled here and kept out of the arguments given to the benchmark library.
    // argv[0] is kept.
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--quick")
            g_quick = true;
        else
            args.push_back(argv[i]);
    }
    // Runs the repetitions of the registered benchmarks in a random interleaved order, so ours and
    // its floor share the machine's drift instead of running back to back.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave);
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());

    // The temporary directory holds the copy that the save benchmarks write to, so the cached shop
    // itself stays as it was built.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tilo-bench-pricing-XXXXXX"));
    try {
        const auto built = shop::EnsureShopDatabase(
            shop::ShopSize(), false, [](const QString &m) { std::fprintf(stderr, "  %s\n", qPrintable(m)); });
        g_shop = work.path() + QStringLiteral("/shop-L.fdb");
        if (!QFile::copy(built.path, g_shop))
            throw std::runtime_error("cannot copy the shop");
        // Makes the copy readable and writable by its owner, since the save benchmarks write to
        // it.
        QFile::setPermissions(g_shop, QFile::ReadOwner | QFile::WriteOwner);
        chooseRows();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_pricing: %s\n", e.what());
        return 1;
    }

    // Every benchmark reports only its aggregates, in wall time and milliseconds. printSummary
    // reads its medians by the names given in this list.
    const int reps = g_quick ? 3 : 9;
    const double minTime = g_quick ? 0.05 : 0.3;
    for (const auto &[name, fn] : std::initializer_list<std::pair<const char *, void (*)(benchmark::State &)>>{
             {"list_first/ours", ListFirstOurs},
             {"list_first/floor", ListFirstFloor},
             {"list_window/ours", ListWindowOurs},
             {"resort/ours", ResortOurs},
             {"resort/floor", ResortFloor},
             {"load/ours", LoadOurs},
             {"load/floor", LoadFloor},
             {"save/ours", SaveOurs},
             {"save/floor", SaveFloor}})
        benchmark::RegisterBenchmark(name, fn)
            ->Repetitions(reps)
            ->ReportAggregatesOnly(true)
            ->UseRealTime()
            ->MinTime(minTime)
            ->Unit(benchmark::kMillisecond);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
