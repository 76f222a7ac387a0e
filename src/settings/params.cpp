/*
 * Builds the parameters dialog on two tabs and moves values between its widgets and a
 * ParametersForm: fill() shows the form that ParametersShown derives from the live settings and
 * file, and form() reads the widgets back. On OK the form goes to CheckParameters against the live
 * settings. A refusal shows its message and focuses the field named by its objectName; an
 * acceptance goes to ParametersStore::save, and the dialog closes as accepted only when that write
 * succeeded. Widget object names are what check.focus refers to, so renaming a widget breaks that
 * focusing. Enter walks through the fields rather than closing the dialog.
 */
#include "settings/params.h"

#include "global/messages.h"
#include "platform/external_programs.h"
#include "settings/colour_combo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same pointer with its own type, so creating, naming and
// assigning a widget fit in one expression. These names are what ParametersCheck::focus is matched
// against.
template <class W> W *named(W *w, const char16_t *name)
{
    w->setObjectName(QString::fromUtf16(name));
    return w;
}

// Items are added in the given order, so an item's index is the value ParametersForm stores for
// that list; for example, cmbLangue index 1 is FRANCAIS.
QComboBox *list(QWidget *parent, const char16_t *name, std::initializer_list<const char16_t *> items)
{
    auto *c = named(new QComboBox(parent), name);
    for (const char16_t *i : items)
        c->addItem(QString::fromUtf16(i));
    return c;
}

QCheckBox *check(QWidget *parent, const char16_t *name, const char16_t *caption)
{
    return named(new QCheckBox(QString::fromUtf16(caption), parent), name);
}

// A field followed by its unit.
QWidget *withUnit(QWidget *field, QLabel *unit)
{
    // The box takes the field's current parent, so the field must already have one (each page
    // widget here). The field and its unit label are then moved into the box, including a label
    // created without a parent.
    auto *box = new QWidget(field->parentWidget());
    auto *row = new QHBoxLayout(box);
    // Zero margins keep the boxed field lined up with the unboxed fields of the form, and the
    // stretch keeps field and unit together at the left.
    row->setContentsMargins(0, 0, 0, 0);
    field->setParent(box);
    unit->setParent(box);
    row->addWidget(field);
    row->addWidget(unit);
    row->addStretch();
    return box;
}

} // namespace

TfrmParams::TfrmParams(TiloSettings &settings, IniFile &ini, QString programFolder, QWidget *parent)
    : QDialog(parent), store_(settings, ini), programFolder_(std::move(programFolder))
{
    setObjectName(QStringLiteral("frmParams"));
    setWindowTitle(QStringLiteral("Paramétres"));
    // The widgets must exist before fill() writes to them.
    buildUi();
    // ParametersShown supplies the window's own defaults where the file lacks the key, such as 5
    // seconds for DUREE.
    fill(ParametersShown(settings, ini));
}

