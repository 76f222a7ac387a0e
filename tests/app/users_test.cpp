// Vendors and rights from the sales screen, as the application wires them:
// the manager adds a vendor and sets his rights, the vendor logs in and sees
// what he was given; a vendor forced off from another till.

#include "app/documents_menu.h"
#include "app/till_wiring.h"
#include "counter/till_fixture.h"
#include "users/awal_proto.h"
#include "users/listvendor.h"
#include "users/search_password.h"
#include "users/secure.h"
#include "users/superviseur.h"
#include "users/vendor.h"
#include "users/vendors.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class UsersFromTheTill : public TillTest {
protected:
    // The grid row of an entry in the rights window.
    static int rowOf(TfrmSecure &w, const QString &code)
    {
        for (int r = 0; r < w.grdSecure()->rowCount(); ++r)
            if (w.grdSecure()->item(r, TfrmSecure::kCode)->text() == code)
                return r;
        return -1;
    }
    // Opens the window of a menu entry and runs `body` on it once shown.
    template <class W> void open(const char16_t *entry, std::function<void(W &)> body)
    {
        bool ran = false;
        WhenShown<W>([&](W &w) {
            body(w);
            ran = true;
            w.close();
        });
        screen->menuAction(QString::fromUtf16(entry))->trigger();
        EXPECT_TRUE(ran) << QString::fromUtf16(entry).toStdString();
    }
};

} // namespace

TEST_F(UsersFromTheTill, TheManagerAddsAVendorWhoSeesWhatHeWasGiven)
{
    vendor(1, "MANAGER", "CHEF", "ALI");
    db.exec(u"SET GENERATOR GEN_ID_VENDORS TO 9"_s);
    ASSERT_TRUE(start(u"MANAGER"_s, QString()));
    ASSERT_EQ(identity.role, Role::Manager);
    WireUsers(*screen);

    open<TfrmListVendor>(u"mnVendor", [&](TfrmListVendor &list) {
        WhenShown<TfrmVendor>([](TfrmVendor &record) {
            record.btnNewClick();
            record.findChild<QLineEdit *>(u"edNom"_s)->setText(u"HADDAD"_s);
            record.findChild<QLineEdit *>(u"edPrenom"_s)->setText(u"NORA"_s);
            record.findChild<QLineEdit *>(u"edUser_Id"_s)->setText(u"NORA"_s);
            record.findChild<QLineEdit *>(u"edPW"_s)->setText(u"QZ7NOR"_s);
            record.btnPostClick();
            record.close();
        });
        list.btnDetailsClick();
        EXPECT_EQ(list.model().rowCount(), 2);
    });
    db.c.commit();
    ASSERT_EQ(db.count(u"T_VENDORS WHERE USER_ID='NORA'"_s), 1);

    // her rights: no customers, no recap, the vendors' list to read
    open<TfrmSecure>(u"mnSecure", [&](TfrmSecure &w) {
        w.cmbUser()->setCurrentIndex(w.cmbUser()->findData(10));
        ASSERT_EQ(w.matrix().vendor(), 10);
        EXPECT_EQ(rowOf(w, u"MNSQL"_s), -1) << "the console is the supervisor's";
        w.toggleCell(rowOf(w, u"MNCLIENT"_s), TfrmSecure::kRead);
        w.toggleCell(rowOf(w, u"MNRECAP"_s), TfrmSecure::kRead);
        w.toggleCell(rowOf(w, u"MNVENDOR"_s), TfrmSecure::kRead);
        w.btnPostClick();
    });
    db.c.commit();
    EXPECT_EQ(db.integer(u"SELECT TYPE_ACCES FROM T_SECUR_CS WHERE ID_VENDOR=10 AND OBJECT_NAME='MNVENDOR'"_s), 1);

    // she logs in at this till
    responder.answer(mrYes); // "Changer d'utilisateur ?"
    LoginWhenAsked(u"NORA"_s, u"QZ7NOR"_s);
    screen->changeUser();
    ASSERT_EQ(identity.userId, u"NORA"_s);
    struct Seen {
        const char16_t *entry;
        bool visible;
    };
    const Seen seen[] = {{u"mnClient", false}, {u"mnRecap", false},  {u"mnVentes", true},    {u"mnArticles", true},
                         {u"mnVendor", true},  {u"mnSecure", false}, {u"mnRestaure", false}, {u"mnConnection", false},
                         {u"mnSQL", false},    {u"mnGestion", true}};
    for (const Seen &s : seen)
        EXPECT_EQ(screen->menuAction(QString::fromUtf16(s.entry))->isVisible(), s.visible)
            << QString::fromUtf16(s.entry).toStdString();
    // the list opens for reading only
    open<TfrmListVendor>(u"mnVendor", [](TfrmListVendor &list) {
        EXPECT_FALSE(list.findChild<QWidget *>(u"btnDelete"_s)->isEnabled());
    });
}

