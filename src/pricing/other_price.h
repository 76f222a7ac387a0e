#pragma once
// TfrmOtherPrice ("Autres prix"): the quantity-band prices of one article in
// the grid grdPrix, edited in the panel pnlEdit that opens above it.

#include "pricing/other_prices.h"
#include "pricing/pricing_services.h"
#include "pricing/pricing_window.h"

#include <QDialog>
#include <QList>

#include <memory>

class MoneyEdit;
class QFrame;
class QLabel;
class QTableView;
class QTimer;

class TfrmOtherPrice : public QDialog {
    Q_OBJECT
public:
    // Opens on the prices of `idArt` when one is given.
    TfrmOtherPrice(PricingServices &services, int idArt = -1, QWidget *parent = nullptr);
    ~TfrmOtherPrice() override;

    PricingMode mode() const { return mode_; }
    int articleId() const { return idArt_; }
    QTableView *grid() const { return grid_; }
    ListQuery &query() { return *query_; }
    int currentRow() const;
    int currentPriceId() const; // -1 when none
    QString statusText(int panel) const;

    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnFindArtClick();
    // Shows the prices of an article.
    void showArticle(int idArt, const QString &desig);

    void reject() override; // Escape and the close button: the unsaved-changes question
    void done(int result) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void buildUi();
    void open();
    void setMode(PricingMode mode);
    void openPanel();
    void collapsePanel();
    void goToId(int idPrice);
    void focusField(const QString &name);

    PricingServices &s_;
    OtherPrices prices_;
    std::unique_ptr<ListQuery> query_;
    std::unique_ptr<ShadedListModel> model_;
    PricingMode mode_ = PricingMode::Browse;
    int idArt_ = -1;
    bool opened_ = false;

    QLabel *lDesig_ = nullptr;
    QFrame *pnlEdit_ = nullptr;
    MoneyEdit *edQteMin_ = nullptr;
    MoneyEdit *edQteMax_ = nullptr;
    MoneyEdit *edPrix_ = nullptr;
    QTableView *grid_ = nullptr;
    QTimer *grow_ = nullptr;
    QList<QLabel *> panels_;
};
