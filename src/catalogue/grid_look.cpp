/*
 * Carries each grid column's T_GRID look through a proxy model, and converts it to and from stored
 * rows. ColumnLookModel keeps a Look per source column and answers the font, colour, alignment and
 * header-title roles from it, passing every other role to the source. GridLook finds columns
 * through the field-name list given at construction. apply hides all columns, then shows, styles
 * and moves the ones the rows name. lookOf and current read the view back into GridColumnLook
 * rows, and rowsFor builds rows for a list of fields. Colours pass between QColor and the stored
 * integer form through ToTColor and FromTColor.
 */
#include "catalogue/grid_look.h"

#include "global/colors.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace {

int alignmentCodeOf(Qt::Alignment a)
{
    // HCenter is tested first. A value with no horizontal bit, or only Left or Justify, gives 0.
    if (a & Qt::AlignHCenter)
        return 1;
    if (a & Qt::AlignRight)
        return 2;
    return 0;
}

Qt::Alignment alignmentOf(int code)
{
    // Normalised through AlignmentCode, so an out-of-range stored code draws as right, the same
    // way it is stored.
    switch (AlignmentCode(code)) {
    case 0:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case 1:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignRight | Qt::AlignVCenter;
    }
}

} // namespace

// ---- proxy ----------------------------------------------------------------------------------

