#pragma once
// TfrmAddArt ("Ajout d'Articles"): the catalogue, filtered in memory as the
// user types on the grid; a double click adds a line for the article through
// TfrmQte. It stays open so that several articles go in a row. Articles
// already on the document are drawn in red.

#include "db/list_model.h"
#include "documents/document_lines.h"
#include "documents/document_services.h"

#include <QDialog>
#include <QSet>
#include <QSortFilterProxyModel>

#include <memory>

class QLabel;
class QTableView;

// The chooser's rows as the grid shows them: the filter on the first
// characters of the search field, the search column marked, the articles
// already on the document in red, a title click's order.
class ArticleChooserModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    enum Column { ColId, ColCode, ColDesig, ColStock, ColPrice };

    explicit ArticleChooserModel(QObject *parent = nullptr);
    // Takes the rows (all of them fetched) of `source`.
    void setRows(ListModel *source);
    void setField(ChooserField field);
    ChooserField field() const { return field_; }
    void setFilterText(const QString &text);
    const QString &filterText() const { return filter_; }
    void setOnDocument(QSet<int> ids);
    // A title click: that column ascending, then descending.
    void clickTitle(int column);
    // What the grid lists now, for the printout.
    ChooserListing listing() const;

    int idArt(int row) const;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    void buildKeys();
    void sortRows();

    ListModel *rows_ = nullptr;
    ChooserField field_ = ChooserField::Designation;
    QString filter_;
    std::vector<QString> keys_;     // the search field of each row, in capitals
    std::vector<QString> sortText_; // the text column sorted by, read once per sort
    std::vector<qint64> ids_;
    QSet<int> onDocument_;
    int sortColumn_ = ColDesig; // the designation's order until a title is clicked
    Qt::SortOrder order_ = Qt::AscendingOrder;
};

class TfrmAddArt : public QDialog {
    Q_OBJECT
public:
    TfrmAddArt(DocumentServices &services, DocumentContext context, QWidget *parent = nullptr);
    ~TfrmAddArt() override;

    ArticleChooserModel &chooser() { return chooser_; }
    QTableView *grid() const { return grid_; }
    QString statusText(int panel) const;
    // Reads the catalogue and the document's articles again, staying on `idArt`.
    void reload(int idArt = -1);
    // The commands (the window guards them).
    void addLine();
    void editArticle();
    void deleteArticle();
    // The article list printout of the rows listed.
    void printList();
    void typeOnGrid(const QString &text);
    void backspace();
    // How many lines TfrmQte wrote while the chooser was open.
    int linesWritten() const { return written_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    int currentRow() const;
    void showStatus();
    void selectArticle(int idArt);

    DocumentServices &s_;
    DocumentContext context_;
    std::unique_ptr<ListQuery> query_;
    std::unique_ptr<ListModel> model_;
    ArticleChooserModel chooser_;
    QTableView *grid_;
    QList<QLabel *> status_;
    int written_ = 0;
    bool placed_ = false;
    bool calendarOpen_ = false;
};
