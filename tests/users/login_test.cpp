// Vendor login and change of password against a real shop database.
#include "users/change_password.h"
#include "users/login.h"
#include "users/session_log.h"

#include "db/dm.h"
#include "fixtures/direct_db.h"
#include "fixtures/scripted_responder.h"
#include "fixtures/shop.h"
#include "fixtures/template_db.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QPasswordDigestor>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class LoginTest : public ::testing::Test {
protected:
    // The members are built in declaration order, so `file` exists before `db` is opened on its
    // path; `db` is the direct connection the tests use to set up rows and read results, while
    // `dm` is the data module under test on the same file.
    LoginTest() : db(file.path())
    {
        // The failed-login count lives for the whole process (see
        // FailedLoginsCountForTheWholeProcess), so it is reset here, or the wrong passwords of one
        // test would count in the next.
        LoginService::resetFailedLoginsForTest();
        DbConnectionValues v;
        v.path = file.path();
        dm = std::make_unique<TDM>(v, identity);
        EXPECT_TRUE(dm->ConnectDatabase());
    }
    // Inserts vendor `id` named NOM<id> PRENOM<id>, the names the expected messages spell out:
    // vendor 3 shows as "NOM3 PRENOM3". `blocked` and `loggedOn` default to 0.
    void vendor(int id, const char *userId, const char *pw, int blocked = 0, int loggedOn = 0)
    {
        // The names are kept in local QByteArrays so the constData pointers passed to InsertVendor
        // stay valid through the call.
        const QByteArray nom = "NOM" + QByteArray::number(id), prenom = "PRENOM" + QByteArray::number(id);
        InsertVendor(db, {.id = id,
                          .userId = userId,
                          .nom = nom.constData(),
                          .prenom = prenom.constData(),
                          .password = pw,
                          .loggedOn = loggedOn,
                          .blocked = blocked});
    }
    // Counts the vendor's T_LOGGING rows with PGM 'C' and no log-off date yet: 1 means one open
    // session, 0 none.
    qint64 openSessions(int id)
    {
        return db.count(QStringLiteral("T_LOGGING WHERE ID_USER=%1 AND DATE_LOG_OFF IS NULL AND PGM='C'").arg(id));
    }

    // Built from SUPERV1 with the salt "sel" and 1000 rounds; a LoginService given this hash
    // accepts MANAGER/SUPERV1 as the supervisor.
    const QString supervisorHash = MakeSupervisorHash(QStringLiteral("SUPERV1"), QStringLiteral("sel"), 1000);
    ScriptedResponder responder;
    TestDatabase file;
    DirectDb db;
    Identity identity;
    std::unique_ptr<TDM> dm;
};

using Outcome = LoginService::Outcome;

} // namespace

// On an empty vendor table, prepare() creates one vendor (NOM VENDEUR 1, PRENOM ADMIN, user id
// MANAGER) and proposes MANAGER whatever name is passed; the manager logs in with an empty
// password and no T_LOGGING row is written.
TEST_F(LoginTest, FirstStartCreatesTheManager)
{
    LoginService login(*dm, identity);
    EXPECT_EQ(login.prepare(), QStringList{QStringLiteral("MANAGER")});
    EXPECT_EQ(login.proposedName(QStringLiteral("SAMIA")), QStringLiteral("MANAGER"));
    EXPECT_EQ(db.text(QStringLiteral("SELECT NOM || '/' || PRENOM FROM T_VENDORS")), QStringLiteral("VENDEUR 1/ADMIN"));
    EXPECT_EQ(login.ok(QStringLiteral("MANAGER"), QString()), Outcome::Accepted);
    EXPECT_EQ(identity.role, Role::Manager);
    EXPECT_EQ(db.count(QStringLiteral("T_LOGGING")), 0);
    // A second service finds the vendor already there: prepare() still lists one user, and the
    // passed name is proposed as it is.
    LoginService again(*dm, identity);
    EXPECT_EQ(again.prepare().size(), 1); // not created twice
    EXPECT_EQ(again.proposedName(QStringLiteral("SAMIA")), QStringLiteral("SAMIA"));
}

