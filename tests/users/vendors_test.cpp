// The rules of the vendor record and list: checks, saves, deletion, blocking
// and the forced log-off, each read back from T_VENDORS and T_SECUR_CS.

#include "db/dm_support.h"
#include "users/login.h"
#include "users/session_log.h"
#include "users/vendors.h"

using namespace Qt::StringLiterals;

namespace {

// Three vendors, 1, 3 and 4, with known codes and passwords; only 3 and 4 get a rights row, on
// MNVENTES, and the acting identity starts as the manager account of vendor 1.
class VendorsTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        InsertVendor(db(), {.id = 1, .userId = "MANAGER", .nom = "CHEF", .prenom = "ALI", .password = "PWMGR01"});
        InsertVendor(db(), {.id = 3, .userId = "SAMIA", .nom = "BENALI", .prenom = "SAMIA", .password = "PWSAM03"});
        InsertVendor(db(), {.id = 4, .userId = "KARIM", .nom = "SAIDI", .prenom = "KARIM", .password = "PWKAR04"});
        // These single rows let the deletion cases check that a deleted vendor's rights go with
        // him while another vendor's stay.
        for (int vendor : {3, 4})
            db().exec(u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
                      "NB_CHILD) VALUES (0, %1, 'MNVENTES', 0, 2, 2, 0)"_s.arg(vendor));
        identity_ = manager();
        connectModule();
    }
    // Matches the fixture row of vendor 1, so the manager acting here is also the vendor number 1
    // that the "oneself" rules compare against.
    static Identity manager()
    {
        Identity m;
        m.idVendor = 1;
        m.userId = u"MANAGER"_s;
        m.nom = u"CHEF"_s;
        m.role = Role::Manager;
        return m;
    }
    // "id:NOM:USER_ID:PW:IS_BLOQUED" of every vendor, by number.
    QString vendors()
    {
        // Commits first, so the query reads back the rows the records code has written.
        db().c.commit();
        QStringList rows;
        auto q = db().query(u"SELECT ID_VENDOR, NOM, USER_ID, PW, IS_BLOQUED FROM T_VENDORS ORDER BY ID_VENDOR"_s);
        // Each field is trimmed so that trailing padding stays out of the comparison, and a null
        // IS_BLOQUED shows as -1 so that it cannot pass for 0.
        while (q->next())
            rows << u"%1:%2:%3:%4:%5"_s.arg(q->getInt(0))
                        .arg(q->getString(1).trimmed(), q->getString(2).trimmed(), q->getString(3).trimmed())
                        .arg(q->isNull(4) ? -1 : q->getInt(4));
        return rows.join(u' ');
    }
    qint64 rightsRows(int vendor)
    {
        // Commits before counting, for the same reason as in vendors().
        db().c.commit();
        return db().count(u"T_SECUR_CS WHERE ID_VENDOR=%1"_s.arg(vendor));
    }
};

// By default the first name is empty, no new password is asked for, and the vendor is not blocked.
VendorInput input(const QString &nom, const QString &userId, const QString &prenom = {}, bool newPassword = false,
                  const QString &password = {}, bool blocked = false)
{
    VendorInput in;
    in.nom = nom;
    in.userId = userId;
    in.prenom = prenom;
    in.newPassword = newPassword;
    in.password = password;
    in.blocked = blocked;
    return in;
}

// The fixture state in the vendors() format; every refused case must leave exactly this.
const QString kStart = u"1:CHEF:MANAGER:PWMGR01:0 3:BENALI:SAMIA:PWSAM03:0 4:SAIDI:KARIM:PWKAR04:0"_s;

} // namespace

