/*
 * Record form shared by customers and suppliers. The PartyKind given at construction sets the
 * object name, caption and fields, and decides whether a read-only code field shows the record id.
 * A tool bar and a popup menu carry the same commands, each run inside GuardDb, and every read and
 * write goes through the PartyRecords member. The form moves between Browse, Insert and Modify,
 * and updateControls derives button, menu and field states from the mode and current id. The first
 * show loads a record, and closing while editing asks whether to save.
 */
#include "parties/party_form_window.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/messages.h"
#include "global/settings.h"
#include "global/window_helpers.h"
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

namespace {

// The name column takes the focus on new and modify, and by default on a failed save.
const QString kName = QStringLiteral("NOM");

// One tool-bar button and its matching menu entry. A null run marks the save command, which
// returns bool and so cannot be held as a void member pointer.
struct FormCommand {
    const char16_t *button;
    const char16_t *action;
    const char16_t *caption;
    QStyle::StandardPixmap icon;
    void (PartyFormWindow::*run)();
};

} // namespace

// The object name is set before buildUi. The status panels and keyboard visibility are set after
// it, because they use widgets buildUi creates.
PartyFormWindow::PartyFormWindow(PartiesServices &services, const PartyKind &kind, QWidget *parent)
    : QDialog(parent), s_(services), kind_(kind), records_(services.dm, services.identity, kind)
{
    setObjectName(kind.formObjectName);
    setWindowTitle(kind.formCaption);
    buildUi();
    panels_[0]->setText(s_.dm.connectionValues().user);
    panels_[1]->setText(QString::number(s_.clock.today().year()));
    // The keyboard command shows only when the kind offers it and touch mode is on.
    const bool keyboard = kind_.keyboardButton && s_.settings.tactile;
    buttons_.value(QStringLiteral("btnClavier"))->setVisible(keyboard);
    menuAction(QStringLiteral("mnClavier"))->setVisible(keyboard);
    updateControls();
}

void PartyFormWindow::guarded(void (PartyFormWindow::*command)())
{
    GuardDb(s_.dm.connection(), [&] { (this->*command)(); });
}

