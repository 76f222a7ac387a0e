// The till on a large shop, each operation next to its floor in the same run:
//   - a scan (ArticleEntry::enter: lookup, pricing, ticket update) by main
//     code, by extra barcode, by quantity barcode, with a quantity-band price
//     and with a promotion; floor: the same SELECTs through bare fbclient;
//   - recording a 20-line sale (SaleRecorder); floor: the same statements and
//     commit through bare fbclient;
//   - start-up of the real program, from launch to the code field ready
//     (without the splash pause), logged in as the manager (who holds every
//     right) and as a plain vendor (whose rights hide menu entries); floor:
//     attach and the SELECTs that start-up ran, recorded from the program and
//     replayed through bare fbclient;
//   - creating a new database from the creation script; floor: the script's
//     statements through execute-immediate, each DDL committed as the layer does;
//   - the counter's favourites (300 added to this run's copy of the shop, 100
//     with a 30 KB picture): their SELECT next to the same SELECT and blob
//     reads through bare fbclient, and the rebuild of the favourites box;
//   - a bound Ctrl+letter adding its line, next to the shortcut SELECT plus
//     the scan's statements through bare fbclient; the statements an unbound
//     Shift+letter runs, counted with sqltrace;
//   - holding and recalling a 200-line ticket;
//   - scans on the started sales screen, as loaded and once the parameters
//     changed its price category (applySettings), next to the same SELECTs of that category
//     through bare fbclient: the lookups are prepared once for the new
//     category, not per scan; and the opening of the parameters and shop
//     identity windows.
// Each runs on three generated shops, so that the report shows how the cost
// grows from 3 000 to 30 000 articles and from 100 000 to 1 000 000 ticket
// lines. The shops are built once into the cache (see shop/shop.h); every run
// works on copies, which it removes at the end.
//
//   bench_till [--rebuild] [--quick] [--shops=S,M,L] [benchmark options]

#include "bare.h"
#include "report.h"
#include "shop/shop.h"
#include "sql_trace.h"

#include "checkout/sale_recorder.h"
#include "counter/art_box.h"
#include "counter/article_entry.h"
#include "counter/article_lookup.h"
#include "counter/counter_shortcuts.h"
#include "counter/held_tickets.h"
#include "counter/quantity_barcode.h"
#include "counter/ticket_model.h"
#include "counter/vente_caisse.h"
#include "db/dm.h"
#include "db/firebird/database_files.h"
#include "db/firebird/fb.h"
#include "db/new_database.h"
#include "global/identity.h"
#include "platform/server_clock.h"
#include "settings/dossier.h"
#include "settings/params.h"
#include "users/login.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using shop::ShopLayout;
using shop::ShopSize;

// ---- the shops ----------------------------------------------------------------

struct Shop {
    // The label also ends every benchmark name of this shop and the names of its work files, and
    // keys g_traces, g_vendorTraces and g_boundArticle.
    QString label; // S, M, L
    ShopSize size;
    // Written by prepareShop as shop-<label>.fdb under g_workDir; every benchmark of this shop
    // attaches to this file, so the sales they record stay in it for the rest of the run.
    QString work;        // this run's copy
    // Holds the TILO.INI that prepareShop writes; programEnvironment passes it to the program as
    // TILO_HOME.
    QString home;        // program folder for the start-up runs
    // The sqltrace file of the manager's traced start-up; prepareShop reads it into g_traces,
    // which StartupBare replays.
    QString trace;       // statements the program ran at start-up
    QString vendorTrace; // ... logged in as a plain vendor
    // One more than the highest ID_VENDOR found when the shop was prepared, or 1 when the table
    // gave nothing.
    int vendor = 0;      // ID_VENDOR of that vendor
};

// The plain vendor of the start-up runs, and the manager's.
const QString kVendorLogin = QStringLiteral("BENCHV:PW1");
const QString kManagerLogin = QStringLiteral("MANAGER:");

// Benchmarks are registered with pointers into this vector, so it must not grow after registerAll;
// main fills it completely first.
std::vector<Shop> g_shops;
// The QTemporaryDir made in main, so everything under it is removed when main returns.
QString g_workDir;
bool g_quick = false;

// Used both for the progress lines on stderr and for the header of the growth table.
QString describe(const ShopSize &s)
{
    return QStringLiteral("%1 articles, %2 ticket lines").arg(s.articles).arg(s.ticketLines);
}

// ---- the codes scanned ----------------------------------------------------------

enum class ScanKind { MainCode, ExtraBarcode, QuantityBarcode, Band, Promotion };

// One scan as both sides see it: the fields typed into the sales screen drive ArticleEntry, and
// the code and lookup quantity drive ScanFloor::run.
struct Scan {
    int id = 0;     // the article (0 for an extra barcode)
    QString field;  // what goes into edCode_B
    Money quantity; // what goes into edQte (0: nothing typed)
    // what the floor runs
    QString code; // the code looked up in FART (after the scale-label split)
    bool viaExtra = false;
    // 1 for most kinds; 12 for Band and the quantity encoded in the barcode for QuantityBarcode,
    // so the floor's band lookup uses the same quantity the entry prices with.
    Money lookupQuantity; // the quantity of the band lookup
};

// 4 096 scans of one kind; any ten in a row are different articles, so that
// each scan makes a new line on a ticket cleared every ten scans.
std::vector<Scan> scans(const ShopSize &size, ScanKind kind)
{
    // Both sides call scans() with the same size and kind, and the fixed seed below makes their
    // two lists identical.
    const ShopLayout lay(size);
    std::vector<int> ids;
    std::vector<int> extras;
    // Each article id is visited once and kept only if it fits the kind; weighed articles go only
    // to quantity barcodes, and only when they carry neither bands nor a promotion.
    for (int id = 1; id <= size.articles; ++id) {
        const bool weighed = ShopLayout::isWeighed(id);
        switch (kind) {
        case ScanKind::MainCode:
            if (lay.isPlain(id))
                ids.push_back(id);
            break;
        case ScanKind::QuantityBarcode:
            if (weighed && !lay.hasBands(id) && !lay.hasPromotion(id))
                ids.push_back(id);
            break;
        case ScanKind::Band:
            if (lay.hasBands(id) && !weighed)
                ids.push_back(id);
            break;
        case ScanKind::Promotion:
            if (lay.hasPromotion(id) && !weighed)
                ids.push_back(id);
            break;
        // Extra barcodes are picked by their index rather than by article, in the loop below.
        case ScanKind::ExtraBarcode:
            break;
        }
    }
    // Extra codes whose article is plain, so the scan exercises only the CODE_B path without bands
    // or promotions.
    if (kind == ScanKind::ExtraBarcode)
        for (int n = 0; n < size.extraBarcodes; ++n)
            if (lay.isPlain(lay.extraCodeArticle(n)))
                extras.push_back(n);
    // Seed fixed so that every run and both sides scan in the same order; the same generator
    // shuffles both pools in turn.
    std::mt19937 rng(97);
    std::shuffle(ids.begin(), ids.end(), rng);
    std::shuffle(extras.begin(), extras.end(), rng);
    const size_t pool = kind == ScanKind::ExtraBarcode ? extras.size() : ids.size();
    // With fewer than ten distinct entries the cycling below would repeat an entry within ten
    // scans, breaking the promise made above the function.
    if (pool < 10)
        throw std::runtime_error("the shop is too small for this kind of scan");
    std::vector<Scan> out;
    // The shuffled pool is cycled with i % pool; with a pool of 300 entries, scan 300 repeats scan
    // 0, and each window of ten consecutive scans stays within distinct entries.
    for (size_t i = 0; i < 4096; ++i) {
        Scan s;
        if (kind == ScanKind::ExtraBarcode) {
            // The extra code goes both into the field and into the floor's code; id stays 0, so
            // the floor finds the article only through CODE_B.
            s.field = s.code = ShopLayout::extraCode(extras[i % pool]);
            s.viaExtra = true;
            s.lookupQuantity = Money::fromUnits(1);
        } else {
            const int id = ids[i % pool];
            s.id = id;
            s.code = ShopLayout::mainCode(id);
            s.field = s.code;
            s.lookupQuantity = Money::fromUnits(1);
            // Band scans type a quantity of 12 into edQte, and the floor's band lookup uses the
            // same 12.
            if (kind == ScanKind::Band) {
                s.quantity = Money::fromUnits(12);
                s.lookupQuantity = s.quantity;
            } else if (kind == ScanKind::QuantityBarcode) {
                // Quantities go from 0.250 to 1.749 in steps of 0.037, wrapping at 1500: scan 0
                // gives 0.250, scan 1 gives 0.287, scan 40 gives (250 + 1480) / 1000 = 1.730.
                s.lookupQuantity = Money::fromScaled(qint64(250 + (i * 37) % 1500), 3);
                // Only the field carries the quantity barcode; code stays the main code, because
                // the floor looks up what remains after the scale label is split.
                s.field = ShopLayout::quantityBarcode(id, s.lookupQuantity);
            }
        }
        out.push_back(s);
    }
    return out;
}

