#pragma once
// A lookup table: a numeric key given by the table's trigger and one label
// (article families FFAM: ID_FAM, LIBELLE). What the lookup list and record
// windows (TfrmListTable, TfrmTable) read and write, for whatever table their
// caller names.

#include "db/firebird/fb.h"
#include "db/list_query.h"

#include <QString>

#include <optional>
#include <vector>

class TDM;

struct LookupTableDef {
    QString menuEntry;      // rights key ("mnFamilles")
    QString table;          // "FFAM"
    QString keyColumn;      // "ID_FAM"
    QString labelColumn;    // "LIBELLE"
    QString title;          // "Familles Articles"
    bool selection = false; // an "OK" button hands the current row back
    // Columns that name an entry of the table ("FART.ID_FAM"): an entry they
    // name is not deleted.
    std::vector<std::pair<QString, QString>> usedBy;
};
// The article families, as the menu and the article record open them.
LookupTableDef FamiliesLookup();

constexpr int kLookupLabelLength = 40;

class LookupTable {
public:
    // The names go into SQL text: anything but plain identifiers throws std::invalid_argument.
    LookupTable(TDM &dm, LookupTableDef def);

    const LookupTableDef &def() const { return def_; }

    // The list: key and label, the rows whose label begins with `filter`
    // (compared in capitals, wildcards typed matching themselves).
    QString select(const QString &filter) const;
    fb::Params params(const QString &filter) const;
    // Orders: label, label descending, key, key descending.
    std::vector<ListSortKey> sortKeys() const;
    // A title click: the sort key after clicking `column` (key or label) in `current`.
    int sortKeyAfterClick(int current, const QString &column) const;

    std::optional<QString> label(qint64 key);
    // Trimmed and cut to 40 characters.
    static QString CleanLabel(const QString &label);
    // Saves a label ("Le libellé est obligatoire !" when empty): a new row
    // (key from the table's trigger) or the row of `key`. The key saved, or
    // nothing when refused or not committed (reported).
    std::optional<qint64> insert(const QString &label);
    std::optional<qint64> update(qint64 key, const QString &label);
    // Deletes an entry nothing names, after a question. True when deleted.
    bool remove(qint64 key);

private:
    TDM &dm_;
    LookupTableDef def_;
};
