#pragma once
// Pieces the three pricing windows share: rows shaded the lists' way, the
// toolbar buttons and the status bar.

#include "db/list_model.h"
#include "global/window_helpers.h"

#include <QList>

class QLabel;
class QPushButton;
class QStatusBar;
class QWidget;

// Even record numbers (rows 2, 4, ...) on light grey (245, 245, 245).
class ShadedListModel : public ListModel {
    Q_OBJECT
public:
    using ListModel::ListModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

// A status bar "StatusBar1" of `count` panels "stPanel0"... appended to `panels`.
QStatusBar *MakeStatusBar(QWidget *parent, int count, QList<QLabel *> &panels);