// ---- scans: ours -------------------------------------------------------------------

fb::ConnectParams embedded(const QString &path)
{
    fb::ConnectParams p;
    p.database = path;
    return p;
}

// Runs the real entry path on its own connection with price category 0, the same category as the
// floor's default.
void ScanOurs(benchmark::State &state, const Shop *shop, ScanKind kind)
{
    const std::vector<Scan> list = scans(shop->size, kind);
    fb::Connection db;
    db.attach(embedded(shop->work));
    ArticleLookup lookup(db, 0);
    TicketModel model;
    ServerClock clock;
    // The clock starts from local time here rather than from the server.
    clock.start(QDateTime::currentDateTime());
    // The entry rules take the shop's quantity prefix and decimals, the same values prepareShop
    // writes to TILO.INI, so quantity barcodes split the same way.
    ArticleEntry entry(lookup, model, clock, EntryRules{shop::kQuantityPrefix, shop::kQuantityDecimals, Money()});
    size_t i = 0;
    for (auto _ : state) {
        // Every scan starts a new line: an article met twice on one ticket
        // would only add to its line, with fewer statements than the floor's.
        model.modify([](Ticket &t) { t.clear(); });
        // The list has exactly 4096 entries, so masking with 4095 wraps the index: scan 4096 uses
        // entry 0 again.
        const Scan &s = list[i++ & 4095];
        const EntryResult r = entry.enter(s.field, s.quantity, {});
        // Any outcome other than a new line ends the benchmark with an error naming the field, so
        // a run never times scans that did less work than the floor.
        if (r.outcome != EntryOutcome::LineAdded) {
            state.SkipWithError(("scan did not add a line: " + s.field.toStdString()).c_str());
            break;
        }
    }
}

// ---- scans: the floor --------------------------------------------------------------

struct ScanFloor {
    // Every statement is prepared once here, so a timed scan only binds, executes and fetches; the
    // category changes only the two article SELECTs, while band and promotion are the same for
    // every category.
    explicit ScanFloor(const QString &path, int category = 0)
        : db(path), byCode(db, bare::Positional(ArticleLookup::articleByCodeSql(category))),
          byId(db, bare::Positional(ArticleLookup::articleByIdSql(category))),
          extra(db, bare::Positional(QStringLiteral("SELECT ID_ART FROM CODE_B WHERE CODE_B=:CODE_B "))),
          band(db, bare::Positional(ArticleLookup::otherPriceSql())),
          promo(db, bare::Positional(ArticleLookup::promotionSql()))
    {
    }
    // The statements a scan that adds a new line runs; false when the code is unknown.
    bool run(const Scan &s, const QDate &today)
    {
        // Tried first by main code; on a miss, the code is looked up in CODE_B and the article is
        // then read by its id, which is the path an extra barcode takes.
        byCode.setText(0, s.code.toUtf8());
        std::int64_t id = 0;
        if (byCode.fetchOne()) {
            id = byCode.intColumn(0);
        } else {
            extra.setText(0, s.code.toUtf8());
            if (!extra.fetchOne())
                return false;
            // The article is found through CODE_B but still read through the by-id SELECT, as the
            // entry reads it.
            byId.setInt(0, extra.intColumn(0));
            if (!byId.fetchOne())
                return false;
            id = byId.intColumn(0);
        }
        // Band and promotion are both looked up for every found article, whatever its layout,
        // matching what a scan that adds a new line runs.
        band.setInt(0, id);
        band.setAmount(1, s.lookupQuantity.raw());
        // Only the fetch is kept from being optimised away; no column of the band or promotion row
        // is read.
        benchmark::DoNotOptimize(band.fetchOne());
        promo.setInt(0, id);
        // The date is bound from the caller, which computes it once per benchmark rather than once
        // per scan.
        promo.setDate(1, today);
        benchmark::DoNotOptimize(promo.fetchOne());
        return true;
    }
    // Declared before the statements, so the statements are built on an open database and
    // destroyed before it.
    bare::Db db;
    bare::Stmt byCode, byId, extra, band, promo;
};

void ScanBare(benchmark::State &state, const Shop *shop, ScanKind kind)
{
    // The same list as ScanOurs gets, since scans() is deterministic, so both sides look up the
    // same codes in the same order.
    const std::vector<Scan> list = scans(shop->size, kind);
    ScanFloor f(shop->work);
    const QDate today = QDate::currentDate();
    size_t i = 0;
    for (auto _ : state) {
        if (!f.run(list[i++ & 4095], today)) {
            state.SkipWithError("code not found");
            break;
        }
    }
}

// ---- scans after the parameters changed ------------------------------------------

// The sales screen, logged in as the manager, whose parameters then choose
// the price category 2 and two decimals; every scan goes through the entry
// the screen set up again (its buttons' press feedback, 60 ms by design,
// left out as in the other scans).
// Scans by main code of articles with a price of category 2.
std::vector<Scan> category2Scans(const ShopSize &size)
{
    // The main-code list kept only where category 2 has a price; it is shorter than 4096, so its
    // users wrap with % list.size() rather than a mask.
    std::vector<Scan> list;
    for (const Scan &s : scans(size, ScanKind::MainCode))
        if (!ShopLayout::categoryPrice(s.id, 2).isZero())
            list.push_back(s);
    return list;
}

// newCategory 0 keeps the loaded settings: the same screen and the same articles
// as after a change, so that the two compare like with like.
void ScanOnScreenOurs(benchmark::State &state, const Shop *shop, int newCategory)
{
    const std::vector<Scan> list = category2Scans(shop->size);
    // Removed with its contents when the function returns; it holds the program, picture and
    // held-ticket folders the sales screen expects.
    QTemporaryDir home(g_workDir + QStringLiteral("/settings-XXXXXX"));
    AppFolders folders;
    // The program folder ends with a slash, because the picture and held folders are built by
    // plain concatenation onto it.
    folders.program = home.path() + u'/';
    folders.picture = folders.program + QStringLiteral("Image/");
    folders.held = folders.program + QStringLiteral("Att/");
    QDir().mkpath(folders.picture);
    QDir().mkpath(folders.held);
    TiloSettings settings;
    // Settings start from a default-constructed IniFile, while the services get a TILO.INI in the
    // temporary folder.
    settings.load(IniFile());
    IniFile ini(folders.program + QStringLiteral("TILO.INI"));
    DatabaseLocation location;
    location.path = shop->work;
    location.workDir = g_workDir + u'/';
    Identity identity;
    ServerClock clock;
    DbConnectionValues v;
    v.path = shop->work;
    v.workDir = g_workDir;
    // The same data module the program uses, opened on this run's copy of the shop.
    TDM dm(v, identity);
    if (!dm.ConnectDatabase()) {
        state.SkipWithError("cannot connect");
        return;
    }
    CounterServices services{settings, ini,      folders, location,        QString(), QStringLiteral("BENCH"),
                             dm,       identity, clock,   RClockSettings{}};
    // Replaces the login dialog: the identity becomes the manager with vendor id 1, and returning
    // true lets startSession go on with no window shown.
    services.loginWindow = [&identity](QWidget *, QString *name) {
        identity.idVendor = 1;
        identity.userId = identity.nom = QStringLiteral("MANAGER");
        identity.role = Role::Manager;
        *name = identity.userId;
        return true;
    };
    TfrmVente_Caisse screen(services);
    if (!screen.startSession()) {
        state.SkipWithError("the sales screen did not start");
        return;
    }
    // Only a non-zero category changes the settings, and applySettings is called on the already
    // started screen, so this times the entry as rebuilt after a change.
    if (newCategory != 0) {
        settings.catPrix = newCategory;
        settings.nbDecQte = 2;
        screen.applySettings();
    }
    // Read back from the screen rather than assumed, so the price check below expects whatever
    // category the screen actually uses.
    const int category = screen.priceCategory();
    if (newCategory != 0 && category != newCategory) {
        state.SkipWithError("the price category did not change");
        return;
    }
    ArticleEntry &entry = *screen.articleEntry();
    size_t i = 0;
    for (auto _ : state) {
        screen.ticketModel().modify([](Ticket &t) { t.clear(); });
        const Scan &s = list[i++ % list.size()];
        // Each scan must add a line and price it with the expected category: the sale price for
        // category 0, otherwise the category's price, both with the article's VAT.
        if (entry.enter(s.field, s.quantity, {}).outcome != EntryOutcome::LineAdded ||
            screen.ticketModel().ticket().lines().at(0).unitPrice !=
                PriceWithVat(category == 0 ? ShopLayout::salePrice(s.id) : ShopLayout::categoryPrice(s.id, category),
                             ShopLayout::vatRate(s.id))) {
            state.SkipWithError(("scan did not add a line: " + s.field.toStdString()).c_str());
            break;
        }
    }
    // Closed without the usual question, so the benchmark ends without any dialog waiting.
    screen.closeWithoutQuestion();
}

