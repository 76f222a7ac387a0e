/*
 * A dialog listing articles from a database query. It is used either to browse and edit, or,
 * through Pick, to choose one article. setQuery is the one path that rebuilds or reopens the
 * ListQuery and ListModel behind the proxy; it also marks the search column, resets the column
 * widths and refreshes the status panels. Typing, backspace, Escape, title clicks, edits and
 * deletes all lead there. value_ holds the current ArticleListQuery, and field_ holds the search
 * field that the next filter change uses. Database actions run inside GuardDb. done() saves the
 * window placement and closes the query.
 */
#include "catalogue/list_article.h"

#include "catalogue/article.h"
#include "catalogue/article_printouts.h"
#include "db/dm.h"
#include "db/guard.h"
#include "db/list_model.h"
#include "global/colors.h"
#include "global/messages.h"
#include "global/window_helpers.h"
#include "report/preview.h"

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

// Columns of the list: the article's number (hidden) and what the grid shows.
enum Column { ColId, ColCode, ColDesig, ColPrice };

// The order must match the Column enum: rows are read by ColId..ColPrice, and markSearchColumn
// indexes this vector by those values.
std::vector<ListColumn> listColumns()
{
    return {{QStringLiteral("ID_ART"), QStringLiteral("N°"), ListFormat::Integer},
            {QStringLiteral("CODE_B"), QStringLiteral("Code"), ListFormat::Text},
            {QStringLiteral("DESIG"), QStringLiteral("Désignation"), ListFormat::Text},
            {QStringLiteral("P_VENTE"), QStringLiteral("Px Vente"), ListFormat::Amount, 2}};
}