// "Mot de passe des recherches" follows the role, not the rights rows (it has
// none): a vendor holding every right of the matrix still finds it disabled;
// the manager and the supervisor find it enabled, and it opens the password
// window.
TEST_F(UsersFromTheTill, TheSearchPasswordEntryIsTheManagersAndTheSupervisorsOnly)
{
    vendor(1, "MANAGER", "CHEF", "ALI");
    vendor(5, "SAMIA", "BENALI", "SAMIA");
    ASSERT_TRUE(start(u"SAMIA"_s, QString()));
    // every right of the matrix, the administrative ones too
    db.exec(u"UPDATE T_SECUR_CS SET TYPE_ACCES=2 WHERE ID_VENDOR=5"_s);
    dm->connection().commit();
    screen->applyMenuRights();
    ASSERT_TRUE(screen->menuAction(u"mnSecure"_s)->isVisible());
    const SearchLock lock = SearchLock::read(SearchPasswordPath(folders.program));
    WireSearchPassword(*screen, lock, identity);
    struct Case {
        const char16_t *user;
        QString password;
        Role role;
        bool enabled;
    };
    const Case cases[] = {
        {u"MANAGER", QString(), Role::Manager, true},
        {u"SAMIA", QString(), Role::Vendor, false},
        {u"MANAGER", kTestSupervisorPassword, Role::Supervisor, true},
        {u"SAMIA", QString(), Role::Vendor, false},
    };
    QAction *entry = screen->menuAction(u"mnSearchPW"_s);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->isEnabled()) << "the vendor of the first login";
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.user).toStdString() + (c.password.isEmpty() ? "" : " (supervisor)"));
        responder.answer(mrYes); // "Changer d'utilisateur ?"
        LoginWhenAsked(QString::fromUtf16(c.user), c.password);
        screen->changeUser();
        ASSERT_EQ(identity.role, c.role);
        EXPECT_TRUE(entry->isVisible());
        EXPECT_EQ(entry->isEnabled(), c.enabled);
        bool opened = false;
        if (c.enabled)
            WhenShown<TfrmAwalProto>([&](TfrmAwalProto &w) {
                opened = true;
                EXPECT_EQ(w.windowTitle(), u"Mot de passe"_s);
                EXPECT_TRUE(w.changePageVisible()) << "no password set yet: the change page is offered";
                w.reject();
            });
        entry->trigger();
        EXPECT_EQ(opened, c.enabled);
    }
}

// A vendor who may manage rights but not restore never changes another
// vendor's right to restore by showing him.
TEST_F(UsersFromTheTill, ShowingAnotherVendorKeepsRightsTheViewerLacks)
{
    vendor(5, "SAMIA", "BENALI", "SAMIA");
    vendor(6, "KARIM", "SAIDI", "KARIM");
    ASSERT_TRUE(start(u"SAMIA"_s, QString())); // her rows built at her first login
    db.exec(u"UPDATE T_SECUR_CS SET TYPE_ACCES=2 WHERE ID_VENDOR=5 AND OBJECT_NAME='MNSECURE'"_s);
    db.exec(u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
            "NB_CHILD) VALUES (0, 6, 'MNRESTAURE', 0, 0, 2, 0)"_s);
    db.exec(u"UPDATE T_SECUR_CS SET TYPE_ACCES=0 WHERE ID_VENDOR=5 AND OBJECT_NAME='MNRESTAURE'"_s);
    dm->connection().commit();
    screen->applyMenuRights();
    EXPECT_FALSE(screen->menuAction(u"mnRestaure"_s)->isVisible());
    EXPECT_TRUE(screen->menuAction(u"mnSecure"_s)->isVisible());
    WireUsers(*screen);
    open<TfrmSecure>(u"mnSecure", [&](TfrmSecure &w) {
        w.cmbUser()->setCurrentIndex(w.cmbUser()->findData(6));
        EXPECT_GE(rowOf(w, u"MNRESTAURE"_s), 0);
    });
    db.c.commit();
    EXPECT_EQ(db.count(u"T_SECUR_CS WHERE ID_VENDOR=6 AND OBJECT_NAME='MNRESTAURE' AND TYPE_ACCES=0"_s), 1);
}

