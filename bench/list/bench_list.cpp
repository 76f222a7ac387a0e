// The list model of every list window on the large shop: a year of ticket
// lines (FDET_CS with the ticket's date and the article's designation, six
// columns, 1 000 000 rows), next to the same SQL through bare fbclient in a
// read-only, read-committed transaction like the list's.
//   - first screenful: a new list (its reading transaction, the statement,
//     the first 50 rows through the item model, each cell's text as a view
//     paints it); floor: prepare, execute, 50 fetches;
//   - the whole year: every row fetched into the list's compact rows; floor:
//     execute and fetch every row;
//   - memory per row held, from the rows' own count and from the allocator.
// Before measuring it checks, on the same shop, that the list's cursor
// outlives a commit of the sales screen on the same attachment and that a sale
// recorded by another connection meanwhile is not held back.
//
//   bench_list [--quick] [benchmark options]

#include "bare.h"
#include "report.h"
#include "shop/shop.h"

#include "checkout/sale_recorder.h"
#include "db/dm.h"
#include "db/list_model.h"
#include "global/identity.h"
#include "platform/server_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Named parameters :D1 and :D2 and no ORDER BY; the list adds its order from the sort key below,
// and floorSql appends the same order, so both sides read rows in the same sequence.
const QString kYearOfLines =
    QStringLiteral("SELECT D.ID_FACT, E.DFACT, D.ID_ART, A.DESIG, D.QTE, D.P_UNIT FROM FDET_CS D "
                   "JOIN FENT_CS E ON E.ID_FACT = D.ID_FACT JOIN FART A ON A.ID_ART = D.ID_ART "
                   "WHERE E.DFACT BETWEEN :D1 AND :D2");
// Ticket first, then line number within the ticket; shared by the list's only sort key and by the
// floor SQL.
const QString kOrder = QStringLiteral("D.ID_FACT, D.NUM");
// The list's batch size; both first-screenful benchmarks stop at, and check for, exactly this many
// rows.
constexpr int kScreenful = 50;

// Set once in main before any benchmark runs: the path of the working copy of the shop, and the
// earliest and latest ticket dates, so the date range covers every ticket.
QString g_shop;
QDate g_first, g_last;
bool g_quick = false;

// Six columns with their display formats; quantities get three decimals and amounts two, so data()
// formats each cell as a view would paint it.
std::vector<ListColumn> columns()
{
    return {{QStringLiteral("ID_FACT"), QStringLiteral("N°"), ListFormat::Integer},
            {QStringLiteral("DFACT"), QStringLiteral("Date"), ListFormat::Date},
            {QStringLiteral("ID_ART"), QStringLiteral("Article"), ListFormat::Integer},
            {QStringLiteral("DESIG"), QStringLiteral("Désignation"), ListFormat::Text},
            {QStringLiteral("QTE"), QStringLiteral("Quantité"), ListFormat::Quantity, 3},
            {QStringLiteral("P_UNIT"), QStringLiteral("P.Unitaire"), ListFormat::Amount, 2}};
}

// Builds a new query on the given attachment each call, with one sort key and ID_FACT, ID_ART as
// key columns, bound to the whole range of ticket dates. The caller owns the query and must keep
// it alive longer than any ListModel built on it.
std::unique_ptr<ListQuery> yearOfLines(fb::Connection &db)
{
    auto q = std::make_unique<ListQuery>(db, kYearOfLines, columns(),
                                         std::vector<ListSortKey>{{QStringLiteral("ticket"), kOrder}},
                                         QStringList{QStringLiteral("ID_FACT"), QStringLiteral("ID_ART")});
    q->setParameter(QStringLiteral("D1"), g_first);
    q->setParameter(QStringLiteral("D2"), g_last);
    return q;
}

// Same text as the list's query plus its ORDER BY, with the named parameters turned into
// positional ones, so the floor binds D1 as input 0 and D2 as input 1.
QByteArray floorSql()
{
    return bare::Positional(kYearOfLines + QStringLiteral(" ORDER BY ") + kOrder);
}

// Only the database path is set; every other connection setting keeps its default.
fb::ConnectParams shopParams()
{
    fb::ConnectParams p;
    p.database = g_shop;
    return p;
}

// ---- first screenful ------------------------------------------------------------------

void FirstScreenOurs(benchmark::State &state)
{
    // Attached once outside the timed loop, so each iteration measures a new list (query,
    // transaction, statement) but not the attach.
    fb::Connection db;
    db.attach(shopParams());
    for (auto _ : state) {
        auto q = yearOfLines(db);
        // The model refers to *q, which is declared first and so destroyed after the model.
        ListModel model(*q);
        model.setBatchSize(kScreenful);
        model.open();
        // An empty index means the root, so this reads a single batch of kScreenful rows.
        model.fetchMore({});
        if (model.rowCount() != kScreenful)
            state.SkipWithError("not a screenful");
        // Each cell's text is formatted here, 50 rows × 6 columns = 300 data() calls, so the
        // formatting cost counts in the time.
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
    }
}

