#pragma once
// TfrmListRacc ("Listing des Raccourcis"): the shortcuts of the counter with
// their articles; opens the record form and deletes.

#include "catalogue/article_picker.h"
#include "catalogue/catalogue_services.h"
#include "catalogue/shortcuts.h"
#include "db/list_model.h"

#include <QDialog>
#include <QIdentityProxyModel>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTableView;

// The list's computed columns: "CTRL"/"SHIFT" and the letter.
class ShortcutListLook : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

class TfrmListRacc : public QDialog {
    Q_OBJECT
public:
    TfrmListRacc(CatalogueServices &services, ArticlePicker picker, QWidget *parent = nullptr);
    ~TfrmListRacc() override;

    QTableView *grid() const { return grid_; }
    ListModel *model() const { return model_.get(); }
    // The shortcut of the current row, -1 when none.
    int currentId() const;
    QString statusText(int panel) const;

    void editCurrent();   // edit button
    void deleteCurrent(); // delete button
    void clickTitle(int column);
    // Reads the list again, on the row of `idRacc` when given.
    void requery(int idRacc = -1);

    // The record form opened by editCurrent, given the current shortcut and
    // returning the one to come back to; by default TfrmRaccourcis, modally.
    void setRecordOpener(std::function<int(int idRacc)> opener) { openRecord_ = std::move(opener); }

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void refreshState();

    CatalogueServices &s_;
    ShortcutRules rules_;
    ShortcutListOrder order_;
    std::unique_ptr<ListQuery> query_;
    std::unique_ptr<ListModel> model_;
    ShortcutListLook look_;
    std::function<int(int)> openRecord_;
    bool placed_ = false;

    QTableView *grid_ = nullptr;
    QPushButton *btnDelete_ = nullptr;
    QList<QLabel *> status_;
};
