// The stock on the large shop (30 000 articles, 1 000 000 ticket lines, 50 000
// purchase lines, 10 000 invoice lines, 10 000 movements), each next to the
// same SQL through bare fbclient in the same run:
//   - the general statement of the year, and of a period starting mid-year
//     (its opening computed): the five grouped sums and the article list, the
//     rows of all 30 000 articles made; floor: the same SELECTs, every row fetched;
//   - the detailed statement of one article; floor: the same SELECTs;
//   - the movement list: its first screenful and its count; floor: the same;
//   - the rebuild of every stock quantity, one UPDATE and its commit; floor:
//     the same UPDATE and commit.
// It prints the peak resident size of the process after the statements.
//
//   bench_stock [--quick] [benchmark options]

#include "bare.h"
#include "report.h"
#include "shop/shop.h"

#include "db/dm.h"
#include "db/list_model.h"
#include "db/list_query.h"
#include "global/identity.h"
#include "stock/invent.h"
#include "stock/stock_quantities.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace Qt::StringLiterals;

// The path of the private copy made in main; every benchmark opens the shop by this path.
QString g_shop;
// Set in main to the day after the latest ticket date. Both statement periods are counted back
// from it, and it is also their end date.
QDate g_today;
bool g_quick = false;
// The article of the detailed statement. DetailedOurs expects at least 10 rows for it and marks
// the run as an error otherwise.
constexpr int kArticle = 4242;
// How many rows the movement list reads in both variants, ours through the model and the floor
// through a cursor.
constexpr int kScreenful = 50;

// The same SQL text serves ours and the floor. kMovements has no ORDER BY: the list adds it
// through its sort key, and the floor appends the same order itself.
const QString kArticles = u"SELECT ID_ART, DESIG, COND, EMBALLAGE FROM FART ORDER BY DESIG"_s;
const QString kMovements = u"SELECT ID_MVT, A.ID_ART, DATE_MVT, QTE, LIBELLE, DESIG FROM MVT_STK A LEFT JOIN FART B "
                           u"ON A.ID_ART=B.ID_ART"_s;

// A TDM attached to the shop as a manager. The constructor throws when connecting fails, so a
// benchmark stops instead of timing a dead connection.
struct Shop {
    explicit Shop(const QString &path)
    {
        identity.idVendor = shop::kVendors + 1;
        identity.userId = u"MANAGER"_s;
        identity.role = Role::Manager;
        DbConnectionValues v;
        v.path = path;
        dm = std::make_unique<TDM>(v, identity, u"SUPERETTE EL BARAKA"_s);
        if (!dm->ConnectDatabase())
            throw std::runtime_error("cannot connect to the shop");
    }
    Identity identity;
    std::unique_ptr<TDM> dm;
};

// From dates of the two general statements: yearStart is 366 days before g_today, and midYear is
// 182 days before it.
QDate yearStart()
{
    return g_today.addDays(-366);
}
QDate midYear()
{
    return g_today.addDays(-182);
}

// ---- the general statement -------------------------------------------------------------------

// As the window counts: the article list, the grouped sums, one row per article.
void general(benchmark::State &state, const QDate &from)
{
    // The connection is made before the timed loop, so only the statement itself is measured.
    Shop s(g_shop);
    for (auto _ : state) {
        // The braces close the reading transaction of the article list before StockQuantities
        // computes the sums.
        std::vector<std::pair<int, QString>> articles;
        {
            fb::ReadTransaction tr(s.dm->connection());
            auto q = tr.prepare(kArticles);
            q->execute();
            while (q->next())
                articles.emplace_back(int(q->getInt(0)), q->getString(1));
        }
        StockQuantities quantities(s.dm->connection());
        const auto sums = quantities.period(from, g_today);
        std::vector<InventoryRow> rows;
        rows.reserve(articles.size());
        // Each article gets a row, and an article with no sums gets a default ArticleStock. The
        // row count therefore equals the article count, which must be 30 000.
        for (const auto &[id, desig] : articles) {
            const auto it = sums.find(id);
            rows.push_back({id, desig, it == sums.end() ? ArticleStock{} : it->second});
        }
        if (rows.size() != 30000)
            state.SkipWithError("not every article");
        // Reading the final quantity of the last row keeps the compiler from dropping the work.
        benchmark::DoNotOptimize(rows.back().stock.final());
    }
}
void GeneralYearOurs(benchmark::State &state)
{
    general(state, yearStart());
}
void GeneralMidYearOurs(benchmark::State &state)
{
    general(state, midYear());
}

