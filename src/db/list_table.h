#pragma once
// TfrmListTable: the list of a lookup table (article families): type-ahead
// filter on the labels, order by a title click, the record window on a row.

#include "db/list_model.h"
#include "db/lookup_table.h"

#include <QDialog>

#include <memory>
#include <optional>

class IniFile;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
struct Identity;

class TfrmListTable : public QDialog {
    Q_OBJECT
public:
    // `year`: the business year shown in the status bar.
    // `canWrite`: the vendor's write right on the table's menu entry.
    TfrmListTable(TDM &dm, const Identity &identity, bool canWrite, IniFile &ini, int year, LookupTableDef def,
                  QWidget *parent = nullptr);
    ~TfrmListTable() override;

    QTableView *grid() const { return grid_; }
    ListModel *model() const { return model_.get(); }
    const QString &filter() const { return filter_; }
    bool canWrite() const { return canWrite_; }
    // The key of the current row, nothing when the list is empty.
    std::optional<qint64> currentKey() const;
    // In selection mode, the row chosen with OK.
    std::optional<qint64> selectedKey() const { return selected_; }
    QString statusText(int panel) const;

    // Commands.
    void editCurrent();   // "Ajouter/Modifier": the record window, then back to its row
    void deleteCurrent(); // "Supprimer l'enregistrement"
    void clearFilter();   // "Annuler le filtre"
    void typeOnGrid(const QString &text);
    void backspace();
    void clickTitle(int column);
    // Reads the list again, on the row of `key` when given.
    void requery(std::optional<qint64> key = std::nullopt);

    // The record window opened by editCurrent (tests answer it); by default TfrmTable modally.
    using RecordOpener = std::function<std::optional<qint64>(std::optional<qint64> key)>;
    void setRecordOpener(RecordOpener opener) { openRecord_ = std::move(opener); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void done(int r) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void setFilter(const QString &filter);
    void showCount();

    TDM &dm_;
    const Identity &identity_;
    IniFile &ini_;
    LookupTable table_;
    bool canWrite_ = false;
    QString filter_;
    int sortKey_ = 0;
    QString sql_;
    std::unique_ptr<ListQuery> query_;
    std::unique_ptr<ListModel> model_;
    std::optional<qint64> selected_;
    RecordOpener openRecord_;
    bool placed_ = false;

    QTableView *grid_ = nullptr;
    QList<QLabel *> status_;
    QPushButton *btnOK_ = nullptr;
    QMenu *popup_ = nullptr;
};
