// The till recap and its printouts on the large shop (about 140 000 tickets
// over a year, three vendors), each next to the same SQL through bare
// fbclient in a read-only, read-committed transaction, in the same run:
//   - the recap of a whole year for one vendor as "Afficher la récap" reads
//     it: a new list (its reading transaction, the statement), the total by
//     the server, the first screenful through the item model and its texts;
//     floor: the list SELECT and the total SELECT prepared, run, 50 rows and
//     the total fetched;
//   - that whole list fetched into the list's compact rows; floor: every row;
//   - the takings summary (TOT_CA) and the hourly takings of the histogram
//     over a year, all vendors; floor: the same SELECT;
//   - the A4 recap of a month, all vendors, from the query to its first page
//     in the preview window (floor, for reference: its rows fetched);
//   - the A4 recap of the whole year, all vendors (some 3 000 pages): time,
//     pages and the peak of resident memory while it renders.
//
//   bench_takings [--quick] [benchmark options]

#include "bare.h"
#include "report.h"
#include "shop/shop.h"

#include "db/list_model.h"
#include "global/ini_file.h"
#include "report/preview.h"
#include "takings/recap_period.h"
#include "takings/recap_reports.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// The model's batch size and the number of rows the floor reads, so one fetchMore gives exactly
// one screenful.
constexpr int kScreenful = 50;

// The first and last ticket dates, set in main; yearOf spans them.
QString g_shop;
QDate g_first, g_last;
bool g_quick = false;

// Only the database path is set; every other field keeps its default.
fb::ConnectParams shopParams()
{
    fb::ConnectParams p;
    p.database = g_shop;
    return p;
}

// The whole ticket range for one vendor. The all-vendor cases pass -1.
RecapPeriod yearOf(int vendor)
{
    RecapPeriod p;
    p.dateD = g_first;
    p.dateF = g_last;
    p.idVendor = vendor;
    return p;
}

// Starts the day after the same date one month before g_last, so the period ends at g_last and
// covers one month.
RecapPeriod lastMonth()
{
    RecapPeriod p = yearOf(-1);
    p.dateD = g_last.addMonths(-1).addDays(1);
    return p;
}

// Takes p by value and returns the copy with daysOnly set.
RecapPeriod daysOnly(RecapPeriod p)
{
    p.daysOnly = true;
    return p;
}

// The columns the recap window shows: field, header and format.
std::vector<ListColumn> recapColumns()
{
    return {{QStringLiteral("ID_FACT"), QStringLiteral("N° Ticket"), ListFormat::Integer},
            {QStringLiteral("DFACT"), QStringLiteral("Date"), ListFormat::Date},
            {QStringLiteral("HFACT"), QStringLiteral("Heure"), ListFormat::Time},
            {QStringLiteral("MT_ESP"), QStringLiteral("Espèces"), ListFormat::Amount, 2},
            {QStringLiteral("MT_CHQ"), QStringLiteral("Chèque"), ListFormat::Amount, 2},
            {QStringLiteral("MT_REM"), QStringLiteral("Remise"), ListFormat::Amount, 2},
            {QStringLiteral("TOTAL"), QStringLiteral("Montant "), ListFormat::Amount, 2}};
}

// The list of the recap window, as "Afficher la récap" builds it.
std::unique_ptr<ListQuery> recapList(fb::Connection &db, const RecapPeriod &p)
{
    // Sorted by the "recap" key with kRecapOrder and keyed on ID_FACT. Every parameter of the
    // period is set by its name.
    auto q = std::make_unique<ListQuery>(db, RecapListSql(p), recapColumns(),
                                         std::vector<ListSortKey>{{QStringLiteral("recap"), kRecapOrder}},
                                         QStringList{QStringLiteral("ID_FACT")});
    for (const fb::Param &prm : p.params())
        q->setParameter(prm.name, prm.value);
    return q;
}

// A bare statement of the same SQL, its parameters bound by name.
std::unique_ptr<bare::Stmt> floorStmt(bare::Db &db, const QString &sql, const RecapPeriod &p)
{
    std::vector<QString> names;
    auto st = std::make_unique<bare::Stmt>(db, bare::Positional(sql, &names));
    for (size_t i = 0; i < names.size(); ++i) {
        const QString &n = names[i];
        if (n == u"DATED")
            st->setDate(int(i), p.dateD);
        else if (n == u"DATEF")
            st->setDate(int(i), p.dateF);
        else if (n == u"TIMED")
            st->setTime(int(i), p.timeD);
        else if (n == u"TIMEF")
            st->setTime(int(i), p.timeF);
        else if (n == u"ID_VENDOR")
            st->setInt(int(i), p.idVendor);
    }
    return st;
}

