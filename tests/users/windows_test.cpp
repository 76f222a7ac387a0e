// The vendor list and record, the rights window and the supervisor's
// password window, on the offscreen platform.

#include "db/dm_support.h"
#include "fixtures/temp_dir.h"
#include "fixtures/waits.h"
#include "global/settings.h"
#include "report/report_page.h"
#include "users/change_password.h"
#include "users/listvendor.h"
#include "users/login.h"
#include "users/secure.h"
#include "users/superviseur.h"
#include "users/vendor.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace {

// Passwords no other text of the windows could hold.
const char *const kPasswords[] = {"QZ7PWA", "QZ7PWB", "QZ7PWC"};

// Three vendors whose passwords are the kPasswords strings; vendor 4 is both logged on and
// blocked, so both of his flag columns read "Oui". Settings live in a temporary home folder.
class UsersWindows : public DataModuleTest {
protected:
    void SetUp() override
    {
        InsertVendor(db(), {.id = 1, .userId = "MANAGER", .nom = "CHEF", .prenom = "ALI", .password = kPasswords[0]});
        InsertVendor(db(), {.id = 3, .userId = "SAMIA", .nom = "BENALI", .prenom = "SAMIA", .password = kPasswords[1]});
        InsertVendor(db(), {.id = 4,
                            .userId = "KARIM",
                            .nom = "SAIDI",
                            .prenom = "KARIM",
                            .password = kPasswords[2],
                            .loggedOn = 1,
                            .blocked = 1});
        // Also makes any vendor created by a test get a number above all the fixture numbers.
        db().exec(u"SET GENERATOR GEN_ID_VENDORS TO 9"_s); // the numbers the rows above took
        identity_.idVendor = 1;
        identity_.userId = u"MANAGER"_s;
        identity_.role = Role::Manager;
        connectModule();
        ini.setPath(home.file(u"TILO.INI"_s));
        settings.load(IniFile());
    }
    // Built again on each call from the current identity_, so a test that changes identity_ first
    // gets windows that act as the new vendor.
    VendorWindowServices services() { return {*dm_, identity_, ini, false, home.path(), {}}; }
    // Every text a user could read in the window: fields, labels, buttons, status bar.
    static QStringList visibleTexts(const QWidget &w)
    {
        QStringList out;
        for (const QLineEdit *e : w.findChildren<QLineEdit *>())
            out << e->text() << e->displayText();
        for (const QLabel *l : w.findChildren<QLabel *>())
            out << l->text();
        for (const QAbstractButton *b : w.findChildren<QAbstractButton *>())
            out << b->text();
        for (const QComboBox *c : w.findChildren<QComboBox *>())
            for (int i = 0; i < c->count(); ++i)
                out << c->itemText(i);
        return out;
    }
    // Uses a substring test, so a password embedded in a longer text is also reported, together
    // with where it was found.
    static void expectNoPassword(const QStringList &texts, const char *where)
    {
        for (const QString &t : texts)
            for (const char *pw : kPasswords)
                EXPECT_FALSE(t.contains(QLatin1String(pw))) << where << ": " << t.toStdString();
    }
    // Records a failure when no child has that object name, but still returns the null pointer to
    // the caller.
    template <class T> static T *child(QWidget &w, const char16_t *name)
    {
        T *c = w.findChild<T *>(QString::fromUtf16(name));
        EXPECT_TRUE(c) << QString::fromUtf16(name).toStdString();
        return c;
    }

    TestDir home;
    IniFile ini;
    TiloSettings settings;
};

} // namespace

