/*
 * Edits the vendor records through VendorRecords in one dialog that switches between browsing,
 * inserting and editing. openList loads the ids of T_VENDORS sorted by name and picks the vendor
 * to show, fill copies that record into the fields, and setMode enables the buttons, fields and
 * menu entries for the mode and the current vendor. New, Edit, Delete, Post and Cancel are reached
 * from the buttons, the popup menu and the keyboard, the database ones through GuardDb. Closing
 * with unsaved edits asks whether to save first.
 */
#include "users/vendor.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/messages.h"
#include "global/window_helpers.h"
#include "platform/external_programs.h"

#include <QAction>
#include <QCheckBox>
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

namespace {

// Status bar panels: 0 holds the logged-in user's id and 3 holds the mode, and the last one
// stretches over the remaining width.
constexpr int kPanels = 4;

} // namespace

TfrmVendor::TfrmVendor(VendorWindowServices services, int vendor, QWidget *parent)
    : QDialog(parent), s_(std::move(services)), records_(s_.dm, s_.identity), requested_(vendor)
{
    setObjectName(QStringLiteral("frmVendor"));
    setWindowTitle(QStringLiteral("Fiche Vendeur"));
    buildUi();
    resize(520, 330);
}

void TfrmVendor::buildUi()
{
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btnNew_ = ToolButton(this, QStringLiteral("btnNew"), QStringLiteral("Nouveau"), QStyle::SP_FileIcon,
                         QStringLiteral("Saisir un nouvel utilisateur"));
    btnEdit_ = ToolButton(this, QStringLiteral("btnEdit"), QStringLiteral("Modifier"),
                          QStyle::SP_FileDialogDetailedView, QStringLiteral("Modifier les informations"));
    btnDelete_ = ToolButton(this, QStringLiteral("btnDelete"), QStringLiteral("Supprimer"), QStyle::SP_TrashIcon,
                            QStringLiteral("Retirer l'utilisateur"));
    btnPost_ = ToolButton(this, QStringLiteral("btnPost"), QStringLiteral("Enregistrer"), QStyle::SP_DialogSaveButton,
                          QStringLiteral("Valider les informations"));
    btnCancel_ = ToolButton(this, QStringLiteral("btnCancel"), QStringLiteral("Annuler"), QStyle::SP_DialogCancelButton,
                            QStringLiteral("Annuler les modifications"));
    btnMenu_ = ToolButton(this, QStringLiteral("btnMenu"), QStringLiteral("&Menu"), QStyle::SP_FileDialogListView,
                          QStringLiteral("&Menu"));
    btnClavier_ = ToolButton(this, QStringLiteral("btnClavier"), QStringLiteral("Clavier"), QStyle::SP_ComputerIcon,
                             QStringLiteral("Clavier"));
    btnClose_ = ToolButton(this, QStringLiteral("btnClose"), QStringLiteral("Fermer"), QStyle::SP_DialogCloseButton,
                           QStringLiteral("Fermer cet écran"));
    for (QPushButton *b : {btnNew_, btnEdit_, btnDelete_, btnPost_, btnCancel_, btnMenu_, btnClavier_})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(btnClose_);
    root->addLayout(bar);
    btnClavier_->setVisible(s_.touchScreen);

    auto *form = new QFormLayout;
    auto field = [this](const QString &name, int max) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(max);
        ForceCapitals(*e);
        // The dialog filters each field's key presses, so eventFilter can turn Enter into moving
        // on or posting.
        e->installEventFilter(this);
        return e;
    };
    edNom_ = field(QStringLiteral("edNom"), 40);
    edPrenom_ = field(QStringLiteral("edPrenom"), 40);
    edInfos_ = field(QStringLiteral("edInfos"), 60);
    edUserId_ = field(QStringLiteral("edUser_Id"), 15);
    edPW_ = field(QStringLiteral("edPW"), 10);
    chkNewPW_ = new QCheckBox(QStringLiteral("Nouveau mot de passe"), this);
    chkNewPW_->setObjectName(QStringLiteral("chkNewPW"));
    chkBloque_ = new QCheckBox(QStringLiteral("Utilisateur bloqué"), this);
    chkBloque_->setObjectName(QStringLiteral("chkBloque"));
    form->addRow(QStringLiteral("Nom"), edNom_);
    form->addRow(QStringLiteral("Prénom"), edPrenom_);
    form->addRow(QStringLiteral("Autres infos"), edInfos_);
    form->addRow(QStringLiteral("Code Vendeur"), edUserId_);
    auto *pwRow = new QHBoxLayout;
    pwRow->addWidget(edPW_);
    pwRow->addWidget(new QLabel(QStringLiteral("(Max. 10 car)"), this));
    pwRow->addWidget(chkNewPW_);
    form->addRow(QStringLiteral("Mot de passe"), pwRow);
    form->addRow(QString(), chkBloque_);
    root->addLayout(form);
    root->addStretch();

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    for (int i = 0; i < kPanels; ++i) {
        auto *l = new QLabel(status);
        l->setObjectName(QStringLiteral("stPanel%1").arg(i));
        l->setMinimumWidth(90);
        l->setFrameShape(QFrame::StyledPanel);
        status->addWidget(l, i == kPanels - 1 ? 1 : 0);
        panels_ << l;
    }
    root->addWidget(status);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("PopupMenu1"));
    // Each button and its menu entry run the same slot inside GuardDb on the data module's
    // connection, so a database error from either goes through the same guard.
    auto guarded = [this](void (TfrmVendor::*slot)()) {
        return [this, slot] { GuardDb(s_.dm.connection(), [&] { (this->*slot)(); }); };
    };
    const struct {
        const char16_t *name, *caption;
        QPushButton *button;
        void (TfrmVendor::*slot)();
    } items[] = {
        {u"mnNew", u"&Nouveau", btnNew_, &TfrmVendor::btnNewClick},
        {u"mnEdit", u"Modifier", btnEdit_, &TfrmVendor::btnEditClick},
        {u"mnDelete", u"&Supprimer", btnDelete_, &TfrmVendor::btnDeleteClick},
        {u"mnPost", u"&Enregistrer", btnPost_, &TfrmVendor::btnPostClick},
        {u"mnCancel", u"&Annuler", btnCancel_, &TfrmVendor::btnCancelClick},
    };
    // The menu entries take the object names that setMode looks up with menuAction, so renaming
    // one here breaks that lookup.
    for (const auto &it : items) {
        QAction *a = menu_->addAction(QString::fromUtf16(it.caption));
        a->setObjectName(QString::fromUtf16(it.name));
        connect(a, &QAction::triggered, this, guarded(it.slot));
        connect(it.button, &QPushButton::clicked, this, guarded(it.slot));
    }
    menu_->addSeparator();
    QAction *close = menu_->addAction(QStringLiteral("&Fermer"));
    close->setObjectName(QStringLiteral("mnClose"));
    connect(close, &QAction::triggered, this, &QWidget::close);
    connect(btnClose_, &QPushButton::clicked, this, &QWidget::close);
    connect(btnMenu_, &QPushButton::clicked, this,
            [this] { menu_->popup(btnMenu_->mapToGlobal(QPoint(0, btnMenu_->height()))); });
    connect(btnClavier_, &QPushButton::clicked, this,
            [this] { StartOnScreenKeyboard(s_.programFolder, s_.oskProgram); });
    // In edit mode the password field opens only while the box is ticked, and unticking empties
    // it.
    connect(chkNewPW_, &QCheckBox::toggled, this, [this](bool on) {
        edPW_->setEnabled(on && mode_ == Mode::Edit);
        if (on)
            edPW_->setFocus();
        else
            edPW_->clear();
    });
}

