#pragma once
// The look of a grid's columns, known by field name: shown or hidden, order,
// title, width, alignment, colours and font, as T_GRID stores them. A proxy
// over the grid's model carries the per-column look; GridLook applies stored
// layouts to a view and reads its current one back.

#include "catalogue/grid_layout.h"

#include <QColor>
#include <QFont>
#include <QIdentityProxyModel>
#include <QStringList>

#include <map>
#include <vector>

class QTableView;

class ColumnLookModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    struct Look {
        QString title;
        QFont font;
        QColor fontColor;
        QColor background;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };
    using QIdentityProxyModel::QIdentityProxyModel;

    // The look of a column of the source model; unset columns look as the source says.
    void setLook(int column, const Look &look);
    bool hasLook(int column) const { return looks_.count(column) > 0; }
    Look look(int column) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::map<int, Look> looks_;
};

class GridLook {
public:
    // `fields`: the field name of each column of the source model, in order.
    GridLook(QTableView &view, ColumnLookModel &model, QStringList fields);

    QTableView &view() const { return view_; }
    const QStringList &fields() const { return fields_; }
    int columnOf(const QString &field) const; // -1 when the grid has no such column
    // Every column: field and title.
    std::vector<FieldTitle> columns() const;
    // The visible columns in display order.
    std::vector<FieldTitle> visibleColumns() const;

    // A column's look as T_GRID stores it (NUM: its display position).
    GridColumnLook lookOf(int column) const;
    // Title, font, colours, alignment and width, at once.
    void setLook(int column, const GridColumnLook &look);

    // Applies stored rows: every column hidden, then each row's column shown,
    // styled and moved to position NUM; rows naming no column are skipped,
    // missing values keep the grid's. Nothing changes for no rows. The shown
    // fields and titles, in order.
    std::vector<FieldTitle> apply(const std::vector<GridColumnLook> &rows);
    // The visible columns, as closing stores them.
    std::vector<GridColumnLook> current() const;
    // Rows for a list of fields and titles (the default layout, the column
    // chooser): colours and font of the grid as a whole, alignment, width and
    // style of the named column (0, 40 and "0000" when the grid has none).
    std::vector<GridColumnLook> rowsFor(const std::vector<FieldTitle> &list) const;

private:
    QTableView &view_;
    ColumnLookModel &model_;
    QStringList fields_;
};
