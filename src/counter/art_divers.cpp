/*
 * Dialog for an article sold without a price. Code and designation are shown read-only, the
 * quantity starts at the given value and the unit price at zero. OK runs btnOkClick, which accepts
 * only a non-empty designation and a positive quantity and price. The callers read the fields
 * through the getters afterwards.
 */
#include "counter/art_divers.h"

#include "global/messages.h"
#include "global/money_edit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TfrmArt_Divers::TfrmArt_Divers(const QString &code, const QString &designation, Money quantity, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmArt_Divers"));
    setWindowTitle(QStringLiteral("Article divers"));
    auto *form = new QFormLayout(this);
    edCode_ = new QLineEdit(code, this);
    edCode_->setObjectName(QStringLiteral("edCode"));
    edCode_->setReadOnly(true);
    edDesig_ = new QLineEdit(designation, this);
    edDesig_->setObjectName(QStringLiteral("edDesig"));
    edDesig_->setReadOnly(true);
    edQte_ = new MoneyEdit(this, 4);
    edQte_->setObjectName(QStringLiteral("edQte"));
    edQte_->setValue(quantity);
    edPU_ = new MoneyEdit(this, 2);
    edPU_->setObjectName(QStringLiteral("edPU"));
    // The price starts at zero, and the focus and selection are placed on it, so the vendor types
    // over it.
    edPU_->setValue(Money());
    form->addRow(QStringLiteral("Code : "), edCode_);
    form->addRow(QStringLiteral("Désignation : "), edDesig_);
    form->addRow(QStringLiteral("Quantité : "), edQte_);
    form->addRow(QStringLiteral("Prix Unit.: "), edPU_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmArt_Divers::btnOkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    edPU_->setFocus();
    edPU_->selectAll();
}

void TfrmArt_Divers::btnOkClick()
{
    // The trimmed text is written back, so designation() returns it trimmed.
    edDesig_->setText(edDesig_->text().trimmed());
    if (edDesig_->text().isEmpty()) {
        ShowInformation(QStringLiteral("La désignation est manquante !"));
        edDesig_->setFocus();
        return;
    }
    // An unreadable field counts as zero. Zero or a negative value keeps the dialog open, with
    // focus on the field at fault.
    if (!(edQte_->valueOr(Money()) > Money())) {
        ShowInformation(QStringLiteral("La quantité est incorrecte !"));
        edQte_->setFocus();
        return;
    }
    if (!(edPU_->valueOr(Money()) > Money())) {
        ShowInformation(QStringLiteral("Le Prix unitaire est incorrect !"));
        edPU_->setFocus();
        return;
    }
    accept();
}

Money TfrmArt_Divers::unitPrice() const
{
    // Zero when the field holds no valid amount.
    return edPU_->valueOr(Money());
}

Money TfrmArt_Divers::quantity() const
{
    return edQte_->valueOr(Money());
}

QString TfrmArt_Divers::designation() const
{
    return edDesig_->text();
}