TEST_F(UsersWindows, NoStoredPasswordIsEverShown)
{
    // the list, its model and its printout
    TfrmListVendor list(services(), 2026);
    // Collects each document the list generates instead of showing a preview; the generator is
    // called at once.
    std::vector<ReportDocument> printed;
    list.showListing = [&](const std::function<ReportDocument()> &generate) { printed.push_back(generate()); };
    list.show();
    // The three fixture vendors, one row each.
    ASSERT_EQ(list.model().rowCount(), 3);
    QStringList cells;
    for (int r = 0; r < list.model().rowCount(); ++r)
        for (int c = 0; c < list.model().columnCount(); ++c)
            cells << list.model().data(list.model().index(r, c)).toString();
    expectNoPassword(cells, "list cells");
    // With six columns per row, cells 12 to 17 are the third row: vendor 4, with "Oui" for blocked
    // and for logged on.
    EXPECT_EQ(cells.mid(12, 6), (QStringList{u"4"_s, u"SAIDI"_s, u"KARIM"_s, u"KARIM"_s, u"Oui"_s, u"Oui"_s}));
    expectNoPassword(visibleTexts(list), "list window");
    list.ImprimerClick();
    ASSERT_EQ(printed.size(), 1u);
    // Page 1's texts in reading order, searched for passwords and for the column titles.
    QStringList page = printed[0].page(1).readingOrder();
    expectNoPassword(page, "printout");
    for (const QString &title : {u"Nom"_s, u"Prénom"_s, u"Code Vendeur"_s, u"Bloqué"_s, u"Connecté"_s})
        EXPECT_TRUE(page.contains(title)) << title.toStdString();
    EXPECT_TRUE(page.contains(u"SAIDI"_s));

    // the record: browsing every vendor, editing one
    for (int id : {1, 3, 4}) {
        TfrmVendor record(services(), id);
        record.show();
        // Panel 3 of the status bar names the mode: Affichage while browsing and Edition after
        // btnEditClick.
        EXPECT_EQ(record.statusText(3), u"Affichage"_s);
        expectNoPassword(visibleTexts(record), "record, browsing");
        record.btnEditClick();
        EXPECT_EQ(record.statusText(3), u"Edition"_s);
        expectNoPassword(visibleTexts(record), "record, editing");
        // Even in edit mode the password field stays disabled until a new password is ticked.
        EXPECT_FALSE(child<QLineEdit>(record, u"edPW")->isEnabled()) << "kept unless a new one is ticked";
        record.btnCancelClick();
    }
}

