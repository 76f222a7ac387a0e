/*
 * A dialog that chooses which fields the grid shows and in what order. chooser_ holds the
 * available and chosen lists; each button or double-click calls one chooser method, and refresh()
 * then rebuilds both tables from it and places their current rows. On OK the chosen fields get
 * their looks and are stored, and only when storing succeeds are the caller's working list
 * replaced and the dialog accepted. Cancel changes neither the store nor the list.
 */
#include "catalogue/get_fields.h"

#include "catalogue/grid_look.h"
#include "db/dm.h"
#include "db/guard.h"
#include "global/colors.h"
#include "global/messages.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Three columns (field, title, chosen flag) with only the title shown; the handlers go by row
// index into chooser_, not by the hidden cells.
QTableWidget *table(QWidget *parent, const char16_t *name)
{
    auto *t = new QTableWidget(0, 3, parent);
    t->setObjectName(QString::fromUtf16(name));
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->hide();
    t->setColumnHidden(0, true); // field name
    t->setColumnHidden(2, true); // chosen flag
    t->setColumnWidth(1, 185);
    t->horizontalHeader()->setStretchLastSection(false);
    QPalette pal = t->palette();
    pal.setColor(QPalette::Highlight, QColor(Qt::darkBlue));
    pal.setColor(QPalette::HighlightedText, QColor(Qt::white));
    t->setPalette(pal);
    return t;
}

