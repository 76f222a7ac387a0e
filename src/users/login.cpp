/*
 * Carries out the rules of the login window and of the password change, working on T_VENDORS. When
 * the window shows, LoginService::prepare runs; it seeds a first vendor row if the table is empty
 * and returns the names. ok() then calls validate(), which checks the configured supervisor hash
 * first and the vendor row second, and after that records the login, refuses it or ends the
 * application. A failed-login count is shared by every LoginService in the process through a
 * function-local static. ChangePasswordService checks the old password against either the
 * supervisor hash or the vendor's PW column, and writes the new one only when it differs.
 */
#include "users/login.h"

#include "db/dm.h"
#include "db/firebird/fb.h"
#include "global/busy_cursor.h"
#include "global/messages.h"
#include "global/settings.h"
#include "users/session_log.h"
#include "users/supervisor_password.h"

#include <QScopeGuard>

namespace {
// A function-local static, so failedLogins, resetFailedLoginsForTest and ok() all read and raise
// the same count for the whole process.
int &failedCounter()
{
    static int n = 0;
    return n;
}

// The columns are VARCHAR(20) and VARCHAR(10): longer text can match nobody.
constexpr int kMaxUserId = 20;
constexpr int kMaxPassword = 10;
} // namespace

// Holds references to dm and identity, so both must outlive the service; a successful login is
// written straight into the caller's Identity.
LoginService::LoginService(TDM &dm, Identity &identity, QString supervisorHash)
    : dm_(dm), identity_(identity), supervisorHash_(std::move(supervisorHash))
{
}

int LoginService::failedLogins()
{
    return failedCounter();
}

void LoginService::resetFailedLoginsForTest()
{
    failedCounter() = 0;
}

QStringList LoginService::prepare()
{
    // Cleared so that a blocked flag from an earlier validate() does not carry into a new showing
    // of the window.
    blocked_ = false;
    fb::Connection &db = dm_.connection();
    QStringList names;
    {
        // The braces end this statement's lifetime before the seeding below prepares statements on
        // the same connection.
        auto q = db.prepare(QStringLiteral("SELECT USER_ID FROM T_VENDORS"));
        q->execute();
        while (q->next())
            names << q->getString(0).trimmed();
    }
    // Only an empty table is seeded: one row named kSupervisorName with a null PW string,
    // LOGGED_ON 0 and IS_BLOQUED 0, committed through CommitOrRestore. createdManager_ then makes
    // proposedName offer that name.
    if (names.isEmpty()) {
        fb::UnitOfWork work(db);
        const qint64 id = dm_.NextGeneratorValue(QStringLiteral("GEN_ID_VENDORS"));
        auto ins = db.prepare(QStringLiteral(
            "INSERT INTO T_VENDORS       (ID_VENDOR, NOM, PRENOM, USER_ID,        PW, LOGGED_ON, IS_BLOQUED) "
            "VALUES(:ID_VENDOR, :NOM, :PRENOM, :USER_ID,        :PW, :LOGGED_ON, :IS_BLOQUED)"));
        ins->setInt(QStringLiteral("ID_VENDOR"), id)
            .setString(QStringLiteral("NOM"), QStringLiteral("VENDEUR 1"))
            .setString(QStringLiteral("PRENOM"), QStringLiteral("ADMIN"))
            .setString(QStringLiteral("USER_ID"), kSupervisorName)
            .setString(QStringLiteral("PW"), QString())
            .setInt(QStringLiteral("LOGGED_ON"), 0)
            .setInt(QStringLiteral("IS_BLOQUED"), 0);
        ins->execute();
        dm_.CommitOrRestore(work);
        createdManager_ = true;
        // The names are read again after the insert, this time sorted by USER_ID.
        auto q = db.prepare(QStringLiteral("SELECT USER_ID FROM T_VENDORS ORDER BY USER_ID"));
        q->execute();
        while (q->next())
            names << q->getString(0).trimmed();
    }
    return names;
}

QString LoginService::proposedName(const QString &lastName) const
{
    // A name with only spaces counts as no name. Any other last name is returned untrimmed, as it
    // was typed.
    if (createdManager_ || lastName.trimmed().isEmpty())
        return kSupervisorName;
    return lastName;
}

