// The receipt layout editor on the large shop (30 000 articles, a year of
// tickets with 1 000 000 lines), next to the same SQL through bare fbclient:
//   - loading a layout: its saved rows read, checked and applied to the
//     built-in receipt (target under 200 ms);
//   - the preview of the last recorded ticket: found under the generator's
//     value, its header, vendor, customer and lines read back, the receipt laid
//     out with the layout being edited (target under 300 ms); its SELECTs alone
//     next to the same SELECTs through bare fbclient (target within 1.5x);
//   - saving: the delete and one insert per element in one unit of work and
//     its commit, next to the same statements in one transaction (within 1.5x).
//
//   bench_layout [--quick] [benchmark options]

#include "bare.h"
#include "report.h"
#include "shop/shop.h"

#include "checkout/layout_editor.h"
#include "checkout/receipts.h"
#include "db/dm.h"
#include "global/identity.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Times the receipt layout editor's load, preview and save on a copied large shop, each next to
// the same statements through bare fbclient. main copies the shop and connects the shared TDM as a
// manager. It saves a nudged layout so that a saved one exists to load, then runs every benchmark
// with random interleaving and prints the summary. The 'ours' benchmarks all share g_dm's
// connection. Each floor benchmark opens its own bare connection and prepares its statements once,
// before its loop. The SQL constants are the statements those floor benchmarks run.
QString g_shop;
bool g_quick = false;
// The application's data module, shared by every 'ours' benchmark and reset before the application
// object goes away.
std::unique_ptr<TDM> g_dm;
// Manager identity with vendor 1, used to build the data module and to save layouts.
Identity g_manager;

// GEN_ID with a step of 0 reads the generator's current value without advancing it.
const QString kGenerator = QStringLiteral("SELECT GEN_ID(GEN_ID_FENT_CS, 0) FROM RDB$DATABASE");
// LOW limits the MAX to IDs at or above a bound; SelectsFloor passes the generator's value minus
// 1024, so a top of 150 000 searches from 148 976 upward.
const QString kLast = QStringLiteral("SELECT MAX(ID_FACT) FROM FENT_CS WHERE ID_FACT>=:LOW");
const QString kTicket = QStringLiteral(
    "SELECT A.ID_FACT, A.ID_CAISSE, A.ID_VENDOR, A.ID_CLIENT, A.NO_CHQ, A.MT_CHQ, A.MT_ESP, A.MT_REM, B.USER_ID "
    "FROM FENT_CS A LEFT JOIN T_VENDORS B ON A.ID_VENDOR=B.ID_VENDOR WHERE A.ID_FACT=:ID_FACT");
const QString kCustomer = QStringLiteral("SELECT NOM, NB_POINT FROM FCL WHERE ID_CLIENT=:ID_CLIENT");
const QString kLines =
    QStringLiteral("SELECT ID_FACT, NUM, A.ID_ART,        QTE, DESIG, A.P_UNIT FROM FDET_CS A LEFT JOIN FART B ON "
                   "A.ID_ART=B.ID_ART WHERE ID_FACT=:ID_FACT ORDER BY NUM");
// Layout rows stored under one report name; saving deletes them and inserts them again.
const QString kRows = QStringLiteral("SELECT * FROM REPORT WHERE REPORTNAME=:REPORTNAME");
const QString kDelete = QStringLiteral("DELETE FROM REPORT WHERE REPORTNAME=:REPORTNAME");
const QString kInsert =
    QStringLiteral("INSERT INTO REPORT       (REPORTNAME,  COMPNAME,        PLEFT, PTOP, PHEIGHT, PWIDTH,        "
                   "TMARGIN, LMARGIN, RMARGIN, BMARGIN,        FNAME, FSIZE) VALUES(:REPORTNAME,  :COMPNAME,        "
                   ":PLEFT, :PTOP, :PHEIGHT, :PWIDTH,        :TMARGIN, :LMARGIN, :RMARGIN, :BMARGIN,        :FNAME, "
                   ":FSIZE)");

// Fixed receipt header data for the preview; now is taken at each call, so every preview gets the
// current time.
ReceiptContext context()
{
    ReceiptContext c;
    c.appTitle = QStringLiteral("Tilo 0.1.0.1");
    c.shop.shopName = QStringLiteral("SUPERETTE EL BARAKA");
    c.shop.adr = QStringLiteral("12, rue des Oliviers - Blida");
    c.shop.lib1 = QStringLiteral("Ouvert 7j/7");
    c.shop.lib3 = QStringLiteral("Merci");
    c.printPv = true;
    c.now = QDateTime::currentDateTime();
    return c;
}

// ---- loading --------------------------------------------------------------------------

void LoadOurs(benchmark::State &state)
{
    // One editor is reused, and each iteration loads the saved layout again.
    LayoutEditor editor(*g_dm);
    // Any result other than Loaded::Saved means the rows saved in main were not found or not
    // applied.
    for (auto _ : state)
        if (editor.load(RptTicketLayout()) != LayoutEditor::Loaded::Saved)
            state.SkipWithError("the saved layout did not load");
}

