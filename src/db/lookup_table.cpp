/*
 * Builds and runs the SQL of a one-label lookup table from a LookupTableDef: the list query and
 * its parameter, the four sort orders and the title-click cycling, and the insert, update and
 * delete of one entry. Table and column names are checked once in the constructor and then pasted
 * into SQL text, while filters, labels and keys go in as bound parameters. Writes run inside an
 * fb::UnitOfWork that the module's CommitOrRestore commits. Messages to the user are shown here,
 * so callers only see an empty result or false.
 */
#include "db/lookup_table.h"

#include "db/dm.h"
#include "db/like_pattern.h"
#include "global/messages.h"

#include <QRegularExpression>

#include <stdexcept>

namespace {

// Accepts a letter followed by at most 62 letters, digits, underscores or dollar signs, so 63
// characters at most; a quoted name, a space or any other character throws before the name can
// reach SQL text.
void requirePlainName(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!identifier.match(name).hasMatch())
        throw std::invalid_argument("not a database object name: " + name.toStdString());
}

} // namespace

LookupTableDef FamiliesLookup()
{
    LookupTableDef s;
    s.menuEntry = QStringLiteral("mnFamilles");
    s.table = QStringLiteral("FFAM");
    s.keyColumn = QStringLiteral("ID_FAM");
    s.labelColumn = QStringLiteral("LIBELLE");
    s.title = QStringLiteral("Familles Articles");
    s.usedBy = {{QStringLiteral("FART"), QStringLiteral("ID_FAM")}};
    return s;
}

LookupTable::LookupTable(TDM &dm, LookupTableDef def) : dm_(dm), def_(std::move(def))
{
    // Every name later pasted into SQL is checked here, each usedBy pair included, so a bad
    // definition fails at construction and not in a query.
    for (const QString &n : {def_.table, def_.keyColumn, def_.labelColumn})
        requirePlainName(n);
    for (const auto &[table, column] : def_.usedBy) {
        requirePlainName(table);
        requirePlainName(column);
    }
}

QString LookupTable::select(const QString &filter) const
{
    QString sql = QStringLiteral("SELECT %1, %2 FROM %3").arg(def_.keyColumn, def_.labelColumn, def_.table);
    // With an empty filter there is no WHERE clause, and params() returns no parameter for the
    // same case; the two must stay in step or the bound :FILTER and the SQL text disagree.
    if (!filter.isEmpty())
        sql += QStringLiteral(" WHERE UPPER(%1) LIKE :FILTER").arg(def_.labelColumn) + kLikeEscapeClause;
    return sql;
}

fb::Params LookupTable::params(const QString &filter) const
{
    if (filter.isEmpty())
        return {};
    // A prefix match: filter "pa" binds the escaped "PA" followed by %, which the UPPER(label)
    // comparison of select() matches against "Pain".
    return {{QStringLiteral("FILTER"), EscapeLike(filter.toUpper()) + u'%'}};
}

std::vector<ListSortKey> LookupTable::sortKeys() const
{
    const QString &k = def_.keyColumn, &l = def_.labelColumn;
    // Indexes 0 to 3 are label, label descending, key, key descending, and sortKeyAfterClick
    // relies on that order. The label entries add the key as a second term, so equal labels come
    // in a fixed order.
    return {{l, l + QStringLiteral(", ") + k},
            {l + QStringLiteral(" DESCENDING"), l + QStringLiteral(" DESCENDING, ") + k},
            {k, k},
            {k + QStringLiteral(" DESCENDING"), k + QStringLiteral(" DESCENDING")}};
}

int LookupTable::sortKeyAfterClick(int current, const QString &column) const
{
    const bool label = column.compare(def_.labelColumn, Qt::CaseInsensitive) == 0;
    if (!label && column.compare(def_.keyColumn, Qt::CaseInsensitive) != 0)
        return current;
    // Trace: a label click with current 0 gives 1, with 1, 2 or 3 gives 0; a key click with
    // current 2 gives 3, otherwise 2; any other column returns current unchanged.
    const int ascending = label ? 0 : 2;
    return current == ascending ? ascending + 1 : ascending;
}

std::optional<QString> LookupTable::label(qint64 key)
{
    return dm_.connection().value<QString>(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3=:ID_TABLE").arg(def_.labelColumn, def_.table, def_.keyColumn),
        {{QStringLiteral("ID_TABLE"), key}});
}

