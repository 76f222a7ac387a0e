/*
 * A dialog for a discount rate in percent, with two decimals and at most six characters. accept
 * refuses a negative rate or one above 100 and keeps the dialog open. Escape pressed outside the
 * rate field sends focus back to the field instead of closing.
 */
#include "counter/remise.h"

#include "global/messages.h"
#include "global/money_edit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

TfrmRemise::TfrmRemise(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRemise"));
    setWindowTitle(QStringLiteral("Remise"));
    auto *form = new QFormLayout(this);
    edRemise_ = new MoneyEdit(this, 2);
    edRemise_->setObjectName(QStringLiteral("edRemise"));
    edRemise_->setMaxLength(6);
    edRemise_->setAlignment(Qt::AlignRight);
    QFont big = edRemise_->font();
    big.setPointSize(14);
    edRemise_->setFont(big);
    form->addRow(QStringLiteral("Taux de remise  : "), edRemise_);
    auto *row = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("  O K "), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("btnAnnuler"));
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    form->addRow(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(320, 120);
    edRemise_->setFocus();
}

Money TfrmRemise::rate() const
{
    // A field that does not parse reads as 0, so an empty field passes accept with a rate of 0.
    return edRemise_->value().value_or(Money());
}

void TfrmRemise::accept()
{
    // 0 and 100 are both accepted; 100.01 and -1 are refused.
    if (rate() > Money::fromUnits(100) || rate().isNegative()) {
        ShowMessageWindow(QStringLiteral("Le taux de remise est incorrect !"), mkError, mbOKOnly);
        edRemise_->setFocus();
        edRemise_->selectAll();
        return;
    }
    QDialog::accept();
}

// With focus in the rate field, Escape reaches QDialog's handler, which rejects the dialog. With
// focus on a button, the first Escape only returns to the field.
void TfrmRemise::keyPressEvent(QKeyEvent *e)
{
    // Escape closes from the rate field; elsewhere it goes back to it
    if (e->key() == Qt::Key_Escape && focusWidget() != edRemise_) {
        edRemise_->setFocus();
        edRemise_->selectAll();
        return;
    }
    QDialog::keyPressEvent(e);
}
