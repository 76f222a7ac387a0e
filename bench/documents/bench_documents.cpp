// The document lists and the line chooser on the large shop (about 143 000
// tickets over a year, 30 000 articles), each next to the same SQL through
// bare fbclient in a read-only, read-committed transaction, in the same run:
//   - the year's ticket list with an amount filter (at least 100): its first
//     screen as the window shows it (a new list, the first page of rows
//     through the item model and their texts, count and total by the
//     server); floor: the same first page, then the COUNT and SUM;
//   - scrolling that list to its last row (the model's pages as the view asks
//     for them); floor: every row of the same SELECT;
//   - a search jump: the "Chercher" box typed with the number of a ticket near
//     the end of the list (the server finds it, the rows up to it are read);
//   - the memory held by the list's rows after the first screen and at the end;
//   - the line chooser TfrmAddArt opening on 30 000 articles (offscreen) and
//     one filter keystroke; floor: the chooser's SELECT (it sorts in memory), every row;
//   - the ticket editor: a ticket opened (header, customer, vendor, lines),
//     a customer's turnover and the save's sequence check; floor: the same
//     statements;
//   - the ticket list printout of a month until its pages are ready for the
//     preview, and of the whole year (time, pages, peak of resident memory).
//
//   bench_documents [--quick] [benchmark options]

#include "bare.h"
#include "manager_session.h"
#include "report.h"
#include "shop/shop.h"

#include "db/dm.h"
#include "documents/add_art.h"
#include "documents/document_list.h"
#include "documents/document_list_model.h"
#include "documents/document_services.h"
#include "documents/ticket_reports.h"
#include "documents/tickets.h"
#include "global/identity.h"
#include "global/ini_file.h"
#include "global/settings.h"
#include "platform/server_clock.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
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

// Times the ticket list, the line chooser, the ticket editor's queries and the list printout on a
// copied large shop. Where a floor exists, each is paired with the same SQL run through a separate
// read-only bare fbclient connection. main copies the shop, reads from it the dates, ticket,
// customer and prefix the benchmarks need, and builds one shared Till session. It then runs the
// benchmarks, the year's printout and the summary, in that order. The globals are filled before
// any benchmark runs. The list benchmarks write the byte and row counts that the summary prints.
// kPage is the page size that every first-page check expects.
constexpr int kPage = 100; // rows the list's model reads at a time
// Path of the temporary copy of the shop; every connection, ours and bare, opens this file.
QString g_shop;
// Set by --quick: fewer repetitions and shorter minimum times.
bool g_quick = false;
// Earliest and latest ticket dates in FENT_CS; they bound the year's list and pick the printout's
// month.
QDate g_first, g_last;
// Ticket number typed into the search box by SearchJumpOurs.
qint64 g_farTicket = 0;
QString g_prefix; // two letters a designation starts with
// Written by the list benchmarks, with the last iteration's values kept, and read only by
// printSummary.
std::size_t g_firstBytes = 0, g_allBytes = 0, g_allRows = 0;
int g_ticket = 0;   // a ticket of a customer with many tickets, late in the year
QString g_customer; // its ID_CLIENT as stored
// Date of g_ticket, used as the cut-off for the turnover and sequence queries.
QDate g_ticketDate;

// Application-side session on the shop: the manager session's connection and settings, plus a
// clock and document services built once for every 'ours' benchmark.
struct Till : ManagerSession {
    ServerClock clock;
    std::unique_ptr<DocumentServices> services;

    Till() : ManagerSession(g_shop)
    {
        // The clock starts from the server's time, so the services work with the server's date
        // rather than the machine's.
        clock.start(dm->ServerDateTime());
        // The services are bound to the year of the last ticket, the same year the list covers.
        services = std::make_unique<DocumentServices>(*dm, identity, settings, ini, clock, g_last.year());
    }
};
// Set in main after the session is built and cleared before it is destroyed; every 'ours'
// benchmark dereferences it.
Till *g_till = nullptr;

// The year's list with the amount filter on: from g_first to g_last, tickets of at least 100 units
// only.
DocumentListState yearFiltered()
{
    DocumentListState s;
    s.from = g_first;
    s.to = g_last;
    s.minimum = Money::fromUnits(100);
    s.filtered = true;
    return s;
}

bare::Db &floorDb()
{
    // One read-only connection, opened on first use and shared by every floor benchmark; each of
    // them commits after an iteration, so the next iteration starts a new transaction.
    static bare::Db db(g_shop, QStringLiteral("SYSDBA"), QStringLiteral("plumtrees"), bare::Db::Kind::ReadOnly);
    return db;
}

