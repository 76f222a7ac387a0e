/*
 * Reads and writes each user's grid layouts in T_GRID, and holds the rules of the column chooser.
 * GridLayoutStore keys every query by the user and grid names, upper-cased and cut to length. load
 * returns rows ordered by NUM. store deletes the old rows and inserts the new ones inside one unit
 * of work, clamping or cutting each value to fit its column. ColumnChooser keeps two lists in
 * step: an available entry's chosen flag marks a field held in the chosen list, and add, remove
 * and their All forms update both.
 */
#include "catalogue/grid_layout.h"

#include "db/dm.h"
#include "db/firebird/fb.h"

#include <algorithm>

FontStyle ParseFontStyle(const QString &style)
{
    // Each position holds one flag. A character other than '1', or a missing one, reads as false,
    // so "10" gives bold only.
    auto on = [&](int i) { return style.size() > i && style.at(i) == u'1'; };
    return {on(0), on(1), on(2), on(3)};
}

QString FontStyleText(const FontStyle &s)
{
    QString t;
    // The order is bold, italic, underline, strike-out, matching ParseFontStyle. For example, bold
    // and underline give "1010".
    for (bool b : {s.bold, s.italic, s.underline, s.strikeOut})
        t += b ? u'1' : u'0';
    return t;
}

QString StoredFieldName(const QString &fldName)
{
    const QString f = fldName.trimmed();
    // Only the first dot counts: "A.CODE_B" gives "CODE_B", and "X.Y.Z" gives "Y.Z".
    const qsizetype dot = f.indexOf(u'.');
    return dot < 0 ? f : f.mid(dot + 1);
}

int AlignmentCode(int stored)
{
    // Keeps 0 and 1. Every other value maps to 2, negative ones included, so a stored 7 or -1 both
    // mean right.
    return stored == 0 || stored == 1 ? stored : 2;
}

std::vector<FieldTitle> DefaultSearchLayout()
{
    return {{QStringLiteral("ID_ART"), QStringLiteral("Code")},
            {QStringLiteral("CODE_B"), QStringLiteral("Code à barre")},
            {QStringLiteral("DESIG"), QStringLiteral("Désignation")},
            {QStringLiteral("P_VENTE"), QStringLiteral("Px Vente")}};
}

// ---- store ------------------------------------------------------------------------------------

GridLayoutStore::GridLayoutStore(TDM &dm, const QString &userName, const QString &gridName)
    : dm_(dm), user_(userName.toUpper().left(kGridNameLength)), grid_(gridName.toUpper().left(kGridNameLength))
{
}

bool GridLayoutStore::hasLayout()
{
    // FIRST 1 returns at most one row, so this only tests existence: any stored row for this user
    // and grid counts as a layout.
    return dm_.connection()
        .value<qint64>(QStringLiteral("SELECT FIRST 1 1 FROM T_GRID WHERE USER_NAME=:USER_NAME AND "
                                      "GRID_NAME=:GRID_NAME"),
                       {{QStringLiteral("USER_NAME"), user_}, {QStringLiteral("GRID_NAME"), grid_}})
        .has_value();
}

std::vector<GridColumnLook> GridLayoutStore::load()
{
    std::vector<GridColumnLook> rows;
    // The statement comes through cached(), so both parameters are bound again on each call before
    // execute.
    auto q = dm_.connection().cached(
        QStringLiteral("SELECT NUM, FLD_NAME, FLD_ALIGN, FLD_WIDTH, FLD_COLOR, FLD_TITLE, FLD_FONT_CHARSET, "
                       "FLD_FONT_COLOR, FLD_FONT_NAME, FLD_FONT_SIZE, FLD_FONT_STYLE FROM T_GRID WHERE "
                       "USER_NAME=:USER_NAME AND GRID_NAME=:GRID_NAME ORDER BY NUM"));
    q.setString(QStringLiteral("USER_NAME"), user_).setString(QStringLiteral("GRID_NAME"), grid_);
    q.execute();
    while (q.next()) {
        GridColumnLook r;
        r.num = int(q.getInt(0));
        // Field name, font name and style are trimmed of surrounding spaces; the title is kept as
        // read.
        r.field = q.getString(1).trimmed();
        r.align = int(q.getInt(2));
        r.width = int(q.getInt(3));
        // A NULL colour falls back to the system window colour rather than to 0, which in the
        // 0x00BBGGRR form is black.
        r.color = q.isNull(4) ? kWindowColour : q.getInt(4);
        r.title = q.getString(5);
        r.fontCharset = int(q.getInt(6));
        r.fontColor = q.isNull(7) ? kWindowTextColour : q.getInt(7);
        r.fontName = q.getString(8).trimmed();
        r.fontSize = int(q.getInt(9));
        r.style = q.getString(10).trimmed();
        rows.push_back(std::move(r));
    }
    return rows;
}

