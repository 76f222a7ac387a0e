/*
 * A modal window for viewing and editing the shop's single record through ShopFile. It opens in
 * Browse mode with the fields disabled. Modifier switches to Modify, Enregistrer writes the typed
 * values through ShopFile::save, and Annuler reloads the stored record. Each button has a matching
 * popup-menu action, and both run the same handler inside GuardDb on the database connection. The
 * record, the wilaya list and the write right are read on the first show, not in the constructor,
 * and ShopFields() drives both building the editors and copying values in and out.
 */
#include "settings/dossier.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/window_helpers.h"
#include "platform/external_programs.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One entry per command: object names for the button and the menu action, a shared caption,
// tooltip, icon and handler. A null handler means closing the window.
struct DossierCommand {
    const char16_t *button;
    const char16_t *action;
    const char16_t *caption;
    const char16_t *hint;
    QStyle::StandardPixmap icon;
    void (TfrmDossier::*run)();
};

// These three lines go into the ticket group box instead of the main grid.
bool isFreeLine(const ShopField &f)
{
    return f.member == &ShopRecord::lib1 || f.member == &ShopRecord::lib2 || f.member == &ShopRecord::lib3;
}

} // namespace

TfrmDossier::TfrmDossier(DossierServices services, QWidget *parent)
    : QDialog(parent), s_(std::move(services)), file_(s_.dm, s_.identity)
{
    setObjectName(QStringLiteral("frmDossier"));
    setWindowTitle(QStringLiteral("Dossier"));
    buildUi();
    setMode(Mode::Browse);
}

