// Backup, restore and the SQL console on the large shop (1 000 000 ticket
// lines), each next to its floor in the same run:
//   - backup: BackupRestore::backup (record count for the bar, the backup
//     through the engine's service manager, the rename) against the bare
//     service backup of the same file (what "gbak -b -se service_mgr" does);
//   - restore: prepareRestore + swapIn (restore into a new file, the checks,
//     the swap and the reconnection) against bare "gbak -c" into a new file;
//     while each runs, the longest gap between two moves of the bar and the
//     longest stall of the event loop;
//   - console "Open" of SELECT * FROM FDET_CS: the first 100 rows through the
//     console's list model against prepare, execute and 100 fetches through
//     bare fbclient in a read-only transaction; and the rows' memory after 100
//     and after 20 000 rows scrolled to.
// Medians of the repetitions; ratios ours / floor.
//
//   bench_dbtools [--quick]

#include "bare.h"
#include "shop/shop.h"

#include "db/backup.h"
#include "db/dm.h"
#include "db/firebird/services.h"
#include "db/list_model.h"
#include "db/sql_console.h"
#include "global/identity.h"
#include "global/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double timedMs(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

void bareGbak(const QStringList &args)
{
    // the engine of this process lets the file go a moment after the last detach
    for (int attempt = 0;; ++attempt) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(kDefaultGbak, args);
        p.waitForFinished(-1);
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return;
        const QByteArray out = p.readAll();
        if (!out.contains("engine instance") || attempt > 50)
            throw std::runtime_error("bare gbak failed: " + out.toStdString());
        QThread::msleep(200);
    }
}

