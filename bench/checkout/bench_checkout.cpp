// Recording a 20-line sale: the sale recorder (generator, FENT_CS header,
// twenty FDET_CS lines through the stock triggers, the check that every
// article still exists, commit) next to the same statements driven through
// bare fbclient calls in one transaction, in the same run. Prints both
// medians and their ratio.
//
// The shop database (creation script, 5 000 articles) is built once into
// $TILO_BENCH_CACHE (default /tmp/tilo-bench-cache); each run works on a copy.
#include "checkout/sale_recorder.h"
#include "db/dm.h"
#include "db/firebird/fb.h"
#include "platform/server_clock.h"
#include "users/identity.h"

#include <ibase.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Sets the number of articles inserted into the bench shop, the id range the sale lines draw from,
// and part of the cache file name, so a cache built with a different count is not reused.
constexpr int kArticles = 5000;
constexpr int kLines = 20;

// The cache survives across runs, so the slow build below happens only when the cached file is
// absent.
QString cacheDir()
{
    const QString dir = qEnvironmentVariable("TILO_BENCH_CACHE");
    return dir.isEmpty() ? QStringLiteral("/tmp/tilo-bench-cache") : dir;
}

// Built under a temporary name, so an interrupted build is never taken for the cache.
QString ensureShop()
{
    QDir().mkpath(cacheDir());
    const QString path = cacheDir() + QStringLiteral("/checkout-%1.fdb").arg(kArticles);
    // An existing cached file is returned as it is. Its contents are not checked again.
    if (QFile::exists(path))
        return path;
    // A `.building` file left behind by an interrupted build is deleted, so each build starts from
    // an empty file.
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    fb::ConnectParams p;
    p.database = building;
    CreateDatabaseFile(p);
    {
        fb::Connection c;
        c.attach(p);
        c.executeScript(CreationScript());
        c.commit();
        // Inserts articles with ids 1 to kArticles, with prices derived from the id. For I = 10,
        // P_HA is 3.10 and P_VENTE is 5.70. QT_ST is set to 100000 so that repeated sales do not
        // exhaust the stock.
        c.executeScript(QStringLiteral("SET TERM ^ ;"
                                       "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN"
                                       "  WHILE (I <= %1) DO BEGIN"
                                       "    INSERT INTO FART (ID_ART, CODE_B, DESIG, P_HA, P_VENTE, TVA, QT_ST)"
                                       "    VALUES (:I, '613' || LPAD(:I, 10, '0'), 'Article n° ' || :I,"
                                       "            :I * 0.21 + 1, :I * 0.37 + 2, 19, 100000);"
                                       "    I = I + 1;"
                                       "  END "
                                       "END^"
                                       "SET TERM ; ^")
                            .arg(kArticles));
        // Commits the articles before the data module opens the file.
        c.commit();
    }
    {
        // the data module's upgrade steps run once here, not in the measure
        Identity nobody;
        DbConnectionValues v;
        v.path = building;
        v.workDir = cacheDir();
        TDM dm(v, nobody);
        // A failure here throws and leaves the `.building` file in place. The next run deletes it.
        if (!dm.ConnectDatabase())
            throw std::runtime_error("cannot open the bench shop");
    }
    // The file is renamed only after every step above has succeeded, so the cache path only ever
    // names a finished shop.
    if (!QFile::rename(building, path))
        throw std::runtime_error("cannot move the bench shop into the cache");
    return path;
}

QString g_path;

// The same twenty lines for both sides.
std::vector<SaleLine> saleLines()
{
    // The fixed seed gives both benchmarks, and every run, the same twenty lines.
    std::mt19937 rng(4321);
    // Ids are drawn from 1 to kArticles, and every id in that range was inserted by ensureShop, so
    // the existence check should find no missing article.
    std::uniform_int_distribution<int> art(1, kArticles);
    std::uniform_int_distribution<int> qty(1, 3);
    std::vector<SaleLine> lines;
    for (int i = 0; i < kLines; ++i) {
        const int id = art(rng);
        // P_VENTE of the article with 19 % VAT, as the till priced it
        const Money price = PriceWithVat(Money::fromRaw(id * 3700 + 20000), Money::fromUnits(19));
        lines.push_back({id, Money::fromUnits(qty(rng)), price, Money::fromRaw(id * 2100 + 10000), i % 5 == 0});
    }
    return lines;
}

// Sums each line's unit price times quantity, using Money::mulTruncate with 2. Both sides use this
// total: as pay.due for the recorder, and as MT_ESP in the bare header.
Money saleTotal(const std::vector<SaleLine> &lines)
{
    Money t;
    for (const SaleLine &l : lines)
        t += Money::mulTruncate(l.unitPrice, l.quantity, 2);
    return t;
}

