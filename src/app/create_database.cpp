/*
 * Implements the command-line creation of a shop database. The target string is split into a
 * server and a path, and the user and password are read first from the ini and then from the
 * environment. A data module built on those values then creates the database. The outcome and the
 * time it took are printed on the console, and nothing here needs a window or an event loop.
 */
#include "app/create_database.h"

#include "db/new_database.h"
#include "global/identity.h"
#include "global/ini_file.h"
#include "global/settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

DbConnectionValues CreateDatabaseValues(const QString &target, const IniFile &ini, const QProcessEnvironment &env)
{
    DbConnectionValues v;
    v.path = target.trimmed();
    // "C:\..." is a drive, not a server; a server's name has more than one letter
    const qsizetype colon = v.path.indexOf(u':');
    if (colon > 1) {
        v.serverAddress = v.path.left(colon);
        v.protocol = ProtocolName(true, QStringLiteral("2.5"));
    } else {
        // A local path is made absolute, and its work directory is that file's folder with a
        // trailing slash.
        v.path = QFileInfo(v.path).absoluteFilePath();
        v.workDir = QFileInfo(v.path).absolutePath() + u'/';
        v.protocol = ProtocolName(false, QStringLiteral("2.5"));
    }
    v.user = ini.readString(kParamSection, QStringLiteral("DB_USER"), v.user);
    v.password = ini.readString(kParamSection, QStringLiteral("DB_PASSWORD"), v.password);
    // ISC_USER replaces the user only when it is non-empty, but ISC_PASSWORD replaces the password
    // whenever it is set, even to an empty value.
    if (const QString user = env.value(QStringLiteral("ISC_USER")); !user.isEmpty())
        v.user = user;
    if (env.contains(QStringLiteral("ISC_PASSWORD")))
        v.password = env.value(QStringLiteral("ISC_PASSWORD"));
    return v;
}

int RunCreateDatabase(const QString &target, const QString &programFolder)
{
    // A missing target, or a following option such as "--x" taken as the target, gets the usage
    // line and exit code 2.
    if (target.trimmed().isEmpty() || target.startsWith(u'-')) {
        std::fputs("usage : tilo --create-database SERVEUR:/CHEMIN/NOM.FDB\n", stderr);
        return 2;
    }
    IniFile ini(QDir(programFolder).filePath(QStringLiteral("TILO.INI")));
    ini.load();
    const DbConnectionValues values = CreateDatabaseValues(target, ini, QProcessEnvironment::systemEnvironment());
    const Identity nobody;
    TDM dm(values, nobody, ini.readString(kParamSection, QStringLiteral("SHOP_NAME"), QStringLiteral("TILO")));
    QElapsedTimer t;
    t.start();
    QString reason;
    if (!CreateNewShopDatabase(dm, &reason)) {
        // Carriage returns in the reason become line breaks so that the console shows it on
        // separate lines.
        std::fprintf(stderr, "%s\n", qPrintable(reason.replace(u'\r', u'\n')));
        return 1;
    }
    std::printf("Base de données créée : %s (%lld ms)\n", qPrintable(values.path), static_cast<long long>(t.elapsed()));
    return 0;
}
