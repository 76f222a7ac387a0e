/*
 * Adapts a ListQuery to a Qt table model, where shown_ is the number of rows the views have been
 * told of. open, refresh and setSortKey each run the query inside a model reset, and fetchMore
 * appends a batch and announces it with an insert. A database error in fetchMore sets failed_,
 * which stops fetching until the next reset.
 */
#include "db/list_model.h"

#include "db/guard.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include <algorithm>

ListModel::ListModel(ListQuery &query, QObject *parent) : QAbstractTableModel(parent), query_(query)
{
}

template <typename F> void ListModel::reset(F &&read)
{
    // Begin and end always pair, even when read throws, and shown_ is resynchronised before each
    // end.
    beginResetModel();
    // A new read may fetch again.
    failed_ = false;
    try {
        read();
    } catch (...) {
        shown_ = query_.rowCount();
        endResetModel();
        throw;
    }
    shown_ = query_.rowCount();
    endResetModel();
}

void ListModel::open()
{
    reset([this] { query_.open(); });
}

int ListModel::refresh(int currentRow)
{
    int row = -1;
    reset([&] { row = query_.refresh(currentRow); });
    return row;
}

int FindRowByKey(ListModel &model, int column, qint64 key)
{
    ListQuery &q = model.query();
    // Fetches a batch whenever the scan reaches rows not yet announced. It gives -1 when nothing
    // more can come or a fetch added nothing, as after a failed fetch.
    for (int row = 0;; ++row) {
        while (row >= model.rowCount()) {
            if (!model.canFetchMore({}))
                return -1;
            const int before = model.rowCount();
            model.fetchMore({});
            if (model.rowCount() == before)
                return -1;
        }
        if (!q.isNull(row, column) && q.integer(row, column) == key)
            return row;
    }
}

void GoToRow(QAbstractItemView &view, ListModel &model, int row, int column)
{
    // For example, row 450 with a batch of 200 fetches up to 600 rows.
    while (row >= model.rowCount() && model.canFetchMore({}))
        model.fetchMore({});
    // A row past the end becomes the last row, and an empty list gives -1.
    row = std::min(row, model.rowCount() - 1);
    if (row < 0) {
        view.setCurrentIndex({});
        return;
    }
    const QModelIndex at = model.index(row, column);
    view.selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.scrollTo(at);
}

void ListModel::setSortKey(int index)
{
    // A bad index throws before the reset begins, so the views are left untouched.
    query_.setSortKey(index);
    reset([this] { query_.open(); });
}

int ListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shown_;
}

int ListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : query_.columnCount();
}

QVariant ListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= shown_ || index.column() >= query_.columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return query_.display(index.row(), index.column());
    case Qt::TextAlignmentRole:
        switch (query_.columns()[size_t(index.column())].format) {
        case ListFormat::Integer:
        case ListFormat::Amount:
        case ListFormat::Quantity:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
    default:
        return {};
    }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < query_.columnCount())
        return query_.columns()[size_t(section)].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !failed_ && query_.canFetchMore();
}

void ListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // How many rows come is known once they came: the views learn of them after.
    int added = 0;
    // A false result from GuardDb sets failed_, and added stays 0 if the fetch threw.
    failed_ = !GuardDb(query_.connection(), [&] { added = query_.fetchMore(batch_); });
    if (added <= 0)
        return;
    // The range is inclusive: shown_ 200 with 150 added announces rows 200 to 349.
    beginInsertRows(QModelIndex(), shown_, shown_ + added - 1);
    shown_ += added;
    endInsertRows();
}
