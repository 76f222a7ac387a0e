#pragma once
// Password hashes kept in files: the supervisor's in TILO.INI, the lock of
// the document searches in its own file. Passwords are short and typed in
// capitals: a fast hash read from the file falls to an offline search, so the
// derivation is iterated (PBKDF2-HMAC-SHA256) and its count kept beside the
// salt: "pbkdf2-sha256$ROUNDS$SALT$HEX". The older "SALT$HEX" (one SHA-256 of
// salt + password) still matches.

#include <QString>

constexpr int kPasswordHashRounds = 100000;
// An empty salt draws a random one; `rounds` below 1 uses kPasswordHashRounds.
// The password is hashed in capitals, as the fields force it.
QString MakePasswordHash(const QString &password, const QString &salt = {}, int rounds = kPasswordHashRounds);
// False for an empty or malformed hash: no hash, no door.
bool PasswordHashMatches(const QString &password, const QString &hash);
