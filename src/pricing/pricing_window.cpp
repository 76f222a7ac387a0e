/*
 * Shared pieces of the pricing windows: a list model that shades every second row light grey, and
 * a status bar built with a given number of framed label panels, handed back to the caller through
 * panels.
 */
#include "pricing/pricing_window.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>

QVariant ShadedListModel::data(const QModelIndex &index, int role) const
{
    // Zero-based rows 1, 3, 5 and so on get the grey; every other role and row falls through to
    // ListModel.
    if (role == Qt::BackgroundRole && index.isValid() && index.row() % 2 == 1)
        return QColor(245, 245, 245);
    return ListModel::data(index, role);
}

QStatusBar *MakeStatusBar(QWidget *parent, int count, QList<QLabel *> &panels)
{
    auto *status = new QStatusBar(parent);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    for (int i = 0; i < count; ++i) {
        auto *l = new QLabel(status);
        l->setObjectName(QStringLiteral("stPanel%1").arg(i));
        l->setMinimumWidth(90);
        l->setFrameShape(QFrame::StyledPanel);
        // The last panel takes stretch 1 and fills the rest of the bar.
        status->addWidget(l, i == count - 1 ? 1 : 0);
        panels << l;
    }
    return status;
}