void LoadFloor(benchmark::State &state)
{
    // An own bare connection; the statement is prepared once and bound again each iteration.
    bare::Db db(g_shop);
    bare::Stmt q(db, bare::Positional(kRows));
    for (auto _ : state) {
        // Rows under the report name RPTTICKET; fetchAll returns how many were read.
        q.setText(0, QByteArrayLiteral("RPTTICKET"));
        state.counters["rows"] = q.fetchAll();
        db.commit();
    }
}

// ---- the preview of the last ticket ----------------------------------------------------

void PreviewOurs(benchmark::State &state)
{
    // The editor's rows are taken once, so each iteration only reads the ticket and lays out the
    // receipt.
    LayoutEditor editor(*g_dm);
    editor.load(RptTicketLayout());
    const std::vector<ReportRow> rows = editor.rows();
    for (auto _ : state) {
        const auto doc = PreviewReceiptLayout(g_dm->connection(), ReceiptModel::Model1, context(), rows);
        if (!doc || doc->pageCount() < 1)
            state.SkipWithError("no preview");
        // Committing ensures that each preview reads in a new transaction, as the floor does.
        g_dm->connection().commit();
    }
}

void SelectsOurs(benchmark::State &state)
{
    fb::Connection &db = g_dm->connection();
    for (auto _ : state) {
        // The preview's three reads without any layout work.
        const auto last = LastRecordedTicket(db);
        const auto ticket = ReadRecordedTicket(db, *last);
        const TableDataSource lines = LoadReceiptLines(db, *last);
        benchmark::DoNotOptimize(ticket);
        state.counters["lines"] = lines.rowCount();
        db.commit();
    }
}

void SelectsFloor(benchmark::State &state)
{
    bare::Db db(g_shop);
    bare::Stmt gen(db, bare::Positional(kGenerator));
    bare::Stmt last(db, bare::Positional(kLast));
    bare::Stmt ticket(db, bare::Positional(kTicket));
    bare::Stmt customer(db, bare::Positional(kCustomer));
    bare::Stmt lines(db, bare::Positional(kLines));
    for (auto _ : state) {
        gen.fetchOne();
        // The generator's value bounds the search for the last ticket from below; a top of 150 000
        // searches from 148 976.
        const std::int64_t top = gen.intColumn(0);
        last.setInt(0, top - 1024);
        last.fetchOne();
        const std::int64_t id = last.intColumn(0);
        ticket.setInt(0, id);
        ticket.execute();
        ticket.next();
        // the customer as text, as FENT_CS keeps it
        const char *raw = ticket.column(3);
        // A customer of 0, or text that is not a number, gives 0 and skips the customer query.
        const int client = QByteArray(raw + 2, *reinterpret_cast<const short *>(raw)).trimmed().toInt();
        ticket.close();
        if (client > 0) {
            customer.setInt(0, client);
            customer.fetchOne();
        }
        lines.setInt(0, id);
        state.counters["lines"] = lines.fetchAll();
        db.commit();
    }
}

// ---- saving ---------------------------------------------------------------------------------

void SaveOurs(benchmark::State &state)
{
    LayoutEditor editor(*g_dm);
    editor.load(RptTicketLayout());
    editor.select(QStringLiteral("lMerci"));
    // The nudge alternates between +2 and −2, so the element returns to its place every two
    // iterations and there is always a change to save.
    int step = 2;
    for (auto _ : state) {
        // Only the save itself is timed.
        state.PauseTiming();
        editor.nudge(step, 0); // something to save
        step = -step;
        state.ResumeTiming();
        if (!editor.save(g_manager))
            state.SkipWithError("not saved");
    }
}

void SaveFloor(benchmark::State &state)
{
    LayoutEditor editor(*g_dm);
    editor.load(RptTicketLayout());
    // The floor writes the same rows the editor holds, taken once from the loaded layout.
    const std::vector<ReportRow> rows = editor.rows();
    bare::Db db(g_shop);
    bare::Stmt del(db, bare::Positional(kDelete));
    bare::Stmt ins(db, bare::Positional(kInsert));
    // An absent optional is bound as NULL, a present one as its integer.
    const auto setInt = [&](int i, const std::optional<int> &v) {
        if (v)
            ins.setInt(i, *v);
        else
            ins.setNull(i);
    };
    for (auto _ : state) {
        // The delete and all of the inserts run in one transaction, committed at the end.
        del.setText(0, QByteArrayLiteral("RPTTICKET"));
        del.execute();
        for (const ReportRow &r : rows) {
            ins.setText(0, r.reportName.toUtf8());
            ins.setText(1, r.compName.toUtf8());
            setInt(2, r.pLeft);
            setInt(3, r.pTop);
            setInt(4, r.pHeight);
            setInt(5, r.pWidth);
            setInt(6, r.tMargin);
            setInt(7, r.lMargin);
            setInt(8, r.rMargin);
            setInt(9, r.bMargin);
            if (r.fName)
                ins.setText(10, r.fName->toUtf8());
            else
                ins.setNull(10);
            setInt(11, r.fSize);
            ins.execute();
        }
        db.commit();
    }
}

