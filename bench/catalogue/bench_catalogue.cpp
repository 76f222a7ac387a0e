// The catalogue on the large shop (30 000 articles), each operation next to
// the same statements through bare fbclient in the same run (its floor):
//   - the article list opening: the window, its first rows (ordered by the
//     designation) and the count of the status bar; floor: the same SELECT,
//     100 rows fetched, the same COUNT;
//   - a filter keystroke on the list: the first one (a new condition, so a new
//     statement) and the next one (the same statement, new values);
//   - the article search answering a keystroke, in its three modes, one letter
//     each (one letter "contains" finds most of the catalogue), and a word;
//   - the record form opening on an article (no floor ratio asked: its SQL is
//     three one-row reads);
//   - the in-use check of a deletion, for an article sold a year long and for
//     one nothing names (every table read).
// Medians of wall time; the ratios are what to read on a shared machine.
//
//   bench_catalogue [--quick] [benchmark options]

#include "bare.h"
#include "manager_session.h"
#include "report.h"
#include "shop/shop.h"

#include "catalogue/article.h"
#include "catalogue/article_list_query.h"
#include "catalogue/article_search.h"
#include "catalogue/find_art.h"
#include "catalogue/list_article.h"
#include "db/dm.h"
#include "db/like_pattern.h"
#include "global/identity.h"
#include "global/ini_file.h"
#include "global/settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kBatch = 100; // rows the windows' models read at a time
QString g_shop;
bool g_quick = false;
int g_soldArticle = 0;
int g_unusedArticle = 0;

// The program's side: one data module, the services the windows are given.
struct Till : ManagerSession {
    ServerClock clock;
    std::unique_ptr<CatalogueServices> services;

    Till() : ManagerSession(g_shop)
    {
        clock.start(dm->ServerDateTime());
        services = std::make_unique<CatalogueServices>(
            CatalogueServices{*dm, identity, settings, ini, clock, QDir::tempPath() + u'/', QStringLiteral("Tilo")});
    }
};
Till *g_till = nullptr;

// ---- the floor --------------------------------------------------------------------------------

// A statement with named parameters, bound as text by name.
using TextParams = std::map<QString, QString>;
struct Floor {
    std::vector<QString> names;
    std::unique_ptr<bare::Stmt> st;
    Floor(bare::Db &db, const QString &sql) : st(std::make_unique<bare::Stmt>(db, bare::Positional(sql, &names))) {}
    void bind(const TextParams &params)
    {
        for (size_t i = 0; i < names.size(); ++i)
            st->setText(int(i), params.at(names[i].toUpper()).toUtf8());
    }
    int firstRows()
    {
        st->execute();
        int n = 0;
        while (n < kBatch && st->next())
            ++n;
        st->close();
        return n;
    }
};

QString countOf(const QString &select)
{
    return QStringLiteral("SELECT COUNT(*) AS N FROM (") + select + QStringLiteral(") Q");
}

// ---- the article list ---------------------------------------------------------------------------

void ListOpenOurs(benchmark::State &state)
{
    for (auto _ : state) {
        TfrmListArticle list(*g_till->services);
        list.show();
        if (list.model()->rowCount() < kBatch)
            state.SkipWithError("no first rows");
    }
}

void ListOpenFloor(benchmark::State &state)
{
    bare::Db db(g_shop, QStringLiteral("SYSDBA"), QStringLiteral("plumtrees"), bare::Db::Kind::ReadOnly);
    const ArticleListQuery v; // no filter, the first order
    for (auto _ : state) {
        Floor list(db, v.sql());
        Floor count(db, countOf(v.select()));
        if (list.firstRows() != kBatch || !count.st->fetchOne())
            state.SkipWithError("no first rows");
        db.commit();
    }
}

// The first keystroke ("c" on an empty filter: a new condition) and the next
// one ("ca" after "c": the same statement, another value).
void FilterOurs(benchmark::State &state, bool first)
{
    TfrmListArticle list(*g_till->services);
    list.show();
    for (auto _ : state) {
        state.PauseTiming();
        list.clearFilter();
        if (!first)
            list.typeOnGrid(QStringLiteral("c"));
        state.ResumeTiming();
        list.typeOnGrid(first ? QStringLiteral("c") : QStringLiteral("a"));
    }
}