// The list's own SQL through bare fbclient, its parameters bound by name.
std::unique_ptr<bare::Stmt> floorStmt(const QString &sql, const DocumentList &list)
{
    // Positional turns the named parameters into positional ones and fills names in the same
    // order, so names[i] is bound at position i; if the SQL names DATE_D, then MT_MIN, they get
    // positions 0 and 1.
    std::vector<QString> names;
    auto st = std::make_unique<bare::Stmt>(floorDb(), bare::Positional(sql, &names));
    for (size_t i = 0; i < names.size(); ++i) {
        // Only the list's three filter parameters are bound, taken from the same state the list
        // uses; any other name is left unbound.
        if (names[i] == u"DATE_D")
            st->setDate(int(i), list.state().from);
        else if (names[i] == u"DATE_F")
            st->setDate(int(i), list.state().to);
        else if (names[i] == u"MT_MIN")
            st->setAmount(int(i), list.state().minimum.raw());
    }
    return st;
}

// ---- the ticket list ----------------------------------------------------------------------------

void FirstScreenOurs(benchmark::State &state)
{
    // Each iteration builds a fresh list and model, as a newly opened window would, so nothing
    // carries over between iterations.
    for (auto _ : state) {
        DocumentList list(g_till->dm->connection(), DocumentListKind::tickets(), yearFiltered());
        DocumentListModel model(list);
        model.open();
        // One fetchMore reads one page of kPage rows; the check below expects the filtered year to
        // fill at least a whole page.
        model.fetchMore({});
        // The count and total come from the server, not from the rows read.
        const DocumentList::Totals t = list.totals();
        // Asking for the data of every cell formats each column's text, as the view does for the
        // first screen.
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
        if (model.rowCount() != kPage || t.count == 0)
            state.SkipWithError("not a first page");
        // Memory held by the list's rows after a single page, kept for the summary.
        g_firstBytes = list.query().memoryBytes();
        state.counters["tickets"] = double(t.count);
    }
}

void FirstScreenFloor(benchmark::State &state)
{
    DocumentList list(g_till->dm->connection(), DocumentListKind::tickets(), yearFiltered());
    // The same SELECT and ORDER BY as the list, built once outside the loop so that only execution
    // is timed.
    const QString sql = list.select() + QStringLiteral(" ORDER BY ") + list.orderBy();
    // The count and sum are taken over the unordered SELECT as a subquery, so no sort is paid for
    // them.
    const QString total =
        QStringLiteral("SELECT COUNT(*) AS N, SUM(Q.TOT) AS S0 FROM (") + list.select() + QStringLiteral(") Q");
    for (auto _ : state) {
        auto st = floorStmt(sql, list);
        st->execute();
        int n = 0;
        // Stops after kPage rows and closes the cursor, leaving the rest of the rows unread.
        while (n < kPage && st->next())
            ++n;
        st->close();
        auto t = floorStmt(total, list);
        // A run that read less than a full page or got no totals is reported as an error rather
        // than timed as a success.
        if (!t->fetchOne() || n != kPage)
            state.SkipWithError("not a first page");
        floorDb().commit();
    }
}

void ScrollToLastOurs(benchmark::State &state)
{
    for (auto _ : state) {
        DocumentList list(g_till->dm->connection(), DocumentListKind::tickets(), yearFiltered());
        DocumentListModel model(list);
        model.open();
        // Pages are fetched one after another, as the view asks for them, until the model reports
        // that nothing is left.
        while (model.canFetchMore({}))
            model.fetchMore({});
        // Reading a cell of the last row makes that row's text really be produced.
        benchmark::DoNotOptimize(model.data(model.index(model.rowCount() - 1, 3)));
        g_allRows = std::size_t(model.rowCount());
        g_allBytes = list.query().memoryBytes();
        state.counters["rows"] = model.rowCount();
    }
}

void ScrollToLastFloor(benchmark::State &state)
{
    DocumentList list(g_till->dm->connection(), DocumentListKind::tickets(), yearFiltered());
    const QString sql = list.select() + QStringLiteral(" ORDER BY ") + list.orderBy();
    for (auto _ : state) {
        auto st = floorStmt(sql, list);
        // fetchAll reads every row of the SELECT and returns how many there were; this count
        // becomes the rows counter.
        state.counters["rows"] = st->fetchAll();
        floorDb().commit();
    }
}

