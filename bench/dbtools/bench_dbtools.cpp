// Backup, restore, the SQL console and a switch of database on the large shop
// (1 000 000 ticket lines), each next to its floor in the same run:
//   - backup: BackupRestore::backup (the backup through the engine's service
//     manager, the record count that drives the bar beside it, the rename)
//     against the bare service backup of the same file (what "gbak -b -se
//     service_mgr" does);
//   - restore: prepareRestore + swapIn (restore into a new file, the checks,
//     the swap and the reconnection) against bare "gbak -c" into a new file;
//     while each runs, the longest time the bar (as the window shows it)
//     stood still and the longest stall of the event loop;
//   - console "Open" of SELECT * FROM FDET_CS: the first 100 rows through the
//     console's list model against prepare, execute and 100 fetches through
//     bare fbclient, both on an attachment made beforehand, each in a reading
//     transaction of its own; and the rows' memory after 100 and after
//     20 000 rows scrolled to;
//   - the sales screen's switch from the small shop to this one (the session
//     closed, attach, upgrade checks, the login window, everything the start
//     loads) against bare attach and the SELECTs the switch ran, recorded by
//     tilo_sqltrace in a child process and replayed (as bench_till's start-up
//     floor); and the time until the login window shows.
// Medians of the repetitions; ratios ours / floor.
//
//   bench_dbtools [--quick]

#include "bare.h"
#include "shop/shop.h"
#include "sql_trace.h"

#include "counter/vente_caisse.h"

#include "db/backup.h"
#include "db/dm.h"
#include "db/firebird/services.h"
#include "db/list_model.h"
#include "db/sql_console.h"
#include "global/identity.h"
#include "global/ini_file.h"
#include "global/messages.h"
#include "global/settings.h"
#include "platform/server_clock.h"
#include "users/password.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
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

const QString kBeforeSwitching = QStringLiteral("de changer de base de données.");

// The sales screen as the application builds it, on a database file, with the
// real login window answered by the manager as soon as it shows.
class Till {
public:
    explicit Till(const QString &file) : home_(QDir::tempPath() + QStringLiteral("/tilo-bench-till-XXXXXX"))
    {
        folders_.program = home_.path() + u'/';
        folders_.picture = folders_.program + QStringLiteral("Image/");
        folders_.held = folders_.program + QStringLiteral("Att/");
        QDir().mkpath(folders_.picture);
        QDir().mkpath(folders_.held);
        settings_.load(IniFile());
        ini_.setPath(folders_.program + QStringLiteral("TILO.INI"));
        location_.path = file;
        location_.workDir = QFileInfo(file).absolutePath() + u'/';
        dm_ = std::make_unique<TDM>(values(file), identity_, QStringLiteral("BENCH"));
        dm_->setCreateMissing(false);
        if (!dm_->ConnectDatabase())
            throw std::runtime_error("cannot open " + file.toStdString());
        services_ = std::make_unique<CounterServices>(CounterServices{settings_, ini_, folders_, location_, QString(),
                                                                      QStringLiteral("BENCH"), *dm_, identity_, clock_,
                                                                      RClockSettings{}});
        services_->loginWindow = [this](QWidget *parent, QString *name) {
            return RunLoginWindow(*dm_, identity_, settings_, location_.path, folders_.program, parent, name);
        };
        QObject::connect(&answer_, &QTimer::timeout, [this] {
            QWidget *login = QApplication::activeModalWidget();
            if (!login || login->objectName() != u"frmPassWord")
                return;
            if (shownMs_ < 0)
                shownMs_ = clock_ms_.elapsed();
            auto *name = login->findChild<QLineEdit *>(QStringLiteral("edUserId"));
            auto *ok = login->findChild<QPushButton *>(QStringLiteral("btnOK"));
            if (name && ok && answeredMs_ < 0) {
                name->setText(QStringLiteral("MANAGER"));
                answeredMs_ = clock_ms_.elapsed();
                ok->click();
            }
        });
        answer_.start(1);
        screen_ = std::make_unique<TfrmVente_Caisse>(*services_);
        screen_->resize(1024, 740);
        screen_->show();
        clock_ms_.start();
        if (!screen_->startSession())
            throw std::runtime_error("the sales screen did not start");
    }
    ~Till()
    {
        answer_.stop();
        screen_->closeWithoutQuestion();
    }
    static DbConnectionValues values(const QString &file)
    {
        DbConnectionValues v;
        v.path = file;
        v.workDir = QFileInfo(file).absolutePath() + u'/';
        return v;
    }
    struct Switch {
        double totalMs = 0, loginShownMs = 0, loginWaitMs = 0;
    };
    // The sales screen's switch: the session closed, the data module moved,
    // the login, all that the start loaded loaded again.
    Switch switchTo(const QString &file)
    {
        shownMs_ = answeredMs_ = -1;
        clock_ms_.start();
        const auto outcome = screen_->startNewSession(kBeforeSwitching, [&] {
            QString reason;
            if (!dm_->SwitchDatabase(values(file), &reason))
                throw std::runtime_error("switch failed: " + reason.toStdString());
            location_.path = file;
            return true;
        });
        Switch s;
        s.totalMs = double(clock_ms_.nsecsElapsed()) / 1e6;
        if (outcome != TfrmVente_Caisse::NewSession::Changed || shownMs_ < 0 || answeredMs_ < 0)
            throw std::runtime_error("the switch did not end logged in on the new database");
        s.loginShownMs = double(shownMs_);
        s.loginWaitMs = double(answeredMs_ - shownMs_);
        return s;
    }
    TDM &dm() { return *dm_; }

private:
    QTemporaryDir home_;
    AppFolders folders_;
    TiloSettings settings_;
    IniFile ini_;
    DatabaseLocation location_;
    Identity identity_;
    ServerClock clock_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<CounterServices> services_;
    std::unique_ptr<TfrmVente_Caisse> screen_;
    QTimer answer_;
    QElapsedTimer clock_ms_;
    qint64 shownMs_ = -1, answeredMs_ = -1;
};