void TfrmParams::buildUi()
{
    auto *root = new QVBoxLayout(this);
    pages_ = named(new QTabWidget(this), u"PageControl1");
    root->addWidget(pages_);

    // page "Paramètres": the till, printing, colours, touch screen
    auto *page1 = named(new QWidget(pages_), u"tsParams");
    auto *form1 = new QFormLayout(page1);
    edCodeCaisse = named(new QLineEdit(page1), u"edCodeCaisse");
    // Uses the same limit as the checks, so the field cannot take more than kMaxCodeCaisse (4)
    // characters.
    edCodeCaisse->setMaxLength(kMaxCodeCaisse);
    edCodeCaisse->setMaximumWidth(80);
    form1->addRow(QStringLiteral("Code caisse :"), edCodeCaisse);
    edNbDecQte = named(new QLineEdit(page1), u"edNbDecQte");
    // One character only.
    edNbDecQte->setMaxLength(1);
    edNbDecQte->setMaximumWidth(40);
    form1->addRow(QStringLiteral("Nbre de décimales : "), edNbDecQte);
    cmbLangue = list(page1, u"cmbLangue", {u"ANGLAIS", u"FRANCAIS"});
    form1->addRow(QStringLiteral("Langue des lecteurs code barres :  "), cmbLangue);
    cmbPrintTicket = list(page1, u"cmbPrintTicket", {u"Toujours imprimer", u"A la demande", u"Ne jamais imprimer"});
    form1->addRow(QStringLiteral("Impression du ticket : "), cmbPrintTicket);
    cmbTypeTicket = list(page1, u"cmbTypeTicket", {u"80 mm Modèle 1", u"80 mm Modèle 2", u"58 mm"});
    form1->addRow(QStringLiteral("Type de ticket : "), cmbTypeTicket);
    // Index 0 is the empty item, meaning no price category; fill() can also set -1, which leaves
    // nothing selected.
    cmbCat =
        list(page1, u"cmbCat", {u"", u"Prix de vente 1", u"Prix de vente 2", u"Prix de vente 3", u"Prix de vente 4"});
    form1->addRow(QStringLiteral("Catégorie de prix :"), cmbCat);
    edPrefCodeB = named(new QLineEdit(page1), u"edPrefCodeB");
    edPrefCodeB->setMaxLength(kMaxPrefCodeB);
    edPrefCodeB->setMaximumWidth(80);
    form1->addRow(QStringLiteral("Préfixe code barre :"), edPrefCodeB);
    cmbGridColor = named(new ColourCombo(page1), u"cmbGridColor");
    form1->addRow(QStringLiteral("Couleur arrière plan :"), cmbGridColor);
    cmbSelectColor = named(new ColourCombo(page1), u"cmbSelectColor");
    form1->addRow(QStringLiteral("Couleur du seléctionné :"), cmbSelectColor);
    edDuree = named(new QSpinBox(page1), u"edDuree");
    // The spin box keeps the value between kMinDuree and kMaxDuree, the same bounds the check
    // applies.
    edDuree->setRange(kMinDuree, kMaxDuree);
    form1->addRow(QStringLiteral("Fermer l'écran de règlement au bout de : "),
                  withUnit(edDuree, new QLabel(QStringLiteral("Sec"))));
    chkTactile = check(page1, u"chkTactile", u"Ecran tactile");
    form1->addRow(chkTactile);
    edTpsAppui = named(new QSpinBox(page1), u"edTpsAppui");
    edTpsAppui->setRange(kMinTempsAppui, kMaxTempsAppui);
    // Moves in steps of 50 ms within the 200 to 2000 range.
    edTpsAppui->setSingleStep(50);
    // The label and its unit are kept as members so updateEnabling() can grey them out together
    // with the spin box.
    lTpsAppui = named(new QLabel(QStringLiteral("Temps d'appui pour insérer un article : "), page1), u"lTpsAppui");
    lTpsAppuiUnit = named(new QLabel(QStringLiteral("ms")), u"lTpsAppuiUnit");
    form1->addRow(lTpsAppui, withUnit(edTpsAppui, lTpsAppuiUnit));
    chkTotRelief = check(page1, u"chkTotRelief", u"Ecrire le Total en relief");
    form1->addRow(chkTotRelief);
    chkPrintToScreen = check(page1, u"chkPrintToScreen", u"Imprimer d'abord à l'écran");
    form1->addRow(chkPrintToScreen);
    chkHideTaskBar = check(page1, u"chkHideTaskBar", u"Cacher la barre des taches");
    form1->addRow(chkHideTaskBar);
    chkHideTaskButton = check(page1, u"chkHideTaskButton", u"Cacher le bouton du menu Démarrer");
    form1->addRow(chkHideTaskButton);
    pages_->addTab(page1, QStringLiteral("Paramètres"));

    // page "Etiquette code à barre": label size, label and receipt options
    auto *page2 = named(new QWidget(pages_), u"tsEtiquette");
    auto *form2 = new QFormLayout(page2);
    edEtiqWidth = named(new QLineEdit(page2), u"edEtiqWidth");
    edEtiqWidth->setMaxLength(6);
    edEtiqWidth->setMaximumWidth(80);
    form2->addRow(QStringLiteral("Longueur : "), withUnit(edEtiqWidth, new QLabel(QStringLiteral("mm"))));
    edEtiqHeight = named(new QLineEdit(page2), u"edEtiqHeight");
    edEtiqHeight->setMaxLength(6);
    edEtiqHeight->setMaximumWidth(80);
    form2->addRow(QStringLiteral("Hauteur : "), withUnit(edEtiqHeight, new QLabel(QStringLiteral("mm"))));
    chkPrintPU = check(page2, u"chkPrintPU", u"Inclure le prix dans le code barre");
    form2->addRow(chkPrintPU);
    chkPrintDesig = check(page2, u"chkPrintDesig", u"Inclure la désignation dans le code barre");
    form2->addRow(chkPrintDesig);
    chkPrintPV = check(page2, u"chkPrintPV", u"Imprimer le prix unitaire sur le ticket de caisse");
    form2->addRow(chkPrintPV);
    chkLineReturn = check(page2, u"chkLineReturn", u"Retour à la ligne si désignation longue");
    form2->addRow(chkLineReturn);
    pages_->addTab(page2, QStringLiteral("Etiquette code à barre"));

    auto *buttons = new QHBoxLayout;
    auto *btnClavier = named(new QPushButton(QStringLiteral("Clavier"), this), u"btnClavier");
    // Visibility follows the live touch-screen setting as it stands when the window is built;
    // ticking chkTactile in this window does not change it.
    btnClavier->setVisible(store_.live().tactile);
    connect(btnClavier, &QPushButton::clicked, this,
            [this] { StartOnScreenKeyboard(programFolder_, store_.live().oskProgram); });
    buttons->addWidget(btnClavier);
    buttons->addStretch();
    auto *btnOK = named(new QPushButton(QStringLiteral("OK"), this), u"btnOK");
    auto *btnAnnuler = named(new QPushButton(QStringLiteral("Annuler"), this), u"btnAnnuler");
    // With no auto-default button, Enter is left to keyPressEvent instead of pressing OK from a
    // text field.
    for (QPushButton *b : {btnClavier, btnOK, btnAnnuler})
        b->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmParams::btnOKClick);
    // Cancelling writes nothing, so the live settings and the file stay as they were.
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAnnuler);
    root->addLayout(buttons);

    // Enabling follows these two boxes each time they are ticked or unticked.
    connect(chkTactile, &QCheckBox::toggled, this, &TfrmParams::updateEnabling);
    connect(chkHideTaskBar, &QCheckBox::toggled, this, &TfrmParams::updateEnabling);
}

