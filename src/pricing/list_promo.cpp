/*
 * A dialog listing promotions in a grid fed by a shaded list model, with editing, deletion and
 * sorting by column; each database action from a button, key, double click or header runs inside
 * GuardDb on the data module's connection. The list opens on the first show only. After an edit or
 * a delete, reopen reads it again and puts the cursor back on the right promotion, and the status
 * bar shows the user, the working year and the promotion count.
 */
#include "pricing/list_promo.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/identity.h"
#include "global/window_helpers.h"
#include "pricing/promo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

TfrmListPromo::TfrmListPromo(PricingServices &services, QWidget *parent)
    : QDialog(parent), s_(services), promotions_(services.dm, services.identity, services.workingYear),
      query_(MakePromoListQuery(services.dm.connection()))
{
    setObjectName(QStringLiteral("frmListPromo"));
    setWindowTitle(QStringLiteral("Listing des Promotions"));
    model_ = std::make_unique<ShadedListModel>(*query_);
    model_->setBatchSize(100);
    buildUi();
    resize(720, 480);
}

TfrmListPromo::~TfrmListPromo()
{
    // The model is destroyed with the members after this body, while the grid, a child widget,
    // goes later with the dialog's children; detaching it first keeps the grid from holding a
    // destroyed model.
    grid_->setModel(nullptr); // the model goes before the grid
}