void FilterFloor(benchmark::State &state, bool first)
{
    bare::Db db(g_shop, QStringLiteral("SYSDBA"), QStringLiteral("plumtrees"), bare::Db::Kind::ReadOnly);
    const ArticleListQuery v(ArticleSearchField::Designation, first ? QStringLiteral("c") : QStringLiteral("ca"));
    const TextParams params{{QStringLiteral("FILTER_UPPER"), EscapeLike(v.filter().toUpper()) + u'%'}};
    std::unique_ptr<Floor> list, count;
    for (auto _ : state) {
        if (first || !list) { // a new condition: new statements
            list = std::make_unique<Floor>(db, v.sql());
            count = std::make_unique<Floor>(db, countOf(v.select()));
        }
        list->bind(params);
        count->bind(params);
        list->firstRows();
        count->st->fetchOne();
    }
}

// ---- the article search -----------------------------------------------------------------------

struct SearchCase {
    const char *name;
    SearchMode mode;
    const char16_t *text;
};
const SearchCase kSearches[] = {
    {"begins 'c'", SearchMode::BeginsWith, u"c"},   {"contains 'a'", SearchMode::Contains, u"a"},
    {"ends 'g'", SearchMode::EndsWith, u"g"},       {"contains 'moulu'", SearchMode::Contains, u"moulu"},
    {"begins '12'", SearchMode::BeginsWith, u"12"}, // the price through its text as well
};

void SearchOurs(benchmark::State &state, const SearchCase &c)
{
    TfrmFindArt search(*g_till->services, [](const QString &, Money) {});
    search.show();
    search.selectMode(c.mode);
    const QString text = QString::fromUtf16(c.text);
    for (auto _ : state) {
        state.PauseTiming();
        search.edSearch()->setText(QStringLiteral("zz"));
        state.ResumeTiming();
        search.edSearch()->setText(text); // the search runs on the change
        if (search.resultCount() == 0)
            state.SkipWithError("nothing found");
    }
    state.counters["rows"] = double(search.resultCount());
}

void SearchFloor(benchmark::State &state, const SearchCase &c)
{
    bare::Db db(g_shop, QStringLiteral("SYSDBA"), QStringLiteral("plumtrees"), bare::Db::Kind::ReadOnly);
    const QString text = QString::fromUtf16(c.text);
    const ArticleSearch s(c.mode, text);
    const TextParams params{{QStringLiteral("TYPED"), ArticleSearch::pattern(c.mode, text)},
                            {QStringLiteral("UPPER"), ArticleSearch::pattern(c.mode, text.toUpper())}};
    Floor list(db, s.select() + QStringLiteral(" ORDER BY ") + ArticleSearch::orderBy());
    Floor count(db, countOf(s.select()));
    for (auto _ : state) {
        list.bind(params);
        count.bind(params);
        list.firstRows();
        count.st->fetchOne();
    }
}

// ---- the record form and the in-use check --------------------------------------------------------

void RecordOpenOurs(benchmark::State &state)
{
    for (auto _ : state) {
        TfrmArticle form(*g_till->services, g_soldArticle);
        form.show();
        if (form.currentId() != g_soldArticle)
            state.SkipWithError("not the article");
    }
}

void InUseOurs(benchmark::State &state, bool sold)
{
    const int id = sold ? g_soldArticle : g_unusedArticle;
    for (auto _ : state)
        if (g_till->dm->ArticleIsUsed(id) != sold)
            state.SkipWithError("wrong answer");
}

void InUseFloor(benchmark::State &state, bool sold)
{
    bare::Db db(g_shop);
    // the statement the data module runs, taken from it
    static const QString sql = [] {
        QString s = QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE ");
        const char16_t *tables[] = {u"FDET_CS", u"FDET_H",     u"MVT_STK", u"FDET",        u"FDET_L",
                                    u"FDET_P",  u"FDET_PC",    u"FDET_C",  u"FDET_DP",     u"FDET_C_CLT",
                                    u"FDET_AF", u"FDET_AF_FR", u"FDET_TR", u"FDET_TR_ATT", u"T_STK_INIT"};
        for (const char16_t *t : tables) {
            if (t != tables[0])
                s += QStringLiteral(" OR ");
            s += QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE ID_ART=:ID_ART)").arg(QString::fromUtf16(t));
        }
        return s;
    }();
    std::vector<QString> names;
    bare::Stmt st(db, bare::Positional(sql, &names));
    const int id = sold ? g_soldArticle : g_unusedArticle;
    for (auto _ : state) {
        for (size_t i = 0; i < names.size(); ++i)
            st.setInt(int(i), id);
        if (st.fetchOne() != sold)
            state.SkipWithError("wrong answer");
    }
}

// ---- report -------------------------------------------------------------------------------------