void SearchJumpOurs(benchmark::State &state)
{
    // The ticket number goes in as text, as it would be typed in the search box.
    const QString typed = QString::number(g_farTicket);
    for (auto _ : state) {
        DocumentList list(g_till->dm->connection(), DocumentListKind::tickets(), yearFiltered());
        DocumentListModel model(list);
        model.open();
        model.fetchMore({});
        // findNumber asks the server for the ticket, and rowOf must then place it among the
        // model's rows; the rows-read counter records how many rows the model holds after the
        // jump.
        const auto id = list.findNumber(typed);
        if (!id || model.rowOf(*id) < 0)
            state.SkipWithError("not found");
        state.counters["rows read"] = model.rowCount();
    }
}

// ---- the line chooser ---------------------------------------------------------------------------

void ChooserOpenOurs(benchmark::State &state)
{
    for (auto _ : state) {
        // The chooser is built and shown anew each iteration, so the timing includes loading the
        // catalogue.
        TfrmAddArt chooser(*g_till->services, DocumentContext::purchase(-1));
        chooser.show();
        // Fewer than 30 000 rows means the whole catalogue was not loaded.
        if (chooser.chooser().rowCount() < 30000)
            state.SkipWithError("not the whole catalogue");
    }
}

void ChooserOpenFloor(benchmark::State &state)
{
    for (auto _ : state) {
        // The chooser's columns with no ORDER BY, because the chooser sorts in memory; every row
        // is fetched.
        bare::Stmt st(floorDb(), "SELECT ID_ART, CODE_B, DESIG, QT_ST, P_VENTE FROM FART");
        if (st.fetchAll() < 30000)
            state.SkipWithError("not the whole catalogue");
        floorDb().commit();
    }
}

void ChooserKeystrokeOurs(benchmark::State &state)
{
    // Opened once, outside the loop, so that only filtering is timed.
    TfrmAddArt chooser(*g_till->services, DocumentContext::purchase(-1));
    chooser.show();
    for (auto _ : state) {
        // The two letters of g_prefix are typed one at a time, and each keystroke filters again.
        chooser.typeOnGrid(g_prefix.left(1));
        chooser.typeOnGrid(g_prefix.mid(1, 1));
        // The shown count and the two backspaces are not timed; erasing both letters returns the
        // grid to its unfiltered state, so every iteration starts from the same point.
        state.PauseTiming();
        state.counters["shown"] = chooser.chooser().rowCount();
        chooser.backspace();
        chooser.backspace();
        state.ResumeTiming();
    }
}

// ---- the ticket editor ----------------------------------------------------------------------------

TicketBook book()
{
    // A ticket book on the session's connection for the year of g_last, with the code C01.
    return TicketBook(*g_till->dm, g_till->identity, g_till->clock, g_last.year(), QStringLiteral("C01"));
}

void TicketOpenOurs(benchmark::State &state)
{
    TicketBook b = book();
    for (auto _ : state) {
        const auto h = b.load(g_ticket);
        const auto lines = b.lines(g_ticket);
        // Committing ends the read, so each iteration opens a new transaction, as the floor does.
        g_till->dm->connection().commit();
        if (!h || lines.empty())
            state.SkipWithError("no such ticket");
    }
}

void TicketOpenFloor(benchmark::State &state)
{
    for (auto _ : state) {
        // Header, customer, vendor and lines, read as four statements prepared anew each
        // iteration.
        bare::Stmt head(floorDb(), "SELECT * FROM FENT_CS WHERE ID_FACT=?");
        head.setInt(0, g_ticket);
        if (!head.fetchOne())
            state.SkipWithError("no such ticket");
        bare::Stmt customer(floorDb(), "SELECT NOM FROM FCL WHERE ID_CLIENT=?");
        // Here the customer is bound as a number, while the turnover floor binds the same value as
        // text.
        customer.setInt(0, g_customer.toInt());
        customer.fetchOne();
        bare::Stmt vendor(floorDb(), "SELECT NOM, PRENOM FROM T_VENDORS WHERE ID_VENDOR=?");
        vendor.setInt(0, 1);
        vendor.fetchOne();
        bare::Stmt lines(floorDb(), "SELECT D.NUM, D.ID_ART, A.CODE_B, A.DESIG, D.QTE, D.P_UNIT, A.QT_ST, A.STK_AL "
                                    "FROM FDET_CS D LEFT JOIN FART A ON A.ID_ART = D.ID_ART "
                                    "WHERE D.ID_FACT=? ORDER BY D.NUM, D.ID_ART");
        lines.setInt(0, g_ticket);
        lines.fetchAll();
        floorDb().commit();
    }
}

