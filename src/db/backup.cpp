/*
 * Backs up the database in use to a dated file and restores a backup over it, with a progress bar
 * throughout. A backup goes to a ".en-cours" file that is renamed to its final name only after the
 * copy succeeded. A restore takes two calls: prepareRestore() builds and checks a restored copy
 * beside the database in use, which stays untouched, then swapIn() closes the database, sets it
 * aside, renames the copy into its place and reconnects, putting the old file back on any failure
 * (discard() drops a prepared copy instead). GbakOutput reads the utility's lines, LiveCount
 * counts the records to come on its own thread, and PhasedProgress turns both into a bar that only
 * moves forward.
 */
#include "db/backup.h"

#include "db/firebird/services.h"
#include "global/messages.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Tables the shop cannot work without: a file lacking them is another program's.
const QStringList kShopTables = {QStringLiteral("FDOS"),    QStringLiteral("FART"),     QStringLiteral("FENT_CS"),
                                 QStringLiteral("FDET_CS"), QStringLiteral("T_PARAMS"), QStringLiteral("T_VENDORS")};

// Doubles any double quote inside the name and wraps it in double quotes, so a table named a"b
// becomes "a""b" and mixed-case names keep their case in the COUNT queries.
QString quotedName(const QString &table)
{
    QString q = table;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// The error_code overload does not throw; the message is written only when `error` is non-null,
// and names go through QFile::encodeName to match the local file system's encoding.
bool renameFile(const QString &from, const QString &to, QString *error)
{
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
    if (ec && error)
        *error = QString::fromLocal8Bit(ec.message().c_str());
    return !ec;
}

// Whether the Firebird server, running as its own user, may write into `folder`.
bool serverCanWrite(const QString &folder)
{
    // Reads only the permission bits: writable by everyone, or by an owner or group literally
    // named firebird that has the matching write bit.
    const QFileInfo f(folder);
    const auto p = f.permissions();
    return (p & QFileDevice::WriteOther) || (f.owner() == u"firebird" && (p & QFileDevice::WriteOwner)) ||
           (f.group() == u"firebird" && (p & QFileDevice::WriteGroup));
}

// A steady clock, so the bar's timings do not jump when the wall clock is changed.
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Runs the window's events, calling `tick` every 10 ms, until `done`.
void waitBesideEvents(const std::atomic<bool> &done, const std::function<void()> &tick)
{
    // `done` is tested before the loop is built and again just before exec(), so work that ended
    // meanwhile does not leave a loop waiting for a timer tick.
    if (!done) {
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (tick)
                tick();
            if (done)
                loop.quit();
        });
        poll.start();
        if (!done)
            loop.exec();
    }
    // One last tick after the loop, so lines and progress produced at the very end are still
    // handled on this thread.
    if (tick)
        tick();
}

// Long reads (counting a million rows) run on a thread of their own, on a
// connection of their own, while the window's events go on.
void besideEvents(const std::function<void()> &work, const std::function<void()> &tick = {})
{
    // The worker may not touch widgets; `tick` runs on the calling thread. An exception thrown by
    // `work` is carried over and rethrown here after join(), and the captures by reference stay
    // valid because join() comes before the return.
    std::exception_ptr error;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    });
    waitBesideEvents(done, tick);
    worker.join();
    if (error)
        std::rethrow_exception(error);
}