// Same list as ScanOnScreenOurs, with the article SELECTs prepared for the same category, so
// category 0 compares to the loaded screen and category 2 to the changed one.
void ScanOnScreenBare(benchmark::State &state, const Shop *shop, int category)
{
    const std::vector<Scan> list = category2Scans(shop->size);
    ScanFloor f(shop->work, category);
    const QDate today = QDate::currentDate();
    size_t i = 0;
    for (auto _ : state) {
        if (!f.run(list[i++ % list.size()], today)) {
            state.SkipWithError("code not found");
            break;
        }
    }
}

// From the window's creation to its first showing, its rows read.
void SettingsWindowOpen(benchmark::State &state, const Shop *shop, bool dossier)
{
    // Settings and the TILO.INI path are prepared once; only construction and first showing of the
    // window are timed.
    TiloSettings settings;
    settings.load(IniFile());
    IniFile ini(g_workDir + QStringLiteral("/params-TILO.INI"));
    Identity identity;
    // A manager identity with vendor id 1, as in the other benchmarks that open windows.
    identity.idVendor = 1;
    identity.role = Role::Manager;
    DbConnectionValues v;
    v.path = shop->work;
    v.workDir = g_workDir;
    TDM dm(v, identity);
    if (!dm.ConnectDatabase()) {
        state.SkipWithError("cannot connect");
        return;
    }
    // Registered with manual time: the timer covers construction, show and one pass of events;
    // close and the destruction at the end of the body are outside it.
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        std::unique_ptr<QDialog> w;
        if (dossier)
            w = std::make_unique<TfrmDossier>(DossierServices{dm, identity, false, g_workDir, QString()});
        else
            w = std::make_unique<TfrmParams>(settings, ini, g_workDir);
        w->show();
        // One processEvents pass lets the window lay out, paint and read its rows before the time
        // is taken.
        QCoreApplication::processEvents();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        w->close();
    }
}

// ---- recording a 20-line sale -----------------------------------------------------

constexpr int kSaleLines = 20;

// The seed 1000 + sale makes each of the 16 sales the same on both sides and in every run.
std::vector<SaleLine> saleLines(const ShopSize &size, int sale)
{
    const ShopLayout lay(size);
    std::mt19937 rng(1000 + sale);
    std::uniform_int_distribution<int> pick(1, size.articles);
    std::vector<SaleLine> lines;
    std::vector<int> used;
    // Draws stop only once 20 distinct articles are found, so the shop needs at least 20 articles.
    while (int(lines.size()) < kSaleLines) {
        const int id = pick(rng);
        // A repeated article is drawn again, so no line of a sale repeats an article.
        if (std::find(used.begin(), used.end(), id) != used.end())
            continue;
        used.push_back(id);
        // Weighed articles take 0.750; others take 1 + id % 3, so article 7 gets 2 and article 9
        // gets 1.
        const Money qty = ShopLayout::isWeighed(id) ? Money::fromScaled(750, 3) : Money::fromUnits(1 + id % 3);
        lines.push_back({id, qty, PriceWithVat(ShopLayout::salePrice(id), ShopLayout::vatRate(id)),
                         ShopLayout::purchasePrice(id), false});
    }
    return lines;
}

// The amount due: the sum of each line's Money::mulTruncate of price by quantity to 2 decimals,
// computed the same way for both sides.
Money saleTotal(const std::vector<SaleLine> &lines)
{
    Money t;
    for (const SaleLine &l : lines)
        t += Money::mulTruncate(l.unitPrice, l.quantity, 2);
    return t;
}

// The data module with vendor 1, the server's time and till C01; each iteration records one of 16
// prebuilt sales through SaleRecorder.
void RecordOurs(benchmark::State &state, const Shop *shop)
{
    Identity vendor;
    vendor.idVendor = 1;
    DbConnectionValues v;
    v.path = shop->work;
    v.workDir = g_workDir;
    TDM dm(v, vendor);
    if (!dm.ConnectDatabase()) {
        state.SkipWithError("cannot connect");
        return;
    }
    ServerClock clock;
    // The clock starts from the server's date and time, as the program's own clock does.
    clock.start(dm.ServerDateTime());
    std::vector<std::vector<SaleLine>> sales;
    for (int k = 0; k < 16; ++k)
        sales.push_back(saleLines(shop->size, k));
    SaleRecorder recorder(dm, vendor, clock, QStringLiteral("C01"), LoyaltyRules{});
    size_t i = 0;
    for (auto _ : state) {
        const auto &lines = sales[i++ % sales.size()];
        SalePayment pay;
        // Only the amount due is set on the payment; every other field keeps its default.
        pay.due = saleTotal(lines);
        const SaleOutcome out = recorder.RecordSale(lines, pay);
        // A sale not recorded ends the benchmark with the recorder's own message.
        if (!out.recorded()) {
            state.SkipWithError(out.message.toStdString().c_str());
            break;
        }
    }
}

// The floor of RecordOurs: the generator, the header insert and the line insert are prepared once
// from the same SQL the recorder uses.
void RecordBare(benchmark::State &state, const Shop *shop)
{
    bare::Db db(shop->work);
    bare::Stmt gen(db, bare::Positional(TDM::NextGeneratorValueSql(sale_sql::kGenerator)));
    bare::Stmt head(db, bare::Positional(sale_sql::kInsertHeader));
    bare::Stmt line(db, bare::Positional(sale_sql::kInsertLine));
    std::vector<std::vector<SaleLine>> sales;
    for (int k = 0; k < 16; ++k)
        sales.push_back(saleLines(shop->size, k));
    size_t i = 0;
    for (auto _ : state) {
        const auto &lines = sales[i++ % sales.size()];
        // Date and time are taken once per sale, so the header's date and time come from the same
        // moment.
        const QDateTime now = QDateTime::currentDateTime();
        // A fresh generator value per sale becomes the header id and ties every line to it.
        gen.fetchOne();
        const std::int64_t idFact = gen.intColumn(0);
        // The header is bound with the values the recorder writes; only the id, the date, the time
        // and the total change from one sale to the next.
        head.setInt(0, idFact);
        head.setText(1, QByteArrayLiteral("C01"));
        head.setInt(2, 1);
        head.setDate(3, now.date());
        head.setText(4, QByteArrayLiteral("-1"));
        head.setTime(5, now.time());
        head.setText(6, QByteArray());
        head.setAmount(7, 0);
        head.setAmount(8, 0);
        head.setAmount(9, saleTotal(lines).raw());
        head.setText(10, QByteArrayLiteral("0"));
        head.execute();
        int num = 0;
        for (const SaleLine &l : lines) {
            line.setInt(0, idFact);
            // Line numbers restart at 1 for each sale, in the order of the sale's lines.
            line.setInt(1, ++num);
            line.setInt(2, l.idArt);
            line.setAmount(3, l.quantity.raw());
            line.setAmount(4, l.unitPrice.raw());
            line.setAmount(5, l.purchasePrice.raw());
            line.setInt(6, 0);
            line.execute();
        }
        // One commit per sale, after its header and all 20 lines, which is the wait on the disk
        // the wall time judges.
        db.commit();
    }
}

// ---- start-up -----------------------------------------------------------------------

QProcessEnvironment programEnvironment(const Shop &shop, const QString &login = kManagerLogin)
{
    // The program gets its home folder, skips the splash pause, draws offscreen and logs in from
    // TILO_BENCH_LOGIN without a window.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TILO_HOME"), shop.home);
    env.insert(QStringLiteral("TILO_NO_SPLASH_PAUSE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TILO_BENCH_LOGIN"), login);
    return env;
}

// Launches the program and returns the seconds until it reported the code field ready.
double launchUntilReady(const Shop &shop, const QProcessEnvironment &env, const QStringList &args = {},
                        bool waitForReady = true)
{
    // The timer starts before the launch, so the time includes creating the process and loading
    // the binary.
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(TILO_BINARY), args);
    if (!p.waitForStarted(10000))
        throw std::runtime_error("cannot start the program");
    double seconds = -1;
    if (waitForReady) {
        QByteArray out;
        // Output is collected across reads until the marker appears, since it may arrive split
        // over several reads.
        while (!out.contains("TILO READY")) {
            // Thirty seconds with no output is a failure, reported with whatever the program wrote
            // to its error stream.
            if (!p.waitForReadyRead(30000))
                throw std::runtime_error("the program never reported ready: " +
                                         QString::fromLocal8Bit(p.readAllStandardError()).toStdString());
            out += p.readAllStandardOutput();
        }
        // Taken when the marker is seen, so the program's exit after that is not counted.
        seconds = t.nsecsElapsed() / 1e9;
    }
    // The program must still end on its own within 30 seconds; otherwise it is killed and the run
    // fails, so no process is left holding the shop.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        throw std::runtime_error("the program did not end");
    }
    // Without waiting for the marker, the time covers the whole life of the process.
    if (!waitForReady)
        seconds = t.nsecsElapsed() / 1e9;
    (void)shop;
    return seconds;
}