QString LookupTable::CleanLabel(const QString &label)
{
    // Trims before cutting: "  Pain  " becomes "Pain", and a 50-character label keeps its first 40
    // characters.
    return label.trimmed().left(kLookupLabelLength);
}

std::optional<qint64> LookupTable::insert(const QString &label)
{
    const QString lib = CleanLabel(label);
    // The empty check runs on the cleaned text, so a label of spaces only is refused as well.
    if (lib.isEmpty()) {
        ShowInformation(QStringLiteral("Le libellé est obligatoire !"));
        return std::nullopt;
    }
    fb::Connection &db = dm_.connection();
    fb::UnitOfWork work(db);
    auto st = db.prepare(QStringLiteral("INSERT INTO ") + def_.table + QStringLiteral("      (") + def_.keyColumn +
                         QStringLiteral(", ") + def_.labelColumn + QStringLiteral(") ") +
                         QStringLiteral("VALUES(:ID_TABLE, :MyLib) RETURNING ") + def_.keyColumn);
    // The key parameter is sent as 0; the key returned is the one read back through RETURNING
    // after execution.
    st->setInt(QStringLiteral("ID_TABLE"), 0).setString(QStringLiteral("MyLib"), lib);
    st->executeAndFetch();
    const qint64 key = st->getInt(0);
    st->close();
    if (!dm_.CommitOrRestore(work))
        return std::nullopt;
    return key;
}

std::optional<qint64> LookupTable::update(qint64 key, const QString &label)
{
    const QString lib = CleanLabel(label);
    if (lib.isEmpty()) {
        ShowInformation(QStringLiteral("Le libellé est obligatoire !"));
        return std::nullopt;
    }
    fb::Connection &db = dm_.connection();
    fb::UnitOfWork work(db);
    auto st = db.prepare(QStringLiteral("UPDATE ") + def_.table + QStringLiteral(" SET ") + def_.labelColumn +
                         QStringLiteral("=:myLib ") + QStringLiteral("WHERE ") + def_.keyColumn +
                         QStringLiteral("=:ID_TABLE"));
    st->setString(QStringLiteral("myLib"), lib).setInt(QStringLiteral("ID_TABLE"), key);
    st->execute();
    // No row changed means the row of key no longer exists; the method returns before
    // CommitOrRestore and the caller gets nothing.
    if (st->affectedRows() == 0) {
        ShowMessageWindow(QStringLiteral("Cet élément a été supprimé sur un autre poste : la modification n'a pas "
                                         "été enregistrée !"),
                          mkError, mbOKOnly);
        return std::nullopt;
    }
    if (!dm_.CommitOrRestore(work))
        return std::nullopt;
    return key;
}

bool LookupTable::remove(qint64 key)
{
    fb::Connection &db = dm_.connection();
    // Each usedBy column is probed for one referencing row before the question, so an entry in use
    // is refused without asking.
    for (const auto &[table, column] : def_.usedBy) {
        if (db.value<qint64>(QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE %2=:ID_TABLE").arg(table, column),
                             {{QStringLiteral("ID_TABLE"), key}})) {
            ShowMessageWindow(QStringLiteral("Cet élément est utilisé, suppression impossible !"), mkWarning, mbOKOnly);
            return false;
        }
    }
    if (ShowMessageWindow(QStringLiteral("Etes-vous sûr de vouloir supprimer cet élément ?"), mkConfirmation,
                          mbYesNo) != mrYes)
        return false;
    fb::UnitOfWork work(db);
    auto st = db.prepare(QStringLiteral("DELETE FROM %1 WHERE %2=:ID_TABLE").arg(def_.table, def_.keyColumn));
    st->setInt(QStringLiteral("ID_TABLE"), key);
    st->execute();
    // Checked again inside the unit: an article given the entry meanwhile keeps it.
    for (const auto &[table, column] : def_.usedBy)
        if (db.value<qint64>(QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE %2=:ID_TABLE").arg(table, column),
                             {{QStringLiteral("ID_TABLE"), key}})) {
            ShowMessageWindow(QStringLiteral("Cet élément est utilisé, suppression impossible !"), mkWarning, mbOKOnly);
            return false;
        }
    return dm_.CommitOrRestore(work);
}