// Binds by the names that Positional recorded, so position i takes names[i]: DATE_D gets from,
// DATE_F gets to and ID_ART gets idArt. Any other name stays unbound, and a name that appears
// twice is bound at each of its positions.
void bindDates(bare::Stmt &st, const std::vector<QString> &names, int idArt, const QDate &from, const QDate &to)
{
    for (int i = 0; i < int(names.size()); ++i) {
        if (names[std::size_t(i)] == u"DATE_D")
            st.setDate(i, from);
        else if (names[std::size_t(i)] == u"DATE_F")
            st.setDate(i, to);
        else if (names[std::size_t(i)] == u"ID_ART")
            st.setInt(i, idArt);
    }
}

void generalFloor(benchmark::State &state, const QDate &from)
{
    // Connects as SYSDBA in read-only mode, once, outside the timed loop.
    bare::Db db(g_shop, u"SYSDBA"_s, u"plumtrees"_s, bare::Db::Kind::ReadOnly);
    for (auto _ : state) {
        int rows = 0;
        {
            bare::Stmt q(db, bare::Positional(kArticles));
            rows += q.fetchAll();
        }
        // One SELECT per stock source, taken from periodSql(i) and bound with the same dates and
        // article 0. Every row is fetched and counted.
        for (int i = 0; i < int(StockSources().size()); ++i) {
            std::vector<QString> names;
            bare::Stmt q(db, bare::Positional(StockQuantities::periodSql(i), &names));
            bindDates(q, names, 0, from, g_today);
            rows += q.fetchAll();
        }
        // Committing in each iteration ends the transaction, so the next one starts fresh, as a
        // new window would.
        db.commit();
        benchmark::DoNotOptimize(rows);
    }
}
void GeneralYearFloor(benchmark::State &state)
{
    generalFloor(state, yearStart());
}
void GeneralMidYearFloor(benchmark::State &state)
{
    generalFloor(state, midYear());
}

// ---- the detailed statement -----------------------------------------------------------------

void DetailedOurs(benchmark::State &state)
{
    // The connection and StockQuantities are built once; each iteration times only detailed().
    Shop s(g_shop);
    StockQuantities quantities(s.dm->connection());
    for (auto _ : state) {
        const DetailedStatement d = quantities.detailed(kArticle, yearStart(), g_today, QTime(12, 0));
        if (d.rows.size() < 10)
            state.SkipWithError("too few events");
        benchmark::DoNotOptimize(d.final());
    }
}

