#pragma once
// TfrmListArticle ("Listing des Articles"): browses, filters and sorts the
// catalogue, deletes articles and opens the record form. In selection mode it
// is the article picker.

#include "catalogue/article_list_query.h"
#include "catalogue/article_picker.h"
#include "catalogue/articles.h"
#include "catalogue/catalogue_services.h"
#include "catalogue/grid_look.h"
#include "db/list_model.h"
#include "report/paged_document.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QTableView;

class TfrmListArticle : public QDialog {
    Q_OBJECT
public:
    TfrmListArticle(CatalogueServices &services, bool selection = false, QWidget *parent = nullptr);
    ~TfrmListArticle() override;

    // The picker: the list in selection mode, modally; the row accepted with OK.
    static std::optional<PickedArticle> Pick(CatalogueServices &services, QWidget *parent);

    QTableView *grid() const { return grid_; }
    ListModel *model() const { return model_.get(); }
    const ArticleListQuery &listQuery() const { return value_; }
    ArticleSearchField searchField() const { return field_; }
    const QString &filter() const { return value_.filter(); }
    std::optional<PickedArticle> picked() const { return picked_; }
    // The article of the current row, -1 when none.
    int currentId() const;
    QString statusText(int panel) const;

    // Commands.
    void setSearchField(ArticleSearchField f); // "Champs de recherche ..."
    void typeOnGrid(const QString &text);
    void backspace();
    void clearFilter(); // "Annuler le filtre"
    void clickTitle(int column);
    void editCurrent();     // "Ajouter/Modifier"
    void deleteCurrent();   // "Supprimer l'enregistrement"
    void accept() override; // OK in selection mode; otherwise the record form
    // Reads the list again, on the row of `idArt` when given.
    void requery(int idArt = -1);

    // The record form opened by editCurrent, given the current article and
    // returning the article to come back to; by default TfrmArticle, modally.
    void setRecordOpener(std::function<int(int idArt)> opener) { openRecord_ = std::move(opener); }

    // The printouts ("Imprimer ..."): each shown in the preview while the list waits.
    void printBarcodeLabel(); // "Etiquette Code barre": the current article
    void printShelfLabels();  // "Les gondoles": the rows listed
    void printList();         // "Listing des articles": the list's query, same rows, same order
    // Where a printout is shown; by default TfrmPreview::Preview over the list.
    using PreviewFunction =
        std::function<void(const std::function<std::unique_ptr<PagedDocument>()> &generate, QWidget *parent)>;
    void setPreview(PreviewFunction preview) { preview_ = std::move(preview); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void done(int r) override;

private:
    void setQuery(ArticleListQuery value, int idArt);
    void markSearchColumn();
    void showStatus();

    CatalogueServices &s_;
    ArticleStore store_;
    bool selection_;
    ArticleSearchField field_ = ArticleSearchField::Designation;
    ArticleListQuery value_;
    QString select_;
    std::unique_ptr<ListQuery> query_;
    std::unique_ptr<ListModel> model_;
    ColumnLookModel proxy_;
    std::optional<PickedArticle> picked_;
    std::function<int(int)> openRecord_;
    PreviewFunction preview_;
    bool placed_ = false;

    QTableView *grid_ = nullptr;
    QList<QLabel *> status_;
};
