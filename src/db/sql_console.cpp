/*
 * Holds the console logic behind the window: the permission test, a list of texts with a movable
 * position, and the running of SQL. open prepares one statement as a ListQuery and keeps it only
 * when it returns rows, until the next open or closeQuery. exec and runScript both hand a list of
 * statements to run, which executes them in order inside one fb::UnitOfWork and then either
 * commits through dm_ or reports the failing statement.
 */
#include "db/sql_console.h"

#include "db/dm.h"
#include "global/messages.h"

#include <QRegularExpression>

bool SqlConsoleAllowed(const Identity &identity, const QString &supervisorHash)
{
    return identity.role == Role::Supervisor && !supervisorHash.trimmed().isEmpty();
}

void SqlHistory::append(const QString &text)
{
    texts_.append(text);
    // The position moves one forward rather than to the end. After appends only, it sits one past
    // the last text, so the first prior() gives the most recent one.
    ++position_;
}

QString SqlHistory::prior()
{
    if (!canPrior())
        return {};
    --position_;
    return texts_.at(position_);
}

QString SqlHistory::next()
{
    if (!canNext())
        return {};
    ++position_;
    return texts_.at(position_);
}

SqlConsole::SqlConsole(TDM &dm) : dm_(dm)
{
}

SqlConsole::~SqlConsole() = default;

void SqlConsole::closeQuery()
{
    query_.reset();
}

ListQuery *SqlConsole::open(const QString &sql)
{
    // The previous query is destroyed first, so a pointer from an earlier open is stale even when
    // this open fails.
    closeQuery();
    QString text = sql.trimmed();
    // Only one trailing semicolon is removed: "SELECT 1;;" becomes "SELECT 1;".
    if (text.endsWith(u';'))
        text.chop(1);
    auto q = std::make_unique<ListQuery>(dm_.connection(), text, std::vector<ListColumn>{});
    try {
        // Only fb::Error is caught and shown; any other exception leaves open with no query held.
        q->prepare();
    } catch (const fb::Error &e) {
        ShowMessageWindow(e.message(), mkError, mbOKOnly);
        return nullptr;
    }
    if (!q->returnsRows()) {
        ShowMessageWindow(kOpenNeedsRows, mkWarning, mbOKOnly);
        return nullptr;
    }
    query_ = std::move(q);
    return query_.get();
}

QString SqlConsole::FailureMessage(int failing, const QString &statement, const QString &error, int committedUpTo)
{
    const QString firstLine = statement.trimmed().section(u'\n', 0, 0).trimmed();
    QString text = QStringLiteral("L'instruction n° %1 a échoué :\r%2\r%3\r").arg(failing).arg(firstLine, error);
    if (committedUpTo <= 0)
        text += QStringLiteral("Rien n'a été enregistré : tout ce qui a été exécuté a été annulé.");
    else
        text += QStringLiteral("Les instructions 1 à %1 avaient déjà été validées (COMMIT ou DDL) et restent "
                               "enregistrées ; la suite a été annulée.")
                    .arg(committedUpTo);
    return text;
}

bool SqlConsole::exec(const QString &sql)
{
    QString text = sql.trimmed();
    if (text.endsWith(u';'))
        text.chop(1);
    return run({text});
}

bool SqlConsole::runScript(const QString &script)
{
    // isql's own commands: the server does not know them
    static const QRegularExpression isqlOnly(
        QStringLiteral("^SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|ECHO|BAIL|LIST|STATS|PLAN|PLANONLY|COUNT|WARNINGS|"
                       "HEADING|TIME|BLOBDISPLAY|BLOB|WIDTH|ROWCOUNT|SQLDA_DISPLAY)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    // Dropped isql lines are not counted, so the number in a failure message is the statement's
    // place among those kept.
    for (const QString &s : fb::SplitScript(script))
        if (!isqlOnly.match(s).hasMatch())
            statements << s;
    return run(statements);
}

bool SqlConsole::run(const QStringList &statements)
{
    fb::Connection &db = dm_.connection();
    int committedUpTo = 0;
    int number = 0;
    QString failed;
    {
        fb::UnitOfWork work(db);
        try {
            for (const QString &text : statements) {
                ++number;
                auto st = db.prepare(text);
                // Only DDL and a COMMIT count as saved. With "INSERT; COMMIT; bad UPDATE",
                // committedUpTo is 2 when statement 3 fails.
                const bool commits = st->isDdl() || (st->isTransactionEnd() &&
                                                     text.startsWith(QStringLiteral("COMMIT"), Qt::CaseInsensitive));
                st->execute();
                while (st->isOpen() && st->next()) {
                    // the rows of a SELECT run here are not shown: "Open" shows them
                }
                if (commits)
                    committedUpTo = number;
            }
        } catch (const fb::Error &e) {
            // number was incremented before prepare, so it names the failing statement and number
            // - 1 is its index.
            failed = FailureMessage(number, statements.value(number - 1), e.message(), committedUpTo);
        }
        if (failed.isEmpty())
            return dm_.CommitOrRestore(work);
        // the unit rolls back what ran since the last commit as it ends
    }
    // The message is shown only after the unit of work's scope has ended.
    ShowMessageWindow(failed, mkError, mbOKOnly);
    return false;
}
