#pragma once
// TfrmRemise ("Remise"): a discount rate for the selected line.

#include "global/money.h"

#include <QDialog>

class MoneyEdit;

class TfrmRemise : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRemise(QWidget *parent = nullptr);
    Money rate() const; // percent, 0 when nothing usable was typed
    MoneyEdit *edRemise() const { return edRemise_; }

    void accept() override; // refuses a rate over 100

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    MoneyEdit *edRemise_;
};