void TfrmListPromo::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);
    auto *bar = new QHBoxLayout;
    auto *edit = ToolButton(this, QStringLiteral("btnEdit"), QStringLiteral("Modifier les informations"),
                            QStyle::SP_FileDialogContentsView);
    auto *del =
        ToolButton(this, QStringLiteral("btnDelete"), QStringLiteral("Supprimer la promotion"), QStyle::SP_TrashIcon);
    auto *close = ToolButton(this, QStringLiteral("btnClose"), QStringLiteral("Fermer"), QStyle::SP_DialogCloseButton);
    connect(edit, &QPushButton::clicked, this, [this] { GuardDb(s_.dm.connection(), [this] { btnEditClick(); }); });
    connect(del, &QPushButton::clicked, this, [this] { GuardDb(s_.dm.connection(), [this] { btnDeleteClick(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(edit);
    bar->addWidget(del);
    bar->addStretch();
    bar->addWidget(close);
    root->addLayout(bar);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grdPromo"));
    grid_->setModel(model_.get());
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setTabKeyNavigation(false);
    // The id and article columns stay in the model for lookups but are hidden.
    grid_->setColumnHidden(kPromoIdColumn, true);
    grid_->setColumnHidden(kPromoArtColumn, true);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->horizontalHeader()->setSectionsClickable(true);
    grid_->horizontalHeader()->setSortIndicatorShown(true);
    grid_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid_->setColumnWidth(kPromoDesigColumn, 320);
    grid_->setColumnWidth(kPromoDateDColumn, 100);
    grid_->setColumnWidth(kPromoDateFColumn, 100);
    grid_->setColumnWidth(kPromoPrixColumn, 120);
    // The filter sees Return and Enter on the grid before the grid's own handling.
    grid_->installEventFilter(this);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { GuardDb(s_.dm.connection(), [&] { sortByColumn(column); }); });
    connect(grid_, &QTableView::doubleClicked, this,
            [this] { GuardDb(s_.dm.connection(), [this] { btnEditClick(); }); });
    // Delete's state follows the row count after a reset and after more rows are fetched.
    connect(model_.get(), &QAbstractItemModel::modelReset, this, &TfrmListPromo::updateButtons);
    connect(model_.get(), &QAbstractItemModel::rowsInserted, this, &TfrmListPromo::updateButtons);
    root->addWidget(grid_, 1);
    root->addWidget(MakeStatusBar(this, 3, panels_));
}

QString TfrmListPromo::statusText(int panel) const
{
    return panel >= 0 && panel < panels_.size() ? panels_[panel]->text() : QString();
}

int TfrmListPromo::currentRow() const
{
    const int row = grid_->currentIndex().row();
    // An index outside the model's rows, as after a refresh that shrinks it, counts as no row.
    return row >= 0 && row < model_->rowCount() ? row : -1;
}

int TfrmListPromo::currentPromoId() const
{
    const int row = currentRow();
    return row < 0 ? -1 : int(query_->integer(row, kPromoIdColumn));
}

void TfrmListPromo::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only the first show opens the list and restores the placement; later shows keep the rows and
    // the position.
    if (opened_)
        return;
    opened_ = true;
    RestoreFormPlacement(*this, s_.ini);
    panels_[0]->setText(s_.identity.userId);
    panels_[1]->setText(QString::number(s_.workingYear));
    grid_->setFocus();
    GuardDb(s_.dm.connection(), [this] { openList(); });
    updateButtons();
}

void TfrmListPromo::openList()
{
    model_->open();
    goToRow(0);
    showCount();
}

void TfrmListPromo::showCount()
{
    panels_[2]->setText(QString::number(PromotionCount(s_.dm.connection())) + QStringLiteral(" Mvts"));
}

void TfrmListPromo::updateButtons()
{
    // with an empty list Edit still opens the promotion window, for a first promotion
    findChild<QPushButton *>(QStringLiteral("btnDelete"))->setEnabled(model_->rowCount() > 0);
}

bool TfrmListPromo::goToId(int idPromo)
{
    const int row = FindRowByKey(*model_, kPromoIdColumn, idPromo);
    if (row < 0)
        return false;
    goToRow(row);
    return true;
}

bool TfrmListPromo::goToFetchedId(int idPromo)
{
    // Looks only at the rows the model counts now and reads no further, so a promotion beyond them
    // is not found.
    for (int row = 0; row < model_->rowCount(); ++row)
        if (query_->integer(row, kPromoIdColumn) == idPromo) {
            goToRow(row);
            return true;
        }
    return false;
}

void TfrmListPromo::goToRow(int row)
{
    GoToRow(*grid_, *model_, row, kPromoDesigColumn);
}

void TfrmListPromo::reopen(int row, int idPromo)
{
    // When the row refresh returns still holds idPromo, it is kept; otherwise the promotion is
    // sought by id, and failing that, or with no id, the cursor goes to row, or 0 for -1. After a
    // delete idPromo is -1, so the cursor goes to the deleted row's old index.
    const int found = model_->refresh(row);
    if (found >= 0 && query_->integer(found, kPromoIdColumn) == idPromo)
        goToRow(found);
    else if (idPromo < 0 || !goToId(idPromo))
        goToRow(std::max(row, 0));
    showCount();
    updateButtons();
}

void TfrmListPromo::sortByColumn(int column)
{
    // Only columns from the name to the price sort; a click on any other does nothing.
    if (column < kPromoDesigColumn || column > kPromoPrixColumn)
        return;
    // A second click on the same column flips the order and a new column starts ascending: price,
    // price, name gives ascending, descending, ascending.
    descending_ = column == sortColumn_ ? !descending_ : false;
    sortColumn_ = column;
    // The id is read before setSortKey reorders the rows, so the same promotion can be sought
    // afterwards.
    const int id = currentPromoId();
    model_->setSortKey(PromoListSortKey(column, descending_));
    grid_->horizontalHeader()->setSortIndicator(column, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    // the same promotion stays current when it is among the first rows read
    if (id < 0 || !goToFetchedId(id))
        goToRow(0);
}

void TfrmListPromo::btnEditClick()
{
    // The right is checked before the promotion window opens, even on an empty list.
    promotions_.requireWrite();
    const int row = currentRow();
    int id = currentPromoId();
    {
        TfrmPromo promo(s_, row < 0 ? -1 : int(query_->integer(row, kPromoArtColumn)), id, this);
        promo.exec();
        // back on the promotion shown last: the one saved, or the one selected
        if (promo.currentPromoId() >= 0)
            id = promo.currentPromoId();
    }
    // The promotion window has closed at the end of its block, before reopen reads the list again.
    reopen(row, id);
}

void TfrmListPromo::btnDeleteClick()
{
    const int row = currentRow();
    const int id = currentPromoId();
    // The row and id are taken before remove, which shows its own messages; when it returns false
    // the list is left as it is.
    if (row < 0)
        return;
    if (promotions_.remove(id, Promotions::From::List))
        reopen(row, -1);
}

bool TfrmListPromo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            GuardDb(s_.dm.connection(), [this] { btnEditClick(); });
            // The key is consumed, so it does not reach the dialog's own key handling as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmListPromo::done(int result)
{
    // All closing goes through done (OK, reject or Escape), so the placement is saved each time.
    SaveFormPlacement(*this, s_.ini);
    QDialog::done(result);
}