// "Déconnecter" from the manager's till ends the session of a vendor working
// at another one: his screen closes.
TEST_F(UsersFromTheTill, ForcedLogOffClosesTheOtherTill)
{
    vendor(1, "MANAGER", "CHEF", "ALI");
    vendor(5, "SAMIA", "BENALI", "SAMIA", "1234");
    ASSERT_TRUE(start(u"SAMIA"_s, u"1234"_s));
    QSignalSpy closed(screen.get(), &TfrmVente_Caisse::sessionClosed);

    // the manager's till, on the same database
    Identity boss;
    boss.idVendor = 1;
    boss.userId = u"MANAGER"_s;
    boss.role = Role::Manager;
    TDM other(LocalValues(location.path, location.workDir), boss, u"TILO"_s);
    ASSERT_TRUE(other.ConnectDatabase());
    responder.answer(mrYes);
    EXPECT_TRUE(VendorRecords(other, boss).forceLogOff(5));
    EXPECT_TRUE(responder.saw(u"Déconnecter BENALI SAMIA ?"_s));
    QTRY_EXPECT_WITH_TIMEOUT(responder.saw(u"YOU WILL BE DISCONNECTED !"_s), 5000);
    QTRY_EXPECT_WITH_TIMEOUT(closed.count() == 1, 6000);
    EXPECT_TRUE(screen->forcedClose());
    db.c.commit();
    EXPECT_EQ(db.count(u"T_LOGGING WHERE ID_USER=5 AND DATE_LOG_OFF IS NULL"_s), 0);
}

// An installation without the supervisor's password: its manager is asked
// for one after his login, once per run ("Plus tard" leaves it for the next).
TEST_F(UsersFromTheTill, TheManagerIsAskedForTheSupervisorsPasswordOncePerRun)
{
    vendor(1, "MANAGER", "CHEF", "ALI");
    settings.supervisorHash.clear();
    ASSERT_TRUE(start(u"MANAGER"_s, QString()));
    WireLoginWindow(*services); // the application's login from now on
    auto asked = std::make_shared<int>(0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        WhenShown<TfrmSuperviseur>(
            [asked](TfrmSuperviseur &w) {
                ++*asked;
                w.findChild<QPushButton *>(u"btnPlusTard"_s)->click();
            },
            3000);
        responder.answer(mrYes); // "Changer d'utilisateur ?"
        LoginWhenAsked(u"MANAGER"_s, QString());
        screen->changeUser();
        ASSERT_EQ(identity.role, Role::Manager);
        EXPECT_EQ(*asked, 1);
    }
    EXPECT_TRUE(settings.supervisorHash.isEmpty());
}

// "--hash-password" reads the password twice from standard input, never from
// the command line, and prints the line for TILO.INI.
TEST(HashPasswordOption, ReadsThePasswordFromTheTerminal)
{
    struct Case {
        QStringList args;
        QByteArray input;
        int exitCode;
        const char *printed; // on standard output, at the start
    };
    const Case cases[] = {
        {{u"--hash-password"_s}, "abcdefg\nabcdefg\n", 0, "SUPERVISOR_HASH=pbkdf2-sha256$"},
        {{u"--hash-password"_s}, "abcdefg\nabcdefh\n", 1, ""},
        {{u"--hash-password"_s, u"abcdefg"_s}, "", 2, ""},
    };
    for (const Case &c : cases) {
        QProcess p;
        p.start(QStringLiteral(TILO_BINARY), c.args);
        ASSERT_TRUE(p.waitForStarted());
        p.write(c.input);
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.exitCode) << c.input.constData();
        const QByteArray out = p.readAllStandardOutput().trimmed();
        EXPECT_TRUE(out.startsWith(c.printed)) << out.constData();
        if (c.exitCode == 0) {
            EXPECT_TRUE(SupervisorPasswordMatches(u"ABCDEFG"_s, QString::fromLatin1(out.mid(16))));
        } else {
            EXPECT_TRUE(out.isEmpty());
        }
    }
}
