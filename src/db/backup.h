#pragma once
// Backup and restore of the database in use through the Firebird backup
// utility, without a window. The utility is started by its absolute path; the
// user and password reach it through its environment (ISC_USER,
// ISC_PASSWORD) or the service API, never on its command line nor in a file. A database on a
// server goes through the server's service manager, from the machine that
// runs the server only.
//
// A restore never writes over the database in use: it restores into a new
// file beside it, checks that file, and only then, with this connection closed
// and nobody else attached, swaps the files and reconnects; a failure puts
// the old file back.

#include "db/dm.h"

#include <QDate>
#include <QString>

#include <functional>
#include <map>

inline const QString kDefaultGbak = QStringLiteral("/usr/bin/gbak");
inline const QString kGbakMissing = QStringLiteral("L'utilitaire de sauvegarde est introuvable !");
inline const QString kBackupOnServerOnly =
    QStringLiteral("La sauvegarde de la base de données ne se fait que sur le serveur !");
inline const QString kRestoreOnServerOnly =
    QStringLiteral("La restauration de la base de données ne se fait que sur le serveur !");

// "MARVEK_" + year + "_" + YYYYMMDD + ".Fbk"
QString BackupFileName(int year, const QDate &today);

// Record counts the utility reports, by table ("writing data for table X"
// or "restoring data for table X" followed by "N records ...").
class GbakOutput {
public:
    void feed(const QString &line);
    const std::map<QString, qint64> &counts() const { return counts_; }
    qint64 recordsSoFar() const; // finished tables and the one in progress
    // The utility's own error lines ("gbak: ERROR:..."), else its last lines.
    QString message() const;
    bool hasErrors() const { return !errors_.isEmpty(); }

private:
    std::map<QString, qint64> counts_;
    QString current_;
    QStringList errors_;
    QStringList last_;
};

// The bar of a long run made of phases. Each phase owns a share of the bar
// (out of kScale); within one the bar follows a count where the utility gives
// one, and otherwise creeps toward the phase's end (never reaching it), so
// that it moves at least every second even while the utility says nothing.
// It only moves forward, and reports only when it moved.
class PhasedProgress {
public:
    static constexpr int kScale = 1000;
    static constexpr qint64 kCreepAfterMs = 400;

    explicit PhasedProgress(std::function<void(qint64 done, qint64 total)> report) : report_(std::move(report)) {}
    // From here on the bar runs up to `end`.
    void phase(int end, qint64 nowMs);
    // `done` of `total` of the current phase; a total not known yet (<= 0)
    // leaves the bar to creep.
    void count(qint64 done, qint64 total, qint64 nowMs);
    // Called often: creeps when the bar has not moved for kCreepAfterMs.
    void tick(qint64 nowMs);
    void finish(qint64 nowMs);
    int value() const { return value_; }

private:
    void moveTo(int value, qint64 nowMs);

    std::function<void(qint64, qint64)> report_;
    int start_ = 0, end_ = 0, value_ = 0;
    qint64 lastMove_ = 0;
};

class BackupRestore {
public:
    enum class Place { Embedded, ThisServer, OtherServer };

    explicit BackupRestore(TDM &dm, QString gbak = kDefaultGbak);

    // Where the database is: a file, a server on this machine (loopback or one
    // of its own addresses), or another machine.
    Place place() const;
    bool utilityFound() const;

    // Called while a backup or a restore runs, each time the bar moves, with
    // `done` out of `total` = PhasedProgress::kScale.
    void setProgress(std::function<void(qint64 done, qint64 total)> progress) { progress_ = std::move(progress); }
    // Asked before an existing backup file is replaced: true replaces it.
    void setReplaceQuestion(std::function<bool(const QString &path)> ask) { askReplace_ = std::move(ask); }

    // Writes the backup into `folder` under BackupFileName(year, today):
    // under a temporary name first, renamed once the utility succeeded. The
    // path written, or empty (the reason was shown). A file is backed up by
    // the embedded engine of this process through its service manager (the
    // engine holds the file: another process's utility could not open it).
    QString backup(const QString &folder, int year, const QDate &today);

    // A backup restored into a new file beside the database in use and checked.
    struct Prepared {
        QString newFile;  // path on this machine
        QString livePath; // what the data module attaches to
        QString liveFile; // path on this machine
    };
    // Restores `backupFile` beside the live database and checks the result
    // (utility status, it opens, this system's tables, the row counts the
    // utility reported). False with nothing left behind when it fails (the
    // reason was shown).
    bool prepareRestore(const QString &backupFile, Prepared *prepared);
    // Other attachments to the live database, as "address (program)"; empty
    // when this till is alone on it.
    QStringList otherAttachments();
    // Closes this connection, sets the live file aside, moves the restored
    // one in and reconnects; any failure puts the old file back and
    // reconnects to it. Refused while another workstation is attached.
    bool swapIn(const Prepared &prepared);
    // Removes a prepared file that will not be swapped in.
    void discard(const Prepared &prepared);

    // Test seam: runs between the two renames; false fails the swap there.
    void setBetweenRenames(std::function<bool()> hook) { betweenRenames_ = std::move(hook); }
    // Where the live file is set aside.
    static QString AsideName(const QString &liveFile);

private:
    using LineSeen = std::function<void(const QString &line, qint64 nowMs)>;
    bool runGbak(const QStringList &arguments, GbakOutput *output, PhasedProgress &bar, const LineSeen &seen,
                 QString *failure);
    bool runServiceBackup(const QString &database, const QString &file, GbakOutput *output, PhasedProgress &bar,
                          const LineSeen &seen, QString *failure);
    QString fileOnThisMachine(const QString &path) const;
    QString serviceManager() const;
    QString verify(const QString &newFile, const std::map<QString, qint64> &counts, PhasedProgress &bar);
    static QString checkRestored(const fb::ConnectParams &params, const std::map<QString, qint64> &counts,
                                 const std::function<void()> &tableChecked);

    TDM &dm_;
    QString gbak_;
    std::function<void(qint64, qint64)> progress_;
    std::function<bool(const QString &)> askReplace_;
    std::function<bool()> betweenRenames_;
};
