// The vendor's session at the till without a screen: the login, the change of
// vendor and its refusals, the close question and the menu a vendor sees.
#include "counter/main_menu.h"
#include "counter/sales_session.h"

#include "db/dm.h"
#include "fixtures/amounts.h"
#include "fixtures/direct_db.h"
#include "fixtures/scripted_responder.h"
#include "fixtures/temp_dir.h"
#include "fixtures/template_db.h"
#include "global/identity.h"
#include "global/settings.h"
#include "users/login.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Each test gets its own database holding two vendors, 5 SAMIA and 6 KARIM, both with password PW,
// not logged on and not blocked. On top of it sit a data module, rights and a SalesSession whose
// login window is the lambda below. Members are built in declaration order, and file comes before
// db, so db(file.path()) in the initializer list reads a path that already exists.
class SessionTest : public ::testing::Test {
protected:
    SessionTest() : db(file.path())
    {
        // Reset before each test so that failed logins counted in an earlier test do not carry
        // over into these logins.
        LoginService::resetFailedLoginsForTest();
        settings.load(IniFile());
        // SAMIA is the name the login window proposes first; LoginProposesTheLastName expects
        // proposed to be exactly {SAMIA}.
        settings.userId = u"SAMIA"_s;
        folders.program = home.path();
        folders.picture = home.file(u"Image/"_s);
        folders.held = home.file(u"Att/"_s);
        // Both folders must exist for the change of vendor to empty them; AConfirmedChange puts a
        // file in each and expects both emptied.
        QDir().mkpath(folders.picture);
        QDir().mkpath(folders.held);
        db.execAll({u"INSERT INTO T_VENDORS (ID_VENDOR, USER_ID, NOM, PRENOM, PW, LOGGED_ON, IS_BLOQUED) "
                    "VALUES (5, 'SAMIA', 'BENALI', 'Samia', 'PW', 0, 0)"_s,
                    u"INSERT INTO T_VENDORS (ID_VENDOR, USER_ID, NOM, PRENOM, PW, LOGGED_ON, IS_BLOQUED) "
                    "VALUES (6, 'KARIM', 'SAADI', 'Karim', 'PW', 0, 0)"_s});
        DbConnectionValues v;
        v.path = file.path();
        dm = std::make_unique<TDM>(v, identity);
        EXPECT_TRUE(dm->ConnectDatabase());
        rights = std::make_unique<Rights>(*dm, identity, MainMenuHasEntry);
        // Stands in for the login window. It records the name offered and cancels (returns false)
        // once logins is empty. Otherwise it replaces *name with the next scripted name and checks
        // it with LoginService against PW, so an unknown or blocked vendor is refused just as
        // LoginService decides.
        session = std::make_unique<SalesSession>(*dm, identity, *rights, settings, folders, [this](QString *name) {
            proposed << *name;
            if (logins.isEmpty())
                return false;
            *name = logins.takeFirst();
            LoginService login(*dm, identity);
            return login.ok(*name, u"PW"_s) == LoginService::Outcome::Accepted;
        });
    }
    // ASSERT_TRUE inside a void helper returns only from this helper, not from the calling test,
    // so a file that cannot be created shows as a failure while the test goes on.
    void scratch(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Counts the vendor's T_LOGGING rows that have no DATE_LOG_OFF, that is, sessions opened and
    // not yet closed; right after SAMIA logs in, openSessions(5) is 1.
    qint64 openSessions(int vendor)
    {
        return db.count(u"T_LOGGING WHERE ID_USER=%1 AND DATE_LOG_OFF IS NULL"_s.arg(vendor));
    }

    ScriptedResponder responder;
    TestDir home;
    TestDatabase file;
    DirectDb db;
    TiloSettings settings;
    AppFolders folders;
    Identity identity;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Rights> rights;
    std::unique_ptr<SalesSession> session;
    QStringList logins;   // names the login window is answered with; none left: cancelled
    QStringList proposed; // names it proposed
};

using Change = SalesSession::VendorChange;

} // namespace