// The records of the database in use, counted on a thread and a connection of
// their own while the utility runs: only the bar needs the total, so nothing
// waits for it. -1 until known, and when the count failed (the bar creeps).
class LiveCount {
public:
    // The thread starts in the member initialiser; the destructor joins it, so an object that is
    // never finished still waits for its count to end.
    explicit LiveCount(const fb::ConnectParams &params) : worker_([this, params] { run(params); }) {}
    ~LiveCount()
    {
        if (worker_.joinable())
            worker_.join();
    }
    LiveCount(const LiveCount &) = delete;
    LiveCount &operator=(const LiveCount &) = delete;
    qint64 total() const { return total_; }
    // Lets the count end with the window's events going on.
    void finish(const std::function<void()> &tick)
    {
        // After this join the thread is no longer joinable and the destructor has nothing left to
        // wait for.
        waitBesideEvents(done_, tick);
        worker_.join();
    }

private:
    // Lists the user tables (system flag 0, views excluded) and sums their counts; total_ is set
    // only when every step succeeded, so any failure leaves -1, while done_ is set either way so
    // that finish() returns.
    void run(const fb::ConnectParams &params)
    {
        try {
            fb::Connection db;
            db.attach(params);
            fb::ReadTransaction tr(db);
            QStringList tables;
            auto list = tr.prepare(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                                  "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"));
            list->execute();
            while (list->next())
                tables << list->getString(0).trimmed();
            qint64 total = 0;
            for (const QString &t : tables) {
                auto count = tr.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + quotedName(t));
                if (count->executeAndFetch())
                    total += count->getInt(0);
                count->close();
            }
            tr.end();
            db.detach();
            total_ = total;
        } catch (const std::exception &) {
            // the bar goes by phases alone
        }
        done_ = true;
    }

    std::atomic<qint64> total_{-1};
    std::atomic<bool> done_{false};
    std::thread worker_; // last: starts once the fields above exist
};

// Only the database, user and password are filled; every other parameter keeps its default.
fb::ConnectParams paramsFor(const DbConnectionValues &v, const QString &database)
{
    fb::ConnectParams p;
    p.database = database;
    p.user = v.user;
    p.password = v.password;
    return p;
}

// Rounds up to whole megabytes: 1 byte gives "1 Mo", 1048577 bytes "2 Mo", 0 bytes "0 Mo".
QString megabytes(qint64 bytes)
{
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024)) + QStringLiteral(" Mo");
}

} // namespace

QString BackupFileName(int year, const QDate &today)
{
    // The name holds the year and the day only, so a second backup on the same day has the same
    // name as the first, hence the replace question in backup().
    return QStringLiteral("MARVEK_") + QString::number(year) + u'_' + today.toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".Fbk");
}

// ---- the bar ---------------------------------------------------------------------

void PhasedProgress::phase(int end, qint64 nowMs)
{
    // Moving to the old end first means a phase that was cut short still counts as done; the clamp
    // turns an end below the current value into an empty phase.
    moveTo(end_, nowMs); // the phase before is over
    start_ = value_;
    end_ = std::clamp(end, value_, kScale);
    lastMove_ = nowMs;
}

void PhasedProgress::count(qint64 done, qint64 total, qint64 nowMs)
{
    // An unknown total (-1 from LiveCount) leaves the bar to tick().
    if (total <= 0)
        return;
    const qint64 part = std::clamp<qint64>(done, 0, total);
    // Places the bar in proportion inside the phase: start 0, end 950, 500 of 1000 records gives
    // 475; `done` beyond `total` stays at the end.
    moveTo(start_ + int(qint64(end_ - start_) * part / total), nowMs);
}

void PhasedProgress::tick(qint64 nowMs)
{
    // Creeps only after kCreepAfterMs without movement and never reaches end_, keeping one step
    // for the next phase or count.
    if (nowMs - lastMove_ < kCreepAfterMs || value_ >= end_ - 1)
        return;
    // A tenth of the remaining gap, at least 1: at 100 with an end of 950 the bar goes to 185.
    moveTo(std::min(end_ - 1, value_ + std::max(1, (end_ - value_) / 10)), nowMs);
}

void PhasedProgress::finish(qint64 nowMs)
{
    end_ = kScale;
    moveTo(kScale, nowMs);
}

void PhasedProgress::moveTo(int value, qint64 nowMs)
{
    // Forward only, capped at kScale; report_ and lastMove_ change only on a real advance, so the
    // creep delay counts from the last advance.
    if (value <= value_)
        return;
    value_ = std::min(value, kScale);
    lastMove_ = nowMs;
    if (report_)
        report_(value_, kScale);
}

// ---- the utility's output ------------------------------------------------------

