/*
 * Lists the counter's shortcuts in a grid, sorts them by a clicked column title, opens the record
 * form on the current row and deletes rows. A list query feeds a ListModel, and ShortcutListLook
 * wraps it to turn the stored control and letter numbers into text before the grid shows them.
 * Buttons, double-click and header clicks run their command inside GuardDb on the data module's
 * connection. Editing, deleting and a real change of order end in requery, which reapplies the
 * sort key, reopens the model, places the cursor and refreshes the count panel and the Delete
 * button.
 */
#include "catalogue/list_racc.h"

#include "catalogue/raccourcis.h"
#include "db/dm.h"
#include "db/guard.h"
#include "db/list_model.h"
#include "global/window_helpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

QVariant ShortcutListLook::data(const QModelIndex &index, int role) const
{
    // Only the display text of the control and letter columns is rewritten; every other role and
    // column passes through unchanged.
    if (role == Qt::DisplayRole && (index.column() == kRaccCtrlColumn || index.column() == kRaccLetterColumn)) {
        const QVariant v = QIdentityProxyModel::data(index, Qt::DisplayRole);
        // An empty or invalid cell is returned as is, so a null field shows blank instead of the
        // text that 0 would map to.
        if (!v.isValid() || v.toString().isEmpty())
            return v;
        // The cell is converted from its text; text that is not a number converts to 0.
        const qint64 n = v.toString().toLongLong();
        return index.column() == kRaccCtrlColumn ? ShortcutCtrlText(n) : ShortcutLetterText(n);
    }
    return QIdentityProxyModel::data(index, role);
}