void TfrmParams::fill(const ParametersForm &f)
{
    edCodeCaisse->setText(f.codeCaisse);
    // The port is not shown; it is kept here so form() hands it back unchanged.
    idPort_ = f.idPort;
    edNbDecQte->setText(f.nbDecQte);
    cmbLangue->setCurrentIndex(f.langue);
    cmbPrintTicket->setCurrentIndex(f.printTicket);
    cmbTypeTicket->setCurrentIndex(f.typeTicket);
    // A value of -1 clears the selection, which CheckParameters turns into the empty category.
    cmbCat->setCurrentIndex(f.catPrix);
    edPrefCodeB->setText(f.prefCodeB);
    cmbGridColor->setColour(f.gridColor);
    cmbSelectColor->setColour(f.selectColor);
    edDuree->setValue(f.duree);
    edTpsAppui->setValue(f.tempsAppui);
    chkTactile->setChecked(f.tactile);
    chkTotRelief->setChecked(f.totalRelief);
    chkPrintToScreen->setChecked(f.printToScreen);
    edEtiqWidth->setText(f.etiqWidth);
    edEtiqHeight->setText(f.etiqHeight);
    chkPrintPU->setChecked(f.printPu);
    chkPrintDesig->setChecked(f.printDesig);
    chkPrintPV->setChecked(f.printPv);
    chkLineReturn->setChecked(f.lineReturn);
    chkHideTaskBar->setChecked(f.hideTaskBar);
    chkHideTaskButton->setChecked(f.hideTaskButton);
    // setChecked emits toggled only when the state changes, so without this call, values equal to
    // the boxes' initial unticked state would leave the enabling unset.
    updateEnabling();
}

