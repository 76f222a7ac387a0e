#pragma once
// TFrmHA ("Facture d'achat"): creates, corrects, finds and deletes purchase
// invoices and their lines. Every line change is written at once with the
// invoice's total, in one commit.

#include "documents/document_editor.h"
#include "documents/purchases.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrmHA : public DocumentEditor {
    Q_OBJECT
public:
    // Shows the invoice `idFact` (-1: an empty form).
    TFrmHA(DocumentServices &services, int idFact, QWidget *parent = nullptr);

    QString statusText(int panel) const;

    // The commands, as the buttons, menu entries and keys run them.
    void newInvoice();
    void modifyInvoice();
    void deleteInvoice();
    bool save() override;
    void cancelEdits() override;
    void findInvoice();
    void deleteLine();
    void chooseSupplier();
    void pickDate(QLineEdit *field);

protected:
    void showDocument(int idFact) override { showInvoice(idFact); }
    DocumentContext lineContext() const override;
    void requireWrite() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void showInvoice(int idFact);
    void openLines();
    void setMode(QChar mode);
    void setPaymentMode(int mp);

    PurchaseInvoices invoices_;
    bool canWrite_ = false;
    int supplierId_ = -1;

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
};
