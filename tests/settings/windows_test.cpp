// The parameters and shop identity windows as a user drives them, and their
// effect on a running sales screen.

#include "app/settings_menu.h"
#include "checkout/receipts.h"
#include "checkout/sale_recorder.h"
#include "counter/till_fixture.h"
#include "global/colors.h"
#include "global/money_edit.h"
#include "global/window_helpers.h"
#include "settings/colour_combo.h"
#include "settings/dossier.h"
#include "settings/params.h"
#include "settings/shop_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

namespace {

// A file that cannot be opened reads as an empty byte array, so a missing file and an empty file
// compare equal.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Looks the child up by objectName. A missing child records a failure that names it, and nullptr
// is returned.
template <class T> T *in(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromUtf8(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Clicks the push button with this objectName through in<>, so a wrong name is reported by name.
void click(QWidget &w, const char *button)
{
    in<QPushButton>(w, button)->click();
}

// The window as it looks, kept in TILO_SCREENSHOT_DIR when set (the README's pictures).
void keepShot(QWidget &w, const char *name)
{
    // Nothing is saved unless the variable is set and non-empty. The picture goes into that folder
    // under the given name, and a failed save is reported.
    const QString keep = qEnvironmentVariable("TILO_SCREENSHOT_DIR");
    if (!keep.isEmpty()) {
        EXPECT_TRUE(w.grab().save(keep + u'/' + QString::fromUtf8(name))) << name;
    }
}

} // namespace

// Each test gets its own TILO.INI with five [PARAM] keys and CRLF line ends, loaded into ini and
// settings. Every window therefore starts with till code C02, touch mode on, grid colour 255 and
// selection colour 65535.
class ParamsWindowTest : public ::testing::Test {
protected:
    ParamsWindowTest()
    {
        // The file lives in a folder owned by the fixture, so tests never share a TILO.INI.
        path = home.file(QStringLiteral("TILO.INI"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[PARAM]\r\nID_CAISSE=C02\r\nTACTILE=1\r\nGRID_COLOR=255\r\nSELECT_COLOR=65535\r\n");
        f.close();
        ini.setPath(path);
        ini.load();
        settings.load(ini);
    }
    // The window is shown and made active so that focusWidget() and key clicks act on it. The
    // caller owns it, and it is destroyed when the pointer goes.
    std::unique_ptr<TfrmParams> open()
    {
        auto w = std::make_unique<TfrmParams>(settings, ini, home.path());
        w->show();
        QApplication::setActiveWindow(w.get());
        return w;
    }

    ScriptedResponder responder;
    TestDir home;
    QString path;
    IniFile ini;
    TiloSettings settings;
};

TEST_F(ParamsWindowTest, EachRefusalNamesTheFieldAndWritesNothing)
{
    struct Case {
        const char *field; // the line edit typed into, or "cmbGridColor"
        const char *typed;
        const char *message;
        MsgKind kind;
    };
    // Each case is one bad input. The window must answer with a single message of the given kind,
    // focus the field at fault, stay open with result 0, and leave both the file bytes and
    // settings.idCaisse as they were.
    const Case cases[] = {
        {"edCodeCaisse", "   ", "Le Code caisse est manquant !", mkInformation},
        {"edNbDecQte", "x", "Le nombre de décimales doit être un nombre entier !", mkWarning},
        {"edNbDecQte", "", "Le nombre de décimales doit être un nombre entier !", mkWarning},
        {"edNbDecQte", "0", "Le nombre de décimales doit être compris entre 1 et 4 !", mkWarning},
        {"edNbDecQte", "5", "Le nombre de décimales doit être compris entre 1 et 4 !", mkWarning},
        {"cmbGridColor", "", "Les couleurs d'arrière plan et du seléctionné doivent être différentes !", mkWarning},
        {"edEtiqWidth", "20.5", "La longueur de l'étiquette est incorrecte !", mkWarning},
        {"edEtiqWidth", "0", "La longueur de l'étiquette est incorrecte !", mkWarning},
        {"edEtiqHeight", "20.5", "La hauteur de l'étiquette est incorrecte !", mkWarning},
        {"edEtiqHeight", "-4", "La hauteur de l'étiquette est incorrecte !", mkWarning},
        {"edEtiqHeight", "abc", "La hauteur de l'étiquette est incorrecte !", mkWarning},
    };
    // The file bytes are read once, and every case compares against them.
    const QByteArray before = readFile(path);
    for (const Case &c : cases) {
        responder.clear();
        auto w = open();
        // C09 is typed in every case, so an unchanged file and an unchanged idCaisse show that a
        // refused OK writes none of the other edits either.
        in<QLineEdit>(*w, "edCodeCaisse")->setText(QStringLiteral("C09")); // a change that must not be written
        // For the colour case, the grid is given the selection colour so the two are equal and the
        // "must differ" warning fires. The typed text is not used there.
        if (QByteArray(c.field) == "cmbGridColor")
            in<ColourCombo>(*w, "cmbGridColor")->setColour(in<ColourCombo>(*w, "cmbSelectColor")->colour());
        else
            in<QLineEdit>(*w, c.field)->setText(QString::fromUtf8(c.typed));
        click(*w, "btnOK");
        ASSERT_EQ(responder.messages().size(), 1u) << c.field << " " << c.typed;
        EXPECT_EQ(responder.messages()[0].text, QString::fromUtf8(c.message)) << c.field << " " << c.typed;
        EXPECT_EQ(responder.messages()[0].kind, c.kind) << c.field;
        ASSERT_NE(w->focusWidget(), nullptr);
        // The focused widget's objectName must equal the field named in the case, so the user
        // lands on the value to correct.
        EXPECT_EQ(w->focusWidget()->objectName(), QString::fromUtf8(c.field)) << c.typed;
        EXPECT_TRUE(w->isVisible());
        // result() stays 0 because the window was not accepted.
        EXPECT_EQ(w->result(), 0);
        EXPECT_EQ(readFile(path), before) << c.field << " " << c.typed;
        EXPECT_EQ(settings.idCaisse, QStringLiteral("C02"));
    }
}

TEST_F(ParamsWindowTest, BoxesEnableTheirDependentsAndEnterMovesOn)
{
    auto w = open();
    auto *tactile = in<QCheckBox>(*w, "chkTactile");
    auto *press = in<QSpinBox>(*w, "edTpsAppui");
    auto *bar = in<QCheckBox>(*w, "chkHideTaskBar");
    auto *button = in<QCheckBox>(*w, "chkHideTaskButton");
    // The box starts checked because the ini holds TACTILE=1, and in touch mode the keyboard
    // button is shown.
    EXPECT_TRUE(tactile->isChecked());
    EXPECT_TRUE(press->isEnabled());
    EXPECT_TRUE(in<QPushButton>(*w, "btnClavier")->isVisible()); // touch mode
    // Unchecking touch mode disables the press-time spin box and its label, and checking it again
    // enables them.
    tactile->click();
    EXPECT_FALSE(press->isEnabled());
    EXPECT_FALSE(in<QLabel>(*w, "lTpsAppui")->isEnabled());
    tactile->click();
    EXPECT_TRUE(press->isEnabled());
    EXPECT_TRUE(button->isEnabled());
    // Hiding the task bar disables the "hide task button" box, and showing the bar enables it
    // again.
    bar->click();
    EXPECT_FALSE(button->isEnabled());
    bar->click();
    EXPECT_TRUE(button->isEnabled());

    // the fields hold their limits
    EXPECT_EQ(in<QLineEdit>(*w, "edCodeCaisse")->maxLength(), 4);
    EXPECT_EQ(in<QLineEdit>(*w, "edPrefCodeB")->maxLength(), 4);
    auto *duree = in<QSpinBox>(*w, "edDuree");
    // DUREE is absent from the ini, so the spin box shows 5.
    EXPECT_EQ(duree->value(), 5); // DUREE absent: the window's own default
    // Values out of range are clamped: 50 for the duration becomes 20, and 10 for the press time
    // becomes 200.
    duree->setValue(50);
    EXPECT_EQ(duree->value(), 20);
    press->setValue(10);
    EXPECT_EQ(press->value(), 200);

    auto *code = in<QLineEdit>(*w, "edCodeCaisse");
    code->setFocus();
    // Return in the till code field moves focus to the next field, edNbDecQte, and does not accept
    // the window.
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), in<QLineEdit>(*w, "edNbDecQte"));
    EXPECT_TRUE(w->isVisible()); // Enter is not OK
}

TEST_F(ParamsWindowTest, AFailedWriteIsToldAndKeepsTheWindowWithWhatWasTyped)
{
    // A folder replaces TILO.INI at the same path, so writing the file fails.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path)); // a folder in its place
    auto w = open();
    in<QLineEdit>(*w, "edCodeCaisse")->setText(QStringLiteral("C77"));
    in<QComboBox>(*w, "cmbCat")->setCurrentIndex(3);
    click(*w, "btnOK");
    ASSERT_EQ(responder.messages().size(), 1u);
    // The message starts with kParamsNotSaved and is longer than it, because the reason follows,
    // and it is shown as an error.
    EXPECT_TRUE(responder.messages()[0].text.startsWith(kParamsNotSaved)) << responder.texts()[0].toStdString();
    EXPECT_GT(responder.messages()[0].text.size(), kParamsNotSaved.size()); // with the reason
    EXPECT_EQ(responder.messages()[0].kind, mkError);
    EXPECT_TRUE(w->isVisible());
    // The window stays open with what was typed. Settings and the ini in memory still hold C02 and
    // category 0, so nothing of the failed save was applied.
    EXPECT_EQ(in<QLineEdit>(*w, "edCodeCaisse")->text(), QStringLiteral("C77"));
    EXPECT_EQ(settings.idCaisse, QStringLiteral("C02"));
    EXPECT_EQ(settings.catPrix, 0);
    EXPECT_EQ(ini.readString(kParamSection, QStringLiteral("ID_CAISSE")), QStringLiteral("C02"));
}

// ---------------------------------------------------------------- shop identity

class DossierWindowTest : public ShopTest {
protected:
    std::unique_ptr<TfrmDossier> open()
    {
        // The window is built on the fixture's data module and identity, so it reads and writes
        // the same FDOS row that stored() queries.
        auto w = std::make_unique<TfrmDossier>(DossierServices{*dm, identity, false, QString(), QString()});
        w->show();
        QApplication::setActiveWindow(w.get());
        return w;
    }
    // Returns the line edit the window binds to the named FDOS column.
    QLineEdit *field(TfrmDossier &w, const char *column) { return w.field(QString::fromUtf8(column)); }
};

TEST_F(DossierWindowTest, ModesButtonsAndTheWilayaKeptOrCleared)
{
    access(2);
    connect();
    // ID_WIL 48 is not among the three wilayas, which tests that a value the combo cannot show
    // survives a save.
    db.exec(QStringLiteral("UPDATE FDOS SET ID_WIL=48")); // a wilaya the list lacks
    auto w = open();
    // In Browse mode only Modifier is enabled, the field panel is disabled and the keyboard button
    // is hidden.
    EXPECT_EQ(w->mode(), TfrmDossier::Mode::Browse);
    EXPECT_TRUE(in<QPushButton>(*w, "btnModifier")->isEnabled());
    EXPECT_FALSE(in<QPushButton>(*w, "btnValider")->isEnabled());
    EXPECT_FALSE(in<QPushButton>(*w, "btnAnnuler")->isEnabled());
    EXPECT_FALSE(in<QWidget>(*w, "pnlFields")->isEnabled());
    EXPECT_FALSE(in<QPushButton>(*w, "btnClavier")->isVisible());
    EXPECT_EQ(in<QPushButton>(*w, "btnValider")->toolTip(), QStringLiteral("Valider les informations"));

    // Modifier switches the buttons and the menu actions to Modify mode together.
    click(*w, "btnModifier");
    EXPECT_EQ(w->mode(), TfrmDossier::Mode::Modify);
    EXPECT_FALSE(in<QPushButton>(*w, "btnModifier")->isEnabled());
    EXPECT_TRUE(in<QWidget>(*w, "pnlFields")->isEnabled());
    EXPECT_FALSE(w->menuAction(QStringLiteral("mnModifier"))->isEnabled());
    EXPECT_TRUE(w->menuAction(QStringLiteral("mnEnregistrer"))->isEnabled());

    // "Timbre" is typed in capitals
    QTest::keyClicks(field(*w, "TIMBRE"), QStringLiteral("ht*0.01"));
    EXPECT_EQ(field(*w, "TIMBRE")->text(), QStringLiteral("0HT*0.01"));
    field(*w, "TIMBRE")->setText(QStringLiteral("HT*0.01"));
    // The name is changed here, but after Valider both the row and the field show kShopName, so
    // the shop name cannot be edited.
    field(*w, "STATUT")->setText(QStringLiteral("UN AUTRE NOM"));
    click(*w, "btnValider");
    EXPECT_EQ(w->mode(), TfrmDossier::Mode::Browse);
    EXPECT_TRUE(w->saved());
    // The 48 is written back although no combo entry showed it.
    EXPECT_EQ(db.integer(QStringLiteral("SELECT ID_WIL FROM FDOS")), 48); // written back unchanged
    EXPECT_EQ(stored("STATUT"), kShopName);
    EXPECT_EQ(field(*w, "STATUT")->text(), kShopName);

    // cleared by the user: -1; another one chosen: its key
    auto *wil = in<QComboBox>(*w, "cmbWil");
    click(*w, "btnModifier");
    // Choosing ALGER stores its key, 16. Choosing index 0 counts as a cleared wilaya and stores
    // -1.
    wil->setCurrentIndex(wil->findText(QStringLiteral("16 - ALGER")));
    click(*w, "btnValider");
    EXPECT_EQ(db.integer(QStringLiteral("SELECT ID_WIL FROM FDOS")), 16);
    click(*w, "btnModifier");
    wil->setCurrentIndex(0);
    click(*w, "btnValider");
    EXPECT_EQ(db.integer(QStringLiteral("SELECT ID_WIL FROM FDOS")), -1);

    // "Annuler" gives the row back
    click(*w, "btnModifier");
    field(*w, "VILLE")->setText(QStringLiteral("Oran"));
    // Annuler reloads the row, and VILLE was never stored, so the field comes back empty.
    click(*w, "btnAnnuler");
    EXPECT_EQ(w->mode(), TfrmDossier::Mode::Browse);
    EXPECT_EQ(field(*w, "VILLE")->text(), QString());
    // None of these steps may show a message.
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
}

TEST_F(DossierWindowTest, AFailedSaveKeepsTheTypingInModeM)
{
    access(2);
    connect();
    // Updates are refused before the window opens, so every Valider in this test fails.
    refuseUpdates();
    auto w = open();
    click(*w, "btnModifier");
    field(*w, "ACTIVITE")->setText(QStringLiteral("Quincaillerie"));
    field(*w, "LIB1")->setText(QStringLiteral("  Promo du mois"));
    click(*w, "btnValider");
    // A failed save keeps Modify mode and the typed text untouched, including the leading spaces
    // of LIB1. saved() stays false and the row keeps its NULL.
    EXPECT_EQ(responder.texts(), QStringList{kCommitFailedMessage});
    EXPECT_EQ(w->mode(), TfrmDossier::Mode::Modify);
    EXPECT_EQ(field(*w, "ACTIVITE")->text(), QStringLiteral("Quincaillerie"));
    EXPECT_EQ(field(*w, "LIB1")->text(), QStringLiteral("  Promo du mois"));
    EXPECT_FALSE(w->saved());
    EXPECT_EQ(stored("ACTIVITE"), QStringLiteral("<null>"));

    // a refused formula keeps the window in mode "M" too, the formula focused
    responder.clear();
    // The refused formula still comes back trimmed in the field, and focus moves to it.
    field(*w, "TIMBRE")->setText(QStringLiteral(" TCC*0.01 "));
    click(*w, "btnValider");
    EXPECT_EQ(responder.texts(), QStringList{kStampFormulaRefused});
    EXPECT_EQ(w->mode(), TfrmDossier::Mode::Modify);
    EXPECT_EQ(field(*w, "TIMBRE")->text(), QStringLiteral("TCC*0.01"));
    EXPECT_EQ(w->focusWidget(), field(*w, "TIMBRE"));
}

TEST_F(DossierWindowTest, WithoutTheWriteRightModifierIsDenied)
{
    access(1);
    connect();
    auto w = open();
    // With read access only, Modifier shows the deny message and the window stays in Browse mode.
    click(*w, "btnModifier");
    EXPECT_EQ(responder.texts(), QStringList{kDenyWriteMessage});
    EXPECT_EQ(w->mode(), TfrmDossier::Mode::Browse);
}

// ---------------------------------------------------------------- on the sales screen

class SettingsTillTest : public TillTest {
protected:
    // Returns false when the sales screen fails to start, so the caller's ASSERT stops. Otherwise
    // it wires the settings menu to the screen.
    bool startTill()
    {
        if (!start())
            return false;
        WireSettings(*screen);
        return true;
    }
};

TEST_F(SettingsTillTest, NewParametersApplyAtOnceAndCancelChangesNothing)
{
    // Both articles have a second price (pv2) that differs from the first, so a switch of price
    // category shows up in the unit price.
    InsertArticle(db, {.id = 1,
                       .code = "1111",
                       .designation = "Lait",
                       .price = M("95"),
                       .vat = M("0"),
                       .purchase = Money(),
                       .stock = M("100"),
                       .pv2 = M("90")});
    InsertArticle(db, {.id = 2,
                       .code = "2222",
                       .designation = "Pain",
                       .price = M("50"),
                       .vat = M("0"),
                       .purchase = Money(),
                       .stock = M("100"),
                       .pv2 = M("40")});
    ASSERT_TRUE(startTill());
    auto *qte = child<MoneyEdit>("edQte");
    // Before any change, quantities have 4 decimals and the Escape button is hidden.
    EXPECT_EQ(qte->decimals(), 4);
    EXPECT_FALSE(child<QPushButton>("btnEchap")->isVisible());
    scan(QStringLiteral("1111"));
    EXPECT_EQ(screen->ticketModel().ticket().lines().at(0).unitPrice, M("95"));
    // The first cell's index and the total panel's style are kept so that later colour and relief
    // changes can be compared.
    const QModelIndex first = screen->ticketModel().index(0, 1);
    const QString flatTotal = child<QWidget>("pnlTot")->styleSheet();

    // Cancel: nothing changes
    WhenShown<TfrmParams>([](TfrmParams &w) {
        in<QComboBox>(w, "cmbCat")->setCurrentIndex(2);
        click(w, "btnAnnuler");
    });
    screen->menuAction(QStringLiteral("mnParams"))->trigger();
    EXPECT_EQ(screen->priceCategory(), 0);
    EXPECT_EQ(qte->decimals(), 4);
    EXPECT_EQ(child<QWidget>("pnlTot")->styleSheet(), flatTotal);
    // Cancel does not even create TILO.INI.
    EXPECT_FALSE(QFile::exists(ini.path()));

    // Six settings are changed at once, and each one must reach the running screen.
    WhenShown<TfrmParams>([](TfrmParams &w) {
        in<QComboBox>(w, "cmbCat")->setCurrentIndex(2);
        in<QLineEdit>(w, "edNbDecQte")->setText(QStringLiteral("2"));
        in<ColourCombo>(w, "cmbGridColor")->setColour(255);
        in<QCheckBox>(w, "chkTotRelief")->setChecked(true);
        in<QCheckBox>(w, "chkTactile")->setChecked(true);
        in<QLineEdit>(w, "edCodeCaisse")->setText(QStringLiteral("C5"));
        keepShot(w, "parametres.png");
        in<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
        keepShot(w, "parametres_etiquette.png");
        click(w, "btnOK");
    });
    screen->menuAction(QStringLiteral("mnParams"))->trigger();
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
    // Price category 2, two quantity decimals in both the edit and the model, and touch mode's
    // Escape button and blocked context menu all apply. The label shows C5, the total is styled
    // differently, row backgrounds use colour 255, and CAT_PRIX=2 is written.
    EXPECT_EQ(screen->priceCategory(), 2);
    EXPECT_EQ(qte->decimals(), 2);
    EXPECT_EQ(screen->ticketModel().quantityDecimals(), 2);
    EXPECT_TRUE(child<QPushButton>("btnEchap")->isVisible());
    EXPECT_EQ(screen->contextMenuPolicy(), Qt::PreventContextMenu);
    EXPECT_EQ(label("lCaisse"), QStringLiteral("C5"));
    EXPECT_NE(child<QWidget>("pnlTot")->styleSheet(), flatTotal); // the total in relief
    EXPECT_EQ(screen->ticketModel().data(first, Qt::BackgroundRole).value<QColor>(), FromTColor(255));
    EXPECT_TRUE(readFile(ini.path()).contains("CAT_PRIX=2"));

    // the next scan is priced from PV2
    scan(QStringLiteral("2222"));
    // The Pain line scanned after the switch sits at index 0 and is priced 40, its pv2 value. Its
    // quantity shows the new two decimals as "1.00".
    ASSERT_EQ(screen->ticketModel().ticket().lineCount(), 2);
    EXPECT_EQ(screen->ticketModel().ticket().lines().at(0).unitPrice, M("40"));
    EXPECT_EQ(screen->ticketModel().data(screen->ticketModel().index(0, 2), Qt::DisplayRole).toString(),
              QStringLiteral("1.00"));
}

TEST_F(SettingsTillTest, AFailedWriteIsNotStoredLaterByThePlacementOrTheClose)
{
    ASSERT_TRUE(startTill());
    // A folder at the ini path makes the write fail.
    ASSERT_TRUE(QDir().mkpath(ini.path())); // TILO.INI cannot be written
    WhenShown<TfrmParams>([this](TfrmParams &w) {
        in<QLineEdit>(w, "edCodeCaisse")->setText(QStringLiteral("C77"));
        in<QComboBox>(w, "cmbCat")->setCurrentIndex(3);
        click(w, "btnOK");
        // The failed OK leaves the window open and settings at C01 before Cancel closes it.
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(settings.idCaisse, QStringLiteral("C01"));
        click(w, "btnAnnuler");
    });
    screen->menuAction(QStringLiteral("mnParams"))->trigger();
    ASSERT_EQ(responder.messages().size(), 1u);
    EXPECT_TRUE(responder.texts()[0].startsWith(kParamsNotSaved));
    // After the window closes, the screen keeps category 0 and the till label C01.
    EXPECT_EQ(screen->priceCategory(), 0);
    EXPECT_EQ(label("lCaisse"), QStringLiteral("C01"));

    // The folder is removed so that later writes can succeed.
    ASSERT_TRUE(QDir(ini.path()).removeRecursively());
    // a window placement, then the close
    WhenShown<TfrmParams>([](TfrmParams &w) { click(w, "btnAnnuler"); });
    screen->menuAction(QStringLiteral("mnParams"))->trigger();
    // Saving the window placement writes the ini, and the values of the failed OK must not be in
    // it.
    SaveFormPlacement(*screen, ini);
    ASSERT_TRUE(ini.save());
    EXPECT_FALSE(readFile(ini.path()).contains("C77"));
    // Yes is queued for the question the close asks. The file written at close holds
    // USER_ID=MANAGER but neither C77 nor CAT_PRIX.
    responder.answer(mrYes);
    EXPECT_TRUE(screen->close());
    const QByteArray written = readFile(ini.path());
    EXPECT_TRUE(written.contains("USER_ID=MANAGER"));
    EXPECT_FALSE(written.contains("C77"));
    EXPECT_FALSE(written.contains("CAT_PRIX"));
}

TEST_F(SettingsTillTest, TheNextReceiptCarriesTheSavedShopIdentity)
{
    article(1, "1111", "Lait", "95");
    // With wilaya 9 the only one inserted, combo index 1 is BLIDA, because index 0 is the empty
    // entry.
    db.exec(QStringLiteral("INSERT INTO FWIL (ID_WIL, CODE, LIBELLE) VALUES (9, '09', 'BLIDA')"));
    ASSERT_TRUE(startTill());
    WhenShown<TfrmDossier>([](TfrmDossier &w) {
        click(w, "btnModifier");
        in<QComboBox>(w, "cmbWil")->setCurrentIndex(1);
        w.field(QStringLiteral("ACTIVITE"))->setText(QStringLiteral("Alimentation générale"));
        w.field(QStringLiteral("ADR"))->setText(QStringLiteral("12, rue des Oliviers"));
        w.field(QStringLiteral("VILLE"))->setText(QStringLiteral("Blida"));
        w.field(QStringLiteral("LIB1"))->setText(QStringLiteral("  Promo du mois"));
        w.field(QStringLiteral("LIB2"))->setText(QStringLiteral("Merci de votre visite"));
        w.field(QStringLiteral("TEL"))->setText(QStringLiteral("025 41 22 10"));
        w.field(QStringLiteral("TIMBRE"))->setText(QStringLiteral("TTC*0.01"));
        keepShot(w, "dossier.png");
        click(w, "btnValider");
        w.close();
    });
    screen->menuAction(QStringLiteral("mnInfosMagasin"))->trigger();
    // Right after the window closes, the screen's shop identity holds LIB1 trimmed, without a
    // restart.
    EXPECT_EQ(screen->shopIdentity().lib1, QStringLiteral("Promo du mois"));
    EXPECT_EQ(db.integer(QStringLiteral("SELECT ID_WIL FROM FDOS")), 9);

    // A sale is recorded and its receipt rendered with the screen's shop identity. Page 1 must
    // then carry LIB1 and the phone number.
    scan(QStringLiteral("1111"));
    SalePayment p;
    p.due = screen->ticketModel().ticket().total();
    SaleRecorder recorder(*dm, identity, clock, settings.idCaisse, LoyaltyRules{});
    const SaleOutcome out = recorder.RecordSale(SaleLinesOf(screen->ticketModel().ticket()), p);
    ASSERT_TRUE(out.recorded()) << out.message.toStdString();
    const auto recorded = ReadRecordedTicket(dm->connection(), out.idFact);
    ASSERT_TRUE(recorded);
    ReceiptContext context;
    context.shop = screen->shopIdentity();
    const ReportDocument doc =
        RenderReceipt(dm->connection(), ReceiptModel::Model1, ReceiptValuesOf(*recorded), context);
    const QStringList texts = doc.page(1).readingOrder();
    EXPECT_TRUE(texts.contains(QStringLiteral("Promo du mois"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.join(u' ').contains(QStringLiteral("025 41 22 10"))) << texts.join(u'|').toStdString();
}

TEST_F(SettingsTillTest, ABlankTillCodeAsksAndYesOpensTheParameters)
{
    IniFile blank;
    // An empty ID_CAISSE sets idCaisseBlank.
    blank.parse(QStringLiteral("[PARAM]\nID_CAISSE=\n"));
    settings.load(blank);
    ASSERT_TRUE(settings.idCaisseBlank);

    // Yes, then a code typed and saved
    responder.answer(mrYes);
    bool opened = false;
    WhenShown<TfrmParams>([&](TfrmParams &w) {
        opened = true;
        EXPECT_EQ(in<QLineEdit>(w, "edCodeCaisse")->text(), QString());
        in<QLineEdit>(w, "edCodeCaisse")->setText(QStringLiteral(" C3 "));
        click(w, "btnOK");
    });
    // AskTillCode returns true once a code is saved. " C3 " is stored trimmed, both in settings
    // and in the file.
    EXPECT_TRUE(AskTillCode(settings, ini, home.path()));
    EXPECT_TRUE(opened);
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Le code de cette caisse n'est pas encore attribué ! "
                                                            "Voulez-vous le saisir maintenant ?")});
    EXPECT_EQ(settings.idCaisse, QStringLiteral("C3"));
    EXPECT_TRUE(readFile(ini.path()).contains("ID_CAISSE=C3"));

    // Yes then Cancel, or No: the fallback code
    for (const bool yes : {true, false}) {
        settings.load(blank);
        responder.clear();
        responder.answer(yes ? mrYes : mrNo);
        if (yes)
            WhenShown<TfrmParams>([](TfrmParams &w) { click(w, "btnAnnuler"); });
        EXPECT_FALSE(AskTillCode(settings, ini, home.path()));
        EXPECT_EQ(settings.idCaisse, QStringLiteral("C01"));
    }
}
