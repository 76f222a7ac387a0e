#pragma once
// ListQuery: the rows behind every list window of the program (recap,
// articles, customers, suppliers, documents, movements, vendors, SQL
// console). One SELECT, read in the list's own reading transaction (a commit
// elsewhere never closes its cursor, and it never holds a writer back),
// fetched as the view scrolls and held as compact typed values. ListModel
// (db/list_model.h) shows it in a view.
//
// A list window does this, and nothing more:
//
//     ListQuery q(dm.connection(),
//                 u"SELECT E.ID_FACT, E.DFACT, E.MT_ESP FROM FENT_CS E WHERE E.DFACT BETWEEN :D1 AND :D2"_s,
//                 {{u"ID_FACT"_s, u"N°"_s, ListFormat::Integer},
//                  {u"DFACT"_s, u"Date"_s, ListFormat::Date},
//                  {u"MT_ESP"_s, u"Espèces"_s, ListFormat::Amount, 2}},
//                 {{u"number"_s, u"E.ID_FACT"_s}, {u"date"_s, u"E.DFACT, E.ID_FACT"_s}}, // sort keys
//                 {u"ID_FACT"_s});                                                  // the row's key
//     q.setParameter(u"D1"_s, from);
//     q.setParameter(u"D2"_s, to);
//     ListModel model(q);          // view->setModel(&model)
//     model.open();                // inside the window's guarded handler
//     ...
//     model.setSortKey(1);         // a column title clicked: an index into the list, never text
//     row = model.refresh(row);    // after a change: read again, same row current
//     const auto t = q.totals({u"MT_ESP"_s}); // count and sums by the server
//
// Parameters are bound, never pasted into the SQL. The ORDER BY text comes
// only from the sort keys the window gives; the user picks one by its index.

#include "db/firebird/fb.h"
#include "global/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <map>
#include <memory>
#include <optional>
#include <vector>

enum class ListFormat {
    Text,
    Integer,
    Amount,   // Money with `decimals` decimals, "1 234.50"
    Quantity, // Money with `decimals` decimals (NB_DEC_QTE)
    Date,     // "DD/MM/YYYY"
    Time,     // "HH:MM:SS"
    DateTime, // "DD/MM/YYYY HH:MM:SS"
};

struct ListColumn {
    QString field; // column (or alias) of the SELECT
    QString title; // header of the view
    ListFormat format = ListFormat::Text;
    int decimals = 2; // amounts and quantities
};

struct ListSortKey {
    QString name;    // what the window calls it
    QString orderBy; // ORDER BY text, written in the program
};

class ListQuery {
public:
    // `columns` are shown in that order; `keyFields` name the columns that
    // identify a row (refresh keeps the current row by them). The SELECT has
    // no ORDER BY of its own: the sort keys give it. The first sort key is
    // the one in use. No columns (the SQL console): every column of the
    // SELECT, in its order, as text, titled by its name.
    ListQuery(fb::Connection &db, QString select, std::vector<ListColumn> columns,
              std::vector<ListSortKey> sortKeys = {}, QStringList keyFields = {});
    ~ListQuery();
    ListQuery(const ListQuery &) = delete;
    ListQuery &operator=(const ListQuery &) = delete;

    fb::Connection &connection() const { return db_; }
    const std::vector<ListColumn> &columns() const { return columns_; }
    const std::vector<ListSortKey> &sortKeys() const { return sortKeys_; }

    // Takes effect at the next open() or refresh().
    void setParameter(const QString &name, const fb::Value &value);
    // An index into sortKeys(); anything else throws std::out_of_range.
    // Takes effect at the next open() or refresh().
    void setSortKey(int index);
    int sortKey() const { return sortKey_; }

    // Prepares the SELECT without running it (open() does it when needed).
    void prepare();
    // Whether the prepared statement is a plain SELECT.
    bool returnsRows() const { return statement_ && statement_->returnsRows(); }

    // Runs the query from its first row; nothing is fetched yet.
    void open();
    // Ends the cursor and drops the rows (the transaction ends with the object).
    void close();
    bool isOpen() const { return open_; }
    bool canFetchMore() const;
    // Appends up to `rows` rows; returns how many came.
    int fetchMore(int rows);
    int rowCount() const;
    int columnCount() const { return int(columns_.size()); }

    // Cells by row and list column. NULL gives 0, an invalid date, empty text.
    bool isNull(int row, int column) const;
    qint64 integer(int row, int column) const;
    Money money(int row, int column) const;
    QDate date(int row, int column) const;
    QTime time(int row, int column) const;
    QDateTime dateTime(int row, int column) const;
    QString text(int row, int column) const;
    // The cell as the column's format shows it (empty for NULL).
    QString display(int row, int column) const;
    // The list column of a field, -1 when it is not shown.
    int columnOf(const QString &field) const;

    // Runs the query again with the parameters and sort key as they are now,
    // fetching at least as many rows as it held and on until the row that
    // had the key of `currentRow` comes again. Returns that row's index, -1
    // when it is gone (or when `currentRow` was not a row).
    int refresh(int currentRow = -1);

    // Number of rows and sums of the given fields over the whole result, from
    // the server (not from the rows fetched so far).
    struct Totals {
        qint64 count = 0;
        std::vector<Money> sums; // in the order of the fields
    };
    Totals totals(const QStringList &sumFields);

    // Bytes held by the fetched rows.
    std::size_t memoryBytes() const;

private:
    void ensureStatement();
    int fieldIndex(const QString &field) const; // in the rows fetched
    void mapColumns();
    void bindParameters(fb::Statement &s) const;
    void checkCell(int row, int column) const;

    fb::Connection &db_;
    QString select_;
    std::vector<ListColumn> columns_;
    std::vector<ListSortKey> sortKeys_;
    QStringList keyFields_;
    std::map<QString, fb::Value> parameters_;
    int sortKey_ = 0;
    std::optional<fb::ReadTransaction> tx_;
    std::unique_ptr<fb::Statement> statement_;
    int preparedSortKey_ = -1;
    std::unique_ptr<fb::RowSet> rows_;
    std::vector<int> rowColumn_; // list column -> column of the rows
    std::vector<int> keyColumns_;
    bool open_ = false;
    bool describedColumns_ = false; // the columns are the SELECT's own
};