// NoFocus keeps focus on the grid, whose event filter turns typing into the filter. With
// autoDefault off, Return does not press a button.
QPushButton *toolButton(QWidget *parent, const char16_t *name, const char16_t *caption, const char16_t *hint)
{
    auto *b = new QPushButton(QString::fromUtf16(caption), parent);
    b->setObjectName(QString::fromUtf16(name));
    b->setToolTip(QString::fromUtf16(hint));
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmListArticle::TfrmListArticle(CatalogueServices &services, bool selection, QWidget *parent)
    : QDialog(parent), s_(services), store_(services.dm, services.userName(), services.clock), selection_(selection)
{
    setObjectName(QStringLiteral("frmListArticle"));
    setWindowTitle(QStringLiteral("Listing des Articles"));
    resize(640, 520);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);

    auto *tools = new QHBoxLayout;
    auto *btnEdit = toolButton(this, u"btnEdit", u"Ajouter/Modifier", u"Modifier les informations");
    auto *btnDelete = toolButton(this, u"btnDelete", u"Supprimer", u"Supprimer l'enregistrement courant");
    auto *btnPrint = toolButton(this, u"btnPrint", u"Imprimer", u"Imprimer des documents");
    auto *btnOK = toolButton(this, u"btnOK", u"OK", u"Choisir cet article");
    auto *btnClose = toolButton(this, u"btnClose", u"Fermer", u"Quitter cet écran");
    // The OK button exists in both modes but is shown only when the dialog picks an article.
    btnOK->setVisible(selection_);
    for (QPushButton *b : {btnEdit, btnDelete, btnPrint, btnOK})
        tools->addWidget(b);
    tools->addStretch();
    tools->addWidget(btnClose);
    root->addLayout(tools);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grdListArt"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->setWordWrap(false);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter sees the grid's key presses before the view handles them.
    grid_->installEventFilter(this);
    // The view is bound to the proxy once; setQuery swaps models underneath it.
    grid_->setModel(&proxy_);
    root->addWidget(grid_, 1);

    auto *bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    // Five panels: user, year, article count, filter marker and filter text. Only the last one
    // stretches.
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(bar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        bar->addWidget(l, i == 4 ? 1 : 0);
        status_ << l;
    }
    root->addWidget(bar);

    // Wraps an action so it runs inside GuardDb on the connection. The search-field actions below
    // stay unwrapped because they only restyle the grid.
    auto guarded = [this](auto fn) { return [this, fn] { GuardDb(s_.dm.connection(), [&] { fn(); }); }; };
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    popup->addAction(QStringLiteral("Ajouter/Modifier"), this, guarded([this] { editCurrent(); }));
    popup->addAction(QStringLiteral("Supprimer l'enregistrement"), this, guarded([this] { deleteCurrent(); }));
    QMenu *fields = popup->addMenu(QStringLiteral("Champs de recherche ..."));
    fields->addAction(QStringLiteral("Code"), this, [this] { setSearchField(ArticleSearchField::Code); });
    fields->addAction(QStringLiteral("Désignation"), this, [this] { setSearchField(ArticleSearchField::Designation); });
    fields->addAction(QStringLiteral("Prix de vente"), this, [this] { setSearchField(ArticleSearchField::Price); });
    popup->addAction(QStringLiteral("Annuler le filtre"), this, guarded([this] { clearFilter(); }));
    auto *print = new QMenu(QStringLiteral("Imprimer ..."), this);
    print->setObjectName(QStringLiteral("mnPrint"));
    print->addAction(QStringLiteral("Etiquette Code barre"), this, guarded([this] { printBarcodeLabel(); }));
    print->addAction(QStringLiteral("Les gondoles"), this, guarded([this] { printShelfLabels(); }));
    print->addAction(QStringLiteral("Listing des articles"), this, guarded([this] { printList(); }));
    popup->addMenu(print);
    // The print menu is shared by the popup and the Print button.
    btnPrint->setMenu(print);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &p) { popup->exec(grid_->viewport()->mapToGlobal(p)); });

    connect(btnEdit, &QPushButton::clicked, this, guarded([this] { editCurrent(); }));
    connect(btnDelete, &QPushButton::clicked, this, guarded([this] { deleteCurrent(); }));
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // With no current index, or a row past the model, OK does nothing and the dialog stays
        // open.
        const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
        if (!model_ || row < 0 || row >= model_->rowCount())
            return;
        PickedArticle p;
        p.idArt = int(query_->integer(row, ColId));
        p.codeB = query_->text(row, ColCode);
        p.desig = query_->text(row, ColDesig);
        p.pVente = query_->money(row, ColPrice);
        picked_ = p;
        // Calls QDialog::accept, not the override, which in selection mode would click OK again.
        QDialog::accept();
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click goes through the override, so it picks in selection mode and edits otherwise.
    connect(grid_, &QTableView::doubleClicked, this, [this] { accept(); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { GuardDb(s_.dm.connection(), [&] { clickTitle(column); }); });

    // Preview and record opening are std::function members set here; the print and edit methods
    // call through them.
    preview_ = [this](const std::function<std::unique_ptr<PagedDocument>()> &generate, QWidget *over) {
        TfrmPreview::PreviewPaged(generate, s_.ini, over);
    };
    openRecord_ = [this](int idArt) {
        TfrmArticle record(s_, idArt, this);
        record.exec();
        // Returns the record's id after it closes; editCurrent uses it to reposition the list.
        return record.currentId();
    };
    status_[0]->setText(s_.userName());
    status_[1]->setText(QString::number(s_.year()));
    store_.readWriteRight(s_.identity);
    // The first load takes the same path as every later refresh.
    requery();
}

TfrmListArticle::~TfrmListArticle()
{
    // The view and proxy are detached first, so neither holds a pointer to model_ while members
    // are destroyed.
    grid_->setModel(nullptr);
    proxy_.setSourceModel(nullptr);
}

std::optional<PickedArticle> TfrmListArticle::Pick(CatalogueServices &services, QWidget *parent)
{
    TfrmListArticle list(services, true, parent);
    // Closed without OK, the dialog yields no article.
    if (list.exec() != QDialog::Accepted)
        return std::nullopt;
    return list.picked();
}

int TfrmListArticle::currentId() const
{
    const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
    // -1 means there is no current article. deleteCurrent and printBarcodeLabel return early on
    // it.
    if (!model_ || row < 0 || row >= model_->rowCount())
        return -1;
    return int(query_->integer(row, ColId));
}

QString TfrmListArticle::statusText(int panel) const
{
    // An out-of-range panel reads as empty.
    return panel >= 0 && panel < status_.size() ? status_[panel]->text() : QString();
}

void TfrmListArticle::requery(int idArt)
{
    setQuery(value_, idArt);
}