void GbakOutput::feed(const QString &rawLine)
{
    // The expressions are compiled once; the optional "gbak:" prefix covers both the utility's
    // output and the service's lines.
    static const QRegularExpression table(QStringLiteral("(?:writing|restoring) data for table (\\S+)"));
    static const QRegularExpression records(QStringLiteral("^(?:gbak:)?\\s*(\\d+) records? (?:written|restored)"));
    const QString line = rawLine.trimmed();
    if (line.isEmpty())
        return;
    last_.append(line);
    // Keeps the last six non-empty lines, for the message when no error line came.
    if (last_.size() > 6)
        last_.removeFirst();
    if (line.contains(QStringLiteral("ERROR:"))) {
        // Keeps only the text after "ERROR:".
        errors_.append(line.mid(line.indexOf(QStringLiteral("ERROR:")) + 6).trimmed());
        return;
    }
    // A new table starts at 0, so a table that reports no count still appears in counts() and is
    // checked against 0 rows.
    if (const auto m = table.match(line); m.hasMatch()) {
        current_ = m.captured(1);
        counts_[current_] = 0;
        return;
    }
    // The figure is assigned, not added: each report replaces the table's previous one. A count
    // line before any table line is ignored.
    if (const auto m = records.match(line); m.hasMatch() && !current_.isEmpty())
        counts_[current_] = m.captured(1).toLongLong();
}

qint64 GbakOutput::recordsSoFar() const
{
    qint64 n = 0;
    for (const auto &[name, count] : counts_)
        n += count;
    return n;
}

QString GbakOutput::message() const
{
    // The error lines when there are any, else the last lines, joined with '\r' as the other
    // messages of the program are.
    return (errors_.isEmpty() ? last_ : errors_).join(u'\r');
}

// ---- backup and restore --------------------------------------------------------

BackupRestore::BackupRestore(TDM &dm, QString gbak) : dm_(dm), gbak_(std::move(gbak))
{
}

BackupRestore::Place BackupRestore::place() const
{
    // An empty server address means the database file is opened by this process's embedded engine.
    const QString address = dm_.connectionValues().serverAddress.trimmed();
    if (address.isEmpty())
        return Place::Embedded;
    QString host = address;
    if (const qsizetype slash = host.indexOf(u'/'); slash >= 0)
        host = host.left(slash); // "host/port"
    // localhost or this machine's host name count as this server without any lookup.
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
        host.compare(QHostInfo::localHostName(), Qt::CaseInsensitive) == 0)
        return Place::ThisServer;
    const QHostAddress a(host);
    // A name that is not an address is not resolved, so any other host name counts as another
    // server.
    if (a.isNull())
        return Place::OtherServer;
    if (a.isLoopback())
        return Place::ThisServer;
    // TolerantConversion lets an IPv4 address match its IPv4-mapped IPv6 form among this machine's
    // addresses.
    const auto own = QNetworkInterface::allAddresses();
    for (const QHostAddress &o : own)
        if (o.isEqual(a, QHostAddress::TolerantConversion))
            return Place::ThisServer;
    return Place::OtherServer;
}

bool BackupRestore::utilityFound() const
{
    const QFileInfo f(gbak_);
    // A bare program name is not looked up on PATH: the utility counts as found only through an
    // absolute path to an executable file.
    return f.isAbsolute() && f.isFile() && f.isExecutable();
}

QString BackupRestore::fileOnThisMachine(const QString &path) const
{
    // With a server the path carries the address before the first colon; "srv:C:/data/x.fdb"
    // becomes "C:/data/x.fdb".
    if (place() == Place::Embedded)
        return path;
    // "address:/folder/file" or "address/port:/folder/file"
    const qsizetype colon = path.indexOf(u':');
    return colon < 0 ? path : path.mid(colon + 1);
}

QString BackupRestore::serviceManager() const
{
    // The address keeps any "/port", so the service manager is reached on the same port as the
    // database.
    return dm_.connectionValues().serverAddress.trimmed() + QStringLiteral(":service_mgr");
}