// The program ended by the benchmark leaves its vendor's session open, which
// his next login would offer to close: closed here, outside the time measured.
void closeSessions(const Shop &shop)
{
    // Every session with no log-off date gets today's date and time as its log-off, whichever
    // vendor it belongs to.
    fb::Connection c;
    c.attach(embedded(shop.work));
    c.execute(QStringLiteral("UPDATE T_LOGGING SET DATE_LOG_OFF=CURRENT_DATE, TIME_LOG_OFF=CURRENT_TIME WHERE "
                             "DATE_LOG_OFF IS NULL"));
    c.commit();
    c.detach();
}

// Registered with manual time: only launchUntilReady's seconds count, so closing the sessions
// before each vendor launch stays out of the measure.
void StartupOurs(benchmark::State &state, const Shop *shop, bool asVendor)
{
    const QProcessEnvironment env = programEnvironment(*shop, asVendor ? kVendorLogin : kManagerLogin);
    for (auto _ : state) {
        if (asVendor)
            closeSessions(*shop);
        try {
            state.SetIterationTime(launchUntilReady(*shop, env));
        } catch (const std::exception &e) {
            // A failed launch ends the benchmark with the exception's message instead of reporting
            // a partial time.
            state.SkipWithError(e.what());
            break;
        }
    }
}

// The process alone: the program started with an option that ends it before
// Qt and the database are touched. Shows what loading the binary costs.
void StartupProcessOnly(benchmark::State &state, const Shop *shop)
{
    // Given --hash-password and no wait for the marker, the time runs from launch to the end of
    // the process.
    const QProcessEnvironment env = programEnvironment(*shop);
    for (auto _ : state)
        state.SetIterationTime(
            launchUntilReady(*shop, env, {QStringLiteral("--hash-password"), QStringLiteral("x")}, false));
}

// Filled by prepareShop for each shop before registration; at() in StartupBare throws for a shop
// that was never prepared.
std::map<QString, bare::SqlTrace> g_traces, g_vendorTraces;

void StartupBare(benchmark::State &state, const Shop *shop, bool asVendor)
{
    const bare::SqlTrace &tr = (asVendor ? g_vendorTraces : g_traces).at(shop->label);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The attach is inside the timed part, like the program's own attach at start-up.
        bare::Db db(shop->work);
        // Every SELECT the program ran at start-up, replayed through bare fbclient, then committed
        // as one transaction.
        benchmark::DoNotOptimize(bare::ReplaySelects(db, tr));
        db.commit();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
}

// ---- creating a database ------------------------------------------------------------

void CreateOursLayer(benchmark::State &state)
{
    // Each round starts from no file, so every iteration creates the database anew; the removal is
    // inside the time.
    const QString path = g_workDir + QStringLiteral("/create-layer.fdb");
    for (auto _ : state) {
        QFile::remove(path);
        fb::ConnectParams p = embedded(path);
        // The file is created first, then attached to and filled by the creation script in one
        // transaction with one final commit.
        CreateDatabaseFile(p);
        fb::Connection c;
        c.attach(p);
        c.executeScript(CreationScript());
        c.commit();
        c.detach();
    }
    QFile::remove(path);
}

void CreateOursDataModule(benchmark::State &state)
{
    const QString path = g_workDir + QStringLiteral("/create-dm.fdb");
    for (auto _ : state) {
        // Once the file is removed, ConnectDatabase on the missing file is what creates the
        // database, so the data module does all the work.
        QFile::remove(path);
        Identity nobody;
        DbConnectionValues v;
        v.path = path;
        v.workDir = g_workDir;
        TDM dm(v, nobody);
        if (!dm.ConnectDatabase()) {
            state.SkipWithError("the data module could not create the database");
            break;
        }
        // Closed each round so the next round's removal is not blocked by an open connection.
        dm.CloseDatabase();
    }
    QFile::remove(path);
}

// The same through a Firebird server ("tilo --create-database HOST:PATH"): the
// test server on loopback (TILO_BENCH_SERVER, default 127.0.0.1, its folder
// TILO_BENCH_SERVER_FOLDER, default /tmp/tilo-fbserver; password
// TILO_TEST_FB_PASSWORD).
void CreateOursServer(benchmark::State &state)
{
    // The three environment variables pick the server, its folder and the password, each with the
    // default given above the function.
    const QString host = qEnvironmentVariable("TILO_BENCH_SERVER", QStringLiteral("127.0.0.1"));
    const QString folder = qEnvironmentVariable("TILO_BENCH_SERVER_FOLDER", QStringLiteral("/tmp/tilo-fbserver"));
    DbConnectionValues v;
    v.protocol = QStringLiteral("firebird-2.5");
    v.serverAddress = host;
    // The file name carries this process's id, so two runs against the same server do not use the
    // same file.
    v.path = host + u':' + folder + QStringLiteral("/bench-create-%1.fdb").arg(QCoreApplication::applicationPid());
    v.password = qEnvironmentVariable("TILO_TEST_FB_PASSWORD", QStringLiteral("tilotest"));
    fb::ConnectParams p;
    p.database = v.path;
    p.password = v.password;
    for (auto _ : state) {
        // The drop is outside the timed part; its error is swallowed when no database is left from
        // a previous round.
        state.PauseTiming();
        try {
            fb::DropDatabase(p);
        } catch (const fb::Error &) {
            // none left by a previous round
        }
        state.ResumeTiming();
        Identity nobody;
        TDM dm(v, nobody);
        QString reason;
        // Timed from here: the whole creation the program runs through the server.
        if (!CreateNewShopDatabase(dm, &reason)) {
            state.SkipWithError((QStringLiteral("no database through the server: ") + reason).toStdString().c_str());
            break;
        }
    }
    // The database of the last round is dropped after the loop; no file is left on the server.
    try {
        fb::DropDatabase(p);
    } catch (const fb::Error &) {
    }
}