void TfrmListArticle::setQuery(ArticleListQuery value, int idArt)
{
    // value_ is replaced first, so parameters, ordering and status all come from the new value.
    value_ = std::move(value);
    const QString select = value_.select();
    // A new query and model are built only when the SELECT text changes; otherwise the existing
    // query is reopened with new parameters.
    if (!query_ || select != select_) {
        // straight from the old model to the new one: the grid keeps its columns
        auto query =
            std::make_unique<ListQuery>(s_.dm.connection(), select, listColumns(),
                                        value_.isOrdered() ? ArticleListQuery::sortKeys() : std::vector<ListSortKey>{},
                                        QStringList{QStringLiteral("ID_ART")});
        auto model = std::make_unique<ListModel>(*query);
        model->setBatchSize(100);
        // The proxy leaves the old model before model_ releases it, and the old model is destroyed
        // before the old query it reads.
        proxy_.setSourceModel(model.get());
        model_ = std::move(model);
        query_ = std::move(query);
        grid_->setColumnHidden(ColId, true);
        select_ = select;
    }
    // Parameters are bound on every call, for new and reused queries alike, before the model
    // opens.
    for (const fb::Param &p : value_.params())
        query_->setParameter(p.name, p.value);
    if (value_.isOrdered())
        query_->setSortKey(value_.sortKeyIndex());
    model_->open();
    // Looks for the requested article first; an idArt of -1 skips the search.
    int row = idArt >= 0 ? FindRowByKey(*model_, ColId, idArt) : -1;
    // When nothing matched and no row has been fetched yet, one batch is fetched so that row 0 can
    // be selected.
    if (row < 0 && model_->rowCount() == 0 && model_->canFetchMore({}))
        model_->fetchMore({});
    if (row < 0 && model_->rowCount() > 0)
        row = 0;
    if (row >= 0)
        grid_->setCurrentIndex(proxy_.index(row, ColDesig));
    markSearchColumn();
    // Passing nullptr reapplies the column widths without forwarding a resize event to QDialog.
    resizeEvent(nullptr);
    showStatus();
}

void TfrmListArticle::showStatus()
{
    // The count comes from the query's totals rather than rowCount, which holds only the rows
    // fetched so far.
    status_[2]->setText(QString::number(query_->totals({}).count) + QStringLiteral(" Articles"));
    status_[3]->setText(value_.filter().isEmpty() ? QString() : QStringLiteral("Filtre ..."));
    status_[4]->setText(value_.filter());
}

