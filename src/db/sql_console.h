#pragma once
// What the SQL console (TfrmSql) does without a window: who may open it, the
// history of the texts run, and the three ways of running a text — "Open"
// (rows, read only), "Exec" (one statement) and "SqlProc" (a script) — each
// ending in a commit or a rollback of all it did since its last commit.

#include "db/list_query.h"
#include "global/identity.h"

#include <QString>
#include <QStringList>

#include <memory>

class TDM;

// The maintenance supervisor alone, and only on an installation that has its
// own supervisor's password (the role does not exist without one).
bool SqlConsoleAllowed(const Identity &identity, const QString &supervisorHash);

inline const QString kSqlConsoleRefused =
    QStringLiteral("La console SQL est réservée au superviseur de maintenance de cette installation.");
inline const QString kOpenNeedsRows =
    QStringLiteral("Cette requête ne renvoie pas de lignes : utilisez « Exec » pour l'exécuter.");

// The texts run or opened since the console was created, and a position in it.
class SqlHistory {
public:
    void append(const QString &text);
    bool canPrior() const { return !texts_.isEmpty() && position_ > 0; }
    bool canNext() const { return !texts_.isEmpty() && position_ < texts_.size() - 1; }
    // Move one back / forward and give the text there.
    QString prior();
    QString next();
    int position() const { return int(position_); }
    const QStringList &texts() const { return texts_; }

private:
    QStringList texts_;
    qsizetype position_ = 0;
};

class SqlConsole {
public:
    explicit SqlConsole(TDM &dm);
    ~SqlConsole();

    // "Open": the rows of a SELECT, in a read-only transaction of their own,
    // fetched as the grid scrolls. Anything else is not run (kOpenNeedsRows).
    // Null when refused or failed (the message was shown).
    ListQuery *open(const QString &sql);
    ListQuery *query() const { return query_.get(); }
    void closeQuery();

    // "Exec" and "SqlProc": true when everything ran and was committed.
    // A failure rolls back what ran since the last commit and is reported
    // with the failing statement's number and first line and what its
    // COMMIT lines or DDL had already committed.
    bool exec(const QString &sql);
    bool runScript(const QString &script);

    // The message of a failed run (exposed for tests).
    static QString FailureMessage(int failing, const QString &statement, const QString &error, int committedUpTo);

private:
    bool run(const QStringList &statements);

    TDM &dm_;
    std::unique_ptr<ListQuery> query_;
};
