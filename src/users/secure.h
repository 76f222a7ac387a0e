#pragma once
// TfrmSecure ("Gestion de la sécurité"): one vendor's rights on the entries
// of the sales screen's menu, "OUI"/"NON" cells toggled by a double-click.
// It reads the chosen vendor's rows itself: the rights the windows ask
// (Rights) keep answering for the logged-in vendor.

#include "users/rights.h"
#include "users/vendor.h"

#include <QDialog>

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QTableWidget;
struct TiloSettings;

struct SecureServices {
    VendorWindowServices vendors; // the record opened by "Mise à jour des utilisateurs"
    TiloSettings &settings;       // SEC/ID_VENDOR: the vendor shown last
    // The guarded entries of the menu as the mode and the configuration show them.
    std::function<std::vector<RightsEntry>()> entries;
};

class TfrmSecure : public QDialog {
    Q_OBJECT
public:
    // The eleven columns of grdSecure; the last seven are hidden.
    enum Column { kNo, kModule, kRead, kWrite, kIdSecur, kLevel, kCode, kModified, kReadValue, kWriteValue, kNbChild };

    explicit TfrmSecure(SecureServices services, QWidget *parent = nullptr);

    QComboBox *cmbUser() const { return cmbUser_; }
    QTableWidget *grdSecure() const { return grdSecure_; }
    const RightsMatrix &matrix() const { return matrix_; }
    QAction *menuAction(const QString &name) const;

    // Shows another vendor's rights (-1: none); edits not saved are dropped.
    void selectVendor(int vendor);
    // A double-click on a cell of the grid (row 0 is the first entry).
    void toggleCell(int row, int column);
    void btnPostClick();
    void btnCancelClick();
    void btnUsersClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void buildUi();
    void loadVendors();
    void showGrid();
    void showRow(int row);
    void updateButtons();

    SecureServices s_;
    RightsMatrix matrix_;
    bool opened_ = false;
    bool filling_ = false;

    QComboBox *cmbUser_ = nullptr;
    QTableWidget *grdSecure_ = nullptr;
    QPushButton *btnPost_ = nullptr;
    QPushButton *btnCancel_ = nullptr;
    QPushButton *btnUsers_ = nullptr;
    QPushButton *btnClose_ = nullptr;
    QPushButton *btnClavier_ = nullptr;
    QMenu *menu_ = nullptr;
};