// While a run goes: the longest stall of the event loop (the longest gap
// between two ticks of a 10 ms timer, the run's end included) and the longest
// time the bar stood still (from the start, between two moves of the value
// the window shows, and from the last move to the end of the bar's part).
class Watch {
public:
    Watch()
    {
        ticker_.setInterval(10);
        QObject::connect(&ticker_, &QTimer::timeout, [this] { stall_ = std::max(stall_, tick_.restart()); });
    }
    void start()
    {
        tick_.start();
        move_.start();
        shown_ = -1;
        ticker_.start();
    }
    void bar(qint64 done, qint64 total)
    {
        const int value = total > 0 ? int(done * 1000 / total) : 0; // as TfrmSaveRestore shows it
        if (value != shown_) {
            gap_ = std::max(gap_, move_.restart());
            shown_ = value;
        }
    }
    void barEnds() { gap_ = std::max(gap_, move_.elapsed()); }
    void stop()
    {
        stall_ = std::max(stall_, tick_.elapsed());
        ticker_.stop();
    }
    qint64 stallMs() const { return stall_; }
    qint64 barGapMs() const { return gap_; }

private:
    QTimer ticker_;
    QElapsedTimer tick_, move_;
    qint64 stall_ = 0, gap_ = 0;
    int shown_ = -1;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && QByteArray(argv[1]) == "--quick";
    SetMessageHandler([](const QString &text, MsgKind, MsgButtons) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return int(mrYes);
    });
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tilo-bench-dbtools-XXXXXX"));
    try {
        const auto built = shop::EnsureShopDatabase(
            shop::ShopSize(), false, [](const QString &m) { std::fprintf(stderr, "  %s\n", qPrintable(m)); });
        const QString live = work.path() + QStringLiteral("/D01_MARVEK_2026.FDB");
        if (!QFile::copy(built.path, live))
            throw std::runtime_error("cannot copy the shop");
        QFile::setPermissions(live, QFile::ReadOwner | QFile::WriteOwner);

        Identity who;
        DbConnectionValues v;
        v.path = live;
        v.workDir = work.path() + u'/';
        TDM dm(v, who);
        dm.setCreateMissing(false);
        if (!dm.ConnectDatabase())
            throw std::runtime_error("cannot open the shop");

        const int reps = quick ? 1 : 3;
        std::vector<double> backupOurs, backupFloor, restoreOurs, restoreFloor, prepareOurs, swapOurs;
        Watch backupWatch, restoreWatch, swapWatch;
        Watch *watch = &backupWatch;
        BackupRestore tool(dm);
        tool.setReplaceQuestion([](const QString &) { return true; });
        tool.setProgress([&](qint64 done, qint64 total) { watch->bar(done, total); });
        const QString outFolder = work.path() + QStringLiteral("/out");
        QDir().mkpath(outFolder);
        QString backupFile;
        for (int r = 0; r < reps; ++r) {
            // the engine of this process holds the file: the bare backup is its service manager's, called once
            QFile::remove(outFolder + QStringLiteral("/floor.fbk"));
            backupFloor.push_back(timedMs([&] {
                fb::ServiceBackup(QStringLiteral("service_mgr"), v.user, v.password, live,
                                  outFolder + QStringLiteral("/floor.fbk"), 10000, [](const QString &) {});
            }));
            backupWatch.start();
            backupOurs.push_back(timedMs([&] { backupFile = tool.backup(outFolder, 2026, QDate(2026, 12, 13)); }));
            backupWatch.barEnds();
            backupWatch.stop();
            if (backupFile.isEmpty())
                throw std::runtime_error("backup failed");
        }
        for (int r = 0; r < reps; ++r) {
            const QString floorFile = work.path() + QStringLiteral("/floor-restore.fdb");
            QFile::remove(floorFile);
            restoreFloor.push_back(timedMs([&] { bareGbak({QStringLiteral("-c"), backupFile, floorFile}); }));
            QFile::remove(floorFile);
            bool ok = false;
            double prepared = 0, swapped = 0;
            restoreOurs.push_back(timedMs([&] {
                BackupRestore::Prepared p;
                // the window shows the bar while the restore and its checks run; the swap is part of the new
                // session that follows
                watch = &restoreWatch;
                restoreWatch.start();
                prepared = timedMs([&] { ok = tool.prepareRestore(backupFile, &p); });
                restoreWatch.barEnds();
                restoreWatch.stop();
                swapWatch.start();
                swapped = timedMs([&] { ok = ok && tool.swapIn(p); });
                swapWatch.stop();
                watch = &backupWatch;
            }));
            prepareOurs.push_back(prepared);
            swapOurs.push_back(swapped);
            if (!ok)
                throw std::runtime_error("restore failed");
        }

        // the console's first rows
        std::vector<double> openOurs, openFloor;
        const QString sql = QStringLiteral("SELECT * FROM FDET_CS");
        std::size_t bytes100 = 0, bytes20000 = 0;
        for (int r = 0; r < (quick ? 3 : 9); ++r) {
            openOurs.push_back(timedMs([&] {
                SqlConsole console(dm);
                ListQuery *q = console.open(sql);
                ListModel model(*q);
                model.setBatchSize(100);
                model.open();
                model.fetchMore({}); // as the console's grid does at once
                for (int row = 0; row < model.rowCount(); ++row)
                    for (int c = 0; c < model.columnCount(); ++c)
                        model.index(row, c).data();
                if (r == 0) {
                    bytes100 = q->memoryBytes();
                    while (model.rowCount() < 20000 && model.canFetchMore({}))
                        model.fetchMore({});
                    bytes20000 = q->memoryBytes();
                }
            }));
            openFloor.push_back(timedMs([&] {
                bare::Db db(live, QStringLiteral("SYSDBA"), QStringLiteral("plumtrees"), bare::Db::Kind::ReadOnly);
                bare::Stmt st(db, bare::Positional(sql));
                st.execute();
                for (int i = 0; i < 100 && st.next(); ++i) {
                }
                st.close();
            }));
        }

        auto line = [](const char *what, double ours, double floor, double target) {
            std::printf("%-26s ours %9.1f ms   floor %9.1f ms   ratio %5.2f (target %.1f)\n", what, ours, floor,
                        floor > 0 ? ours / floor : 0, target);
        };
        std::printf("\nbench_dbtools on %s (medians)\n", qPrintable(built.path));
        line("backup", median(backupOurs), median(backupFloor), 1.2);
        line("restore, checks, swap", median(restoreOurs), median(restoreFloor), 1.5);
        std::printf("  of which restore and checks %.1f ms, swap and reconnection %.1f ms\n", median(prepareOurs),
                    median(swapOurs));
        line("console first 100 rows", median(openOurs), median(openFloor), 1.5);
        std::printf("bar standing still at most: backup %lld ms, restore and checks %lld ms (target 1000)\n",
                    static_cast<long long>(backupWatch.barGapMs()), static_cast<long long>(restoreWatch.barGapMs()));
        std::printf("event loop stalled at most: backup %lld ms, restore and checks %lld ms, swap %lld ms (target "
                    "200)\n",
                    static_cast<long long>(backupWatch.stallMs()), static_cast<long long>(restoreWatch.stallMs()),
                    static_cast<long long>(swapWatch.stallMs()));
        std::printf("console rows held: %zu bytes after 100 rows, %zu after 20 000\n", bytes100, bytes20000);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_dbtools: %s\n", e.what());
        return 1;
    }
    return 0;
}
