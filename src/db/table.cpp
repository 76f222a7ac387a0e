/*
 * Shows one row of a lookup table as a single label field and lets the user add, change or remove
 * it. key_ names the row shown, and showRow reloads its label from table_. setMode switches
 * between Browse, Insert and Edit by enabling the matching buttons and the field panel. Buttons,
 * menu entries and the Return key run the commands through GuardDb on the connection. Save writes
 * with table_.insert or table_.update before returning to Browse, and closing while in Insert or
 * Edit asks whether to save first.
 */
#include "db/table.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/identity.h"
#include "global/messages.h"
#include "global/window_helpers.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

QPushButton *toolButton(QWidget *parent, const char16_t *name, const char16_t *caption, const char16_t *hint)
{
    auto *b = new QPushButton(QString::fromUtf16(caption), parent);
    b->setObjectName(QString::fromUtf16(name));
    b->setToolTip(QString::fromUtf16(hint));
    // Buttons never take focus, so clicking one leaves the focus in the label field.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TfrmTable::TfrmTable(TDM &dm, const Identity &identity, bool canWrite, LookupTable &table, std::optional<qint64> key,
                     QWidget *parent)
    : QDialog(parent), dm_(dm), table_(table), canWrite_(canWrite), key_(key)
{
    setObjectName(QStringLiteral("frmTable"));
    setWindowTitle(QStringLiteral("Fiche ") + table_.def().title);
    resize(420, 150);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);

    auto *tools = new QHBoxLayout;
    btnNew_ = toolButton(this, u"btnNew", u"Nouveau", u"Saisir un(e) nouvel(le) étudiant(e)");
    btnEdit_ = toolButton(this, u"btnEdit", u"Modifier", u"Modifier les informations");
    btnDelete_ = toolButton(this, u"btnDelete", u"Supprimer", u"Retirer l'étudiant(e) sélectionné(e)");
    btnSave_ = toolButton(this, u"btnSave", u"Enregistrer", u"Valider les informations");
    btnCancel_ = toolButton(this, u"btnCancel", u"Annuler", u"Annuler les modifications");
    auto *btnClose = toolButton(this, u"btnClose", u"Fermer", u"Fermer cet écran");
    auto *btnMenu = toolButton(this, u"btnMenu", u"&Menu", u"");
    for (QPushButton *b : {btnNew_, btnEdit_, btnDelete_, btnSave_, btnCancel_})
        tools->addWidget(b);
    tools->addStretch();
    tools->addWidget(btnMenu);
    tools->addWidget(btnClose);
    root->addLayout(tools);

    pnlFields_ = new QWidget(this);
    pnlFields_->setObjectName(QStringLiteral("pnlFields"));
    auto *form = new QFormLayout(pnlFields_);
    edLib_ = new QLineEdit(pnlFields_);
    edLib_->setObjectName(QStringLiteral("edLib"));
    edLib_->setMaxLength(60);
    // The dialog filters the label's keys so that Return saves while editing.
    edLib_->installEventFilter(this);
    form->addRow(QStringLiteral("Libellé : "), edLib_);
    root->addWidget(pnlFields_, 1);

    auto *bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    // Four panels: 0 shows the user id and 3 the mode; only the last one stretches.
    for (int i = 0; i < 4; ++i) {
        auto *l = new QLabel(bar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        bar->addWidget(l, i == 3 ? 1 : 0);
        status_ << l;
    }
    root->addWidget(bar);

    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    // Wraps a command in a slot that runs it through GuardDb on the connection; every command
    // except Close is connected this way.
    auto guarded = [this](auto fn) { return [this, fn] { GuardDb(dm_.connection(), [&] { fn(); }); }; };
    menu->addAction(QStringLiteral("&Nouveau"), this, guarded([this] { btnNewClick(); }));
    menu->addAction(QStringLiteral("Modifier"), this, guarded([this] { btnEditClick(); }));
    menu->addAction(QStringLiteral("&Enregistrer"), this, guarded([this] { btnSaveClick(); }));
    menu->addAction(QStringLiteral("&Annuler"), this, guarded([this] { btnCancelClick(); }));
    menu->addAction(QStringLiteral("&Fermer"), this, &QWidget::close);
    connect(btnMenu, &QPushButton::clicked, this,
            [btnMenu, menu] { menu->exec(btnMenu->mapToGlobal(QPoint(0, btnMenu->height()))); });
    connect(btnNew_, &QPushButton::clicked, this, guarded([this] { btnNewClick(); }));
    connect(btnEdit_, &QPushButton::clicked, this, guarded([this] { btnEditClick(); }));
    connect(btnDelete_, &QPushButton::clicked, this, guarded([this] { btnDeleteClick(); }));
    connect(btnSave_, &QPushButton::clicked, this, guarded([this] { btnSaveClick(); }));
    connect(btnCancel_, &QPushButton::clicked, this, guarded([this] { btnCancelClick(); }));
    // Close goes through closeEvent, so unsaved changes still prompt.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    status_[0]->setText(identity.userId);
    // showRow runs before setMode so that a key with no label is already cleared when Edit and
    // Delete are enabled or not.
    showRow();
    setMode(Mode::Browse);
}