void FirstScreenFloor(benchmark::State &state)
{
    bare::Db db(g_shop, QStringLiteral("SYSDBA"), QStringLiteral("plumtrees"), bare::Db::Kind::ReadOnly);
    const QByteArray sql = floorSql();
    for (auto _ : state) {
        // Prepared inside the loop, because the list prepares a new statement each time it opens.
        bare::Stmt q(db, sql);
        q.setDate(0, g_first);
        q.setDate(1, g_last);
        q.execute();
        int n = 0;
        // Stops at the screenful although the query matches the whole year.
        while (n < kScreenful && q.next())
            ++n;
        q.close();
        // Ending the reading transaction each time makes the next iteration start a fresh one, as
        // a newly opened list does.
        db.commit();
        if (n != kScreenful)
            state.SkipWithError("not a screenful");
    }
}

// ---- the whole year -----------------------------------------------------------------

std::size_t g_rows = 0, g_rowBytes = 0, g_heapBytes = 0;

void AllOurs(benchmark::State &state)
{
    fb::Connection db;
    db.attach(shopParams());
    for (auto _ : state) {
        // uordblks is the number of bytes glibc has handed out and not yet freed; the difference
        // taken after the fetch, while q is still alive, is what this list holds.
        const std::size_t heapBefore = mallinfo2().uordblks;
        auto q = yearOfLines(db);
        q->open();
        // Fetches in batches until a call returns 0: for 1 000 000 rows, ten full batches and then
        // an empty one.
        while (q->fetchMore(100000) > 0) {
        }
        // Overwritten on every repetition; printSummary uses the values from the last run.
        g_rows = std::size_t(q->rowCount());
        g_rowBytes = q->memoryBytes();
        g_heapBytes = mallinfo2().uordblks - heapBefore;
        state.counters["rows"] = double(g_rows);
    }
}

void AllFloor(benchmark::State &state)
{
    bare::Db db(g_shop, QStringLiteral("SYSDBA"), QStringLiteral("plumtrees"), bare::Db::Kind::ReadOnly);
    // Prepared once outside the loop, so each iteration times only execute and fetching every row.
    bare::Stmt q(db, floorSql());
    for (auto _ : state) {
        q.setDate(0, g_first);
        q.setDate(1, g_last);
        state.counters["rows"] = q.fetchAll();
        // Ends the reading transaction before the next iteration executes the statement again.
        db.commit();
    }
}

// ---- the checks ---------------------------------------------------------------------

// The list's cursor across a commit on its own attachment, and a sale recorded
// by another connection while it is open.
void checkReaders()
{
    // Two separate connections to the same shop: screen holds the open list, and otherTill records
    // a sale while the list is open.
    Identity vendor;
    vendor.idVendor = 1;
    DbConnectionValues v;
    v.path = g_shop;
    TDM screen(v, vendor);
    TDM otherTill(v, vendor);
    if (!screen.ConnectDatabase() || !otherTill.ConnectDatabase())
        throw std::runtime_error("cannot connect to the shop");
    auto q = yearOfLines(screen.connection());
    ListModel model(*q);
    model.setBatchSize(kScreenful);
    // The list reads its first screenful and then leaves its cursor open on the screen attachment.
    model.open();
    model.fetchMore({});

    // A no-op update gives the commit a write to commit on the same attachment the list's cursor
    // is reading from.
    screen.connection().execute(QStringLiteral("UPDATE T_PARAMS SET REM_TILO = REM_TILO"));
    const bool committed = screen.CommitOrRestore();

    ServerClock clock;
    // The recorder's clock starts from the other connection's server time.
    clock.start(otherTill.ServerDateTime());
    SaleRecorder recorder(otherTill, vendor, clock, QStringLiteral("C02"), LoyaltyRules{});
    SalePayment pay;
    pay.due = Money::fromUnits(200);
    // Only RecordSale is timed; the setup of the recorder is left out.
    QElapsedTimer t;
    t.start();
    const SaleOutcome sale =
        recorder.RecordSale({{1, Money::fromUnits(2), Money::fromUnits(100), Money::fromUnits(80), false}}, pay);
    const double saleMs = double(t.nsecsElapsed()) / 1e6;

    // If the commit closed the cursor, the reading stops short and the row count stays below the 1
    // 000 000 tested below.
    while (model.canFetchMore({}))
        model.fetchMore({});
    // The results are only printed; main goes on to the benchmarks whatever they show.
    std::printf("On shop L, with the list open after its first screenful:\n"
                "  a commit of the sales screen on the same attachment: %s; the list then read on to %d rows%s\n"
                "  a sale recorded meanwhile by another connection: %s in %.1f ms\n",
                committed ? "made" : "FAILED", model.rowCount(),
                model.rowCount() >= 1000000 ? " (the whole year)" : " (CURSOR LOST)",
                sale.recorded() ? "recorded" : "NOT RECORDED", saleMs);
}

