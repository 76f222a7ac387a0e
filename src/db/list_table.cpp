/*
 * A dialog listing a lookup table's code and label, with a filter typed straight onto the grid.
 * Each filter change, title click, edit or delete goes through requery. requery rebuilds the
 * ListQuery and ListModel only when the table's SELECT text changes; otherwise it binds the
 * parameters again and reopens. It then makes the row with the given key current and updates the
 * count. Button, menu and most key actions run inside GuardDb. Editing opens a record dialog
 * through openRecord_. When the table is opened to choose an element, OK or a double click closes
 * the dialog with the current key in selected_.
 */
#include "db/list_table.h"

#include "db/dm.h"
#include "db/guard.h"
#include "db/table.h"
#include "global/identity.h"
#include "global/ini_file.h"
#include "global/messages.h"
#include "global/window_helpers.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Buttons take no focus, so keys keep going to the grid and its event filter.
QPushButton *toolButton(QWidget *parent, const char16_t *name, const char16_t *caption, const char16_t *hint)
{
    auto *b = new QPushButton(QString::fromUtf16(caption), parent);
    b->setObjectName(QString::fromUtf16(name));
    b->setToolTip(QString::fromUtf16(hint));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

class CentredDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Set after the base has taken the model's alignment, so the integer code column is
        // centred rather than right-aligned.
        option->displayAlignment = Qt::AlignCenter;
    }
};

} // namespace