// Appends the same order as the list's "recap" sort key, so both variants read the same first
// rows.
QString listSql(const RecapPeriod &p)
{
    return RecapListSql(p) + QStringLiteral(" ORDER BY ") + kRecapOrder;
}
// The total as ListQuery::totals asks the server for it.
QString totalSql(const RecapPeriod &p)
{
    return QStringLiteral("SELECT COUNT(*) AS N, SUM(Q.TOTAL) AS S0 FROM (") + RecapListSql(p) + QStringLiteral(") Q");
}

// A function-local static: opened read-only on the first call and shared by every floor benchmark.
// Each benchmark commits to end its transaction.
bare::Db &floorDb()
{
    static bare::Db db(g_shop, QStringLiteral("SYSDBA"), QStringLiteral("plumtrees"), bare::Db::Kind::ReadOnly);
    return db;
}
// A function-local static, attached on first use or again after a detach. main detaches it before
// returning.
fb::Connection &ourDb()
{
    static fb::Connection db;
    if (!db.isAttached())
        db.attach(shopParams());
    return db;
}

// ---- the recap of a year for one vendor ----------------------------------------------

void RecapYearOurs(benchmark::State &state)
{
    const RecapPeriod p = yearOf(1);
    for (auto _ : state) {
        // The query and the model are built in each iteration, so their statement and transaction
        // are timed. The totals of TOTAL are requested before the first batch is fetched.
        auto q = recapList(ourDb(), p);
        ListModel model(*q);
        model.setBatchSize(kScreenful);
        model.open();
        const ListQuery::Totals t = q->totals({QStringLiteral("TOTAL")});
        model.fetchMore({});
        if (model.rowCount() != kScreenful || t.count == 0)
            state.SkipWithError("not a screenful");
        // Every cell's text is read, so formatting is part of the timing.
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
        state.counters["tickets"] = double(t.count);
    }
}

void RecapYearFloor(benchmark::State &state)
{
    const RecapPeriod p = yearOf(1);
    for (auto _ : state) {
        // Runs the list, reads 50 rows and closes the cursor, then fetches the total row. Either
        // one failing marks an error.
        auto list = floorStmt(floorDb(), listSql(p), p);
        list->execute();
        int n = 0;
        while (n < kScreenful && list->next())
            ++n;
        list->close();
        auto total = floorStmt(floorDb(), totalSql(p), p);
        if (!total->fetchOne() || n != kScreenful)
            state.SkipWithError("not a screenful");
        floorDb().commit();
    }
}

void RecapYearAllRowsOurs(benchmark::State &state)
{
    const RecapPeriod p = yearOf(1);
    for (auto _ : state) {
        auto q = recapList(ourDb(), p);
        q->open();
        // Fetches in chunks of 100 000 until a fetch returns none. std::max keeps bytes/row
        // defined when no row came back.
        while (q->fetchMore(100000) > 0) {
        }
        state.counters["rows"] = q->rowCount();
        state.counters["bytes/row"] = double(q->memoryBytes()) / std::max(1, q->rowCount());
    }
}

void RecapYearAllRowsFloor(benchmark::State &state)
{
    const RecapPeriod p = yearOf(1);
    // The statement is built before the timed loop, so its preparation is not measured.
    auto list = floorStmt(floorDb(), listSql(p), p);
    for (auto _ : state) {
        state.counters["rows"] = list->fetchAll();
        floorDb().commit();
    }
}

// ---- the takings summary and the histogram over a year --------------------------------------

void TakingsYearOurs(benchmark::State &state)
{
    for (auto _ : state) {
        // The form gets the all-vendor year, an empty string and a default ShopIdentity; load runs
        // its queries.
        TfrmRptCA_Vd form(RecapPrintValues{yearOf(-1), QString(), ShopIdentity{}});
        form.load(ourDb());
    }
}

void TakingsYearFloor(benchmark::State &state)
{
    const RecapPeriod p = yearOf(-1);
    for (auto _ : state) {
        auto st = floorStmt(floorDb(), RecapTakingsSql(p), p);
        if (!st->fetchOne())
            state.SkipWithError("no total");
        floorDb().commit();
    }
}