QString TfrmTable::statusText(int panel) const
{
    return panel >= 0 && panel < status_.size() ? status_[panel]->text() : QString();
}

void TfrmTable::showRow()
{
    std::optional<QString> label;
    // With no key, or a key whose label is not found, key_ is cleared and the field is left empty.
    if (key_)
        label = table_.label(*key_);
    if (!label)
        key_.reset();
    edLib_->setText(label.value_or(QString()).trimmed());
}

void TfrmTable::setMode(Mode m)
{
    mode_ = m;
    const bool browsing = m == Mode::Browse;
    btnNew_->setEnabled(browsing);
    btnEdit_->setEnabled(browsing && key_.has_value());
    btnDelete_->setEnabled(browsing && key_.has_value());
    btnSave_->setEnabled(!browsing);
    btnCancel_->setEnabled(!browsing);
    pnlFields_->setEnabled(!browsing);
    ColourPanelEditors(*pnlFields_, !browsing);
    status_[3]->setText(m == Mode::Browse   ? QStringLiteral("Affichage")
                        : m == Mode::Insert ? QStringLiteral("Insertion")
                                            : QStringLiteral("Edition"));
}

void TfrmTable::btnNewClick()
{
    // A window without write right calls DenyWrite; the steps below run only if that call returns.
    if (!canWrite_)
        DenyWrite();
    setMode(Mode::Insert);
    edLib_->clear();
    edLib_->setFocus();
}

void TfrmTable::btnEditClick()
{
    if (!canWrite_)
        DenyWrite();
    if (!key_)
        return;
    setMode(Mode::Edit);
    edLib_->setFocus();
}

void TfrmTable::btnDeleteClick()
{
    if (!canWrite_)
        DenyWrite();
    // Delete acts only in Browse on a current row. A false result from table_.remove leaves the
    // window unchanged.
    if (!key_ || mode_ != Mode::Browse)
        return;
    if (table_.remove(*key_)) {
        key_.reset();
        showRow();
        setMode(Mode::Browse);
    }
}

bool TfrmTable::btnSaveClick()
{
    if (!canWrite_)
        DenyWrite();
    if (mode_ == Mode::Browse)
        return false;
    // The label is cleaned before the empty test, so a label that CleanLabel reduces to nothing is
    // refused.
    edLib_->setText(LookupTable::CleanLabel(edLib_->text()));
    if (edLib_->text().isEmpty()) {
        ShowInformation(QStringLiteral("Le libellé est obligatoire !"));
        edLib_->setFocus();
        return false;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<qint64> saved;
    // The wait cursor is restored before any exception is rethrown, so the override is undone on
    // both paths.
    try {
        saved = mode_ == Mode::Insert ? table_.insert(edLib_->text()) : table_.update(*key_, edLib_->text());
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    // No saved key means the write did not happen: the window stays in Insert or Edit with the
    // typed text.
    if (!saved)
        return false;
    // After an insert, this makes the new row current.
    key_ = saved;
    setMode(Mode::Browse);
    return true;
}

void TfrmTable::btnCancelClick()
{
    showRow();
    setMode(Mode::Browse);
}

bool TfrmTable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edLib_ && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // In Browse the key is not consumed here.
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && mode_ != Mode::Browse) {
            GuardDb(dm_.connection(), [this] { btnSaveClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmTable::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // The Cancel button is enabled only in Insert and Edit, so Escape first abandons the edit
        // and a second Escape closes.
        if (btnCancel_->isEnabled())
            GuardDb(dm_.connection(), [this] { btnCancelClick(); });
        else
            close();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Return anywhere else only moves the focus to the next control.
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmTable::closeEvent(QCloseEvent *e)
{
    if (mode_ != Mode::Browse) {
        bool close = true;
        GuardDb(dm_.connection(), [&] {
            switch (
                ShowMessageWindow(QStringLiteral("Voulez-vous enregistrer les modifications apportées à cet élément ?"),
                                  mkWarning, mbYesNoCancel)) {
            case mrYes:
                // Yes closes only if the save succeeded; No restores the row and closes; Cancel or
                // dismissing the box keeps the window open.
                close = btnSaveClick();
                break;
            case mrNo:
                btnCancelClick();
                break;
            default:
                close = false;
            }
        });
        if (!close) {
            e->ignore();
            return;
        }
    }
    QDialog::closeEvent(e);
}
