/*
 * A dialog with two spin boxes, width 40–150 and height 30–130, that sends each value change at
 * once to `apply` instead of waiting for a close. Its only button closes the dialog without
 * sending anything.
 */
#include "counter/image_dim.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

TfrmImageDim::TfrmImageDim(int width, int height, std::function<void(int, int)> apply, QWidget *parent)
    : QDialog(parent), apply_(std::move(apply))
{
    setObjectName(QStringLiteral("frmImageDim"));
    setWindowTitle(QStringLiteral("Dimensions"));
    auto *form = new QFormLayout(this);
    width_ = new QSpinBox(this);
    width_->setObjectName(QStringLiteral("edWidth"));
    width_->setRange(40, 150);
    width_->setValue(width);
    height_ = new QSpinBox(this);
    height_->setObjectName(QStringLiteral("edHeight"));
    height_->setRange(30, 130);
    height_->setValue(height);
    form->addRow(QStringLiteral("Largeur : "), width_);
    form->addRow(QStringLiteral("Hauteur : "), height_);
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fermer"));
    form->addRow(close);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Sends the values unless both sit at their lower bound: 40×31 is sent, 40×30 is not. An empty
    // callback is skipped.
    auto changed = [this] {
        // values at the lower bound are not taken
        if (width_->value() > 40 || height_->value() > 30)
            if (apply_)
                apply_(width_->value(), height_->value());
    };
    // These connections are made after setValue, so the starting values are not sent back.
    connect(width_, &QSpinBox::valueChanged, this, changed);
    connect(height_, &QSpinBox::valueChanged, this, changed);
}