void TurnoverOurs(benchmark::State &state)
{
    TicketBook b = book();
    for (auto _ : state) {
        // Turnover of g_customer up to g_ticketDate; DoNotOptimize keeps the call from being
        // optimized away.
        benchmark::DoNotOptimize(b.turnover(g_customer, g_ticketDate));
        g_till->dm->connection().commit();
    }
}

void TurnoverFloor(benchmark::State &state)
{
    for (auto _ : state) {
        // Sum of the cash and cheque amounts of the customer's tickets up to the date; the
        // customer is bound as text, the form in which FENT_CS keeps it.
        bare::Stmt st(floorDb(), "SELECT SUM(MT_ESP + MT_CHQ) AS MT_CA FROM FENT_CS WHERE ID_CLIENT=? AND DFACT <=? ");
        st.setText(0, g_customer.toUtf8());
        st.setDate(1, g_ticketDate);
        st.fetchOne();
        floorDb().commit();
    }
}

void SequenceOurs(benchmark::State &state)
{
    TicketBook b = book();
    for (auto _ : state) {
        // Sequence check for g_ticket on its date; SequenceFloor runs the bare SELECT for the same
        // check.
        benchmark::DoNotOptimize(b.sequenceClash(g_ticket, g_ticketDate));
        g_till->dm->connection().commit();
    }
}

void SequenceFloor(benchmark::State &state)
{
    for (auto _ : state) {
        // Any lower-numbered ticket dated after g_ticketDate is a clash; fetchOne reads only the
        // first one found.
        bare::Stmt st(floorDb(), "SELECT ID_FACT, DFACT FROM FENT_CS WHERE ID_FACT<? AND DFACT>?");
        st.setInt(0, g_ticket);
        st.setDate(1, g_ticketDate);
        st.fetchOne();
        floorDb().commit();
    }
}

// ---- the ticket list printout ---------------------------------------------------------------------

DocumentListState lastMonth()
{
    // Sets only the dates, from the 1st of g_last's month to g_last, with no amount filter turned
    // on.
    DocumentListState s;
    s.from = QDate(g_last.year(), g_last.month(), 1);
    s.to = g_last;
    return s;
}

void MonthPrintOurs(benchmark::State &state)
{
    for (auto _ : state) {
        DocumentList list(g_till->dm->connection(), DocumentListKind::tickets(), lastMonth());
        // RenderTicketList reads the list and lays out all of its pages; the counter records how
        // many pages there are.
        const ReportDocument doc = RenderTicketList(list, QStringLiteral("SHOP"));
        state.counters["pages"] = doc.pageCount();
    }
}

void MonthPrintFloor(benchmark::State &state)
{
    DocumentList list(g_till->dm->connection(), DocumentListKind::tickets(), lastMonth());
    const QString sql = list.select() + QStringLiteral(" ORDER BY ") + list.orderBy();
    for (auto _ : state) {
        auto st = floorStmt(sql, list);
        // The floor reads the same month's rows and lays nothing out.
        state.counters["rows"] = st->fetchAll();
        floorDb().commit();
    }
}

// Result of the single year printout, which runs once after the benchmarks and is shown in the
// summary.
struct YearPrint {
    double seconds = 0;
    int pages = 0;
    // Resident memory before the printout and its peak during it, in kB.
    long rssBeforeKb = 0, peakKb = 0;
};
YearPrint g_year;

void printYear()
{
    {
        // The inner block closes the stream, so the reset is written before the measurement
        // starts.
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5"; // the peak of resident memory starts again from now
    }
    // The baseline is read after the peak has been reset.
    g_year.rssBeforeKb = StatusKb("VmRSS");
    QElapsedTimer t;
    t.start();
    // Unlike yearFiltered, this state sets only the dates, so the printout covers every ticket of
    // the year.
    DocumentListState year;
    year.from = g_first;
    year.to = g_last;
    DocumentList list(g_till->dm->connection(), DocumentListKind::tickets(), year);
    const ReportDocument doc = RenderTicketList(list, QStringLiteral("SHOP"));
    // The time runs from before the list is built until its pages are ready.
    g_year.seconds = double(t.nsecsElapsed()) / 1e9;
    g_year.pages = doc.pageCount();
    // VmHWM is the peak since the reset above, in kB.
    g_year.peakKb = StatusKb("VmHWM");
}

// ---- report ---------------------------------------------------------------------------------------

