// The customer and supplier windows as a vendor uses them: opened from the
// sales screen's menu, a party created, found by typing, changed, closed with
// the question, deleted; the pickers; the record form's modes and failures.
#include "counter/till_fixture.h"
#include "parties/client.h"
#include "parties/four.h"
#include "parties/listclient.h"
#include "parties/listfour.h"
#include "parties_fixture.h"
#include "report/preview.h"

#include <QAction>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>

using namespace Qt::Literals::StringLiterals;

namespace {

// Asserts the button exists and is enabled, so clicking a disabled button fails the test instead
// of doing nothing; a failed ASSERT only returns from this helper.
void click(QWidget &w, const char *button)
{
    auto *b = w.findChild<QPushButton *>(QString::fromUtf8(button));
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->isEnabled()) << button;
    b->click();
}

// A button that is missing counts as disabled.
bool enabled(QWidget &w, const char *button)
{
    auto *b = w.findChild<QPushButton *>(QString::fromUtf8(button));
    return b && b->isEnabled();
}

// Sends only key presses carrying the character as text with Key_unknown, so the grid reacts to
// the text, not to a key code.
void type(QWidget *grid, const QString &keys)
{
    for (const QChar c : keys) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(grid, &press);
    }
}

// Column 1 of the row is the point clicked.
void doubleClickRow(QTableView *grid, int row)
{
    // as a mouse sends it: a click, then the double click (QTest's alone has no press)
    const QPoint at = grid->visualRect(grid->model()->index(row, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Runs `step` on the print preview once it shows its pages, then closes it.
void OnPreview(std::function<void(TfrmPreview &)> step, int triesLeft = 1000)
{
    // The preview is found among the top-level widgets, polled every 5 ms up to 1000 times, and
    // used only once ready() reports its pages; closing it after the step lets the print command
    // finish.
    QTimer::singleShot(5, [=] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfrmPreview *>(w); p && p->isVisible() && p->ready()) {
                step(*p);
                p->close();
                return;
            }
        if (triesLeft <= 0) {
            ADD_FAILURE() << "the preview never came";
            return;
        }
        OnPreview(step, triesLeft - 1);
    });
}

// The sales screen as the application builds it, with both entries wired.
class PartiesScreenTest : public TillTest {
protected:
    // Three customers, two suppliers with a purchase on supplier 2 so it cannot be deleted, and
    // both generators at the highest number used.
    void SetUp() override
    {
        // One prepared statement, rebound and executed per customer, then committed once.
        auto st = db.c.prepare(u"INSERT INTO FCL (ID_CLIENT, NOM, CODE_B, ADR) VALUES (:ID, :NOM, :CODE_B, :ADR)"_s);
        const struct {
            int id;
            const char16_t *name, *card, *adr;
        } customers[] = {{1, u"BENALI AMINA", u"C-0001", u"Alger"},
                         {2, u"HADDAD NADIA", u"", u"Oran"},
                         {3, u"SAADI KARIM", u"C-0003", u"Blida"}};
        for (const auto &c : customers) {
            st->setInt(u"ID"_s, c.id)
                .setString(u"NOM"_s, QString::fromUtf16(c.name))
                .setString(u"CODE_B"_s, QString::fromUtf16(c.card))
                .setString(u"ADR"_s, QString::fromUtf16(c.adr));
            st->execute();
        }
        db.c.commit();
        db.execAll({u"SET GENERATOR GEN_ID_CLIENT TO 3"_s, u"INSERT INTO FFR (ID_FOUR, NOM) VALUES (1, 'SARL ALPHA')"_s,
                    u"INSERT INTO FFR (ID_FOUR, NOM) VALUES (2, 'EURL ACHATS')"_s,
                    u"INSERT INTO FENT_H (ID_FACT, NOFACT, ID_FOUR, MP, AVOIR) VALUES (1, '1', 2, 0, 0)"_s,
                    u"SET GENERATOR GEN_ID_FOUR TO 2"_s});
        ASSERT_TRUE(start());
        // The services the windows take, built on the data module that start() connected.
        parties =
            std::make_unique<PartiesServices>(PartiesServices{*dm, identity, settings, ini, folders.program, clock});
        // The menu entries open the lists with the sales screen as parent, as the application
        // wires them.
        screen->setMenuHandler(u"mnClient"_s, [this] { OpenCustomerList(*parties, screen.get()); });
        screen->setMenuHandler(u"mnFour"_s, [this] { OpenSupplierList(*parties, screen.get()); });
        // Cleared so startup messages are not counted in the tests' message checks.
        responder.clear();
    }
    // Reads a single value through the direct connection.
    QString stored(const QString &sql) { return db.text(sql); }

    std::unique_ptr<PartiesServices> parties;
};

TEST_F(PartiesScreenTest, ACustomerFromCreationToDeletion)
{
    int created = -1;
    bool listed = false;
    // Scheduled before the menu is triggered because the list opens modally and the trigger does
    // not return until it closes; every check on the list runs inside this step.
    OnModal<TfrmListClient>(u"frmListClient"_s, [&](TfrmListClient &list) {
        listed = true;
        EXPECT_EQ(list.windowTitle(), u"Clients"_s);
        EXPECT_EQ(list.statusText(2), u"3 Client(s)"_s);
        // Opened from the menu the list is not a picker, so OK is hidden.
        EXPECT_FALSE(list.findChild<QPushButton *>(u"btnOK"_s)->isVisible());
        const int first = list.currentId();
        EXPECT_EQ(first, 1);

        // "Ajouter/Modifier", then "Nouveau" in the form
        OnModal<TfrmClient>(u"frmClient"_s, [&](TfrmClient &form) {
            // The form opens on the list's current row.
            EXPECT_EQ(form.windowTitle(), u"Fiche Client"_s);
            EXPECT_EQ(form.field(u"NOM"_s)->text(), u"BENALI AMINA"_s);
            click(form, "btnNouveau");
            EXPECT_EQ(form.mode(), EditMode::Insert);
            EXPECT_TRUE(form.field(u"NOM"_s)->text().isEmpty());
            form.field(u"NOM"_s)->setText(u"  yacine cherif "_s);
            form.field(u"CODE_B"_s)->setText(u"CARTE-77"_s);
            form.field(u"ADR"_s)->setText(u"12 rue Larbi Ben M'hidi"_s);
            click(form, "btnEnregistrer");
            EXPECT_EQ(form.mode(), EditMode::Browse);
            EXPECT_EQ(form.field(u"NOM"_s)->text(), u"YACINE CHERIF"_s);
            // The generated number is read while the form still shows the new row.
            created = form.currentId();
            QTest::keyClick(&form, Qt::Key_Escape); // browsing: Escape closes
        });
        click(list, "btnAjouterModifier");
        EXPECT_EQ(list.statusText(2), u"4 Client(s)"_s);
        // After the form closes the list returns to the row it was on, although a row was added.
        EXPECT_EQ(list.currentId(), first); // back on the row it was on

        // found by typing
        type(list.grid(), u"ya"_s);
        // Typing filters the list; only the new customer matches.
        EXPECT_EQ(list.statusText(2), u"1 Client(s)"_s);
        EXPECT_EQ(list.currentId(), created);

        // changed, then closed with Yes: saved, and the form stays open
        OnModal<TfrmClient>(u"frmClient"_s, [&](TfrmClient &form) {
            EXPECT_EQ(form.currentId(), created);
            click(form, "btnModifier");
            form.field(u"TEL"_s)->setText(u"0661 22 33 44"_s);
            // Yes to the unsaved-changes question saves, and the form stays open in Browse.
            responder.answer(mrYes);
            form.close();
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(form.mode(), EditMode::Browse);
            EXPECT_EQ(stored(u"SELECT TEL FROM FCL WHERE ID_CLIENT=%1"_s.arg(created)), u"0661 22 33 44"_s);
            // A second close while browsing asks nothing and closes the form.
            form.close();
            EXPECT_FALSE(form.isVisible());
        });
        click(list, "btnAjouterModifier");
        EXPECT_EQ(list.currentId(), created);

        // the listing shows it
        OnPreview(
            [&](TfrmPreview &p) { EXPECT_TRUE(p.document().page(1).readingOrder().contains(u"YACINE CHERIF"_s)); });
        // The preview step was scheduled before this click, so it is already polling when the
        // preview appears.
        click(list, "btnImprimer");

        // deleted
        responder.answer(mrYes);
        click(list, "btnSupprimer");
        // The filter still holds, so deleting the one matching row leaves zero rows and the delete
        // and print buttons disabled.
        EXPECT_EQ(list.statusText(2), u"0 Client(s)"_s);
        EXPECT_FALSE(enabled(list, "btnSupprimer"));
        EXPECT_FALSE(enabled(list, "btnImprimer"));
        // The first Escape clears the search and brings back the three seeded customers.
        QTest::keyClick(list.grid(), Qt::Key_Escape);
        EXPECT_EQ(list.statusText(2), u"3 Client(s)"_s);
        // The second Escape closes the list, returning control to the menu trigger.
        QTest::keyClick(list.grid(), Qt::Key_Escape);
    });
    screen->menuAction(u"mnClient"_s)->trigger();

    EXPECT_TRUE(listed);
    // The generator stood at 3, so the new customer got 4.
    EXPECT_EQ(created, 4);
    EXPECT_EQ(db.count(u"FCL"_s), 3);
    EXPECT_EQ(db.count(u"FCL WHERE CODE_B='CARTE-77'"_s), 0);
    // Only one unsaved-changes question: the close while browsing asked nothing.
    EXPECT_EQ(responder.texts(), (QStringList{kUnsavedQuestion, kDeleteQuestion}));
}

TEST_F(PartiesScreenTest, ASupplierFromCreationToDeletion)
{
    int created = -1;
    bool listed = false;
    OnModal<TfrmListFour>(u"frmListFour"_s, [&](TfrmListFour &list) {
        listed = true;
        EXPECT_EQ(list.statusText(2), u"2 Fournisseur(s)"_s);
        // The first row is supplier 2, which has a purchase.
        EXPECT_EQ(list.currentRow(), 0); // EURL ACHATS, which has a purchase

        // a supplier with a purchase stays, from the list and from the form
        click(list, "btnSupprimer");
        // This form opens on supplier 2; its delete is refused too, so the messages checked at the
        // end hold the refusal twice.
        OnModal<TfrmFour>(u"frmFour"_s, [&](TfrmFour &form) {
            EXPECT_EQ(form.field(u"ID_FOUR"_s)->text(), u"2"_s);
            // A refused delete leaves the form on the same supplier.
            click(form, "btnSupprimer");
            EXPECT_EQ(form.currentId(), 2);

            // New clears the code, which is filled only by the save.
            click(form, "btnNouveau");
            EXPECT_TRUE(form.field(u"ID_FOUR"_s)->text().isEmpty());
            form.field(u"NOM"_s)->setText(u"sarl zénith"_s);
            form.field(u"EMAIL"_s)->setText(u"contact@zenith.dz"_s);
            click(form, "btnEnregistrer");
            created = form.currentId();
            // the read-only code shows the new number
            EXPECT_EQ(form.field(u"ID_FOUR"_s)->text(), u"3"_s);
            // The code is the generated number and cannot be typed.
            EXPECT_TRUE(form.field(u"ID_FOUR"_s)->isReadOnly());
            // Only unaccented letters were upper-cased.
            EXPECT_EQ(form.field(u"NOM"_s)->text(), u"SARL ZéNITH"_s);
            form.close();
        });
        click(list, "btnAjouterModifier");
        EXPECT_EQ(list.statusText(2), u"3 Fournisseur(s)"_s);

        // The search drops the space, so "sarl z" becomes "sarlz" and matches nothing.
        type(list.grid(), u"sarl z"_s); // the space stays out: "sarlz" finds nothing
        EXPECT_EQ(list.statusText(2), u"0 Fournisseur(s)"_s);
        QTest::keyClick(list.grid(), Qt::Key_Escape);
        // After Escape cleared it, "SARL" finds the seeded and the new supplier.
        type(list.grid(), u"SARL"_s);
        EXPECT_EQ(list.statusText(2), u"2 Fournisseur(s)"_s);
        type(list.grid(), u"Z"_s);
        // The search now holds "SARLZ", which matches nothing.
        EXPECT_EQ(list.statusText(2), u"0 Fournisseur(s)"_s); // "SARLZ"
        // Backspace returns the search to "SARL", showing both rows again.
        QTest::keyClick(list.grid(), Qt::Key_Backspace);
        list.grid()->selectRow(1); // SARL ALPHA, SARL ZéNITH
        EXPECT_EQ(list.currentId(), created);

        // Scheduled before the double click that opens the form.
        OnModal<TfrmFour>(u"frmFour"_s, [&](TfrmFour &form) {
            click(form, "btnModifier");
            form.field(u"SITE"_s)->setText(u"zenith.dz"_s);
            responder.answer(mrYes);
            form.close();
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(form.mode(), EditMode::Browse);
            QTest::keyClick(&form, Qt::Key_Escape);
        });
        // In Browse the double click opens the form; the step changes SITE and saves it by
        // answering Yes on close.
        doubleClickRow(list.grid(), 1); // browsing: a double click opens the form
        EXPECT_EQ(stored(u"SELECT SITE FROM FFR WHERE ID_FOUR=%1"_s.arg(created)), u"zenith.dz"_s);

        responder.answer(mrYes);
        // The menu's delete, answered Yes, removes the new supplier; the filtered list drops from
        // two rows to one.
        list.menuAction(u"mnSupprimer"_s)->trigger();
        EXPECT_EQ(list.statusText(2), u"1 Fournisseur(s)"_s);
        // Closing through the menu ends the modal list and the menu trigger returns.
        list.menuAction(u"mnFermer"_s)->trigger();
    });
    // Blocks until the list step has closed the list.
    screen->menuAction(u"mnFour"_s)->trigger();

    EXPECT_TRUE(listed);
    // The generator stood at 2, so the new supplier got 3.
    EXPECT_EQ(created, 3);
    EXPECT_EQ(db.count(u"FFR"_s), 2);
    const QString refusal = Suppliers().listRefusal;
    // Two refusals for supplier 2, the question from the close that saved, and the delete
    // question.
    EXPECT_EQ(responder.texts(), (QStringList{refusal, refusal, kUnsavedQuestion, kDeleteQuestion}));
}

TEST_F(PartiesScreenTest, ThePickersReturnTheChosenPartyOrNothing)
{
    // Each picker opens the list modally and returns the chosen party, or nothing when the list is
    // left without a choice.
    const CustomerPicker pickCustomer = MakeCustomerPicker(*parties);
    const SupplierPicker pickSupplier = MakeSupplierPicker(*parties);
    // A preset of -1 means no party is preselected.
    const struct {
        const char *how;
        int preset;
        std::function<void(PartyListWindow &)> act;
        int id;
        const char16_t *name;
    } cases[] = {
        {"OK on the preset customer", 2, [](PartyListWindow &l) { click(l, "btnOK"); }, 2, u"HADDAD NADIA"},
        {"a preset that is not listed", 99, [](PartyListWindow &l) { click(l, "btnOK"); }, 1, u"BENALI AMINA"},
        {"a double click", -1, [](PartyListWindow &l) { doubleClickRow(l.grid(), 2); }, 3, u"SAADI KARIM"},
        {"Enter on a found row", -1,
         [](PartyListWindow &l) {
             // Typing narrows the list to one customer, and Enter chooses it.
             type(l.grid(), u"ha"_s);
             QTest::keyClick(l.grid(), Qt::Key_Return);
         },
         2, u"HADDAD NADIA"},
        {"Escape", 3, [](PartyListWindow &l) { QTest::keyClick(l.grid(), Qt::Key_Escape); }, -1, u""},
        {"Fermer", 3, [](PartyListWindow &l) { click(l, "btnFermer"); }, -1, u""},
    };
    // Each case schedules its step before calling the picker, which blocks until the list closes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        // As a picker the list shows OK, unlike the list opened from the menu.
        OnModal<TfrmListClient>(u"frmListClient"_s, [&](TfrmListClient &list) {
            EXPECT_TRUE(list.findChild<QPushButton *>(u"btnOK"_s)->isVisible());
            c.act(list);
        });
        // A preset that is not listed leaves the first row current, so OK returns customer 1.
        const auto choice = pickCustomer(screen.get(), c.preset);
        EXPECT_EQ(choice ? choice->id : -1, c.id);
        EXPECT_EQ(choice ? choice->name : QString(), QString::fromUtf16(c.name));
    }

    // The suppliers list EURL ACHATS first, so row 1 is supplier 1.
    OnModal<TfrmListFour>(u"frmListFour"_s, [&](TfrmListFour &list) { doubleClickRow(list.grid(), 1); });
    auto supplier = pickSupplier(screen.get());
    ASSERT_TRUE(supplier);
    EXPECT_EQ(supplier->id, 1);
    EXPECT_EQ(supplier->name, u"SARL ALPHA"_s);
    OnModal<TfrmListFour>(u"frmListFour"_s, [&](TfrmListFour &list) { QTest::keyClick(list.grid(), Qt::Key_Escape); });
    // Escape gives no supplier.
    EXPECT_FALSE(pickSupplier(screen.get()));
    // Picking shows no message.
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
}

