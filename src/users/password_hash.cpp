/*
 * Makes and checks the password hashes whose format the header describes. MakePasswordHash derives
 * a 32-byte PBKDF2-HMAC-SHA256 key from the capitalised password and writes tag, rounds, salt and
 * hex key joined by "$". PasswordHashMatches rebuilds the expected string from the stored salt and
 * rounds, or from the older two-part form, and compares it with the stored text.
 */
#include "users/password_hash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {
const QString kPbkdf2Tag = QStringLiteral("pbkdf2-sha256");
} // namespace

QString MakePasswordHash(const QString &password, const QString &salt, int rounds)
{
    QString s = salt;
    if (s.isEmpty()) {
        // 16 random bytes from the system generator become a 32-character hex salt.
        quint32 bytes[4];
        QRandomGenerator::system()->fillRange(bytes);
        s = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex());
    }
    if (rounds < 1)
        rounds = kPasswordHashRounds;
    // the password fields force capitals: hash what will be typed
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUpper().toUtf8(),
                                                              s.toUtf8(), rounds, 32);
    // For example, 100000 rounds and salt "abc" give "pbkdf2-sha256$100000$abc$" followed by 64
    // hex digits.
    return kPbkdf2Tag + u'$' + QString::number(rounds) + u'$' + s + u'$' + QString::fromLatin1(key.toHex());
}

bool PasswordHashMatches(const QString &password, const QString &configuredHash)
{
    const QStringList parts = configuredHash.trimmed().split(u'$');
    QString expected;
    // The salt and rounds come from the stored text, so rebuilding the whole string reproduces it
    // exactly when the password is right. A count that is not a positive number, or an empty salt,
    // refuses.
    if (parts.size() == 4 && parts[0] == kPbkdf2Tag) {
        bool ok = false;
        const int rounds = parts[1].toInt(&ok);
        if (!ok || rounds < 1 || parts[2].isEmpty())
            return false;
        expected = MakePasswordHash(password, parts[2], rounds);
    } else if (parts.size() == 2 && !parts[0].isEmpty()) {
        // the earlier form: one SHA-256 of salt + password
        expected =
            parts[0] + u'$' +
            QString::fromLatin1(
                QCryptographicHash::hash((parts[0] + password.toUpper()).toUtf8(), QCryptographicHash::Sha256).toHex());
    } else {
        return false; // a malformed hash locks out rather than opening the door
    }
    // Lengths are compared first. Equal-length strings are then compared by OR-ing every byte
    // difference, so the loop runs to the end instead of stopping at the first mismatch.
    const QByteArray a = expected.toUtf8(), b = configuredHash.trimmed().toUtf8();
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