TfrmListRacc::TfrmListRacc(CatalogueServices &services, ArticlePicker picker, QWidget *parent)
    : QDialog(parent), s_(services), rules_(services.dm, services.identity)
{
    setObjectName(QStringLiteral("frmListRacc"));
    setWindowTitle(QStringLiteral("Listing des Raccourcis"));
    resize(560, 420);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);

    auto *tools = new QHBoxLayout;
    auto *btnEdit = new QPushButton(QStringLiteral("Ajouter/Modifier"), this);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnDelete_ = new QPushButton(QStringLiteral("Supprimer"), this);
    btnDelete_->setObjectName(QStringLiteral("btnDelete"));
    auto *btnClose = new QPushButton(QStringLiteral("Fermer"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // No button takes focus or becomes default, so keys stay with the grid and Enter presses
    // nothing.
    for (QPushButton *b : {btnEdit, btnDelete_, btnClose}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    tools->addWidget(btnEdit);
    tools->addWidget(btnDelete_);
    tools->addStretch();
    tools->addWidget(btnClose);
    root->addLayout(tools);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grdListRacc"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->setWordWrap(false);
    grid_->setModel(&look_);
    root->addWidget(grid_, 1);

    auto *bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    // Three panels: user name, year, and the stretching count panel that refreshState fills.
    for (int i = 0; i < 3; ++i) {
        auto *l = new QLabel(bar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        bar->addWidget(l, i == 2 ? 1 : 0);
        status_ << l;
    }
    root->addWidget(bar);
    status_[0]->setText(s_.userName());
    status_[1]->setText(QString::number(s_.year()));

    connect(btnEdit, &QPushButton::clicked, this, [this] { GuardDb(s_.dm.connection(), [this] { editCurrent(); }); });
    connect(btnDelete_, &QPushButton::clicked, this,
            [this] { GuardDb(s_.dm.connection(), [this] { deleteCurrent(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid_, &QTableView::doubleClicked, this,
            [this] { GuardDb(s_.dm.connection(), [this] { editCurrent(); }); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { GuardDb(s_.dm.connection(), [&] { clickTitle(column); }); });

    // Default opener: a modal TfrmRaccourcis on the given shortcut, returning the shortcut it
    // ended on so the list can reopen on that row.
    openRecord_ = [this, pick = std::move(picker)](int idRacc) {
        TfrmRaccourcis record(s_, pick, idRacc, this);
        record.exec();
        return record.currentId();
    };

    query_ = MakeShortcutListQuery(s_.dm.connection());
    model_ = std::make_unique<ListModel>(*query_);
    // The proxy must wrap the model before the column widths are set, since the grid only has
    // columns once the proxy has a source.
    look_.setSourceModel(model_.get());
    grid_->setColumnHidden(kRaccIdColumn, true);
    grid_->setColumnWidth(kRaccArtColumn, 70);
    grid_->setColumnWidth(kRaccDesigColumn, 280);
    grid_->setColumnWidth(kRaccCtrlColumn, 60);
    grid_->setColumnWidth(kRaccLetterColumn, 50);
    GuardDb(s_.dm.connection(), [this] { requery(); });
}

TfrmListRacc::~TfrmListRacc()
{
    // Members are destroyed before the base dialog deletes its child grid, so the grid and proxy
    // are detached first to leave neither pointing at a destroyed model.
    grid_->setModel(nullptr);
    look_.setSourceModel(nullptr);
}

int TfrmListRacc::currentId() const
{
    const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
    if (!model_ || row < 0 || row >= model_->rowCount())
        return -1;
    // The id is read from the query by row; the identity proxy keeps view rows equal to model
    // rows.
    return int(query_->integer(row, kRaccIdColumn));
}

QString TfrmListRacc::statusText(int panel) const
{
    return panel >= 0 && panel < status_.size() ? status_[panel]->text() : QString();
}

void TfrmListRacc::requery(int idRacc)
{
    query_->setSortKey(order_.sortKeyIndex());
    model_->open();
    // The cursor goes to the row of idRacc, otherwise to the first row. If the model opened with
    // no rows loaded, one batch is fetched before that fallback.
    int row = idRacc >= 0 ? FindRowByKey(*model_, kRaccIdColumn, idRacc) : -1;
    if (row < 0 && model_->rowCount() == 0 && model_->canFetchMore({}))
        model_->fetchMore({});
    if (row < 0 && model_->rowCount() > 0)
        row = 0;
    if (row >= 0)
        grid_->setCurrentIndex(look_.index(row, kRaccDesigColumn));
    refreshState();
}

void TfrmListRacc::refreshState()
{
    const qint64 n = query_->totals({}).count;
    status_[2]->setText(QString::number(n) + QStringLiteral(" Articles"));
    btnDelete_->setEnabled(n > 0);
}

void TfrmListRacc::clickTitle(int column)
{
    const TitleOrder before = order_.order();
    order_.clickTitle(column);
    // Requery only when the column or direction really changed, keeping the current shortcut as
    // the row to return to.
    if (order_.order().column != before.column || order_.order().descending != before.descending)
        requery(currentId());
}

void TfrmListRacc::editCurrent()
{
    // The returned id, such as a newly created shortcut, becomes the row the list reopens on; -1
    // falls back to the first row.
    const int back = openRecord_(currentId());
    requery(back);
}

void TfrmListRacc::deleteCurrent()
{
    const int id = currentId();
    if (id < 0)
        return;
    // Row position is kept, so deleting row 5 of 10 leaves the cursor on the new row 5, and
    // deleting row 9 of 10 moves it to row 8.
    const int row = grid_->currentIndex().row();
    if (!rules_.remove(id))
        return;
    requery();
    // Requery loads only what it needs, so rows are fetched until the old position exists or
    // nothing is left.
    while (row >= model_->rowCount() && model_->canFetchMore({}))
        model_->fetchMore({});
    if (model_->rowCount() > 0)
        grid_->setCurrentIndex(look_.index(std::min(row, model_->rowCount() - 1), kRaccDesigColumn));
}

void TfrmListRacc::showEvent(QShowEvent *e)
{
    // Placement is restored once, and only a form that was shown saves it in done.
    if (!placed_) {
        placed_ = true;
        RestoreFormPlacement(*this, s_.ini);
    }
    QDialog::showEvent(e);
    grid_->setFocus();
}

void TfrmListRacc::done(int r)
{
    if (placed_)
        SaveFormPlacement(*this, s_.ini);
    if (query_)
        query_->close();
    QDialog::done(r);
}
