/*
 * Lists stock movements, newest first, with their article's designation, and lets the user edit or
 * delete the current one. ListQuery holds the SQL, the column formats and the sort order;
 * ListModel feeds the QTableView from it in batches; StockMovements checks the write right and
 * deletes rows. open() must be called before the grid has any rows. After an edit or a delete,
 * refresh(row) reloads the model and selects a row again, and the third status panel shows the
 * query's count. The window's placement is restored on construction and saved in done().
 */
#include "stock/list_mvt_stk.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/identity.h"
#include "global/messages.h"
#include "global/window_helpers.h"
#include "platform/server_clock.h"
#include "stock/mvt_stk.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Positions in the query's column list; both columns are hidden in the grid, but idOf reads kIdMvt
// through query_.
constexpr int kIdMvt = 0;
constexpr int kIdArt = 1;

// The designation comes with the row from its join, never read again per row.
const QString kSelect = u"SELECT ID_MVT, A.ID_ART, DATE_MVT, QTE, LIBELLE, DESIG FROM MVT_STK A LEFT JOIN FART B ON "
                        u"A.ID_ART=B.ID_ART"_s;

} // namespace

// The clock's current year becomes the working year against which StockMovements checks dates. The
// single sort key orders by date, then by id, both descending, and ID_MVT is the key column.
TfrmListMvtStk::TfrmListMvtStk(StockServices &services, QWidget *parent)
    : QDialog(parent), s_(services), movements_(services.dm, services.identity, services.clock.today().year()),
      query_(services.dm.connection(), kSelect,
             {{u"ID_MVT"_s, u"N°"_s, ListFormat::Integer},
              {u"ID_ART"_s, u"Article"_s, ListFormat::Integer},
              {u"DATE_MVT"_s, u"Date"_s, ListFormat::Date},
              {u"DESIG"_s, u"Désignation"_s, ListFormat::Text},
              {u"LIBELLE"_s, u"Motif"_s, ListFormat::Text},
              {u"QTE"_s, u"Quantité"_s, ListFormat::Quantity, 2}},
             {{u"date"_s, u"DATE_MVT DESC, ID_MVT DESC"_s}}, {u"ID_MVT"_s})
{
    setObjectName(u"frmListMvtStk"_s);
    setWindowTitle(u"Listing des Mvts de stock"_s);
    // Built here because it needs query_, which is constructed in the initialiser list.
    model_ = std::make_unique<ListModel>(query_);

    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto button = [this](const QString &name, const QString &caption, QStyle::StandardPixmap icon) {
        auto *b = new QPushButton(style()->standardIcon(icon), caption, this);
        b->setObjectName(name);
        b->setToolTip(caption);
        b->setAutoDefault(false);
        return b;
    };
    btnEdit_ = button(u"btnEdit"_s, u"Modifier les informations"_s, QStyle::SP_FileDialogContentsView);
    btnDelete_ = button(u"btnDelete"_s, u"Supprimer l'enregistrement courant"_s, QStyle::SP_TrashIcon);
    btnClose_ = button(u"btnClose"_s, u"Fermer"_s, QStyle::SP_DialogCloseButton);
    bar->addWidget(btnEdit_);
    bar->addWidget(btnDelete_);
    bar->addStretch();
    bar->addWidget(btnClose_);
    root->addLayout(bar);

    grid_ = new QTableView(this);
    grid_->setObjectName(u"grdMvt"_s);
    grid_->setModel(model_.get());
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setColumnHidden(kIdMvt, true);
    grid_->setColumnHidden(kIdArt, true);
    grid_->verticalHeader()->hide();
    // Columns 2 to 5 keep fixed widths, and the last one does not stretch.
    grid_->horizontalHeader()->setStretchLastSection(false);
    grid_->setColumnWidth(2, 90);
    grid_->setColumnWidth(3, 280);
    grid_->setColumnWidth(4, 240);
    grid_->setColumnWidth(5, 100);
    root->addWidget(grid_, 1);

    auto *status = new QStatusBar(this);
    status->setObjectName(u"StatusBar1"_s);
    status->setSizeGripEnabled(false);
    // Three panels: the user id, the working year and the movement count.
    for (int i = 0; i < 3; ++i) {
        auto *l = new QLabel(status);
        l->setMinimumWidth(100);
        l->setFrameShape(QFrame::StyledPanel);
        status->addWidget(l);
        panels_ << l;
    }
    panels_[0]->setText(s_.identity.userId);
    panels_[1]->setText(QString::number(s_.clock.today().year()));
    root->addWidget(status);

    auto guarded = [this](void (TfrmListMvtStk::*slot)()) {
        return [this, slot] { GuardDb(s_.dm.connection(), [&] { (this->*slot)(); }); };
    };
    connect(btnEdit_, &QPushButton::clicked, this, guarded(&TfrmListMvtStk::btnEditClick));
    connect(btnDelete_, &QPushButton::clicked, this, guarded(&TfrmListMvtStk::btnDeleteClick));
    connect(grid_, &QTableView::doubleClicked, this, guarded(&TfrmListMvtStk::btnEditClick));
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
    resize(800, 480);
    RestoreFormPlacement(*this, s_.ini);
}

