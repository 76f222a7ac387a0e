/*
 * A dialog for a new unit price. It shows the designation, a two-decimal MoneyEdit filled with the
 * current price and selected, so that typing replaces it, plus OK and Annuler buttons. accept
 * refuses a value that does not parse or is not above 0 and keeps the dialog open; price() then
 * reads the field.
 */
#include "counter/modif_pu.h"

#include "global/messages.h"
#include "global/money_edit.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmModif_PU::TfrmModif_PU(const QString &designation, Money unitPrice, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmModif_PU"));
    setWindowTitle(QStringLiteral("Modifier le prix"));
    auto *lay = new QVBoxLayout(this);
    auto *lDesig = new QLabel(designation, this);
    lDesig->setObjectName(QStringLiteral("lDesig"));
    lDesig->setAlignment(Qt::AlignCenter);
    lDesig->setWordWrap(true);
    QFont big = lDesig->font();
    big.setPointSize(14);
    big.setBold(true);
    lDesig->setFont(big);
    lay->addWidget(lDesig);
    lay->addWidget(new QLabel(QStringLiteral("Taper le nouveau prix unitaire"), this));
    edPU_ = new MoneyEdit(this, 2);
    edPU_->setObjectName(QStringLiteral("edPU"));
    edPU_->setMaxLength(10);
    edPU_->setFont(big);
    edPU_->setAlignment(Qt::AlignRight);
    // The value is cut, not rounded: 3.4567 shows as 3.45.
    edPU_->setValue(unitPrice.truncated(2));
    lay->addWidget(edPU_);
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
    // The width is at least 360 and the height is the layout's hint, so the dialog cannot be
    // resized.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
    edPU_->selectAll();
    edPU_->setFocus();
}

Money TfrmModif_PU::price() const
{
    // Gives 0 when the field does not parse, but after an accepted dialog the value is above 0.
    return edPU_->value().value_or(Money());
}

void TfrmModif_PU::accept()
{
    const auto p = edPU_->value();
    // Both empty text and "0" are refused. The field gets focus back with its text selected, so
    // the next entry overwrites it.
    if (!p || *p <= Money()) {
        ShowMessageWindow(QStringLiteral("Le Prix unitaire est incorrect !"), mkError, mbOKOnly);
        edPU_->setFocus();
        edPU_->selectAll();
        return;
    }
    QDialog::accept();
}
