#pragma once
// A shop's database made without a till: on its server from any machine
// ("tilo --create-database"), and what a till on a server says when the
// database it is given is missing or empty.

#include <QString>

class TDM;

// Both messages of a database on a server that a till cannot use begin with this.
inline const QString kDatabaseNotInitialised = QStringLiteral("La base de données n'est pas initialisée");
// The file is there but holds no shop (no FDOS).
QString DatabaseNotInitialisedMessage(const QString &path);
// No such file on the server.
QString DatabaseMissingMessage(const QString &path);
QString DatabaseExistsMessage(const QString &path);

// Creates the database of the module's connection values (a file on their
// server, or a local one) as the first start of a local till does: the file
// (page size 4096, UTF8), the creation script, then the module's FDOS row and
// upgrade steps. Refuses a database that exists and leaves it alone. The
// module is left detached. False with the reason.
bool CreateNewShopDatabase(TDM &dm, QString *reason);