// ---- the record form on its own -------------------------------------------------------

TEST_F(PartiesTest, AFailedSaveKeepsTheFormInItsModeWithWhatWasTyped)
{
    // Customer 5 is stored with the address "Alger".
    shop.customer(5, u"AMINA"_s, {}, u"Alger"_s);
    // A trigger refuses any update whose new address is REFUS, so the save fails inside the
    // database.
    shop.db.exec(u"CREATE EXCEPTION E_REFUS 'Refusé par la base'"_s);
    shop.db.exec(u"CREATE TRIGGER FCL_REFUS FOR FCL ACTIVE BEFORE UPDATE AS BEGIN IF (NEW.ADR = 'REFUS') THEN "
                 u"EXCEPTION E_REFUS; END"_s);
    shop.connect();
    TfrmClient form(*shop.services);
    form.setCurrentId(5);
    form.show();
    // Made the active window so the focus check after the empty-name save can see where focus
    // went.
    QApplication::setActiveWindow(&form);

    click(form, "btnModifier");
    form.field(u"ADR"_s)->setText(u"REFUS"_s);
    form.field(u"TEL"_s)->setText(u"0550 00 00 01"_s);
    // The refused save keeps Modify mode and every typed value, shows one message that begins with
    // the failure text and carries the database's text, and leaves the stored address unchanged.
    click(form, "btnEnregistrer");
    EXPECT_EQ(form.mode(), EditMode::Modify);
    EXPECT_EQ(form.field(u"ADR"_s)->text(), u"REFUS"_s);
    EXPECT_EQ(form.field(u"TEL"_s)->text(), u"0550 00 00 01"_s);
    ASSERT_EQ(shop.responder.messages().size(), 1u);
    EXPECT_TRUE(shop.responder.texts()[0].startsWith(u"Les informations n'ont pas été enregistrées !\r"_s));
    EXPECT_TRUE(shop.responder.texts()[0].contains(u"Refusé par la base"_s));
    EXPECT_EQ(shop.stored(Customers(), 5, u"ADR"_s), u"Alger"_s);
    EXPECT_TRUE(enabled(form, "btnEnregistrer"));

    // A name of only spaces counts as missing.
    form.field(u"NOM"_s)->setText(u"   "_s);
    shop.responder.clear();
    click(form, "btnEnregistrer");
    EXPECT_EQ(shop.responder.texts(), QStringList{u"Le nom du client est manquant !"_s});
    EXPECT_EQ(form.mode(), EditMode::Modify);
    // Focus is moved to the name field.
    EXPECT_EQ(form.focusWidget(), form.field(u"NOM"_s));

    // Saving again without leaving Modify writes both the new address and the telephone typed
    // before the failures.
    form.field(u"NOM"_s)->setText(u"amina"_s);
    form.field(u"ADR"_s)->setText(u"Tipaza"_s);
    click(form, "btnEnregistrer");
    EXPECT_EQ(form.mode(), EditMode::Browse);
    EXPECT_EQ(shop.stored(Customers(), 5, u"ADR"_s), u"Tipaza"_s);
    EXPECT_EQ(shop.stored(Customers(), 5, u"TEL"_s), u"0550 00 00 01"_s);
}

