// The customer windows on the large shop (5 000 customers, 1 000 000 ticket
// lines), each next to the same SQL through bare fbclient in the same run:
//   - opening the customer list: the window (offscreen) until its first rows
//     show, and its reading alone (list query, first screenful, row count);
//     floor: the same SELECT and count, prepared, a screenful fetched;
//   - one keystroke of the type-ahead filter ("B", "E", "N", then three
//     Backspaces), each reading the list again; floor: the same statements;
//   - the deletion check of a customer no table names (every table read);
//     floor: the same statements, prepared once;
//   - the customer listing: its first page on screen (rows read, pages laid
//     out, the preview showing page 1), and the whole listing written to PDF;
//   - the list opened on a copy grown to 32 000 customers.
//
//   bench_parties [--quick] [benchmark options]

#include "bare.h"
#include "report.h"
#include "shop/shop.h"

#include "db/dm.h"
#include "global/identity.h"
#include "global/settings.h"
#include "parties/listclient.h"
#include "parties/party_listing.h"
#include "parties/party_records.h"
#include "platform/server_clock.h"
#include "report/preview.h"
#include "report/report_page.h"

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

constexpr int kScreenful = 200; // the list model's batch, what the window reads first
// Added by addFreeCustomer to both copies and skipped by growCustomers, so it exists exactly once
// and no other row names it.
constexpr int kFreeCustomer = 30000;
// Leading space, because it is appended straight after the list's SELECT.
const QString kOrder = QStringLiteral(" ORDER BY NOM");
// Three letters, then three Backspaces ('\b'), so the filter is empty again at the end of each
// iteration; FilterOurs checks this.
const char *const kKeys[] = {"B", "E", "N", "\b", "\b", "\b"};

// Paths inside the temporary directory: the shop, its copy grown to 32 000 customers, and the PDF
// that ListingPdfOurs writes each time.
QString g_shop, g_grown, g_pdf;
bool g_quick = false;

// Everything a customer window needs, built in dependency order: identity, then the connection (an
// exception if it fails), settings, clock started from the server time, and the services last.
// Because services is declared last, it is destroyed first, before the members it was built from.
struct Shop {
    explicit Shop(const QString &path)
    {
        // One past shop::kVendors, with the manager role.
        identity.idVendor = shop::kVendors + 1;
        identity.userId = QStringLiteral("MANAGER");
        identity.role = Role::Manager;
        DbConnectionValues v;
        v.path = path;
        dm = std::make_unique<TDM>(v, identity, QStringLiteral("SUPERETTE EL BARAKA"));
        if (!dm->ConnectDatabase())
            throw std::runtime_error("cannot connect to the shop");
        // Loaded from a fresh IniFile, not from the member ini that the services and the preview
        // receive.
        settings.load(IniFile());
        clock.start(dm->ServerDateTime());
        services =
            std::make_unique<PartiesServices>(PartiesServices{*dm, identity, settings, ini, QDir::tempPath(), clock});
    }
    Identity identity;
    std::unique_ptr<TDM> dm;
    TiloSettings settings;
    IniFile ini;
    ServerClock clock;
    std::unique_ptr<PartiesServices> services;
};

// ---- opening the list ---------------------------------------------------------------------

void openWindow(benchmark::State &state, const QString &path)
{
    // Built outside the timed loop, so connecting is not measured; each iteration creates, shows
    // and hides a new window.
    Shop s(path);
    for (auto _ : state) {
        TfrmListClient list(*s.services);
        list.show();
        // Lets the queued work of show() run, so the first rows have been read when the row count
        // is checked.
        QCoreApplication::processEvents();
        if (list.model().rowCount() < kScreenful)
            state.SkipWithError("no screenful");
        list.hide();
    }
}
void ListWindowOurs(benchmark::State &state)
{
    openWindow(state, g_shop);
}
void ListWindow32000Ours(benchmark::State &state)
{
    openWindow(state, g_grown);
}

