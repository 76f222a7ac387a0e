#pragma once
// TfrmInventDet, "Inventaire détaillé par produit": every stock event of one
// article over a period with its running balance, built in memory for this
// window alone, printed as TFrmrptInventDet.

#include "stock/inventory_reports.h"
#include "stock/stock_services.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TfrmInventDet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInventDet(StockServices &services, QWidget *parent = nullptr);
    ~TfrmInventDet() override;

    void btnFindArtClick();
    void btnOkClick();
    void btnPrintClick();

    const DetailedStatement &statement() const { return statement_; }
    // Where the printout goes (default: the preview).
    std::function<void(const ReportDocument &)> showReport;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void fillGrid();

    StockServices &s_;
    int idArt_ = -1;
    QString desig_;
    DetailedStatement statement_;
    QDate builtFrom_, builtTo_;
    QLineEdit *edCd_Prod_, *DateDeb_, *DateFin_;
    QLabel *lDesig_, *pnlIN_, *pnlOUT_, *pnlSF_;
    QPushButton *btnFindArt_, *btnOk_, *btnPrint_, *btnClose_;
    QTableWidget *grdInv_;
};
