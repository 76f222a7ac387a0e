/*
 * Creates a new shop database from the connection values of a TDM, and builds the texts shown when
 * a database is missing, empty or already there. CreateNewShopDatabase detaches the module,
 * refuses a database that exists (found on disk when local, by a test attach on a server), creates
 * the file, runs the creation script on a connection of its own, removes the file when that fails,
 * and lets the module reconnect once before detaching it again.
 */
#include "db/new_database.h"

#include "db/dm.h"
#include "db/firebird/database_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

QString DatabaseNotInitialisedMessage(const QString &path)
{
    return kDatabaseNotInitialised + QStringLiteral(" : ") + path +
           QStringLiteral("\rElle ne contient pas les tables de la caisse (FDOS est absente).\rPour l'initialiser, "
                          "supprimez ce fichier vide sur le serveur, puis lancez sur un poste :\r"
                          "tilo --create-database ") +
           path;
}

QString DatabaseMissingMessage(const QString &path)
{
    return kDatabaseNotInitialised + QStringLiteral(" : le fichier est introuvable sur le serveur : ") + path +
           QStringLiteral("\rPour la créer, lancez sur un poste :\rtilo --create-database ") + path;
}

QString DatabaseExistsMessage(const QString &path)
{
    return QStringLiteral("La base de données existe déjà : ") + path + QStringLiteral("\rElle n'a pas été modifiée.");
}

// reason is written without a null check, so callers must pass a string.
bool CreateNewShopDatabase(TDM &dm, QString *reason)
{
    dm.CloseDatabase();
    const DbConnectionValues &values = dm.connectionValues();
    // A blank server address means a local file, checked and created through the file system;
    // otherwise only the server can be asked.
    const bool local = values.serverAddress.trimmed().isEmpty();
    fb::ConnectParams params;
    params.database = values.path;
    params.user = values.user;
    params.password = values.password;

    if (local) {
        if (QFileInfo::exists(values.path)) {
            *reason = DatabaseExistsMessage(values.path);
            return false;
        }
        const QString folder = QFileInfo(values.path).absolutePath();
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
            *reason = QStringLiteral("Impossible de créer le dossier : ") + folder;
            return false;
        }
    } else {
        // the server alone knows whether its file is there
        try {
            fb::Connection probe;
            // An attach that succeeds proves the database exists; only DatabaseMissing lets
            // creation go on, any other error stops with its message.
            probe.attach(params);
            probe.detach();
            *reason = DatabaseExistsMessage(values.path);
            return false;
        } catch (const fb::DatabaseMissing &) {
        } catch (const fb::Error &e) {
            *reason = e.message();
            return false;
        }
    }

    try {
        CreateDatabaseFile(params);
    } catch (const fb::Error &e) {
        *reason = e.message();
        return false;
    }
    bool built = false;
    {
        // The connection lives in its own block so it is gone before the file is removed or
        // dropped below.
        fb::Connection db;
        try {
            db.attach(params);
            db.executeScript(CreationScript());
            db.commit();
            built = true;
        } catch (const fb::Error &e) {
            *reason = e.message();
        } catch (const std::exception &e) {
            *reason = QString::fromLocal8Bit(e.what());
        }
        // Detach runs after success and after a caught failure alike.
        db.detach();
    }
    if (!built) {
        // a half-built database would be taken for a shop
        try {
            if (local)
                QFile::remove(values.path);
            else
                fb::DropDatabase(params);
        } catch (const fb::Error &) {
            // the reason of the failed script is the one to tell
        }
        return false;
    }
    // the shop row and the upgrade steps of a first start
    const bool connected = dm.Reconnect(reason);
    // The module is left detached whether Reconnect succeeded or not.
    dm.CloseDatabase();
    return connected;
}
