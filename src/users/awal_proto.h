#pragma once
// TfrmAwalProto ("Mot de passe"): the lock of the document searches, and the
// change of its password for whoever knows it.

#include "users/search_password.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTabWidget;

class TfrmAwalProto : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAwalProto(const SearchLock &lock, QWidget *parent = nullptr);

    QTabWidget *pages() const { return pages_; }
    QLineEdit *edPassword() const { return edPassword_; }
    QLineEdit *edNewPW() const { return edNewPW_; }
    QLineEdit *edNewPW1() const { return edNewPW1_; }
    bool changePageVisible() const;

private:
    void showChangePage(bool visible);
    void okClick();
    void changeClick();

    SearchPasswordGate gate_;
    QTabWidget *pages_;
    QWidget *tbMP_;
    QWidget *tbChangeMP_;
    QLineEdit *edPassword_;
    QLineEdit *edNewPW_;
    QLineEdit *edNewPW1_;
};

// True when no search password is in force, else only when TfrmAwalProto
// closes with OK.
bool CheckSearchPassword(const SearchLock &lock, QWidget *parent = nullptr);