void CreateBare(benchmark::State &state)
{
    const QString path = g_workDir + QStringLiteral("/create-bare.fdb");
    // These SET commands belong to isql, not to the engine, so they are dropped from the script
    // before execute-immediate.
    static const QRegularExpression isqlOnly(
        QStringLiteral("^SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|ECHO|BAIL|LIST|STATS|PLAN|PLANONLY|COUNT|WARNINGS|"
                       "HEADING|TIME|BLOBDISPLAY|BLOB|WIDTH|ROWCOUNT|SQLDA_DISPLAY)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<QByteArray> statements;
    // Split and filtered once before the loop, so only execution is timed.
    for (const QString &s : fb::SplitScript(CreationScript()))
        if (!isqlOnly.match(s).hasMatch())
            statements.push_back(s.toUtf8());
    for (auto _ : state) {
        QFile::remove(path);
        bare::Check ck;
        QByteArray dpb;
        // The database parameter buffer: a version byte, then tag, length and value for each item.
        dpb += char(isc_dpb_version1);
        // A length of one byte, so each string value must be at most 255 bytes long.
        const auto addStr = [&](char tag, const QByteArray &v) {
            dpb += tag;
            dpb += char(v.size());
            dpb += v;
        };
        // Integers go as a length of 4 and four bytes, lowest first: the page size 4096 becomes 00
        // 10 00 00.
        const auto addInt = [&](char tag, int v) {
            dpb += tag;
            dpb += char(4);
            for (int k = 0; k < 4; ++k)
                dpb += char((v >> (8 * k)) & 0xFF);
        };
        addStr(isc_dpb_user_name, QByteArrayLiteral("SYSDBA"));
        addStr(isc_dpb_password, QByteArrayLiteral("plumtrees"));
        addStr(isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
        addInt(isc_dpb_page_size, 4096);
        addInt(isc_dpb_sql_dialect, 3);
        addStr(isc_dpb_set_db_charset, QByteArrayLiteral("UTF8"));
        isc_db_handle h = 0;
        const QByteArray p = path.toUtf8();
        // The database is created through the raw call, then detached and attached again through
        // bare::Db to run the statements.
        ck(isc_create_database(ck.st, 0, p.constData(), &h, short(dpb.size()), dpb.constData(), 0), "create");
        isc_detach_database(ck.st, &h);
        bare::Db db(path);
        for (const QByteArray &s : statements) {
            db.immediate(s);
            db.commit(); // each DDL committed at once, as the layer does
        }
    }
    QFile::remove(path);
}

// ---- the counter: favourites, shortcuts, held tickets ---------------------------------

constexpr int kFavourites = 300;
constexpr int kPictures = 100;
// The first favourite of each shop; its main code is what BoundShortcutBare looks up.
std::map<QString, int> g_boundArticle; // by shop: the article of Ctrl+A
// Set by ArtBoxRebuild after its last round and printed only when above zero.
qsizetype g_pictureBytes = 0;          // decoded pictures held by the box, after a build
// Filled once by countShortcutStatements; the map prints its entries sorted by name.
std::map<std::string, double> g_statementsPerKey;

// A picture of about 30 KB, as a shop's photographs of articles come.
QByteArray articlePicture()
{
    // A 240 by 180 image of noise from a fixed seed, so the picture is the same in every run.
    QImage img(240, 180, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb((x * 3 + int(rng.bounded(40))) % 256, (y * 2 + int(rng.bounded(40))) % 256, 128));
    QByteArray bytes;
    // Quality steps down by 5 from 95 until the JPEG fits in 30 KB; if even quality 10 is larger,
    // that last encoding is kept.
    for (int quality = 95; quality >= 10; quality -= 5) {
        bytes.clear();
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPG", quality);
        if (bytes.size() <= 30 * 1024)
            break;
    }
    return bytes;
}

// 300 favourites (the first 100 with a picture) and one article on Ctrl+A,
// on this run's copy of the shop.
void addCounterRows(Shop &s)
{
    // Writes through the data module on the work copy, so the benchmarks and the program find
    // these rows.
    Identity vendor;
    DbConnectionValues v;
    v.path = s.work;
    v.workDir = g_workDir;
    TDM dm(v, vendor);
    if (!dm.ConnectDatabase())
        throw std::runtime_error("cannot connect to add the favourites");
    const ShopLayout lay(s.size);
    const QByteArray picture = articlePicture();
    fb::Connection &db = dm.connection();
    fb::UnitOfWork work(db);
    auto fav = db.prepare(QStringLiteral("UPDATE FART SET FAVORIS=1, COLOR_FOND=:F, COLOR_TEXT=0, IMAGE_NAME=:N, "
                                         "ART_IMAGE=:I WHERE ID_ART=:ID"));
    int n = 0, first = 0;
    // Every seventh article from 1, plain ones only, until 300 favourites are set or the articles
    // run out.
    for (int id = 1; id <= s.size.articles && n < kFavourites; id += 7) {
        if (!lay.isPlain(id))
            continue;
        // Bindings are cleared before each row, so a row without a picture does not keep the name
        // and picture bound for the previous row.
        fav->clearBindings();
        fav->setInt(QStringLiteral("F"), 0xC0FFC0 + n).setInt(QStringLiteral("ID"), id);
        // Only the first 100 favourites get a picture name and the picture bytes.
        if (n < kPictures)
            fav->setString(QStringLiteral("N"), QStringLiteral("art%1.jpg").arg(id))
                .setBlob(QStringLiteral("I"), picture);
        fav->execute();
        if (n == 0)
            first = id;
        ++n;
    }
    auto racc = db.prepare(
        QStringLiteral("INSERT INTO T_RACCOURCIS (ID_RACC, ID_ART, T_CTRL, T_LETTER) VALUES (0, :ID_ART, 0, 0)"));
    racc->setInt(QStringLiteral("ID_ART"), first);
    racc->execute();
    // The favourites and the shortcut are committed together at the end.
    work.commit();
    g_boundArticle[s.label] = first;
    dm.CloseDatabase();
    // Logs the counts actually reached, which fall below 300 when the shop has too few plain
    // articles.
    std::fprintf(stderr, "shop %s: %d favourites, %d with a picture of %lld bytes; Ctrl+A on article %d\n",
                 qPrintable(s.label), n, std::min(n, kPictures), static_cast<long long>(picture.size()), first);
}

// Times LoadFavouriteTiles on one attached connection; any count other than exactly 300 tiles ends
// the run with an error.
void FavSelectOurs(benchmark::State &state, const Shop *shop)
{
    fb::Connection db;
    db.attach(embedded(shop->work));
    for (auto _ : state) {
        const std::vector<FavouriteTile> tiles = LoadFavouriteTiles(db);
        if (tiles.size() != size_t(kFavourites)) {
            state.SkipWithError("not every favourite came");
            break;
        }
        benchmark::DoNotOptimize(tiles.data());
    }
}

// Reads one blob whose id is held in the column bytes, segment by segment into a 32 KB buffer.
QByteArray readBlob(bare::Db &db, const char *quad)
{
    ISC_QUAD id;
    // The column holds the blob id as raw bytes, copied into an ISC_QUAD to open the blob.
    std::memcpy(&id, quad, sizeof id);
    bare::Check ck;
    isc_blob_handle h = 0;
    ck(isc_open_blob2(ck.st, db.handle(), db.tr(), &h, &id, 0, nullptr), "open blob");
    QByteArray out;
    char buf[32768];
    for (;;) {
        unsigned short len = 0;
        const ISC_STATUS rc = isc_get_segment(ck.st, &h, &len, sizeof buf, buf);
        // Status 0 means a whole segment, isc_segment a partial one; both are appended and the
        // read goes on.
        if (rc == 0 || ck.st[1] == isc_segment) {
            out.append(buf, len);
            continue;
        }
        // The end of the blob ends the loop; any other status is raised through ck.
        if (ck.st[1] == isc_segstr_eof)
            break;
        ck(rc, "get segment");
    }
    isc_close_blob(ck.st, &h);
    return out;
}

// The same SELECT as LoadFavouriteTiles, with each picture read as a blob, on a statement prepared
// once.
void FavSelectBare(benchmark::State &state, const Shop *shop)
{
    bare::Db db(shop->work);
    bare::Stmt st(db, bare::Positional(kFavouriteTilesSql));
    for (auto _ : state) {
        st.execute();
        int rows = 0;
        while (st.next()) {
            ++rows;
            // Column 4 is the picture; it is null for the favourites set without one, so only
            // those with a picture are read.
            if (!st.isNull(4))
                benchmark::DoNotOptimize(readBlob(db, st.column(4)).size());
        }
        st.close();
        // A count other than 300 rows ends the run, as on our side.
        if (rows != kFavourites) {
            state.SkipWithError("not every favourite came");
            break;
        }
    }
}

// The box is shown once before the loop; each round times loading the tiles, handing them to the
// box and one pass of events.
void ArtBoxRebuild(benchmark::State &state, const Shop *shop)
{
    fb::Connection db;
    db.attach(embedded(shop->work));
    ArtBox box;
    box.resize(900, 300);
    box.show();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        box.setTiles(LoadFavouriteTiles(db), QSize(74, 54));
        QCoreApplication::processEvents(); // laid out and painted once
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    // Read after the last round, so the figure reports the pictures the box holds after a rebuild.
    g_pictureBytes = box.pictureBytes();
}

// The book is loaded once; each round looks up the key, expects exactly one code and enters it
// with quantity 1 on an emptied ticket.
void BoundShortcutOurs(benchmark::State &state, const Shop *shop)
{
    fb::Connection db;
    db.attach(embedded(shop->work));
    ShortcutBook book;
    book.reload(db);
    ArticleLookup lookup(db, 0);
    TicketModel model;
    ServerClock clock;
    clock.start(QDateTime::currentDateTime());
    ArticleEntry entry(lookup, model, clock, EntryRules{shop::kQuantityPrefix, shop::kQuantityDecimals, Money()});
    for (auto _ : state) {
        model.modify([](Ticket &t) { t.clear(); });
        const auto codes = book.lookup(db, ShortcutKey{0, 0});
        if (!codes || codes->size() != 1 ||
            entry.enter(codes->at(0), Money::fromUnits(1), {}).outcome != EntryOutcome::LineAdded) {
            state.SkipWithError("Ctrl+A added no line");
            break;
        }
    }
}

// The shortcut SELECT shares the scan floor's database, then the scan statements run for the bound
// article's main code.
void BoundShortcutBare(benchmark::State &state, const Shop *shop)
{
    ScanFloor f(shop->work);
    bare::Stmt racc(f.db, bare::Positional(kShortcutCodesSql));
    Scan s;
    s.code = ShopLayout::mainCode(g_boundArticle.at(shop->label));
    s.lookupQuantity = Money::fromUnits(1);
    const QDate today = QDate::currentDate();
    for (auto _ : state) {
        // Bound with 0 and 0, the values of the shortcut row inserted by addCounterRows.
        racc.setInt(0, 0);
        racc.setInt(1, 0);
        racc.execute();
        // Every row is fetched and its first column touched, as a lookup that reads the codes
        // would do.
        while (racc.next())
            benchmark::DoNotOptimize(racc.column(0));
        racc.close();
        if (!f.run(s, today)) {
            state.SkipWithError("code not found");
            break;
        }
    }
}

// The statements `keys` shortcut keys run, counted by sqltrace in a child
// process (bench_till --probe-shortcut PATH CTRL LETTER KEYS).
int statementsForKeys(const Shop &s, int ctrl, int letter, int keys)
{
    const QString trace = g_workDir + QStringLiteral("/probe-%1-%2-%3.trace").arg(ctrl).arg(letter).arg(keys);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SQLTRACE_LIBRARY));
    env.insert(QStringLiteral("TILO_SQL_TRACE"), trace);
    p.setProcessEnvironment(env);
    // This same binary runs as the child in probe mode, with the sqltrace library preloaded and
    // pointed at the trace file.
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--probe-shortcut"), s.work, QString::number(ctrl),
                                                      QString::number(letter), QString::number(keys)});
    // A child that does not end in 60 seconds or exits with a non-zero code fails the count with
    // its error stream.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error("the shortcut probe failed: " + p.readAllStandardError().toStdString());
    return bare::ReadSqlTrace(trace).executions;
}

