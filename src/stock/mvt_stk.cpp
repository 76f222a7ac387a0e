/*
 * Shows one stock movement at a time from the ordered list of movement numbers that StockMovements
 * returns, and lets the vendor step through them, add, change or delete them. buildUi builds the
 * toolbar, the form and the context menu, and routes each handler through guarded so that GuardDb
 * wraps its database work. loadIds fetches the numbers and sets index_. showCurrent reads that
 * movement into current_ and the fields, and setMode then enables the buttons and fields for
 * Browse, Insert or Modify. Every change ends in save, which checks the input before insert or
 * update and then reloads the list on the saved number.
 */
#include "stock/mvt_stk.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/messages.h"
#include "global/money_edit.h"
#include "global/settings.h"
#include "platform/external_programs.h"
#include "platform/server_clock.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// autoDefault is off, so pressing Enter in a field does not click whichever toolbar button last
// had focus.
QPushButton *toolButton(QWidget *parent, const QString &name, const QString &hint, QStyle::StandardPixmap icon,
                        const QString &caption = {})
{
    auto *b = new QPushButton(parent->style()->standardIcon(icon), caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

// Tries the zero-padded form first, then the one-digit day and month form. A blank or partly typed
// field fails both and gives nothing.
std::optional<QDate> dateOfField(const QString &text)
{
    for (const QString &format : {u"dd/MM/yyyy"_s, u"d/M/yyyy"_s})
        if (const QDate d = QDate::fromString(text.trimmed(), format); d.isValid())
            return d;
    return std::nullopt;
}

} // namespace

// buildUi must run before loadIds because showCurrent writes into the widgets. setMode comes last
// because it reads current_ and index_. The working year is the server clock's year, the same one
// shown in the status bar.
TfrmMvtStk::TfrmMvtStk(StockServices &services, int idMvt, QWidget *parent)
    : QDialog(parent), s_(services), movements_(services.dm, services.identity, services.clock.today().year())
{
    setObjectName(u"frmMvtStk"_s);
    setWindowTitle(u"Régularisation des Stocks"_s);
    buildUi();
    guarded([&] { loadIds(idMvt); });
    setMode(Mode::Browse);
}

TfrmMvtStk::~TfrmMvtStk() = default;

void TfrmMvtStk::buildUi()
{
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btnPrior_ = toolButton(this, u"btnPrior"_s, u"Précédent"_s, QStyle::SP_ArrowLeft);
    btnNext_ = toolButton(this, u"btnNext"_s, u"Suivant"_s, QStyle::SP_ArrowRight);
    btnAdd_ = toolButton(this, u"btnAdd"_s, u"Ajouter un nouveau versement"_s, QStyle::SP_FileIcon);
    btnModif_ = toolButton(this, u"btnModif"_s, u"Modifier les informations"_s, QStyle::SP_FileDialogContentsView);
    btnDelete_ = toolButton(this, u"btnDelete"_s, u"Supprimer le versement"_s, QStyle::SP_TrashIcon);
    btnPost_ = toolButton(this, u"btnPost"_s, u"Valider les informations"_s, QStyle::SP_DialogApplyButton);
    btnCancel_ = toolButton(this, u"btnCancel"_s, u"Annuler les modifications"_s, QStyle::SP_DialogCancelButton);
    btnKeyboard_ = toolButton(this, u"btnKeyboard"_s, u"Clavier"_s, QStyle::SP_ComputerIcon, u"Clavier"_s);
    btnClose_ = toolButton(this, u"btnClose"_s, u"Fermer"_s, QStyle::SP_DialogCloseButton, u"Fermer"_s);
    for (QPushButton *b : {btnPrior_, btnNext_, btnAdd_, btnModif_, btnDelete_, btnPost_, btnCancel_})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(btnKeyboard_);
    bar->addWidget(btnClose_);
    root->addLayout(bar);
    // The on-screen keyboard button is shown only when settings.tactile is set.
    btnKeyboard_->setVisible(s_.settings.tactile);

    auto *form = new QFormLayout;
    auto *artRow = new QHBoxLayout;
    edIdArt_ = new QLineEdit(this);
    edIdArt_->setObjectName(u"edIdArt"_s);
    // The article number is for display only. It changes only through the picker, which setMode
    // enables in Insert mode alone.
    edIdArt_->setReadOnly(true);
    edIdArt_->setMaximumWidth(80);
    btnGetArt_ = toolButton(this, u"btnGetArt"_s, u"Choisir l'article"_s, QStyle::SP_FileDialogListView, u"..."_s);
    lArt_ = new QLabel(this);
    lArt_->setObjectName(u"lArt"_s);
    artRow->addWidget(edIdArt_);
    artRow->addWidget(btnGetArt_);
    artRow->addWidget(lArt_, 1);
    form->addRow(u"Article : "_s, artRow);
    auto *dateRow = new QHBoxLayout;
    edDate_ = new QLineEdit(this);
    edDate_->setObjectName(u"edDate"_s);
    // The mask only forces digits into the DD/MM/YYYY slots. The day and month ranges are still
    // checked by check and dateOfField.
    edDate_->setInputMask(u"99/99/9999"_s);
    edDate_->setMaximumWidth(110);
    btnDate_ = toolButton(this, u"btnDate"_s, u"Calendrier"_s, QStyle::SP_FileDialogDetailedView, u"..."_s);
    dateRow->addWidget(edDate_);
    dateRow->addWidget(btnDate_);
    dateRow->addStretch();
    form->addRow(u"Date : "_s, dateRow);
    edQte_ = new MoneyEdit(this, 4);
    edQte_->setObjectName(u"edQte"_s);
    edQte_->setMaximumWidth(160);
    form->addRow(u"Quantité : "_s, edQte_);
    edLibelle_ = new QLineEdit(this);
    edLibelle_->setObjectName(u"edLibelle"_s);
    // Typing is limited to kMovementReasonLength characters, the width of MVT_STK.LIBELLE.
    edLibelle_->setMaxLength(kMovementReasonLength);
    form->addRow(u"Motif : "_s, edLibelle_);
    root->addLayout(form);

    auto *status = new QStatusBar(this);
    status->setObjectName(u"StatusBar1"_s);
    status->setSizeGripEnabled(false);
    status->addWidget(new QLabel(s_.dm.connection().params().user, status));
    status->addWidget(new QLabel(QString::number(s_.clock.today().year()), status));
    root->addWidget(status);

    menu_ = new QMenu(this);
    menu_->setObjectName(u"PopupMenu1"_s);
    // Each entry clicks its button, so the menu shares the button's guarded handler. The order
    // must match the buttons array in the popup lambda, which pairs actions and buttons by index.
    const std::pair<QString, QPushButton *> entries[] = {{u"Nouveau"_s, btnAdd_},      {u"Modifier"_s, btnModif_},
                                                         {u"Supprimer"_s, btnDelete_}, {u"Enregistrer"_s, btnPost_},
                                                         {u"Annuler"_s, btnCancel_},   {u"Quitter"_s, btnClose_}};
    for (const auto &[caption, b] : entries) {
        QAction *a = menu_->addAction(caption);
        QPushButton *button = b;
        connect(a, &QAction::triggered, button, &QPushButton::click);
    }
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Each action takes its button's enabled state just before the popup, so the menu offers only
    // what the toolbar allows at that moment.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QList<QAction *> actions = menu_->actions();
        const QPushButton *buttons[] = {btnAdd_, btnModif_, btnDelete_, btnPost_, btnCancel_, btnClose_};
        for (int i = 0; i < actions.size(); ++i)
            actions[i]->setEnabled(buttons[i]->isEnabled());
        menu_->popup(mapToGlobal(at));
    });

    // Only the wired handlers run inside guarded; btnClose_ and btnKeyboard_ are connected without
    // it.
    auto wire = [this](QPushButton *b, void (TfrmMvtStk::*slot)()) {
        connect(b, &QPushButton::clicked, this, [this, slot] { guarded([&] { (this->*slot)(); }); });
    };
    wire(btnPrior_, &TfrmMvtStk::btnPriorClick);
    wire(btnNext_, &TfrmMvtStk::btnNextClick);
    wire(btnAdd_, &TfrmMvtStk::btnAddClick);
    wire(btnModif_, &TfrmMvtStk::btnModifClick);
    wire(btnDelete_, &TfrmMvtStk::btnDeleteClick);
    wire(btnPost_, &TfrmMvtStk::btnPostClick);
    wire(btnCancel_, &TfrmMvtStk::btnCancelClick);
    wire(btnGetArt_, &TfrmMvtStk::btnGetArtClick);
    wire(btnDate_, &TfrmMvtStk::btnDateClick);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::close);
    connect(btnKeyboard_, &QPushButton::clicked, this,
            [this] { StartOnScreenKeyboard(s_.programFolder, s_.settings.oskProgram); });
    resize(620, 240);
}

