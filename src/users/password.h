#pragma once
// TfrmPassWord ("Mot de passe"): the vendor login, at start-up and at a change of vendor.

#include "users/login.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QStatusBar;
namespace fb {
class Connection;
}
struct TiloSettings;

// "OK    " (default), "Annuler" and "Clavier", as both password windows show them.
struct PasswordButtons {
    QPushButton *ok;
    QPushButton *cancel;
    QPushButton *keyboard;
};
PasswordButtons AddPasswordButtons(QDialogButtonBox &box);

// The login as a function: the window shown modally over `parent`. True when
// a vendor logged in; `loginName` then holds the name typed.
bool RunLoginWindow(TDM &dm, Identity &identity, const TiloSettings &settings, const QString &databasePath,
                    const QString &programFolder, QWidget *parent, QString *loginName);

class TfrmPassWord : public QDialog {
    Q_OBJECT
public:
    TfrmPassWord(TDM &dm, Identity &identity, const TiloSettings &settings, const QString &databasePath,
                 const QString &programFolder, QWidget *parent = nullptr);

    QString lastLoginName() const { return lastName_; }
    bool endApplication() const { return endApplication_; }

    QLineEdit *edUserId() const { return edUserId_; }
    QComboBox *cmbUserId() const { return cmbUserId_; }
    QLineEdit *edPassword() const { return edPassword_; }

public slots:
    void btnOkClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    fb::Connection &db_;
    LoginService service_;
    const TiloSettings &settings_;
    QString programFolder_;
    QLineEdit *edUserId_;
    QComboBox *cmbUserId_;
    QLineEdit *edPassword_;
    QPushButton *btnClavier_;
    QString lastName_;
    bool prepared_ = false;
    bool endApplication_ = false;
};
