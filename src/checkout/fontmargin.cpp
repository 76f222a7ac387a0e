/*
 * Builds the modal font dialog: a combo of font families and a size spin box, filled from the
 * current FontChoice. ChooseFont runs it with exec and reads choice() only when the dialog is
 * accepted. A family that is not installed is kept as an entry of its own so that it stays
 * selectable.
 */
#include "checkout/fontmargin.h"

#include "report/report_rows.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

TfrmFontMargin::TfrmFontMargin(const FontChoice &current, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFontMargin"));
    setWindowTitle(QStringLiteral("Fonte"));

    cmbFontName_ = new QComboBox(this);
    cmbFontName_->setObjectName(QStringLiteral("cmbFontName"));
    QStringList families = QFontDatabase::families();
    const QString own = current.family.trimmed();
    // The family is compared case-insensitively, so an installed family written in another case is
    // not added twice. The list is re-sorted, case-insensitively, only when an entry is added.
    if (!own.isEmpty() && !families.contains(own, Qt::CaseInsensitive)) {
        families << own;
        std::sort(families.begin(), families.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    }
    cmbFontName_->addItems(families);
    // indexOf is case-sensitive, and findText with MatchFixedString is the fallback for another
    // case. An empty family matches no item and leaves the combo without a selection, so choice()
    // then returns an empty family.
    const int index = static_cast<int>(families.indexOf(own));
    cmbFontName_->setCurrentIndex(index >= 0 ? index : cmbFontName_->findText(own, Qt::MatchFixedString));

    seFontSize_ = new QSpinBox(this);
    seFontSize_->setObjectName(QStringLiteral("seFontSize"));
    // A current size outside kMinRowFontPoints..kMaxRowFontPoints is clamped to the nearest bound.
    seFontSize_->setRange(kMinRowFontPoints, kMaxRowFontPoints);
    seFontSize_->setValue(current.points);

    btnOk_ = new QPushButton(QStringLiteral("Ok"), this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    // As the default button, it accepts the dialog on Enter.
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("&Annuler"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Nom : "), cmbFontName_);
    form->addRow(QStringLiteral("Taille : "), seFontSize_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);
    auto *root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(buttons);
}

FontChoice TfrmFontMargin::choice() const
{
    return {cmbFontName_->currentText(), seFontSize_->value()};
}

std::optional<FontChoice> TfrmFontMargin::ChooseFont(const FontChoice &current, QWidget *parent)
{
    TfrmFontMargin dlg(current, parent);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // choice() is read while dlg still exists, since dlg is destroyed on return.
    return dlg.choice();
}