// The list's reading alone, as the window does it: a new query (its reading
// transaction and statement), a screenful through the model, the row count.
void ListReadOurs(benchmark::State &state)
{
    Shop s(g_shop);
    // The customers' party kind supplies the SELECT, id column, references and listing SQL used
    // throughout this file.
    const PartyKind &k = Customers();
    for (auto _ : state) {
        // Three columns, one sort key on NOM, and the id column as key, as the customer window
        // sets them up.
        ListQuery q(s.dm->connection(), k.listSelect,
                    {{k.idColumn, k.idColumn, ListFormat::Integer},
                     {QStringLiteral("NOM"), QStringLiteral("Nom/Raison sociale")},
                     {QStringLiteral("ADR"), QStringLiteral("Adresse")}},
                    {{QStringLiteral("nom"), QStringLiteral("NOM")}}, {k.idColumn});
        // A NULL MOTIF means no filter, so every customer matches.
        q.setParameter(QStringLiteral("MOTIF"), fb::Value());
        PartyListModel model(q);
        model.open();
        model.fetchMore({});
        // The row count the window shows, taken from the query's totals.
        benchmark::DoNotOptimize(q.totals({}).count);
        for (int r = 0; r < model.rowCount(); ++r)
            benchmark::DoNotOptimize(model.data(model.index(r, 1)));
        if (model.rowCount() != kScreenful)
            state.SkipWithError("no screenful");
    }
}

// The same statements through bare fbclient: the list's SELECT (a screenful)
// and its count, with the filter NULL.
void readFloor(bare::Db &db, const QByteArray &pattern, int *rows, std::int64_t *count)
{
    // Both statements are prepared on each call, because the list prepares its SELECT and its
    // count each time it reads.
    const PartyKind &k = Customers();
    bare::Stmt q(db, bare::Positional(k.listSelect + kOrder));
    bare::Stmt n(
        db, bare::Positional(QStringLiteral("SELECT COUNT(*) AS N FROM (") + k.listSelect + QStringLiteral(") Q")));
    // The pattern is bound to every input of both statements; a null QByteArray binds NULL
    // everywhere, the same as no filter.
    for (bare::Stmt *st : {&q, &n})
        for (int i = 0; i < st->inputCount(); ++i)
            pattern.isNull() ? st->setNull(i) : st->setText(i, pattern);
    q.execute();
    *rows = 0;
    while (*rows < kScreenful && q.next())
        ++*rows;
    q.close();
    // The count is read after the cursor is closed, in the same transaction, which the commit then
    // ends.
    n.fetchOne();
    *count = n.intColumn(0);
    db.commit();
}
// Shared by the 5 000- and 32 000-customer floors; the attach is done once, outside the timed
// loop.
void listFloor(benchmark::State &state, const QString &path)
{
    bare::Db db(path, QStringLiteral("SYSDBA"), QStringLiteral("plumtrees"), bare::Db::Kind::ReadOnly);
    for (auto _ : state) {
        int rows = 0;
        std::int64_t count = 0;
        readFloor(db, QByteArray(), &rows, &count);
        if (rows != kScreenful)
            state.SkipWithError("no screenful");
        benchmark::DoNotOptimize(count);
    }
}
void ListFloor(benchmark::State &state)
{
    listFloor(state, g_shop);
}
void List32000Floor(benchmark::State &state)
{
    listFloor(state, g_grown);
}

// ---- the filter -------------------------------------------------------------------------------

void FilterOurs(benchmark::State &state)
{
    Shop s(g_shop);
    // The window is opened once; each iteration only types the keys and runs the queued work after
    // each key.
    TfrmListClient list(*s.services);
    list.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        for (const char *k : kKeys) {
            if (*k == '\b')
                list.backspace();
            else
                list.typeAhead(QString::fromLatin1(k));
            QCoreApplication::processEvents();
        }
        if (!list.filterText().isEmpty())
            state.SkipWithError("filter left");
    }
    // Six keys per iteration; the summary divides the iteration's median by six to give the time
    // of one keystroke.
    state.SetItemsProcessed(state.iterations() * std::size(kKeys));
}

