/*
 * Builds a frameless, stay-on-top window with a centred label above a progress bar drawn white on
 * black. It has no logic of its own: callers set its text, range and value through the accessors.
 */
#include "global/progress.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TfrmProgress::TfrmProgress(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("Progression"));
    auto *lay = new QVBoxLayout(this);
    lblProgress_ = new QLabel(this);
    lblProgress_->setObjectName(QStringLiteral("lblProgress"));
    lblProgress_->setAlignment(Qt::AlignCenter);
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName(QStringLiteral("MyGauge"));
    // "%p%" shows the value as a percentage of the bar's range.
    gauge_->setFormat(QStringLiteral("%p%"));
    gauge_->setAlignment(Qt::AlignCenter);
    gauge_->setStyleSheet(QStringLiteral(
        "QProgressBar { background: black; color: white; font-weight: bold; border: 1px solid gray; }"
        "QProgressBar::chunk { background: #3a6ea5; }"));
    lay->addWidget(lblProgress_);
    lay->addWidget(gauge_);
    resize(360, 90);
}
