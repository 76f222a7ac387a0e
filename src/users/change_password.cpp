/*
 * Dialog in which a signed-in user types the old password and a new one, each trimmed and held to
 * 10 characters. service_, built from the data module, the identity and an optional supervisor
 * store, decides whether the window accepts, cancels or stays open. The OK button runs btnOkClick
 * inside GuardDb on the data module's connection. The keyboard button, shown only on touch
 * screens, starts the configured on-screen keyboard program.
 */
#include "users/change_password.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/window_helpers.h"
#include "platform/external_programs.h"
#include "users/password.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmChangePassWord::TfrmChangePassWord(TDM &dm, const Identity &identity, bool touchScreen,
                                       const QString &programFolder, const QString &oskProgram, QWidget *parent,
                                       SupervisorPasswordStore *supervisor)
    : QDialog(parent), service_(dm, identity, supervisor), identity_(identity)
{
    setObjectName(QStringLiteral("frmChangePassWord"));
    setWindowTitle(QStringLiteral("Changement du Mot de passe"));
    auto *lay = new QVBoxLayout(this);
    // The header label reads NOM, a blank and PRENOM, then the user ID in brackets.
    auto *who = new QLabel(QStringLiteral("Utilisateur : ") + identity.nom + u' ' + identity.prenom +
                               QStringLiteral("  (") + identity.userId + u')',
                           this);
    who->setObjectName(QStringLiteral("lUser"));
    lay->addWidget(who);
    auto *help = new QLabel(QStringLiteral("Pour changer votre mot de passe, tapez d'abord l'ancien et, ensuite, tapez "
                                           "le nouveau avec un maximum de 10 car."),
                            this);
    help->setWordWrap(true);
    lay->addWidget(help);
    auto *form = new QFormLayout;
    edOldPW_ = new QLineEdit(this);
    edOldPW_->setObjectName(QStringLiteral("edOldPW"));
    edOldPW_->setMaxLength(10);
    ForceCapitals(*edOldPW_);
    edNewPW_ = new QLineEdit(this);
    edNewPW_->setObjectName(QStringLiteral("edNewPW"));
    edNewPW_->setMaxLength(10);
    edNewPW_->setEchoMode(QLineEdit::Password);
    edNewPW_->setStyleSheet(QStringLiteral("lineedit-password-character: 176;"));
    ForceCapitals(*edNewPW_);
    form->addRow(QStringLiteral("Ancien mot de passe"), edOldPW_);
    form->addRow(QStringLiteral("Nouveau mot de passe"), edNewPW_);
    lay->addLayout(form);
    chkClear_ = new QCheckBox(QStringLiteral("Mot de passe en clair"), this);
    chkClear_->setObjectName(QStringLiteral("chkClear"));
    // Only the new password is masked, and the check box switches just that entry between masked
    // and plain text. The old password stays visible as typed.
    connect(chkClear_, &QCheckBox::toggled, this,
            [this](bool on) { edNewPW_->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    lay->addWidget(chkClear_);
    auto *box = new QDialogButtonBox(this);
    const PasswordButtons buttons = AddPasswordButtons(*box);
    auto *ok = buttons.ok;
    auto *cancel = buttons.cancel;
    auto *kbd = buttons.keyboard;
    kbd->setVisible(touchScreen);
    lay->addWidget(box);
    // The lambda keeps a reference to the data module's connection, so dm must outlive the dialog.
    connect(ok, &QPushButton::clicked, this, [this, &db = dm.connection()] { GuardDb(db, [this] { btnOkClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(kbd, &QPushButton::clicked, this,
            [programFolder, oskProgram] { StartOnScreenKeyboard(programFolder, oskProgram); });
    edOldPW_->setFocus();
}

void TfrmChangePassWord::btnOkClick()
{
    // Both entries are trimmed in place before the check, so the fields show exactly what the
    // service received.
    edOldPW_->setText(edOldPW_->text().trimmed());
    edNewPW_->setText(edNewPW_->text().trimmed());
    switch (service_.ok(edOldPW_->text(), edNewPW_->text())) {
    case ChangePasswordService::Outcome::Accepted:
        accept();
        break;
    case ChangePasswordService::Outcome::Cancel:
        reject();
        break;
    // StayOpen puts the cursor back in the old password with its text selected for retyping.
    case ChangePasswordService::Outcome::StayOpen:
        edOldPW_->setFocus();
        edOldPW_->selectAll();
        break;
    }
}