bool GridLayoutStore::store(const std::vector<GridColumnLook> &rows)
{
    fb::Connection &db = dm_.connection();
    // Opened before the delete, so the delete and every insert commit or roll back together.
    fb::UnitOfWork work(db);
    auto del = db.cached(QStringLiteral("DELETE FROM T_GRID WHERE USER_NAME=:USER_NAME AND GRID_NAME=:GRID_NAME"));
    del.setString(QStringLiteral("USER_NAME"), user_).setString(QStringLiteral("GRID_NAME"), grid_);
    // Because the delete comes first, an empty rows vector leaves no stored layout for this grid.
    del.execute();
    auto ins = db.cached(QStringLiteral(
        "INSERT INTO T_GRID (USER_NAME, GRID_NAME, NUM, FLD_NAME, FLD_ALIGN, FLD_WIDTH, FLD_COLOR, FLD_TITLE, "
        "FLD_FONT_CHARSET, FLD_FONT_COLOR, FLD_FONT_NAME, FLD_FONT_SIZE, FLD_FONT_STYLE) VALUES (:USER_NAME, "
        ":GRID_NAME, :NUM, :FLD_NAME, :FLD_ALIGN, :FLD_WIDTH, :FLD_COLOR, :FLD_TITLE, :FLD_FONT_CHARSET, "
        ":FLD_FONT_COLOR, :FLD_FONT_NAME, :FLD_FONT_SIZE, :FLD_FONT_STYLE)"));
    // SMALLINT columns
    auto small = [](qint64 v) { return std::clamp<qint64>(v, -32768, 32767); };
    // INTEGER columns: a system colour given as 0x800000xx keeps its 32 bits
    auto colour = [](qint64 v) { return qint64(static_cast<qint32>(static_cast<quint32>(v))); };
    // Each row binds all thirteen parameters again, so no value carries over from the previous
    // row.
    for (const GridColumnLook &r : rows) {
        // colour() turns 2147483653 (0x80000005 held as a positive qint64) into -2147483643 so
        // that it fits INTEGER. small() clamps 40000 to 32767.
        ins.setString(QStringLiteral("USER_NAME"), user_)
            .setString(QStringLiteral("GRID_NAME"), grid_)
            .setInt(QStringLiteral("NUM"), small(r.num))
            .setString(QStringLiteral("FLD_NAME"), r.field.toUpper().left(kGridNameLength))
            .setInt(QStringLiteral("FLD_ALIGN"), AlignmentCode(r.align))
            .setInt(QStringLiteral("FLD_WIDTH"), std::clamp(r.width, 0, kMaxGridWidth))
            .setInt(QStringLiteral("FLD_COLOR"), colour(r.color))
            .setString(QStringLiteral("FLD_TITLE"), r.title.left(kGridTitleLength))
            .setInt(QStringLiteral("FLD_FONT_CHARSET"), small(r.fontCharset))
            .setInt(QStringLiteral("FLD_FONT_COLOR"), colour(r.fontColor))
            .setString(QStringLiteral("FLD_FONT_NAME"), r.fontName.left(kGridFontNameLength))
            .setInt(QStringLiteral("FLD_FONT_SIZE"), small(r.fontSize))
            .setString(QStringLiteral("FLD_FONT_STYLE"), r.style.left(kGridStyleLength));
        ins.execute();
    }
    // False when the commit fails; the failure is reported inside CommitOrRestore.
    return dm_.CommitOrRestore(work);
}

