/*
 * Declares the password change dialog and exposes its two entries and btnOkClick, so they can be
 * driven without clicking.
 */
#pragma once
// TfrmChangePassWord ("Changement du Mot de passe").

#include "users/login.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

class TfrmChangePassWord : public QDialog {
    Q_OBJECT
public:
    TfrmChangePassWord(TDM &dm, const Identity &identity, bool touchScreen, const QString &programFolder,
                       const QString &oskProgram, QWidget *parent = nullptr,
                       SupervisorPasswordStore *supervisor = nullptr);
    QLineEdit *edOldPW() const { return edOldPW_; }
    QLineEdit *edNewPW() const { return edNewPW_; }

public slots:
    void btnOkClick();

private:
    ChangePasswordService service_;
    // Held by reference: the Identity passed to the constructor must outlive the dialog.
    const Identity &identity_;
    QLineEdit *edOldPW_;
    QLineEdit *edNewPW_;
    QCheckBox *chkClear_;
};
