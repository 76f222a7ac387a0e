#pragma once
// TfrmListPromo ("Listing des Promotions"): every promotion with its
// article, newest start first; a title click sorts by that column (a second
// click: descending). Editing opens TfrmPromo on the promotion selected.

#include "pricing/pricing_services.h"
#include "pricing/pricing_window.h"
#include "pricing/promotions.h"

#include <QDialog>
#include <QList>

#include <memory>

class QLabel;
class QTableView;

class TfrmListPromo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmListPromo(PricingServices &services, QWidget *parent = nullptr);
    ~TfrmListPromo() override;

    QTableView *grid() const { return grid_; }
    ShadedListModel &model() { return *model_; }
    ListQuery &query() { return *query_; }
    int currentRow() const;
    int currentPromoId() const; // -1 when the list is empty
    QString statusText(int panel) const;

    void btnEditClick();
    void btnDeleteClick();
    // A click on the title of `column`.
    void sortByColumn(int column);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void openList();
    // Reads the list again on the promotion `idPromo`, else near `row`.
    void reopen(int row, int idPromo);
    bool goToId(int idPromo);
    bool goToFetchedId(int idPromo); // among the rows read so far
    void goToRow(int row);
    void showCount();
    void updateButtons();

    PricingServices &s_;
    Promotions promotions_;
    std::unique_ptr<ListQuery> query_;
    std::unique_ptr<ShadedListModel> model_;
    int sortColumn_ = -1;
    bool descending_ = false;
    bool opened_ = false;

    QTableView *grid_ = nullptr;
    QList<QLabel *> panels_;
};
