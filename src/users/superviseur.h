#pragma once
// TfrmSuperviseur ("Mot de passe du superviseur"): the manager gives the
// installation its maintenance supervisor's password, which no build carries.

#include "users/supervisor_password.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
struct Identity;

// True when the logged-in manager should be asked for the supervisor's
// password: no hash is set up on this installation.
bool SupervisorPasswordWanted(const Identity &identity, const TiloSettings &settings);

class TfrmSuperviseur : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSuperviseur(SupervisorPasswordStore store, QWidget *parent = nullptr);

    QLineEdit *edPassword() const { return edPassword_; }
    QLineEdit *edConfirm() const { return edConfirm_; }

public slots:
    void btnOkClick();

private:
    SupervisorPasswordStore store_;
    QLineEdit *edPassword_;
    QLineEdit *edConfirm_;
};
