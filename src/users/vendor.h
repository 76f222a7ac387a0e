#pragma once
// TfrmVendor ("Fiche Vendeur"): one vendor's record, browsed, added, edited
// and deleted. The stored password is never shown: a new one is typed (in
// clear) when adding, or when "Nouveau mot de passe" is ticked while editing.

#include "users/vendors.h"

#include <QDialog>

#include <vector>

class IniFile;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

struct VendorWindowServices {
    TDM &dm;
    const Identity &identity;
    IniFile &ini;
    bool touchScreen = false;
    QString programFolder;
    QString oskProgram;
};

class TfrmVendor : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Browse, Insert, Edit };

    // `vendor`: the vendor to show, -1 for none.
    TfrmVendor(VendorWindowServices services, int vendor, QWidget *parent = nullptr);

    Mode mode() const { return mode_; }
    int currentId() const { return current_; }
    QString statusText(int panel) const;
    QAction *menuAction(const QString &name) const;

    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnPostClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void openList(int goTo);
    void fill();
    void setMode(Mode m);
    bool save();

    VendorWindowServices s_;
    VendorRecords records_;
    int requested_;
    int current_ = -1;
    std::vector<int> ids_;
    Mode mode_ = Mode::Browse;
    bool opened_ = false;

    QLineEdit *edNom_ = nullptr;
    QLineEdit *edPrenom_ = nullptr;
    QLineEdit *edInfos_ = nullptr;
    QLineEdit *edUserId_ = nullptr;
    QLineEdit *edPW_ = nullptr;
    QCheckBox *chkNewPW_ = nullptr;
    QCheckBox *chkBloque_ = nullptr;
    QPushButton *btnNew_ = nullptr;
    QPushButton *btnEdit_ = nullptr;
    QPushButton *btnDelete_ = nullptr;
    QPushButton *btnPost_ = nullptr;
    QPushButton *btnCancel_ = nullptr;
    QPushButton *btnClose_ = nullptr;
    QPushButton *btnMenu_ = nullptr;
    QPushButton *btnClavier_ = nullptr;
    QMenu *menu_ = nullptr;
    QList<QLabel *> panels_;
};