// The arguments are the path, the two key values and the count; a missing argument reads as empty
// and converts to 0.
int probeShortcut(const QStringList &a)
{
    fb::Connection db;
    db.attach(embedded(a.value(0)));
    ShortcutBook book;
    book.reload(db);
    const ShortcutKey k{a.value(1).toInt(), a.value(2).toInt()};
    // Only the lookups repeat; the attach and the reload run once, whatever the count.
    for (int i = 0, n = a.value(3).toInt(); i < n; ++i)
        benchmark::DoNotOptimize(book.lookup(db, k));
    db.commit();
    return 0;
}

void countShortcutStatements(const Shop &s)
{
    // A probe with 0 keys measures the fixed cost of attach and reload, which is subtracted before
    // dividing by the 1000 keys.
    constexpr int keys = 1000;
    const int base = statementsForKeys(s, 1, 16, 0);
    // With a base of 5 statements and 1005 for the run of 1000 keys, the figure is (1005 - 5) /
    // 1000 = 1.000 per key.
    g_statementsPerKey["unbound Shift+Q"] = double(statementsForKeys(s, 1, 16, keys) - base) / keys;
    g_statementsPerKey["bound Ctrl+A (lookup only)"] = double(statementsForKeys(s, 0, 0, keys) - base) / keys;
}

// Lines numbered from 1 with quantities 1.250, 1.251 and so on, and prices scaled to 4 decimals,
// each with its total recomputed.
std::vector<TicketLine> ticketLines(int n)
{
    std::vector<TicketLine> lines;
    for (int i = 0; i < n; ++i) {
        TicketLine l;
        l.idArt = i + 1;
        l.number = i + 1;
        l.designation = QStringLiteral("Article de la ligne %1, désignation assez longue").arg(i);
        l.quantity = Money::fromScaled(1250 + i, 3);
        l.unitPrice = Money::fromScaled(123456 + i, 4);
        l.purchasePrice = Money::fromUnits(1);
        l.recomputeTotal();
        lines.push_back(l);
    }
    return lines;
}

// Each iteration holds and recalls the same 200-line ticket and reports one of the two times, so
// both benchmarks do the same work.
void HeldTicket200(benchmark::State &state, bool measureRecall)
{
    QTemporaryDir dir(g_workDir + QStringLiteral("/held-XXXXXX"));
    HeldTickets held(dir.path());
    const std::vector<TicketLine> lines = ticketLines(200);
    Ticket ticket;
    for (auto _ : state) {
        // The ticket is refilled at the start of each round, because a successful recall followed
        // by clear() leaves it empty.
        for (const TicketLine &l : lines)
            ticket.addOnTop(l);
        QElapsedTimer t;
        t.start();
        if (held.hold(ticket) != HeldTickets::Outcome::Done) {
            state.SkipWithError("hold failed");
            break;
        }
        const double holdS = t.nsecsElapsed() / 1e9;
        t.restart();
        // The recall must give back all 200 lines, otherwise the run stops.
        if (held.recallNext(ticket) != HeldTickets::Outcome::Done || ticket.lineCount() != 200) {
            state.SkipWithError("recall failed");
            break;
        }
        state.SetIterationTime(measureRecall ? t.nsecsElapsed() / 1e9 : holdS);
        ticket.clear();
        // A new number per round, so each hold works on a fresh ticket.
        held.takeNewNumber();
    }
}

// ---- report ---------------------------------------------------------------------------

// A median given in milliseconds, written in the unit that reads best.
QString us(double ms)
{
    // The milliseconds turn into microseconds: 0.0423 ms prints as 42.3 us, 2.5 ms as 2.50 ms, and
    // 250 ms as 250 ms with no decimals.
    const double v = ms * 1000;
    if (v >= 100000)
        return QStringLiteral("%1 ms").arg(v / 1000, 0, 'f', 0);
    if (v >= 1000)
        return QStringLiteral("%1 ms").arg(v / 1000, 0, 'f', 2);
    return QStringLiteral("%1 us").arg(v, 0, 'f', 1);
}

// One row of the summary; the key is the prefix of the benchmark names, before /ours/ or /floor/
// and the shop's label.
struct Operation {
    std::string key;
    QString title;
    bool wall;         // the ratio that matters is wall time (processes, disk)
    double target = 0; // ratio target, 0 when none
};