bool LoginService::validate(const QString &name, const QString &password, bool *endApplication)
{
    BusyCursor busy;
    // An earlier supervisor role is dropped before any check. On a plain failure ok() puts the
    // earlier identity back, so this reset lasts only on the EndApplication path.
    if (identity_.role == Role::Supervisor)
        identity_.role = Role::None;
    // The supervisor path never touches the database. The name must equal kSupervisorName exactly
    // and the password must match the configured hash. An empty or malformed hash matches nothing,
    // and "MANAGER" then falls through to the vendor rows below.
    if (name == kSupervisorName && SupervisorPasswordMatches(password, supervisorHash_)) {
        identity_ = Identity{};
        identity_.userId = kSupervisorName;
        identity_.nom = QStringLiteral("SUPERVISEUR");
        identity_.role = Role::Supervisor;
        return true;
    }
    // Text longer than the columns cannot match a row, so it is refused before any query; for
    // example, an 11-character password returns false at once.
    if (name.size() > kMaxUserId || password.size() > kMaxPassword)
        return false;
    auto q = dm_.connection().prepare(QStringLiteral("SELECT * FROM T_VENDORS WHERE USER_ID=:MyUser AND PW=:MyPW"));
    q->setString(QStringLiteral("MyUser"), name).setString(QStringLiteral("MyPW"), password);
    if (!q->executeAndFetch())
        return false;
    Identity who;
    who.idVendor = int(q->getInt(QStringLiteral("ID_VENDOR")));
    who.nom = q->getString(QStringLiteral("NOM")).trimmed();
    who.prenom = q->getString(QStringLiteral("PRENOM")).trimmed();
    who.userId = q->getString(QStringLiteral("USER_ID")).trimmed();
    blocked_ = q->getInt(QStringLiteral("IS_BLOQUED")) == 1;
    const bool active = q->getInt(QStringLiteral("LOGGED_ON")) == 1;
    const QString pw = q->getString(QStringLiteral("PW")).trimmed();
    q->close();
    // An active vendor ends the whole application, not just this attempt. The database is closed
    // and ok() is told through *endApplication, and identity_ is then left as it is.
    if (active) {
        ShowInformation(QStringLiteral("Vendeur ") + who.nom + u' ' + who.prenom +
                        QStringLiteral("  déjà actif sur une autre caisse !"));
        dm_.CloseDatabase();
        *endApplication = true;
        return false;
    }
    // The SQL match is repeated on the trimmed stored values. A row counts only when its trimmed
    // USER_ID and PW equal the typed texts exactly.
    if (who.userId != name || pw != password)
        return false;
    // A vendor row named kSupervisorName gets Role::Manager; every other row gets Role::Vendor.
    who.role = (name == kSupervisorName) ? Role::Manager : Role::Vendor;
    identity_ = who;
    return true;
}

