#pragma once
// The document lists: the tickets TfrmListFact ("Listing des Tickets") and,
// on the same pattern, the purchases TfrmListHA (documents/list_ha.h).

#include "documents/document_list.h"
#include "documents/document_list_model.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
struct DocumentServices;

class DocumentListWindow : public QDialog {
    Q_OBJECT
public:
    ~DocumentListWindow() override;

    DocumentList &list() { return list_; }
    DocumentListModel &model() { return *model_; }
    QTableView *grid() const { return grid_; }
    qint64 currentIdFact() const;
    QString totalText() const;
    QString statusText(int panel) const;

    // The commands, as the buttons and the menu run them (each one guarded).
    void search(const QString &text);
    void editCurrent();
    void filter();
    void cancelFilter();
    void clickTitle(int column);
    void showParty();

protected:
    DocumentListWindow(DocumentServices &services, const DocumentListKind &kind, DocumentListState initial,
                       QWidget *parent);
    // Opens the editor on a document (-1: an empty list, the editor starts
    // empty): true when it wrote something; `idFact` then names the document
    // the list returns to.
    virtual bool openEditor(qint64 &idFact) = 0;
    virtual bool canEdit() const = 0;
    virtual bool canPrint() const = 0;
    virtual void print() {}
    void build(const QString &editCaption);

    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

    DocumentServices &s_;

private:
    void requery(std::unique_ptr<ListQuery> old, qint64 returnTo = -1);
    void showTotals();
    void selectRow(int row);

    DocumentList list_;
    std::unique_ptr<DocumentListModel> model_;
    QTableView *grid_ = nullptr;
    QLineEdit *edChercher_ = nullptr;
    QLabel *lTotal_ = nullptr;
    QList<QLabel *> status_;
    QAction *mnFiltrer_ = nullptr;
    QAction *mnImprimer_ = nullptr;
    bool placed_ = false;
    bool calendarOpen_ = false;
};

class TfrmListFact : public DocumentListWindow {
    Q_OBJECT
public:
    explicit TfrmListFact(DocumentServices &services, QWidget *parent = nullptr);

protected:
    bool openEditor(qint64 &idFact) override;
    bool canEdit() const override;
    bool canPrint() const override;
    void print() override;
};