// Setup runs outside the timed loop: its own data module connection to the working copy, the
// clock, the lines and the recorder. Each iteration records a complete new sale.
void BM_RecordSale(benchmark::State &state)
{
    Identity vendor;
    vendor.idVendor = 1;
    DbConnectionValues v;
    v.path = g_path;
    v.workDir = cacheDir();
    TDM dm(v, vendor);
    if (!dm.ConnectDatabase()) {
        state.SkipWithError("cannot connect");
        return;
    }
    ServerClock clock;
    // The clock is started from the server's date and time before any sale is recorded.
    clock.start(dm.ServerDateTime());
    const std::vector<SaleLine> lines = saleLines();
    SalePayment pay;
    pay.due = saleTotal(lines);
    // One recorder is reused for every iteration. "C01" matches the ID_CAISSE text that the bare
    // side writes.
    SaleRecorder recorder(dm, vendor, clock, QStringLiteral("C01"), LoyaltyRules{});
    for (auto _ : state) {
        const SaleOutcome out = recorder.RecordSale(lines, pay);
        // The first failed sale ends the loop, and its message is reported.
        if (!out.recorded()) {
            state.SkipWithError(out.message.toStdString().c_str());
            break;
        }
    }
}

// ---- the floor: fbclient by hand ----------------------------------------

struct Check {
    // One status vector is shared by every call. The call operator prints the status and throws on
    // any nonzero return code.
    ISC_STATUS st[ISC_STATUS_LENGTH] = {};
    void operator()(ISC_STATUS rc, const char *what)
    {
        if (rc) {
            isc_print_status(st);
            throw std::runtime_error(what);
        }
    }
};

// Input buffers shaped as Firebird describes the parameters: no conversion on either side.
class Params {
public:
    // Describes the input parameters of an already prepared statement into 16 slots. Each
    // parameter gets a buffer of its declared length plus 2 bytes, which leaves room for the
    // length prefix of varying text. Indicators start at 0, meaning not null.
    Params(Check &ck, isc_stmt_handle *stmt) : mem_(XSQLDA_LENGTH(16))
    {
        da_ = reinterpret_cast<XSQLDA *>(mem_.data());
        da_->version = SQLDA_VERSION1;
        da_->sqln = 16;
        ck(isc_dsql_describe_bind(ck.st, stmt, 3, da_), "describe bind");
        bufs_.resize(size_t(da_->sqld));
        inds_.assign(size_t(da_->sqld), 0);
        for (int i = 0; i < da_->sqld; ++i) {
            XSQLVAR &v = da_->sqlvar[i];
            bufs_[size_t(i)].assign(size_t(v.sqllen) + 2, 0);
            v.sqldata = bufs_[size_t(i)].data();
            v.sqlind = &inds_[size_t(i)];
        }
    }
    XSQLDA *get() { return da_; }
    // Writes the value in the width the parameter was described with. `& ~1` clears the nullable
    // bit. Any type other than SHORT or LONG receives 64 bits.
    void integer(int i, long long value)
    {
        XSQLVAR &v = da_->sqlvar[i];
        switch (v.sqltype & ~1) {
        case SQL_SHORT: {
            const short s = short(value);
            std::memcpy(v.sqldata, &s, sizeof s);
            break;
        }
        case SQL_LONG: {
            const ISC_LONG l = ISC_LONG(value);
            std::memcpy(v.sqldata, &l, sizeof l);
            break;
        }
        default: {
            const ISC_INT64 q = value;
            std::memcpy(v.sqldata, &q, sizeof q);
        }
        }
    }
    // An amount in ten-thousandths, at the column's own scale.
    void amount(int i, long long tenThousandths)
    {
        // Divides down from scale -4 to the column's scale. With scale -2, the loop runs for s =
        // -4 and -3: 57000 becomes 570, which is 5.70. At scale -4 the value is left unchanged.
        // The result is always written as 64 bits.
        ISC_INT64 q = tenThousandths;
        for (int s = -4; s < da_->sqlvar[i].sqlscale; ++s)
            q /= 10;
        std::memcpy(da_->sqlvar[i].sqldata, &q, sizeof q);
    }
    void text(int i, const char *s)
    {
        // Writes the varying layout: a 2-byte length followed by the bytes. The string must fit
        // the buffer sized from the described length.
        const auto n = static_cast<unsigned short>(std::strlen(s));
        std::memcpy(da_->sqlvar[i].sqldata, &n, 2);
        std::memcpy(da_->sqlvar[i].sqldata + 2, s, n);
    }
    void date(int i, const std::tm &t)
    {
        // Encodes only the calendar fields of the tm into Firebird's date format. time does the
        // same with the time-of-day fields.
        isc_encode_sql_date(&t, reinterpret_cast<ISC_DATE *>(da_->sqlvar[i].sqldata));
    }
    void time(int i, const std::tm &t)
    {
        isc_encode_sql_time(&t, reinterpret_cast<ISC_TIME *>(da_->sqlvar[i].sqldata));
    }

private:
    // mem_ is the raw storage behind da_. bufs_ and inds_ own the data and indicator memory that
    // each sqlvar points into.
    std::vector<char> mem_;
    XSQLDA *da_;
    std::vector<std::vector<char>> bufs_;
    std::vector<short> inds_;
};

