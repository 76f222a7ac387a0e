#pragma once
// TFrmHA ("Facture d'achat"): creates, corrects, finds and deletes purchase
// invoices and their lines. Every line change is written at once with the
// invoice's total, in one commit.

#include "db/list_model.h"
#include "documents/purchases.h"

#include <QDialog>

#include <memory>

class MoneyEdit;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
struct DocumentServices;

class TFrmHA : public QDialog {
    Q_OBJECT
public:
    // Shows the invoice `idFact` (-1: an empty form).
    TFrmHA(DocumentServices &services, int idFact, QWidget *parent = nullptr);
    ~TFrmHA() override;

    QChar mode() const { return mode_; }
    int currentId() const { return id_; }
    // Whether anything was written while the editor was open.
    bool wrote() const { return wrote_; }
    QTableView *lines() const { return grid_; }
    QString statusText(int panel) const;

    // The commands, as the buttons, menu entries and keys run them.
    void newInvoice();
    void modifyInvoice();
    void deleteInvoice();
    bool save();
    void cancelEdits();
    void findInvoice();
    void addLine();
    void modifyLine();
    void deleteLine();
    void chooseSupplier();
    void pickDate(QLineEdit *field);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
    void done(int r) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void showInvoice(int idFact);
    void openLines();
    void setMode(QChar mode);
    void setPaymentMode(int mp);
    void showStock();
    int currentLineRow() const;
    bool requireWrite();
    bool closeQuestion(); // true when the window may close
    void guarded(const std::function<void()> &body);

    DocumentServices &s_;
    PurchaseInvoices invoices_;
    bool canWrite_ = false;
    int id_ = -1;
    QChar mode_ = u'B';
    bool wrote_ = false;
    bool placed_ = false;
    bool calendarOpen_ = false;
    int supplierId_ = -1;

    std::unique_ptr<ListQuery> linesQuery_;
    std::unique_ptr<ListModel> linesModel_;

    QLineEdit *edNoFact_;
    QLineEdit *edDFact_;
    QLineEdit *edNoFactFour_;
    QLineEdit *edDFactFour_;
    QLineEdit *edID_Four_;
    QLabel *lNomFour_;
    QComboBox *cbMP_;
    QLineEdit *edBNQ_;
    QLineEdit *edCHQ_;
    QLineEdit *edNB_;
    QPushButton *btnDFact_;
    QPushButton *btnDFactFour_;
    QPushButton *btnChoixFour_;
    QTableView *grid_;
    QLabel *lTot_;
    QLabel *lStock_;
    QList<QLabel *> status_;
    QList<QAction *> actions_;
};