// OpenTickets is {a ticket awaiting validation, number held}. Nothing open gives an empty string
// whatever suffix is passed. A single ticket, whether awaiting or held, uses the singular "le
// valider ou l'annuler". {true, 1} counts two tickets and takes the plural mustEnd. Every case is
// checked against both suffixes.
TEST(OpenTickets, TheMessageSaysWhatIsOpen)
{
    const QString mustEnd = u"\r\rVous devez les valider ou les annuler avant "_s;
    struct Case {
        OpenTickets open;
        QString text; // before "de changer d'utilisateur." or "de quitter l'aplication."
    };
    const Case cases[] = {
        {{false, 0}, QString()},
        {{true, 0}, u"Il y a un ticket en instance de validation !\r\rVous devez le valider ou l'annuler avant "_s},
        {{false, 1}, u"Il y a 1 ticket en attente !\r\rVous devez le valider ou l'annuler avant "_s},
        {{false, 3}, u"Il y a 3 tickets en attente !"_s + mustEnd},
        {{true, 1}, u"Il y a un ticket en instance de validation ainsi que 1 ticket(s) en attente !"_s + mustEnd},
        {{true, 2}, u"Il y a un ticket en instance de validation ainsi que 2 ticket(s) en attente !"_s + mustEnd},
    };
    for (const Case &c : cases) {
        // Labels each failure with the expected text, so the failing case can be told apart.
        SCOPED_TRACE(c.text.toStdString());
        for (const QString &before : {kBeforeChangingUser, kBeforeQuitting})
            EXPECT_EQ(OpenTicketsMessage(c.open, before), c.text.isEmpty() ? QString() : c.text + before);
    }
    EXPECT_EQ(kBeforeChangingUser, u"de changer d'utilisateur."_s);
    EXPECT_EQ(kBeforeQuitting, u"de quitter l'aplication."_s);
}

// A successful login proposes SAMIA once, sets identity.idVendor to 5 and opens one T_LOGGING row
// for vendor 5.
TEST_F(SessionTest, LoginProposesTheLastNameAndClosesTheDatabaseWhenRefused)
{
    logins = {u"SAMIA"_s};
    ASSERT_TRUE(session->logIn());
    EXPECT_TRUE(session->loggedIn());
    EXPECT_EQ(proposed, QStringList{u"SAMIA"_s});
    EXPECT_EQ(identity.idVendor, 5);
    EXPECT_EQ(openSessions(5), 1);

    // This second session shares dm with the fixture's session, so when its window refuses the
    // login it closes the same connection the first session opened.
    SalesSession refused(*dm, identity, *rights, settings, folders, [](QString *) { return false; });
    EXPECT_FALSE(refused.logIn());
    EXPECT_FALSE(refused.loggedIn());
    EXPECT_FALSE(dm->isConnected());
}

// While any ticket is open, changeVendor returns Refused after a single information message, the
// same text OpenTicketsMessage builds, and asks nothing. With nothing open it asks "Changer
// d'utilisateur ?", and No gives Declined with no new login.
TEST_F(SessionTest, AChangeOfVendorIsRefusedWhileATicketIsOpen)
{
    logins = {u"SAMIA"_s};
    ASSERT_TRUE(session->logIn());
    for (const OpenTickets open : {OpenTickets{true, 0}, OpenTickets{false, 1}, OpenTickets{true, 4}}) {
        // Cleared each round so that texts() holds only this round's message.
        responder.clear();
        EXPECT_EQ(session->changeVendor(open), Change::Refused);
        EXPECT_EQ(responder.texts(), QStringList{OpenTicketsMessage(open, kBeforeChangingUser)});
        EXPECT_EQ(responder.messages()[0].kind, mkInformation);
    }
    responder.clear();
    responder.answer(mrNo);
    EXPECT_EQ(session->changeVendor({}), Change::Declined);
    EXPECT_EQ(responder.texts(), QStringList{u"Changer d'utilisateur ?"_s});
    EXPECT_EQ(proposed.size(), 1) << "no login window";
    EXPECT_EQ(openSessions(5), 1) << "the session goes on";
}

// Answering Yes closes SAMIA's session and opens the login window again, which the script answers
// with KARIM. Identity, settings.userId and the T_LOGGING rows then follow KARIM, and the scratch
// files in the picture and held folders are removed.
TEST_F(SessionTest, AConfirmedChangeClosesTheSessionAndLogsTheNextVendorIn)
{
    logins = {u"SAMIA"_s, u"KARIM"_s};
    ASSERT_TRUE(session->logIn());
    scratch(folders.picture + u"1.bmp"_s);
    scratch(folders.held + u"Ticket_2.tlo"_s);
    responder.answer(mrYes);
    EXPECT_EQ(session->changeVendor({}), Change::LoggedIn);
    // Both proposals are SAMIA: the first at logIn, the second at the change, because
    // settings.userId still holds the vendor being replaced when the window opens.
    EXPECT_EQ(proposed, (QStringList{u"SAMIA"_s, u"SAMIA"_s}));
    EXPECT_EQ(identity.idVendor, 6);
    EXPECT_EQ(settings.userId, u"KARIM"_s);
    EXPECT_EQ(openSessions(5), 0);
    EXPECT_EQ(openSessions(6), 1);
    EXPECT_TRUE(QDir(folders.picture).isEmpty());
    EXPECT_TRUE(QDir(folders.held).isEmpty());

    // the login window cancelled: the database is closed, the till closes
    responder.answer(mrYes);
    // logins is empty by now, so the window cancels: changeVendor returns LoginFailed, the
    // connection is closed and KARIM's session row gets its log-off.
    EXPECT_EQ(session->changeVendor({}), Change::LoginFailed);
    EXPECT_FALSE(dm->isConnected());
    EXPECT_EQ(openSessions(6), 0);
}

