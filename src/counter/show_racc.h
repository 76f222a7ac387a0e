#pragma once
// TfrmShowRacc ("Listing des raccourcis"): every keyboard shortcut with its article.

#include <QDialog>

class QTableWidget;
class TDM;

class TfrmShowRacc : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShowRacc(TDM &dm, QWidget *parent = nullptr);
    QTableWidget *grid() const { return grid_; }

private:
    QTableWidget *grid_;
};