void PartyFormWindow::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);

    auto *bar = new QHBoxLayout;
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("PopupMenu1"));
    // Wraps btnEnregistrerClick so its bool result is discarded.
    auto save = [](PartyFormWindow *w) { w->btnEnregistrerClick(); };
    const FormCommand commands[] = {
        {u"btnNouveau", u"mnNouveau", u"Nouveau", QStyle::SP_FileIcon, &PartyFormWindow::btnNouveauClick},
        {u"btnModifier", u"mnModifier", u"Modifier", QStyle::SP_FileDialogContentsView,
         &PartyFormWindow::btnModifierClick},
        {u"btnSupprimer", u"mnSupprimer", u"Supprimer", QStyle::SP_TrashIcon, &PartyFormWindow::btnSupprimerClick},
        {u"btnEnregistrer", u"mnEnregistrer", u"Enregistrer", QStyle::SP_DialogSaveButton, nullptr},
        {u"btnAnnuler", u"mnAnnuler", u"Annuler", QStyle::SP_DialogCancelButton, &PartyFormWindow::btnAnnulerClick},
    };
    auto *btnMenu = new QPushButton(QStringLiteral("Menu"), this);
    btnMenu->setObjectName(QStringLiteral("btnMenu"));
    bar->addWidget(btnMenu);
    for (const FormCommand &c : commands) {
        auto *b = new QPushButton(style()->standardIcon(c.icon), QString::fromUtf16(c.caption), this);
        b->setObjectName(QString::fromUtf16(c.button));
        b->setAutoDefault(false);
        bar->addWidget(b);
        buttons_.insert(b->objectName(), b);
        QAction *a = menu_->addAction(b->icon(), b->text());
        a->setObjectName(QString::fromUtf16(c.action));
        // c and save are captured by value because the commands array is local to buildUi and is
        // gone by the time a click arrives.
        auto run = [this, c, save] {
            if (c.run)
                guarded(c.run);
            else
                GuardDb(s_.dm.connection(), [&] { save(this); });
        };
        connect(b, &QPushButton::clicked, this, run);
        connect(a, &QAction::triggered, this, run);
    }
    buttons_.insert(QStringLiteral("btnMenu"), btnMenu);
    connect(btnMenu, &QPushButton::clicked, this,
            [this, btnMenu] { menu_->popup(btnMenu->mapToGlobal(QPoint(0, btnMenu->height()))); });
    btnMenu->setAutoDefault(false);

    menu_->addSeparator();
    auto *btnClavier = new QPushButton(QStringLiteral("Clavier"), this);
    btnClavier->setObjectName(QStringLiteral("btnClavier"));
    btnClavier->setAutoDefault(false);
    buttons_.insert(btnClavier->objectName(), btnClavier);
    bar->addWidget(btnClavier);
    QAction *keyboard = menu_->addAction(QStringLiteral("Afficher le clavier virtuel"));
    keyboard->setObjectName(QStringLiteral("mnClavier"));
    auto startKeyboard = [this] { StartOnScreenKeyboard(s_.programFolder, s_.settings.oskProgram); };
    connect(btnClavier, &QPushButton::clicked, this, startKeyboard);
    connect(keyboard, &QAction::triggered, this, startKeyboard);

    bar->addStretch();
    auto *btnFermer =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Fermer"), this);
    btnFermer->setObjectName(QStringLiteral("btnFermer"));
    btnFermer->setAutoDefault(false);
    buttons_.insert(btnFermer->objectName(), btnFermer);
    bar->addWidget(btnFermer);
    QAction *close = menu_->addAction(QStringLiteral("Fermer"));
    close->setObjectName(QStringLiteral("mnFermer"));
    connect(btnFermer, &QPushButton::clicked, this, &QWidget::close);
    connect(close, &QAction::triggered, this, &QWidget::close);
    root->addLayout(bar);

    pnlFields_ = new QWidget(this);
    pnlFields_->setObjectName(QStringLiteral("pnlFields"));
    auto *form = new QFormLayout(pnlFields_);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (kind_.codeIsId) {
        edCode_ = new QLineEdit(pnlFields_);
        // This object name is used for every kind whose code is the id. The field is read-only,
        // never takes the focus and only displays the id.
        edCode_->setObjectName(QStringLiteral("edId_Four"));
        edCode_->setReadOnly(true);
        edCode_->setFocusPolicy(Qt::NoFocus);
        edCode_->setMaximumWidth(100);
        form->addRow(QStringLiteral("Code : "), edCode_);
    }
    for (const PartyField &f : kind_.fields) {
        auto *e = new QLineEdit(pnlFields_);
        e->setObjectName(f.objectName);
        e->setMaxLength(f.maxLength);
        form->addRow(f.caption, e);
        // field() looks columns up in upper case, so it finds only fields whose kind column is
        // stored in upper case.
        fields_.insert(f.column, e);
    }
    root->addWidget(pnlFields_, 1);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        auto *l = new QLabel(status);
        l->setObjectName(QStringLiteral("stPanel%1").arg(i));
        l->setMinimumWidth(120);
        l->setFrameShape(QFrame::StyledPanel);
        status->addWidget(l, i);
        panels_ << l;
    }
    root->addWidget(status);
    // The form is taller when the kind has more than four fields.
    resize(620, kind_.fields.size() > 4 ? 330 : 260);
}

QLineEdit *PartyFormWindow::field(const QString &column) const
{
    // The code column is matched case-insensitively and maps to the id field, not to an entry of
    // fields_.
    if (kind_.codeIsId && column.compare(kind_.codeField, Qt::CaseInsensitive) == 0)
        return edCode_;
    return fields_.value(column.toUpper());
}

QString PartyFormWindow::statusText(int panel) const
{
    // An out-of-range panel index gives an empty string.
    return panel >= 0 && panel < panels_.size() ? panels_[panel]->text() : QString();
}

QAction *PartyFormWindow::menuAction(const QString &name) const
{
    return menu_->findChild<QAction *>(name);
}

void PartyFormWindow::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The record is loaded only on the first show; later shows of the same dialog keep what is
    // displayed.
    if (opened_)
        return;
    opened_ = true;
    GuardDb(s_.dm.connection(), [this] {
        records_.readWriteRight();
        showRecord(currentId_);
    });
}

void PartyFormWindow::fill(const PartyRecord &r)
{
    for (size_t i = 0; i < kind_.fields.size(); ++i)
        fields_.value(kind_.fields[i].column)->setText(r.values.value(qsizetype(i)));
    if (edCode_)
        edCode_->setText(r.id >= 0 ? QString::number(r.id) : QString());
}

PartyRecord PartyFormWindow::typed() const
{
    PartyRecord r;
    r.id = currentId_;
    for (const PartyField &f : kind_.fields)
        r.values << fields_.value(f.column)->text();
    return r;
}

void PartyFormWindow::showRecord(int id)
{
    // When the id is not found, the first record is shown instead. When that fails too, an empty
    // record of the kind is shown.
    std::optional<PartyRecord> r = records_.find(id);
    if (!r)
        r = records_.find(records_.firstId());
    const PartyRecord shown = r ? *r : EmptyPartyRecord(kind_);
    fill(shown);
    // Both ids come from the record actually shown, not the one asked for. shownId_ is what
    // Annuler returns to.
    currentId_ = shownId_ = shown.id;
    setMode(EditMode::Browse);
}

