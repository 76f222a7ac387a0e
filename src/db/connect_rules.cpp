/*
 * Turns the connection dialog's choices into a database path, then opens, tests or creates that
 * database on a connection separate from the data module's. The dossier and year are first read
 * back from the current file name. The typed choices are checked and built into a target path,
 * which is then copied into connection values. These values can be probed, or used to create a
 * local file that is built with the creation script and deleted if any step fails.
 */
#include "db/connect_rules.h"

#include "db/firebird/database_files.h"
#include "db/new_database.h"
#include "global/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

// For example, "srv:/data/ABC_MARVEK_2023.FDB" gives the base "ABC_MARVEK_2023", so the dossier is
// "ABC" and the year 2023; a base "AB" gives "D01" and `currentYear`.
ConnectProposal ProposeConnection(const QString &currentPath, int currentYear)
{
    // a server path "host:/folder/X.FDB" names its file after the last "/"
    QString base = currentPath.mid(currentPath.lastIndexOf(u'/') + 1);
    // A local Windows path separates its folders with backslashes, so the name is also cut after
    // the last one.
    base = base.mid(base.lastIndexOf(u'\\') + 1);
    if (const qsizetype dot = base.lastIndexOf(u'.'); dot >= 0)
        base = base.left(dot);
    ConnectProposal p;
    p.dossier = base.size() >= 3 ? base.left(3).toUpper() : QStringLiteral("D01");
    p.year = currentYear;
    bool isNumber = false;
    const int year = base.size() >= 4 ? base.right(4).toInt(&isNumber) : 0;
    if (isNumber && year >= 2000 && year <= 2099)
        p.year = year;
    return p;
}

QString BuildConnectTarget(const ConnectChoice &choice, ConnectTarget *target)
{
    const QString address = choice.address.trimmed();
    // The checks run in this order, and only the first refusal's message comes back.
    if (choice.distant && address.isEmpty())
        return kMissingServerAddress;
    // the dossier becomes part of a file name: no separator, no dot, nothing a shell or a server reads
    static const QRegularExpression plainDossier(QStringLiteral("^[A-Z0-9]{1,20}$"));
    const QString dossier = choice.dossier.trimmed().toUpper();
    if (!plainDossier.match(dossier).hasMatch())
        return kBadDossier;
    QString folder = choice.folder.trimmed();
    if (folder.isEmpty())
        return kMissingFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    ConnectTarget t;
    t.dossier = dossier;
    t.year = choice.year;
    t.workDir = folder;
    t.fileName = DatabaseFileName(choice.year, dossier);
    t.serverAddress = choice.distant ? address : QString();
    t.path = (choice.distant ? address + u':' : QString()) + folder + t.fileName;
    *target = t;
    return {};
}

DbConnectionValues ValuesForTarget(const DbConnectionValues &current, const ConnectTarget &target,
                                   const QString &fbGeneration)
{
    DbConnectionValues v = current;
    v.path = target.path;
    v.workDir = target.workDir;
    v.serverAddress = target.serverAddress;
    // The protocol depends only on whether a server address is set.
    v.protocol = ProtocolName(!target.serverAddress.isEmpty(), fbGeneration);
    return v;
}

QString CreateShopDatabase(const DbConnectionValues &values, const QString &script)
{
    fb::ConnectParams params;
    params.database = values.path;
    params.user = values.user;
    params.password = values.password;
    // The file can only be created once its folder exists.
    const QString folder = QFileInfo(values.path).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return QStringLiteral("Impossible de créer le dossier : ") + folder;
    try {
        CreateDatabaseFile(params);
    } catch (const fb::Error &e) {
        return e.message();
    }
    QString reason;
    {
        fb::Connection db;
        try {
            db.attach(params);
            db.executeScript(script.isNull() ? CreationScript() : script);
            db.commit();
            // Success returns here, so the removal below runs only after a failure.
            return {};
        } catch (const fb::Error &e) {
            reason = e.message();
        } catch (const std::exception &e) {
            reason = QString::fromLocal8Bit(e.what());
        }
        // Detaching first means the file is no longer attached when it is removed.
        db.detach();
    }
    // a half-built file would be taken for a shop at the next start
    QFile::remove(values.path);
    return reason;
}

QString ProbeDatabase(const DbConnectionValues &values)
{
    fb::ConnectParams params;
    params.database = values.path;
    params.user = values.user;
    params.password = values.password;
    fb::Connection db;
    try {
        db.attach(params);
        // All three tables must be there; a row that cannot be read counts as 0, which means not a
        // shop database.
        const bool shop = db.value<qint64>(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                                          "RDB$RELATION_NAME IN ('FDOS', 'FENT_CS', 'FART')"))
                              .value_or(0) == 3;
        db.detach();
        return shop ? QString() : kNotAShopDatabase;
    } catch (const fb::DatabaseMissing &e) {
        // on a server, the same words as a till's at start-up
        return values.serverAddress.trimmed().isEmpty() ? e.message() : DatabaseMissingMessage(values.path);
    } catch (const fb::Error &e) {
        // The failure may come from the count after attaching, so the connection is closed first.
        db.detach();
        return e.message();
    }
}
