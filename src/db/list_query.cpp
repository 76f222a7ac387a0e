/*
 * Holds a list's SELECT, its own reading transaction and prepared statement, and the rows fetched
 * so far. ensureStatement starts or restarts the transaction and prepares again only when the
 * statement is invalid or the sort key changed. It also checks that every shown column and key
 * field exists. open binds the saved parameters and executes. fetchMore appends rows and, on the
 * first rows, maps list columns to row columns, which every cell accessor goes through. refresh
 * reruns the query and looks for the old current row by its key values, and totals wraps the
 * SELECT in a COUNT and SUM query run by the server.
 */
#include "db/list_query.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace {

// Field names go into the SQL of the totals: plain identifiers only.
bool isIdentifier(const QString &name)
{
    // A letter, then at most 62 letters, digits, underscores or dollars, so 63 characters in all.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return identifier.match(name).hasMatch();
}

[[noreturn]] void misuse(const QString &message, const QString &sql = {})
{
    throw fb::UsageError(message, 0, 0, sql);
}

} // namespace

// An empty column list makes describedColumns_ true, so the SELECT describes its own columns at
// each prepare.
ListQuery::ListQuery(fb::Connection &db, QString select, std::vector<ListColumn> columns,
                     std::vector<ListSortKey> sortKeys, QStringList keyFields)
    : db_(db), select_(std::move(select)), columns_(std::move(columns)), sortKeys_(std::move(sortKeys)),
      keyFields_(std::move(keyFields)), rows_(std::make_unique<fb::RowSet>()), describedColumns_(columns_.empty())
{
}

ListQuery::~ListQuery() = default;

void ListQuery::setParameter(const QString &name, const fb::Value &value)
{
    // Keys are upper-case without a leading colon, so ":d1", "D1" and "d1" all set the same
    // parameter.
    parameters_[name.startsWith(u':') ? name.mid(1).toUpper() : name.toUpper()] = value;
}

void ListQuery::setSortKey(int index)
{
    // With no sort keys only index 0 passes, so the default sortKey_ stays valid; two keys accept
    // 0 and 1.
    if (index < 0 || size_t(index) >= std::max<size_t>(sortKeys_.size(), 1))
        throw std::out_of_range("no such sort key");
    sortKey_ = index;
}

void ListQuery::ensureStatement()
{
    // A reading transaction ended by a detach begins again on the connection as attached now.
    if (!tx_)
        tx_.emplace(db_);
    else if (!tx_->isActive())
        tx_->restart();
    // A valid statement is reused only if it was prepared for the current sort key.
    if (statement_ && statement_->isValid() && preparedSortKey_ == sortKey_)
        return;
    statement_.reset();
    QString sql = select_;
    if (!sortKeys_.empty())
        sql += QStringLiteral(" ORDER BY ") + sortKeys_[size_t(sortKey_)].orderBy;
    statement_ = tx_->prepare(sql);
    preparedSortKey_ = sortKey_;
    // Described columns are rebuilt at each prepare, titled and keyed by the SELECT's own names,
    // all as text.
    if (describedColumns_) {
        columns_.clear();
        for (int i = 0; i < statement_->columnCount(); ++i)
            columns_.push_back({statement_->columnName(i), statement_->columnName(i), ListFormat::Text});
    }
    // Every shown column and key field must be a column of the SELECT, or a usage error names it
    // with the SQL.
    for (const ListColumn &c : columns_)
        if (statement_->columnIndex(c.field) < 0)
            misuse(QStringLiteral("Colonne %1 absente de la requête de la liste").arg(c.field), sql);
    for (const QString &k : keyFields_)
        if (statement_->columnIndex(k) < 0)
            misuse(QStringLiteral("Clé %1 absente de la requête de la liste").arg(k), sql);
}

void ListQuery::bindParameters(fb::Statement &s) const
{
    // Bindings are cleared first, and only parameters the statement names are set. This lets the
    // same map serve both the list SELECT and the totals query.
    s.clearBindings();
    const QStringList names = s.parameterNames();
    for (const auto &[name, value] : parameters_)
        if (names.contains(name))
            s.setValue(name, value);
}

