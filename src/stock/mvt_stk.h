/*
 * Declares the movement window, its three modes and the state kept between clicks: the loaded
 * movement numbers, the position among them, the current movement and the chosen article.
 */
#pragma once
// TfrmMvtStk, "Régularisation des Stocks": one stock movement at a time,
// browsed, added, changed or deleted through StockMovements.

#include "stock/movements.h"
#include "stock/stock_services.h"

#include <QDialog>

#include <vector>

class MoneyEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

class TfrmMvtStk : public QDialog {
    Q_OBJECT
public:
    // Browse only navigates. Insert creates a movement and allows the article picker. Modify
    // changes the date, quantity and reason of the current movement.
    enum class Mode { Browse, Insert, Modify };

    // Opens on the movement `idMvt` (-1: the first one, or none).
    TfrmMvtStk(StockServices &services, int idMvt, QWidget *parent = nullptr);
    ~TfrmMvtStk() override;

    Mode mode() const { return mode_; }
    // -1 when no movement is loaded.
    int currentMovement() const { return current_ ? current_->idMvt : -1; }

    // These handlers are public. Calling one directly skips the guarded wrapper that buildUi puts
    // around the button clicks.
    void btnPriorClick();
    void btnNextClick();
    void btnAddClick();
    void btnModifClick();
    void btnDeleteClick();
    void btnPostClick();
    void btnCancelClick();
    void btnGetArtClick();
    void btnDateClick();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildUi();
    void loadIds(int positionOn);
    void showCurrent();
    void setMode(Mode m);
    bool save();
    void guarded(const std::function<void()> &body);

    StockServices &s_;
    StockMovements movements_;
    // In the order of StockMovements::ids. index_ points into this list and is -1 when it is
    // empty.
    std::vector<int> ids_;
    int index_ = -1;
    // The last movement read; empty when there is none or it is gone.
    std::optional<Movement> current_;
    Mode mode_ = Mode::Browse;
    // The article the next save uses; set by showCurrent and the picker, -1 when none is chosen.
    int chosenArt_ = -1;

    QPushButton *btnPrior_, *btnNext_, *btnAdd_, *btnModif_, *btnDelete_, *btnPost_, *btnCancel_, *btnClose_,
        *btnKeyboard_, *btnGetArt_, *btnDate_;
    QLineEdit *edIdArt_, *edDate_, *edLibelle_;
    QLabel *lArt_;
    MoneyEdit *edQte_;
    QMenu *menu_;
};