// On failure the earlier identity is restored, a message is shown and the process-wide counter is
// raised. The third failure in the process (3 > 2) returns Cancel, and each earlier one returns
// StayOpen. Only the test hook resets the counter, so every later failure cancels too.
LoginService::Outcome LoginService::ok(const QString &name, const QString &password)
{
    bool end = false;
    const Identity before = identity_;
    if (!validate(name, password, &end)) {
        if (end)
            return Outcome::EndApplication;
        identity_ = before;
        ShowInformation(QStringLiteral("Combinaison Utilisateur et Mot de passe incorrecte !"));
        ++failedCounter();
        return failedCounter() > 2 ? Outcome::Cancel : Outcome::StayOpen;
    }
    {
        // Writes LOGGED_ON = 0 to the validated vendor's row in its own unit of work, before any
        // session check.
        fb::UnitOfWork work(dm_.connection());
        auto upd = dm_.connection().prepare(
            QStringLiteral("UPDATE T_VENDORS SET LOGGED_ON=:LOGGED_ON WHERE ID_VENDOR=:ID_VENDOR"));
        upd->setInt(QStringLiteral("LOGGED_ON"), 0).setInt(QStringLiteral("ID_VENDOR"), identity_.idVendor);
        upd->execute();
        dm_.CommitOrRestore(work);
    }
    // Identities holding every right are accepted here, without the session log and without the
    // blocked check.
    if (identity_.holdsEveryRight())
        return Outcome::Accepted;
    SessionLog sessions(dm_);
    // A vendor already logged on today is not let in on this attempt. After a "yes", the session
    // is logged off and the window stays open, so the vendor must press OK again.
    if (sessions.IsLoggedOnToday(identity_.idVendor)) {
        if (ShowMessageWindow(identity_.nom + u' ' + identity_.prenom + QStringLiteral(" est déjà connecté(e) !\r") +
                                  QStringLiteral("Déconnecter ?"),
                              mkConfirmation, mbYesNo) == mrYes)
            sessions.LogOff(identity_.idVendor);
        return Outcome::StayOpen;
    }
    // The blocked check comes after the session check, so a blocked vendor is never logged on.
    if (blocked_) {
        ShowInformation(identity_.nom + u' ' + identity_.prenom + QStringLiteral(" : Utilisateur bloqué ") +
                        QStringLiteral("par l'administrateur !"));
        return Outcome::StayOpen;
    }
    sessions.LogOn(identity_.idVendor);
    return Outcome::Accepted;
}

// supervisor may be null. A supervisor identity then always gets "incorrect password", because the
// check below needs the store.
ChangePasswordService::ChangePasswordService(TDM &dm, const Identity &identity, SupervisorPasswordStore *supervisor)
    : dm_(dm), identity_(identity), supervisor_(supervisor)
{
}

ChangePasswordService::Outcome ChangePasswordService::ok(const QString &oldPassword, const QString &newPassword)
{
    const QString oldPw = oldPassword.trimmed();
    const QString newPw = newPassword.trimmed();
    if (identity_.role == Role::Supervisor) {
        if (!supervisor_ || !SupervisorPasswordMatches(oldPw, supervisor_->settings.supervisorHash)) {
            ShowInformation(QStringLiteral("Mot de Passe incorrect !"));
            // wrongOld_ is counted per service: the third wrong old password (wrongOld_ reaching
            // 3) returns Cancel, and the earlier ones return StayOpen.
            return ++wrongOld_ >= 3 ? Outcome::Cancel : Outcome::StayOpen;
        }
        // Retyping the same password is accepted and nothing is stored.
        if (newPw == oldPw)
            return Outcome::Accepted;
        if (const QString refused = CheckNewSupervisorPassword(newPw, newPw); !refused.isEmpty()) {
            ShowInformation(refused);
            return Outcome::StayOpen;
        }
        // The window stays open when storing fails.
        return StoreSupervisorPassword(*supervisor_, newPw) ? Outcome::Accepted : Outcome::StayOpen;
    }
    auto q = dm_.connection().prepare(QStringLiteral("SELECT PW FROM T_VENDORS WHERE ID_VENDOR=:ID_VENDOR"));
    q->setInt(QStringLiteral("ID_VENDOR"), identity_.idVendor);
    QString stored;
    if (q->executeAndFetch())
        stored = q->getString(QStringLiteral("PW")).trimmed();
    q->close();
    if (stored != oldPw) {
        ShowInformation(QStringLiteral("Mot de Passe incorrect !"));
        return ++wrongOld_ >= 3 ? Outcome::Cancel : Outcome::StayOpen;
    }
    if (newPw != oldPw) {
        fb::UnitOfWork work(dm_.connection());
        auto upd = dm_.connection().prepare(QStringLiteral("UPDATE T_VENDORS SET PW=:PW WHERE ID_VENDOR=:ID_VENDOR"));
        // The password is cut to kMaxPassword to fit the column; for example, 12 trimmed
        // characters are stored as their first 10.
        upd->setString(QStringLiteral("PW"), newPw.left(kMaxPassword))
            .setInt(QStringLiteral("ID_VENDOR"), identity_.idVendor);
        upd->execute();
        dm_.CommitOrRestore(work);
    }
    return Outcome::Accepted;
}
