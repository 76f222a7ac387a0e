/*
 * Builds the vendor login dialog and runs it. The constructor lays out a free-text user field and
 * a combo of names (only one of them is shown), the capitals-only password field, a status line
 * with the database path and the three shared buttons. showEvent runs the LoginService preparation
 * once and fills in the names and the proposed user. btnOkClick hands the typed texts to
 * LoginService::ok and turns the outcome into accept, reject or another try. Database work runs
 * inside GuardDb on the dialog's connection. RunLoginWindow wraps the whole exchange for callers.
 */
#include "users/password.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/settings.h"
#include "global/window_helpers.h"
#include "platform/external_programs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

PasswordButtons AddPasswordButtons(QDialogButtonBox &box)
{
    PasswordButtons b;
    // The object names btnOK, btnCancel and btnClavier are how callers and tests find these
    // buttons. OK is the default, so Enter presses it.
    b.ok = box.addButton(QStringLiteral("OK    "), QDialogButtonBox::AcceptRole);
    b.ok->setObjectName(QStringLiteral("btnOK"));
    b.ok->setDefault(true);
    b.cancel = box.addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    b.cancel->setObjectName(QStringLiteral("btnCancel"));
    b.keyboard = box.addButton(QStringLiteral("Clavier"), QDialogButtonBox::ActionRole);
    b.keyboard->setObjectName(QStringLiteral("btnClavier"));
    return b;
}

bool RunLoginWindow(TDM &dm, Identity &identity, const TiloSettings &settings, const QString &databasePath,
                    const QString &programFolder, QWidget *parent, QString *loginName)
{
    TfrmPassWord login(dm, identity, settings, databasePath, programFolder, parent);
    const bool accepted = login.exec() == QDialog::Accepted;
    // The name is reported whether or not the login was accepted; the dialog is local and is gone
    // when this returns.
    if (loginName)
        *loginName = login.lastLoginName();
    return accepted;
}

TfrmPassWord::TfrmPassWord(TDM &dm, Identity &identity, const TiloSettings &settings, const QString &databasePath,
                           const QString &programFolder, QWidget *parent)
    : QDialog(parent), db_(dm.connection()), service_(dm, identity, settings.supervisorHash), settings_(settings),
      programFolder_(programFolder)
{
    setObjectName(QStringLiteral("frmPassWord"));
    setWindowTitle(QStringLiteral("Mot de passe"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edUserId_ = new QLineEdit(this);
    ForceCapitals(*edUserId_);
    edUserId_->setObjectName(QStringLiteral("edUserId"));
    // 20 and 10 match the limits LoginService::validate applies, so typed text never goes past the
    // column widths.
    edUserId_->setMaxLength(20);
    cmbUserId_ = new QComboBox(this);
    cmbUserId_->setObjectName(QStringLiteral("cmbUserId"));
    edPassword_ = new QLineEdit(this);
    ForceCapitals(*edPassword_);
    edPassword_->setObjectName(QStringLiteral("edPassword"));
    edPassword_->setMaxLength(10);
    edPassword_->setEchoMode(QLineEdit::Password);
    edPassword_->setStyleSheet(QStringLiteral("lineedit-password-character: 176;")); // "°"
    // Both user widgets share one form row; showEvent shows the edit or the combo depending on the
    // touch setting.
    auto *userRow = new QWidget(this);
    auto *userLay = new QVBoxLayout(userRow);
    userLay->setContentsMargins(0, 0, 0, 0);
    userLay->addWidget(edUserId_);
    userLay->addWidget(cmbUserId_);
    form->addRow(QStringLiteral("Utilisateur"), userRow);
    form->addRow(QStringLiteral("Mot de passe"), edPassword_);
    lay->addLayout(form);
    auto *box = new QDialogButtonBox(this);
    const PasswordButtons buttons = AddPasswordButtons(*box);
    auto *ok = buttons.ok;
    auto *cancel = buttons.cancel;
    btnClavier_ = buttons.keyboard;
    lay->addWidget(box);
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->showMessage(databasePath);
    status->setSizeGripEnabled(false);
    lay->addWidget(status);
    connect(ok, &QPushButton::clicked, this, [this] { GuardDb(db_, [this] { btnOkClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClavier_, &QPushButton::clicked, this,
            [this] { StartOnScreenKeyboard(programFolder_, settings_.oskProgram); });
    // The name saved in the settings is the starting point for proposedName.
    lastName_ = settings.userId;
    resize(380, 190);
}

void TfrmPassWord::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Preparation runs on the first show only; later shows keep the names and the user's text.
    if (prepared_)
        return;
    prepared_ = true;
    const bool touch = settings_.tactile;
    edUserId_->setVisible(!touch);
    cmbUserId_->setVisible(touch);
    btnClavier_->setVisible(touch);
    QStringList names;
    // If preparation fails inside GuardDb, the dialog rejects itself and no name is proposed.
    if (!GuardDb(db_, [&] { names = service_.prepare(); })) {
        reject();
        return;
    }
    const QString proposed = service_.proposedName(lastName_);
    cmbUserId_->clear();
    cmbUserId_->addItems(names);
    // The proposal goes into both widgets, so whichever one is visible shows it.
    cmbUserId_->setCurrentText(proposed);
    edUserId_->setText(proposed);
    edPassword_->setFocus();
}

void TfrmPassWord::btnOkClick()
{
    // The edit is read when it is visible or touch mode is off; otherwise the combo's current text
    // is read.
    const QString name = edUserId_->isVisible() || !settings_.tactile ? edUserId_->text() : cmbUserId_->currentText();
    // Saved before validation, so lastLoginName reports even a refused name.
    lastName_ = name;
    switch (service_.ok(name, edPassword_->text())) {
    case LoginService::Outcome::Accepted:
        accept();
        break;
    case LoginService::Outcome::StayOpen:
        edPassword_->setFocus();
        edPassword_->selectAll();
        break;
    case LoginService::Outcome::Cancel:
        reject();
        break;
    case LoginService::Outcome::EndApplication:
        // Lets the caller tell this rejection apart from Cancel through endApplication().
        endApplication_ = true;
        reject();
        break;
    }
}
