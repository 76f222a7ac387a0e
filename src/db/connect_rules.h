#pragma once
// What the connection dialog (TfrmConnect) decides without a window: the
// dossier and year proposed from the database in use, the path built from the
// choices, and opening a database on a connection of its own before the data
// module leaves the one it has.

#include "db/dm.h"

#include <QString>

// The dossier and fiscal year proposed for the database in use.
struct ConnectProposal {
    QString dossier;
    int year = 0;
};
// From the file name of `currentPath` without its extension: its first three
// characters are the dossier ("D01" when shorter), its last four the year when
// they are a number in 2000..2099, else `currentYear`.
ConnectProposal ProposeConnection(const QString &currentPath, int currentYear);

struct ConnectChoice {
    bool distant = false; // cmbServer "Distant"
    QString address;      // edAdrIP
    QString folder;       // edPath
    QString dossier;      // edDossier
    int year = 0;         // cmbExer
};

struct ConnectTarget {
    QString path;          // what the data module attaches to
    QString workDir;       // folder, with a trailing "/"
    QString serverAddress; // empty for a local database
    QString fileName;      // dossier + "_MARVEK_" + year + ".FDB"
    QString dossier;
    int year = 0;
};

inline const QString kMissingServerAddress = QStringLiteral("L'adresse du serveur est manquante !");
inline const QString kBadDossier =
    QStringLiteral("Le dossier ne doit contenir que des lettres et des chiffres (20 au plus) !");
inline const QString kNotAShopDatabase =
    QStringLiteral("Ce fichier n'est pas une base de données de la caisse : ses tables sont absentes !");
inline const QString kMissingFolder = QStringLiteral("Le chemin de la base de données est manquant !");

// Trims the address and the dossier (taken in capitals). On a refused choice
// returns the message to show and leaves `target` alone.
QString BuildConnectTarget(const ConnectChoice &choice, ConnectTarget *target);

// The values the data module takes for `target`, the rest kept from `current`.
DbConnectionValues ValuesForTarget(const DbConnectionValues &current, const ConnectTarget &target,
                                   const QString &fbGeneration);

// Creates a local database file and runs the creation script on it in one
// step: on any failure the file it made is removed. Empty on success, else
// the reason. `script` null: the creation script.
QString CreateShopDatabase(const DbConnectionValues &values, const QString &script = {});

// Opens the database on a connection of its own and closes it again: empty
// when it opens and holds this system's tables, else the reason.
QString ProbeDatabase(const DbConnectionValues &values);