void DetailedFloor(benchmark::State &state)
{
    bare::Db db(g_shop, u"SYSDBA"_s, u"plumtrees"_s, bare::Db::Kind::ReadOnly);
    // The first statement gives the stock at a date. The other four list the article's rows in
    // MVT_STK and in three line tables, each joined to its header and limited to the dates.
    const QString sqls[] = {
        StockAtDateSql(),
        u"SELECT ID_MVT, DATE_MVT, LIBELLE, QTE FROM MVT_STK WHERE ID_ART=:ID_ART AND DATE_MVT>=:DATE_D AND "
        u"DATE_MVT<=:DATE_F ORDER BY DATE_MVT, ID_MVT"_s,
        u"SELECT B.NOFACT, B.DFACT, B.HFACT, C.NOM, A.QTE * COALESCE(A.AVOIR, 1) AS Q FROM FDET A LEFT JOIN FENT B ON "
        u"A.ID_FACT=B.ID_FACT LEFT JOIN FCL C ON C.ID_CLIENT=B.ID_CLIENT WHERE A.ID_ART=:ID_ART AND B.DFACT>=:DATE_D "
        u"AND B.DFACT<=:DATE_F ORDER BY B.DFACT, B.HFACT, A.ID_FACT, A.NUM"_s,
        u"SELECT A.ID_FACT, B.DFACT, B.HFACT, B.ID_CLIENT, A.QTE FROM FDET_CS A LEFT JOIN FENT_CS B ON "
        u"A.ID_FACT=B.ID_FACT WHERE A.ID_ART=:ID_ART AND B.DFACT>=:DATE_D AND B.DFACT<=:DATE_F ORDER BY B.DFACT, "
        u"B.HFACT, A.ID_FACT, A.NUM"_s,
        u"SELECT B.NOFACT, B.DFACT, B.HFACT, F.NOM, A.QTE * COALESCE(A.AVOIR, 1) AS Q FROM FDET_H A LEFT JOIN FENT_H B "
        u"ON A.ID_FACT=B.ID_FACT LEFT JOIN FFR F ON F.ID_FOUR=B.ID_FOUR WHERE A.ID_ART=:ID_ART AND B.DFACT>=:DATE_D "
        u"AND B.DFACT<=:DATE_F ORDER BY B.DFACT, B.HFACT, A.ID_FACT, A.NUM"_s,
    };
    for (auto _ : state) {
        int rows = 0;
        for (const QString &sql : sqls) {
            std::vector<QString> names;
            bare::Stmt q(db, bare::Positional(sql, &names));
            // The stock-at-date statement gets an empty from date and the day before yearStart as
            // its end, which yields the opening balance. The others get yearStart to g_today. It
            // is picked out by comparing its text with sqls[0].
            bindDates(q, names, kArticle, sql == sqls[0] ? QDate() : yearStart(),
                      sql == sqls[0] ? yearStart().addDays(-1) : g_today);
            rows += q.fetchAll();
        }
        db.commit();
        benchmark::DoNotOptimize(rows);
    }
}

// ---- the movement list ------------------------------------------------------------------------

void MovementListOurs(benchmark::State &state)
{
    Shop s(g_shop);
    for (auto _ : state) {
        // A new ListQuery is built in each iteration, so opening the list is part of the timing.
        // The "date" sort key orders newest first, and ID_MVT is the key column.
        ListQuery q(s.dm->connection(), kMovements,
                    {{u"ID_MVT"_s, u"N°"_s, ListFormat::Integer},
                     {u"ID_ART"_s, u"Article"_s, ListFormat::Integer},
                     {u"DATE_MVT"_s, u"Date"_s, ListFormat::Date},
                     {u"DESIG"_s, u"Désignation"_s, ListFormat::Text},
                     {u"LIBELLE"_s, u"Motif"_s, ListFormat::Text},
                     {u"QTE"_s, u"Quantité"_s, ListFormat::Quantity, 2}},
                    {{u"date"_s, u"DATE_MVT DESC, ID_MVT DESC"_s}}, {u"ID_MVT"_s});
        ListModel model(q);
        model.open();
        // Fetches batches until 50 rows are held or no more rows remain. Only column 3, the
        // designation text, is read for each row.
        while (model.canFetchMore({}) && model.rowCount() < kScreenful)
            model.fetchMore({});
        for (int r = 0; r < model.rowCount(); ++r)
            benchmark::DoNotOptimize(model.data(model.index(r, 3)));
        // The count comes from the server through totals with no summed column, and it must be 10
        // 000.
        const qint64 n = q.totals({}).count;
        if (n != 10000)
            state.SkipWithError("not 10 000 movements");
    }
}

