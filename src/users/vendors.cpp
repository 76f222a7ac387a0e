/*
 * Applies the rules of the vendor record to T_VENDORS on behalf of the logged-in vendor, whose
 * write right on "mnVendor" is looked up once, when a VendorRecords is built, and tested at the
 * start of each writing method. read fetches one row without the password. save, remove and
 * forceLogOff run their checks and confirmations through message windows, re-read the row through
 * read where a check needs it, and then do all their writes inside one fb::UnitOfWork finished by
 * CommitOrRestore. A refused save reports which field should take the focus. The account named
 * kSupervisorName cannot have its code changed, be newly blocked or be deleted, and a vendor
 * cannot delete or log off himself.
 */
#include "users/vendors.h"

#include "db/dm.h"
#include "db/firebird/fb.h"
#include "global/busy_cursor.h"
#include "global/messages.h"
#include "users/login.h"
#include "users/rights.h"
#include "users/session_log.h"

namespace {

// Column sizes of T_VENDORS as the record window bounds them.
constexpr int kNom = 40, kPrenom = 40, kInfos = 60, kUserId = 15, kPassword = 10;

// Trims, upper-cases, then cuts to max characters. It is applied to every text of a save, the
// password included, so "  dupont " with max 40 becomes "DUPONT" and a 12-character password keeps
// only its first 10.
QString clean(const QString &text, int max)
{
    return text.trimmed().toUpper().left(max);
}

} // namespace

VendorRecords::VendorRecords(TDM &dm, const Identity &identity) : dm_(dm), identity_(identity)
{
    // The right is read only here, so a right changed in the database later is not seen by this
    // object.
    mayWrite_ = VendorCanWrite(dm_, identity_, QStringLiteral("mnVendor"));
}

// Returns nullopt when no row has this id. Each text is trimmed, and each flag is true only for a
// stored 1, so 0, 2 or any other value reads as false.
std::optional<VendorData> VendorRecords::read(int id)
{
    auto q = dm_.connection().prepare(
        QStringLiteral("SELECT ID_VENDOR, NOM, PRENOM, INFOS, USER_ID, LOGGED_ON, IS_BLOQUED FROM T_VENDORS "
                       "WHERE ID_VENDOR=:ID_VENDOR"));
    q->setInt(QStringLiteral("ID_VENDOR"), id);
    if (!q->executeAndFetch())
        return std::nullopt;
    VendorData v;
    v.id = int(q->getInt(QStringLiteral("ID_VENDOR")));
    v.nom = q->getString(QStringLiteral("NOM")).trimmed();
    v.prenom = q->getString(QStringLiteral("PRENOM")).trimmed();
    v.infos = q->getString(QStringLiteral("INFOS")).trimmed();
    v.userId = q->getString(QStringLiteral("USER_ID")).trimmed();
    v.loggedOn = q->getInt(QStringLiteral("LOGGED_ON")) == 1;
    v.blocked = q->getInt(QStringLiteral("IS_BLOQUED")) == 1;
    q->close();
    return v;
}