void printSummary(const MedianReporter &rep)
{
    // The keys are the ones registerAll gives; an operation with no result for a shop is silently
    // left out.
    const std::vector<Operation> ops = {
        {"scan_code", QStringLiteral("scan by main code"), false, 1.5},
        {"scan_extra", QStringLiteral("scan by extra barcode"), false, 1.5},
        {"scan_qty", QStringLiteral("scan by quantity barcode"), false, 1.5},
        {"scan_band", QStringLiteral("scan with quantity-band price"), false, 1.5},
        {"scan_promo", QStringLiteral("scan with promotion"), false, 1.5},
        {"scan_screen", QStringLiteral("scan on the screen, as loaded"), false, 1.5},
        {"scan_settings", QStringLiteral("scan on the screen, new category"), false, 1.5},
        {"record20", QStringLiteral("record a 20-line sale"), true, 1.5},
        {"startup", QStringLiteral("start-up to code field ready"), true, 0},
        {"startup_vendor", QStringLiteral("  ... logged in as a vendor"), true, 0},
    };
    std::printf("\n==== Medians: ours next to the floor (same SQL through bare fbclient) ====\n");
    std::printf("%-32s %-5s %12s %12s %8s %12s %12s %8s  %s\n", "operation", "shop", "ours wall", "floor wall", "ratio",
                "ours CPU", "floor CPU", "ratio", "target");
    for (const Operation &op : ops) {
        for (const Shop &s : g_shops) {
            const auto *o = rep.find(op.key + "/ours/" + s.label.toStdString());
            const auto *f = rep.find(op.key + "/floor/" + s.label.toStdString());
            if (!o || !f)
                continue;
            // The CPU ratio falls to 0 when the floor shows no CPU time, rather than dividing by
            // zero.
            const double rw = o->wallMs / f->wallMs, rc = f->cpuMs > 0 ? o->cpuMs / f->cpuMs : 0;
            // The ratio judged against the target is the wall one or the CPU one, according to the
            // operation.
            const double judged = op.wall ? rw : rc;
            QString verdict = op.target > 0
                                  ? QStringLiteral("%1 <= %2x: %3")
                                        .arg(op.wall ? QStringLiteral("wall") : QStringLiteral("CPU"))
                                        .arg(op.target)
                                        .arg(judged <= op.target ? QStringLiteral("met") : QStringLiteral("MISSED"))
                                  : QStringLiteral("-");
            if (op.key.rfind("startup", 0) == 0) // the program is another process: no CPU time of ours to compare
                std::printf("%-32s %-5s %12s %12s %7.2fx %12s %12s %8s  %s\n", qPrintable(op.title),
                            qPrintable(s.label), qPrintable(us(o->wallMs)), qPrintable(us(f->wallMs)), rw, "-", "-",
                            "-", qPrintable(verdict));
            else
                std::printf("%-32s %-5s %12s %12s %7.2fx %12s %12s %7.2fx  %s\n", qPrintable(op.title),
                            qPrintable(s.label), qPrintable(us(o->wallMs)), qPrintable(us(f->wallMs)), rw,
                            qPrintable(us(o->cpuMs)), qPrintable(us(f->cpuMs)), rc, qPrintable(verdict));
        }
    }
    // The process-only launch is registered only for the first shop, so the first result found is
    // the only one and the loop stops there.
    for (const Shop &s : g_shops)
        if (const auto *p = rep.find("startup/process/" + s.label.toStdString())) {
            std::printf("%-32s %-5s %12s   (loading the program, no Qt, no database)\n", "  launch of the binary alone",
                        qPrintable(s.label), qPrintable(us(p->wallMs)));
            break;
        }
    const auto *cl = rep.find("create_db/ours_layer");
    const auto *cd = rep.find("create_db/ours_datamodule");
    const auto *cf = rep.find("create_db/floor");
    if (cl && cf)
        std::printf("%-32s %-5s %12s %12s %7.2fx %12s %12s %7.2fx  %s\n", "create a database from the script", "-",
                    qPrintable(us(cl->wallMs)), qPrintable(us(cf->wallMs)), cl->wallMs / cf->wallMs,
                    qPrintable(us(cl->cpuMs)), qPrintable(us(cf->cpuMs)), cf->cpuMs > 0 ? cl->cpuMs / cf->cpuMs : 0,
                    "-");
    if (cd && cf)
        std::printf("%-32s %-5s %12s %12s %7.2fx   (the data module: file, script, shop row, upgrade checks)\n",
                    "  ... as the program does it", "-", qPrintable(us(cd->wallMs)), qPrintable(us(cf->wallMs)),
                    cd->wallMs / cf->wallMs);
    // The server creation is set against the embedded data module rather than against the floor.
    if (const auto *cs = rep.find("create_db/ours_server"); cs && cd)
        std::printf("%-32s %-5s %12s %12s %7.2fx   (through the server, against the embedded data module: "
                    "target 1.5x %s)\n",
                    "  ... through the server", "-", qPrintable(us(cs->wallMs)), qPrintable(us(cd->wallMs)),
                    cs->wallMs / cd->wallMs, cs->wallMs <= 1.5 * cd->wallMs ? "met" : "MISSED");

    // growth
    const Shop *S = nullptr, *M = nullptr, *L = nullptr;
    // S and M are matched by label; every other label takes the L slot.
    for (const Shop &s : g_shops)
        (s.label == u"S" ? S : s.label == u"M" ? M : L) = &s;
    std::printf("\n==== Growth of the median (ours; floor in brackets) ====\n");
    if (S && M)
        std::printf("catalogue: %s -> %s\n", qPrintable(describe(S->size)), qPrintable(describe(M->size)));
    if (M && L)
        std::printf("tickets:   %s -> %s\n", qPrintable(describe(M->size)), qPrintable(describe(L->size)));
    std::printf("%-32s %22s %22s\n", "operation", "x catalogue (S->M)", "x tickets (M->L)");
    for (const Operation &op : ops) {
        auto growth = [&](const Shop *a, const Shop *b, const char *side) -> double {
            if (!a || !b)
                return 0;
            const auto *x = rep.find(op.key + "/" + side + "/" + a->label.toStdString());
            const auto *y = rep.find(op.key + "/" + side + "/" + b->label.toStdString());
            if (!x || !y)
                return 0;
            // Growth is the median of the larger shop over that of the smaller, on the time the
            // operation is judged by.
            return op.wall ? y->wallMs / x->wallMs : y->cpuMs / x->cpuMs;
        };
        const double gc = growth(S, M, "ours"), gcf = growth(S, M, "floor");
        const double gt = growth(M, L, "ours"), gtf = growth(M, L, "floor");
        QString flat;
        // Only the scan operations are held to the 2x bound on catalogue growth.
        if (op.key.rfind("scan", 0) == 0 && gc > 0)
            flat = gc <= 2.0 ? QStringLiteral("  flat within 2x: met") : QStringLiteral("  flat within 2x: MISSED");
        std::printf("%-32s %10.2fx (%6.2fx) %10.2fx (%6.2fx)%s\n", qPrintable(op.title), gc, gcf, gt, gtf,
                    qPrintable(flat));
    }
    std::printf("\nScans are judged on CPU time (one process, no disk); the sale and the start-up on wall time "
                "(commits wait for the disk; start-up is another process).\n");

    std::printf("\n==== The counter: favourites, shortcuts, held tickets ====\n");
    for (const Shop &s : g_shops) {
        const std::string l = s.label.toStdString();
        const auto *fo = rep.find("fav_select/ours/" + l), *ff = rep.find("fav_select/floor/" + l);
        if (fo && ff)
            std::printf("%-32s %-5s %12s %12s %7.2fx  (wall) target <= 1.5x: %s\n", "favourites SELECT (300, 100 pics)",
                        qPrintable(s.label), qPrintable(us(fo->wallMs)), qPrintable(us(ff->wallMs)),
                        fo->wallMs / ff->wallMs, fo->wallMs / ff->wallMs <= 1.5 ? "met" : "MISSED");
        if (const auto *b = rep.find("artbox_rebuild/ours/" + l))
            std::printf("%-32s %-5s %12s %12s %8s  target < 300 ms: %s\n", "favourites box rebuild",
                        qPrintable(s.label), qPrintable(us(b->wallMs)), "-", "-", b->wallMs < 300 ? "met" : "MISSED");
        const auto *ro = rep.find("racc_bound/ours/" + l), *rf = rep.find("racc_bound/floor/" + l);
        if (ro && rf)
            std::printf("%-32s %-5s %12s %12s %7.2fx  (CPU %s / %s = %.2fx) target <= 1.5x: %s\n",
                        "bound Ctrl+letter adds its line", qPrintable(s.label), qPrintable(us(ro->wallMs)),
                        qPrintable(us(rf->wallMs)), ro->wallMs / rf->wallMs, qPrintable(us(ro->cpuMs)),
                        qPrintable(us(rf->cpuMs)), rf->cpuMs > 0 ? ro->cpuMs / rf->cpuMs : 0,
                        ro->cpuMs / rf->cpuMs <= 1.5 ? "met" : "MISSED");
    }
    for (const auto &[what, n] : g_statementsPerKey)
        std::printf("statements per key, %-28s %.3f\n", what.c_str(), n);
    if (g_pictureBytes > 0)
        std::printf("pictures held by the box at tile size (74 x 54): %.1f KB for %d pictures\n",
                    g_pictureBytes / 1024.0, kPictures);
    for (const char *k : {"held_hold200", "held_recall200"})
        if (const auto *h = rep.find(k))
            std::printf("%-32s %-5s %12s   target < 20 ms: %s\n", k, "-", qPrintable(us(h->wallMs)),
                        h->wallMs < 20 ? "met" : "MISSED");
}

// ---- set-up ---------------------------------------------------------------------------

void prepareShop(Shop &s, bool rebuild)
{
    // The shop comes from the cache and is built only when missing or when --rebuild asks; its
    // progress messages go to stderr.
    const auto built = shop::EnsureShopDatabase(
        s.size, rebuild, [](const QString &m) { std::fprintf(stderr, "  %s\n", qPrintable(m)); });
    if (built.built)
        std::fprintf(stderr, "built %s in %.1f s\n", qPrintable(built.path), built.seconds);
    s.work = g_workDir + QStringLiteral("/shop-%1.fdb").arg(s.label);
    // Each run copies the cached shop, so the cache itself is never written by a benchmark.
    if (!QFile::copy(built.path, s.work))
        throw std::runtime_error("cannot copy the shop");
    // The copy is set readable and writable by its owner alone.
    QFile::setPermissions(s.work, QFile::ReadOwner | QFile::WriteOwner);
    s.home = g_workDir + QStringLiteral("/home-%1").arg(s.label);
    QDir().mkpath(s.home);
    QFile ini(s.home + QStringLiteral("/TILO.INI"));
    if (!ini.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write TILO.INI");
    // the installation's own supervisor password: without one the manager is asked for it
    ini.write(QStringLiteral("[PARAM]\r\nSERVER=0\r\nDB_PATH=%1\r\nPREF_CODE_B=%2\r\nNB_DEC_QTE=%3\r\n"
                             "SUPERVISOR_HASH=%4\r\n")
                  .arg(s.work, shop::kQuantityPrefix)
                  .arg(shop::kQuantityDecimals)
                  .arg(MakeSupervisorHash(QStringLiteral("BENCHSUP"), QStringLiteral("bench"), 1000))
                  .toUtf8());
    ini.close();
    {
        // a plain vendor, his rights rows built at his first start-up below
        fb::Connection c;
        c.attach(embedded(s.work));
        // The vendor id is found and inserted on the same connection, committed before detaching.
        s.vendor =
            int(c.value<qint64>(QStringLiteral("SELECT COALESCE(MAX(ID_VENDOR), 0) + 1 FROM T_VENDORS")).value_or(1));
        c.execute(QStringLiteral("INSERT INTO T_VENDORS (ID_VENDOR, NOM, PRENOM, USER_ID, PW, LOGGED_ON, "
                                 "IS_BLOQUED) VALUES (%1, 'BENCH', 'VENDEUR', 'BENCHV', 'PW1', 0, 0)")
                      .arg(s.vendor));
        c.commit();
        c.detach();
    }
    {
        // Warm the page cache alike for both sides: one pass of every kind of scan.
        ScanFloor warm(s.work);
        for (ScanKind k : {ScanKind::MainCode, ScanKind::ExtraBarcode, ScanKind::QuantityBarcode, ScanKind::Band,
                           ScanKind::Promotion}) {
            const auto list = scans(s.size, k);
            for (size_t i = 0; i < 64; ++i)
                warm.run(list[i], QDate::currentDate());
        }
    } // detached: the embedded engine of another process can open the file only once nobody here holds it
    // What start-up runs, recorded once from the program itself.
    s.trace = g_workDir + QStringLiteral("/startup-%1.trace").arg(s.label);
    QProcessEnvironment env = programEnvironment(s);
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SQLTRACE_LIBRARY));
    env.insert(QStringLiteral("TILO_SQL_TRACE"), s.trace);
    // This launch's statements are recorded through the preloaded sqltrace library into s.trace.
    launchUntilReady(s, env);
    g_traces[s.label] = bare::ReadSqlTrace(s.trace);
    // the vendor: a first start-up builds his rights rows, the next one is traced
    launchUntilReady(s, programEnvironment(s, kVendorLogin));
    // Closing his session keeps the traced launch from meeting the offer to close it.
    closeSessions(s);
    s.vendorTrace = g_workDir + QStringLiteral("/startup-vendor-%1.trace").arg(s.label);
    QProcessEnvironment venv = programEnvironment(s, kVendorLogin);
    venv.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SQLTRACE_LIBRARY));
    venv.insert(QStringLiteral("TILO_SQL_TRACE"), s.vendorTrace);
    launchUntilReady(s, venv);
    closeSessions(s);
    g_vendorTraces[s.label] = bare::ReadSqlTrace(s.vendorTrace);
    // One line per login, comparing what the two start-ups ran.
    for (const auto &[who, tr] :
         {std::pair<const char *, const bare::SqlTrace &>{"the manager", g_traces[s.label]},
          std::pair<const char *, const bare::SqlTrace &>{"a plain vendor", g_vendorTraces[s.label]}})
        std::fprintf(stderr,
                     "start-up of shop %s as %s: %d attach, %d statements executed (%zu SELECTs, %d other; %d on "
                     "T_SECUR_CS), %d immediate, %d commits\n",
                     qPrintable(s.label), who, tr.attaches, tr.executions, tr.selects.size(), tr.writes, tr.rightsReads,
                     tr.immediates, tr.commits);
}

