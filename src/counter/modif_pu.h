#pragma once
// TfrmModif_PU ("Modifier le prix"): a new unit price for the selected line.

#include "global/money.h"

#include <QDialog>

class MoneyEdit;
class QLabel;

class TfrmModif_PU : public QDialog {
    Q_OBJECT
public:
    TfrmModif_PU(const QString &designation, Money unitPrice, QWidget *parent = nullptr);
    // The price confirmed (above 0 once accepted).
    Money price() const;
    MoneyEdit *edPU() const { return edPU_; }

    void accept() override; // refuses a price not above 0

private:
    MoneyEdit *edPU_;
};