QString TfrmVendor::statusText(int panel) const
{
    // A panel number out of range gives an empty text rather than failing.
    return panel >= 0 && panel < panels_.size() ? panels_[panel]->text() : QString();
}

QAction *TfrmVendor::menuAction(const QString &name) const
{
    return menu_->findChild<QAction *>(name);
}

void TfrmVendor::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The list is loaded and the placement restored on the first show only, so later shows keep
    // the current vendor and mode.
    if (opened_)
        return;
    opened_ = true;
    RestoreFormPlacement(*this, s_.ini);
    panels_[0]->setText(s_.identity.userId);
    GuardDb(s_.dm.connection(), [this] { openList(requested_); });
    // The mode is set after the list loads so that Edit and Delete can see whether a vendor is
    // current.
    setMode(Mode::Browse);
}

void TfrmVendor::openList(int goTo)
{
    ids_.clear();
    auto q = s_.dm.connection().prepare(QStringLiteral("SELECT ID_VENDOR FROM T_VENDORS ORDER BY NOM, PRENOM"));
    q->execute();
    while (q->next())
        ids_.push_back(int(q->getInt(0)));
    // A requested id that is not among the rows, such as -1 or a deleted vendor, leaves no vendor
    // current.
    current_ = std::find(ids_.begin(), ids_.end(), goTo) != ids_.end() ? goTo : -1;
    fill();
}