void TfrmDossier::buildUi()
{
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("PopupMenu1"));
    // Used by the null-handler command, which closes the window without going through GuardDb.
    auto close = [](TfrmDossier *w) { w->close(); };
    const DossierCommand commands[] = {
        {u"btnModifier", u"mnModifier", u"Modifier", u"Modifier les informations", QStyle::SP_FileDialogContentsView,
         &TfrmDossier::btnModifierClick},
        {u"btnValider", u"mnEnregistrer", u"Enregistrer", u"Valider les informations", QStyle::SP_DialogSaveButton,
         &TfrmDossier::btnValiderClick},
        {u"btnAnnuler", u"mnAnnuler", u"Annuler", u"Annuler les modifications", QStyle::SP_DialogCancelButton,
         &TfrmDossier::btnAnnulerClick},
        {u"btnFermer", u"mnFermer", u"Fermer", u"Fermer cet écran", QStyle::SP_DialogCloseButton, nullptr},
    };
    for (const DossierCommand &c : commands) {
        auto *b = new QPushButton(style()->standardIcon(c.icon), QString::fromUtf16(c.caption), this);
        b->setObjectName(QString::fromUtf16(c.button));
        b->setToolTip(QString::fromUtf16(c.hint));
        b->setAutoDefault(false);
        bar->addWidget(b);
        buttons_.insert(b->objectName(), b);
        QAction *a = menu_->addAction(b->icon(), QString::fromUtf16(c.caption));
        a->setObjectName(QString::fromUtf16(c.action));
        // c is captured by value because commands is local to buildUi, while the lambda runs
        // later, on clicks.
        auto run = [this, c, close] {
            if (!c.run)
                close(this);
            else
                GuardDb(s_.dm.connection(), [&] { (this->*c.run)(); });
        };
        connect(b, &QPushButton::clicked, this, run);
        connect(a, &QAction::triggered, this, run);
    }
    auto *btnMenu = new QPushButton(QStringLiteral("Menu"), this);
    btnMenu->setObjectName(QStringLiteral("btnMenu"));
    btnMenu->setToolTip(QStringLiteral("Menu..."));
    btnMenu->setAutoDefault(false);
    // The menu pops up just below the Menu button.
    connect(btnMenu, &QPushButton::clicked, this,
            [this, btnMenu] { menu_->popup(btnMenu->mapToGlobal(QPoint(0, btnMenu->height()))); });
    bar->addWidget(btnMenu);
    auto *btnClavier = new QPushButton(QStringLiteral("Clavier"), this);
    btnClavier->setObjectName(QStringLiteral("btnClavier"));
    btnClavier->setAutoDefault(false);
    // The on-screen keyboard button is shown only in tactile mode.
    btnClavier->setVisible(s_.tactile);
    connect(btnClavier, &QPushButton::clicked, this,
            [this] { StartOnScreenKeyboard(s_.programFolder, s_.oskProgram); });
    bar->addWidget(btnClavier);
    bar->addStretch();
    root->addLayout(bar);

    pnlFields_ = new QWidget(this);
    pnlFields_->setObjectName(QStringLiteral("pnlFields"));
    auto *grid = new QGridLayout(pnlFields_);
    auto *ticket = new QGroupBox(QStringLiteral("Ticket de caisse : "), pnlFields_);
    ticket->setObjectName(QStringLiteral("gbTicket"));
    auto *ticketGrid = new QGridLayout(ticket);
    // identity and contact on the left, fiscal identifiers and the stamp duty on the right
    int leftRow = 0, rightRow = 0, ticketRow = 0;
    auto label = [](const QString &caption, QWidget *parent) {
        auto *l = new QLabel(caption, parent);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // Editors are created in ShopFields() order. The left and right columns each have their own
    // row counter, so they fill independently.
    for (const ShopField &f : ShopFields()) {
        const bool free = isFreeLine(f);
        QWidget *parent = free ? static_cast<QWidget *>(ticket) : pnlFields_;
        auto *e = new QLineEdit(parent);
        e->setObjectName(QString::fromUtf16(f.objectName));
        e->setMaxLength(f.maxLength);
        // fields_ is keyed by column name; fill, typed and the click handlers all find editors
        // through it.
        fields_.insert(QString::fromUtf16(f.column), e);
        const QString caption = QString::fromUtf16(f.caption);
        if (free) {
            ticketGrid->addWidget(label(caption, ticket), ticketRow, 0);
            ticketGrid->addWidget(e, ticketRow++, 1);
            continue;
        }
        const bool right = f.member == &ShopRecord::rc || f.member == &ShopRecord::mf || f.member == &ShopRecord::rib ||
                           f.member == &ShopRecord::ai || f.member == &ShopRecord::nis ||
                           f.member == &ShopRecord::timbre;
        int &row = right ? rightRow : leftRow;
        const int column = right ? 2 : 0;
        grid->addWidget(label(caption, pnlFields_), row, column);
        grid->addWidget(e, row++, column + 1);
        // The wilaya combo takes the left-column row just under the town field. Its items are
        // added later, in showEvent.
        if (f.member == &ShopRecord::ville) {
            cmbWil = new QComboBox(pnlFields_);
            cmbWil->setObjectName(QStringLiteral("cmbWil"));
            grid->addWidget(label(QStringLiteral("Wilaya : "), pnlFields_), row, 0);
            grid->addWidget(cmbWil, row++, 1);
        }
        // The stamp formula gets forced capitals and a help text spanning four rows of the right
        // column. The row counter skips those four rows so that no later field overlaps the help.
        if (f.member == &ShopRecord::timbre) {
            ForceCapitals(*e);
            auto *help = new QLabel(pnlFields_);
            help->setObjectName(QStringLiteral("lFormuleAide"));
            help->setWordWrap(true);
            help->setText(QStringLiteral("<b>Formule de Calcul du Timbre</b><br>") +
                          QStringLiteral("Tapez la formule de calcul du timbre en utilisant les arguments suivants :   "
                                         "<br>") +
                          QStringLiteral("TTC, HT, TVA, +, -, *, / et les chiffres de 0 à 9<br>") +
                          QStringLiteral("Ordre d'exécution des opérateurs : (), *, /, +, -"));
            grid->addWidget(help, row, 2, 4, 2, Qt::AlignTop);
            row += 4;
        }
    }
    // The ticket box goes below whichever column is longer and spans all four grid columns.
    const int row = std::max(leftRow, rightRow);
    grid->addWidget(ticket, row, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    root->addWidget(pnlFields_, 1);
    resize(900, 520);
}

QAction *TfrmDossier::menuAction(const QString &name) const
{
    return menu_->findChild<QAction *>(name);
}

void TfrmDossier::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // opened_ makes the loading happen on the first show only; later shows keep what is on screen.
    if (opened_)
        return;
    opened_ = true;
    GuardDb(s_.dm.connection(), [this] {
        file_.readWriteRight();
        cmbWil->clear();
        // An empty first item with data -1 means no wilaya; typed also gives -1 when nothing is
        // selected.
        cmbWil->addItem(QString(), -1);
        for (const Wilaya &w : file_.wilayas())
            cmbWil->addItem(w.shown, w.id);
        reload();
    });
}