void registerAll()
{
    // A quick run takes fewer repetitions and a shorter minimum time.
    const int reps = g_quick ? 3 : 7;
    const double minTime = g_quick ? 0.05 : 0.3;
    const struct {
        const char *key;
        ScanKind kind;
    } kinds[] = {{"scan_code", ScanKind::MainCode},
                 {"scan_extra", ScanKind::ExtraBarcode},
                 {"scan_qty", ScanKind::QuantityBarcode},
                 {"scan_band", ScanKind::Band},
                 {"scan_promo", ScanKind::Promotion}};
    for (const Shop &s : g_shops) {
        const std::string l = s.label.toStdString();
        for (const auto &k : kinds) {
            // Names follow key/ours/label and key/floor/label, which printSummary looks up to pair
            // the two sides.
            benchmark::RegisterBenchmark((std::string(k.key) + "/ours/" + l).c_str(), ScanOurs, &s, k.kind)
                ->Repetitions(reps)
                ->MinTime(minTime)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((std::string(k.key) + "/floor/" + l).c_str(), ScanBare, &s, k.kind)
                ->Repetitions(reps)
                ->MinTime(minTime)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
        }
        // Category 0 keeps the loaded settings and category 2 changes them, both on the same
        // category-2 articles.
        for (const auto &[key, category] : {std::pair{"scan_screen", 0}, std::pair{"scan_settings", 2}}) {
            benchmark::RegisterBenchmark((std::string(key) + "/ours/" + l).c_str(), ScanOnScreenOurs, &s, category)
                ->Repetitions(reps)
                ->MinTime(minTime)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((std::string(key) + "/floor/" + l).c_str(), ScanOnScreenBare, &s, category)
                ->Repetitions(reps)
                ->MinTime(minTime)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
        }
        benchmark::RegisterBenchmark(("record20/ours/" + l).c_str(), RecordOurs, &s)
            ->Repetitions(reps)
            ->MinTime(minTime)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("record20/floor/" + l).c_str(), RecordBare, &s)
            ->Repetitions(reps)
            ->MinTime(minTime)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
        const int launches = g_quick ? 3 : 9;
        for (const bool asVendor : {false, true}) {
            const std::string key = asVendor ? "startup_vendor" : "startup";
            // One launch per repetition with manual time; the floor replays its statements three
            // times per repetition.
            benchmark::RegisterBenchmark((key + "/ours/" + l).c_str(), StartupOurs, &s, asVendor)
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(launches)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((key + "/floor/" + l).c_str(), StartupBare, &s, asVendor)
                ->UseManualTime()
                ->Iterations(3)
                ->Repetitions(launches)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
        }
        // The process-only launch is registered only for the first shop.
        if (&s == &g_shops.front())
            benchmark::RegisterBenchmark(("startup/process/" + l).c_str(), StartupProcessOnly, &s)
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(launches)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
    }
    for (const Shop &s : g_shops) {
        const std::string l = s.label.toStdString();
        for (const auto &[name, fn] : std::vector<std::pair<std::string, void (*)(benchmark::State &, const Shop *)>>{
                 {"fav_select/ours/", FavSelectOurs},
                 {"fav_select/floor/", FavSelectBare},
                 {"racc_bound/ours/", BoundShortcutOurs},
                 {"racc_bound/floor/", BoundShortcutBare}})
            benchmark::RegisterBenchmark((name + l).c_str(), fn, &s)
                ->Repetitions(reps)
                ->MinTime(minTime)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
        // Ten openings per repetition of each window, timed by hand.
        for (const bool dossier : {false, true})
            benchmark::RegisterBenchmark(((dossier ? "dossier_open/ours/" : "params_open/ours/") + l).c_str(),
                                         SettingsWindowOpen, &s, dossier)
                ->UseManualTime()
                ->Iterations(10)
                ->Repetitions(reps)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("artbox_rebuild/ours/" + l).c_str(), ArtBoxRebuild, &s)
            ->UseManualTime()
            ->Iterations(3)
            ->Repetitions(reps)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
    }
    // Not tied to a shop, so registered once outside the per-shop loops.
    benchmark::RegisterBenchmark("held_hold200", HeldTicket200, false)
        ->UseManualTime()
        ->Iterations(20)
        ->Repetitions(reps)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("held_recall200", HeldTicket200, true)
        ->UseManualTime()
        ->Iterations(20)
        ->Repetitions(reps)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    // Creations are fewer than the other repetitions, each repetition a single iteration.
    const int creates = g_quick ? 2 : 5;
    benchmark::RegisterBenchmark("create_db/ours_layer", CreateOursLayer)
        ->Iterations(1)
        ->Repetitions(creates)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("create_db/ours_datamodule", CreateOursDataModule)
        ->Iterations(1)
        ->Repetitions(creates)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("create_db/ours_server", CreateOursServer)
        ->Iterations(1)
        ->Repetitions(creates)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("create_db/floor", CreateBare)
        ->Iterations(1)
        ->Repetitions(creates)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    // The probe child runs with only a QCoreApplication and returns before any benchmark is set
    // up.
    if (argc >= 2 && std::strcmp(argv[1], "--probe-shortcut") == 0) {
        QCoreApplication probe(argc, argv);
        return probeShortcut(QCoreApplication::arguments().mid(2));
    }
    // the favourites box is a widget: drawn offscreen
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool rebuild = false;
    QStringList labels = {QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L")};
    std::vector<char *> args;
    // Our own flags are taken out; every other argument, argv[0] included, goes on to the
    // benchmark library.
    for (int i = 0; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--rebuild")
            rebuild = true;
        else if (a == "--quick")
            g_quick = true;
        else if (a.startsWith("--shops="))
            labels = QString::fromLatin1(a.mid(8)).split(u',', Qt::SkipEmptyParts);
        else
            args.push_back(argv[i]);
    }
    // the two sides take turns, so that tables growing with the sales weigh on both alike
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave);
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());

    // Everything the run writes goes under this folder, which is removed when main returns.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tilo-bench-work-XXXXXX"));
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot create a work folder\n");
        return 1;
    }
    g_workDir = work.path();
    // S and M are scaled shops; L uses the default ShopSize.
    const std::map<QString, ShopSize> sizes = {{QStringLiteral("S"), ShopSize::scaled(3000, 100000)},
                                               {QStringLiteral("M"), ShopSize::scaled(30000, 100000)},
                                               {QStringLiteral("L"), ShopSize()}};
    try {
        for (const QString &l : labels) {
            if (!sizes.count(l))
                throw std::runtime_error("unknown shop " + l.toStdString() + " (S, M or L)");
            // Every shop is pushed before any is prepared, so the pointers taken in registerAll
            // stay valid.
            g_shops.push_back(Shop{l, sizes.at(l), {}, {}, {}, {}, 0});
        }
        for (Shop &s : g_shops) {
            std::fprintf(stderr, "shop %s: %s\n", qPrintable(s.label), qPrintable(describe(s.size)));
            prepareShop(s, rebuild);
            addCounterRows(s);
        }
        // The statements per key are counted on the last shop only.
        countShortcutStatements(g_shops.back());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_till: %s\n", e.what());
        return 1;
    }
    // Registered only once every shop is prepared, as the benchmarks need the shops, traces and
    // bound articles.
    registerAll();
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