// Cleans the input in place, so the caller's VendorInput afterwards holds what was written. The
// first failing check shows its message and returns unsaved with its focus field. The checks are,
// in order: a missing name, a missing code, a code already used, a vanished record or a changed
// supervisor code on edit, a newly set block on the supervisor or on oneself, and a declined
// supervisor-creation question. On success the id is the generated one for an insert and the given
// one for an edit.
VendorRecords::SaveResult VendorRecords::save(Mode mode, int id, VendorInput &in)
{
    if (!mayWrite_)
        DenyWrite();
    in.nom = clean(in.nom, kNom);
    in.prenom = clean(in.prenom, kPrenom);
    in.infos = clean(in.infos, kInfos);
    in.userId = clean(in.userId, kUserId);
    in.password = clean(in.password, kPassword);
    // Every refusal shows a warning and carries id -1 and the field to focus.
    auto refuse = [](const QString &text, Field focus) {
        ShowMessageWindow(text, mkWarning, mbOKOnly);
        return SaveResult{false, -1, focus};
    };
    // The check runs after cleaning, so a name of spaces only counts as missing. Only the name and
    // the code are required; prenom and infos may stay empty.
    if (in.nom.isEmpty())
        return refuse(QStringLiteral("Le Nom du vendeur est manquant !"), Field::Nom);
    if (in.userId.isEmpty())
        return refuse(QStringLiteral("Le Code Vendeur est manquant !"), Field::UserId);
    fb::Connection &db = dm_.connection();
    {
        auto q = db.prepare(QStringLiteral("SELECT ID_VENDOR, USER_ID FROM T_VENDORS WHERE USER_ID=:USER_ID"));
        q->setString(QStringLiteral("USER_ID"), in.userId);
        q->execute();
        // On insert any row with this code refuses the save. On edit only a row of another id
        // does, so a vendor keeping his own code passes. Example: editing id 7 with code "ALI"
        // goes on if only id 7 holds it, and is refused if id 9 also does.
        while (q->next())
            if (mode == Mode::Insert || q->getInt(QStringLiteral("ID_VENDOR")) != id)
                return refuse(QStringLiteral("Ce Code vendeur existe déjà !"), Field::UserId);
    }
    std::optional<VendorData> before;
    if (mode == Mode::Edit) {
        before = read(id);
        if (!before) {
            ShowInformation(QStringLiteral("Ce vendeur n'existe plus !"));
            return {false, -1, Field::None};
        }
        // the creation warning promises it: the manager's login name stays
        if (before->userId == kSupervisorName && in.userId != kSupervisorName)
            return refuse(QStringLiteral("Le Code Vendeur du compte MANAGER ne peut pas être modifié !"),
                          Field::UserId);
    }
    // These checks apply only when the block is newly set. An edit that keeps an already stored
    // block skips them. On insert before is empty, so every blocked insert is checked.
    if (in.blocked && !(before && before->blocked)) {
        if (in.userId == kSupervisorName)
            return refuse(QStringLiteral("Le compte MANAGER ne peut pas être bloqué !"), Field::Blocked);
        if (mode == Mode::Edit && id == identity_.idVendor)
            return refuse(QStringLiteral("On ne peut pas se bloquer soi-même !"), Field::Blocked);
    }
    // Creating the supervisor asks for confirmation. Any answer but Yes returns unsaved, focused
    // on the code, with no further warning.
    if (mode == Mode::Insert && in.userId == kSupervisorName &&
        ShowMessageWindow(QStringLiteral("Vous êtes en train de créer le compte manager (Superviseur), vous ne "
                                         "pourrez plus apporter des modification à ce code la prochaine fois !\r"
                                         "Voulez-vous continuer ?"),
                          mkConfirmation, mbYesNo) != mrYes)
        return {false, -1, Field::UserId};

    BusyCursor busy;
    // Every write below joins this unit and is settled by the single CommitOrRestore call at the
    // end.
    fb::UnitOfWork work(db);
    if (mode == Mode::Insert) {
        // The generator is called only after every check has passed, so a refused insert takes no
        // generator value.
        id = int(dm_.NextGeneratorValue(QStringLiteral("GEN_ID_VENDORS")));
        auto ins = db.prepare(
            QStringLiteral("INSERT INTO T_VENDORS       (ID_VENDOR, NOM, PRENOM, INFOS, USER_ID, PW, IS_BLOQUED) "
                           "VALUES(:ID_VENDOR, :NOM, :PRENOM, :INFOS, :USER_ID, :PW, :IS_BLOQUED)"));
        ins->setInt(QStringLiteral("ID_VENDOR"), id)
            .setString(QStringLiteral("NOM"), in.nom)
            .setString(QStringLiteral("PRENOM"), in.prenom)
            .setString(QStringLiteral("INFOS"), in.infos)
            .setString(QStringLiteral("USER_ID"), in.userId)
            .setString(QStringLiteral("PW"), in.password)
            .setInt(QStringLiteral("IS_BLOQUED"), in.blocked ? 1 : 0);
        ins->execute();
    } else {
        // the stored password is kept unless a new one is given
        auto upd = db.prepare(
            in.newPassword
                ? QStringLiteral("UPDATE T_VENDORS SET NOM=:NOM, PRENOM=:PRENOM, INFOS=:INFOS, USER_ID=:USER_ID, "
                                 "PW=:PW, IS_BLOQUED=:IS_BLOQUED WHERE ID_VENDOR=:ID_VENDOR")
                : QStringLiteral("UPDATE T_VENDORS SET NOM=:NOM, PRENOM=:PRENOM, INFOS=:INFOS, USER_ID=:USER_ID, "
                                 "IS_BLOQUED=:IS_BLOQUED WHERE ID_VENDOR=:ID_VENDOR"));
        upd->setString(QStringLiteral("NOM"), in.nom)
            .setString(QStringLiteral("PRENOM"), in.prenom)
            .setString(QStringLiteral("INFOS"), in.infos)
            .setString(QStringLiteral("USER_ID"), in.userId)
            .setInt(QStringLiteral("IS_BLOQUED"), in.blocked ? 1 : 0)
            .setInt(QStringLiteral("ID_VENDOR"), id);
        // PW is bound only for the statement text that names it.
        if (in.newPassword)
            upd->setString(QStringLiteral("PW"), in.password);
        upd->execute();
    }
    // A failed commit returns unsaved with no focus, and the id is not passed back.
    if (!dm_.CommitOrRestore(work))
        return {false, -1, Field::None};
    return {true, id, Field::None};
}