void TfrmMvtStk::guarded(const std::function<void()> &body)
{
    GuardDb(s_.dm.connection(), body);
}

// When positionOn is not in the list, the first movement is selected, or -1 when the list is
// empty. Example: with ids {3, 7, 9}, positionOn 7 gives index 1 and positionOn -1 gives index 0.
void TfrmMvtStk::loadIds(int positionOn)
{
    ids_ = movements_.ids();
    index_ = ids_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i] == positionOn)
            index_ = int(i);
    showCurrent();
}

void TfrmMvtStk::showCurrent()
{
    // If the movement has been deleted elsewhere, read gives nothing. current_ is then empty and
    // the fields are blank, while index_ still points at the old number.
    current_ = index_ >= 0 ? movements_.read(ids_[std::size_t(index_)]) : std::nullopt;
    // With no current movement, a default Movement blanks the fields and resets chosenArt_ to -1.
    const Movement m = current_.value_or(Movement{});
    chosenArt_ = m.idArt;
    edIdArt_->setText(current_ ? QString::number(m.idArt) : QString());
    lArt_->setText(m.desig);
    edDate_->setText(m.date.isValid() ? m.date.toString(u"dd/MM/yyyy"_s) : QString());
    edQte_->setValue(m.qte);
    edLibelle_->setText(m.reason.trimmed());
}