bool BackupRestore::runGbak(const QStringList &arguments, GbakOutput *output, PhasedProgress &bar, const LineSeen &seen,
                            QString *failure)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The credentials go through the environment the utility reads, not through its command line.
    env.insert(QStringLiteral("ISC_USER"), dm_.connectionValues().user);
    env.insert(QStringLiteral("ISC_PASSWORD"), dm_.connectionValues().password);
    p.setProcessEnvironment(env);
    // Merged channels keep error lines in order among the progress lines.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // a backup that ends early makes the utility ask for the next volume: nobody answers
    p.setStandardInputFile(QProcess::nullDevice());
    QEventLoop loop;
    QByteArray pending;
    // Only whole lines are handed on; a trailing fragment waits in `pending` for the next read,
    // and a '\r' before '\n' is trimmed later by feed().
    auto readLines = [&] {
        pending += p.readAll();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl));
            pending.remove(0, nl + 1);
            output->feed(line);
            seen(line, nowMs());
        }
    };
    QObject::connect(&p, &QProcess::readyRead, &loop, readLines);
    // phases in which the utility says nothing still move the bar
    QTimer creep;
    creep.setInterval(100);
    QObject::connect(&creep, &QTimer::timeout, &loop, [&] { bar.tick(nowMs()); });
    creep.start();
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    // Only FailedToStart ends the loop here; after the other errors the process still emits
    // finished().
    QObject::connect(&p, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    p.start(gbak_, arguments);
    // A start that already failed synchronously would otherwise leave exec() waiting for a signal
    // that was already sent.
    if (p.state() != QProcess::NotRunning || p.error() != QProcess::FailedToStart)
        loop.exec();
    if (p.error() == QProcess::FailedToStart) {
        *failure = kGbakMissing;
        return false;
    }
    // Output that came after the last readyRead, and a last line without '\n', reach the output;
    // the fragment goes to `seen` no longer.
    readLines();
    if (!pending.isEmpty())
        output->feed(QString::fromUtf8(pending));
    // A crash or kill is reported before the exit code, which means nothing then.
    if (p.exitStatus() != QProcess::NormalExit) {
        *failure = QStringLiteral("L'utilitaire de sauvegarde s'est arrêté avant la fin.");
        return false;
    }
    if (p.exitCode() != 0) {
        *failure = QStringLiteral("L'utilitaire de sauvegarde a échoué :\r") + output->message();
        return false;
    }
    return true;
}

bool BackupRestore::runServiceBackup(const QString &database, const QString &file, GbakOutput *output,
                                     PhasedProgress &bar, const LineSeen &seen, QString *failure)
{
    const DbConnectionValues v = dm_.connectionValues();
    // The service reports its lines on the worker thread; they are queued under the mutex and
    // taken by the tick, so GbakOutput and the bar are touched only on this thread.
    std::mutex mutex;
    QStringList lines;
    try {
        besideEvents(
            [&] {
                fb::ServiceBackup(QStringLiteral("service_mgr"), v.user, v.password, database, file, 10000,
                                  [&](const QString &line) {
                                      std::lock_guard<std::mutex> lock(mutex);
                                      lines << line;
                                  });
            },
            [&] {
                QStringList taken;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    taken.swap(lines);
                }
                const qint64 now = nowMs();
                for (const QString &l : taken) {
                    output->feed(l);
                    seen(l, now);
                }
                bar.tick(now);
            });
    } catch (const fb::Error &e) {
        *failure = QStringLiteral("L'utilitaire de sauvegarde a échoué :\r") + e.message();
        return false;
    }
    // A service that returned without throwing but reported error lines still counts as failed.
    if (!output->message().isEmpty() && output->hasErrors()) {
        *failure = QStringLiteral("L'utilitaire de sauvegarde a échoué :\r") + output->message();
        return false;
    }
    return true;
}