// Prepares the statement in dialect 3 and describes its output columns into out when out is given.
// A failed prepare throws with the SQL text as its message.
isc_stmt_handle prepare(Check &ck, isc_db_handle *db, isc_tr_handle *tr, const char *sql, XSQLDA *out)
{
    isc_stmt_handle stmt = 0;
    ck(isc_dsql_allocate_statement(ck.st, db, &stmt), "allocate");
    ck(isc_dsql_prepare(ck.st, tr, &stmt, 0, sql, 3, out), sql);
    return stmt;
}

void BM_BareFbclient(benchmark::State &state)
{
    Check ck;
    isc_db_handle db = 0;
    const QByteArray path = g_path.toUtf8();
    // Requests the UTF8 connection character set. The 4 is the length of "UTF8".
    const char dpb[] = {isc_dpb_version1, isc_dpb_lc_ctype, 4, 'U', 'T', 'F', '8'};
    ck(isc_attach_database(ck.st, 0, path.constData(), &db, sizeof dpb, dpb), "attach");
    // Read committed with record versions, waiting on locks. The lock timeout is a 4-byte value of
    // 10.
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
    isc_tr_handle tr = 0;
    // The transaction is started before the statements, because prepare takes a transaction
    // handle.
    ck(isc_start_transaction(ck.st, &tr, 1, &db, sizeof tpb, tpb), "start");

    // generator: one BIGINT out
    std::vector<char> genMem(XSQLDA_LENGTH(1));
    auto *genOut = reinterpret_cast<XSQLDA *>(genMem.data());
    genOut->version = SQLDA_VERSION1;
    genOut->sqln = 1;
    isc_stmt_handle gen = prepare(ck, &db, &tr, " SELECT GEN_ID(GEN_ID_FENT_CS, 1) AS NUM FROM  RDB$DATABASE", genOut);
    ISC_INT64 idFact = 0;
    short genInd = 0;
    // The single output column is bound directly to idFact, so each execution of the generator
    // leaves the new invoice id there.
    genOut->sqlvar[0].sqldata = reinterpret_cast<char *>(&idFact);
    genOut->sqlvar[0].sqlind = &genInd;

    isc_stmt_handle head = prepare(ck, &db, &tr,
                                   "INSERT INTO FENT_CS (ID_FACT, ID_CAISSE, ID_VENDOR, DFACT, ID_CLIENT, HFACT, "
                                   "NO_CHQ, MT_REM, MT_CHQ, MT_ESP, ORIGINE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                   nullptr);
    Params hp(ck, &head);
    isc_stmt_handle det = prepare(ck, &db, &tr,
                                  "INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE, P_UNIT, P_HA, PROMO) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)",
                                  nullptr);
    Params dp(ck, &det);
    // The check statement has two output columns. Only whether a row comes back is used.
    std::vector<char> chkMem(XSQLDA_LENGTH(2));
    auto *chkOut = reinterpret_cast<XSQLDA *>(chkMem.data());
    chkOut->version = SQLDA_VERSION1;
    chkOut->sqln = 2;
    isc_stmt_handle chk =
        prepare(ck, &db, &tr,
                "SELECT FIRST 1 D.NUM, D.ID_ART FROM FDET_CS D WHERE (D.ID_FACT=?) AND (D.ID_ART > 0) AND "
                "NOT EXISTS (SELECT 1 FROM FART A WHERE A.ID_ART=D.ID_ART)",
                chkOut);
    Params cp(ck, &chk);
    short num = 0, art = 0, chkInd[2] = {};
    chkOut->sqlvar[0].sqldata = reinterpret_cast<char *>(&num);
    chkOut->sqlvar[0].sqlind = &chkInd[0];
    chkOut->sqlvar[1].sqldata = reinterpret_cast<char *>(&art);
    chkOut->sqlvar[1].sqlind = &chkInd[1];

    const std::vector<SaleLine> lines = saleLines();
    const Money total = saleTotal(lines);
    // The local time is taken once, so every sale on this side carries the same date and time.
    const std::time_t now = std::time(nullptr);
    std::tm when{};
    localtime_r(&now, &when);

    for (auto _ : state) {
        // Executes the generator as a singleton, filling idFact without opening a cursor.
        ck(isc_dsql_execute2(ck.st, &tr, &gen, 3, nullptr, genOut), "generator");
        // Fills the parameters in the order of the INSERT columns: till "C01", vendor 1, client
        // "-1", no discount, no cheque, the sale total in cash, origin "0".
        hp.integer(0, idFact);
        hp.text(1, "C01");
        hp.integer(2, 1);
        hp.date(3, when);
        hp.text(4, "-1");
        hp.time(5, when);
        hp.text(6, "");
        hp.amount(7, 0);
        hp.amount(8, 0);
        hp.amount(9, total.raw());
        hp.text(10, "0");
        ck(isc_dsql_execute(ck.st, &tr, &head, 3, hp.get()), "header");
        int n = 0;
        for (const SaleLine &l : lines) {
            dp.integer(0, idFact);
            // Line numbers run from 1 to 20 within each sale.
            dp.integer(1, ++n);
            dp.integer(2, l.idArt);
            dp.amount(3, l.quantity.raw());
            dp.amount(4, l.unitPrice.raw());
            dp.amount(5, l.purchasePrice.raw());
            dp.integer(6, l.promo ? 1 : 0);
            ck(isc_dsql_execute(ck.st, &tr, &det, 3, dp.get()), "line");
        }
        cp.integer(0, idFact);
        ck(isc_dsql_execute(ck.st, &tr, &chk, 3, cp.get()), "check");
        // 100 means no rows: no line names a missing article. Any other result is reported as an
        // error.
        if (isc_dsql_fetch(ck.st, &chk, 3, chkOut) != 100)
            state.SkipWithError("an article is missing");
        // Closes the cursor so the next iteration can execute the statement again.
        ck(isc_dsql_free_statement(ck.st, &chk, DSQL_close), "close");
        ck(isc_commit_transaction(ck.st, &tr), "commit");
        // Each sale commits in its own transaction, and the next transaction starts right away,
        // still inside the timed loop.
        ck(isc_start_transaction(ck.st, &tr, 1, &db, sizeof tpb, tpb), "start");
    }
    for (isc_stmt_handle *s : {&gen, &head, &det, &chk})
        isc_dsql_free_statement(ck.st, s, DSQL_drop);
    // Commits the last transaction, which the loop started but no sale used.
    isc_commit_transaction(ck.st, &tr);
    isc_detach_database(ck.st, &db);
}

// Fifteen repetitions are run, but only the aggregates are reported. main reads its medians from
// them.
BENCHMARK(BM_BareFbclient)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordSale)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// Console output as usual, plus the medians kept for the ratio.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by benchmark function name. The pair holds the median real time and the median CPU
    // time, in the unit the run reports.
    std::map<std::string, std::pair<double, double>> medians; // real, CPU
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Keeps only the median aggregate of each benchmark, then passes every run on to the
        // normal console output.
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // both sides take turns, so that the growing tables weigh on each alike
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave);
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    QString work;
    try {
        const QString shop = ensureShop();
        // The process id in the file name keeps simultaneous runs from sharing one working copy.
        work = QDir::tempPath() + QStringLiteral("/tilo-bench-checkout-%1.fdb").arg(QCoreApplication::applicationPid());
        QFile::remove(work);
        if (!QFile::copy(shop, work))
            throw std::runtime_error("cannot copy the bench shop");
        // The copy is made readable and writable by the owner only. Sales are written into it,
        // never into the cache.
        QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner);
        g_path = work;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cannot build the bench shop: %s\n", e.what());
        return 1;
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto bare = reporter.medians.find("BM_BareFbclient");
    const auto layer = reporter.medians.find("BM_RecordSale");
    // The summary is printed only when both medians were recorded and the bare ones are positive,
    // which keeps both divisions defined.
    if (bare != reporter.medians.end() && layer != reporter.medians.end() && bare->second.first > 0 &&
        bare->second.second > 0) {
        const auto [bareReal, bareCpu] = bare->second;
        const auto [layerReal, layerCpu] = layer->second;
        std::printf("\nRecording a %d-line sale, median per sale (target: RecordSale <= 1.5x bare)\n"
                    "  real time: bare fbclient %.3f ms, RecordSale %.3f ms, ratio %.2fx\n"
                    "  CPU time:  bare fbclient %.3f ms, RecordSale %.3f ms, ratio %.2fx\n",
                    kLines, bareReal, layerReal, layerReal / bareReal, bareCpu, layerCpu, layerCpu / bareCpu);
    }
    benchmark::Shutdown();
    // The working copy, with all the sales recorded into it, is deleted at exit.
    QFile::remove(work);
    return 0;
}