void HistogramYearOurs(benchmark::State &state)
{
    for (auto _ : state) {
        // The histogram asks for daysOnly over the all-vendor year.
        const HourlyTakings t = LoadHourlyTakings(ourDb(), daysOnly(yearOf(-1)));
        state.counters["tickets"] = double(t.totalCount());
    }
}

void HistogramYearFloor(benchmark::State &state)
{
    const RecapPeriod p = daysOnly(yearOf(-1));
    for (auto _ : state) {
        auto st = floorStmt(floorDb(), HourlyTakingsSql(p), p);
        state.counters["hours"] = st->fetchAll();
        floorDb().commit();
    }
}

// ---- the A4 recap of a month in the preview ----------------------------------------------

void MonthPreviewOurs(benchmark::State &state)
{
    // Each iteration shows a 900 by 1000 preview and sets the rendered recap. processEvents runs
    // one pass of events to paint the first page, and the page count is then recorded.
    IniFile ini;
    const RecapPrintValues values{lastMonth(), QString(), ShopIdentity{}};
    for (auto _ : state) {
        TfrmPreview preview(ini);
        preview.resize(900, 1000);
        preview.show();
        preview.setDocument(RenderRecapPrintout(ourDb(), RecapPrintout::Recap, values));
        QApplication::processEvents(); // the first page painted
        state.counters["pages"] = preview.document().pageCount();
        preview.close();
    }
}

void MonthPreviewFloor(benchmark::State &state)
{
    const RecapPeriod p = lastMonth();
    for (auto _ : state) {
        auto st = floorStmt(floorDb(), RecapTicketsSql(p), p);
        state.counters["rows"] = st->fetchAll();
        floorDb().commit();
    }
}

// ---- the year on paper: time and memory -------------------------------------------------------

struct YearRender {
    double seconds = 0;
    int pages = 0;
    int tickets = 0;
    long rssBeforeKb = 0, peakKb = 0;
    std::size_t rowBytes = 0;
};

YearRender renderYear()
{
    YearRender r;
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5"; // the peak of resident memory starts again from now
    }
    // Read after the peak is reset, so peakKb minus this value is what the render added.
    r.rssBeforeKb = StatusKb("VmRSS");
    QElapsedTimer t;
    // The timing covers constructing the form, loading it and running it.
    t.start();
    TfrmRptRecap_Caisse form(RecapPrintValues{yearOf(-1), QString(), ShopIdentity{}});
    form.load(ourDb());
    const ReportDocument doc = form.run();
    r.seconds = double(t.nsecsElapsed()) / 1e9;
    r.pages = doc.pageCount();
    r.tickets = form.tickets().rowCount();
    // Read while the form still holds its rows, so this is the memory of the whole year's tickets.
    r.rowBytes = form.tickets().memoryBytes();
    r.peakKb = StatusKb("VmHWM");
    return r;
}

// ---- report ---------------------------------------------------------------------------