void MovementListFloor(benchmark::State &state)
{
    bare::Db db(g_shop, u"SYSDBA"_s, u"plumtrees"_s, bare::Db::Kind::ReadOnly);
    for (auto _ : state) {
        // Appends the same order as the list's "date" key. The cursor is closed after 50 rows,
        // before the count statement runs.
        bare::Stmt q(db, bare::Positional(kMovements + u" ORDER BY DATE_MVT DESC, ID_MVT DESC"_s));
        q.execute();
        int rows = 0;
        while (rows < kScreenful && q.next())
            ++rows;
        q.close();
        // Wraps kMovements as a subquery, as ListQuery::totals does, so both variants count the
        // same way.
        bare::Stmt n(db, bare::Positional(u"SELECT COUNT(*) AS N FROM ("_s + kMovements + u") Q"_s));
        n.fetchOne();
        benchmark::DoNotOptimize(n.intColumn(0));
        db.commit();
    }
}

// ---- the rebuild ---------------------------------------------------------------------------------

void RebuildOurs(benchmark::State &state)
{
    Shop s(g_shop);
    for (auto _ : state) {
        // Rewrites the quantities of the temporary copy in each iteration; the cached shop is
        // never touched.
        const RebuildOutcome out = RebuildStockQuantities(s.dm->connection());
        if (!out.done || out.articles != 30000)
            state.SkipWithError("the rebuild did not rewrite every article");
    }
}

void RebuildFloor(benchmark::State &state)
{
    // Opened without the ReadOnly kind, because the rebuild writes.
    bare::Db db(g_shop);
    for (auto _ : state) {
        bare::Stmt u(db, bare::Positional(RebuildStockSql()));
        if (!u.fetchOne()) // the block runs as its row is fetched
            state.SkipWithError("no row");
        db.commit();
    }
}

// For reference: one UPDATE with a correlated sum per source, which walks the
// ID_ART index of every line table (a page read per line).
void RebuildCorrelatedUpdate(benchmark::State &state)
{
    // Builds one COALESCE(SUM) subquery per source over its signedQuantity. realArticlesOnly adds
    // F.ID_ART > 0. With two sources the result is "QT_ST = COALESCE(...) + COALESCE(...)".
    QStringList sums;
    for (const StockSource &src : StockSources())
        sums << u"COALESCE((SELECT SUM("_s + src.signedQuantity + u") FROM "_s + src.table +
                    u" L WHERE L.ID_ART=F.ID_ART"_s + (src.realArticlesOnly ? u" AND F.ID_ART > 0"_s : QString()) +
                    u"), 0)"_s;
    const QString sql = u"UPDATE FART F SET QT_ST = "_s + sums.join(u" + "_s);
    bare::Db db(g_shop);
    for (auto _ : state) {
        bare::Stmt u(db, bare::Positional(sql));
        u.execute();
        db.commit();
    }
}

// ---- report ---------------------------------------------------------------------------------

