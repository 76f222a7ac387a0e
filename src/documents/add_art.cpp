/*
 * Lets the user pick articles to add as lines of a document. ArticleChooserModel is a sort and
 * filter proxy over a ListModel holding every article. It keeps vectors indexed by source row
 * (ids_, keys_, sortText_), which setRows, setField and sortRows rebuild, plus the set of article
 * ids already on the document for highlighting. TfrmAddArt loads those rows in reload and turns
 * printable keys typed on the grid into a prefix filter. On Enter or a double-click it opens
 * TfrmQte for a new line, then reloads and reselects the article so the figures and highlights are
 * current.
 */
#include "documents/add_art.h"

#include "db/dm.h"
#include "db/guard.h"
#include "documents/document_services.h"
#include "documents/qte.h"
#include "global/colors.h"
#include "global/window_helpers.h"
#include "platform/external_programs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Colour values given to FromTColor: the first for rows already on the document, the second for
// the search column.
constexpr qint64 kOnDocumentBackground = 13170173;
constexpr qint64 kSearchColumnBackground = 15395562;

std::vector<ListColumn> chooserColumns()
{
    // Listed in the order of the SELECT in reload.
    return {{QStringLiteral("ID_ART"), QStringLiteral("N°"), ListFormat::Integer},
            {QStringLiteral("CODE_B"), QStringLiteral("Code"), ListFormat::Text},
            {QStringLiteral("DESIG"), QStringLiteral("Désignation"), ListFormat::Text},
            {QStringLiteral("QT_ST"), QStringLiteral("Qté Stock"), ListFormat::Amount, 2},
            {QStringLiteral("P_VENTE"), QStringLiteral("Px Vente"), ListFormat::Amount, 2}};
}

QPushButton *toolButton(QWidget *parent, const char16_t *name, const char16_t *caption)
{
    auto *b = new QPushButton(QString::fromUtf16(caption), parent);
    b->setObjectName(QString::fromUtf16(name));
    b->setFocusPolicy(Qt::NoFocus);
    // Buttons take no focus and never become the dialog's automatic default button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ---- the rows -----------------------------------------------------------------------------

ArticleChooserModel::ArticleChooserModel(QObject *parent) : QSortFilterProxyModel(parent)
{
}

void ArticleChooserModel::setRows(ListModel *source)
{
    rows_ = source;
    // keys_ is emptied before the new source is set, so until buildKeys runs no filter check can
    // read keys meant for the old rows. While a filter text is set, rows are rejected instead.
    keys_.clear();
    setSourceModel(source);
    ids_.clear();
    // ids_ covers only the rows already fetched, which is why reload fetches them all first.
    if (rows_)
        for (int r = 0; r < rows_->query().rowCount(); ++r)
            ids_.push_back(rows_->query().integer(r, ColId));
    buildKeys();
    invalidateFilter();
    sortRows();
}

void ArticleChooserModel::sortRows()
{
    sortText_.clear();
    // Text is gathered only for the code and designation columns; stock and price are compared as
    // Money in lessThan.
    if (rows_ && (sortColumn_ == ColCode || sortColumn_ == ColDesig)) {
        const ListQuery &q = rows_->query();
        sortText_.reserve(size_t(q.rowCount()));
        for (int r = 0; r < q.rowCount(); ++r)
            sortText_.push_back(q.text(r, sortColumn_));
    }
    sort(sortColumn_, order_);
}

void ArticleChooserModel::buildKeys()
{
    keys_.clear();
    if (!rows_)
        return;
    const ListQuery &q = rows_->query();
    const int n = q.rowCount();
    keys_.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
        switch (field_) {
        case ChooserField::Code:
            // Upper-cased like filter_, so typing "abc" matches a code "ABC1".
            keys_.push_back(q.text(r, ColCode).toUpper());
            break;
        case ChooserField::Designation:
            keys_.push_back(q.text(r, ColDesig).toUpper());
            break;
        case ChooserField::Price:
            // as typed: no grouping spaces
            keys_.push_back(q.money(r, ColPrice).format(2).remove(u' '));
            break;
        }
    }
}