TfrmListTable::TfrmListTable(TDM &dm, const Identity &identity, bool canWrite, IniFile &ini, int year,
                             LookupTableDef def, QWidget *parent)
    : QDialog(parent), dm_(dm), identity_(identity), ini_(ini), table_(dm, std::move(def)), canWrite_(canWrite)
{
    setObjectName(QStringLiteral("frmListTable"));
    setWindowTitle(table_.def().title);
    resize(420, 460);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);

    auto *tools = new QHBoxLayout;
    auto *btnEdit = toolButton(this, u"btnEdit", u"Modifier", u"Modifier les informations");
    auto *btnDelete = toolButton(this, u"btnDelete", u"Supprimer", u"Supprimer l'enregistrement courant");
    auto *btnPrint = toolButton(this, u"btnPrint", u"Imprimer", u"Imprimer des documents");
    btnPrint->setEnabled(false); // no printout of lookup tables
    btnOK_ = toolButton(this, u"btnOK", u"OK", u"Choisir cet élément");
    // OK shows only when the table is opened to choose an element.
    btnOK_->setVisible(table_.def().selection);
    auto *btnClose = toolButton(this, u"btnClose", u"Fermer", u"Quitter cet écran");
    for (QPushButton *b : {btnEdit, btnDelete, btnPrint, btnOK_})
        tools->addWidget(b);
    tools->addStretch();
    tools->addWidget(btnClose);
    root->addLayout(tools);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grdTable"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter sees the grid's key presses before the view's own handling does.
    grid_->installEventFilter(this);
    grid_->setItemDelegateForColumn(0, new CentredDelegate(grid_));
    root->addWidget(grid_, 1);

    auto *bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    // Five panels: user, year, record count, filter flag and filter text. Only the last one
    // stretches.
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(bar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        bar->addWidget(l, i == 4 ? 1 : 0);
        status_ << l;
    }
    root->addWidget(bar);

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    popup_->addAction(QStringLiteral("Ajouter/Modifier"), this,
                      [this] { GuardDb(dm_.connection(), [this] { editCurrent(); }); });
    popup_->addAction(QStringLiteral("Supprimer l'enregistrement"), this,
                      [this] { GuardDb(dm_.connection(), [this] { deleteCurrent(); }); });
    QMenu *fields = popup_->addMenu(QStringLiteral("Champs de recherche ..."));
    // the filter of a lookup list always reads the label
    for (const char16_t *c : {u"Code", u"Désignation", u"Prix de vente"})
        fields->addAction(QString::fromUtf16(c))->setEnabled(false);
    popup_->addAction(QStringLiteral("Annuler le filtre"), this,
                      [this] { GuardDb(dm_.connection(), [this] { clearFilter(); }); });
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { popup_->exec(grid_->viewport()->mapToGlobal(p)); });

    connect(btnEdit, &QPushButton::clicked, this, [this] { GuardDb(dm_.connection(), [this] { editCurrent(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { GuardDb(dm_.connection(), [this] { deleteCurrent(); }); });
    // With no current row, selected_ stays empty and the dialog stays open.
    connect(btnOK_, &QPushButton::clicked, this, [this] {
        selected_ = currentKey();
        if (selected_)
            accept();
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // In selection mode a double click chooses the element; otherwise it edits it.
    connect(grid_, &QTableView::doubleClicked, this, [this] {
        if (table_.def().selection)
            btnOK_->click();
        else
            GuardDb(dm_.connection(), [this] { editCurrent(); });
    });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { GuardDb(dm_.connection(), [&] { clickTitle(column); }); });

    status_[0]->setText(identity_.userId);
    status_[1]->setText(QString::number(year));
    // The record dialog gets the current key, or nullopt when no row is current. The key it ends
    // on becomes the row to show.
    openRecord_ = [this](std::optional<qint64> key) {
        TfrmTable record(dm_, identity_, canWrite_, table_, key, this);
        record.exec();
        return record.currentKey();
    };
    // The list is read at construction.
    requery();
}

TfrmListTable::~TfrmListTable()
{
    // The grid is a child, destroyed by the QDialog base after model_ is gone, so it lets go of
    // the model first.
    grid_->setModel(nullptr);
}

std::optional<qint64> TfrmListTable::currentKey() const
{
    // Column 0 is the key column, read as an integer. Having no model, no current index, or a row
    // outside the announced rows gives nullopt.
    const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
    if (!model_ || row < 0 || row >= model_->rowCount())
        return std::nullopt;
    return query_->integer(row, 0);
}

QString TfrmListTable::statusText(int panel) const
{
    return panel >= 0 && panel < status_.size() ? status_[panel]->text() : QString();
}

void TfrmListTable::requery(std::optional<qint64> key)
{
    // The filter may change the SQL text or only its parameters. The query and model are rebuilt
    // only when the text changes, and the view is detached from the old model first.
    const QString sql = table_.select(filter_);
    if (!query_ || sql != sql_) {
        grid_->setModel(nullptr);
        model_.reset();
        query_ = std::make_unique<ListQuery>(
            dm_.connection(), sql,
            std::vector<ListColumn>{{table_.def().keyColumn, QStringLiteral("Code"), ListFormat::Integer},
                                    {table_.def().labelColumn, QStringLiteral("Libellé"), ListFormat::Text}},
            table_.sortKeys(), QStringList{table_.def().keyColumn});
        model_ = std::make_unique<ListModel>(*query_);
        model_->setBatchSize(100);
        grid_->setModel(model_.get());
        grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        sql_ = sql;
    }
    // Parameters and sort key are set again at every requery, because they take effect at open.
    for (const fb::Param &p : table_.params(filter_))
        query_->setParameter(p.name, p.value);
    query_->setSortKey(sortKey_);
    model_->open();
    // FindRowByKey keeps fetching until the key's row comes, so a key far down the list loads
    // every row before it.
    int row = key ? FindRowByKey(*model_, 0, *key) : -1;
    // Without a found row, one batch is fetched so that row 0 can become current.
    if (row < 0 && model_->rowCount() == 0 && model_->canFetchMore({}))
        model_->fetchMore({});
    if (row < 0 && model_->rowCount() > 0)
        row = 0;
    if (row >= 0) {
        // The label column is made current and the whole row selected.
        grid_->setCurrentIndex(model_->index(row, 1));
        grid_->selectRow(row);
    }
    // A null event only recomputes the column widths.
    resizeEvent(nullptr);
    showCount();
}

void TfrmListTable::showCount()
{
    // The count comes from the server over the whole filtered result, which adds one query per
    // requery.
    status_[2]->setText(QString::number(query_->totals({}).count) + QStringLiteral(" Enregs"));
    status_[3]->setText(filter_.isEmpty() ? QString() : QStringLiteral("Filtre ..."));
    status_[4]->setText(filter_);
}

void TfrmListTable::setFilter(const QString &filter)
{
    filter_ = filter;
    // The current key is kept, so the same row stays current if it still passes the filter.
    requery(currentKey());
}

void TfrmListTable::typeOnGrid(const QString &text)
{
    QString f = filter_;
    for (QChar c : text)
        if (c > u'0') // "0", a space and what comes before them are no part of a label's start
            f += c;
    if (f != filter_)
        setFilter(f);
}

void TfrmListTable::backspace()
{
    if (!filter_.isEmpty())
        setFilter(filter_.chopped(1));
}

void TfrmListTable::clearFilter()
{
    if (!filter_.isEmpty())
        setFilter(QString());
}

void TfrmListTable::clickTitle(int column)
{
    // Column 0 sorts by the key column; any other column sorts by the label.
    const QString field = column == 0 ? table_.def().keyColumn : table_.def().labelColumn;
    sortKey_ = table_.sortKeyAfterClick(sortKey_, field);
    requery(currentKey());
}

void TfrmListTable::editCurrent()
{
    const std::optional<qint64> key = openRecord_(currentKey());
    // The key the record dialog ends on comes first; without it, the row current before is kept.
    requery(key ? key : currentKey());
}

void TfrmListTable::deleteCurrent()
{
    if (!canWrite_)
        DenyWrite();
    const auto key = currentKey();
    if (!key)
        return;
    // After a successful remove the list reopens with no key, so the first row becomes current.
    // Otherwise the same row is looked for again.
    if (table_.remove(*key))
        requery();
    else
        requery(key);
}

bool TfrmListTable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        switch (ke->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter acts as a double click on the current cell, choosing or editing.
            emit grid_->doubleClicked(grid_->currentIndex());
            return true;
        case Qt::Key_Backspace:
            GuardDb(dm_.connection(), [this] { backspace(); });
            return true;
        case Qt::Key_Escape:
            // Escape goes to keyPressEvent, so it clears the filter before it closes the dialog.
            keyPressEvent(ke);
            return true;
        default:
            // Printable text without Ctrl or Alt extends the filter. Other keys, such as arrows,
            // go on to the grid.
            if (!ke->text().isEmpty() && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                ke->text().at(0).isPrint()) {
                const QString t = ke->text();
                GuardDb(dm_.connection(), [&] { typeOnGrid(t); });
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmListTable::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        if (!filter_.isEmpty())
            GuardDb(dm_.connection(), [this] { clearFilter(); });
        else
            reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmListTable::showEvent(QShowEvent *e)
{
    // Placement is restored on the first show only.
    if (!placed_) {
        placed_ = true;
        RestoreFormPlacement(*this, ini_);
    }
    QDialog::showEvent(e);
    grid_->setFocus();
}

void TfrmListTable::resizeEvent(QResizeEvent *e)
{
    if (e)
        QDialog::resizeEvent(e);
    // With two columns, the code is 60 pixels wide and the label takes the width less 80, at least
    // 60; a width of 420 gives 340.
    if (model_ && model_->columnCount() == 2) {
        grid_->setColumnWidth(0, 60);
        grid_->setColumnWidth(1, std::max(60, width() - 80));
    }
}

void TfrmListTable::done(int r)
{
    // Placement is saved only if it was restored, that is, if the dialog was shown.
    if (placed_)
        SaveFormPlacement(*this, ini_);
    // The cursor and fetched rows are dropped when the dialog ends.
    query_->close();
    QDialog::done(r);
}
