#pragma once
// TfrmListVendor ("Vendeurs"): the vendors by name; details, deletion, the
// forced log-off of a vendor working at another till, the printed list.

#include "db/list_model.h"
#include "users/vendor.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
struct ReportDocument;

// Rows drawn the list's way: even rows on light grey, flags as "Oui"/"Non".
class VendorListModel : public ListModel {
    Q_OBJECT
public:
    using ListModel::ListModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

class TfrmListVendor : public QDialog {
    Q_OBJECT
public:
    // `year` goes to the status bar.
    TfrmListVendor(VendorWindowServices services, int year, QWidget *parent = nullptr);
    ~TfrmListVendor() override;

    QTableView *grid() const { return grid_; }
    VendorListModel &model() { return *model_; }
    int currentId() const; // -1 when the list is empty
    bool goToId(int id);
    QString statusText(int panel) const;
    QAction *menuAction(const QString &name) const;
    // Shows the printed list (the print preview; tests keep the pages).
    std::function<void(const std::function<ReportDocument()> &)> showListing;

    void btnDetailsClick();
    void btnDeleteClick();
    void DeconnecterClick();
    void ImprimerClick();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void buildUi();
    void reopen(int row, int id);
    void goToRow(int row);
    void updateButtons();

    VendorWindowServices s_;
    int year_;
    VendorRecords records_;
    ListQuery query_;
    std::unique_ptr<VendorListModel> model_;
    bool opened_ = false;

    QTableView *grid_ = nullptr;
    QPushButton *btnMenu_ = nullptr;
    QPushButton *btnDetails_ = nullptr;
    QPushButton *btnDelete_ = nullptr;
    QPushButton *btnClose_ = nullptr;
    QMenu *menu_ = nullptr;
    QList<QLabel *> panels_;
};