TEST_F(UsersWindows, RecordModesButtonsAndKeys)
{
    TfrmVendor record(services(), 3);
    record.show();
    auto *nom = child<QLineEdit>(record, u"edNom");
    auto *user = child<QLineEdit>(record, u"edUser_Id");
    auto *pw = child<QLineEdit>(record, u"edPW");
    EXPECT_EQ(nom->text(), u"BENALI"_s);
    // Panel 0 shows the code of the logged-in vendor.
    EXPECT_EQ(record.statusText(0), u"MANAGER"_s);
    EXPECT_FALSE(nom->isEnabled());
    EXPECT_TRUE(child<QAbstractButton>(record, u"btnEdit")->isEnabled());
    EXPECT_FALSE(child<QAbstractButton>(record, u"btnPost")->isEnabled());
    EXPECT_EQ(child<QAbstractButton>(record, u"btnNew")->toolTip(), u"Saisir un nouvel utilisateur"_s);
    EXPECT_FALSE(child<QAbstractButton>(record, u"btnClavier")->isVisible());

    // a new vendor, typed in lower case; Enter moves on, and saves from the password
    record.btnNewClick();
    // In insert mode saving is enabled in the menu and a second new record is not.
    EXPECT_EQ(record.statusText(3), u"Insertion"_s);
    EXPECT_TRUE(record.menuAction(u"mnPost"_s)->isEnabled());
    EXPECT_FALSE(record.menuAction(u"mnNew"_s)->isEnabled());
    QTest::keyClicks(nom, u"haddad"_s);
    EXPECT_EQ(nom->text(), u"HADDAD"_s) << "capitals";
    // Return in a field other than the password moves focus to the next field instead of saving.
    QTest::keyClick(nom, Qt::Key_Return);
    EXPECT_EQ(record.focusWidget(), child<QLineEdit>(record, u"edPrenom"));
    user->setText(u"NORA"_s);
    pw->setText(u"QZ7NEW"_s);
    EXPECT_EQ(pw->echoMode(), QLineEdit::Normal) << "a password being typed shows in clear";
    pw->setFocus();
    // Return in the password field saves. No message means every check passed, and the record goes
    // back to Browse.
    QTest::keyClick(pw, Qt::Key_Return);
    EXPECT_TRUE(responder_.messages().empty()) << responder_.texts().join(u'|').toStdString();
    EXPECT_EQ(record.mode(), TfrmVendor::Mode::Browse);
    db().c.commit();
    EXPECT_EQ(db().text(u"SELECT PW FROM T_VENDORS WHERE USER_ID='NORA'"_s), u"QZ7NEW"_s);
    // After the save the field is emptied, so the stored password is not left on screen.
    EXPECT_TRUE(pw->text().isEmpty()) << "once saved it is a stored password";

    // a new password while editing: only with the box ticked
    record.btnEditClick();
    // Ticking chkNewPW enables the password field; without it the edit keeps the stored password.
    child<QCheckBox>(record, u"chkNewPW")->setChecked(true);
    EXPECT_TRUE(pw->isEnabled());
    pw->setText(u"qz7chg"_s);
    record.btnPostClick();
    EXPECT_TRUE(responder_.messages().empty()) << responder_.texts().join(u'|').toStdString();
    db().c.commit();
    // The lower-case text is stored upper-cased.
    EXPECT_EQ(db().text(u"SELECT PW FROM T_VENDORS WHERE USER_ID='NORA'"_s), u"QZ7CHG"_s);

    // Escape cancels an edit, then closes; closing while editing asks
    record.btnEditClick();
    // Escape while editing returns to Browse rather than closing.
    QTest::keyClick(&record, Qt::Key_Escape);
    EXPECT_EQ(record.mode(), TfrmVendor::Mode::Browse);
    record.btnEditClick();
    nom->setText(u"CHANGE"_s);
    // Answering Cancel to the save question keeps the window open; No then closes it without
    // saving, so the name CHANGE never reaches the table.
    responder_.answer(mrCancel);
    record.close();
    EXPECT_TRUE(record.isVisible());
    EXPECT_EQ(responder_.texts().last(), u"Voulez-vous enregistrer les modifications apportées au vendeur ?"_s);
    responder_.answer(mrNo);
    record.close();
    EXPECT_FALSE(record.isVisible());
    db().c.commit();
    EXPECT_EQ(db().count(u"T_VENDORS WHERE NOM='CHANGE'"_s), 0);
}

// A vendor without the write right on "mnVendor" browses only.
TEST_F(UsersWindows, WithoutTheWriteRightTheWindowsOnlyShow)
{
    // Vendor 3 gets a rights row on MNVENDOR with TYPE_ACCES 1, which lets the windows open but
    // leaves every write button disabled.
    identity_ = VendorSamia(3);
    db().exec(u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
              "NB_CHILD) VALUES (0, 3, 'MNVENDOR', 0, 1, 2, 0)"_s);
    TfrmListVendor list(services(), 2026);
    list.show();
    EXPECT_FALSE(child<QAbstractButton>(list, u"btnDelete")->isEnabled());
    // Each forced write throws SilentAbort after one deny message, so the two calls leave two
    // messages and no T_LOG_OFF row.
    EXPECT_THROW(list.DeconnecterClick(), SilentAbort);
    TfrmVendor record(services(), 4);
    record.show();
    for (const char16_t *b : {u"btnNew", u"btnEdit", u"btnDelete"})
        EXPECT_FALSE(child<QAbstractButton>(record, b)->isEnabled()) << QString::fromUtf16(b).toStdString();
    EXPECT_THROW(record.btnNewClick(), SilentAbort);
    EXPECT_EQ(responder_.texts(), QStringList(2, kDenyWriteMessage));
    db().c.commit();
    EXPECT_EQ(db().count(u"T_LOG_OFF"_s), 0);
}

