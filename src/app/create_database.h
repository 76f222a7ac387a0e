#pragma once
// "tilo --create-database HOST:/PATH/NAME.FDB": a new shop database made on
// its server from any machine, without a till attached to it.

#include "db/dm.h"

#include <QProcessEnvironment>
#include <QString>

class IniFile;

// The connection values for `target`: "HOST:/PATH/NAME.FDB" or
// "HOST/PORT:/PATH/NAME.FDB" on a server, a plain path on this machine. The
// user and password come from ISC_USER and ISC_PASSWORD when set, else from
// DB_USER and DB_PASSWORD of `ini` (TILO.INI), else the defaults.
DbConnectionValues CreateDatabaseValues(const QString &target, const IniFile &ini, const QProcessEnvironment &env);

// Creates the database as the first start of a local till does (creation
// script, FDOS row, upgrade steps) and refuses one that exists. Reports on
// the error output; returns the program's exit code.
int RunCreateDatabase(const QString &target, const QString &programFolder);