void ArticleChooserModel::setField(ChooserField field)
{
    field_ = field;
    buildKeys();
    invalidateFilter();
    // The whole range is signalled as changed because the search column's colour and bold font
    // move with the field.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void ArticleChooserModel::setFilterText(const QString &text)
{
    filter_ = text.toUpper();
    invalidateFilter();
}

void ArticleChooserModel::setOnDocument(QSet<int> ids)
{
    onDocument_ = std::move(ids);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void ArticleChooserModel::clickTitle(int column)
{
    if (column <= ColId || column > ColPrice)
        return;
    // A second click on the sorted column while ascending turns it descending; any other click
    // sorts ascending. Clicking Code three times gives ascending, descending, ascending.
    order_ = column == sortColumn_ && order_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortColumn_ = column;
    sortRows();
}

ChooserListing ArticleChooserModel::listing() const
{
    ChooserListing l;
    l.field = field_;
    l.filter = filter_;
    // Column names for printArticleList; the designation and any other column map to DESIG.
    l.sortColumn = sortColumn_ == ColCode    ? QStringLiteral("CODE_B")
                   : sortColumn_ == ColStock ? QStringLiteral("QT_ST")
                   : sortColumn_ == ColPrice ? QStringLiteral("P_VENTE")
                                             : QStringLiteral("DESIG");
    l.descending = order_ == Qt::DescendingOrder;
    return l;
}

int ArticleChooserModel::idArt(int row) const
{
    // Gives -1 for a proxy row outside the filtered list.
    if (row < 0 || row >= rowCount())
        return -1;
    return int(rows_->query().integer(mapToSource(index(row, 0)).row(), ColId));
}

bool ArticleChooserModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    // Prefix match on the current field's key. While a filter is set, a source row with no key is
    // rejected.
    return filter_.isEmpty() || (size_t(sourceRow) < keys_.size() && keys_[size_t(sourceRow)].startsWith(filter_));
}

bool ArticleChooserModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // the order of the server's binary collation, then the article's number
    const size_t l = size_t(left.row()), r = size_t(right.row());
    // left and right are source indexes, so their rows index sortText_ and ids_ directly. Equal
    // values fall back to ids_, which orders ties by article number.
    const int c = left.column();
    int cmp = 0;
    if (c == ColStock || c == ColPrice) {
        const ListQuery &q = rows_->query();
        const Money a = q.money(left.row(), c), b = q.money(right.row(), c);
        cmp = a < b ? -1 : (b < a ? 1 : 0);
    } else if (l < sortText_.size() && r < sortText_.size()) {
        cmp = sortText_[l].compare(sortText_[r]);
    }
    if (cmp != 0)
        return cmp < 0;
    return l < ids_.size() && r < ids_.size() && ids_[l] < ids_[r];
}

QVariant ArticleChooserModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int searchColumn = field_ == ChooserField::Code    ? ColCode
                             : field_ == ChooserField::Price ? ColPrice
                                                             : ColDesig;
    switch (role) {
    case Qt::ForegroundRole:
        // Articles already on the document get red text and their own background, which outranks
        // the search column's background.
        if (onDocument_.contains(idArt(index.row())))
            return QColor(Qt::red);
        break;
    case Qt::BackgroundRole:
        if (onDocument_.contains(idArt(index.row())))
            return FromTColor(kOnDocumentBackground);
        if (index.column() == searchColumn)
            return FromTColor(kSearchColumnBackground);
        break;
    case Qt::FontRole:
        if (index.column() == searchColumn) {
            QFont f;
            f.setBold(true);
            return f;
        }
        break;
    default:
        break;
    }
    return QSortFilterProxyModel::data(index, role);
}

// ---- the window ---------------------------------------------------------------------------