void ListQuery::prepare()
{
    ensureStatement();
}

void ListQuery::open()
{
    // Drops the old rows and column maps before the new cursor runs.
    close();
    ensureStatement();
    bindParameters(*statement_);
    statement_->execute();
    open_ = true;
}

void ListQuery::close()
{
    if (statement_)
        statement_->close();
    // The maps go with the rows, so mapColumns builds them again from the next fetch.
    rows_->clear();
    rowColumn_.clear();
    keyColumns_.clear();
    open_ = false;
}

bool ListQuery::canFetchMore() const
{
    // A cursor whose attachment went (the database closed under the list)
    // still owes its rows: the next fetch says so instead of ending quietly.
    return open_ && statement_ && (statement_->isOpen() || !statement_->isValid());
}

void ListQuery::mapColumns()
{
    // Built once per open, at the first fetch that gives the RowSet its columns.
    if (!rowColumn_.empty() || rows_->columnCount() == 0)
        return;
    // a SELECT of the console may name two columns alike: its columns go by position
    for (size_t i = 0; i < columns_.size(); ++i)
        rowColumn_.push_back(describedColumns_ ? int(i) : rows_->columnIndex(columns_[i].field));
    // Key columns are found by name, in the order of keyFields.
    for (const QString &k : keyFields_)
        keyColumns_.push_back(rows_->columnIndex(k));
}

int ListQuery::fetchMore(int rows)
{
    if (!canFetchMore() || rows <= 0)
        return 0;
    // canFetchMore lets an invalid statement through so that this fetch throws, telling the user
    // to reopen the list.
    if (!statement_->isValid())
        misuse(QStringLiteral("La liste n'est plus reliée à la base de données : fermez-la et ouvrez-la à nouveau."),
               statement_->sql());
    // fetchInto appends to the rows kept so far, and the count it returns is what the model
    // announces.
    const auto added = statement_->fetchInto(*rows_, rows);
    mapColumns();
    return int(added);
}

int ListQuery::rowCount() const
{
    return int(rows_->rowCount());
}

void ListQuery::checkCell(int row, int column) const
{
    // Columns are checked against the map, so before the first fetch every cell throws
    // std::out_of_range.
    if (column < 0 || size_t(column) >= rowColumn_.size() || row < 0 || row >= rowCount())
        throw std::out_of_range("no such cell of the list");
}

bool ListQuery::isNull(int row, int column) const
{
    checkCell(row, column);
    return rows_->isNull(row, rowColumn_[size_t(column)]);
}

qint64 ListQuery::integer(int row, int column) const
{
    checkCell(row, column);
    return rows_->getInt(row, rowColumn_[size_t(column)]);
}

Money ListQuery::money(int row, int column) const
{
    checkCell(row, column);
    return rows_->getMoney(row, rowColumn_[size_t(column)]);
}

QDate ListQuery::date(int row, int column) const
{
    checkCell(row, column);
    return rows_->getDate(row, rowColumn_[size_t(column)]);
}

QTime ListQuery::time(int row, int column) const
{
    checkCell(row, column);
    return rows_->getTime(row, rowColumn_[size_t(column)]);
}

QDateTime ListQuery::dateTime(int row, int column) const
{
    checkCell(row, column);
    return rows_->getDateTime(row, rowColumn_[size_t(column)]);
}

QString ListQuery::text(int row, int column) const
{
    checkCell(row, column);
    return rows_->getString(row, rowColumn_[size_t(column)]);
}