// ---- report ---------------------------------------------------------------------------

void printSummary(const MedianReporter &rep)
{
    std::printf("\n==== The list model on shop L: medians, ours next to the floor (same SQL, bare fbclient) ====\n");
    std::printf("%-34s %12s %12s %8s %12s %12s %8s  %s\n", "operation", "ours wall", "floor wall", "ratio", "ours CPU",
                "floor CPU", "ratio", "target");
    const struct {
        const char *key, *title, *target;
    } ops[] = {{"first_screen", "first screenful (50 rows)", "ours < 50 ms wall"},
               {"whole_year", "all 1 000 000 lines", "wall <= 1.5x"}};
    for (const auto &op : ops) {
        // Keys must match the names registered in main; if either median is missing, that
        // operation is left out of the table.
        const auto *o = rep.find(std::string(op.key) + "/ours");
        const auto *f = rep.find(std::string(op.key) + "/floor");
        if (!o || !f)
            continue;
        const double rw = o->wallMs / f->wallMs, rc = o->cpuMs / f->cpuMs;
        // The first screenful is judged by its own wall time (< 50 ms), the whole year by its
        // ratio to the floor; for example 120 ms against 90 ms gives 1.33x, which is met.
        const bool met = std::string(op.key) == "first_screen" ? o->wallMs < 50 : rw <= 1.5;
        std::printf("%-34s %9.2f ms %9.2f ms %7.2fx %9.2f ms %9.2f ms %7.2fx  %s: %s\n", op.title, o->wallMs, f->wallMs,
                    rw, o->cpuMs, f->cpuMs, rc, op.target, met ? "met" : "MISSED");
    }
    // Bytes per row from the last whole-year run, for example 110 000 000 bytes over 1 000 000
    // rows gives 110.0, under the target of 120.
    if (g_rows > 0)
        std::printf("memory per row (6 columns, %zu rows): %.1f bytes held by the rows, %.1f bytes taken from the "
                    "allocator (target < 120)\n",
                    g_rows, double(g_rowBytes) / double(g_rows), double(g_heapBytes) / double(g_rows));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char *> args;
    // --quick is taken here and not passed on to the benchmark library's parser.
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--quick")
            g_quick = true;
        else
            args.push_back(argv[i]);
    }
    // Added after the user's options; interleaving runs the repetitions of different benchmarks in
    // a mixed order, so drift during the run affects ours and the floor alike.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave);
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());

    // Removed with its contents when main returns, along with the copy of the shop.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tilo-bench-list-XXXXXX"));
    try {
        // The built shop is copied and never used directly, so the check's commit and sale change
        // only the copy.
        const auto built = shop::EnsureShopDatabase(
            shop::ShopSize(), false, [](const QString &m) { std::fprintf(stderr, "  %s\n", qPrintable(m)); });
        g_shop = work.path() + QStringLiteral("/shop-L.fdb");
        if (!QFile::copy(built.path, g_shop))
            throw std::runtime_error("cannot copy the shop");
        // Makes the copy writable by its owner, since the check below writes to it.
        QFile::setPermissions(g_shop, QFile::ReadOwner | QFile::WriteOwner);
        {
            fb::Connection db;
            db.attach(shopParams());
            // The date bounds come from the data, so the BETWEEN covers every ticket in the shop.
            g_first = *db.value<QDate>(QStringLiteral("SELECT MIN(DFACT) FROM FENT_CS"));
            g_last = *db.value<QDate>(QStringLiteral("SELECT MAX(DFACT) FROM FENT_CS"));
        }
        // Runs before any benchmark, so the benchmarks read a shop that already holds the sale
        // recorded by the check.
        checkReaders();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_list: %s\n", e.what());
        return 1;
    }

    const int reps = g_quick ? 3 : 9;
    benchmark::RegisterBenchmark("first_screen/ours", FirstScreenOurs)
        ->Repetitions(reps)
        ->MinTime(g_quick ? 0.05 : 0.3)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("first_screen/floor", FirstScreenFloor)
        ->Repetitions(reps)
        ->MinTime(g_quick ? 0.05 : 0.3)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    // One full read per repetition; the median across repetitions is what the report uses.
    benchmark::RegisterBenchmark("whole_year/ours", AllOurs)
        ->Iterations(1)
        ->Repetitions(g_quick ? 3 : 5)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("whole_year/floor", AllFloor)
        ->Iterations(1)
        ->Repetitions(g_quick ? 3 : 5)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    // Collects the aggregates that printSummary reads by benchmark name.
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