TfrmAddArt::TfrmAddArt(DocumentServices &services, DocumentContext context, QWidget *parent)
    : QDialog(parent), s_(services), context_(std::move(context))
{
    setObjectName(QStringLiteral("frmAddArt"));
    setWindowTitle(QStringLiteral("Ajout d'Articles"));
    // Sales get a wider window and a wider designation column.
    resize(context_.isSale() ? 720 : 640, 520);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);
    auto *tools = new QHBoxLayout;
    auto *btnEdit = toolButton(this, u"btnEdit", u"Modifier l'article");
    auto *btnDelete = toolButton(this, u"btnDelete", u"Supprimer l'article");
    auto *btnPrint = toolButton(this, u"btnPrint", u"Imprimer");
    auto *btnClose = toolButton(this, u"btnClose", u"Fermer");
    for (QPushButton *b : {btnEdit, btnDelete, btnPrint})
        tools->addWidget(b);
    tools->addStretch();
    if (!context_.partyName.isEmpty()) {
        auto *party = new QLabel(context_.partyName, this);
        party->setObjectName(QStringLiteral("lParty"));
        tools->addWidget(party);
    }
    tools->addWidget(btnClose);
    root->addLayout(tools);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grdAddArt"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->setWordWrap(false);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Key presses on the grid go to eventFilter, which turns typing into the filter.
    grid_->installEventFilter(this);
    grid_->setModel(&chooser_);
    root->addWidget(grid_, 1);

    auto *bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(bar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        bar->addWidget(l, i == 4 ? 1 : 0);
        status_ << l;
    }
    root->addWidget(bar);
    status_[0]->setText(s_.userName());
    status_[1]->setText(QString::number(s_.businessYear));

    auto guarded = [this](auto fn) { return [this, fn] { GuardDb(s_.dm.connection(), [&] { fn(); }); }; };
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    QMenu *fields = popup->addMenu(QStringLiteral("Champs de recherche ..."));
    // Changing the field keeps the filter text but rebuilds the keys, so the same text now filters
    // the new column.
    auto field = [this](ChooserField f) {
        return [this, f] {
            chooser_.setField(f);
            showStatus();
        };
    };
    fields->addAction(QStringLiteral("Code"), this, field(ChooserField::Code));
    fields->addAction(QStringLiteral("Désignation"), this, field(ChooserField::Designation));
    fields->addAction(QStringLiteral("Prix de vente"), this, field(ChooserField::Price));
    popup->addAction(QStringLiteral("Annuler le filtre"), this, [this] {
        chooser_.setFilterText({});
        showStatus();
    });
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &p) { popup->exec(grid_->viewport()->mapToGlobal(p)); });

    // Each button is enabled only when its service callback is set; the methods test the callback
    // again.
    btnEdit->setEnabled(bool(s_.editArticle));
    btnDelete->setEnabled(bool(s_.deleteArticle));
    btnPrint->setEnabled(bool(s_.printArticleList));
    connect(btnEdit, &QPushButton::clicked, this, guarded([this] { editArticle(); }));
    connect(btnDelete, &QPushButton::clicked, this, guarded([this] { deleteArticle(); }));
    connect(btnPrint, &QPushButton::clicked, this, guarded([this] { printList(); }));
    // Close, like Escape with an empty filter, goes through done, which saves the placement.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid_, &QTableView::doubleClicked, this, guarded([this] { addLine(); }));
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { chooser_.clickTitle(column); });

    // reload runs before the column widths are set so the grid already has the model's columns;
    // the id column stays hidden.
    GuardDb(s_.dm.connection(), [this] { reload(); });
    grid_->setColumnHidden(ArticleChooserModel::ColId, true);
    grid_->setColumnWidth(ArticleChooserModel::ColCode, 110);
    grid_->setColumnWidth(ArticleChooserModel::ColDesig, context_.isSale() ? 336 : 280);
    grid_->setColumnWidth(ArticleChooserModel::ColStock, 90);
    grid_->setColumnWidth(ArticleChooserModel::ColPrice, 90);
}

TfrmAddArt::~TfrmAddArt()
{
    // grid_ is a child that the QDialog base destroys after this class's members, so the view and
    // the proxy are detached from the models first.
    grid_->setModel(nullptr);
    chooser_.setSourceModel(nullptr);
}