// ---- report ---------------------------------------------------------------------------------

void printSummary(const MedianReporter &rep)
{
    const auto get = [&](const char *key) { return rep.wallMs(key); };
    std::printf("\n==== The receipt layout editor on shop L: medians (wall), ours next to the floor ====\n");
    std::printf("%-44s %10s %10s %8s  %s\n", "operation", "ours", "floor", "ratio", "target");
    // The ratio divides ours by the floor; the load has only a time target, not a ratio target.
    const double load = get("load/ours"), loadFloor = get("load/floor");
    std::printf("%-44s %7.2f ms %7.2f ms %7.2fx  < 200 ms: %s\n", "load a layout (rows read, checked, applied)", load,
                loadFloor, load / loadFloor, load < 200 ? "met" : "MISSED");
    const double preview = get("preview/ours");
    // The preview has no floor, so its floor and ratio columns are left blank.
    std::printf("%-44s %7.2f ms %10s %8s  < 300 ms: %s\n", "preview of the last ticket (read + laid out)", preview, "",
                "", preview < 300 ? "met" : "MISSED");
    const double sel = get("preview_selects/ours"), selFloor = get("preview_selects/floor");
    std::printf("%-44s %7.2f ms %7.2f ms %7.2fx  <= 1.5x: %s\n", "  its SELECTs", sel, selFloor, sel / selFloor,
                sel / selFloor <= 1.5 ? "met" : "MISSED");
    const double save = get("save/ours"), saveFloor = get("save/floor");
    std::printf("%-44s %7.2f ms %7.2f ms %7.2fx  <= 1.5x: %s\n", "save (delete, 42 inserts, commit)", save, saveFloor,
                save / saveFloor, save / saveFloor <= 1.5 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // fonts for laying out the receipt, no screen needed
    QGuiApplication app(argc, argv);
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--quick")
            g_quick = true;
        else
            args.push_back(argv[i]);
    }
    // Random interleaving is added to every run; the array is writable because Initialize takes
    // non-const char pointers.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave);
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());

    // The shop is copied into a temporary directory that is removed at exit, so the saves never
    // touch the built shop.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tilo-bench-layout-XXXXXX"));
    try {
        const auto built = shop::EnsureShopDatabase(
            shop::ShopSize(), false, [](const QString &m) { std::fprintf(stderr, "  %s\n", qPrintable(m)); });
        g_shop = work.path() + QStringLiteral("/shop-L.fdb");
        if (!QFile::copy(built.path, g_shop))
            throw std::runtime_error("cannot copy the shop");
        QFile::setPermissions(g_shop, QFile::ReadOwner | QFile::WriteOwner);
        g_manager.idVendor = 1;
        g_manager.role = Role::Manager;
        DbConnectionValues v;
        v.path = g_shop;
        // The data module connects as the manager identity set just above.
        g_dm = std::make_unique<TDM>(v, g_manager);
        if (!g_dm->ConnectDatabase())
            throw std::runtime_error("cannot connect to the shop");
        // a saved layout to load
        LayoutEditor editor(*g_dm);
        // lMerci is moved by 2 and 2 and saved, so LoadOurs and LoadFloor find saved rows.
        editor.load(RptTicketLayout());
        editor.select(QStringLiteral("lMerci"));
        editor.nudge(2, 2);
        if (!editor.save(g_manager))
            throw std::runtime_error("cannot save a layout");
        // Prints -1 when the shop has no recorded ticket.
        const auto last = LastRecordedTicket(g_dm->connection());
        std::printf("shop L: last ticket %lld\n", static_cast<long long>(last.value_or(-1)));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_layout: %s\n", e.what());
        return 1;
    }

    const int reps = g_quick ? 3 : 9;
    const double minTime = g_quick ? 0.05 : 0.3;
    // All seven benchmarks share the same repetitions and minimum time: 9 runs of 0.3 s, or 3 runs
    // of 0.05 s with --quick.
    for (const auto &[name, fn] :
         std::vector<std::pair<const char *, void (*)(benchmark::State &)>>{{"load/ours", LoadOurs},
                                                                            {"load/floor", LoadFloor},
                                                                            {"preview/ours", PreviewOurs},
                                                                            {"preview_selects/ours", SelectsOurs},
                                                                            {"preview_selects/floor", SelectsFloor},
                                                                            {"save/ours", SaveOurs},
                                                                            {"save/floor", SaveFloor}})
        benchmark::RegisterBenchmark(name, fn)->Repetitions(reps)->MinTime(minTime)->ReportAggregatesOnly(true)->Unit(
            benchmark::kMillisecond);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    benchmark::Shutdown();
    // The data module is closed before the QGuiApplication is destroyed at return.
    g_dm.reset();
    return 0;
}
