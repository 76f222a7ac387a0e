#pragma once
// TfrmInvent, "Inventaire général": per article of a family (or of every
// family) its opening stock, entries, exits and final stock over a period,
// printed as TfrmRptInvent.

#include "stock/inventory_reports.h"
#include "stock/stock_services.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QWidget;

class TfrmInvent : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInvent(StockServices &services, QWidget *parent = nullptr);
    ~TfrmInvent() override;

    // Reads the families and every article (inside the caller's guard).
    void open();
    void cmbFamChange();
    void btnOkClick();
    void btnPrintClick();

    const std::vector<InventoryRow> &rows() const { return rows_; }
    QString statusText(int panel) const;
    // Where the printout goes (default: the preview).
    std::function<void(const ReportDocument &)> showReport;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadArticles();

    StockServices &s_;
    std::vector<std::pair<int, QString>> articles_;
    std::vector<InventoryRow> rows_;
    QDate countedTo_;
    QLineEdit *DateDeb_, *DateFin_;
    QComboBox *cmbFam_;
    QPushButton *btnOk_, *btnKeyboard_, *btnPrint_, *btnClose_;
    QTableWidget *grdInvent_;
    QWidget *pnlProgress_;
    QLabel *lPbar_;
    QProgressBar *pBar_;
    QList<QLabel *> panels_;
};