QString TfrmAddArt::statusText(int panel) const
{
    return panel >= 0 && panel < status_.size() ? status_[panel]->text() : QString();
}

void TfrmAddArt::reload(int idArt)
{
    // the columns shown and printed only, never the picture; sorted in memory
    // (a server sort of 30 000 designations costs half a second)
    auto query = std::make_unique<ListQuery>(
        s_.dm.connection(), QStringLiteral("SELECT ID_ART, CODE_B, DESIG, QT_ST, P_VENTE FROM FART"), chooserColumns(),
        std::vector<ListSortKey>{}, QStringList{QStringLiteral("ID_ART")});
    auto model = std::make_unique<ListModel>(*query);
    // A batch of 1 << 20 (1 048 576) rows and the loop fetch the whole list before setRows reads
    // it.
    model->setBatchSize(1 << 20);
    model->open();
    while (model->canFetchMore({}))
        model->fetchMore({});
    // The proxy switches to the new model before model_ and query_ are replaced, so the old ones
    // are freed only once nothing refers to them.
    chooser_.setRows(model.get());
    model_ = std::move(model);
    query_ = std::move(query);

    QSet<int> ids;
    // Collects the articles already on this document: detailTable names the document's line table,
    // and ID_FACT is bound rather than concatenated.
    auto st = s_.dm.connection().prepare(QStringLiteral("SELECT DISTINCT ID_ART FROM ") + context_.detailTable +
                                         QStringLiteral(" WHERE ID_FACT=:ID_FACT"));
    st->setInt(QStringLiteral("ID_FACT"), context_.idFact);
    st->execute();
    while (st->next())
        ids.insert(int(st->getInt(0)));
    // The read is committed on the connection once the ids are collected.
    s_.dm.connection().commit();
    chooser_.setOnDocument(std::move(ids));
    selectArticle(idArt);
    showStatus();
}

void TfrmAddArt::selectArticle(int idArt)
{
    // Defaults to the first row, which is also used when idArt is negative or not in the filtered
    // list; with no rows, nothing is selected.
    int row = chooser_.rowCount() > 0 ? 0 : -1;
    if (idArt >= 0)
        for (int r = 0; r < chooser_.rowCount(); ++r)
            if (chooser_.idArt(r) == idArt) {
                row = r;
                break;
            }
    if (row >= 0) {
        grid_->setCurrentIndex(chooser_.index(row, ArticleChooserModel::ColDesig));
        grid_->scrollTo(grid_->currentIndex());
    }
}

void TfrmAddArt::showStatus()
{
    // rowCount is the proxy's, so the count is of the articles passing the filter.
    status_[2]->setText(QString::number(chooser_.rowCount()) + QStringLiteral(" Articles"));
    status_[3]->setText(chooser_.filterText().isEmpty() ? QString() : QStringLiteral("Filtre ..."));
    status_[4]->setText(chooser_.filterText());
}

int TfrmAddArt::currentRow() const
{
    const QModelIndex i = grid_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TfrmAddArt::addLine()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const ListQuery &q = *query_;
    // The proxy row is mapped to the query's row so that the values are read straight from the
    // fetched data.
    const int src = chooser_.mapToSource(chooser_.index(row, 0)).row();
    const int idArt = int(q.integer(src, ArticleChooserModel::ColId));
    const QString desig = q.text(src, ArticleChooserModel::ColDesig).trimmed();
    const Money stock = q.money(src, ArticleChooserModel::ColStock);
    const Money price = q.money(src, ArticleChooserModel::ColPrice);
    // data() sets a foreground here for articles in onDocument_, and this line reads that back.
    const bool onDocument = chooser_.data(chooser_.index(row, 0), Qt::ForegroundRole).isValid();
    if (!ConfirmNewLine(context_.isSale(), idArt, desig, stock, onDocument)) {
        grid_->setFocus();
        return;
    }
    QteRequest r;
    r.insert = true;
    r.idArt = idArt;
    r.stock = stock;
    // A new line starts at one unit.
    r.quantity = Money::fromUnits(1);
    r.unitPrice = price; // the sale price, for purchases too
    r.caption = desig;
    TfrmQte qte(s_, context_, r, this);
    // written_ counts the lines accepted in this window. The list is reloaded afterwards whether
    // or not the line was accepted, reselecting the same article.
    if (qte.exec() == QDialog::Accepted)
        ++written_;
    // stock figures moved through the triggers
    reload(idArt);
    grid_->setFocus();
}

