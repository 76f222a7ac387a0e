/*
 * Asks for a document number or a supplier's invoice number. While coupling is on, couple() runs
 * on each text change of either field and greys the other field for as long as this one holds
 * text. number() and supplierNumber() return text only from fields left enabled, so a greyed field
 * gives an empty string. setSecondFieldEnabled(false) turns coupling off and keeps only the first
 * field.
 */
#include "documents/find_fact.h"

#include "global/colors.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr qint64 kGreyed = 12632256;

// Disables or enables the field and paints its label in the parent's window text colour, or in the
// kGreyed colour through FromTColor when disabled.
void grey(QLabel *label, QLineEdit *field, bool enabled)
{
    field->setEnabled(enabled);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText,
               enabled ? label->parentWidget()->palette().color(QPalette::WindowText) : FromTColor(kGreyed));
    label->setPalette(p);
}

} // namespace

TfrmFindFact::TfrmFindFact(const QString &title, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFindFact"));
    setWindowTitle(QStringLiteral("Chercher ..."));
    auto *root = new QVBoxLayout(this);
    auto *lTitre = new QLabel(title, this);
    lTitre->setObjectName(QStringLiteral("lTitre"));
    QFont f = lTitre->font();
    f.setBold(true);
    lTitre->setFont(f);
    root->addWidget(lTitre);
    auto *form = new QFormLayout;
    lNo_ = new QLabel(QStringLiteral("Taper le N°"), this);
    edNo_ = new QLineEdit(this);
    edNo_->setObjectName(QStringLiteral("edNo"));
    edNo_->setMaxLength(6);
    lNoFour_ = new QLabel(QStringLiteral("No Facture fournisseur"), this);
    edNoFour_ = new QLineEdit(this);
    edNoFour_->setObjectName(QStringLiteral("edNoFour"));
    edNoFour_->setMaxLength(20);
    form->addRow(lNo_, edNo_);
    form->addRow(lNoFour_, edNoFour_);
    root->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnAnnuler"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
    connect(edNo_, &QLineEdit::textChanged, this, [this] { couple(); });
    connect(edNoFour_, &QLineEdit::textChanged, this, [this] { couple(); });
}

void TfrmFindFact::setSecondFieldEnabled(bool enabled)
{
    // coupled_ is set before the clear, so when coupling is turned off, the textChanged that
    // clear() emits reaches couple() and does nothing.
    coupled_ = enabled;
    grey(lNoFour_, edNoFour_, enabled);
    if (!enabled)
        edNoFour_->clear();
    // The first field is re-enabled in case coupling had greyed it.
    grey(lNo_, edNo_, true);
}

void TfrmFindFact::couple()
{
    if (!coupled_)
        return;
    // Example: typing "123" in the number greys the supplier field, and erasing it back to empty
    // enables it again.
    grey(lNoFour_, edNoFour_, edNo_->text().isEmpty());
    grey(lNo_, edNo_, edNoFour_->text().isEmpty());
}

QString TfrmFindFact::number() const
{
    return edNo_->isEnabled() ? edNo_->text().trimmed() : QString();
}

QString TfrmFindFact::supplierNumber() const
{
    // With coupling off, the supplier number is always empty, whatever the field holds.
    return coupled_ && edNoFour_->isEnabled() ? edNoFour_->text().trimmed() : QString();
}