QString BackupRestore::backup(const QString &chosenFolder, int year, const QDate &today)
{
    // The backup file is written where the database lives, so it must be this machine.
    if (place() == Place::OtherServer) {
        ShowInformation(kBackupOnServerOnly);
        return {};
    }
    if (!utilityFound()) {
        ShowInformation(kGbakMissing);
        return {};
    }
    const QString folder = QDir(chosenFolder).absolutePath() + u'/';
    const QString target = folder + BackupFileName(year, today);
    const QString liveFile = fileOnThisMachine(dm_.connectionValues().path);
    const bool server = place() == Place::ThisServer;
    // The folder must exist and be writable by this process and, when the server writes the file,
    // by the server's own user too.
    if (!QFileInfo(folder).isDir() || !QFileInfo(folder).isWritable() || (server && !serverCanWrite(folder))) {
        ShowMessageWindow(QStringLiteral("Impossible d'écrire la sauvegarde dans le dossier : ") + folder, mkError,
                          mbOKOnly);
        return {};
    }
    // a backup takes about half the database's file, usually less
    const qint64 needed = QFileInfo(liveFile).size() / 2;
    const qint64 available = QStorageInfo(folder).bytesAvailable();
    // A negative value means the free space is unknown, and the check is skipped.
    if (available >= 0 && available < needed) {
        ShowMessageWindow(QStringLiteral("Espace disque insuffisant dans le dossier : %1\rIl faut environ %2, il "
                                         "reste %3.")
                              .arg(folder, megabytes(needed), megabytes(available)),
                          mkError, mbOKOnly);
        return {};
    }
    if (QFileInfo::exists(target)) {
        // askReplace_, when set, answers instead of the question window.
        const bool replace =
            askReplace_ ? askReplace_(target)
                        : ShowMessageWindow(
                              QStringLiteral("Le fichier %1 existe déjà.\rVoulez-vous le remplacer ?").arg(target),
                              mkConfirmation, mbYesNo) == mrYes;
        if (!replace)
            return {};
    }
    // A failed or interrupted backup never leaves a file under the final name; a partial file left
    // by an earlier attempt is removed first.
    const QString partial = target + QStringLiteral(".en-cours");
    QFile::remove(partial);
    PhasedProgress bar(progress_);
    // The utility's run covers the bar up to 950 of kScale; the rename and finish() fill the rest.
    bar.phase(950, nowMs());
    LiveCount records(paramsFor(dm_.connectionValues(), dm_.connectionValues().path));
    // "-b" backs up; "-verbint 10000" makes the utility report its count every 10000 records,
    // which feeds GbakOutput.
    QStringList args{QStringLiteral("-b"), QStringLiteral("-verbint"), QStringLiteral("10000")};
    // Through the service manager the server process itself reads the database and writes the
    // file.
    if (server)
        args << QStringLiteral("-se") << serviceManager();
    args << liveFile << partial;
    GbakOutput out;
    QString failure;
    // a file: the backup runs in the embedded engine of this process, which
    // holds the file open (another process's utility could not open it)
    const auto seen = [&](const QString &, qint64 now) { bar.count(out.recordsSoFar(), records.total(), now); };
    const bool ran = server ? runGbak(args, &out, bar, seen, &failure)
                            : runServiceBackup(liveFile, partial, &out, bar, seen, &failure);
    // Waits, events going on, for the count to end before the result is handled.
    records.finish([&] { bar.tick(nowMs()); });
    if (!ran) {
        QFile::remove(partial);
        ShowMessageWindow(failure, mkError, mbOKOnly);
        return {};
    }
    QString error;
    if (!renameFile(partial, target, &error)) {
        QFile::remove(partial);
        ShowMessageWindow(QStringLiteral("La sauvegarde n'a pas pu être nommée %1 :\r%2").arg(target, error), mkError,
                          mbOKOnly);
        return {};
    }
    bar.finish(nowMs());
    return target;
}

QString BackupRestore::AsideName(const QString &liveFile)
{
    // After a restore the previous database stays under this name until the next restore deletes
    // it.
    return liveFile + QStringLiteral(".avant-restauration");
}

QString BackupRestore::verify(const QString &newFile, const std::map<QString, qint64> &counts, PhasedProgress &bar)
{
    // With a server the restored copy is opened through the server's address, like the database in
    // use.
    const fb::ConnectParams params =
        paramsFor(dm_.connectionValues(),
                  place() == Place::Embedded ? newFile : dm_.connectionValues().serverAddress + u':' + newFile);
    QString result;
    // Atomic because the check increments it on the worker thread while the tick reads it; the bar
    // moves table by table over the tables in `counts`.
    std::atomic<qint64> checked = 0;
    besideEvents([&] { result = checkRestored(params, counts, [&] { ++checked; }); },
                 [&] {
                     const qint64 now = nowMs();
                     bar.count(checked, qint64(counts.size()), now);
                     bar.tick(now);
                 });
    return result;
}