// ---- column chooser -------------------------------------------------------------------------

ColumnChooser::ColumnChooser(std::vector<FieldTitle> gridColumns, const QStringList &shownTitles)
{
    // Every grid column becomes an available entry, unchosen at first.
    for (FieldTitle &c : gridColumns)
        available_.push_back({std::move(c.field), std::move(c.title), false});
    // Only the first 99 grid columns are offered, which also keeps addAll within the chosen limit.
    if (available_.size() > size_t(kMaxChosenColumns))
        available_.resize(size_t(kMaxChosenColumns));
    for (const QString &title : shownTitles) {
        // Matches by title rather than field, and skips entries already chosen. Two equal titles
        // in shownTitles therefore pick two different columns, and a title with no free match is
        // dropped.
        const auto it = std::find_if(available_.begin(), available_.end(),
                                     [&](const Available &a) { return a.title == title && !a.chosen; });
        if (it == available_.end())
            continue;
        it->chosen = true;
        chosen_.push_back({it->field, it->title});
    }
}

void ColumnChooser::markAvailable(const QString &field, bool chosen)
{
    // Every entry with this field changes, so duplicated field names are marked together.
    for (Available &a : available_)
        if (a.field == field)
            a.chosen = chosen;
}

ColumnChooser::AddResult ColumnChooser::add(int availableRow)
{
    // The checks run in order: bad row, then already chosen, then full. A full list asked for a
    // bad row reports NoSuchRow.
    if (availableRow < 0 || size_t(availableRow) >= available_.size())
        return AddResult::NoSuchRow;
    Available &a = available_[size_t(availableRow)];
    if (a.chosen)
        return AddResult::AlreadyChosen;
    if (chosen_.size() >= size_t(kMaxChosenColumns))
        return AddResult::Full;
    a.chosen = true;
    chosen_.push_back({a.field, a.title});
    return AddResult::Added;
}

void ColumnChooser::addAll()
{
    // Cleared first so the chosen list follows the available order. For example, with B chosen,
    // addAll gives A, B, C rather than B, A, B, C.
    chosen_.clear();
    for (Available &a : available_) {
        a.chosen = true;
        chosen_.push_back({a.field, a.title});
    }
}

bool ColumnChooser::remove(int chosenRow)
{
    if (chosenRow < 0 || size_t(chosenRow) >= chosen_.size())
        return false;
    // Taken by value, because the erase below destroys the element.
    const QString field = chosen_[size_t(chosenRow)].field;
    chosen_.erase(chosen_.begin() + chosenRow);
    markAvailable(field, false);
    return true;
}

void ColumnChooser::removeAll()
{
    chosen_.clear();
    for (Available &a : available_)
        a.chosen = false;
}

int ColumnChooser::moveUp(int chosenRow)
{
    // Row 0 cannot move up. Any out-of-range row gives -1 and changes nothing.
    if (chosenRow <= 0 || size_t(chosenRow) >= chosen_.size())
        return -1;
    std::swap(chosen_[size_t(chosenRow)], chosen_[size_t(chosenRow) - 1]);
    return chosenRow - 1;
}

int ColumnChooser::moveDown(int chosenRow)
{
    // The last row cannot move down: with 3 rows, row 2 gives 2+1 >= 3 and returns -1.
    if (chosenRow < 0 || size_t(chosenRow) + 1 >= chosen_.size())
        return -1;
    std::swap(chosen_[size_t(chosenRow)], chosen_[size_t(chosenRow) + 1]);
    return chosenRow + 1;
}

std::vector<FieldTitle> ColumnChooser::result() const
{
    std::vector<FieldTitle> out;
    // A chosen column with an empty title is dropped here, so OK does not keep it.
    for (const FieldTitle &c : chosen_)
        if (!c.title.isEmpty())
            out.push_back(c);
    return out;
}
