#pragma once
// The lock of the searches of recorded documents by number: one password of
// the shop, apart from the vendors'. Only its salted hash is kept, in a file
// of the program folder readable by its owner alone. The hash in force is
// read once at start-up; a change is stored at once and counts from the next
// start.

#include <QString>

#include <optional>

inline constexpr int kSearchPasswordMax = 10;

// The file beside the program.
QString SearchPasswordPath(const QString &programDir);
// The hash stored at `path`; empty when none is set or the file is missing.
QString ReadSearchPasswordHash(const QString &path);
// Stores the hash of `password`, or removes the file for an empty one (no
// lock). The file is written whole or not at all. False with `error` on failure.
bool WriteSearchPassword(const QString &path, const QString &password, QString *error,
                         int rounds = 0 /* default count */);

// The lock as read at start-up, with the place a change goes to.
struct SearchLock {
    QString hashInForce; // empty: no lock
    QString path;
    int rounds = 0; // of new hashes; below 1 the default count

    bool locked() const { return !hashInForce.isEmpty(); }
    static SearchLock read(const QString &path) { return {ReadSearchPasswordHash(path), path}; }
};

// The rules of the password window (TfrmAwalProto), without widgets.
class SearchPasswordGate {
public:
    explicit SearchPasswordGate(const SearchLock &lock);

    // The change page is shown exactly while the typed text is the password
    // in force (with no lock, while nothing is typed).
    bool changeVisible(const QString &typed);

    enum class Ok { Accepted, StayOpen, Cancel };
    // A wrong password is told; the fourth wrong one closes the window.
    Ok ok(const QString &typed);

    enum class Change {
        Mismatch, // the two texts differ: focus the new password
        Declined, // a question answered No
        Stored,   // back to the page "Mot de passe"
        Failed,   // the file could not be written (told)
    };
    Change change(const QString &newPassword, const QString &confirmation);

private:
    bool matches(const QString &typed);

    SearchLock lock_;
    int failures_ = 0;
    std::optional<QString> lastTyped_;
    bool lastMatch_ = false;
};