void printSummary(const MedianReporter &rep, const std::vector<YearRender> &years)
{
    std::printf("\n==== The till recap on shop L: medians, ours next to the floor (same SQL, bare fbclient) ====\n");
    std::printf("%-44s %12s %12s %8s  %s\n", "operation", "ours wall", "floor wall", "ratio", "target");
    const struct {
        const char *key, *title;
        double underMs, ratio; // 0: no such target
    } ops[] = {{"recap_year_vendor", "recap, a year of one vendor: total + screen", 1000, 1.5},
               {"recap_year_vendor_all_rows", "  its whole list fetched", 0, 1.5},
               {"takings_year", "takings summary, a year", 1000, 1.5},
               {"histogram_year", "hourly takings (histogram), a year", 1000, 1.5},
               {"month_a4_preview", "A4 recap of a month in the preview", 2000, 0}};
    for (const auto &op : ops) {
        const auto *o = rep.find(std::string(op.key) + "/ours");
        const auto *f = rep.find(std::string(op.key) + "/floor");
        if (!o || !f)
            continue;
        const double ratio = o->wallMs / f->wallMs;
        bool met = true;
        std::string target;
        // Builds the target text as it checks the limits. The ratio text always reads 1.5x, which
        // is the ratio limit of every row that has one. A row without a ratio limit notes that its
        // floor only fetches rows.
        if (op.underMs > 0) {
            met = met && o->wallMs < op.underMs;
            target += "< " + std::to_string(int(op.underMs)) + " ms";
        }
        if (op.ratio > 0) {
            met = met && ratio <= op.ratio;
            target += (target.empty() ? "" : ", ") + std::string("<= 1.5x");
        } else {
            target += " (floor: its rows fetched)";
        }
        std::printf("%-44s %9.2f ms %9.2f ms %7.2fx  %s: %s\n", op.title, o->wallMs, f->wallMs, ratio, target.c_str(),
                    met ? "met" : "MISSED");
    }
    if (!years.empty()) {
        // The median by time comes from a sorted copy: with 3 runs it is index 1, with 1 run index
        // 0. Memory instead reports the run with the highest peak, together with its own starting
        // size.
        std::vector<YearRender> sorted = years;
        std::sort(sorted.begin(), sorted.end(), [](auto &a, auto &b) { return a.seconds < b.seconds; });
        const YearRender &m = sorted[sorted.size() / 2];
        const YearRender &worst =
            *std::max_element(years.begin(), years.end(), [](auto &a, auto &b) { return a.peakKb < b.peakKb; });
        std::printf("A4 recap of the year, all vendors: %d tickets, %d pages, median %.2f s over %zu runs; "
                    "peak resident memory %.0f MB (the run began at %.0f MB; target < 1 024 MB: %s); rows held "
                    "%.1f MB (%.0f bytes a ticket)\n",
                    m.tickets, m.pages, m.seconds, years.size(), double(worst.peakKb) / 1024,
                    double(worst.rssBeforeKb) / 1024, worst.peakKb < 1024 * 1024 ? "met" : "MISSED",
                    double(m.rowBytes) / 1048576, double(m.rowBytes) / std::max(1, m.tickets));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Runs QApplication offscreen unless the caller has already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<char *> args;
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
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tilo-bench-takings-XXXXXX"));
    std::vector<YearRender> years;
    try {
        const auto built = shop::EnsureShopDatabase(
            shop::ShopSize(), false, [](const QString &m) { std::fprintf(stderr, "  %s\n", qPrintable(m)); });
        g_shop = work.path() + QStringLiteral("/shop-L.fdb");
        if (!QFile::copy(built.path, g_shop))
            throw std::runtime_error("cannot copy the shop");
        QFile::setPermissions(g_shop, QFile::ReadOwner | QFile::WriteOwner);
        // Every period is bounded by these dates. The commit ends the transaction of these two
        // reads.
        g_first = *ourDb().value<QDate>(QStringLiteral("SELECT MIN(DFACT) FROM FENT_CS"));
        g_last = *ourDb().value<QDate>(QStringLiteral("SELECT MAX(DFACT) FROM FENT_CS"));
        ourDb().commit();
        // the year first, while the process holds little
        for (int i = 0, runs = g_quick ? 1 : 3; i < runs; ++i)
            years.push_back(renderYear());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_takings: %s\n", e.what());
        return 1;
    }

    // A case marked once runs a single iteration per repetition. The others repeat for at least
    // minTime seconds each.
    const int reps = g_quick ? 3 : 9;
    const double minTime = g_quick ? 0.05 : 0.3;
    const struct {
        const char *name;
        void (*fn)(benchmark::State &);
        bool once;
    } cases[] = {{"recap_year_vendor/ours", RecapYearOurs, false},
                 {"recap_year_vendor/floor", RecapYearFloor, false},
                 {"recap_year_vendor_all_rows/ours", RecapYearAllRowsOurs, true},
                 {"recap_year_vendor_all_rows/floor", RecapYearAllRowsFloor, true},
                 {"takings_year/ours", TakingsYearOurs, false},
                 {"takings_year/floor", TakingsYearFloor, false},
                 {"histogram_year/ours", HistogramYearOurs, false},
                 {"histogram_year/floor", HistogramYearFloor, false},
                 {"month_a4_preview/ours", MonthPreviewOurs, true},
                 {"month_a4_preview/floor", MonthPreviewFloor, true}};
    for (const auto &c : cases) {
        auto *b = benchmark::RegisterBenchmark(c.name, c.fn)
                      ->Repetitions(reps)
                      ->ReportAggregatesOnly(true)
                      ->Unit(benchmark::kMillisecond);
        if (c.once)
            b->Iterations(1);
        else
            b->MinTime(minTime);
    }
    // Collects the medians by name; printSummary looks up key/ours and key/floor.
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter, years);
    benchmark::Shutdown();
    ourDb().detach();
    return 0;
}
