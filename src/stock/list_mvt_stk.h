#pragma once
// TfrmListMvtStk, "Listing des Mvts de stock": the stock movements, newest
// first, with their article's designation; opens TfrmMvtStk to change one.

#include "db/list_model.h"
#include "db/list_query.h"
#include "stock/movements.h"
#include "stock/stock_services.h"

#include <QDialog>

#include <memory>

class QLabel;
class TfrmMvtStk;
class QPushButton;
class QTableView;

class TfrmListMvtStk : public QDialog {
    Q_OBJECT
public:
    explicit TfrmListMvtStk(StockServices &services, QWidget *parent = nullptr);
    ~TfrmListMvtStk() override;

    // Reads the movements (inside the caller's guard).
    void open();
    int currentRow() const;
    QTableView *grid() const { return grid_; }
    QString statusText(int panel) const;

    void btnEditClick();
    void btnDeleteClick();

    // Where the movement window is shown (tests answer it without a modal loop).
    std::function<void(TfrmMvtStk &)> showMovement;

    void done(int r) override;

private:
    void refresh(int row);
    int idOf(int row) const;

    StockServices &s_;
    StockMovements movements_;
    ListQuery query_;
    std::unique_ptr<ListModel> model_;
    QTableView *grid_;
    QPushButton *btnEdit_, *btnDelete_, *btnClose_;
    QList<QLabel *> panels_;
};
