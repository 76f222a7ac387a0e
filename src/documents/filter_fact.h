#pragma once
// TfrmFilterFact ("Filtrer les factures"): the period, the party and the
// amount bounds of a document list, for tickets ("V") and purchases ("H").

#include "documents/document_list.h"

#include <QDialog>

class MoneyEdit;
class QLabel;
class QLineEdit;
struct DocumentServices;

class TfrmFilterFact : public QDialog {
    Q_OBJECT
public:
    TfrmFilterFact(DocumentServices &services, QChar kind, const DocumentListState &state, QWidget *parent = nullptr);

    // The state the dialog gives on "Appliquer".
    DocumentListState state() const { return state_; }
    void accept() override;
    void pickParty();
    void pickDate(QLineEdit *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DocumentServices &s_;
    QChar kind_;
    DocumentListState state_;
    QLineEdit *edCode_;
    QLineEdit *edNom_;
    QLineEdit *edDateD_;
    QLineEdit *edDateF_;
    MoneyEdit *edMtMin_;
    MoneyEdit *edMtMax_;
    bool maxFollows_ = false;
};