QString BackupRestore::checkRestored(const fb::ConnectParams &params, const std::map<QString, qint64> &counts,
                                     const std::function<void()> &tableChecked)
{
    fb::Connection db;
    try {
        db.attach(params);
        fb::ReadTransaction tr(db);
        // Each shop table must appear exactly once among the relations, or the file is refused as
        // not the shop's.
        for (const QString &t : kShopTables) {
            auto st = tr.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :N"));
            st->setString(QStringLiteral("N"), t);
            if (!st->executeAndFetch() || st->getInt(0) != 1) {
                tr.end();
                db.detach();
                return QStringLiteral("Ce fichier n'est pas une sauvegarde de la caisse : la table %1 est absente.")
                    .arg(t);
            }
            st->close();
        }
        // Each table the utility reported restoring must hold exactly the reported number of rows;
        // a failed fetch counts -1 and so never matches.
        for (const auto &[table, expected] : counts) {
            auto st = tr.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + quotedName(table));
            const qint64 found = st->executeAndFetch() ? st->getInt(0) : -1;
            st->close();
            // Called after each count, the mismatching one included, so the bar is up to date when
            // the message shows.
            tableChecked();
            if (found != expected) {
                tr.end();
                db.detach();
                return QStringLiteral("La table %1 restaurée compte %2 lignes au lieu de %3.")
                    .arg(table)
                    .arg(found)
                    .arg(expected);
            }
        }
        tr.end();
        db.detach();
    } catch (const fb::Error &e) {
        db.detach();
        return e.message();
    }
    // An empty string means the copy passed every check.
    return {};
}

bool BackupRestore::prepareRestore(const QString &backupFile, Prepared *prepared)
{
    if (place() == Place::OtherServer) {
        ShowInformation(kRestoreOnServerOnly);
        return false;
    }
    if (!utilityFound()) {
        ShowInformation(kGbakMissing);
        return false;
    }
    Prepared p;
    p.livePath = dm_.connectionValues().path;
    p.liveFile = fileOnThisMachine(p.livePath);
    const QFileInfo live(p.liveFile);
    // The copy goes beside the database: /data/CAISSE.fdb gives /data/CAISSE.restauration.fdb.
    // "-c" creates a new file, so any copy left from before is removed.
    p.newFile = live.absolutePath() + u'/' + live.completeBaseName() + QStringLiteral(".restauration.") + live.suffix();
    QFile::remove(p.newFile);
    // the bar: the records restored, then the indices the utility activates
    // one by one, its closing (silent), then the checks table by table
    PhasedProgress bar(progress_);
    // The records of the database in use stand for those of the backup, until 600; indices run to
    // 820, the silent closing to 900, and the checks to kScale.
    bar.phase(600, nowMs());
    LiveCount records(paramsFor(dm_.connectionValues(), p.livePath));
    QStringList args{QStringLiteral("-c"), QStringLiteral("-verbint"), QStringLiteral("10000")};
    if (place() == Place::ThisServer)
        args << QStringLiteral("-se") << serviceManager();
    args << QDir::toNativeSeparators(QFileInfo(backupFile).absoluteFilePath()) << p.newFile;
    GbakOutput out;
    QString failure;
    int indices = 0, activated = 0;
    bool indexing = false;
    // Lines naming an index are counted as they come; from "creating indexes" on, activations move
    // the bar over that count and record lines no longer do.
    const auto seen = [&](const QString &line, qint64 now) {
        if (line.contains(QStringLiteral("restoring index "))) {
            ++indices;
        } else if (line.contains(QStringLiteral("creating indexes"))) {
            indexing = true;
            bar.phase(820, now);
        } else if (line.contains(QStringLiteral("activating and creating deferred index"))) {
            bar.count(++activated, indices, now);
        } else if (line.contains(QStringLiteral("finishing, closing"))) {
            bar.phase(900, now);
        } else if (!indexing) {
            bar.count(out.recordsSoFar(), records.total(), now);
        }
    };
    // The restore always runs the external utility, through the service manager only on this
    // server.
    const bool ran = runGbak(args, &out, bar, seen, &failure);
    records.finish([&] { bar.tick(nowMs()); });
    if (!ran) {
        QFile::remove(p.newFile);
        ShowMessageWindow(failure + QStringLiteral("\rLa base de données en cours n'a pas été modifiée."), mkError,
                          mbOKOnly);
        return false;
    }
    bar.phase(PhasedProgress::kScale, nowMs());
    // Only a copy that passed the checks reaches `prepared`; on every failure the copy is removed
    // and the database in use was never touched.
    if (const QString bad = verify(p.newFile, out.counts(), bar); !bad.isEmpty()) {
        QFile::remove(p.newFile);
        ShowMessageWindow(QStringLiteral("La restauration a échoué à la vérification :\r") + bad +
                              QStringLiteral("\rLa base de données en cours n'a pas été modifiée."),
                          mkError, mbOKOnly);
        return false;
    }
    bar.finish(nowMs());
    *prepared = p;
    return true;
}