// The rights window reads the vendor it shows with its own query: the rights
// the windows ask keep answering for the logged-in vendor.
TEST_F(UsersWindows, SecureShowsAnotherVendorWithoutChangingTheRightsAsked)
{
    identity_ = VendorSamia(3);
    // Vendor 3 gets write access (2) on MNSECURE and read access (1) on MNVENTES.
    db().execAll({u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
                  "NB_CHILD) VALUES (0, 3, 'MNSECURE', 0, 2, 2, 0)"_s,
                  u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
                  "NB_CHILD) VALUES (0, 3, 'MNVENTES', 0, 1, 2, 0)"_s});
    Rights rights(*dm_, identity_);
    // Makes the window open on vendor 4 rather than on the logged-in vendor.
    settings.secIdVendor = 4;
    // A menu tree of six rows: Gestion (0), its children Ventes, Vendor and Secure (1 to 3),
    // Stocks (4) and Régularisation (5). Each level deeper is indented further in the Module
    // column.
    auto entries = [] {
        auto entry = [](const QString &name, const QString &caption) {
            MenuEntry e;
            e.name = name;
            e.caption = caption;
            return e;
        };
        MenuEntry gestion = entry(u"mnGestion"_s, u"Gestion ..."_s);
        for (const char16_t *n : {u"mnVentes", u"mnVendor", u"mnSecure"})
            gestion.children.push_back(entry(QString::fromUtf16(n), QString::fromUtf16(n).mid(2)));
        MenuEntry stocks = entry(u"mnStocks"_s, u"Stocks ..."_s);
        stocks.children.push_back(entry(u"mnRegul_Stk"_s, u"Régularisation"_s));
        gestion.children.push_back(stocks);
        return GuardedEntries({gestion}, false, {});
    };
    TfrmSecure w(SecureServices{services(), settings, entries});
    w.show();
    QTableWidget *grid = w.grdSecure();
    EXPECT_EQ(w.cmbUser()->currentText(), u"SAIDI  KARIM"_s);
    // Eleven columns, of which only the first four are visible.
    EXPECT_EQ(grid->columnCount(), 11);
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(grid->isColumnHidden(c), c >= 4) << c;
    ASSERT_EQ(grid->rowCount(), 6);
    EXPECT_EQ(grid->item(0, TfrmSecure::kModule)->text(), u"Gestion ..."_s);
    EXPECT_TRUE(grid->item(0, TfrmSecure::kModule)->font().underline());
    EXPECT_EQ(grid->item(4, TfrmSecure::kModule)->text(), u"    Stocks ..."_s);
    EXPECT_EQ(grid->item(5, TfrmSecure::kModule)->text(), u"          Régularisation"_s);
    EXPECT_EQ(grid->item(2, TfrmSecure::kCode)->text(), u"MNVENDOR"_s);
    EXPECT_EQ(grid->item(2, TfrmSecure::kRead)->text(), u"NON"_s);
    EXPECT_EQ(grid->item(1, TfrmSecure::kWrite)->text(), u"OUI"_s);
    // The top-level row 0 cannot be selected.
    EXPECT_FALSE(grid->item(0, TfrmSecure::kNo)->flags() & Qt::ItemIsSelectable);
    EXPECT_FALSE(child<QAbstractButton>(w, u"btnPost")->isEnabled());

    // Karim's rights shown: Samia's are still the ones asked
    EXPECT_FALSE(rights.CanWrite(u"mnVentes"_s));
    // The Rights object still answers for vendor 3: write is refused on MNVENTES and granted on
    // MNSECURE, and no other vendor is set on it.
    EXPECT_TRUE(rights.CanWrite(u"mnSecure"_s));
    EXPECT_FALSE(rights.securVendor().has_value());

    // Toggling the write cell turns OUI into NON, marks the row modified with "1" and enables
    // saving.
    w.toggleCell(1, TfrmSecure::kWrite);
    EXPECT_EQ(grid->item(1, TfrmSecure::kWrite)->text(), u"NON"_s);
    EXPECT_EQ(grid->item(1, TfrmSecure::kModified)->text(), u"1"_s);
    EXPECT_TRUE(child<QAbstractButton>(w, u"btnPost")->isEnabled());
    w.btnPostClick();
    db().c.commit();
    // The saved row for vendor 4 holds 1, the same value that makes vendor 3's MNVENTES row
    // read-only.
    EXPECT_EQ(db().integer(u"SELECT TYPE_ACCES FROM T_SECUR_CS WHERE ID_VENDOR=4 AND OBJECT_NAME='MNVENTES'"_s), 1);
    EXPECT_FALSE(rights.CanWrite(u"mnVentes"_s)) << "still Samia's row";

    // choosing another vendor in the list, then closing, keeps him for next time
    w.cmbUser()->setCurrentIndex(w.cmbUser()->findData(1));
    // Choosing vendor 1 by its item data reloads the matrix for that vendor.
    EXPECT_EQ(w.matrix().vendor(), 1);
    w.close();
    // Closing stores the chosen vendor in the settings and under SEC/ID_VENDOR in the INI file.
    EXPECT_EQ(settings.secIdVendor, 1);
    EXPECT_EQ(ini.readInteger(u"SEC"_s, u"ID_VENDOR"_s, -1), 1);
}