// Vendor 3 is blocked, vendor 4 is marked logged on elsewhere; each case starts from an empty
// Identity and a new service holding the supervisor hash.
TEST_F(LoginTest, Outcomes)
{
    vendor(2, "SAMIA", "SECRET");
    vendor(3, "BLOQUE", "X", 1);
    vendor(4, "AILLEURS", "Y", 0, 1);
    struct Case {
        const char *name, *pw;
        Outcome outcome;
        Role role;
        const char *message;
    };
    const Case cases[] = {
        {"SAMIA", "SECRET", Outcome::Accepted, Role::Vendor, nullptr},
        {"MANAGER", "SUPERV1", Outcome::Accepted, Role::Supervisor, nullptr}, // no MANAGER row needed
        {"BLOQUE", "X", Outcome::StayOpen, Role::Vendor, "NOM3 PRENOM3 : Utilisateur bloqué par l'administrateur !"},
        {"AILLEURS", "Y", Outcome::EndApplication, Role::None,
         "Vendeur NOM4 PRENOM4  déjà actif sur une autre caisse !"},
    };
    for (const Case &c : cases) {
        responder.clear();
        identity = Identity{};
        // The active-elsewhere case closes the data module's connection, so any case after it
        // would need to reconnect first.
        if (!dm->isConnected()) {
            ASSERT_TRUE(dm->ConnectDatabase());
        }
        LoginService login(*dm, identity, supervisorHash);
        EXPECT_EQ(login.ok(QString::fromUtf8(c.name), QString::fromUtf8(c.pw)), c.outcome) << c.name;
        if (c.outcome == Outcome::Accepted) {
            EXPECT_EQ(identity.role, c.role) << c.name;
        }
        // A case expects exactly one message with this text, or none at all.
        if (c.message) {
            EXPECT_EQ(responder.texts(), QStringList{QString::fromUtf8(c.message)}) << c.name;
        } else {
            EXPECT_TRUE(responder.messages().empty()) << c.name;
        }
    }
    // Only SAMIA's accepted login left a session open; the blocked vendor was turned away before
    // any session was written.
    EXPECT_EQ(openSessions(2), 1);
    EXPECT_EQ(openSessions(3), 0);
    EXPECT_FALSE(dm->isConnected()); // the active-elsewhere vendor closed the connection
}

// The already-connected question comes before the blocked check: answering Yes closes vendor 3's
// session (count back to 0), yet the login stays open; the second try, with no session left,
// reaches the blocked message.
TEST_F(LoginTest, AlreadyConnectedTodayIsAskedThenBlockedIsTold)
{
    vendor(3, "BLOQUE", "X", 1);
    ASSERT_TRUE(SessionLog(*dm).LogOn(3));
    LoginService login(*dm, identity);
    // The queued answer is given to the first question shown.
    responder.answer(mrYes);
    EXPECT_EQ(login.ok(QStringLiteral("BLOQUE"), QStringLiteral("X")), Outcome::StayOpen);
    EXPECT_EQ(responder.texts().first(), QStringLiteral("NOM3 PRENOM3 est déjà connecté(e) !\rDéconnecter ?"));
    EXPECT_EQ(openSessions(3), 0);
    EXPECT_EQ(login.ok(QStringLiteral("BLOQUE"), QStringLiteral("X")), Outcome::StayOpen);
    EXPECT_TRUE(responder.texts().last().endsWith(QStringLiteral("Utilisateur bloqué par l'administrateur !")));
}

// Two failures on startUp and one on later make 3, so the count outlives the LoginService object;
// the third failure returns Cancel instead of StayOpen.
TEST_F(LoginTest, FailedLoginsCountForTheWholeProcess)
{
    vendor(2, "SAMIA", "SECRET");
    {
        LoginService startUp(*dm, identity);
        EXPECT_EQ(startUp.ok(QStringLiteral("SAMIA"), QStringLiteral("WRONG")), Outcome::StayOpen);
        // A lower-case user id is refused: user ids are compared exactly.
        EXPECT_EQ(startUp.ok(QStringLiteral("samia"), QStringLiteral("SECRET")), Outcome::StayOpen); // exact match
    }
    // a later login window (change of vendor) goes on counting
    LoginService later(*dm, identity);
    EXPECT_EQ(later.ok(QStringLiteral("NOBODY"), QString(21, u'x')), Outcome::Cancel);
    EXPECT_EQ(LoginService::failedLogins(), 3);
    EXPECT_EQ(responder.texts().count(QStringLiteral("Combinaison Utilisateur et Mot de passe incorrecte !")), 3);
}

TEST(SupervisorHash, IteratedSaltedAndOlderFormsStillMatch)
{
    // A fresh hash has four '$'-separated parts: the algorithm name, the round count (at least
    // 100000), the salt and the derived key.
    const QString fresh = MakeSupervisorHash(QStringLiteral("s3cret"));
    const QStringList parts = fresh.split(u'$');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QStringLiteral("pbkdf2-sha256"));
    EXPECT_GE(parts[1].toInt(), 100000); // the count is kept beside the salt
    EXPECT_NE(MakeSupervisorHash(QStringLiteral("S3CRET")), fresh) << "a new salt each time";
    // the known PBKDF2-HMAC-SHA256 vector ("password", "salt", 1 round), our form: capitals
    EXPECT_EQ(MakeSupervisorHash(QStringLiteral("password"), QStringLiteral("salt"), 1).section(u'$', 3),
              QString::fromLatin1(
                  QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "PASSWORD", "salt", 1, 32).toHex()));
    // The older form is "salt$hex of SHA-256(salt followed by the upper-case password)", with no
    // round count.
    const QString older =
        QStringLiteral("sel$") +
        QString::fromLatin1(QCryptographicHash::hash("selS3CRET", QCryptographicHash::Sha256).toHex());
    struct Case {
        QString password, hash;
        bool matches;
    };
    // Passwords are upper-cased before hashing, so "s3cret" matches; an empty or unparsable hash
    // never matches, nor does a zero round count or a shortened key.
    const Case cases[] = {
        {u"S3CRET"_s, fresh, true},
        {u"s3cret"_s, fresh, true}, // typed in capitals at the login
        {u"S3CRE"_s, fresh, false},
        {u"S3CRET"_s, older, true},
        {u"/KOPRAL/"_s, older, false},
        {u"/KOPRAL/"_s, QString(), false}, // no hash, no supervisor
        {u""_s, QString(), false},
        {u"S3CRET"_s, u"garbage"_s, false},
        {u"S3CRET"_s, QStringList{parts[0], u"0"_s, parts[2], parts[3]}.join(u'$'), false},
        {u"S3CRET"_s, QStringList{parts[0], parts[1], parts[2], parts[3].left(10)}.join(u'$'), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SupervisorPasswordMatches(c.password, c.hash), c.matches)
            << c.password.toStdString() << " / " << c.hash.toStdString();
}

