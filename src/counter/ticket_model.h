#pragma once
// The ticket as the nine-column table the grid shows and the payment reads.

#include "counter/ticket.h"

#include <QAbstractTableModel>
#include <QColor>

enum TicketColumn {
    colNum = 0,
    colDesig = 1,
    colQte = 2,
    colPU = 3,
    colTotal = 4,
    colIdArt = 5,
    colPHa = 6,
    colPromo = 7,
    colNotFidel = 8,
    TicketColumnCount = 9,
};

class TicketModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TicketModel(QObject *parent = nullptr);

    const Ticket &ticket() const { return ticket_; }
    // Every change goes through here so that views stay in step.
    template <class F> void modify(F &&f)
    {
        beginResetModel();
        f(ticket_);
        endResetModel();
    }

    void setQuantityDecimals(int n);
    int quantityDecimals() const { return nbDecQte_; }
    void setRowColours(const QColor &odd, const QColor &even);
    // The row painted red while its deletion is asked (-1: none).
    void setDoomedRow(int row);
    int doomedRow() const { return doomed_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // Display text of a cell (what the grid shows and the payment reads).
    QString cellText(int row, int column) const;

private:
    Ticket ticket_;
    int nbDecQte_ = 4;
    QColor odd_, even_;
    int doomed_ = -1;
};