TEST_F(UsersWindows, SupervisorPasswordWindow)
{
    // With no stored hash, the window asking for a supervisor password is wanted for this
    // identity.
    settings.supervisorHash.clear();
    EXPECT_TRUE(SupervisorPasswordWanted(identity_, settings));
    struct Case {
        const char16_t *password, *confirmation, *message;
    };
    // A mismatch, then five characters, just below the range of 6 to 10; each leaves the window
    // open with one message and no hash.
    const Case refusals[] = {
        {u"ABCDEF", u"ABCDEG", u"Les mots de passe sont différents !"},
        {u"ABCDE", u"ABCDE", u"Le mot de passe doit compter de 6 à 10 caractères !"},
    };
    TfrmSuperviseur w(SupervisorPasswordStore{ini, settings});
    w.show();
    EXPECT_EQ(w.windowTitle(), u"Mot de passe du superviseur"_s);
    EXPECT_EQ(w.edPassword()->echoMode(), QLineEdit::Password);
    // The field's maximum of 10 matches the upper bound of the allowed length.
    EXPECT_EQ(w.edPassword()->maxLength(), 10);
    EXPECT_TRUE(child<QAbstractButton>(w, u"btnPlusTard"));
    for (const Case &c : refusals) {
        responder_.clear();
        w.edPassword()->setText(QString::fromUtf16(c.password));
        w.edConfirm()->setText(QString::fromUtf16(c.confirmation));
        w.btnOkClick();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(responder_.texts(), QStringList{QString::fromUtf16(c.message)});
        EXPECT_TRUE(settings.supervisorHash.isEmpty());
    }
    QTest::keyClicks(w.edPassword(), u"nouveau1"_s);
    w.edPassword()->setText(u"NOUVEAU1"_s);
    w.edConfirm()->setText(u"NOUVEAU1"_s);
    w.btnOkClick();
    // The accepted password closes the window. Its hash, beginning with pbkdf2-sha256$, is kept in
    // the settings and written under kParamSection in the INI file on disk.
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(SupervisorPasswordWanted(identity_, settings));
    IniFile onDisk(ini.path());
    onDisk.load();
    const QString stored = onDisk.readString(kParamSection, u"SUPERVISOR_HASH"_s);
    EXPECT_EQ(stored, settings.supervisorHash);
    EXPECT_TRUE(stored.startsWith(u"pbkdf2-sha256$"_s));
    // the next login opens the role with it
    Identity next;
    TiloSettings reread;
    reread.load(onDisk);
    // The hash read back from disk lets MANAGER log in with the new password, in the Supervisor
    // role.
    LoginService login(*dm_, next, reread.supervisorHash);
    EXPECT_EQ(login.ok(u"MANAGER"_s, u"NOUVEAU1"_s), LoginService::Outcome::Accepted);
    EXPECT_EQ(next.role, Role::Supervisor);
}

