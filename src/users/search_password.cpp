/*
 * Stores the shop's search password as a hash in a file beside the program, and applies the
 * password window's rules against the hash read at start-up. SearchPasswordGate keeps a copy of
 * the SearchLock it is given. matches caches its last comparison, and both changeVisible and ok go
 * through it. change asks its questions before WriteSearchPassword replaces or removes the file. A
 * stored change never updates the gate's copy, so the old hash keeps deciding until the next
 * start.
 */
#include "users/search_password.h"

#include "global/messages.h"
#include "users/password_hash.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

QString SearchPasswordPath(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("TILO_RECHERCHE.KEY"));
}

// At most 1024 bytes are read as Latin-1 and trimmed, which drops the newline WriteSearchPassword
// appends; a missing or unreadable file gives an empty hash, meaning no lock.
QString ReadSearchPasswordHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.read(1024)).trimmed();
}

bool WriteSearchPassword(const QString &path, const QString &password, QString *error, int rounds)
{
    // An empty password means no lock, so the file is removed; a file that is already absent
    // counts as success.
    if (password.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path)) {
            if (error)
                *error = QFile(path).errorString();
            return false;
        }
        return true;
    }
    QSaveFile f(path);
    // owner only from the first byte: the temporary file is made with these rights
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // The hash is written as Latin-1 followed by a newline, the form ReadSearchPasswordHash trims
    // back.
    f.write(MakePasswordHash(password, {}, rounds).toLatin1());
    f.write("\n");
    // QSaveFile replaces the target only on commit, so on any failure the previous file stays as
    // it was.
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // the rename keeps the temporary file's rights; say them again for an older file system
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

SearchPasswordGate::SearchPasswordGate(const SearchLock &lock) : lock_(lock)
{
}

bool SearchPasswordGate::matches(const QString &typed)
{
    // Without a lock only the empty text matches, so the change page shows while nothing is typed.
    if (!lock_.locked())
        return typed.isEmpty();
    // the derivation is slow on purpose: once per text, not at every repaint
    if (lastTyped_ != typed) {
        lastTyped_ = typed;
        lastMatch_ = PasswordHashMatches(typed, lock_.hashInForce);
    }
    return lastMatch_;
}

bool SearchPasswordGate::changeVisible(const QString &typed)
{
    return matches(typed);
}

SearchPasswordGate::Ok SearchPasswordGate::ok(const QString &typed)
{
    if (matches(typed))
        return Ok::Accepted;
    // failures_ is never reset, so wrong answers add up over the gate's life: the first three
    // return StayOpen, and the fourth makes failures_ 4, which is above 3 and returns Cancel.
    ++failures_;
    ShowMessageWindow(QStringLiteral("Mot de passe Incorrect !"), mkInformation, mbOKOnly);
    return failures_ > 3 ? Ok::Cancel : Ok::StayOpen;
}

SearchPasswordGate::Change SearchPasswordGate::change(const QString &newPassword, const QString &confirmation)
{
    if (newPassword != confirmation) {
        ShowMessageWindow(QStringLiteral("Les mots de passe sont différents !"), mkInformation, mbOKOnly);
        return Change::Mismatch;
    }
    // Removing the password asks twice: first whether to delete it, then the general confirmation
    // below.
    if (newPassword.isEmpty() &&
        ShowMessageWindow(QStringLiteral("Etes-vous sûr de vouloir supprimer le mot de passe ?"), mkConfirmation,
                          mbYesNo) != mrYes)
        return Change::Declined;
    if (ShowMessageWindow(QStringLiteral("Confirmer le changement du mot de passe ?"), mkConfirmation, mbYesNo) !=
        mrYes)
        return Change::Declined;
    QString error;
    // The texts are compared before truncation to kSearchPasswordMax, so a matching pair
    // "abcdefghijkl" is stored as "abcdefghij".
    if (!WriteSearchPassword(lock_.path, newPassword.left(kSearchPasswordMax), &error, lock_.rounds)) {
        ShowMessageWindow(QStringLiteral("Le mot de passe n'a pas été enregistré dans ") + lock_.path +
                              QStringLiteral(" !\r") + error,
                          mkError, mbOKOnly);
        return Change::Failed;
    }
    ShowMessageWindow(QStringLiteral("Le mot de passe sera effectif au prochain démarrage !"), mkInformation, mbOKOnly);
    return Change::Stored;
}