void printSummary(const MedianReporter &rep)
{
    std::printf(
        "\n==== The catalogue on shop L (30 000 articles): medians of wall time, ours next to the floor ====\n");
    std::printf("%-40s %12s %12s %8s  %s\n", "operation", "ours", "floor", "ratio", "target");
    struct Line {
        std::string key, title;
        double limitMs;
        bool ratio;
    };
    std::vector<Line> lines = {{"list_open", "article list opens", 300, true},
                               {"filter_first", "list filter, first keystroke", 100, false},
                               {"filter_next", "list filter, next keystroke", 100, false}};
    for (const SearchCase &c : kSearches)
        lines.push_back({std::string("search ") + c.name, std::string("search, ") + c.name, 100, true});
    lines.push_back({"record_open", "record form opens", 200, false});
    lines.push_back({"in_use sold", "in-use check, sold article", 50, false});
    lines.push_back({"in_use unused", "in-use check, unused article", 50, false});
    for (const Line &l : lines) {
        const double ours = rep.wallMs(l.key + "/ours");
        if (ours < 0)
            continue;
        const double floor = std::max(rep.wallMs(l.key + "/floor"), 0.0);
        const double ratio = floor > 0 ? ours / floor : 0;
        const bool met = ours < l.limitMs && (!l.ratio || ratio <= 1.5);
        char target[96];
        std::snprintf(target, sizeof target, "< %.0f ms%s: %s", l.limitMs, l.ratio ? ", <= 1.5x" : "",
                      met ? "met" : "MISSED");
        if (floor > 0)
            std::printf("%-40s %9.2f ms %9.2f ms %7.2fx  %s\n", l.title.c_str(), ours, floor, ratio, target);
        else
            std::printf("%-40s %9.2f ms %12s %8s  %s\n", l.title.c_str(), ours, "", "", target);
    }
}

template <typename F> void reg(const std::string &name, F fn)
{
    benchmark::RegisterBenchmark(name.c_str(), fn)
        ->Repetitions(g_quick ? 3 : 7)
        ->MinTime(g_quick ? 0.05 : 0.3)
        ->ReportAggregatesOnly(true)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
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

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tilo-bench-catalogue-XXXXXX"));
    std::unique_ptr<Till> till;
    try {
        const auto built = shop::EnsureShopDatabase(
            shop::ShopSize(), false, [](const QString &m) { std::fprintf(stderr, "  %s\n", qPrintable(m)); });
        g_shop = work.path() + QStringLiteral("/shop-L.fdb");
        if (!QFile::copy(built.path, g_shop))
            throw std::runtime_error("cannot copy the shop");
        QFile::setPermissions(g_shop, QFile::ReadOwner | QFile::WriteOwner);
        till = std::make_unique<Till>();
        g_till = till.get();
        fb::Connection &c = till->dm->connection();
        g_soldArticle = *c.value<int>(QStringLiteral("SELECT FIRST 1 ID_ART FROM FDET_CS ORDER BY ID_FACT DESC"));
        g_unusedArticle = *c.value<int>(QStringLiteral("SELECT MAX(ID_ART) FROM FART")) + 1;
        c.execute(QStringLiteral("INSERT INTO FART (ID_ART, CODE_B, DESIG) VALUES (%1, 'BENCH', 'NEUF')")
                      .arg(g_unusedArticle));
        c.commit();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_catalogue: %s\n", e.what());
        return 1;
    }

    reg("list_open/ours", ListOpenOurs);
    reg("list_open/floor", ListOpenFloor);
    reg("filter_first/ours", [](benchmark::State &s) { FilterOurs(s, true); });
    reg("filter_first/floor", [](benchmark::State &s) { FilterFloor(s, true); });
    reg("filter_next/ours", [](benchmark::State &s) { FilterOurs(s, false); });
    reg("filter_next/floor", [](benchmark::State &s) { FilterFloor(s, false); });
    for (const SearchCase &c : kSearches) {
        reg(std::string("search ") + c.name + "/ours", [&c](benchmark::State &s) { SearchOurs(s, c); });
        reg(std::string("search ") + c.name + "/floor", [&c](benchmark::State &s) { SearchFloor(s, c); });
    }
    reg("record_open/ours", RecordOpenOurs);
    reg("in_use sold/ours", [](benchmark::State &s) { InUseOurs(s, true); });
    reg("in_use sold/floor", [](benchmark::State &s) { InUseFloor(s, true); });
    reg("in_use unused/ours", [](benchmark::State &s) { InUseOurs(s, false); });
    reg("in_use unused/floor", [](benchmark::State &s) { InUseFloor(s, false); });
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    benchmark::Shutdown();
    g_till = nullptr;
    return 0;
}