TEST_F(UsersWindows, SupervisorPasswordThatCannotBeWrittenLeavesTheRoleClosed)
{
    QFile blocker(home.file(u"not-a-folder"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path runs under a regular file, so writing the INI file fails.
    ini.setPath(blocker.fileName() + u"/TILO.INI"_s); // under a file: no write can succeed
    TfrmSuperviseur w(SupervisorPasswordStore{ini, settings});
    w.show();
    w.edPassword()->setText(u"NOUVEAU1"_s);
    w.edConfirm()->setText(u"NOUVEAU1"_s);
    w.btnOkClick();
    // The window still closes, but with one error message, and the hash stays out of both the
    // settings and the INI file.
    EXPECT_FALSE(w.isVisible());
    ASSERT_EQ(responder_.messages().size(), 1u);
    EXPECT_EQ(responder_.messages()[0].kind, mkError);
    EXPECT_TRUE(responder_.texts()[0].startsWith(u"Le mot de passe du superviseur n'a pas été enregistré"_s));
    EXPECT_TRUE(settings.supervisorHash.isEmpty());
    EXPECT_FALSE(ini.contains(kParamSection, u"SUPERVISOR_HASH"_s));
    Identity next;
    LoginService login(*dm_, next, settings.supervisorHash);
    // With the hash still empty, the same password does not open the supervisor role.
    EXPECT_EQ(login.ok(u"MANAGER"_s, u"NOUVEAU1"_s), LoginService::Outcome::StayOpen);
}

TEST_F(UsersWindows, TheSupervisorChangesHisPassword)
{
    // The starting hash is built from ANCIEN1 with the salt "sel" and 1000 rounds.
    settings.supervisorHash = MakeSupervisorHash(u"ANCIEN1"_s, u"sel"_s, 1000);
    Identity supervisor;
    supervisor.userId = u"MANAGER"_s;
    supervisor.role = Role::Supervisor;
    SupervisorPasswordStore store{ini, settings};
    // Given the supervisor store, the dialog changes the supervisor hash in the settings and the
    // INI file instead of a vendor's PW.
    TfrmChangePassWord dlg(*dm_, supervisor, false, home.path(), {}, nullptr, &store);
    dlg.show();
    dlg.edOldPW()->setText(u"FAUX"_s);
    dlg.edNewPW()->setText(u"NOUVEAU2"_s);
    dlg.btnOkClick();
    // A wrong old password is refused with a single message.
    EXPECT_EQ(responder_.texts(), QStringList{u"Mot de Passe incorrect !"_s});
    dlg.edOldPW()->setText(u"ANCIEN1"_s);
    dlg.edNewPW()->setText(u"NEUF"_s);
    dlg.btnOkClick();
    // NEUF has only four characters, below the minimum of 6, so the dialog stays open.
    EXPECT_EQ(responder_.texts().last(), u"Le mot de passe doit compter de 6 à 10 caractères !"_s);
    EXPECT_TRUE(dlg.isVisible());
    dlg.edNewPW()->setText(u"NOUVEAU2"_s);
    dlg.btnOkClick();
    // The dialog is accepted and the new hash reaches both the settings and the file on disk.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(SupervisorPasswordMatches(u"NOUVEAU2"_s, settings.supervisorHash));
    IniFile onDisk(ini.path());
    onDisk.load();
    EXPECT_EQ(onDisk.readString(kParamSection, u"SUPERVISOR_HASH"_s), settings.supervisorHash);
    EXPECT_EQ(db().count(u"T_VENDORS WHERE PW='NOUVEAU2'"_s), 0) << "no vendor row is touched";
}
