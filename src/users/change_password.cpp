#include "users/change_password.h"

#include "db/guard.h"
#include "platform/external_programs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
void forceUpper(QLineEdit *e)
{
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
        const QString up = t.toUpper();
        if (up != t) {
            const int pos = e->cursorPosition();
            e->setText(up);
            e->setCursorPosition(pos);
        }
    });
}
} // namespace

TfrmChangePassWord::TfrmChangePassWord(TDM &dm, const Identity &identity, bool touchScreen, const QString &programFolder,
                                       const QString &oskProgram, QWidget *parent)
    : QDialog(parent), service_(dm, identity), identity_(identity)
{
    setObjectName(QStringLiteral("frmChangePassWord"));
    setWindowTitle(QStringLiteral("Changement du Mot de passe"));
    auto *lay = new QVBoxLayout(this);
    auto *who = new QLabel(QStringLiteral("Utilisateur : ") + identity.nom + u' ' + identity.prenom +
                               QStringLiteral("  (") + identity.userId + u')',
                           this);
    who->setObjectName(QStringLiteral("lUser"));
    lay->addWidget(who);
    auto *help = new QLabel(QStringLiteral("Pour changer votre mot de passe, tapez d'abord l'ancien et, ensuite, tapez le nouveau avec un maximum de 10 car."), this);
    help->setWordWrap(true);
    lay->addWidget(help);
    auto *form = new QFormLayout;
    edOldPW_ = new QLineEdit(this);
    edOldPW_->setObjectName(QStringLiteral("edOldPW"));
    edOldPW_->setMaxLength(10);
    forceUpper(edOldPW_);
    edNewPW_ = new QLineEdit(this);
    edNewPW_->setObjectName(QStringLiteral("edNewPW"));
    edNewPW_->setMaxLength(10);
    edNewPW_->setEchoMode(QLineEdit::Password);
    edNewPW_->setStyleSheet(QStringLiteral("lineedit-password-character: 176;"));
    forceUpper(edNewPW_);
    form->addRow(QStringLiteral("Ancien mot de passe"), edOldPW_);
    form->addRow(QStringLiteral("Nouveau mot de passe"), edNewPW_);
    lay->addLayout(form);
    chkClear_ = new QCheckBox(QStringLiteral("Mot de passe en clair"), this);
    chkClear_->setObjectName(QStringLiteral("chkClear"));
    connect(chkClear_, &QCheckBox::toggled, this,
            [this](bool on) { edNewPW_->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    lay->addWidget(chkClear_);
    auto *box = new QDialogButtonBox(this);
    auto *ok = box->addButton(QStringLiteral("OK    "), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = box->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *kbd = box->addButton(QStringLiteral("Clavier"), QDialogButtonBox::ActionRole);
    kbd->setObjectName(QStringLiteral("btnClavier"));
    kbd->setVisible(touchScreen);
    lay->addWidget(box);
    connect(ok, &QPushButton::clicked, this, [this] { GuardDb([this] { btnOkClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(kbd, &QPushButton::clicked, this,
            [programFolder, oskProgram] { StartOnScreenKeyboard(programFolder, oskProgram); });
    edOldPW_->setFocus();
}

void TfrmChangePassWord::btnOkClick()
{
    edOldPW_->setText(edOldPW_->text().trimmed());
    edNewPW_->setText(edNewPW_->text().trimmed());
    switch (service_.ok(edOldPW_->text(), edNewPW_->text())) {
    case ChangePasswordService::Outcome::Accepted:
        accept();
        break;
    case ChangePasswordService::Outcome::Cancel:
        reject();
        break;
    case ChangePasswordService::Outcome::StayOpen:
        edOldPW_->setFocus();
        edOldPW_->selectAll();
        break;
    }
}