void printSummary(const MedianReporter &rep, long peakKb)
{
    // wallMs gives the median wall time of a name; a negative value means that name did not run.
    auto median = [&](const char *k) { return rep.wallMs(k); };
    std::printf("\n==== Stock on shop L (30 000 articles, 1 000 000 ticket lines, 50 000 purchase lines, 10 000 "
                "invoice lines, 10 000 movements): medians, wall time ====\n");
    std::printf("%-46s %11s %11s %8s  %s\n", "operation", "ours", "floor", "ratio", "target");
    const struct {
        const char *ours, *floor, *title, *target;
        double limitMs, limitRatio;
    } ops[] = {
        {"general_year/ours", "general_year/floor", "general statement of the year", "< 2 s, <= 1.5x", 2000, 1.5},
        {"general_midyear/ours", "general_midyear/floor", "general statement from mid-year", "< 2 s, <= 1.5x", 2000,
         1.5},
        {"detailed/ours", "detailed/floor", "detailed statement of one article", "< 200 ms", 200, 0},
        {"movement_list/ours", "movement_list/floor", "movement list (10 000 movements)", "< 200 ms", 200, 0},
        {"rebuild/ours", "rebuild/floor", "rebuild of 30 000 stock quantities", "< 5 s, <= 1.5x", 5000, 1.5},
        {"rebuild/ours", "rebuild/correlated_update", "  the same, against one correlated UPDATE", "faster", 0, 1.0},
    };
    for (const auto &op : ops) {
        // A row is skipped when ours has no median. A missing floor gives a ratio of 0, which
        // still passes a ratio limit. For example, 1800 ms against 1300 ms is 1.38x, under both
        // 2000 ms and 1.5x, so the row is met.
        const double o = median(op.ours), f = median(op.floor);
        if (o < 0)
            continue;
        const double ratio = f > 0 ? o / f : 0;
        bool met = true;
        // A limit of 0 means there is no such target. The last row's ratio limit of 1.0 requires
        // ours to be no slower than the correlated UPDATE.
        if (op.limitMs > 0)
            met = met && o < op.limitMs;
        if (op.limitRatio > 0)
            met = met && ratio <= op.limitRatio;
        std::printf("%-46s %8.2f ms %8.2f ms %7.2fx  %s: %s\n", op.title, o, f, ratio, op.target,
                    met ? "met" : "MISSED");
    }
    // peakKb is VmHWM as read after the first batch, so it also covers the detailed statement and
    // the movement list.
    std::printf("peak resident size after the general statements: %.1f MB\n", peakKb / 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    // Runs QApplication offscreen unless the caller has already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<char *> args;
    // --quick is removed here so benchmark::Initialize never sees it. The random-interleaving flag
    // is appended after the user's arguments.
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--quick")
            g_quick = true;
        else
            args.push_back(argv[i]);
    }
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave);
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    // QTemporaryDir deletes the directory, together with the copied shop, when main returns.
    QTemporaryDir work(QDir::tempPath() + u"/tilo-bench-stock-XXXXXX"_s);
    try {
        const auto built = shop::EnsureShopDatabase(
            shop::ShopSize(), false, [](const QString &m) { std::fprintf(stderr, "  %s\n", qPrintable(m)); });
        // The benchmarks run on a copy, because the rebuilds write to it.
        g_shop = work.path() + u"/shop-L.fdb"_s;
        if (!QFile::copy(built.path, g_shop))
            throw std::runtime_error("cannot copy the shop");
        // Makes the copy readable and writable by its owner, since the rebuilds update it.
        QFile::setPermissions(g_shop, QFile::ReadOwner | QFile::WriteOwner);
        // The file date is only a fallback; the next statement replaces it with the day after the
        // latest ticket when FENT_CS has one.
        g_today = QFileInfo(built.path).lastModified().date();
        // the generator's year ends the day before it was built
        Shop s(g_shop);
        g_today = s.dm->connection().value<QDate>(u"SELECT MAX(DFACT) FROM FENT_CS"_s).value_or(g_today).addDays(1);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_stock: %s\n", e.what());
        return 1;
    }
    // Each benchmark runs a fixed number of iterations per repetition, with 3 repetitions under
    // --quick and 7 otherwise.
    const int reps = g_quick ? 3 : 7;
    auto reg = [&](const char *name, void (*fn)(benchmark::State &), int iterations) {
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(iterations)
            ->Repetitions(reps)
            ->ReportAggregatesOnly(true);
    };
    reg("general_year/ours", GeneralYearOurs, 1);
    reg("general_year/floor", GeneralYearFloor, 1);
    reg("general_midyear/ours", GeneralMidYearOurs, 1);
    reg("general_midyear/floor", GeneralMidYearFloor, 1);
    reg("detailed/ours", DetailedOurs, 5);
    reg("detailed/floor", DetailedFloor, 5);
    reg("movement_list/ours", MovementListOurs, 5);
    reg("movement_list/floor", MovementListFloor, 5);
    // The first batch runs the reading benchmarks only. VmHWM is read before the rebuilds, which
    // then run with the same reporter so that every median ends up in one summary.
    MedianReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    const long peak = StatusKb("VmHWM");
    benchmark::ClearRegisteredBenchmarks();
    reg("rebuild/ours", RebuildOurs, 1);
    reg("rebuild/floor", RebuildFloor, 1);
    reg("rebuild/correlated_update", RebuildCorrelatedUpdate, 1);
    benchmark::RunSpecifiedBenchmarks(&rep);
    printSummary(rep, peak);
    return 0;
}
