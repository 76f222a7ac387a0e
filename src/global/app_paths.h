#pragma once
// Working folders and the database location of an installation.

#include "global/settings.h"

#include <QString>
#include <QStringList>

struct AppFolders {
    QString program; // with a trailing "/"
    QString temp;    // private to the user, with a trailing "/"
    QString picture; // program + "Image/"
    QString held;    // program + "Att/"
};

// Program folder: TILO_HOME, else --home DIR, else ~/.local/share/tilo.
QString ResolveProgramFolder(const QStringList &arguments);

// Creates the program folder when missing; false with the message to show
// before the program ends when it cannot.
bool MakeProgramFolder(const QString &programFolder, QString *error);
// Fills in the folders (the temporary one is given) and empties the picture
// and held-ticket folders, creating them when missing. Call it only once the
// program folder is this process's (instance guard): it deletes held tickets.
// On failure returns false with the message to show before the program ends.
bool PrepareFolders(const QString &programFolder, const QString &tempFolder, AppFolders *folders, QString *error);

// Deletes every plain file of the folder; each file that cannot be deleted is
// reported with "Impossible de détruire : " + path and the next one is tried.
// An empty path names no folder: nothing is deleted.
void PurgeFolder(const QString &folder);

// "firebird-2.5", "firebirdd-2.5", "firebird-2.0", "firebirdd-2.0".
QString ProtocolName(bool networked, const QString &generation);
// "D01_MARVEK_" + year + ".FDB"
QString DatabaseFileName(int year, const QString &companyCode = QStringLiteral("D01"));

struct DatabaseLocation {
    QString protocol;
    QString path;          // what the data module attaches to (address ":" path on a server)
    QString workDir;       // folder of the database file, with a trailing "/"
    QString serverAddress; // empty in local mode
    bool networked = false;
};
DatabaseLocation ResolveDatabaseLocation(const TiloSettings &s, const QString &programFolder, int year);