void TfrmVendor::fill()
{
    // A current id whose record can no longer be read also ends as -1, with every field emptied.
    const std::optional<VendorData> v = current_ >= 0 ? records_.read(current_) : std::nullopt;
    if (!v)
        current_ = -1;
    edNom_->setText(v ? v->nom : QString());
    edPrenom_->setText(v ? v->prenom : QString());
    edInfos_->setText(v ? v->infos : QString());
    edUserId_->setText(v ? v->userId : QString());
    edPW_->clear(); // the stored password is never shown
    chkBloque_->setChecked(v && v->blocked);
    chkNewPW_->setChecked(false);
}

void TfrmVendor::setMode(Mode m)
{
    mode_ = m;
    const bool browse = m == Mode::Browse;
    // Without write permission New, Edit and Delete stay disabled in every mode, and Edit and
    // Delete also need a current vendor.
    const bool write = records_.mayWrite();
    btnNew_->setEnabled(browse && write);
    btnEdit_->setEnabled(browse && write && current_ >= 0);
    btnDelete_->setEnabled(browse && write && current_ >= 0);
    btnPost_->setEnabled(!browse);
    btnCancel_->setEnabled(!browse);
    for (QLineEdit *e : {edNom_, edPrenom_, edInfos_, edUserId_})
        e->setEnabled(!browse);
    // The password field is open when adding; when editing it opens only through the "Nouveau mot
    // de passe" box.
    edPW_->setEnabled(m == Mode::Insert);
    chkNewPW_->setVisible(m == Mode::Edit);
    chkNewPW_->setEnabled(m == Mode::Edit);
    chkBloque_->setEnabled(!browse);
    // The two arrays pair each button with its menu entry by position, so the entries follow the
    // buttons' enabled state.
    const QPushButton *buttons[] = {btnNew_, btnEdit_, btnDelete_, btnPost_, btnCancel_};
    const char16_t *names[] = {u"mnNew", u"mnEdit", u"mnDelete", u"mnPost", u"mnCancel"};
    for (int i = 0; i < 5; ++i)
        menuAction(QString::fromUtf16(names[i]))->setEnabled(buttons[i]->isEnabled());
    panels_[3]->setText(browse              ? QStringLiteral("Affichage")
                        : m == Mode::Insert ? QStringLiteral("Insertion")
                                            : QStringLiteral("Edition"));
}

void TfrmVendor::btnNewClick()
{
    if (!records_.mayWrite())
        DenyWrite();
    // The fields are cleared after switching mode while current_ keeps the vendor shown before,
    // which Cancel shows again.
    setMode(Mode::Insert);
    for (QLineEdit *e : {edNom_, edPrenom_, edInfos_, edUserId_, edPW_})
        e->clear();
    chkBloque_->setChecked(false);
    edNom_->setFocus();
}

void TfrmVendor::btnEditClick()
{
    if (!records_.mayWrite())
        DenyWrite();
    if (current_ < 0)
        return;
    setMode(Mode::Edit);
    edNom_->setFocus();
}

void TfrmVendor::btnCancelClick()
{
    fill();
    setMode(Mode::Browse);
}

