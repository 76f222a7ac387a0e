/*
 * Builds a stay-on-top information dialog with a centred, word-wrapped label above a progress bar,
 * and ties a wait cursor to its visibility. Showing it sets the application's override cursor
 * once, and hiding or destroying it while shown restores that cursor; cursorSet_ keeps the set and
 * restore calls paired. Each show also resets the bar to zero.
 */
#include "global/infos.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TfrmInfos::TfrmInfos(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmInfos"));
    setWindowTitle(QStringLiteral("Informations"));
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    auto *lay = new QVBoxLayout(this);
    lInfos_ = new QLabel(QStringLiteral("Création des bases de données ..."), this);
    lInfos_->setObjectName(QStringLiteral("lInfos"));
    lInfos_->setAlignment(Qt::AlignCenter);
    lInfos_->setWordWrap(true);
    pBar_ = new QProgressBar(this);
    pBar_->setObjectName(QStringLiteral("pBar"));
    lay->addWidget(lInfos_);
    lay->addWidget(pBar_);
    resize(420, 170);
}

// Freed while shown, the window gets no hide event of its own: the busy
// cursor it set would stay for good.
TfrmInfos::~TfrmInfos()
{
    if (cursorSet_)
        QApplication::restoreOverrideCursor();
}

void TfrmInfos::showEvent(QShowEvent *e)
{
    // Without the guard, a second show with no hide between would stack another override cursor,
    // and that one would need a second restore.
    if (!cursorSet_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorSet_ = true;
    }
    pBar_->setMinimum(0);
    pBar_->setValue(0);
    // When a caller has hidden the bar, the lower height drops the empty space it would have
    // taken.
    if (pBar_->isHidden())
        resize(width(), 135);
    QDialog::showEvent(e);
}

void TfrmInfos::hideEvent(QHideEvent *e)
{
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
    QDialog::hideEvent(e);
}