TEST_F(VendorsTest, SavesAsATable)
{
    using Mode = VendorRecords::Mode;
    using Field = VendorRecords::Field;
    // A null message means no box may appear; a null after means the table must still equal
    // kStart.
    struct Case {
        const char *what;
        Mode mode;
        int id;
        VendorInput input;
        std::vector<int> answers;
        const char16_t *message; // null: none
        bool saved;
        Field focus;
        const char16_t *after; // the vendors afterwards; null: unchanged
    };
    // Traced cases: "  karim " is trimmed and upper-cased to KARIM, which vendor 4 holds, so it is
    // refused with focus on UserId. Editing vendor 3 with "samia" matches its own code and passes;
    // " benali2 " is stored as BENALI2, and PWSAM03 is kept because newPassword is false. With
    // newPassword true and no text, an empty PW is stored. The new vendor gets number 10 because
    // the generator is set to 9 before each case.
    const Case cases[] = {
        {"empty name",
         Mode::Insert,
         -1,
         input(u"  "_s, u"NEW"_s),
         {},
         u"Le Nom du vendeur est manquant !",
         false,
         Field::Nom,
         nullptr},
        {"empty code",
         Mode::Insert,
         -1,
         input(u"Nom"_s, u"  "_s),
         {},
         u"Le Code Vendeur est manquant !",
         false,
         Field::UserId,
         nullptr},
        {"lower-case code with spaces equal to another",
         Mode::Insert,
         -1,
         input(u"Nom"_s, u"  karim "_s),
         {},
         u"Ce Code vendeur existe déjà !",
         false,
         Field::UserId,
         nullptr},
        {"another's code while editing",
         Mode::Edit,
         3,
         input(u"Benali"_s, u"karim"_s),
         {},
         u"Ce Code vendeur existe déjà !",
         false,
         Field::UserId,
         nullptr},
        {"own code kept, password kept",
         Mode::Edit,
         3,
         input(u" benali2 "_s, u"samia"_s, u"samia"_s),
         {},
         nullptr,
         true,
         Field::None,
         u"1:CHEF:MANAGER:PWMGR01:0 3:BENALI2:SAMIA:PWSAM03:0 4:SAIDI:KARIM:PWKAR04:0"},
        {"password changed",
         Mode::Edit,
         4,
         input(u"SAIDI"_s, u"KARIM"_s, {}, true, u" neuf "_s),
         {},
         nullptr,
         true,
         Field::None,
         u"1:CHEF:MANAGER:PWMGR01:0 3:BENALI:SAMIA:PWSAM03:0 4:SAIDI:KARIM:NEUF:0"},
        {"password emptied on purpose",
         Mode::Edit,
         4,
         input(u"SAIDI"_s, u"KARIM"_s, {}, true),
         {},
         nullptr,
         true,
         Field::None,
         u"1:CHEF:MANAGER:PWMGR01:0 3:BENALI:SAMIA:PWSAM03:0 4:SAIDI:KARIM::0"},
        {"blocked",
         Mode::Edit,
         4,
         input(u"SAIDI"_s, u"KARIM"_s, {}, false, {}, true),
         {},
         nullptr,
         true,
         Field::None,
         u"1:CHEF:MANAGER:PWMGR01:0 3:BENALI:SAMIA:PWSAM03:0 4:SAIDI:KARIM:PWKAR04:1"},
        {"MANAGER blocked",
         Mode::Edit,
         1,
         input(u"CHEF"_s, u"MANAGER"_s, {}, false, {}, true),
         {},
         u"Le compte MANAGER ne peut pas être bloqué !",
         false,
         Field::Blocked,
         nullptr},
        {"MANAGER renamed",
         Mode::Edit,
         1,
         input(u"CHEF"_s, u"PATRON"_s),
         {},
         u"Le Code Vendeur du compte MANAGER ne peut pas être modifié !",
         false,
         Field::UserId,
         nullptr},
        {"another's code given to MANAGER",
         Mode::Edit,
         3,
         input(u"X"_s, u"MANAGER"_s),
         {},
         u"Ce Code vendeur existe déjà !",
         false,
         Field::UserId,
         nullptr},
        {"new vendor",
         Mode::Insert,
         -1,
         input(u"haddad"_s, u" nora "_s, u"nora"_s, false, u"pwnor05"_s),
         {},
         nullptr,
         true,
         Field::None,
         u"1:CHEF:MANAGER:PWMGR01:0 3:BENALI:SAMIA:PWSAM03:0 4:SAIDI:KARIM:PWKAR04:0 10:HADDAD:NORA:PWNOR05:0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // each case from the same shop
        db().exec(u"DELETE FROM T_VENDORS WHERE ID_VENDOR NOT IN (1, 3, 4)"_s);
        // Successful cases change rows, so every case first restores the three fixture vendors and
        // clears any added ones; the generator reset makes the next new number always 10.
        db().exec(u"UPDATE T_VENDORS SET NOM=CASE ID_VENDOR WHEN 1 THEN 'CHEF' WHEN 3 THEN 'BENALI' ELSE 'SAIDI' END, "
                  "USER_ID=CASE ID_VENDOR WHEN 1 THEN 'MANAGER' WHEN 3 THEN 'SAMIA' ELSE 'KARIM' END, "
                  "PW=CASE ID_VENDOR WHEN 1 THEN 'PWMGR01' WHEN 3 THEN 'PWSAM03' ELSE 'PWKAR04' END, IS_BLOQUED=0"_s);
        db().exec(u"SET GENERATOR GEN_ID_VENDORS TO 9"_s);
        // Clears earlier messages so that each case's check sees only its own boxes.
        responder_.clear();
        for (int a : c.answers)
            responder_.answer(a);
        // A new VendorRecords per case, built with the manager identity set in SetUp.
        VendorRecords records(*dm_, identity_);
        VendorInput in = c.input;
        const VendorRecords::SaveResult r = records.save(c.mode, c.id, in);
        EXPECT_EQ(r.saved, c.saved);
        EXPECT_EQ(r.focus, c.focus);
        if (c.message) {
            EXPECT_EQ(responder_.texts(), QStringList{QString::fromUtf16(c.message)});
        } else {
            // No box of any kind may appear, not only no text; the joined texts are printed if one
            // does.
            EXPECT_TRUE(responder_.messages().empty()) << responder_.texts().join(u'|').toStdString();
        }
        EXPECT_EQ(vendors(), c.after ? QString::fromUtf16(c.after) : kStart);
    }
}

// Vendor 1's code is changed to ANCIEN, so no MANAGER account exists. Creating one with the code
// "manager" asks first: No returns focus to UserId and inserts nothing, Yes inserts it with its
// name upper-cased.
TEST_F(VendorsTest, CreatingTheManagerAccountIsAskedFirst)
{
    db().exec(u"UPDATE T_VENDORS SET USER_ID='ANCIEN' WHERE ID_VENDOR=1"_s);
    // The acting vendor is number 3 with the manager role, not the fixture's manager account.
    identity_ = VendorSamia(3);
    identity_.role = Role::Manager;
    VendorRecords records(*dm_, identity_);
    VendorInput in = input(u"Patron"_s, u"manager"_s);
    responder_.answer(mrNo);
    EXPECT_EQ(records.save(VendorRecords::Mode::Insert, -1, in).focus, VendorRecords::Field::UserId);
    ASSERT_EQ(responder_.messages().size(), 1u);
    EXPECT_TRUE(responder_.messages()[0].text.startsWith(u"Vous êtes en train de créer le compte manager"_s));
    EXPECT_EQ(db().count(u"T_VENDORS WHERE USER_ID='MANAGER'"_s), 0);
    responder_.answer(mrYes);
    EXPECT_TRUE(records.save(VendorRecords::Mode::Insert, -1, in).saved);
    db().c.commit();
    EXPECT_EQ(db().count(u"T_VENDORS WHERE USER_ID='MANAGER' AND NOM='PATRON'"_s), 1);
}

TEST_F(VendorsTest, DeletionsAsATable)
{
    struct Case {
        const char *what;
        int id;
        int answer;
        const char16_t *message;
        bool deleted;
    };
    // Rules in the order they apply: the manager deleting vendor 1 is deleting himself; vendor 3,
    // given the right, deleting vendor 1 hits the manager-account rule; No keeps vendor 4; Yes
    // deletes vendor 4 together with its rights row.
    const Case cases[] = {
        {"oneself", 1, mrYes, u"On ne peut pas se supprimer soi-même !", false},
        {"the manager account", 1, mrYes, u"Le compte MANAGER ne peut pas être supprimé !", false},
        {"answered No", 4, mrNo, u"Etes-vous sûr de vouloir supprimer cet enregistrement ?", false},
        {"a vendor with rights rows", 4, mrYes, u"Etes-vous sûr de vouloir supprimer cet enregistrement ?", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        responder_.clear();
        responder_.answer(c.answer);
        // the manager account, deleted by another vendor holding the right
        identity_ = c.what == std::string("the manager account") ? VendorSamia(3) : manager();
        // Renaming vendor 3's only rights row to MNVENDOR gives it the write right the deletion
        // needs, without adding a row.
        if (identity_.role == Role::Vendor)
            db().exec(u"UPDATE T_SECUR_CS SET OBJECT_NAME='MNVENDOR' WHERE ID_VENDOR=3"_s);
        VendorRecords records(*dm_, identity_);
        EXPECT_EQ(records.remove(c.id), c.deleted);
        // value(0) gives an empty text when no box appeared, so a missing question fails here as a
        // mismatch.
        EXPECT_EQ(responder_.texts().value(0), QString::fromUtf16(c.message));
        db().c.commit();
        EXPECT_EQ(db().count(u"T_VENDORS WHERE ID_VENDOR=%1"_s.arg(c.id)), c.deleted ? 0 : 1);
        // Vendor 1 has no rights rows in the fixture, so its count is 0 either way; vendor 4 keeps
        // its one row unless it is deleted.
        EXPECT_EQ(rightsRows(c.id), c.deleted ? 0 : (c.id == 1 ? 0 : 1));
    }
    // Vendor 3's renamed row is still its only one, so deleting vendor 4 removed no other vendor's
    // rights.
    EXPECT_EQ(rightsRows(3), 1) << "another vendor's rows stay";
}

// A vendor without the write right on "mnVendor" writes nothing, whatever he asks.
TEST_F(VendorsTest, WithoutTheWriteRightNothingIsWritten)
{
    // The identity of vendor 3, whose only rights row names MNVENTES.
    identity_ = VendorSamia(3); // a plain vendor, no row for the administrative entry
    VendorRecords records(*dm_, identity_);
    EXPECT_FALSE(records.mayWrite());
    VendorInput in = input(u"Nouveau"_s, u"NOUVEAU"_s);
    // Each of the four write paths throws SilentAbort after showing one deny message, so four
    // copies of kDenyWriteMessage are expected.
    EXPECT_THROW(records.save(VendorRecords::Mode::Insert, -1, in), SilentAbort);
    EXPECT_THROW(records.save(VendorRecords::Mode::Edit, 4, in), SilentAbort);
    EXPECT_THROW(records.remove(4), SilentAbort);
    EXPECT_THROW(records.forceLogOff(4), SilentAbort);
    // Nothing was written: the vendors, vendor 4's rights row and T_LOG_OFF are as before.
    EXPECT_EQ(vendors(), kStart);
    EXPECT_EQ(rightsRows(4), 1);
    EXPECT_EQ(db().count(u"T_LOG_OFF"_s), 0);
    EXPECT_EQ(responder_.texts(), QStringList(4, kDenyWriteMessage));
}

TEST_F(VendorsTest, OneCannotBlockOneself)
{
    identity_ = VendorSamia(3);
    // Giving vendor 3 the write right makes the self-block rule, not the missing right, the one
    // that refuses.
    db().exec(u"UPDATE T_SECUR_CS SET OBJECT_NAME='MNVENDOR' WHERE ID_VENDOR=3"_s);
    VendorRecords records(*dm_, identity_);
    VendorInput in = input(u"BENALI"_s, u"SAMIA"_s, {}, false, {}, true);
    EXPECT_EQ(records.save(VendorRecords::Mode::Edit, 3, in).focus, VendorRecords::Field::Blocked);
    EXPECT_EQ(responder_.texts(), QStringList{u"On ne peut pas se bloquer soi-même !"_s});
    EXPECT_EQ(vendors(), kStart);
}

TEST_F(VendorsTest, ForcedLogOff)
{
    // Vendor 4 gets an open session and a LOGGED_ON flag, so there is something to log off.
    ASSERT_TRUE(SessionLog(*dm_).LogOn(4));
    db().exec(u"UPDATE T_VENDORS SET LOGGED_ON=1 WHERE ID_VENDOR=4"_s);
    VendorRecords records(*dm_, identity_);
    // oneself: refused before any question
    EXPECT_FALSE(records.forceLogOff(1));
    // Vendor 1 is the acting manager, so logging off number 1 is refused before any question is
    // asked.
    EXPECT_EQ(responder_.texts(), QStringList{u"On ne peut pas se déconnecter soi-même !"_s});
    responder_.clear();
    responder_.answer(mrNo);
    // Answering No to the question leaves T_LOG_OFF empty.
    EXPECT_FALSE(records.forceLogOff(4));
    EXPECT_EQ(responder_.texts(), QStringList{u"Déconnecter SAIDI KARIM ?"_s});
    db().c.commit();
    EXPECT_EQ(db().count(u"T_LOG_OFF"_s), 0);
    responder_.clear();
    responder_.answer(mrYes);
    // With Yes, the log-off is recorded: one T_LOG_OFF row by the acting vendor 1 against vendor
    // 4, with program 'C' and a date and time. Vendor 4's open T_LOGGING session is closed and his
    // LOGGED_ON flag goes back to 0.
    EXPECT_TRUE(records.forceLogOff(4));
    EXPECT_EQ(responder_.texts().last(), u"Le vendeur est déconnecté !"_s);
    db().c.commit();
    EXPECT_EQ(db().count(u"T_LOG_OFF WHERE ID_USER=1 AND ID_USER_LOGGED_OFF=4 AND PGM='C' AND DATE_LOG_OFF IS NOT "
                         "NULL AND TIME_LOG_OFF IS NOT NULL"_s),
              1);
    EXPECT_EQ(db().count(u"T_LOGGING WHERE ID_USER=4 AND DATE_LOG_OFF IS NULL"_s), 0);
    EXPECT_EQ(db().integer(u"SELECT LOGGED_ON FROM T_VENDORS WHERE ID_VENDOR=4"_s), 0);
}

// Blocking acts at the vendor's next login.
TEST_F(VendorsTest, ABlockedVendorIsRefusedAtLogin)
{
    // Acting as the fixture's manager, the edit sets the blocked flag on vendor 4 and saves.
    VendorRecords records(*dm_, identity_);
    VendorInput in = input(u"SAIDI"_s, u"KARIM"_s, u"KARIM"_s, false, {}, true);
    ASSERT_TRUE(records.save(VendorRecords::Mode::Edit, 4, in).saved);
    Identity karim;
    LoginService login(*dm_, karim);
    // The right code and password still give StayOpen with the blocked message, and no session row
    // is written for vendor 4.
    EXPECT_EQ(login.ok(u"KARIM"_s, u"PWKAR04"_s), LoginService::Outcome::StayOpen);
    EXPECT_EQ(responder_.texts(), QStringList{u"SAIDI KARIM : Utilisateur bloqué par l'administrateur !"_s});
    EXPECT_EQ(db().count(u"T_LOGGING WHERE ID_USER=4"_s), 0);
}