TEST_F(PartiesTest, TheFormEnablesItsCommandsByMode)
{
    shop.customer(5, u"AMINA"_s);
    shop.connect();
    TfrmClient form(*shop.services);
    form.setCurrentId(5);
    form.show();
    // Commands are checked in this order; each name is paired with a btn button and an mn menu
    // action, and both must agree.
    const char *commands[] = {"Nouveau", "Modifier", "Supprimer", "Enregistrer", "Annuler"};
    auto expectStates = [&](std::initializer_list<bool> states) {
        auto on = states.begin();
        for (const char *c : commands) {
            SCOPED_TRACE(c);
            EXPECT_EQ(enabled(form, (std::string("btn") + c).c_str()), *on);
            EXPECT_EQ(form.menuAction(u"mn"_s + QString::fromLatin1(c))->isEnabled(), *on);
            ++on;
        }
    };
    // Browse: New, Modify and Delete on; Save and Cancel off.
    expectStates({true, true, true, false, false});
    EXPECT_TRUE(form.field(u"NOM"_s)->isReadOnly());
    EXPECT_EQ(form.statusText(0), u"SYSDBA"_s);
    EXPECT_EQ(form.statusText(1), u"2026"_s);

    // Modify reverses every state and makes the fields editable.
    form.menuAction(u"mnModifier"_s)->trigger();
    expectStates({false, false, false, true, true});
    EXPECT_FALSE(form.field(u"NOM"_s)->isReadOnly());
    form.field(u"NOM"_s)->setText(u"changé"_s);
    QTest::keyClick(&form, Qt::Key_Escape); // cancels the change
    EXPECT_EQ(form.mode(), EditMode::Browse);
    EXPECT_EQ(form.field(u"NOM"_s)->text(), u"AMINA"_s);
    EXPECT_TRUE(form.isVisible());

    // In New mode closing asks the unsaved-changes question.
    click(form, "btnNouveau");
    // Cancel keeps the form open in New mode.
    shop.responder.answer(mrCancel);
    form.close(); // Cancel keeps it open
    EXPECT_TRUE(form.isVisible());
    // No closes without saving, so the table still holds only customer 5.
    shop.responder.answer(mrNo);
    form.close(); // No closes it without saving
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(shop.responder.texts(), (QStringList{kUnsavedQuestion, kUnsavedQuestion}));
    EXPECT_EQ(shop.rows(Customers()), 1);
}