QStringList BackupRestore::otherAttachments()
{
    fb::ReadTransaction tr(dm_.connection()); // a fresh snapshot of the monitoring tables
    auto st = tr.prepare(
        QStringLiteral("SELECT MON$REMOTE_ADDRESS, MON$REMOTE_HOST, MON$REMOTE_PROCESS FROM MON$ATTACHMENTS "
                       "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND COALESCE(MON$SYSTEM_FLAG, 0) = 0"));
    st->execute();
    QStringList who;
    // Each other attachment is described by its host then its address, blanks and duplicates
    // dropped, "ce poste" when neither is known, and the program's file name in parentheses:
    // "CAISSE2 (tilo.exe)".
    while (st->next()) {
        QStringList where;
        for (int column : {1, 0})
            if (const QString w = st->getString(column).trimmed(); !w.isEmpty() && !where.contains(w))
                where << w;
        if (where.isEmpty())
            where << QStringLiteral("ce poste");
        const QString program = QFileInfo(st->getString(2).trimmed()).fileName();
        const QString place = where.join(QStringLiteral(" / "));
        who << (program.isEmpty() ? place : place + QStringLiteral(" (") + program + u')');
    }
    return who;
}

void BackupRestore::discard(const Prepared &prepared)
{
    // A default Prepared, with no copy, removes nothing.
    if (!prepared.newFile.isEmpty())
        QFile::remove(prepared.newFile);
}

bool BackupRestore::swapIn(const Prepared &p)
{
    QStringList others;
    try {
        others = otherAttachments();
    } catch (const fb::Error &e) {
        discard(p);
        ShowMessageWindow(e.message(), mkError, mbOKOnly);
        return false;
    }
    // No file is renamed while any other attachment is open on the database; the prepared copy is
    // dropped and the restore must be prepared again.
    if (!others.isEmpty()) {
        discard(p);
        ShowMessageWindow(QStringLiteral("La base de données est utilisée par d'autres postes :\r") +
                              others.join(u'\r') +
                              QStringLiteral("\rLa restauration est abandonnée : fermez-les et recommencez."),
                          mkError, mbOKOnly);
        return false;
    }
    const QString aside = AsideName(p.liveFile);
    // the database set aside by the last restore goes first, beside events: a
    // file the size of the database takes a while to delete
    besideEvents([&] { QFile::remove(aside); });
    // The database is closed only once the old aside file is gone, just before the renames.
    dm_.CloseDatabase();
    QString error, reason;
    // Reconnects to whatever file now carries the database's name and always returns false.
    auto reconnectOld = [&](const QString &why) {
        QString again;
        if (!dm_.Reconnect(&again))
            error += u'\r' + again;
        ShowMessageWindow(QStringLiteral("La restauration a échoué : ") + why +
                              QStringLiteral("\rLa base de données précédente a été remise en place."),
                          mkError, mbOKOnly);
        return false;
    };
    // Nothing has moved yet: the copy is dropped and the untouched database is reopened.
    if (!renameFile(p.liveFile, aside, &error)) {
        discard(p);
        return reconnectOld(error);
    }
    // betweenRenames_, when set, runs with the database set aside and nothing yet in its place;
    // false aborts as a failed rename does.
    const bool hookOk = !betweenRenames_ || betweenRenames_();
    if (!hookOk || !renameFile(p.newFile, p.liveFile, &error)) {
        discard(p);
        // The old file goes back under its own name before the reconnection.
        renameFile(aside, p.liveFile, nullptr);
        return reconnectOld(hookOk ? error : QStringLiteral("interruption entre les deux renommages."));
    }
    if (!dm_.Reconnect(&reason)) {
        // the restored file does not open: the old one goes back
        QFile::remove(p.liveFile);
        renameFile(aside, p.liveFile, nullptr);
        return reconnectOld(reason);
    }
    return true;
}