bool TfrmVendor::save()
{
    // The values follow the order of VendorInput's members, since this is aggregate
    // initialisation.
    VendorInput in{edNom_->text(),         edPrenom_->text(), edInfos_->text(),       edUserId_->text(),
                   chkNewPW_->isChecked(), edPW_->text(),     chkBloque_->isChecked()};
    const bool inserting = mode_ == Mode::Insert;
    VendorRecords::SaveResult r;
    try {
        r = records_.save(inserting ? VendorRecords::Mode::Insert : VendorRecords::Mode::Edit, current_, in);
    } catch (const SilentAbort &) {
        throw;
    } catch (...) {
        // a failed statement returns to browsing; what was typed is lost
        fill();
        setMode(Mode::Browse);
        throw;
    }
    // The fields are refilled from `in` as records_.save left it, so a refused save shows the
    // values it was checked on.
    edNom_->setText(in.nom);
    edPrenom_->setText(in.prenom);
    edInfos_->setText(in.infos);
    edUserId_->setText(in.userId);
    edPW_->setText(in.password);
    if (!r.saved) {
        // A refusal naming a field keeps the mode so that field can be corrected, and one naming
        // none reloads the current vendor and returns to browsing.
        switch (r.focus) {
        case VendorRecords::Field::Nom:
            edNom_->setFocus();
            return false;
        case VendorRecords::Field::UserId:
            edUserId_->setFocus();
            return false;
        case VendorRecords::Field::Password:
            edPW_->setFocus();
            return false;
        case VendorRecords::Field::Blocked:
            chkBloque_->setFocus();
            return false;
        case VendorRecords::Field::None:
            break;
        }
        openList(current_);
        setMode(Mode::Browse);
        return false;
    }
    // A successful save lists the vendors again and shows the saved one by the id the save
    // returned, which is how a new vendor becomes current.
    openList(r.id);
    setMode(Mode::Browse);
    return true;
}

void TfrmVendor::btnPostClick()
{
    // Post has no effect while browsing.
    if (mode_ == Mode::Browse)
        return;
    save();
}

void TfrmVendor::btnDeleteClick()
{
    if (!records_.mayWrite())
        DenyWrite();
    if (current_ < 0)
        return;
    // The position is taken before the removal, while ids_ still holds the old order: with ids_ 3,
    // 7, 9, deleting 7 moves to 9, deleting 9 moves to 7, and deleting the only vendor leaves none
    // current.
    const auto at = std::find(ids_.begin(), ids_.end(), current_);
    const bool deleted = records_.remove(current_);
    // A removal that reports false shows the same vendor again.
    int next = current_;
    if (deleted) {
        // the row after the deleted one, else the one before
        next = -1;
        if (at != ids_.end() && at + 1 != ids_.end())
            next = *(at + 1);
        else if (at != ids_.end() && at != ids_.begin())
            next = *(at - 1);
    }
    openList(next);
    setMode(Mode::Browse);
}

void TfrmVendor::closeEvent(QCloseEvent *e)
{
    if (mode_ != Mode::Browse) {
        const int answer =
            ShowMessageWindow(QStringLiteral("Voulez-vous enregistrer les modifications apportées au vendeur ?"),
                              mkWarning, mbYesNoCancel);
        // Cancel keeps the window open, No drops the edits through btnCancelClick, and Yes saves,
        // keeping the window only if the save ended unsaved while still inserting or editing.
        if (answer == mrCancel) {
            e->ignore();
            return;
        }
        if (answer == mrYes) {
            bool saved = false;
            GuardDb(s_.dm.connection(), [&] { saved = save(); });
            // A refusal naming no field has already returned to browsing, so in that case the
            // window closes without saving.
            if (!saved && mode_ != Mode::Browse) {
                e->ignore(); // a refused save keeps the window on the field to correct
                return;
            }
        } else {
            btnCancelClick();
        }
    }
    // The placement is saved on every close that goes through, including one from browse mode.
    SaveFormPlacement(*this, s_.ini);
    QDialog::closeEvent(e);
}

void TfrmVendor::keyPressEvent(QKeyEvent *e)
{
    // Escape cancels pending edits first and closes only from browse mode, so leaving after an
    // edit takes a second Escape.
    if (e->key() == Qt::Key_Escape) {
        if (btnCancel_->isEnabled())
            btnCancelClick();
        else
            close();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfrmVendor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        // Enter in the password field posts while adding or editing, and in any other field it
        // moves to the next one.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == edPW_ && mode_ != Mode::Browse)
                GuardDb(s_.dm.connection(), [this] { btnPostClick(); });
            else
                focusNextChild();
            // The key is consumed in both cases, so the dialog never receives that Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