void FilterFloor(benchmark::State &state)
{
    bare::Db db(g_shop, QStringLiteral("SYSDBA"), QStringLiteral("plumtrees"), bare::Db::Kind::ReadOnly);
    // The filter's state after each of the six keys: B, BE, BEN, BE, B, then no filter; each
    // letter class accepts either case.
    const QByteArray patterns[] = {"[Bb]%", "[Bb][Ee]%", "[Bb][Ee][Nn]%", "[Bb][Ee]%", "[Bb]%", QByteArray()};
    for (auto _ : state) {
        for (const QByteArray &p : patterns) {
            int rows = 0;
            std::int64_t count = 0;
            readFloor(db, p, &rows, &count);
            benchmark::DoNotOptimize(count);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::size(patterns));
}

// ---- the deletion check -----------------------------------------------------------------------

void DeleteCheckOurs(benchmark::State &state)
{
    Shop s(g_shop);
    // referencedBy returns the places that name the customer; for kFreeCustomer the list must be
    // empty on every iteration.
    PartyRecords records(*s.dm, s.identity, Customers());
    for (auto _ : state)
        if (!records.referencedBy(kFreeCustomer).isEmpty())
            state.SkipWithError("the customer is named somewhere");
    // Ends whatever transaction the checks left open, without writing anything.
    s.dm->connection().rollback();
}

void DeleteCheckFloor(benchmark::State &state)
{
    bare::Db db(g_shop);
    // One statement per reference of the customers' kind, all prepared once before the timed loop.
    std::vector<std::unique_ptr<bare::Stmt>> checks;
    std::vector<bool> asText;
    for (const PartyReference &r : Customers().references) {
        checks.push_back(std::make_unique<bare::Stmt>(db, bare::Positional(r.sql())));
        // Some references store the customer number as text, so it is bound as text for those and
        // as an integer for the rest.
        asText.push_back(r.numberAsText);
    }
    const QByteArray idText = QByteArray::number(kFreeCustomer);
    for (auto _ : state) {
        for (size_t i = 0; i < checks.size(); ++i) {
            if (asText[i])
                checks[i]->setText(0, idText);
            else
                checks[i]->setInt(0, kFreeCustomer);
            // Any fetched row means a table names the customer, which would make the deletion
            // check refuse.
            if (checks[i]->fetchOne())
                state.SkipWithError("the customer is named somewhere");
        }
    }
    db.rollback();
}

// ---- the listing ------------------------------------------------------------------------------

int g_pages = 0;

void ListingFirstPageOurs(benchmark::State &state)
{
    Shop s(g_shop);
    for (auto _ : state) {
        // The listing is rendered (rows read, pages laid out) inside the loop, then the preview is
        // shown; the page count from the last run is kept for the report.
        TfrmPreview preview(RenderPartyListing(s.dm->connection(), Customers(), s.dm->shopName()), s.ini);
        preview.show();
        QCoreApplication::processEvents();
        g_pages = preview.document().pageCount();
        if (preview.currentPage() != 1)
            state.SkipWithError("not on page 1");
        preview.hide();
    }
}

void ListingFloor(benchmark::State &state)
{
    bare::Db db(g_shop, QStringLiteral("SYSDBA"), QStringLiteral("plumtrees"), bare::Db::Kind::ReadOnly);
    const QByteArray sql = bare::Positional(Customers().listingSql);
    for (auto _ : state) {
        // Prepared and fully fetched each iteration, the reading the listing has to do before it
        // can lay out pages.
        bare::Stmt q(db, sql);
        benchmark::DoNotOptimize(q.fetchAll());
        db.commit();
    }
}

void ListingPdfOurs(benchmark::State &state)
{
    Shop s(g_shop);
    // Rendered once outside the loop, so only writing every page to the PDF is timed.
    const ReportDocument doc = RenderPartyListing(s.dm->connection(), Customers(), s.dm->shopName());
    for (auto _ : state) {
        QString error;
        if (!WritePdf(doc, g_pdf, &error))
            state.SkipWithError(error.toStdString().c_str());
    }
    state.counters["pages"] = doc.pageCount();
}

// ---- the shop -------------------------------------------------------------------------------

// Customer 30000, whom no ticket, bonus, document or setting names.
void addFreeCustomer(const QString &path)
{
    // Inserted and committed on each copy before any benchmark opens it.
    fb::Connection c;
    fb::ConnectParams p;
    p.database = path;
    c.attach(p);
    c.execute(QStringLiteral("INSERT INTO FCL (ID_CLIENT, NOM, NB_POINT, ID_CAT) VALUES (%1, 'SANS ACHAT', 0, -1)")
                  .arg(kFreeCustomer));
    c.commit();
}

// Customers up to 32 000 (the numbers 5 001 to 32 000 but the free one).
void growCustomers(const QString &path)
{
    fb::Connection c;
    fb::ConnectParams p;
    p.database = path;
    c.attach(p);
    // Loops from 5 001 to 32 000 and skips 30 000, inserting 26 999 customers; with the shop's 5
    // 000 and the free one, that makes 32 000. Each name ends with its number, so no two are the
    // same.
    c.execute(
        QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 5001; BEGIN WHILE (I <= 32000) DO BEGIN "
            "IF (I <> %1) THEN INSERT INTO FCL (ID_CLIENT, NOM, ADR, TEL, CODE_B, NB_POINT, ID_CAT) VALUES (:I, "
            "DECODE(MOD(:I, 8), 0, 'BENALI', 1, 'HADDAD', 2, 'SAADI', 3, 'CHERIF', 4, 'OUALI', 5, 'KACI', 6, "
            "'MEZIANE', 'ZERROUK') || ' ' || DECODE(MOD(:I / 8, 6), 0, 'AMINA', 1, 'KARIM', 2, 'NADIA', 3, 'YACINE', "
            "4, 'SALIMA', 'RACHID') || ' ' || :I, 'Cité ' || MOD(:I, 500) || ', Alger', '0550 ' || :I, 'G-' || :I, 0, "
            "-1); I = I + 1; END END")
            .arg(kFreeCustomer));
    c.commit();
}