ParametersForm TfrmParams::form() const
{
    ParametersForm f;
    f.codeCaisse = edCodeCaisse->text();
    f.idPort = idPort_;
    f.nbDecQte = edNbDecQte->text();
    f.langue = cmbLangue->currentIndex();
    f.printTicket = cmbPrintTicket->currentIndex();
    f.typeTicket = cmbTypeTicket->currentIndex();
    f.catPrix = cmbCat->currentIndex();
    f.prefCodeB = edPrefCodeB->text();
    f.gridColor = cmbGridColor->colour();
    f.selectColor = cmbSelectColor->colour();
    f.duree = edDuree->value();
    f.tempsAppui = edTpsAppui->value();
    f.tactile = chkTactile->isChecked();
    f.totalRelief = chkTotRelief->isChecked();
    f.printToScreen = chkPrintToScreen->isChecked();
    f.etiqWidth = edEtiqWidth->text();
    f.etiqHeight = edEtiqHeight->text();
    f.printPu = chkPrintPU->isChecked();
    f.printDesig = chkPrintDesig->isChecked();
    f.printPv = chkPrintPV->isChecked();
    f.lineReturn = chkLineReturn->isChecked();
    f.hideTaskBar = chkHideTaskBar->isChecked();
    f.hideTaskButton = chkHideTaskButton->isChecked();
    return f;
}

void TfrmParams::updateEnabling()
{
    // The start-button box is unavailable while the task bar is hidden, and the press time with
    // its two labels is available only with a touch screen.
    chkHideTaskButton->setEnabled(!chkHideTaskBar->isChecked());
    for (QWidget *w :
         {static_cast<QWidget *>(lTpsAppui), static_cast<QWidget *>(edTpsAppui), static_cast<QWidget *>(lTpsAppuiUnit)})
        w->setEnabled(chkTactile->isChecked());
}

void TfrmParams::btnOKClick()
{
    // Checked against the live settings, because the accepted settings are those with every edited
    // key replaced.
    const ParametersCheck check = CheckParameters(form(), store_.live());
    if (!check.accepted()) {
        ShowMessageWindow(check.message, check.kind, mbOKOnly);
        if (auto *w = findChild<QWidget *>(check.focus)) {
            // Tab 1 holds the label fields, and any widget outside it is on tab 0. A focus name
            // that matches no widget leaves only the message.
            pages_->setCurrentIndex(pages_->widget(1)->isAncestorOf(w) ? 1 : 0);
            w->setFocus();
        }
        return;
    }
    QString error;
    if (!store_.save(check.settings, &error)) {
        // what was typed stays, for another try once the file can be written
        ShowMessageWindow(kParamsNotSaved + error, mkError, mbOKOnly);
        return;
    }
    // Reached only after the file was written and the settings made live, so RunParams returns
    // true in that case alone.
    accept();
}

void TfrmParams::keyPressEvent(QKeyEvent *e)
{
    // Only Return or Enter with no modifier is taken; with Shift or Ctrl the key goes on to
    // QDialog.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        // Enter moves to the next field; on a button it presses it
        if (auto *b = qobject_cast<QPushButton *>(focusWidget()))
            b->click();
        else
            focusNextChild();
        // Not passed on, so QDialog never treats Enter as accepting the dialog.
        return;
    }
    QDialog::keyPressEvent(e);
}

bool RunParams(TiloSettings &settings, IniFile &ini, const QString &programFolder, QWidget *parent)
{
    // Modal; the window lives on the stack and is destroyed when this returns.
    TfrmParams w(settings, ini, programFolder, parent);
    return w.exec() == QDialog::Accepted;
}