void ColumnLookModel::setLook(int column, const Look &look)
{
    // Replaces any earlier look of this column; operator[] inserts one on first use.
    looks_[column] = look;
    // Both signals are needed: the header repaints its title and alignment, and the cells repaint
    // their font and colours.
    emit headerDataChanged(Qt::Horizontal, column, column);
    // On an empty model index(rowCount()-1) would be invalid, so the cell signal is skipped.
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

ColumnLookModel::Look ColumnLookModel::look(int column) const
{
    const auto it = looks_.find(column);
    return it == looks_.end() ? Look{} : it->second;
}

QVariant ColumnLookModel::data(const QModelIndex &index, int role) const
{
    // An invalid index is not looked up and goes straight to the source.
    const auto it = index.isValid() ? looks_.find(index.column()) : looks_.end();
    if (it != looks_.end()) {
        const Look &l = it->second;
        switch (role) {
        case Qt::FontRole:
            return l.font;
        case Qt::ForegroundRole:
            return l.fontColor;
        case Qt::BackgroundRole:
            return l.background;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(l.alignment);
        // DisplayRole and all other roles fall through, so cell text always comes from the source.
        default:
            break;
        }
    }
    return QIdentityProxyModel::data(index, role);
}

QVariant ColumnLookModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, and columns with no look, keep the source's header.
    if (orientation == Qt::Horizontal) {
        const auto it = looks_.find(section);
        if (it != looks_.end()) {
            if (role == Qt::DisplayRole)
                return it->second.title;
            if (role == Qt::TextAlignmentRole)
                return QVariant::fromValue(it->second.alignment);
        }
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

// ---- grid ---------------------------------------------------------------------------------

GridLook::GridLook(QTableView &view, ColumnLookModel &model, QStringList fields)
    : view_(view), model_(model), fields_(std::move(fields))
{
}

int GridLook::columnOf(const QString &field) const
{
    // Case-insensitive and with the argument trimmed, so " desig " finds DESIG. The first match
    // wins.
    for (qsizetype i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(field.trimmed(), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

std::vector<FieldTitle> GridLook::columns() const
{
    std::vector<FieldTitle> out;
    for (qsizetype i = 0; i < fields_.size(); ++i)
        out.push_back({fields_[i], lookOf(int(i)).title});
    return out;
}

std::vector<FieldTitle> GridLook::visibleColumns() const
{
    std::vector<FieldTitle> out;
    for (const GridColumnLook &l : current())
        out.push_back({l.field, l.title});
    return out;
}

GridColumnLook GridLook::lookOf(int column) const
{
    const QHeaderView *h = view_.horizontalHeader();
    ColumnLookModel::Look lk;
    // A column with no look takes the source header as its title and the view's font and palette,
    // so reading back an unstyled grid still gives complete rows.
    if (model_.hasLook(column)) {
        lk = model_.look(column);
    } else {
        lk.title =
            model_.sourceModel() ? model_.sourceModel()->headerData(column, Qt::Horizontal).toString() : QString();
        lk.font = view_.font();
        lk.fontColor = view_.palette().color(QPalette::Text);
        lk.background = view_.palette().color(QPalette::Base);
    }
    GridColumnLook l;
    l.num = h->visualIndex(column);
    l.field = fields_.value(column).toUpper();
    l.title = lk.title;
    l.align = alignmentCodeOf(lk.alignment);
    // A hidden section reports size 0, so the default section size is stored instead.
    l.width = h->isSectionHidden(column) ? h->defaultSectionSize() : h->sectionSize(column);
    l.color = ToTColor(lk.background);
    l.fontColor = ToTColor(lk.fontColor);
    l.fontName = lk.font.family();
    // A font set in pixels reports a point size of -1; 8 is stored in that case.
    l.fontSize = lk.font.pointSize() > 0 ? lk.font.pointSize() : 8;
    l.style = FontStyleText({lk.font.bold(), lk.font.italic(), lk.font.underline(), lk.font.strikeOut()});
    return l;
}

void GridLook::setLook(int column, const GridColumnLook &g)
{
    // Out-of-range columns are ignored, so rows for unknown fields never reach the proxy.
    if (column < 0 || column >= fields_.size())
        return;
    ColumnLookModel::Look lk;
    // Starts from the view's font, so whatever the row leaves empty keeps the grid's value.
    QFont f = view_.font();
    if (!g.fontName.trimmed().isEmpty())
        f.setFamily(g.fontName.trimmed()); // an unknown family falls back to one the system has
    // Sizes outside 1..199 keep the view's size.
    if (g.fontSize > 0 && g.fontSize < 200)
        f.setPointSize(g.fontSize);
    const FontStyle s = ParseFontStyle(g.style);
    f.setBold(s.bold);
    f.setItalic(s.italic);
    f.setUnderline(s.underline);
    f.setStrikeOut(s.strikeOut);
    lk.font = f;
    lk.title = g.title;
    lk.fontColor = FromTColor(g.fontColor);
    lk.background = FromTColor(g.color);
    lk.alignment = alignmentOf(g.align);
    model_.setLook(column, lk);
    // A zero or negative width keeps the section's current size; larger widths are capped at
    // 30000.
    if (g.width > 0)
        view_.horizontalHeader()->resizeSection(column, std::min(g.width, kMaxGridWidth));
}

std::vector<FieldTitle> GridLook::apply(const std::vector<GridColumnLook> &rows)
{
    std::vector<FieldTitle> shown;
    // Returns before hiding anything, so with no stored layout the grid stays as it was built.
    if (rows.empty())
        return shown;
    QHeaderView *h = view_.horizontalHeader();
    for (int c = 0; c < fields_.size(); ++c)
        view_.setColumnHidden(c, true);
    for (const GridColumnLook &r : rows) {
        // Any qualifier before a dot is dropped, both for the lookup and in the returned field
        // name.
        const int c = columnOf(StoredFieldName(r.field));
        if (c < 0)
            continue;
        view_.setColumnHidden(c, false);
        shown.push_back({StoredFieldName(r.field).toUpper(), r.title});
        setLook(c, r);
        // Moves follow row order, so a later move can shift a column placed earlier. NUM is
        // clamped, so 250 in a 10-column grid goes to position 9.
        h->moveSection(h->visualIndex(c), std::clamp(r.num, 0, int(fields_.size()) - 1));
    }
    return shown;
}

std::vector<GridColumnLook> GridLook::current() const
{
    const QHeaderView *h = view_.horizontalHeader();
    std::vector<GridColumnLook> out;
    // Walks the visual positions, so rows come out in display order. NUM counts hidden sections
    // too: with section 0 hidden, the first visible row gets NUM 1.
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (c < 0 || c >= fields_.size() || h->isSectionHidden(c))
            continue;
        GridColumnLook l = lookOf(c);
        l.num = v;
        out.push_back(std::move(l));
    }
    return out;
}

std::vector<GridColumnLook> GridLook::rowsFor(const std::vector<FieldTitle> &list) const
{
    std::vector<GridColumnLook> out;
    const QFont f = view_.font();
    for (const FieldTitle &e : list) {
        GridColumnLook r;
        // NUM counts the rows built so far (0, 1, 2, ...), which is the list's own order.
        r.num = int(out.size());
        r.field = e.field.toUpper();
        r.title = e.title;
        // Colours and font come from the view as a whole, not from any column's look.
        r.color = ToTColor(view_.palette().color(QPalette::Base));
        r.fontColor = ToTColor(view_.palette().color(QPalette::Text));
        r.fontName = f.family();
        r.fontSize = f.pointSize() > 0 ? f.pointSize() : 8;
        const int c = columnOf(e.field);
        if (c >= 0) {
            // Width comes from lookOf, so a column that is hidden now gets the default section
            // size.
            const GridColumnLook l = lookOf(c);
            r.align = l.align;
            r.width = l.width;
            r.style = l.style;
        } else {
            r.align = 0;
            r.width = 40;
            r.style = QStringLiteral("0000");
        }
        out.push_back(std::move(r));
    }
    return out;
}