// ---- report ---------------------------------------------------------------------------------

void printSummary(const MedianReporter &rep)
{
    // A negative median means that benchmark has no result; the loop below skips it.
    auto median = [&](const char *k) { return rep.wallMs(k); };
    std::printf("\n==== Customers on shop L (5 000 customers, 1 000 000 ticket lines): medians, wall time ====\n");
    std::printf("%-44s %11s %11s %8s  %s\n", "operation", "ours", "floor", "ratio", "target");
    // A limit of 0 turns off that test; perIteration divides medians that cover several
    // operations.
    const struct {
        const char *ours, *floor, *title, *target;
        double limitMs, limitRatio;
        int perIteration;
    } ops[] = {
        {"list_window/ours", "list_read/floor", "customer list opens (window, offscreen)", "< 200 ms", 200, 0, 1},
        {"list_read/ours", "list_read/floor", "  its reading (SELECT, screenful, count)", "<= 1.5x", 0, 1.5, 1},
        {"filter_key/ours", "filter_key/floor", "one filter keystroke", "< 50 ms", 50, 0, int(std::size(kKeys))},
        {"delete_check/ours", "delete_check/floor", "deletion check, all 13 tables", "< 50 ms, <= 1.5x", 50, 1.5, 1},
        {"listing_first_page/ours", "listing/floor", "listing: first page shown", "< 1 s", 1000, 0, 1},
        {"listing_pdf/ours", "listing/floor", "listing: every page to PDF", "< 10 s", 10000, 0, 1},
        {"list_window_32000/ours", "list_read_32000/floor", "customer list opens, 32 000 customers", "< 500 ms", 500, 0,
         1},
    };
    for (const auto &op : ops) {
        // For example, a filter iteration with a median of 120 ms gives 120 / 6 = 20 ms per
        // keystroke, which meets the 50 ms target.
        const double o = median(op.ours) / op.perIteration, f = median(op.floor) / op.perIteration;
        if (o < 0)
            continue;
        // The ratio is 0 when the floor is missing or zero, so a ratio target then counts as met.
        const double ratio = f > 0 ? o / f : 0;
        bool met = true;
        if (op.limitMs > 0)
            met = met && o < op.limitMs;
        if (op.limitRatio > 0)
            met = met && ratio <= op.limitRatio;
        std::printf("%-44s %8.2f ms %8.2f ms %7.2fx  %s: %s\n", op.title, o, f, ratio, op.target,
                    met ? "met" : "MISSED");
    }
    if (g_pages > 0)
        std::printf("the listing has %d pages\n", g_pages);
}

} // namespace