QString ListQuery::display(int row, int column) const
{
    // isNull checks the cell first, so a bad row or column throws before any format is read.
    if (isNull(row, column))
        return {};
    const ListColumn &c = columns_[size_t(column)];
    switch (c.format) {
    case ListFormat::Text:
        return text(row, column);
    case ListFormat::Integer:
        return QString::number(integer(row, column));
    case ListFormat::Amount:
    case ListFormat::Quantity:
        // Decimals are clamped to 0 to Money::kDecimals, so a negative setting shows no decimals.
        return money(row, column).format(std::clamp(c.decimals, 0, Money::kDecimals));
    case ListFormat::Date:
        return date(row, column).toString(u"dd/MM/yyyy");
    case ListFormat::Time:
        return time(row, column).toString(u"hh:mm:ss");
    case ListFormat::DateTime:
        return dateTime(row, column).toString(u"dd/MM/yyyy hh:mm:ss");
    }
    return {};
}

int ListQuery::columnOf(const QString &field) const
{
    // Case-insensitive, so "mt_esp" finds the MT_ESP column.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int ListQuery::refresh(int currentRow)
{
    // Copies are taken because open() clears the maps, which are needed for comparing old rows and
    // for restoring after a failure.
    const std::vector<int> keys = keyColumns_;
    const std::vector<int> shown = rowColumn_;
    const bool haveKey = currentRow >= 0 && currentRow < rowCount() && !keys.empty();
    const int before = rowCount();
    // The old rows leave rows_, so open() clears an empty set while they survive for the key
    // comparison.
    auto old = std::make_unique<fb::RowSet>();
    std::swap(old, rows_); // the rows read so far hold the key to look for
    try {
        open();
    } catch (...) {
        // On failure the old rows and maps come back before the exception goes on.
        std::swap(old, rows_);
        rowColumn_ = shown;
        keyColumns_ = keys;
        throw;
    }
    // Fetches at least 256 rows at a time, or as many as are still needed to reach the old count.
    constexpr int kBatch = 256;
    int found = -1;
    int searched = 0;
    for (;;) {
        // searched carries across batches, so each new row is compared once, and all key columns
        // must equal those of the old current row.
        if (haveKey)
            for (; found < 0 && searched < rowCount(); ++searched)
                if (std::all_of(keys.begin(), keys.end(),
                                [&](int k) { return rows_->sameValue(searched, k, *old, currentRow); }))
                    found = searched;
        // Stops once the row is found, or there was none to look for, and at least as many rows as
        // before are held. For example, 600 rows held before with the key found at row 40 still
        // fetches up to 600.
        if ((found >= 0 || !haveKey) && rowCount() >= before)
            break;
        // An exhausted cursor ends the search, and found stays -1 if the row never came.
        if (fetchMore(std::max(kBatch, before - rowCount())) == 0)
            break;
    }
    return found;
}

ListQuery::Totals ListQuery::totals(const QStringList &sumFields)
{
    // The list statement is prepared only so the summed fields can be checked against its columns;
    // the totals run in the same transaction.
    ensureStatement();
    QString sql = QStringLiteral("SELECT COUNT(*) AS N");
    for (qsizetype i = 0; i < sumFields.size(); ++i) {
        const QString &f = sumFields[i];
        // The field is pasted into the SQL, so it must be a plain identifier and a column of the
        // SELECT.
        if (!isIdentifier(f) || statement_->columnIndex(f) < 0)
            misuse(QStringLiteral("Colonne %1 absente de la requête de la liste").arg(f), select_);
        // For example, MT_ESP and MT_CHQ give "SELECT COUNT(*) AS N, SUM(Q.MT_ESP) AS S0,
        // SUM(Q.MT_CHQ) AS S1 FROM (select) Q", with no ORDER BY inside.
        sql += QStringLiteral(", SUM(Q.%1) AS S%2").arg(f).arg(i);
    }
    sql += QStringLiteral(" FROM (") + select_ + QStringLiteral(") Q");
    auto s = tx_->prepare(sql);
    bindParameters(*s);
    Totals t;
    // If no row comes, count stays 0 and sums stays empty.
    if (s->executeAndFetch()) {
        t.count = s->getInt(0);
        for (qsizetype i = 0; i < sumFields.size(); ++i)
            t.sums.push_back(s->getMoney(int(i) + 1));
    }
    s->close();
    return t;
}

std::size_t ListQuery::memoryBytes() const
{
    return rows_->memoryBytes();
}
