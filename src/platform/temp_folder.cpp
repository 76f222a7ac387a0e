/*
 * Creates or checks a per-user scratch folder through POSIX calls, and on any refusal returns an
 * empty text with a French message saying the program will stop.
 */
#include "platform/temp_folder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kStopping = QStringLiteral("\rMarvek va s'arrêter.");
}

QString PrivateTempFolder(const QString &systemTempFolder, QString *error)
{
    const uid_t me = geteuid();
    const QString folder = QDir(systemTempFolder).absoluteFilePath(QStringLiteral("tilo-%1").arg(me));
    const QByteArray path = QFile::encodeName(folder);
    // EEXIST is not an error: an existing entry is checked below like a new one.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("Impossible de créer le dossier temporaire !") + kStopping;
        return {};
    }
    // lstat, not stat: a link planted there would send our files elsewhere
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error =
            QStringLiteral("Le dossier temporaire ") + folder + QStringLiteral(" n'est pas un dossier !") + kStopping;
        return {};
    }
    // An entry with this name made by another user is refused rather than used.
    if (st.st_uid != me) {
        *error = QStringLiteral("Le dossier temporaire ") + folder +
                 QStringLiteral(" appartient à un autre utilisateur !") + kStopping;
        return {};
    }
    // Any mode other than exactly 0700 is reset, so 0755 becomes 0700; only a failed chmod refuses
    // the folder.
    if ((st.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0) {
        *error = QStringLiteral("Impossible de protéger le dossier temporaire ") + folder + kStopping;
        return {};
    }
    return folder + u'/';
}
