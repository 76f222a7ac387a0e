#pragma once
// TfrmQte ("Quantité"): the quantity and unit price of one line of a stored
// document, a new one (insert) or an existing one (modify), with a small
// calculator. OK writes the line and the document's header in one commit.

#include "documents/document_lines.h"

#include <QDialog>

class MoneyEdit;
class QLabel;
class QLineEdit;
class QPushButton;
struct DocumentServices;

struct QteRequest {
    bool insert = true;
    int idArt = -1;
    int num = -1; // modify mode
    Money stock;  // the article's QT_ST
    Money oldQuantity;
    Money quantity;
    Money unitPrice;
    QString caption;
};

class TfrmQte : public QDialog {
    Q_OBJECT
public:
    TfrmQte(DocumentServices &services, DocumentContext context, QteRequest request, QWidget *parent = nullptr);

    void accept() override;
    // "=": the expression's result, or "Error".
    void evaluate();
    // What OK's write came to (Gone: the line had changed elsewhere).
    std::optional<LineWrite> written() const { return written_; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void showTotal();

    DocumentServices &s_;
    DocumentLines lines_;
    QteRequest request_;
    MoneyEdit *edQte_;
    MoneyEdit *edPU_;
    QLabel *lTotal_;
    QLineEdit *edFormule_;
    QLineEdit *edResultat_;
    QPushButton *btnPasser_;
    std::optional<Money> result_;
    std::optional<LineWrite> written_;
    bool placed_ = false;
};