TEST_F(PartiesTest, AnEmptyTableShowsNothingToChange)
{
    shop.connect();
    TfrmFour form(*shop.services);
    form.show();
    // With no supplier the form shows no current party, so only New is enabled.
    EXPECT_EQ(form.currentId(), -1);
    EXPECT_TRUE(enabled(form, "btnNouveau"));
    EXPECT_FALSE(enabled(form, "btnModifier"));
    EXPECT_FALSE(enabled(form, "btnSupprimer"));
    // An empty list disables delete, print and the turnover menu entry.
    TfrmListClient list(*shop.services);
    list.show();
    EXPECT_EQ(list.statusText(2), u"0 Client(s)"_s);
    EXPECT_FALSE(enabled(list, "btnSupprimer"));
    EXPECT_FALSE(enabled(list, "btnImprimer"));
    EXPECT_FALSE(list.menuAction(u"mnChiffreAffaire"_s)->isEnabled());
}

TEST_F(PartiesTest, WithoutTheWriteRightTheFormsRefuseEveryChange)
{
    shop.customer(5, u"AMINA"_s);
    // Read-only right on the customer entry.
    shop.access(u"mnClient"_s, 1);
    shop.connect();
    TfrmClient form(*shop.services);
    form.setCurrentId(5);
    form.show();
    // The buttons stay enabled, so clicking works, but each shows the denial and the form stays in
    // Browse.
    for (const char *b : {"btnNouveau", "btnModifier", "btnSupprimer"}) {
        SCOPED_TRACE(b);
        shop.responder.clear();
        click(form, b);
        EXPECT_EQ(shop.responder.texts(), QStringList{kDenyWriteMessage});
        EXPECT_EQ(form.mode(), EditMode::Browse);
    }
    TfrmListClient list(*shop.services);
    list.show();
    shop.responder.clear();
    // The list's delete is denied the same way, and the row is kept.
    click(list, "btnSupprimer");
    EXPECT_EQ(shop.responder.texts(), QStringList{kDenyWriteMessage});
    EXPECT_EQ(shop.rows(Customers()), 1);
}

TEST_F(PartiesTest, TheKeyboardButtonIsForCustomersInTouchMode)
{
    shop.connect();
    const struct {
        bool touch;
        bool customer;
        bool shown;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto &c : cases) {
        // Set before each form is built and shown.
        shop.settings.tactile = c.touch;
        // Each case builds a new form, and assigning it deletes the form from the previous case.
        std::unique_ptr<PartyFormWindow> form;
        if (c.customer)
            form = std::make_unique<TfrmClient>(*shop.services);
        else
            form = std::make_unique<TfrmFour>(*shop.services);
        form->show();
        // The button and its menu entry are shown only for a customer form in touch mode.
        EXPECT_EQ(form->findChild<QPushButton *>(u"btnClavier"_s)->isVisible(), c.shown);
        EXPECT_EQ(form->menuAction(u"mnClavier"_s)->isVisible(), c.shown);
    }
}

} // namespace