TfrmListMvtStk::~TfrmListMvtStk()
{
    // model_ is destroyed before the view, which Qt deletes later as a child; detaching first
    // keeps the view from holding a dead model.
    grid_->setModel(nullptr);
}

void TfrmListMvtStk::open()
{
    model_->open();
    // Fetches in batches until at least 50 rows are loaded or the query has no more.
    while (model_->canFetchMore({}) && model_->rowCount() < 50)
        model_->fetchMore({});
    if (model_->rowCount() > 0)
        grid_->selectRow(0);
    // The count comes from the query's totals, so it counts every movement, not only the rows
    // fetched so far.
    panels_[2]->setText(QString::number(query_.totals({}).count) + u" Mvts"_s);
}

int TfrmListMvtStk::currentRow() const
{
    const int row = grid_->currentIndex().row();
    // -1 when nothing is current or the index lies past the loaded rows.
    return row >= 0 && row < model_->rowCount() ? row : -1;
}

QString TfrmListMvtStk::statusText(int panel) const
{
    return panel >= 0 && panel < panels_.size() ? panels_[panel]->text() : QString();
}

int TfrmListMvtStk::idOf(int row) const
{
    // No current row gives -1, which is what the movement window receives.
    return row < 0 ? -1 : int(query_.integer(row, kIdMvt));
}

void TfrmListMvtStk::refresh(int row)
{
    // Selects the row's new position when the model reports one; otherwise the same index, clamped
    // to the last row. Deleting row 9 of 10 leaves 9 rows, so row 8 is selected.
    const int now = model_->refresh(row);
    if (now >= 0)
        grid_->selectRow(now);
    else if (model_->rowCount() > 0)
        grid_->selectRow(std::min(row, model_->rowCount() - 1));
    panels_[2]->setText(QString::number(query_.totals({}).count) + u" Mvts"_s);
}

void TfrmListMvtStk::btnEditClick()
{
    // The right is checked before anything is opened.
    movements_.requireWrite();
    const int row = currentRow();
    TfrmMvtStk window(s_, idOf(row), this);
    if (showMovement)
        showMovement(window);
    else
        window.exec();
    // Reloads after the window closes, whether or not anything changed.
    refresh(row);
}

void TfrmListMvtStk::btnDeleteClick()
{
    movements_.requireWrite();
    const int row = currentRow();
    if (row < 0)
        return;
    if (ShowMessageWindow(u"Etes-vous sûr de vouloir supprimer ce mouvement ?"_s, mkWarning, mbYesNo) != mrYes)
        return;
    // Refreshes only when the delete committed.
    if (movements_.remove(idOf(row)))
        refresh(row);
}

void TfrmListMvtStk::done(int r)
{
    // Reached by every way of closing (accept, reject and the Close button), so placement is
    // always saved.
    SaveFormPlacement(*this, s_.ini);
    QDialog::done(r);
}