void TfrmDossier::reload()
{
    // With no stored row, the fields are filled from an empty ShopRecord and hasRow_ stays false,
    // which keeps Modifier disabled.
    const std::optional<ShopRecord> r = file_.load();
    hasRow_ = r.has_value();
    fill(r.value_or(ShopRecord{}));
    setMode(Mode::Browse);
}

void TfrmDossier::fill(const ShopRecord &r)
{
    for (const ShopField &f : ShopFields())
        fields_.value(QString::fromUtf16(f.column))->setText(r.*f.member);
    int index = cmbWil->findData(r.idWil);
    if (index < 0) {
        // a wilaya missing from the list keeps its number, shown as it is
        cmbWil->addItem(QString::number(r.idWil), r.idWil);
        index = cmbWil->count() - 1;
    }
    cmbWil->setCurrentIndex(index);
}

ShopRecord TfrmDossier::typed() const
{
    ShopRecord r;
    for (const ShopField &f : ShopFields())
        r.*f.member = fields_.value(QString::fromUtf16(f.column))->text();
    r.idWil = cmbWil->currentIndex() < 0 ? -1 : cmbWil->currentData().toInt();
    return r;
}

void TfrmDossier::setMode(Mode m)
{
    mode_ = m;
    const bool browsing = m == Mode::Browse;
    // Buttons and their menu actions are enabled together. Modifier is enabled only when browsing
    // an existing row; Valider and Annuler only while modifying. Buttons are found under "btn"
    // plus the name.
    const std::pair<const char16_t *, bool> states[] = {
        {u"Modifier", browsing && hasRow_}, {u"Valider", !browsing}, {u"Annuler", !browsing}};
    for (const auto &[name, on] : states)
        buttons_.value(QStringLiteral("btn") + QString::fromUtf16(name))->setEnabled(on);
    menuAction(QStringLiteral("mnModifier"))->setEnabled(browsing && hasRow_);
    menuAction(QStringLiteral("mnEnregistrer"))->setEnabled(!browsing);
    menuAction(QStringLiteral("mnAnnuler"))->setEnabled(!browsing);
    pnlFields_->setEnabled(!browsing);
    ColourPanelEditors(*pnlFields_, !browsing);
}

void TfrmDossier::btnModifierClick()
{
    // The write-right check comes before the mode test, so it runs on every click.
    file_.requireWrite();
    if (mode_ != Mode::Browse || !hasRow_)
        return;
    setMode(Mode::Modify);
    fields_.value(QStringLiteral("ACTIVITE"))->setFocus();
}

void TfrmDossier::btnAnnulerClick()
{
    // Cancelling only makes sense while modifying; reload then returns the window to Browse with
    // the stored values.
    if (mode_ != Mode::Modify)
        return;
    reload();
}

void TfrmDossier::btnValiderClick()
{
    file_.requireWrite();
    if (mode_ != Mode::Modify)
        return;
    ShopRecord r = typed();
    const ShopFile::Outcome outcome = file_.save(r);
    // the formula field shows what is checked and stored
    fields_.value(QStringLiteral("TIMBRE"))->setText(r.timbre);
    // Saved sets saved_ for RunDossier and reloads, which returns to Browse. Refused stays in
    // Modify mode with the focus on the formula.
    switch (outcome) {
    case ShopFile::Outcome::Saved:
        saved_ = true;
        reload();
        break;
    case ShopFile::Outcome::Refused:
        fields_.value(QStringLiteral("TIMBRE"))->setFocus();
        break;
    case ShopFile::Outcome::Failed:
        // nothing was written: the typing stays, for another try
        break;
    }
}

void TfrmDossier::keyPressEvent(QKeyEvent *e)
{
    // Enter with no modifier clicks the focused button or moves the focus to the next editor, so
    // it never reaches QDialog's default-button handling. Keys with modifiers go to QDialog.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        if (auto *b = qobject_cast<QPushButton *>(focusWidget()))
            b->click();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool RunDossier(const DossierServices &services, QWidget *parent)
{
    // The window lives on the stack: exec blocks until it closes, and saved() is read before the
    // window is destroyed.
    TfrmDossier w(services, parent);
    w.exec();
    return w.saved();
}