void printSummary(const MedianReporter &rep)
{
    std::printf("\n==== Documents on shop L: medians, ours next to the floor (same SQL, bare fbclient) ====\n");
    std::printf("%-40s %12s %12s %8s  %s\n", "operation", "ours wall", "floor wall", "ratio", "target");
    // For each operation: its benchmark name prefix, its row title, the target text and the
    // numeric limits; a limitRatio of 0 means only time counts, and two keystrokes at under 50 ms
    // each give the 100 ms limit.
    const struct {
        const char *key, *title, *target;
        double limitMs, limitRatio;
    } ops[] = {{"ticket_year_min100", "year's tickets >= 100, first screen", "< 300 ms, <= 1.5x", 300, 1.5},
               {"scroll_to_last", "the same list to its last row", "< 1 s", 1000, 0},
               {"search_jump", "search jump near the end", "< 1 s", 1000, 0},
               {"chooser_open", "TfrmAddArt on 30 000 articles", "< 300 ms", 300, 0},
               {"chooser_keystroke", "two filter keystrokes", "< 50 ms each", 100, 0},
               {"ticket_open", "a ticket opened in the editor", "< 100 ms, <= 1.5x", 100, 1.5},
               {"customer_turnover", "a customer's turnover", "< 100 ms, <= 1.5x", 100, 1.5},
               {"sequence_check", "the save's sequence check", "< 100 ms, <= 1.5x", 100, 1.5},
               {"list_print_month", "a month's ticket list printout", "< 2 s", 2000, 0}};
    for (const auto &op : ops) {
        // wallMs gives a negative value for a run it does not have, and such an operation is left
        // out.
        const double ours = rep.wallMs(std::string(op.key) + "/ours");
        if (ours < 0)
            continue;
        // A missing floor becomes 0 and gives a ratio of 0, so search_jump, which has no floor, is
        // judged on time alone; for example, ours at 240 ms against a floor of 180 ms gives 1.33x,
        // which is met under 300 ms and 1.5x.
        const double floorMs = std::max(rep.wallMs(std::string(op.key) + "/floor"), 0.0);
        const double ratio = floorMs > 0 ? ours / floorMs : 0;
        const bool met = ours < op.limitMs && (op.limitRatio == 0 || ratio <= op.limitRatio);
        std::printf("%-40s %9.2f ms %9.2f ms %7.2fx  %s: %s\n", op.title, ours, floorMs, ratio, op.target,
                    met ? "met" : "MISSED");
    }
    // pages stays 0 unless printYear produced pages; the limits are 30 s and 1 GB, which is 1024 ×
    // 1024 kB.
    if (g_year.pages > 0)
        std::printf("the year's ticket list printout: %.2f s, %d pages, peak resident memory %.0f MB (%.0f MB "
                    "before); target < 30 s and < 1 GB: %s\n",
                    g_year.seconds, g_year.pages, double(g_year.peakKb) / 1024, double(g_year.rssBeforeKb) / 1024,
                    g_year.seconds < 30 && g_year.peakKb < 1024 * 1024 ? "met" : "MISSED");
    // For example, 14 300 000 bytes held for 143 000 rows prints 100.0 bytes a row.
    if (g_allRows > 0)
        std::printf("rows held: %zu bytes after the first screen, %zu bytes for all %zu rows (%.1f bytes a row)\n",
                    g_firstBytes, g_allBytes, g_allRows, double(g_allBytes) / double(g_allRows));
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, so the chooser can be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<char *> args;
    // --quick is removed from the arguments, so benchmark::Initialize sees only its own options.
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--quick")
            g_quick = true;
        else
            args.push_back(argv[i]);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());

    // The shop is copied into a temporary directory that is removed at exit, so the benchmarks
    // never write to the built shop.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tilo-bench-documents-XXXXXX"));
    std::unique_ptr<Till> till;
    try {
        // Builds the large shop or reuses an existing one, printing progress messages to stderr.
        const auto built = shop::EnsureShopDatabase(
            shop::ShopSize(), false, [](const QString &m) { std::fprintf(stderr, "  %s\n", qPrintable(m)); });
        g_shop = work.path() + QStringLiteral("/shop-L.fdb");
        if (!QFile::copy(built.path, g_shop))
            throw std::runtime_error("cannot copy the shop");
        // The copy is made readable and writable by its owner.
        QFile::setPermissions(g_shop, QFile::ReadOwner | QFile::WriteOwner);
        {
            // A direct connection used only for the setup queries, detached when the block ends.
            fb::Connection db;
            fb::ConnectParams p;
            p.database = g_shop;
            db.attach(p);
            // The year's bounds; the lists, the printouts and the services all use them.
            g_first = *db.value<QDate>(QStringLiteral("SELECT MIN(DFACT) FROM FENT_CS"));
            g_last = *db.value<QDate>(QStringLiteral("SELECT MAX(DFACT) FROM FENT_CS"));
            // a ticket of at least 100 near the end of the list (the smallest numbers come last)
            g_farTicket = *db.value<qint64>(
                QStringLiteral("SELECT MIN(ID_FACT) FROM FENT_CS WHERE MT_CHQ + MT_ESP >= 100 AND ID_FACT >= 100000"));
            // the customer with the most tickets, and his last ticket
            g_customer = db.value<QString>(QStringLiteral("SELECT FIRST 1 ID_CLIENT FROM FENT_CS WHERE ID_CLIENT "
                                                          "<> '0' GROUP BY ID_CLIENT ORDER BY COUNT(*) DESC"))
                             .value_or(QStringLiteral("1"))
                             .trimmed();
            // The customer's latest ticket that has at least one line, so the editor benchmarks
            // find lines.
            g_ticket = int(*db.value<qint64>(QStringLiteral("SELECT MAX(ID_FACT) FROM FENT_CS WHERE ID_CLIENT = :C "
                                                            "AND EXISTS (SELECT 1 FROM FDET_CS D WHERE D.ID_FACT = "
                                                            "FENT_CS.ID_FACT)"),
                                             {{QStringLiteral("C"), g_customer}}));
            g_ticketDate = *db.value<QDate>(QStringLiteral("SELECT DFACT FROM FENT_CS WHERE ID_FACT = :ID"),
                                            {{QStringLiteral("ID"), g_ticket}});
            // Designation of the article whose ID is the lowest ID plus 15 000, cut to its first
            // two letters, with 'AB' when there is none.
            g_prefix = db.value<QString>(QStringLiteral("SELECT DESIG FROM FART WHERE ID_ART = "
                                                        "(SELECT MIN(ID_ART) + 15000 FROM FART)"))
                           .value_or(QStringLiteral("AB"))
                           .trimmed()
                           .left(2);
        }
        // The session is built after the setup connection has closed.
        till = std::make_unique<Till>();
        g_till = till.get();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_documents: %s\n", e.what());
        return 1;
    }

    const int reps = g_quick ? 3 : 9;
    // once marks the heavy operations: one iteration per repetition and 5 repetitions (3 with
    // --quick); the others run for at least 0.3 s (0.05 s with --quick), 9 times; only aggregates
    // are reported, in ms.
    auto add = [&](const char *name, void (*fn)(benchmark::State &), bool once) {
        auto *b = benchmark::RegisterBenchmark(name, fn)
                      ->Repetitions(once ? (g_quick ? 3 : 5) : reps)
                      ->ReportAggregatesOnly(true)
                      ->Unit(benchmark::kMillisecond);
        if (once)
            b->Iterations(1);
        else
            b->MinTime(g_quick ? 0.05 : 0.3);
    };
    add("ticket_year_min100/ours", FirstScreenOurs, false);
    add("ticket_year_min100/floor", FirstScreenFloor, false);
    add("scroll_to_last/ours", ScrollToLastOurs, true);
    add("scroll_to_last/floor", ScrollToLastFloor, true);
    add("search_jump/ours", SearchJumpOurs, true);
    add("chooser_open/ours", ChooserOpenOurs, true);
    add("chooser_open/floor", ChooserOpenFloor, true);
    add("chooser_keystroke/ours", ChooserKeystrokeOurs, false);
    add("ticket_open/ours", TicketOpenOurs, false);
    add("ticket_open/floor", TicketOpenFloor, false);
    add("customer_turnover/ours", TurnoverOurs, false);
    add("customer_turnover/floor", TurnoverFloor, false);
    add("sequence_check/ours", SequenceOurs, false);
    add("sequence_check/floor", SequenceFloor, false);
    add("list_print_month/ours", MonthPrintOurs, true);
    add("list_print_month/floor", MonthPrintFloor, true);
    // MedianReporter gathers the medians that printSummary looks up by name, so the names
    // registered above must match its table.
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The year's printout runs once, outside the benchmark library, after every benchmark has
    // finished.
    printYear();
    printSummary(reporter);
    benchmark::Shutdown();
    // The session is destroyed before QApplication is.
    g_till = nullptr;
    till.reset();
    return 0;
}
