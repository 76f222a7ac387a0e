/*
 * Edits one counter shortcut (an article, a Ctrl or Shift key and a letter) in Browse, Insert and
 * Modify modes. current_ holds the stored shortcut the form stands on, while shownArt_ holds the
 * article on screen, which the picker can change before saving. onScreen combines these with the
 * combo indexes into the record given to ShortcutRules::save. setMode enables either the browse
 * buttons or the editing controls, never both. Save, cancel and delete reload the screen from the
 * store or clear it, and return to Browse.
 */
#include "catalogue/raccourcis.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/regional.h"
#include "global/window_helpers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// The tooltip falls back to the caption when no hint is given; autoDefault is off so Enter does
// not press a button.
QPushButton *button(QWidget *parent, const QString &name, const QString &caption, const QString &hint = {})
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint.isEmpty() ? caption : hint);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmRaccourcis::TfrmRaccourcis(CatalogueServices &services, ArticlePicker picker, int idRacc, QWidget *parent)
    : QDialog(parent), s_(services), picker_(std::move(picker)), rules_(services.dm, services.identity)
{
    setObjectName(QStringLiteral("frmRaccourcis"));
    setWindowTitle(QStringLiteral("Raccourcis"));
    auto *root = new QVBoxLayout(this);

    auto *tools = new QHBoxLayout;
    btnNew_ = button(this, QStringLiteral("btnNew"), QStringLiteral("Nouveau"), QStringLiteral("Nouveau raccourcis"));
    btnModify_ =
        button(this, QStringLiteral("btnModify"), QStringLiteral("Modifier"), QStringLiteral("Modifier le raccourcis"));
    btnDelete_ = button(this, QStringLiteral("btnDelete"), QStringLiteral("Supprimer"),
                        QStringLiteral("Supprimer le raccourcis"));
    btnSave_ = button(this, QStringLiteral("btnSave"), QStringLiteral("Enregistrer"));
    btnCancel_ = button(this, QStringLiteral("btnCancel"), QStringLiteral("Annuler"));
    auto *btnClose = button(this, QStringLiteral("btnClose"), QStringLiteral("Fermer"));
    for (QPushButton *b : {btnNew_, btnModify_, btnDelete_, btnSave_, btnCancel_})
        tools->addWidget(b);
    tools->addStretch();
    tools->addWidget(btnClose);
    root->addLayout(tools);

    auto *form = new QFormLayout;
    auto *article = new QHBoxLayout;
    edID_ART_ = new QLineEdit(this);
    edID_ART_->setObjectName(QStringLiteral("edID_ART"));
    edID_ART_->setReadOnly(true);
    edID_ART_->setMaximumWidth(70);
    edDesig_ = new QLineEdit(this);
    edDesig_->setObjectName(QStringLiteral("edDesig"));
    edDesig_->setReadOnly(true);
    edDesig_->setMinimumWidth(260);
    // btnSaveClick looks up the widget to focus by the object name in a refused save's result, so
    // these names come from shared constants, as kCtrlField and kLetterField do below.
    btnArticle_ = button(this, kArticleButton, QStringLiteral("..."), QStringLiteral("Afficher les articles"));
    article->addWidget(edID_ART_);
    article->addWidget(edDesig_, 1);
    article->addWidget(btnArticle_);
    form->addRow(QStringLiteral("Article : "), article);
    cbCtrl_ = new QComboBox(this);
    cbCtrl_->setObjectName(kCtrlField);
    // The combo index is what gets stored: onScreen saves currentIndex as tCtrl and showRecord
    // selects it from tCtrl, so this order has to match kShortcutCtrl and kShortcutShift.
    cbCtrl_->addItems({QStringLiteral("Ctrl"), QStringLiteral("Shift")});
    form->addRow(QStringLiteral("Touche contrôle : "), cbCtrl_);
    cbLetter_ = new QComboBox(this);
    cbLetter_->setObjectName(kLetterField);
    // Letter indexes 0 to 25 are stored as tLetter; showRecord leaves the combo empty for any
    // other value.
    for (int i = 0; i < 26; ++i)
        cbLetter_->addItem(ShortcutLetterText(i));
    form->addRow(QStringLiteral("Touche de combinaison : "), cbLetter_);
    root->addLayout(form);
    root->addStretch();

    auto *bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        auto *l = new QLabel(bar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        bar->addWidget(l, i == 2 ? 1 : 0);
        status_ << l;
    }
    root->addWidget(bar);
    status_[0]->setText(s_.userName());
    status_[1]->setText(QString::number(s_.year()));
    status_[2]->setText(FormatDate(s_.clock.today()));

    // Turns a member command into a slot that runs it inside GuardDb.
    auto guarded = [this](void (TfrmRaccourcis::*fn)()) {
        return [this, fn] { GuardDb(s_.dm.connection(), [&] { (this->*fn)(); }); };
    };
    connect(btnNew_, &QPushButton::clicked, this, guarded(&TfrmRaccourcis::btnNewClick));
    connect(btnModify_, &QPushButton::clicked, this, guarded(&TfrmRaccourcis::btnModifyClick));
    connect(btnDelete_, &QPushButton::clicked, this, guarded(&TfrmRaccourcis::btnDeleteClick));
    connect(btnSave_, &QPushButton::clicked, this, guarded(&TfrmRaccourcis::btnSaveClick));
    connect(btnCancel_, &QPushButton::clicked, this, guarded(&TfrmRaccourcis::btnCancelClick));
    connect(btnArticle_, &QPushButton::clicked, this, guarded(&TfrmRaccourcis::btnArticleClick));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // nothing is shown until the shortcut asked for is found
    ShortcutRecord none;
    // A negative or unknown id gives an empty record, so the form opens blank.
    GuardDb(s_.dm.connection(), [&] {
        if (idRacc >= 0)
            none = rules_.find(idRacc).value_or(ShortcutRecord{});
    });
    showRecord(none);
    setMode(ShortcutMode::Browse);
}