// The switch once, in a child process whose statements tilo_sqltrace records:
// what the floor replays.
void traceSwitch(const QString &from, const QString &to, const QString &trace)
{
    for (int attempt = 0;; ++attempt) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SQLTRACE_LIBRARY));
        env.insert(QStringLiteral("TILO_SQL_TRACE"), trace);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--switch-child"), from, to});
        p.waitForFinished(-1);
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return;
        const QByteArray out = p.readAll();
        // the engine of this process lets the files go a moment after the last detach
        if (attempt > 50)
            throw std::runtime_error("the traced switch failed: " + out.toStdString());
        QThread::msleep(200);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = argc > 1 && QByteArray(argv[1]) == "--quick";
    SetMessageHandler([](const QString &text, MsgKind, MsgButtons) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return int(mrYes);
    });
    if (argc == 4 && QByteArray(argv[1]) == "--switch-child") {
        try {
            Till till(QString::fromLocal8Bit(argv[2]));
            till.switchTo(QString::fromLocal8Bit(argv[3]));
            // what ran up to here, without the closing that follows
            const QString trace = qEnvironmentVariable("TILO_SQL_TRACE");
            QFile::remove(trace + QStringLiteral(".switch"));
            if (!QFile::copy(trace, trace + QStringLiteral(".switch")))
                throw std::runtime_error("cannot keep the trace");
            return 0;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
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
        // both sides on an attachment made beforehand, as the console runs on the till's own: a reading
        // transaction, the statement prepared and executed, 100 rows, the transaction ended
        auto bareDb = std::make_unique<bare::Db>(live, QStringLiteral("SYSDBA"), QStringLiteral("plumtrees"),
                                                 bare::Db::Kind::ReadOnly);
        // memory: what the rows hold after the first screen and after 20 000 rows scrolled to (also the warm-up)
        {
            SqlConsole console(dm);
            ListQuery *q = console.open(sql);
            ListModel model(*q);
            model.setBatchSize(100);
            model.open();
            model.fetchMore({});
            bytes100 = q->memoryBytes();
            while (model.rowCount() < 20000 && model.canFetchMore({}))
                model.fetchMore({});
            bytes20000 = q->memoryBytes();
        }
        std::vector<double> textsOurs;
        for (int r = 0; r < (quick ? 31 : 201); ++r) { // well under a millisecond each: many repetitions
            double texts = 0;
            openOurs.push_back(timedMs([&] {
                SqlConsole console(dm);
                ListQuery *q = console.open(sql);
                ListModel model(*q);
                model.setBatchSize(100);
                model.open();
                model.fetchMore({}); // as the console's grid does at once
                texts = timedMs([&] {
                    for (int row = 0; row < model.rowCount(); ++row)
                        for (int c = 0; c < model.columnCount(); ++c)
                            model.index(row, c).data();
                });
            }));
            textsOurs.push_back(texts);
            openFloor.push_back(timedMs([&] {
                {
                    bare::Stmt st(*bareDb, bare::Positional(sql));
                    st.execute();
                    for (int i = 0; i < 100 && st.next(); ++i) {
                    }
                    st.close();
                }
                bareDb->commit();
            }));
        }

        // a switch of database from the small shop to this one, as the sales screen makes it
        bareDb.reset();
        dm.CloseDatabase();
        const auto small = shop::EnsureShopDatabase(shop::ShopSize::scaled(3000, 100000), false, [](const QString &m) {
            std::fprintf(stderr, "  %s\n", qPrintable(m));
        });
        const QString from = work.path() + QStringLiteral("/D02_MARVEK_2026.FDB");
        if (!QFile::copy(small.path, from))
            throw std::runtime_error("cannot copy the small shop");
        QFile::setPermissions(from, QFile::ReadOwner | QFile::WriteOwner);
        const QString tracePath = work.path() + QStringLiteral("/switch.trace");
        traceSwitch(from, live, tracePath);
        const bare::SqlTrace trace = bare::ReadSqlTrace(tracePath + QStringLiteral(".switch"), true);
        std::fprintf(stderr,
                     "the switch: %d attach, %d statements executed (%zu SELECTs, %d other), %d immediate, %d "
                     "commits\n",
                     trace.attaches, trace.executions, trace.selects.size(), trace.writes, trace.immediates,
                     trace.commits);
        std::vector<double> switchOurs, switchFloor, loginShown, switchTotal;
        {
            Till till(from);
            for (int r = 0; r < (quick ? 3 : 7); ++r) {
                const Till::Switch s = till.switchTo(live);
                switchTotal.push_back(s.totalMs);
                switchOurs.push_back(s.totalMs - s.loginWaitMs); // the vendor's typing left out
                loginShown.push_back(s.loginShownMs);
                till.switchTo(from);
                switchFloor.push_back(timedMs([&] {
                    bare::Db db(live);
                    bare::ReplaySelects(db, trace);
                    db.commit();
                }));
            }
        }

        auto line = [](const char *what, double ours, double floor, double target) {
            std::printf("%-26s ours %9.2f ms   floor %9.2f ms   ratio %5.2f (target %.1f)\n", what, ours, floor,
                        floor > 0 ? ours / floor : 0, target);
        };
        std::printf("\nbench_dbtools on %s (medians)\n", qPrintable(built.path));
        line("backup", median(backupOurs), median(backupFloor), 1.2);
        line("restore, checks, swap", median(restoreOurs), median(restoreFloor), 1.5);
        std::printf("  of which restore and checks %.1f ms, swap and reconnection %.1f ms\n", median(prepareOurs),
                    median(swapOurs));
        line("console first 100 rows", median(openOurs), median(openFloor), 1.5);
        std::printf("  of which the texts of every cell %.2f ms (target under 200 ms in all)\n", median(textsOurs));
        std::printf("bar standing still at most: backup %lld ms, restore and checks %lld ms (target 1000)\n",
                    static_cast<long long>(backupWatch.barGapMs()), static_cast<long long>(restoreWatch.barGapMs()));
        std::printf("event loop stalled at most: backup %lld ms, restore and checks %lld ms, swap %lld ms (target "
                    "200)\n",
                    static_cast<long long>(backupWatch.stallMs()), static_cast<long long>(restoreWatch.stallMs()),
                    static_cast<long long>(swapWatch.stallMs()));
        line("switch to this shop", median(switchOurs), median(switchFloor), 1.5);
        std::printf("  login window shown after %.1f ms (target 1000); the whole switch with the login answered at "
                    "once %.1f ms\n",
                    median(loginShown), median(switchTotal));
        std::printf("console rows held: %zu bytes after 100 rows, %zu after 20 000\n", bytes100, bytes20000);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_dbtools: %s\n", e.what());
        return 1;
    }
    return 0;
}
