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

// The longest gap between two ticks of a 10 ms timer while `f` runs.
struct Watch {
    qint64 longestStallMs = 0;
    qint64 longestBarGapMs = 0;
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
        std::vector<double> backupOurs, backupFloor, restoreOurs, restoreFloor;
        Watch watch;
        QElapsedTimer lastTick, lastBar;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { watch.longestStallMs = std::max(watch.longestStallMs, lastTick.restart()); });
        BackupRestore tool(dm);
        tool.setReplaceQuestion([](const QString &) { return true; });
        tool.setProgress(
            [&](qint64, qint64) { watch.longestBarGapMs = std::max(watch.longestBarGapMs, lastBar.restart()); });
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
            lastTick.start();
            lastBar.start();
            ticker.start();
            backupOurs.push_back(timedMs([&] { backupFile = tool.backup(outFolder, 2026, QDate(2026, 12, 13)); }));
            ticker.stop();
            if (backupFile.isEmpty())
                throw std::runtime_error("backup failed");
        }
        for (int r = 0; r < reps; ++r) {
            const QString floorFile = work.path() + QStringLiteral("/floor-restore.fdb");
            QFile::remove(floorFile);
            restoreFloor.push_back(timedMs([&] { bareGbak({QStringLiteral("-c"), backupFile, floorFile}); }));
            QFile::remove(floorFile);
            lastTick.start();
            lastBar.start();
            ticker.start();
            bool ok = false;
            restoreOurs.push_back(timedMs([&] {
                BackupRestore::Prepared p;
                ok = tool.prepareRestore(backupFile, &p) && tool.swapIn(p);
            }));
            ticker.stop();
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
        line("console first 100 rows", median(openOurs), median(openFloor), 1.5);
        std::printf("longest gap between two moves of the bar: %lld ms (target 1000)\n",
                    static_cast<long long>(watch.longestBarGapMs));
        std::printf("longest stall of the event loop: %lld ms (target 200)\n",
                    static_cast<long long>(watch.longestStallMs));
        std::printf("console rows held: %zu bytes after 100 rows, %zu after 20 000\n", bytes100, bytes20000);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_dbtools: %s\n", e.what());
        return 1;
    }
    return 0;
}