void TfrmListArticle::markSearchColumn()
{
    // Code and Price mark their own columns; any other field marks Désignation.
    const int marked = field_ == ArticleSearchField::Code    ? ColCode
                       : field_ == ArticleSearchField::Price ? ColPrice
                                                             : ColDesig;
    const auto columns = listColumns();
    // All three visible columns are rewritten each time, which clears the previous mark.
    for (int c = ColCode; c <= ColPrice; ++c) {
        ColumnLookModel::Look l;
        l.title = columns[size_t(c)].title;
        l.font = grid_->font();
        l.font.setBold(c == marked);
        l.fontColor = grid_->palette().color(QPalette::Text);
        l.background = c == marked ? FromTColor(15395562) : grid_->palette().color(QPalette::Base);
        // Price stays right-aligned whether marked or not; the other columns stay left-aligned.
        l.alignment = (c == ColPrice ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        proxy_.setLook(c, l);
    }
}

void TfrmListArticle::setSearchField(ArticleSearchField f)
{
    // the next change of the filter reads it; the grid shows it at once
    field_ = f;
    markSearchColumn();
}

void TfrmListArticle::typeOnGrid(const QString &text)
{
    QString f = value_.filter();
    // Characters with a code below 48 are dropped: a space (32) or '-' (45) is skipped, while 'A'
    // (65) is kept.
    for (QChar c : text)
        if (c.unicode() >= 48)
            f += c;
    // the list is read again from its first row
    if (f != value_.filter())
        setQuery(ArticleListQuery(field_, f), -1);
}

void TfrmListArticle::backspace()
{
    // Removes one character. An empty filter leaves the list untouched.
    if (!value_.filter().isEmpty())
        setQuery(ArticleListQuery(field_, value_.filter().chopped(1)), -1);
}

void TfrmListArticle::clearFilter()
{
    setQuery(ArticleListQuery(field_, QString()), -1);
}

void TfrmListArticle::clickTitle(int column)
{
    const auto columns = listColumns();
    if (column < 0 || size_t(column) >= columns.size())
        return;
    // Works on a copy, so the list is read again only when the click changed the column or the
    // direction.
    ArticleListQuery v = value_;
    v.clickTitle(columns[size_t(column)].field);
    if (v.orderColumn() != value_.orderColumn() || v.descending() != value_.descending())
        setQuery(v, -1);
}

void TfrmListArticle::editCurrent()
{
    // Opens the current article, or -1 when there is none, then reloads the list on the id the
    // record reports back.
    const int back = openRecord_(currentId());
    requery(back);
}

void TfrmListArticle::deleteCurrent()
{
    const int id = currentId();
    if (id < 0)
        return;
    // The row is noted before the delete so the selection can stay in place.
    const int row = grid_->currentIndex().row();
    const DeleteOutcome outcome = store_.remove(id);
    // Gone also refreshes the list; any other outcome leaves it as it is.
    if (outcome != DeleteOutcome::Deleted && outcome != DeleteOutcome::Gone)
        return;
    requery();
    // the row that took its place
    while (row >= model_->rowCount() && model_->canFetchMore({}))
        model_->fetchMore({});
    // Clamps to the last row: deleting row 5 of 6 selects the new row 4.
    if (model_->rowCount() > 0)
        grid_->setCurrentIndex(proxy_.index(std::min(row, model_->rowCount() - 1), ColDesig));
}

void TfrmListArticle::printBarcodeLabel()
{
    const int id = currentId();
    if (id < 0)
        return;
    // Nothing is printed when the label values cannot be read.
    const std::optional<BarcodeLabelValues> values = ReadBarcodeLabelValues(s_.dm.connection(), id);
    if (!values)
        return;
    // told before the preview opens: a label that cannot print shows no empty page
    std::optional<ReportDocument> doc = RenderBarcodeLabel(s_.settings, *values);
    if (doc)
        preview_([&] { return PagedDocument::Whole(std::move(*doc)); }, this);
}

void TfrmListArticle::printShelfLabels()
{
    // Both listings read rows with the current value_, so they follow the active filter and order.
    preview_([this] { return ShelfLabelsDocument(ArticlePrintRows::Read(s_.dm.connection(), value_)); }, this);
}

void TfrmListArticle::printList()
{
    preview_(
        [this] { return ArticleListDocument(s_.dm.shopName(), ArticlePrintRows::Read(s_.dm.connection(), value_)); },
        this);
}

// Enter, double-click and accept() all come here. In selection mode they press OK so its checks
// apply; otherwise they open the current article for editing.
void TfrmListArticle::accept()
{
    if (selection_) {
        // Found by the object name set in the constructor.
        if (auto *ok = findChild<QPushButton *>(QStringLiteral("btnOK")))
            ok->click();
        return;
    }
    GuardDb(s_.dm.connection(), [this] { editCurrent(); });
}

// ---- keys, placement ------------------------------------------------------------------------

bool TfrmListArticle::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the grid itself are handled here; everything else goes to QDialog.
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        switch (ke->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            accept();
            return true;
        case Qt::Key_Backspace:
            GuardDb(s_.dm.connection(), [this] { backspace(); });
            return true;
        case Qt::Key_Escape:
            // Escape is routed to keyPressEvent, so the clear-then-close rule lives in one place.
            keyPressEvent(ke);
            return true;
        default:
            // Printable text typed without Ctrl or Alt feeds the filter; navigation keys and
            // shortcuts fall through to the view.
            if (!ke->text().isEmpty() && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                ke->text().at(0).isPrint()) {
                const QString t = ke->text();
                GuardDb(s_.dm.connection(), [&] { typeOnGrid(t); });
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmListArticle::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // The first Escape clears a filter; a second one closes the dialog.
        if (!value_.filter().isEmpty())
            GuardDb(s_.dm.connection(), [this] { clearFilter(); });
        else
            reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmListArticle::showEvent(QShowEvent *e)
{
    // Placement is restored once, on the first show, and done() saves it only after that.
    if (!placed_) {
        placed_ = true;
        RestoreFormPlacement(*this, s_.ini);
    }
    QDialog::showEvent(e);
    // Focus goes to the grid so that typing reaches the filter at once.
    grid_->setFocus();
}

void TfrmListArticle::resizeEvent(QResizeEvent *e)
{
    if (e)
        QDialog::resizeEvent(e);
    grid_->setColumnWidth(ColCode, 110);
    // Désignation gets the dialog width minus 228, but at least 100: 640 gives 412, and 300 gives
    // 100.
    grid_->setColumnWidth(ColDesig, std::max(100, width() - 228));
    grid_->setColumnWidth(ColPrice, 90);
}

void TfrmListArticle::done(int r)
{
    if (placed_)
        SaveFormPlacement(*this, s_.ini);
    // The query is closed however the dialog ends, whether by OK or by Close.
    if (query_)
        query_->close();
    QDialog::done(r);
}