void TfrmAddArt::editArticle()
{
    const int row = currentRow();
    if (row < 0 || !s_.editArticle)
        return;
    const int idArt = chooser_.idArt(row);
    s_.editArticle(this, idArt);
    // The list is reloaded after the edit whatever its outcome, keeping the same article selected.
    reload(idArt);
}

void TfrmAddArt::deleteArticle()
{
    const int row = currentRow();
    if (row < 0 || !s_.deleteArticle)
        return;
    // The id is read from the old rows before reload. Deleting row 4 of 10 reselects the article
    // that was on row 5. Deleting the last row asks for the deleted id, which is no longer found,
    // so the first row is selected.
    if (s_.deleteArticle(this, chooser_.idArt(row)))
        reload(chooser_.idArt(std::min(row + 1, chooser_.rowCount() - 1)));
}

void TfrmAddArt::printList()
{
    if (s_.printArticleList)
        s_.printArticleList(this, chooser_.listing());
}

void TfrmAddArt::typeOnGrid(const QString &text)
{
    QString f = chooser_.filterText();
    // Only characters of code 48 or above extend the filter; a typed space (32) is ignored.
    for (QChar c : text)
        if (c.unicode() >= 48)
            f += c;
    chooser_.setFilterText(f);
    // With -1, the first row of the newly filtered list becomes current.
    selectArticle(-1);
    showStatus();
}

void TfrmAddArt::backspace()
{
    // Removes the last character; on an empty filter nothing is removed.
    chooser_.setFilterText(chooser_.filterText().chopped(std::min<qsizetype>(1, chooser_.filterText().size())));
    selectArticle(-1);
    showStatus();
}

bool TfrmAddArt::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        switch (ke->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            GuardDb(s_.dm.connection(), [this] { addLine(); });
            return true;
        case Qt::Key_Backspace:
            backspace();
            return true;
        case Qt::Key_Escape:
            // Escape first clears a filter; with none set, it closes the window.
            if (!chooser_.filterText().isEmpty()) {
                chooser_.setFilterText({});
                showStatus();
            } else {
                reject();
            }
            return true;
        case Qt::Key_F5:
        case Qt::Key_F6:
            // F5 and F6 are handed to keyPressEvent so that they work while the grid has focus.
            keyPressEvent(ke);
            return true;
        default:
            // Printable text without Ctrl or Alt extends the filter; arrows and other keys keep
            // the grid's own handling.
            if (!ke->text().isEmpty() && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                ke->text().at(0).isPrint()) {
                typeOnGrid(ke->text());
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAddArt::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_F5:
        StartCalculator();
        return;
    case Qt::Key_F6:
        // calendarOpen_ keeps a second F6 from opening another date picker while pickDate is still
        // running; nothing from pickDate is used here.
        if (!calendarOpen_ && s_.pickDate) {
            calendarOpen_ = true;
            s_.pickDate(s_.clock.today(), this);
            calendarOpen_ = false;
        }
        return;
    // Up and Down that reach the dialog send the focus back to the grid.
    case Qt::Key_Up:
    case Qt::Key_Down:
        grid_->setFocus();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void TfrmAddArt::showEvent(QShowEvent *e)
{
    // The saved placement is restored on the first show only.
    if (!placed_) {
        placed_ = true;
        RestoreFormPlacement(*this, s_.ini);
    }
    QDialog::showEvent(e);
    grid_->setFocus();
}

void TfrmAddArt::done(int r)
{
    // Placement is saved only if the window was shown, so a window that was never shown does not
    // overwrite it.
    if (placed_)
        SaveFormPlacement(*this, s_.ini);
    QDialog::done(r);
}
