/*
 * Asks the manager for the maintenance supervisor's password in two masked fields and stores its
 * hash, and SupervisorPasswordWanted decides when the dialog is due. OK checks the pair with
 * CheckNewSupervisorPassword, hands an accepted password to StoreSupervisorPassword and accepts
 * only if that write succeeds. "Plus tard" rejects and leaves the installation without a hash.
 */
#include "users/superviseur.h"

#include "global/identity.h"
#include "global/messages.h"
#include "global/settings.h"
#include "global/window_helpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool SupervisorPasswordWanted(const Identity &identity, const TiloSettings &settings)
{
    // A hash made only of spaces counts as missing, and any role other than Manager is never
    // asked.
    return identity.role == Role::Manager && settings.supervisorHash.trimmed().isEmpty();
}

TfrmSuperviseur::TfrmSuperviseur(SupervisorPasswordStore store, QWidget *parent) : QDialog(parent), store_(store)
{
    setObjectName(QStringLiteral("frmSuperviseur"));
    setWindowTitle(QStringLiteral("Mot de passe du superviseur"));
    auto *lay = new QVBoxLayout(this);
    auto *help = new QLabel(
        QStringLiteral("Cette installation n'a pas encore de mot de passe pour le superviseur de maintenance "
                       "(connexion MANAGER).\nTapez-le deux fois : de %1 à %2 caractères.")
            .arg(kSupervisorPasswordMin)
            .arg(kSupervisorPasswordMax),
        this);
    help->setObjectName(QStringLiteral("lAide"));
    help->setWordWrap(true);
    lay->addWidget(help);
    auto *form = new QFormLayout;
    auto field = [this](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        // Typing stops at the maximum length, so from this dialog only a too-short password can
        // fail the length check.
        e->setMaxLength(kSupervisorPasswordMax);
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 176;")); // "°"
        ForceCapitals(*e);
        return e;
    };
    edPassword_ = field(QStringLiteral("edPassword"));
    edConfirm_ = field(QStringLiteral("edConfirm"));
    form->addRow(QStringLiteral("Mot de passe"), edPassword_);
    form->addRow(QStringLiteral("Confirmation"), edConfirm_);
    lay->addLayout(form);
    auto *box = new QDialogButtonBox(this);
    auto *ok = box->addButton(QStringLiteral("OK    "), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *later = box->addButton(QStringLiteral("Plus tard"), QDialogButtonBox::RejectRole);
    later->setObjectName(QStringLiteral("btnPlusTard"));
    lay->addWidget(box);
    connect(ok, &QPushButton::clicked, this, &TfrmSuperviseur::btnOkClick);
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    edPassword_->setFocus();
    resize(420, 180);
}

void TfrmSuperviseur::btnOkClick()
{
    // Both texts are trimmed before the check and before storing, so surrounding spaces never
    // belong to the password: "ABC123 " confirms "ABC123".
    const QString refused = CheckNewSupervisorPassword(edPassword_->text().trimmed(), edConfirm_->text().trimmed());
    if (!refused.isEmpty()) {
        ShowMessageWindow(refused, mkWarning, mbOKOnly);
        // On a refusal the confirmation is emptied and the password selected, so the pair is typed
        // again from the start.
        edConfirm_->clear();
        edPassword_->setFocus();
        edPassword_->selectAll();
        return;
    }
    if (StoreSupervisorPassword(store_, edPassword_->text().trimmed()))
        accept();
    else
        reject(); // reported; the role stays closed
}