// Without auto-default, Enter in the dialog clicks no button.
QPushButton *button(QWidget *parent, const char16_t *name, const char16_t *caption, const char16_t *hint = u"")
{
    auto *b = new QPushButton(QString::fromUtf16(caption), parent);
    b->setObjectName(QString::fromUtf16(name));
    b->setToolTip(QString::fromUtf16(hint));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmGet_Fields::TfrmGet_Fields(GridLook &grid, std::vector<FieldTitle> &working, GridLayoutStore &store,
                               QWidget *parent)
    : QDialog(parent), grid_(grid), working_(working), store_(store), chooser_(grid.columns(), [&] {
          QStringList titles;
          for (const FieldTitle &w : working)
              titles << w.title;
          return titles;
      }())
{
    setObjectName(QStringLiteral("frmGet_Fields"));
    setWindowTitle(QStringLiteral("Configuration de la grille"));
    auto *root = new QGridLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Champs disponibles"), this), 0, 0);
    root->addWidget(new QLabel(QStringLiteral("Champs à afficher"), this), 0, 2);
    grdAvailable_ = table(this, u"grdAvailable");
    grdChosen_ = table(this, u"grdChosen");
    root->addWidget(grdAvailable_, 1, 0);
    root->addWidget(grdChosen_, 1, 2);

    auto *middle = new QVBoxLayout;
    btnAdd_ = button(this, u"btnAdd", u">", u"Ajouter le champ à la liste");
    btnAddAll_ = button(this, u"btnAddAll", u">>", u"Ajouter tous les champs à la liste");
    auto *btnRemove = button(this, u"btnRemove", u"<", u"Retirer le champ de la liste");
    auto *btnRemoveAll = button(this, u"btnRemoveAll", u"<<", u"Retirer tous les champs de la liste");
    auto *btnUp = button(this, u"btnUp", u"Monter");
    auto *btnDown = button(this, u"btnDown", u"Descendre");
    middle->addStretch();
    for (QPushButton *b : {btnAdd_, btnAddAll_, btnRemove, btnRemoveAll, btnUp, btnDown})
        middle->addWidget(b);
    middle->addStretch();
    root->addLayout(middle, 1, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto *btnOK = button(this, u"btnOK", u"OK");
    auto *btnCancel = button(this, u"btnCancel", u"Annuler");
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    root->addLayout(bottom, 2, 0, 1, 3);

    connect(btnAdd_, &QPushButton::clicked, this, &TfrmGet_Fields::addSelected);
    connect(btnAddAll_, &QPushButton::clicked, this, &TfrmGet_Fields::addAll);
    connect(btnRemove, &QPushButton::clicked, this, &TfrmGet_Fields::removeSelected);
    connect(btnRemoveAll, &QPushButton::clicked, this, &TfrmGet_Fields::removeAll);
    connect(btnUp, &QPushButton::clicked, this, &TfrmGet_Fields::moveUp);
    connect(btnDown, &QPushButton::clicked, this, &TfrmGet_Fields::moveDown);
    connect(grdAvailable_, &QTableWidget::cellDoubleClicked, this, &TfrmGet_Fields::addSelected);
    connect(grdChosen_, &QTableWidget::cellDoubleClicked, this, &TfrmGet_Fields::removeSelected);
    connect(grdAvailable_, &QTableWidget::currentCellChanged, this, &TfrmGet_Fields::updateButtons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmGet_Fields::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both cursors start on their first row.
    refresh(0, 0);
}

void TfrmGet_Fields::refresh(int availableRow, int chosenRow)
{
    // Fields already chosen are drawn in this colour in the available list.
    const QColor grey = FromTColor(12632256);
    // Both tables are rebuilt in full on every change; setItem replaces the previous items.
    grdAvailable_->setRowCount(int(chooser_.available().size()));
    for (int r = 0; r < grdAvailable_->rowCount(); ++r) {
        const auto &a = chooser_.available()[size_t(r)];
        const QString cells[] = {a.field, a.title, a.chosen ? QStringLiteral("1") : QStringLiteral("0")};
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (a.chosen)
                item->setForeground(grey);
            grdAvailable_->setItem(r, c, item);
        }
    }
    grdChosen_->setRowCount(int(chooser_.chosen().size()));
    for (int r = 0; r < grdChosen_->rowCount(); ++r) {
        const auto &c = chooser_.chosen()[size_t(r)];
        grdChosen_->setItem(r, 0, new QTableWidgetItem(c.field));
        grdChosen_->setItem(r, 1, new QTableWidgetItem(c.title));
        grdChosen_->setItem(r, 2, new QTableWidgetItem(QStringLiteral("1")));
    }
    if (grdAvailable_->rowCount() > 0)
        grdAvailable_->setCurrentCell(std::clamp(availableRow, 0, grdAvailable_->rowCount() - 1), 1);
    if (grdChosen_->rowCount() > 0)
        grdChosen_->setCurrentCell(std::clamp(chosenRow, 0, grdChosen_->rowCount() - 1), 1);
    // Called directly because setCurrentCell emits no currentCellChanged when the row stays the
    // same.
    updateButtons();
}

void TfrmGet_Fields::updateButtons()
{
    const int row = grdAvailable_->currentRow();
    // Add is enabled only on a valid row that is not chosen yet.
    btnAdd_->setEnabled(row >= 0 && size_t(row) < chooser_.available().size() &&
                        !chooser_.available()[size_t(row)].chosen);
}

void TfrmGet_Fields::addSelected()
{
    const int row = grdAvailable_->currentRow();
    switch (chooser_.add(row)) {
    case ColumnChooser::AddResult::AlreadyChosen:
        ShowInformation(QStringLiteral("Le champs est déjà sélectionné !"));
        return;
    case ColumnChooser::AddResult::Added:
        // The available cursor moves to the next field and the chosen cursor to the one just added
        // at the end.
        refresh(row + 1, int(chooser_.chosen().size()) - 1);
        return;
    // Any other result leaves both tables as they are.
    default:
        return;
    }
}

void TfrmGet_Fields::addAll()
{
    chooser_.addAll();
    refresh(grdAvailable_->currentRow(), 0);
}

void TfrmGet_Fields::removeSelected()
{
    const int row = grdChosen_->currentRow();
    // When remove refuses the row, nothing is redrawn.
    if (chooser_.remove(row))
        refresh(grdAvailable_->currentRow(), row);
}

void TfrmGet_Fields::removeAll()
{
    chooser_.removeAll();
    refresh(grdAvailable_->currentRow(), 0);
}

void TfrmGet_Fields::moveUp()
{
    // The new row of the moved field, or negative when it cannot move.
    const int to = chooser_.moveUp(grdChosen_->currentRow());
    if (to >= 0)
        refresh(grdAvailable_->currentRow(), to);
}

void TfrmGet_Fields::moveDown()
{
    const int to = chooser_.moveDown(grdChosen_->currentRow());
    if (to >= 0)
        refresh(grdAvailable_->currentRow(), to);
}

void TfrmGet_Fields::btnOKClick()
{
    // The kept fields in the chooser's order.
    const std::vector<FieldTitle> kept = chooser_.result();
    // a column of the grid keeps its own look; a field it lacks gets the grid's
    std::vector<GridColumnLook> rows = grid_.rowsFor(kept);
    for (GridColumnLook &r : rows) {
        // A field with no grid column keeps the row rowsFor built; one with a column keeps its
        // font, colours and the like, and takes only the position and title.
        const int c = grid_.columnOf(r.field);
        if (c < 0)
            continue;
        GridColumnLook own = grid_.lookOf(c);
        own.num = r.num;
        own.title = r.title;
        r = own;
    }
    bool stored = false;
    // the dialog's caller runs the layout again from the stored rows
    GuardDb(store_.dm().connection(), [&] { stored = store_.store(rows); });
    // On failure the dialog stays open and the caller's list is unchanged.
    if (!stored)
        return;
    // working_ refers to the caller's list, so the search's working list is replaced here.
    working_ = kept;
    accept();
}