int main(int argc, char **argv)
{
    // Without a chosen platform, windows run offscreen, so show() and the preview work with no
    // display.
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

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tilo-bench-parties-XXXXXX"));
    try {
        const auto built = shop::EnsureShopDatabase(
            shop::ShopSize(), false, [](const QString &m) { std::fprintf(stderr, "  %s\n", qPrintable(m)); });
        g_shop = work.path() + QStringLiteral("/shop-L.fdb");
        g_grown = work.path() + QStringLiteral("/shop-L-32000.fdb");
        g_pdf = work.path() + QStringLiteral("/clients.pdf");
        // Both copies come from the same built shop and get the free customer; only the second is
        // then grown.
        for (const QString &to : {g_shop, g_grown}) {
            if (!QFile::copy(built.path, to))
                throw std::runtime_error("cannot copy the shop");
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
            addFreeCustomer(to);
        }
        growCustomers(g_grown);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_parties: %s\n", e.what());
        return 1;
    }

    const int reps = g_quick ? 3 : 9;
    const double minTime = g_quick ? 0.05 : 0.3;
    // Every benchmark is timed in wall time. A minimum time of 0 means exactly one iteration per
    // repetition, for the slow listing runs.
    auto add = [&](const char *name, void (*fn)(benchmark::State &), int repetitions, double min) {
        auto *b = benchmark::RegisterBenchmark(name, fn)
                      ->Repetitions(repetitions)
                      ->ReportAggregatesOnly(true)
                      ->UseRealTime()
                      ->Unit(benchmark::kMillisecond);
        if (min > 0)
            b->MinTime(min);
        else
            b->Iterations(1);
    };
    add("list_window/ours", ListWindowOurs, reps, minTime);
    add("list_read/ours", ListReadOurs, reps, minTime);
    add("list_read/floor", ListFloor, reps, minTime);
    add("filter_key/ours", FilterOurs, reps, minTime);
    add("filter_key/floor", FilterFloor, reps, minTime);
    add("delete_check/ours", DeleteCheckOurs, reps, minTime);
    add("delete_check/floor", DeleteCheckFloor, reps, minTime);
    // The first listing page renders the whole listing, so each repetition is a single iteration.
    add("listing_first_page/ours", ListingFirstPageOurs, g_quick ? 3 : 5, 0);
    add("listing/floor", ListingFloor, reps, minTime);
    // Three single writes of every page to the PDF.
    add("listing_pdf/ours", ListingPdfOurs, 3, 0);
    add("list_window_32000/ours", ListWindow32000Ours, reps, minTime);
    add("list_read_32000/floor", List32000Floor, reps, minTime);

    // Collects the aggregates that printSummary reads by benchmark name.
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
