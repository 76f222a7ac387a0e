#pragma once
// TfrmGet_Fields: which columns the article search's grid shows, and in which
// order. "OK" stores the layout (the caller then applies it).

#include "catalogue/grid_layout.h"

#include <QDialog>

class GridLook;
class QPushButton;
class QTableWidget;

class TfrmGet_Fields : public QDialog {
    Q_OBJECT
public:
    // `working`: the grid's shown fields and titles, replaced on OK.
    TfrmGet_Fields(GridLook &grid, std::vector<FieldTitle> &working, GridLayoutStore &store, QWidget *parent = nullptr);

    const ColumnChooser &chooser() const { return chooser_; }
    QTableWidget *available() const { return grdAvailable_; }
    QTableWidget *chosen() const { return grdChosen_; }

    // Commands (the selected row of each table).
    void addSelected();
    void addAll();
    void removeSelected();
    void removeAll();
    void moveUp();
    void moveDown();
    void btnOKClick();

private:
    void refresh(int availableRow, int chosenRow);
    void updateButtons();

    GridLook &grid_;
    std::vector<FieldTitle> &working_;
    GridLayoutStore &store_;
    ColumnChooser chooser_;
    QTableWidget *grdAvailable_ = nullptr;
    QTableWidget *grdChosen_ = nullptr;
    QPushButton *btnAdd_ = nullptr;
    QPushButton *btnAddAll_ = nullptr;
};