// The record is read first, so a vendor who is already gone returns false with no message. Next
// come the self check, then the supervisor check, then the confirmation.
bool VendorRecords::remove(int id)
{
    if (!mayWrite_)
        DenyWrite();
    const std::optional<VendorData> v = read(id);
    if (!v)
        return false;
    if (id == identity_.idVendor) {
        ShowMessageWindow(QStringLiteral("On ne peut pas se supprimer soi-même !"), mkWarning, mbOKOnly);
        return false;
    }
    if (v->userId == kSupervisorName) {
        ShowMessageWindow(QStringLiteral("Le compte MANAGER ne peut pas être supprimé !"), mkWarning, mbOKOnly);
        return false;
    }
    if (ShowMessageWindow(QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?"), mkConfirmation,
                          mbYesNo) != mrYes)
        return false;
    fb::Connection &db = dm_.connection();
    fb::UnitOfWork work(db);
    // The vendor's rights rows and his T_VENDORS row are deleted in the same unit and committed by
    // the one CommitOrRestore below.
    auto rights = db.prepare(QStringLiteral("DELETE FROM T_SECUR_CS WHERE ID_VENDOR=:ID_VENDOR"));
    rights->setInt(QStringLiteral("ID_VENDOR"), id);
    rights->execute();
    auto vendor = db.prepare(QStringLiteral("DELETE FROM T_VENDORS WHERE ID_VENDOR=:ID_VENDOR"));
    vendor->setInt(QStringLiteral("ID_VENDOR"), id);
    vendor->execute();
    return dm_.CommitOrRestore(work);
}

// Oneself is refused before anything is read, so that case needs no query. A missing record
// returns false silently. After Yes, it clears LOGGED_ON, closes the sessions through SessionLog
// and records who logged off whom in T_LOG_OFF, all in one unit. The result is shown to the user
// either way.
bool VendorRecords::forceLogOff(int id)
{
    if (!mayWrite_)
        DenyWrite();
    if (id == identity_.idVendor) {
        ShowInformation(QStringLiteral("On ne peut pas se déconnecter soi-même !"));
        return false;
    }
    const std::optional<VendorData> v = read(id);
    if (!v)
        return false;
    if (ShowMessageWindow(QStringLiteral("Déconnecter ") + v->nom + u' ' + v->prenom + QStringLiteral(" ?"),
                          mkConfirmation, mbYesNo) != mrYes)
        return false;
    BusyCursor busy;
    bool done = false;
    fb::Connection &db = dm_.connection();
    try {
        // An id below 1 skips every write and leaves done false, so the user is told the vendor
        // was not logged off.
        if (id >= 1) {
            fb::UnitOfWork work(db);
            auto upd =
                db.prepare(QStringLiteral("UPDATE T_VENDORS SET LOGGED_ON=:LOGGED_ON WHERE ID_VENDOR=:ID_VENDOR"));
            upd->setInt(QStringLiteral("LOGGED_ON"), 0).setInt(QStringLiteral("ID_VENDOR"), id);
            upd->execute();
            SessionLog(dm_).LogOff(id); // a part of this unit
            // ServerNow is text. Characters 0–9 are parsed as dd/MM/yyyy and characters 11–18 as
            // HH:mm:ss, so the T_LOG_OFF row carries that value rather than the local clock.
            const QString now = dm_.ServerNow();
            auto ins = db.prepare(QStringLiteral("INSERT INTO T_LOG_OFF       (ID_USER, PGM, ID_USER_LOGGED_OFF,   "
                                                 "     DATE_LOG_OFF, TIME_LOG_OFF) VALUES(:ID_USER, :PGM, "
                                                 ":ID_USER_LOGGED_OFF,        :DATE_LOG_OFF, :TIME_LOG_OFF) "));
            ins->setInt(QStringLiteral("ID_USER"), identity_.idVendor)
                .setString(QStringLiteral("PGM"), kProgramCode)
                .setInt(QStringLiteral("ID_USER_LOGGED_OFF"), id)
                .setDate(QStringLiteral("DATE_LOG_OFF"), QDate::fromString(now.left(10), QStringLiteral("dd/MM/yyyy")))
                .setTime(QStringLiteral("TIME_LOG_OFF"), QTime::fromString(now.mid(11, 8), QStringLiteral("HH:mm:ss")));
            ins->execute();
            done = dm_.CommitOrRestore(work);
        }
    } catch (const fb::Error &) {
        done = false; // rolled back by the unit of work
    }
    if (done)
        ShowInformation(QStringLiteral("Le vendeur est déconnecté !"));
    else
        ShowInformation(QStringLiteral("Le vendeur n'est pas déconnecté !"));
    return done;
}