QString TfrmRaccourcis::statusText(int panel) const
{
    return panel >= 0 && panel < status_.size() ? status_[panel]->text() : QString();
}

void TfrmRaccourcis::showRecord(const ShortcutRecord &r)
{
    // current_ tracks the stored record, and the picker changes only shownArt_, so a cancel can
    // return to what is stored.
    current_ = r;
    shownArt_ = r.idArt;
    edID_ART_->setText(r.idArt >= 0 ? QString::number(r.idArt) : QString());
    edDesig_->setText(r.desig.trimmed());
    // An out-of-range value leaves the combo unselected rather than showing a wrong key.
    cbCtrl_->setCurrentIndex(r.tCtrl == kShortcutCtrl || r.tCtrl == kShortcutShift ? r.tCtrl : -1);
    cbLetter_->setCurrentIndex(r.tLetter >= 0 && r.tLetter <= 25 ? r.tLetter : -1);
}

ShortcutRecord TfrmRaccourcis::onScreen() const
{
    ShortcutRecord r;
    // The id comes from current_, so after btnNewClick it still holds the previous shortcut; save
    // receives the mode alongside it.
    r.idRacc = current_.idRacc;
    r.idArt = shownArt_;
    r.desig = edDesig_->text();
    // An empty combo gives -1, which is left to rules_.save to judge.
    r.tCtrl = cbCtrl_->currentIndex();
    r.tLetter = cbLetter_->currentIndex();
    return r;
}

void TfrmRaccourcis::setMode(ShortcutMode m)
{
    mode_ = m;
    const bool browse = m == ShortcutMode::Browse;
    bool any = false;
    // The stored count is read on every mode change, so Modify and Delete need at least one stored
    // shortcut as well as a current id.
    GuardDb(s_.dm.connection(), [&] { any = rules_.count() > 0; });
    btnNew_->setEnabled(browse);
    btnModify_->setEnabled(browse && any && current_.idRacc >= 0);
    btnDelete_->setEnabled(browse && any && current_.idRacc >= 0);
    btnSave_->setEnabled(!browse);
    btnCancel_->setEnabled(!browse);
    btnArticle_->setEnabled(!browse);
    cbCtrl_->setEnabled(!browse);
    cbLetter_->setEnabled(!browse);
}

void TfrmRaccourcis::btnNewClick()
{
    // Checked before the screen is cleared and the mode changes.
    rules_.requireWrite();
    shownArt_ = -1;
    edID_ART_->clear();
    edDesig_->clear();
    cbCtrl_->setCurrentIndex(-1);
    cbLetter_->setCurrentIndex(-1);
    setMode(ShortcutMode::Insert);
    // A new shortcut goes straight to the picker; if the picker is cancelled, the form stays in
    // Insert with no article.
    btnArticleClick();
}

void TfrmRaccourcis::btnModifyClick()
{
    if (current_.idRacc < 0)
        return;
    setMode(ShortcutMode::Modify);
    cbCtrl_->setFocus();
}

void TfrmRaccourcis::btnArticleClick()
{
    // The picker works only while editing and when one is set; a cancelled pick or a negative id
    // leaves the article as it was.
    if (mode_ == ShortcutMode::Browse || !picker_)
        return;
    const std::optional<PickedArticle> p = picker_(this);
    if (!p || p->idArt < 0)
        return;
    shownArt_ = p->idArt;
    edID_ART_->setText(QString::number(p->idArt));
    edDesig_->setText(p->desig.trimmed());
}

void TfrmRaccourcis::btnSaveClick()
{
    if (mode_ == ShortcutMode::Browse)
        return;
    const ShortcutSave result = rules_.save(mode_, onScreen());
    // On refusal the mode stays as it is so the user can correct the named field; any other status
    // that is not Saved leaves the screen untouched.
    if (result.status == ShortcutSave::Refused) {
        if (auto *w = findChild<QWidget *>(result.focus))
            w->setFocus();
        return;
    }
    if (result.status != ShortcutSave::Saved)
        return;
    // Reloaded by the returned id, so the screen and current_ show what was actually stored.
    showRecord(rules_.find(result.idRacc).value_or(ShortcutRecord{}));
    setMode(ShortcutMode::Browse);
}

void TfrmRaccourcis::btnCancelClick()
{
    // back to the stored shortcut the form stands on: a following delete
    // removes what the screen shows
    showRecord(current_.idRacc >= 0 ? rules_.find(current_.idRacc).value_or(ShortcutRecord{}) : ShortcutRecord{});
    setMode(ShortcutMode::Browse);
}

void TfrmRaccourcis::btnDeleteClick()
{
    // Deletes only in Browse and only a stored shortcut; after removal the screen is cleared.
    if (mode_ != ShortcutMode::Browse || current_.idRacc < 0)
        return;
    if (!rules_.remove(current_.idRacc))
        return;
    showRecord(ShortcutRecord{});
    setMode(ShortcutMode::Browse);
}

void TfrmRaccourcis::showEvent(QShowEvent *e)
{
    // Placement is restored once, and only a form that was shown saves it in done.
    if (!placed_) {
        placed_ = true;
        RestoreFormPlacement(*this, s_.ini);
    }
    QDialog::showEvent(e);
}

void TfrmRaccourcis::done(int r)
{
    if (placed_)
        SaveFormPlacement(*this, s_.ini);
    QDialog::done(r);
}
