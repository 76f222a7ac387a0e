// The vendor windows of a shop with 200 vendors and their 5 600 rights rows,
// each next to the same SQL through bare fbclient in the same run:
//   - the vendor list opening (the window, offscreen, until its rows show);
//     floor: the list's SELECT, its rows fetched;
//   - the rights window opening on the vendor kept from last time (the
//     vendors' drop-down, his rows read, the grid drawn); floor: the two SELECTs;
//   - choosing another vendor in it; floor: his rows' SELECT.
// Target: each under 200 ms. Medians of the repetitions.
//
//   bench_users [--quick]

#include "bare.h"
#include "shop/shop.h"

#include "counter/main_menu.h"
#include "db/dm.h"
#include "global/identity.h"
#include "global/settings.h"
#include "users/listvendor.h"
#include "users/rights.h"
#include "users/secure.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// Number of vendors created. Every vendor gets the full list of rights entries, and the vendor
// choices in the last measure wrap modulo this number.
constexpr int kVendors = 200;

// Takes the element at index size/2 after sorting: the middle one for an odd count, the upper
// middle for an even one (4 values give index 2). `reps` must be at least one, since index 0 is
// read.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds of `run` (after `setup`, not counted), median of `reps`.
double measure(int reps, const std::function<void()> &setup, const std::function<void()> &run)
{
    std::vector<double> ms;
    for (int i = 0; i < reps; ++i) {
        // An empty std::function is skipped. The setup runs before the timer starts, so its time
        // is never counted.
        if (setup)
            setup();
        QElapsedTimer t;
        t.start();
        run();
        // Nanoseconds divided by 1e6 give fractional milliseconds, e.g. 1 234 567 ns gives
        // 1.234567 ms.
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(ms);
}

void report(const char *what, double ours, double floor)
{
    // The ratio is ours divided by the floor, so 12 ms against 3 ms prints 4.00x. The 200 ms
    // verdict looks only at our own time.
    std::printf("%-44s %9.2f ms %9.2f ms %7.2fx  under 200 ms: %s\n", what, ours, floor, ours / floor,
                ours < 200 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, so the offscreen platform is used and windows draw without
    // a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = QCoreApplication::arguments().contains(QStringLiteral("--quick"));
    // 5 repetitions with --quick and 21 otherwise. Both counts are odd, so the median is one real
    // sample.
    const int reps = quick ? 5 : 21;
    try {
        // Progress messages go to stderr, which keeps stdout for the results table alone.
        const auto built = shop::EnsureShopDatabase(shop::ShopSize::scaled(3000, 100000), false, [](const QString &m) {
            std::fprintf(stderr, "  %s\n", qPrintable(m));
        });
        QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tilo-bench-users-XXXXXX"));
        const QString path = work.path() + QStringLiteral("/shop.fdb");
        // The benchmark deletes and inserts rows, so it works on a copy inside a temporary
        // directory that is removed with `work`, leaving the built shop as it was.
        if (!QFile::copy(built.path, path))
            throw std::runtime_error("cannot copy the shop");
        // The copy is given owner read and write, whatever mode the source file had, so the
        // connection can write to it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

        // The identity the windows run as. Vendor 1 is inserted below with the same USER_ID,
        // MANAGER.
        Identity manager;
        manager.idVendor = 1;
        manager.userId = QStringLiteral("MANAGER");
        manager.role = Role::Manager;
        DbConnectionValues v;
        v.path = path;
        v.workDir = work.path();
        TDM dm(v, manager);
        if (!dm.ConnectDatabase())
            throw std::runtime_error("cannot connect");

        // 200 vendors with their rights rows, as the menu makes them (28 each with the SQL console's)
        const std::vector<RightsEntry> entries = GuardedEntries(MainMenuDefinition(), false, [](const QString &name) {
            // Every entry is run through EntryShownByConfiguration with both options passed as
            // true, so the same entry list is given to every vendor.
            return EntryShownByConfiguration(name, true, true);
        });
        {
            // The two deletes and all 200 inserts run in one unit of work, committed or restored
            // together at the end.
            fb::UnitOfWork w(dm.connection());
            dm.connection().execute(QStringLiteral("DELETE FROM T_SECUR_CS"));
            dm.connection().execute(QStringLiteral("DELETE FROM T_VENDORS"));
            auto ins = dm.connection().prepare(
                QStringLiteral("INSERT INTO T_VENDORS (ID_VENDOR, NOM, PRENOM, USER_ID, PW, LOGGED_ON, IS_BLOQUED) "
                               "VALUES (:ID, :NOM, :PRENOM, :USER_ID, 'PW', 0, 0)"));
            // Ids run from 1 to 200. NOM is zero-padded to three digits (NOM001 to NOM200), so
            // sorting by NOM follows the id order.
            for (int i = 1; i <= kVendors; ++i) {
                ins->setInt(QStringLiteral("ID"), i)
                    .setString(QStringLiteral("NOM"), QStringLiteral("NOM%1").arg(i, 3, 10, QLatin1Char('0')))
                    .setString(QStringLiteral("PRENOM"), QStringLiteral("PRENOM%1").arg(i))
                    .setString(QStringLiteral("USER_ID"),
                               i == 1 ? QStringLiteral("MANAGER") : QStringLiteral("V%1").arg(i));
                ins->execute();
            }
            dm.CommitOrRestore(w);
        }
        for (int i = 1; i <= kVendors; ++i)
            BuildRights(dm, i, entries);
        // Counts the rights rows that BuildRights wrote; the transaction is then committed before
        // the windows open.
        const qint64 rows = *dm.connection().value<qint64>(QStringLiteral("SELECT COUNT(*) FROM T_SECUR_CS"));
        dm.connection().commit();
        std::printf("%d vendors, %lld rights rows (%zu entries each)\n\n", kVendors, rows, entries.size());
        std::printf("%-44s %12s %12s %8s\n", "operation", "ours", "floor", "ratio");

        IniFile ini(work.path() + QStringLiteral("/TILO.INI"));
        TiloSettings settings;
        VendorWindowServices services{dm, manager, ini, false, work.path(), {}};

        // the list
        const double listOurs = measure(reps, {}, [&] {
            // A new window is built for each repetition, so the time includes building it, loading
            // its rows and the first paint. processEvents lets the work queued by show() run
            // before the row check.
            TfrmListVendor list(services, 2026);
            list.show();
            QApplication::processEvents();
            if (list.model().rowCount() == 0)
                throw std::runtime_error("empty list");
            // repaint() draws at once, so the grid's drawing is part of the measured time.
            list.grid()->viewport()->repaint();
        });
        // A second, read-only connection through bare fbclient on the same copy; it gives the
        // floor times.
        bare::Db floorDb(path, QStringLiteral("SYSDBA"), QStringLiteral("plumtrees"), bare::Db::Kind::ReadOnly);
        const double listFloor = measure(reps, {}, [&] {
            // The list's own SQL and ORDER BY constants, fully fetched and then committed, so the
            // floor is the engine's work alone.
            bare::Stmt q(floorDb, (kVendorListSql + QStringLiteral(" ORDER BY ") + kVendorListOrder).toUtf8());
            q.fetchAll();
            floorDb.commit();
        });
        report("vendor list opening (200 vendors)", listOurs, listFloor);

        // the rights window, on the vendor kept from last time
        auto guarded = [&] { return entries; };
        // The vendor remembered from last time is vendor 100 (200 / 2).
        settings.secIdVendor = kVendors / 2;
        const double secureOurs = measure(reps, {}, [&] {
            TfrmSecure w(SecureServices{services, settings, guarded});
            w.show();
            QApplication::processEvents();
            // The grid must have exactly one row per rights entry, or the time would be that of an
            // unfilled window.
            if (w.grdSecure()->rowCount() != int(entries.size()))
                throw std::runtime_error("grid not filled");
            w.grdSecure()->viewport()->repaint();
            // Reset after each window so that every repetition starts on vendor 100 again, even if
            // the window changed the setting.
            settings.secIdVendor = kVendors / 2;
        });
        // The floor for the rights window: the vendors' drop-down query, then the rights rows of
        // vendor 100.
        const QByteArray vendorsSql = "SELECT ID_VENDOR, NOM ||  '  ' || PRENOM AS NOMPRENOM FROM T_VENDORS ORDER BY "
                                      "NOM, PRENOM";
        const QByteArray securSql = "SELECT * FROM T_SECUR_CS WHERE ID_VENDOR=?";
        const double secureFloor = measure(reps, {}, [&] {
            bare::Stmt a(floorDb, vendorsSql);
            a.fetchAll();
            bare::Stmt b(floorDb, securSql);
            b.setInt(0, kVendors / 2);
            b.fetchAll();
            floorDb.commit();
        });
        report("rights window opening", secureOurs, secureFloor);

        // choosing another vendor
        TfrmSecure w(SecureServices{services, settings, guarded});
        w.show();
        QApplication::processEvents();
        int next = 0;
        const double chooseOurs = measure(
            reps, [&] { next = (next + 7) % kVendors; },
            [&] {
                w.cmbUser()->setCurrentIndex(next);
                QApplication::processEvents();
                w.grdSecure()->viewport()->repaint();
            });
        // Checked once after the repetitions, on the last vendor chosen.
        if (w.grdSecure()->rowCount() != int(entries.size()))
            throw std::runtime_error("grid not filled");
        int id = 0;
        const double chooseFloor = measure(
            reps, [&] { id = id % kVendors + 1; },
            [&] {
                bare::Stmt b(floorDb, securSql);
                b.setInt(0, id);
                b.fetchAll();
                floorDb.commit();
            });
        report("choosing another vendor in it", chooseOurs, chooseFloor);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_users: %s\n", e.what());
        return 1;
    }
    return 0;
}