void PartyFormWindow::setMode(EditMode m)
{
    mode_ = m;
    updateControls();
}

void PartyFormWindow::updateControls()
{
    const bool browsing = mode_ == EditMode::Browse;
    const bool any = currentId_ >= 0;
    // Each name is prefixed with btn and mn to reach its button and menu action, so both must keep
    // these object names.
    const std::pair<const char16_t *, bool> states[] = {{u"Nouveau", browsing},
                                                        {u"Modifier", browsing && any},
                                                        {u"Supprimer", browsing && any},
                                                        {u"Enregistrer", !browsing},
                                                        {u"Annuler", !browsing}};
    for (const auto &[name, on] : states) {
        buttons_.value(QStringLiteral("btn") + QString::fromUtf16(name))->setEnabled(on);
        menuAction(QStringLiteral("mn") + QString::fromUtf16(name))->setEnabled(on);
    }
    for (QLineEdit *e : std::as_const(fields_))
        e->setReadOnly(browsing);
    // ColourPanelEditors colours the code field like any other editor, so it is reset to grey
    // afterwards because it is always read-only.
    ColourPanelEditors(*pnlFields_, !browsing);
    if (edCode_) {
        QPalette pal = edCode_->palette();
        pal.setColor(QPalette::Base, QColor(242, 242, 242));
        edCode_->setPalette(pal);
    }
}

void PartyFormWindow::btnNouveauClick()
{
    records_.requireWrite();
    if (mode_ != EditMode::Browse)
        return;
    // -1 marks the insert, and typed() carries it as the new record's id.
    currentId_ = -1;
    fill(EmptyPartyRecord(kind_));
    setMode(EditMode::Insert);
    fields_.value(kName)->setFocus();
}

void PartyFormWindow::btnModifierClick()
{
    records_.requireWrite();
    if (mode_ != EditMode::Browse || currentId_ < 0)
        return;
    setMode(EditMode::Modify);
    fields_.value(kName)->setFocus();
}

void PartyFormWindow::btnAnnulerClick()
{
    records_.requireWrite();
    showRecord(shownId_);
}

// save() may change both r's id and its values. On success the form reloads r.id. On failure it
// shows r's values in the fields.
bool PartyFormWindow::btnEnregistrerClick()
{
    records_.requireWrite();
    if (mode_ == EditMode::Browse)
        return false;
    PartyRecord r = typed();
    const PartySaveResult result = records_.save(mode_, r);
    if (result.status == PartySaveResult::Saved) {
        showRecord(r.id);
        return true;
    }
    // Nothing was written: the form keeps its mode and what was typed, in the
    // form it would be stored, for the user to correct and save again.
    for (size_t i = 0; i < kind_.fields.size(); ++i)
        fields_.value(kind_.fields[i].column)->setText(r.values.value(qsizetype(i)));
    // Focuses the column save() named, or the name field when it named none. A column without a
    // field gets no focus.
    QLineEdit *focus = fields_.value(result.focusColumn.isEmpty() ? kName : result.focusColumn);
    if (focus)
        focus->setFocus();
    return false;
}

void PartyFormWindow::btnSupprimerClick()
{
    records_.requireWrite();
    if (mode_ != EditMode::Browse || currentId_ < 0)
        return;
    // The id and name are taken before the removal, because neighbourId uses them to choose the
    // record to show next.
    const int id = currentId_;
    const QString name = fields_.value(kName)->text();
    // Any other delete result leaves the form on the same record.
    if (records_.remove(id, PartyRecords::From::Form) == PartyRecords::DeleteResult::Deleted)
        showRecord(records_.neighbourId(id, name));
}

void PartyFormWindow::keyPressEvent(QKeyEvent *e)
{
    // Escape cancels the edit when Annuler is enabled, which happens only while editing. Otherwise
    // it closes the form.
    if (e->key() == Qt::Key_Escape) {
        if (buttons_.value(QStringLiteral("btnAnnuler"))->isEnabled())
            guarded(&PartyFormWindow::btnAnnulerClick);
        else
            close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void PartyFormWindow::closeEvent(QCloseEvent *e)
{
    if (mode_ == EditMode::Browse) {
        QDialog::closeEvent(e);
        return;
    }
    switch (ShowMessageWindow(kUnsavedQuestion, mkConfirmation, mbYesNoCancel)) {
    case mrYes:
        // Yes saves but still ignores the close, so the form stays open whether or not the save
        // succeeded, and the user must close again.
        GuardDb(s_.dm.connection(), [this] { btnEnregistrerClick(); });
        e->ignore();
        break;
    case mrNo:
        QDialog::closeEvent(e);
        break;
    // Cancel, or any other answer, keeps the form open.
    default:
        e->ignore();
        break;
    }
}
