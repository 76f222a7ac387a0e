// A till's point lookup (article by its code) through the database layer's
// cached statement, next to the same prepared statement driven through bare
// fbclient calls in the same run. Prints both medians and their ratio.
//
// The database (30 000 articles, indexed code) is built once into
// $TILO_BENCH_CACHE (default /tmp/tilo-bench-cache) and reused.
#include "db/firebird/fb.h"

#include <ibase.h>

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

constexpr int kArticles = 30000;
const QString kLookup = QStringLiteral("SELECT ID, DESIGNATION, PRICE, VAT FROM ARTICLE WHERE CODE = :CODE");

QString cacheDir()
{
    const QString dir = qEnvironmentVariable("TILO_BENCH_CACHE");
    return dir.isEmpty() ? QStringLiteral("/tmp/tilo-bench-cache") : dir;
}

QString codeOf(int id)
{
    return QStringLiteral("613%1").arg(id, 10, 10, QLatin1Char('0'));
}

// Builds the database under a temporary name, so an interrupted build is never taken for a cache.
QString ensureDatabase()
{
    QDir().mkpath(cacheDir());
    const QString path = cacheDir() + QStringLiteral("/dblayer-%1.fdb").arg(kArticles);
    if (QFile::exists(path))
        return path;
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    fb::ConnectParams p;
    p.database = building;
    fb::Connection::createDatabase(p);
    {
        fb::Connection c;
        c.attach(p);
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
    if (!QFile::rename(building, path))
        throw std::runtime_error("cannot move the bench database into the cache");
    return path;
}

QString g_path;

// The same sequence of codes for both sides.
std::vector<QString> lookupCodes()
{
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> pick(1, kArticles);
    std::vector<QString> codes;
    for (int i = 0; i < 4096; ++i)
        codes.push_back(codeOf(pick(rng)));
    return codes;
}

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
        fb::Statement &q = db.cached(kLookup);
        q.setString(code, codes[i++ & 4095]);
        if (!q.executeAndFetch())
            state.SkipWithError("article not found");
        benchmark::DoNotOptimize(q.getInt(id));
        benchmark::DoNotOptimize(q.getString(desig));
        benchmark::DoNotOptimize(q.getMoney(price));
        benchmark::DoNotOptimize(q.getMoney(vat));
        q.close();
    }
}

// ---- the floor: fbclient by hand ----------------------------------------

struct Check {
    ISC_STATUS st[ISC_STATUS_LENGTH] = {};
    void operator()(ISC_STATUS rc, const char *what)
    {
        if (rc) {
            isc_print_status(st);
            throw std::runtime_error(what);
        }
    }
};

void BM_BareFbclient(benchmark::State &state)
{
    Check ck;
    isc_db_handle db = 0;
    const QByteArray path = g_path.toUtf8();
    const char dpb[] = {isc_dpb_version1, isc_dpb_lc_ctype, 4, 'U', 'T', 'F', '8'};
    ck(isc_attach_database(ck.st, 0, path.constData(), &db, sizeof dpb, dpb), "attach");
    isc_tr_handle tr = 0;
    const char tpb[] = {isc_tpb_version3,
                        isc_tpb_write,
                        isc_tpb_read_committed,
                        isc_tpb_rec_version,
                        isc_tpb_wait,
                        isc_tpb_lock_timeout,
                        4,
                        10,
                        0,
                        0,
                        0};
    ck(isc_start_transaction(ck.st, &tr, 1, &db, sizeof tpb, tpb), "start");
    isc_stmt_handle stmt = 0;
    ck(isc_dsql_allocate_statement(ck.st, &db, &stmt), "allocate");

    std::vector<char> outMem(XSQLDA_LENGTH(4));
    auto *out = reinterpret_cast<XSQLDA *>(outMem.data());
    out->version = SQLDA_VERSION1;
    out->sqln = 4;
    const char *sql = "SELECT ID, DESIGNATION, PRICE, VAT FROM ARTICLE WHERE CODE = ?";
    ck(isc_dsql_prepare(ck.st, &tr, &stmt, 0, sql, 3, out), "prepare");
    std::vector<char> inMem(XSQLDA_LENGTH(1));
    auto *in = reinterpret_cast<XSQLDA *>(inMem.data());
    in->version = SQLDA_VERSION1;
    in->sqln = 1;
    ck(isc_dsql_describe_bind(ck.st, &stmt, 3, in), "describe");

    char inBuf[2 + 80];
    short inInd = 0;
    in->sqlvar[0].sqltype = SQL_VARYING | 1;
    in->sqlvar[0].sqldata = inBuf;
    in->sqlvar[0].sqlind = &inInd;

    ISC_LONG id;
    char desig[2 + 240];
    ISC_INT64 price, vat;
    short ind[4];
    void *bufs[4] = {&id, desig, &price, &vat};
    for (int c = 0; c < 4; ++c) {
        out->sqlvar[c].sqldata = static_cast<char *>(bufs[c]);
        out->sqlvar[c].sqlind = &ind[c];
    }

    // Codes prepared as UTF-8 once: the bare side does no text conversion.
    std::vector<QByteArray> codes;
    for (const QString &c : lookupCodes())
        codes.push_back(c.toUtf8());
    size_t i = 0;
    for (auto _ : state) {
        const QByteArray &code = codes[i++ & 4095];
        const auto len = static_cast<unsigned short>(code.size());
        std::memcpy(inBuf, &len, 2);
        std::memcpy(inBuf + 2, code.constData(), len);
        ck(isc_dsql_execute(ck.st, &tr, &stmt, 3, in), "execute");
        if (isc_dsql_fetch(ck.st, &stmt, 3, out) != 0)
            state.SkipWithError("article not found");
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(desig);
        benchmark::DoNotOptimize(price);
        benchmark::DoNotOptimize(vat);
        ck(isc_dsql_free_statement(ck.st, &stmt, DSQL_close), "close");
    }
    isc_dsql_free_statement(ck.st, &stmt, DSQL_drop);
    isc_commit_transaction(ck.st, &tr);
    isc_detach_database(ck.st, &db);
}

BENCHMARK(BM_BareFbclient)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Layer)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Console output as usual, plus the medians kept for the ratio.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::pair<double, double>> medians; // real, CPU
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    try {
        g_path = ensureDatabase();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cannot build the bench database: %s\n", e.what());
        return 1;
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto bare = reporter.medians.find("BM_BareFbclient");
    const auto layer = reporter.medians.find("BM_Layer");
    if (bare != reporter.medians.end() && layer != reporter.medians.end() && bare->second.first > 0 &&
        bare->second.second > 0) {
        const auto [bareReal, bareCpu] = bare->second;
        const auto [layerReal, layerCpu] = layer->second;
        std::printf("\nArticle lookup by code, median per lookup (target: layer <= 1.5x bare)\n"
                    "  real time: bare fbclient %.2f us, layer %.2f us, ratio %.2fx\n"
                    "  CPU time:  bare fbclient %.2f us, layer %.2f us, ratio %.2fx\n",
                    bareReal, layerReal, layerReal / bareReal, bareCpu, layerCpu, layerCpu / bareCpu);
    }
    benchmark::Shutdown();
    return 0;
}
