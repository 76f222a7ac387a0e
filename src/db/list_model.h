#pragma once
// ListModel: a ListQuery shown in a view (QTableView and the like). Rows are
// fetched as the view scrolls (canFetchMore/fetchMore); the headers are the
// columns' titles, amounts, quantities and numbers are right-aligned. See
// db/list_query.h for how a list window uses the pair.

#include "db/list_query.h"

#include <QAbstractTableModel>

class QAbstractItemView;

class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListModel(ListQuery &query, QObject *parent = nullptr);

    ListQuery &query() const { return query_; }
    // Rows read by each fetchMore (a screenful or a few).
    void setBatchSize(int rows) { batch_ = std::max(1, rows); }
    int batchSize() const { return batch_; }

    // These run the query: they throw the layer's errors, for the window's
    // guarded handler to report.
    void open();
    // Reads again keeping the current row: returns its new index, -1 when gone.
    int refresh(int currentRow);
    // An index into the query's sort keys; reads again in that order.
    void setSortKey(int index);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Called by the view from the event loop: a database error is shown in
    // the message window and stops the fetching until the next open.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    template <typename F> void reset(F &&read);

    ListQuery &query_;
    int batch_ = 200;
    int shown_ = 0; // rows announced to the views
    bool failed_ = false;
};

// The row of `model` whose list column `column` holds `key`, fetching on
// until it comes; -1 when the list has no such row.
int FindRowByKey(ListModel &model, int column, qint64 key);

// Makes `row` the view's current row (fetched first; the last row when the list
// is shorter), the whole row selected, on column `column`, and scrolls to it.
// An empty list leaves no current row.
void GoToRow(QAbstractItemView &view, ListModel &model, int row, int column);
