/*
 * Presents the Ticket as a flat nine-column table. Display text comes from `cellText`, and `data`
 * adds alignment, fonts and the background. Changes to the row colours or the doomed row only
 * signal a background change on the rows concerned. Changes to the ticket itself or to the
 * quantity decimals reset the whole model. Columns 5 to 8 carry the article id, purchase price,
 * promo flag and NOT_FIDEL text for code that reads `cellText`.
 */
#include "counter/ticket_model.h"

#include <QFont>

TicketModel::TicketModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void TicketModel::setQuantityDecimals(int n)
{
    beginResetModel();
    // Clamped to 0..4 (6 gives 4, -1 gives 0). The reset is needed because every quantity text
    // changes.
    nbDecQte_ = qBound(0, n, 4);
    endResetModel();
}

void TicketModel::setRowColours(const QColor &odd, const QColor &even)
{
    odd_ = odd;
    even_ = even;
    // No signal for an empty model, since index(-1, …) would be invalid.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, TicketColumnCount - 1), {Qt::BackgroundRole});
}

void TicketModel::setDoomedRow(int row)
{
    const int before = doomed_;
    doomed_ = row;
    // Both the old and the new row are repainted, so the previous red row gets its normal colour
    // back. A -1 or out-of-range row is skipped.
    for (int r : {before, row})
        if (r >= 0 && r < rowCount())
            emit dataChanged(index(r, 0), index(r, TicketColumnCount - 1), {Qt::BackgroundRole});
}

int TicketModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: no item has children.
    return parent.isValid() ? 0 : ticket_.lineCount();
}

int TicketModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : TicketColumnCount;
}

QString TicketModel::cellText(int row, int column) const
{
    if (row < 0 || row >= ticket_.lineCount())
        return {};
    const TicketLine &l = ticket_.line(row);
    switch (column) {
    case colNum:
        return QString::number(l.number);
    case colDesig:
        return l.designation;
    case colQte:
        // Only the quantity follows the configured decimals; prices and totals always show two.
        return l.quantity.format(nbDecQte_);
    case colPU:
        return l.unitPrice.format(2);
    case colTotal:
        return l.total.format(2);
    case colIdArt:
        return QString::number(l.idArt);
    case colPHa:
        return l.purchasePrice.format(2);
    case colPromo:
        // The flag is given as "1"/"0" text for code that reads cells as strings.
        return l.promo ? QStringLiteral("1") : QStringLiteral("0");
    case colNotFidel:
        return l.notFidel;
    default:
        return {};
    }
}

QVariant TicketModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), c);
    case Qt::TextAlignmentRole:
        // The number, quantity and price columns are right-aligned, and every cell is centred
        // vertically.
        return int((c == colNum || c == colQte || c == colPU || c == colTotal) ? Qt::AlignRight : Qt::AlignLeft) |
               int(Qt::AlignVCenter);
    case Qt::FontRole: {
        QFont f;
        f.setPointSize(c == colNum ? 10 : 12);
        f.setBold(c == colDesig || c == colTotal);
        return f;
    }
    case Qt::BackgroundRole: {
        // Red wins over the alternating colours while the deletion question is open.
        if (index.row() == doomed_)
            return QColor(Qt::red);
        // rows count from 1 on screen: row 1 is odd
        const QColor &col = (index.row() % 2 == 0) ? odd_ : even_;
        // An invalid colour returns no value, which leaves the view's own background.
        return col.isValid() ? QVariant(col) : QVariant();
    }
    default:
        return {};
    }
}

QVariant TicketModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        static const char16_t *const titles[] = {u"N°", u"Désignation", u"Quantité ", u"P.Unitaire ", u"Total "};
        // Only the five visible columns have titles; the hidden ones get an empty caption.
        return section < 5 ? QString::fromUtf16(titles[section]) : QString();
    }
    if (role == Qt::TextAlignmentRole)
        return int((section == colNum || section == colQte || section == colPU || section == colTotal)
                       ? Qt::AlignRight
                       : Qt::AlignLeft) |
               int(Qt::AlignVCenter);
    return {};
}
