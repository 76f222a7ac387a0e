/*
 * Decides where the installation keeps its files and which database it attaches to.
 * ResolveProgramFolder picks the program folder, and PrepareFolders creates it along with its
 * picture and held-ticket subfolders, emptying those two through PurgeFolder.
 * ResolveDatabaseLocation combines the settings, the program folder and the year into a protocol
 * name and an attach path. withSlash gives every folder path a trailing slash, so subfolder and
 * file names are simply appended.
 */
#include "global/app_paths.h"

#include "global/messages.h"

#include <QDir>
#include <QFileInfo>

namespace {
// An empty path stays empty instead of becoming "/".
QString withSlash(QString p)
{
    if (!p.isEmpty() && !p.endsWith(u'/'))
        p += u'/';
    return p;
}
} // namespace

QString ResolveProgramFolder(const QStringList &arguments)
{
    const QString env = qEnvironmentVariable("TILO_HOME");
    if (!env.isEmpty())
        return withSlash(QDir(env).absolutePath());
    // Index 0 is the program itself. The first matching option wins, and a "--home" with no value
    // after it is ignored; "--home=" is seven characters long, so mid(7) is the folder.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--home") && i + 1 < arguments.size())
            return withSlash(QDir(arguments[i + 1]).absolutePath());
        if (arguments[i].startsWith(QStringLiteral("--home=")))
            return withSlash(QDir(arguments[i].mid(7)).absolutePath());
    }
    return withSlash(QDir::homePath() + QStringLiteral("/.local/share/tilo"));
}

bool MakeProgramFolder(const QString &programFolder, QString *error)
{
    const QString folder = withSlash(programFolder);
    if (QDir().mkpath(folder))
        return true;
    *error = QStringLiteral("Impossible de créer le dossier : ") + folder;
    return false;
}

bool PrepareFolders(const QString &programFolder, const QString &tempFolder, AppFolders *folders, QString *error)
{
    // Built locally so that *folders is written only when every folder is ready.
    AppFolders f;
    f.program = withSlash(programFolder);
    if (!MakeProgramFolder(f.program, error))
        return false;
    f.temp = withSlash(tempFolder);
    f.picture = f.program + QStringLiteral("Image/");
    f.held = f.program + QStringLiteral("Att/");
    // An existing folder is emptied and a missing one is created; a failed creation stops the
    // preparation with its message.
    for (const QString &dir : {f.picture, f.held}) {
        if (QFileInfo(dir).isDir()) {
            PurgeFolder(dir);
        } else if (!QDir().mkpath(dir)) {
            *error = QStringLiteral("Impossible de créer le dossier : ") + dir;
            return false;
        }
    }
    *folders = f;
    return true;
}

void PurgeFolder(const QString &folder)
{
    // QDir takes an empty path for the working directory: never empty that
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    // Takes only files, hidden and system ones included; subfolders and their content are left in
    // place.
    const auto entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries) {
        if (!QFile::remove(fi.absoluteFilePath()))
            ShowMessageWindow(QStringLiteral("Impossible de détruire : ") + withSlash(folder) + fi.fileName(),
                              mkWarning, mbOKOnly);
    }
}

QString ProtocolName(bool networked, const QString &generation)
{
    // Any generation other than "2.0", including an empty one, gives "2.5".
    const QString gen = generation == QStringLiteral("2.0") ? QStringLiteral("2.0") : QStringLiteral("2.5");
    return (networked ? QStringLiteral("firebird-") : QStringLiteral("firebirdd-")) + gen;
}

QString DatabaseFileName(int year, const QString &companyCode)
{
    return companyCode + QStringLiteral("_MARVEK_") + QString::number(year) + QStringLiteral(".FDB");
}

DatabaseLocation ResolveDatabaseLocation(const TiloSettings &s, const QString &programFolder, int year)
{
    DatabaseLocation loc;
    loc.networked = s.networked();
    loc.protocol = ProtocolName(loc.networked, s.fbGeneration);
    // A blank work folder setting falls back to the program folder.
    loc.workDir = withSlash(s.dbWorkDir.trimmed().isEmpty() ? programFolder : s.dbWorkDir.trimmed());
    // Uses the default company code.
    const QString fileName = DatabaseFileName(year);
    const QString ip = s.ipAdr.trimmed();
    const QString dbPath = s.dbPath.trimmed();
    // In networked mode with server "srv", a DB_PATH of "/data/x.FDB" becomes "srv:/data/x.FDB",
    // while "SRV:/data/x.FDB" is kept as it is. With no DB_PATH, the work folder and file name get
    // the same prefix. An empty address leaves any path unprefixed.
    if (loc.networked) {
        loc.serverAddress = ip;
        const QString prefix = ip + u':';
        if (!dbPath.isEmpty()) {
            // DB_PATH written at close already carries the server prefix: keep it once.
            if (ip.isEmpty() || dbPath.startsWith(prefix, Qt::CaseInsensitive))
                loc.path = dbPath;
            else
                loc.path = prefix + dbPath;
        } else {
            loc.path = ip.isEmpty() ? loc.workDir + fileName : prefix + loc.workDir + fileName;
        }
    } else {
        // In local mode, a DB_PATH from the settings is used exactly as given.
        loc.path = dbPath.isEmpty() ? loc.workDir + fileName : dbPath;
    }
    return loc;
}
