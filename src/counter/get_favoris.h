#pragma once
// TfrmGetFavoris ("Favoris"): the favourite articles, as a list at a keyboard
// till and as family buttons and tiles at a touch till. It stays open so that
// several articles can be added.

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QTableWidget;
class QVBoxLayout;
class QWidget;
class TDM;

class TfrmGetFavoris : public QDialog {
    Q_OBJECT
public:
    // Adds the article to the ticket (its code read, generated when missing, by the caller).
    using Add = std::function<void(int idArt, const QString &code)>;
    TfrmGetFavoris(TDM &dm, bool touch, Add add, QWidget *parent = nullptr);

    QTableWidget *list() const { return list_; } // keyboard mode
    // Touch mode: the family buttons ("<Toutes>" first) and the tiles shown.
    const std::vector<QWidget *> &familyButtons() const { return families_; }
    const std::vector<QWidget *> &tiles() const { return tiles_; }
    void selectFamily(int index);
    void addTile(QWidget *tile);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void buildList();
    void buildTouch();
    void loadTiles();
    void layoutTiles();
    void addCurrent();

    TDM &dm_;
    bool touch_;
    Add add_;
    QTableWidget *list_ = nullptr;
    QWidget *familyColumn_ = nullptr;
    QWidget *tileArea_ = nullptr;
    QLabel *pnlEmpty_ = nullptr;
    std::vector<QWidget *> families_;
    std::vector<int> familyIds_; // -1 for "<Toutes>"
    std::vector<QWidget *> tiles_;
    int family_ = 0;
    int perRow_ = 0;
    QWidget *selectedTile_ = nullptr;
};
