// A till's point lookup (article by its code) through the database layer's
// cached statement, next to the same prepared statement driven through bare
// fbclient calls in the same run. Prints both medians and their ratio.
//
// The database (30 000 articles, indexed code) is built once into
// $TILO_BENCH_CACHE (default /tmp/tilo-bench-cache) and reused.
#include "bare.h"
#include "db/firebird/fb.h"
#include "report.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Matches the row count inserted by the build script and the range the lookup codes are drawn
// from.
constexpr int kArticles = 30000;
const QString kLookup = QStringLiteral("SELECT ID, DESIGNATION, PRICE, VAT FROM ARTICLE WHERE CODE = :CODE");

QString cacheDir()
{
    const QString dir = qEnvironmentVariable("TILO_BENCH_CACHE");
    return dir.isEmpty() ? QStringLiteral("/tmp/tilo-bench-cache") : dir;
}

// Pads the id to ten digits behind "613", just as the build script's '613' || LPAD(:I, 10, '0')
// does. For example, 42 becomes "6130000000042".
QString codeOf(int id)
{
    return QStringLiteral("613%1").arg(id, 10, 10, QLatin1Char('0'));
}

// Builds the database under a temporary name, so an interrupted build is never taken for a cache.
QString ensureDatabase()
{
    QDir().mkpath(cacheDir());
    // The article count is part of the file name, so changing kArticles builds a new cache file
    // instead of reusing the old one.
    const QString path = cacheDir() + QStringLiteral("/dblayer-%1.fdb").arg(kArticles);
    // An existing file is taken as is, without any checks.
    if (QFile::exists(path))
        return path;
    const QString building = path + QStringLiteral(".building");
    // Removes what an interrupted earlier build may have left behind.
    QFile::remove(building);
    fb::ConnectParams p;
    p.database = building;
    fb::Connection::createDatabase(p);
    {
        fb::Connection c;
        c.attach(p);
        // Inserts ids 1..kArticles in one block, with price I*0.37+1 (id 100 gives 38.00). The
        // code index is created after the rows are committed.
        c.executeScript(
            QStringLiteral("CREATE TABLE ARTICLE (ID INTEGER NOT NULL PRIMARY KEY,"
                           " CODE VARCHAR(20) CHARACTER SET UTF8 NOT NULL,"
                           " DESIGNATION VARCHAR(60) CHARACTER SET UTF8,"
                           " PRICE DECIMAL(15,2), VAT DECIMAL(15,2));"
                           "SET TERM ^ ;"
                           "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN"
                           "  WHILE (I <= %1) DO BEGIN"
                           "    INSERT INTO ARTICLE VALUES (:I, '613' || LPAD(:I, 10, '0'), 'Article n° ' || :I,"
                           "                                :I * 0.37 + 1, 19);"
                           "    I = I + 1;"
                           "  END "
                           "END^"
                           "SET TERM ; ^"
                           "COMMIT;"
                           "CREATE INDEX IDX_ARTICLE_CODE ON ARTICLE (CODE);")
                .arg(kArticles));
        c.commit();
    }
    // The final name appears only after the commit, so a file at that path is always a complete
    // build.
    if (!QFile::rename(building, path))
        throw std::runtime_error("cannot move the bench database into the cache");
    return path;
}

// Set by main before any benchmark runs.
QString g_path;

// The same sequence of codes for both sides.
std::vector<QString> lookupCodes()
{
    // The fixed seed gives both benchmarks the same 4096 codes in the same order.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> pick(1, kArticles);
    std::vector<QString> codes;
    // 4096 is a power of two, so `i++ & 4095` cycles through the codes: i = 4096 maps back to
    // index 0.
    for (int i = 0; i < 4096; ++i)
        codes.push_back(codeOf(pick(rng)));
    return codes;
}

// Attaching and building the codes happen before the timed loop. Each iteration takes the layer's
// cached statement, binds the code, executes, reads all four columns by name and closes.
void BM_Layer(benchmark::State &state)
{
    fb::Connection db;
    fb::ConnectParams p;
    p.database = g_path;
    db.attach(p);
    const std::vector<QString> codes = lookupCodes();
    const QString code = QStringLiteral("CODE"), id = QStringLiteral("ID"), desig = QStringLiteral("DESIGNATION"),
                  price = QStringLiteral("PRICE"), vat = QStringLiteral("VAT");
    size_t i = 0;
    for (auto _ : state) {
        auto q = db.cached(kLookup);
        q.setString(code, codes[i++ & 4095]);
        // A miss marks the run as failed, so its median is not kept and main prints no ratio.
        if (!q.executeAndFetch())
            state.SkipWithError("article not found");
        benchmark::DoNotOptimize(q.getInt(id));
        benchmark::DoNotOptimize(q.getString(desig));
        benchmark::DoNotOptimize(q.getMoney(price));
        benchmark::DoNotOptimize(q.getMoney(vat));
        q.close();
    }
}

// ---- the floor: the same statement through bare fbclient ----------------

void BM_BareFbclient(benchmark::State &state)
{
    // Uses the default read-write attachment. Positional turns :CODE into "?", so the statement
    // text matches what the layer sends.
    bare::Db db(g_path);
    bare::Stmt q(db, bare::Positional(kLookup));
    std::vector<QByteArray> codes;
    // Codes are converted to UTF-8 outside the timed loop.
    for (const QString &c : lookupCodes())
        codes.push_back(c.toUtf8());
    size_t i = 0;
    for (auto _ : state) {
        q.setText(0, codes[i++ & 4095]);
        // Executes, reads at most one row and closes the cursor again.
        if (!q.fetchOne())
            state.SkipWithError("article not found");
        // Touches the raw bytes of ID, DESIGNATION, PRICE and VAT without converting them.
        for (int c = 0; c < 4; ++c)
            benchmark::DoNotOptimize(q.column(c));
    }
}

// Fifteen repetitions, with only the aggregates reported. The median is what MedianReporter keeps
// and main compares.
BENCHMARK(BM_BareFbclient)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Layer)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    try {
        // The database is built before any benchmark runs. A failure ends the program with status
        // 1.
        g_path = ensureDatabase();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cannot build the bench database: %s\n", e.what());
        return 1;
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto *bare = reporter.find("BM_BareFbclient");
    const auto *layer = reporter.find("BM_Layer");
    // Both benchmarks must have run, and the bare times must be positive, because they are
    // divisors.
    if (bare && layer && bare->wallMs > 0 && bare->cpuMs > 0) {
        // Medians arrive in milliseconds and are printed in microseconds: 0.025 ms becomes 25 us.
        // With a layer time of 30 us, the ratio is 30 / 25 = 1.20x.
        const double bareReal = bare->wallMs * 1e3, bareCpu = bare->cpuMs * 1e3;
        const double layerReal = layer->wallMs * 1e3, layerCpu = layer->cpuMs * 1e3;
        std::printf("\nArticle lookup by code, median per lookup (target: layer <= 1.5x bare)\n"
                    "  real time: bare fbclient %.2f us, layer %.2f us, ratio %.2fx\n"
                    "  CPU time:  bare fbclient %.2f us, layer %.2f us, ratio %.2fx\n",
                    bareReal, layerReal, layerReal / bareReal, bareCpu, layerCpu, layerCpu / bareCpu);
    }
    benchmark::Shutdown();
    return 0;
}