// Modify and Delete need a current movement, and Prior and Next depend on index_ within ids_. For
// that reason this must follow showCurrent or loadIds.
void TfrmMvtStk::setMode(Mode m)
{
    mode_ = m;
    const bool browsing = m == Mode::Browse;
    btnAdd_->setEnabled(browsing);
    btnModif_->setEnabled(browsing && current_);
    btnDelete_->setEnabled(browsing && current_);
    btnPrior_->setEnabled(browsing && index_ > 0);
    btnNext_->setEnabled(browsing && index_ >= 0 && index_ + 1 < int(ids_.size()));
    btnPost_->setEnabled(!browsing);
    btnCancel_->setEnabled(!browsing);
    // a stored movement keeps its article: the picker serves new ones only
    btnGetArt_->setEnabled(m == Mode::Insert);
    btnDate_->setEnabled(!browsing);
    // edQte_ is cast to its QLineEdit base so the three fields share one loop. In Browse they are
    // read-only on light grey; the editing modes give back the dialog's base colour.
    for (QLineEdit *e : {edDate_, static_cast<QLineEdit *>(edQte_), edLibelle_}) {
        e->setReadOnly(browsing);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, browsing ? QColor(242, 242, 242) : palette().color(QPalette::Base));
        e->setPalette(p);
    }
}

// The movement is read again on each step, so changes made from other workstations show up.
void TfrmMvtStk::btnPriorClick()
{
    if (index_ > 0) {
        --index_;
        showCurrent();
        setMode(Mode::Browse);
    }
}

void TfrmMvtStk::btnNextClick()
{
    if (index_ + 1 < int(ids_.size())) {
        ++index_;
        showCurrent();
        setMode(Mode::Browse);
    }
}

void TfrmMvtStk::btnAddClick()
{
    // Without the write right, requireWrite throws before the mode changes, and the throw leaves
    // through guarded while the window stays in Browse.
    movements_.requireWrite();
    setMode(Mode::Insert);
    // With chosenArt_ at -1, check refuses an insert until an article is picked.
    chosenArt_ = -1;
    edIdArt_->clear();
    lArt_->clear();
    // A new movement starts on the server clock's date, with the quantity selected so that typing
    // replaces it.
    edDate_->setText(s_.clock.today().toString(u"dd/MM/yyyy"_s));
    edLibelle_->clear();
    edQte_->setValue(Money());
    edQte_->setFocus();
    edQte_->selectAll(); // typing replaces the 0
}

void TfrmMvtStk::btnModifClick()
{
    // The right is checked before current_, so a vendor without it is refused even when nothing is
    // shown.
    movements_.requireWrite();
    if (!current_)
        return;
    setMode(Mode::Modify);
    edQte_->setFocus();
    edQte_->selectAll();
}

