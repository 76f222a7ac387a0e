/*
 * Declares the dialog that asks for the price and quantity of an article sold without a price. The
 * edQte and edPU getters give direct access to its two money fields.
 */
#pragma once
// TfrmArt_Divers: price and quantity of an article sold without a price.

#include "global/money.h"

#include <QDialog>

class QLineEdit;
class MoneyEdit;

class TfrmArt_Divers : public QDialog {
    Q_OBJECT
public:
    TfrmArt_Divers(const QString &code, const QString &designation, Money quantity, QWidget *parent = nullptr);

    Money unitPrice() const;
    Money quantity() const;
    QString designation() const;

    MoneyEdit *edQte() const { return edQte_; }
    MoneyEdit *edPU() const { return edPU_; }

public slots:
    void btnOkClick();

private:
    QLineEdit *edCode_;
    QLineEdit *edDesig_;
    MoneyEdit *edQte_;
    MoneyEdit *edPU_;
};