// mayClose asks exactly one confirmation in every case, and the answer alone decides. With nothing
// open the plain question is shown. Otherwise the open-ticket message ending in kBeforeQuitting
// comes first, followed by anyway, and Yes still allows closing, as in {false, 2}.
TEST_F(SessionTest, TheCloseQuestion)
{
    struct Case {
        OpenTickets open;
        int answer;
        bool mayClose;
        QString question;
    };
    const QString anyway = u"\rVoulez-vous, tout de même, quitter l'application ?"_s;
    const Case cases[] = {
        {{false, 0}, mrYes, true, u"Quitter l'application ?"_s},
        {{false, 0}, mrNo, false, u"Quitter l'application ?"_s},
        {{true, 0}, mrNo, false, OpenTicketsMessage({true, 0}, kBeforeQuitting) + anyway},
        {{false, 2}, mrYes, true, OpenTicketsMessage({false, 2}, kBeforeQuitting) + anyway},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        responder.clear();
        responder.answer(c.answer);
        EXPECT_EQ(session->mayClose(c.open), c.mayClose);
        ASSERT_EQ(responder.messages().size(), 1u);
        EXPECT_EQ(responder.messages()[0].text, c.question);
        EXPECT_EQ(responder.messages()[0].kind, mkConfirmation);
    }
}

// Menu rights come from the vendor's T_SECUR_CS rows, more than 20 of them, created at his first
// login. Setting TYPE_ACCES to 0 hides MNRECAP. Passing true for both flags shows MNREMISE and
// hides MNARTICLES; the messages tie these to the discount setting and to networked mode.
TEST_F(SessionTest, TheMenuOfAVendorFollowsHisRightsTheDiscountAndTheRole)
{
    logins = {u"SAMIA"_s};
    ASSERT_TRUE(session->logIn());
    MenuVisibility vis = session->menuRights(MainMenuDefinition(), false, false);
    EXPECT_GT(db.count(u"T_SECUR_CS WHERE ID_VENDOR=5"_s), 20) << "his rows, built at his first login";
    EXPECT_TRUE(vis.value(u"MNRECAP"_s));
    EXPECT_FALSE(vis.value(u"MNREMISE"_s)) << "ENABLE_REM_TILO is not 1";
    EXPECT_FALSE(vis.value(u"MNSQL"_s));
    db.exec(u"UPDATE T_SECUR_CS SET TYPE_ACCES=0 WHERE ID_VENDOR=5 AND OBJECT_NAME='MNRECAP'"_s);
    vis = session->menuRights(MainMenuDefinition(), true, true);
    EXPECT_FALSE(vis.value(u"MNRECAP"_s));
    EXPECT_TRUE(vis.value(u"MNREMISE"_s));
    EXPECT_FALSE(vis.value(u"MNARTICLES"_s)) << "hidden in networked mode";
    EXPECT_TRUE(vis.value(u"MNCLIENT"_s));

    // A Supervisor role overrides the rows: MNSQL shows, and MNRECAP too, even though its
    // TYPE_ACCES is still 0.
    identity.role = Role::Supervisor;
    vis = session->menuRights(MainMenuDefinition(), false, false);
    EXPECT_TRUE(vis.value(u"MNSQL"_s));
    EXPECT_TRUE(vis.value(u"MNRECAP"_s)) << "the supervisor sees every entry";
}

// abandon after a successful login undoes it: the session is marked logged out, its T_LOGGING row
// is closed and the database disconnected.
TEST_F(SessionTest, AFailedStartClosesTheSessionAgain)
{
    logins = {u"SAMIA"_s};
    ASSERT_TRUE(session->logIn());
    ASSERT_EQ(openSessions(5), 1);
    session->abandon();
    EXPECT_FALSE(session->loggedIn());
    EXPECT_EQ(openSessions(5), 0);
    EXPECT_FALSE(dm->isConnected());
}