void TfrmMvtStk::btnDeleteClick()
{
    movements_.requireWrite();
    if (!current_)
        return;
    if (ShowMessageWindow(u"Etes-vous sûr de vouloir supprimer cet enregistrement ?"_s, mkConfirmation, mbYesNo) !=
        mrYes)
        return;
    // After a delete, the window moves to the movement that followed. When the last one is
    // deleted, -1 falls back to the first. Example: with ids {3, 7, 9}, deleting 9 reloads on 3,
    // and deleting 7 reloads on 9. A failed remove leaves the list unchanged.
    if (movements_.remove(current_->idMvt))
        loadIds(index_ + 1 < int(ids_.size()) ? ids_[std::size_t(index_ + 1)] : -1);
    setMode(Mode::Browse);
}

bool TfrmMvtStk::save()
{
    movements_.requireWrite();
    // The article comes from chosenArt_, not from the text of edIdArt_. The quantity is passed as
    // edQte_'s optional value.
    const MovementInput in{chosenArt_, edDate_->text(), edQte_->value(), edLibelle_->text()};
    const MovementCheck c = movements_.check(in, mode_ == Mode::Insert);
    // On refusal, focus goes to the field named in the check. Reason, and any other value, lands
    // on edLibelle_.
    if (!c.ok()) {
        ShowInformation(c.message);
        switch (c.field) {
        case MovementCheck::Field::Article:
            btnGetArt_->setFocus();
            break;
        case MovementCheck::Field::Date:
            edDate_->setFocus();
            break;
        case MovementCheck::Field::Quantity:
            edQte_->setFocus();
            break;
        default:
            edLibelle_->setFocus();
        }
        return false;
    }
    int saved = -1;
    // A failed commit has already been reported. Returning before setMode keeps the editing mode
    // and the typed values, so the vendor can try again or cancel.
    if (mode_ == Mode::Insert) {
        const auto id = movements_.insert(in);
        if (!id)
            return false;
        saved = *id;
    } else {
        if (!movements_.update(current_->idMvt, in))
            return false;
        saved = current_->idMvt;
    }
    // Reloading brings in a new number and the current order, and positions the window on the
    // saved movement.
    loadIds(saved);
    setMode(Mode::Browse);
    return true;
}

void TfrmMvtStk::btnPostClick()
{
    save();
}

void TfrmMvtStk::btnCancelClick()
{
    // Reads the current movement again, dropping the edits. After Add, this brings back the
    // movement shown before.
    showCurrent();
    setMode(Mode::Browse);
}

void TfrmMvtStk::btnGetArtClick()
{
    // pickArticle and pickDate may be absent; without them their buttons do nothing.
    if (mode_ != Mode::Insert || !s_.pickArticle)
        return;
    // The picker starts from the current choice; if it returns nothing, the fields stay as they
    // are.
    if (const auto a = s_.pickArticle(chosenArt_, this)) {
        chosenArt_ = a->idArt;
        edIdArt_->setText(QString::number(a->idArt));
        lArt_->setText(a->desig);
        edDate_->setFocus();
    }
}

void TfrmMvtStk::btnDateClick()
{
    if (mode_ == Mode::Browse || !s_.pickDate)
        return;
    // An unreadable field hands the picker an invalid QDate.
    if (const auto d = s_.pickDate(dateOfField(edDate_->text()).value_or(QDate()), this))
        edDate_->setText(d->toString(u"dd/MM/yyyy"_s));
}

// Escape cancels an edit instead of closing. In Browse mode it closes, which goes through
// closeEvent.
void TfrmMvtStk::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        if (mode_ != Mode::Browse)
            btnCancelClick();
        else
            close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmMvtStk::closeEvent(QCloseEvent *e)
{
    if (mode_ == Mode::Browse) {
        e->accept();
        return;
    }
    // Yes tries to save but keeps the window open either way, so after a successful save the
    // vendor closes again, this time from Browse. No closes without saving, and anything else
    // keeps editing.
    switch (ShowMessageWindow(u"Les informations modifiées n'ont pas été enregistrées !\rVoulez-vous les enregistrer "
                              u"maintenant ?"_s,
                              mkWarning, mbYesNoCancel)) {
    case mrYes:
        // closeEvent is not reached through wire, so the save is wrapped here.
        guarded([&] { save(); });
        e->ignore();
        break;
    case mrNo:
        e->accept();
        break;
    default:
        e->ignore();
    }
}
