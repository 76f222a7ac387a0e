#pragma once
// TfrmFindArt: the article search of the sales counter. Matching articles are
// listed as the vendor types; a pick goes with its quantity through the
// counter's own entry, and the dialog stays open for the next one.

#include "catalogue/article_search.h"
#include "catalogue/catalogue_services.h"
#include "catalogue/grid_look.h"
#include "db/list_model.h"

#include <QDialog>

#include <memory>
#include <optional>

class MoneyEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QWidget;

class TfrmFindArt : public QDialog {
    Q_OBJECT
public:
    // `send`: the counter's entry, given by the application.
    TfrmFindArt(CatalogueServices &services, SendToCounter sendToCounter, QWidget *parent = nullptr);
    ~TfrmFindArt() override;

    QLineEdit *edSearch() const { return edSearch_; }
    MoneyEdit *edQte() const { return edQte_; }
    QTableView *grid() const { return grdArt_V_; }
    GridLook &gridLook() { return *look_; }
    QLabel *lDesig() const { return lDesig_; }
    SearchMode mode() const;
    // The rows of the last search (the count of status panel 4).
    qint64 resultCount() const { return count_; }
    QString statusText(int panel) const;
    const std::vector<FieldTitle> &workingList() const { return working_; }

    // Commands.
    void selectMode(SearchMode mode); // F5, F6, F7
    void send();                      // OK: the current article to the counter
    void showDefaultLayout();         // "Afficher la grille par défaut"
    void chooseColumns();             // "Choisir les colonnes à afficher"
    void configureGrid();             // "Configurer la grille"

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    void search();
    bool hasRows() const { return model_ && model_->rowCount() > 0; }
    int rowCount() const { return model_ ? model_->rowCount() : 0; }
    void applyStoredLayout();
    void fitWidths();
    void changeQuantity(int delta);
    void moveRow(int delta);
    void showCurrent();
    bool handleKey(QKeyEvent *e, QObject *from);

    CatalogueServices &s_;
    SendToCounter send_;
    GridLayoutStore layouts_;
    QString select_;
    std::unique_ptr<ListQuery> query_;
    std::unique_ptr<ListModel> model_;
    ColumnLookModel proxy_;
    std::unique_ptr<GridLook> look_;
    std::vector<FieldTitle> working_;
    qint64 count_ = 0;
    bool opened_ = false;
    bool closing_ = false;

    QWidget *pnlSearch_ = nullptr;
    QLineEdit *edSearch_ = nullptr;
    QRadioButton *rbBegin_ = nullptr, *rbHaving_ = nullptr, *rbEnding_ = nullptr;
    QLabel *lDesig_ = nullptr;
    QTableView *grdArt_V_ = nullptr;
    MoneyEdit *edQte_ = nullptr;
    QPushButton *btnOK_ = nullptr;
    QLabel *lEnvoi_ = nullptr;
    QList<QLabel *> status_;
};