// Without the installation's hash the role is closed: "MANAGER" is the
// vendor row and no built-in password opens anything.
TEST_F(LoginTest, SupervisorRoleOnlyWithTheInstallationsHash)
{
    // Vendor 1 has the user id MANAGER and the password BOSS; without the installation's hash only
    // the row's password opens, and it gives Manager.
    vendor(1, "MANAGER", "BOSS");
    {
        LoginService login(*dm, identity);
        EXPECT_EQ(login.ok(QStringLiteral("MANAGER"), QStringLiteral("/KOPRAL/")), Outcome::StayOpen);
        EXPECT_EQ(responder.texts(), QStringList{u"Combinaison Utilisateur et Mot de passe incorrecte !"_s});
        EXPECT_EQ(login.ok(QStringLiteral("MANAGER"), QStringLiteral("BOSS")), Outcome::Accepted);
        EXPECT_EQ(identity.role, Role::Manager);
        EXPECT_EQ(identity.idVendor, 1);
    }
    identity = Identity{};
    // With the hash, SUPERV1 gives Supervisor, but BOSS still logs in as Manager through the row,
    // so the hash check does not replace the vendor table.
    LoginService withHash(*dm, identity, supervisorHash);
    EXPECT_EQ(withHash.ok(QStringLiteral("MANAGER"), QStringLiteral("SUPERV1")), Outcome::Accepted);
    EXPECT_EQ(identity.role, Role::Supervisor);
    EXPECT_EQ(withHash.ok(QStringLiteral("MANAGER"), QStringLiteral("BOSS")), Outcome::Accepted);
    EXPECT_EQ(identity.role, Role::Manager) << "the table still answers for the manager";
}

TEST_F(LoginTest, ChangeOfPassword)
{
    vendor(2, "SAMIA", "OLD");
    identity.idVendor = 2;
    identity.userId = QStringLiteral("SAMIA");
    identity.role = Role::Vendor;
    // an UPDATE, even to the same value, makes a new version of the row
    const QString version = QStringLiteral("SELECT RDB$RECORD_VERSION FROM T_VENDORS WHERE ID_VENDOR=2");
    // Firebird's record version of vendor 2's row before any dialog; comparing it afterwards tells
    // whether an UPDATE ran.
    const qint64 before = db.integer(version);
    TfrmChangePassWord dlg(*dm, identity, false, QString(), QString());
    // the same password: accepted without writing
    dlg.edOldPW()->setText(QStringLiteral(" OLD "));
    dlg.edNewPW()->setText(QStringLiteral("OLD"));
    dlg.btnOkClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.edOldPW()->text(), QStringLiteral("OLD")); // trimmed in place
    // The direct connection commits its own transaction first, so the next read starts a new one
    // and sees what the dialog committed.
    db.c.commit();
    EXPECT_EQ(db.integer(version), before) << "the row was written";

    TfrmChangePassWord dlg2(*dm, identity, false, QString(), QString());
    dlg2.edOldPW()->setText(QStringLiteral("OLD"));
    dlg2.edNewPW()->setText(QStringLiteral("NEW"));
    dlg2.btnOkClick();
    EXPECT_EQ(db.text(QStringLiteral("SELECT PW FROM T_VENDORS WHERE ID_VENDOR=2")), QStringLiteral("NEW"));
    db.c.commit();
    EXPECT_NE(db.integer(version), before); // the check sees a write when there is one

    // three wrong old passwords close the window
    TfrmChangePassWord dlg3(*dm, identity, false, QString(), QString());
    // The dialog is shown so that its closing can be checked through isVisible.
    dlg3.show();
    dlg3.edOldPW()->setText(QStringLiteral("BAD"));
    // Each click with a wrong old password shows "Mot de Passe incorrect !"; the third one closes
    // the dialog as Rejected.
    for (int i = 0; i < 3; ++i)
        dlg3.btnOkClick();
    EXPECT_EQ(dlg3.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg3.isVisible());
    EXPECT_EQ(responder.texts().count(QStringLiteral("Mot de Passe incorrect !")), 3);
}
