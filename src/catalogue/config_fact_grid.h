#pragma once
// TfrmConfig_Fact_Grid: the look of each shown column of the article search's
// grid (title, font, width, colour, alignment), applied to the grid at once.
// The search stores the grid's layout when it closes.

#include "catalogue/grid_layout.h"

#include <QDialog>

class GridLook;
class IniFile;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;

class TfrmConfig_Fact_Grid : public QDialog {
    Q_OBJECT
public:
    TfrmConfig_Fact_Grid(GridLook &grid, const std::vector<FieldTitle> &working, IniFile &ini,
                         QWidget *parent = nullptr);

    QListWidget *columns() const { return lstColonnes_; }
    QLineEdit *edTitre() const { return edTitre_; }
    QSpinBox *edLargeur() const { return edLargeur_; }
    QComboBox *cbAlign() const { return cbAlign_; }

    // What the font and colour dialogs hand back, applied to the selected column.
    void setColumnFont(const QFont &font);
    void setColumnColour(const QColor &colour);

protected:
    void done(int r) override;

private:
    int selectedColumn() const; // grid column of the selected row, -1 when none
    void showColumn();
    void change(const std::function<void(GridColumnLook &)> &edit);

    GridLook &grid_;
    std::vector<FieldTitle> working_;
    IniFile &ini_;
    bool loading_ = false;
    QListWidget *lstColonnes_ = nullptr;
    QLineEdit *edTitre_ = nullptr;
    QLabel *lFonte_ = nullptr;
    QSpinBox *edLargeur_ = nullptr;
    QLabel *pnlCouleur_ = nullptr;
    QComboBox *cbAlign_ = nullptr;
};
