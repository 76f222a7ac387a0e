/*
 * Shows a document list in a dialog: a table over a DocumentListModel fed by a DocumentList, with
 * a search box, a total, three status panels and a context menu. Each subclass supplies
 * openEditor, canEdit, canPrint and print, and must call build() from its own constructor, because
 * build() asks those virtuals which buttons to enable. Every command passes through GuardDb on the
 * list's connection. Filtering, sorting and editing all end in requery(), which reloads the model,
 * restores a selection and refreshes the totals. TfrmListFact is the ticket list built on this
 * base.
 */
#include "documents/list_fact.h"

#include "db/dm.h"
#include "db/guard.h"
#include "documents/document_services.h"
#include "documents/filter_fact.h"
#include "documents/ticket_reports.h"
#include "global/messages.h"
#include "global/window_helpers.h"
#include "report/preview.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The buttons never take the focus and are not auto-default, so the grid keeps the keyboard and
// Return reaches keyPressEvent instead of pressing a button.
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

// list_ is declared before model_, so it exists when the model is built on it. The widgets come
// later, from build().
DocumentListWindow::DocumentListWindow(DocumentServices &services, const DocumentListKind &kind,
                                       DocumentListState initial, QWidget *parent)
    : QDialog(parent), s_(services), list_(services.dm.connection(), kind, std::move(initial)),
      model_(std::make_unique<DocumentListModel>(list_))
{
}

// Members are destroyed before QDialog deletes its child widgets, so without this the table would
// still point at the freed model_ while it is being torn down.
DocumentListWindow::~DocumentListWindow()
{
    grid_->setModel(nullptr);
}

void DocumentListWindow::build(const QString &editCaption)
{
    resize(620, 500);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);
    auto *tools = new QHBoxLayout;
    auto *btnEdit = toolButton(this, u"btnEdit", u"Modifier", u"Ouvrir le document");
    auto *btnFiltrer = toolButton(this, u"btnFiltrer", u"Fil&trer", u"Filtrer la liste");
    auto *btnImprimer = toolButton(this, u"btnImprimer", u"&Imprimer", u"Imprimer la liste");
    auto *btnFermer = toolButton(this, u"btnFermer", u"Fermer", u"Quitter cet écran");
    for (QPushButton *b : {btnEdit, btnFiltrer, btnImprimer})
        tools->addWidget(b);
    tools->addSpacing(12);
    tools->addWidget(new QLabel(QStringLiteral("Chercher"), this));
    edChercher_ = new QLineEdit(this);
    edChercher_->setObjectName(QStringLiteral("edChercher"));
    edChercher_->setMaximumWidth(120);
    tools->addWidget(edChercher_);
    tools->addStretch();
    tools->addWidget(btnFermer);
    root->addLayout(tools);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grdFact"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->setWordWrap(false);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    grid_->setModel(model_.get());
    root->addWidget(grid_, 1);

    lTotal_ = new QLabel(this);
    lTotal_->setObjectName(QStringLiteral("lTotal"));
    lTotal_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = lTotal_->font();
    f.setBold(true);
    lTotal_->setFont(f);
    root->addWidget(lTotal_);

    auto *bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    // Panel 0 holds the user name, panel 1 the row count from showTotals, and panel 2 the business
    // year; only panel 2 stretches.
    for (int i = 0; i < 3; ++i) {
        auto *l = new QLabel(bar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        bar->addWidget(l, i == 2 ? 1 : 0);
        status_ << l;
    }
    root->addWidget(bar);
    status_[0]->setText(s_.userName());
    status_[2]->setText(QString::number(s_.businessYear));

    // Wraps a command so that it runs inside GuardDb on the list's connection; the buttons, the
    // menu entries and the double-click all use it.
    auto guarded = [this](auto fn) { return [this, fn] { GuardDb(s_.dm.connection(), [&] { fn(); }); }; };
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *mnEdit = popup->addAction(editCaption, this, guarded([this] { editCurrent(); }));
    mnEdit->setObjectName(QStringLiteral("mnEdit"));
    mnFiltrer_ = popup->addAction(QStringLiteral("Filtrer"), this, guarded([this] { filter(); }));
    mnFiltrer_->setObjectName(QStringLiteral("mnFiltrer"));
    popup->addAction(QStringLiteral("Annuler le filtre"), this, guarded([this] { cancelFilter(); }))
        ->setObjectName(QStringLiteral("mnAnnulerFiltre"));
    mnImprimer_ = popup->addAction(QStringLiteral("&Imprimer"), this, guarded([this] { print(); }));
    mnImprimer_->setObjectName(QStringLiteral("mnImprimer"));
    popup->addAction(QStringLiteral("Client"), this, guarded([this] { showParty(); }))
        ->setObjectName(QStringLiteral("mnClient"));
    // The position arrives in viewport coordinates and is mapped to global coordinates for
    // QMenu::exec.
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &p) { popup->exec(grid_->viewport()->mapToGlobal(p)); });

    // the editor of tickets comes with its own work: until then, no edit and no printout
    btnEdit->setEnabled(canEdit());
    mnEdit->setEnabled(canEdit());
    btnImprimer->setEnabled(canPrint());
    connect(btnEdit, &QPushButton::clicked, this, guarded([this] { editCurrent(); }));
    connect(btnFiltrer, &QPushButton::clicked, this, guarded([this] { filter(); }));
    connect(btnImprimer, &QPushButton::clicked, this, guarded([this] { print(); }));
    connect(btnFermer, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid_, &QTableView::doubleClicked, this, guarded([this] {
                if (canEdit())
                    editCurrent();
            }));
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { GuardDb(s_.dm.connection(), [&] { clickTitle(column); }); });
    connect(edChercher_, &QLineEdit::textEdited, this,
            [this](const QString &t) { GuardDb(s_.dm.connection(), [&] { search(t); }); });

    // Widths are set after the first query so that the columns exist. For kind 'H', column 0 is
    // hidden and the widths shift one column right. Either way the first three visible columns get
    // 90, 90 and 240.
    GuardDb(s_.dm.connection(), [this] { requery(nullptr); });
    grid_->setColumnHidden(0, list_.kind().code == u'H');
    grid_->setColumnWidth(0, 90);
    grid_->setColumnWidth(list_.kind().code == u'H' ? 1 : 0, 90);
    grid_->setColumnWidth(list_.kind().code == u'H' ? 2 : 1, 90);
    grid_->setColumnWidth(list_.kind().code == u'H' ? 3 : 2, 240);
}

// Gives -1 when no row is current, which openEditor takes as "start empty".
qint64 DocumentListWindow::currentIdFact() const
{
    const QModelIndex i = grid_->currentIndex();
    return i.isValid() ? model_->idFact(i.row()) : -1;
}

QString DocumentListWindow::totalText() const
{
    return lTotal_->text();
}

// An index outside 0..2 gives an empty string rather than failing.
QString DocumentListWindow::statusText(int panel) const
{
    return panel >= 0 && panel < status_.size() ? status_[panel]->text() : QString();
}

// A negative row leaves the selection as it is. The current cell goes on the first visible column:
// 1 for kind 'H', 0 otherwise.
void DocumentListWindow::selectRow(int row)
{
    if (row >= 0)
        grid_->setCurrentIndex(model_->index(row, list_.kind().code == u'H' ? 1 : 0));
}

// With an empty list, Filtrer and the print entry are disabled. Printing also needs canPrint().
void DocumentListWindow::showTotals()
{
    lTotal_->clear();
    const DocumentList::Totals t = list_.totals();
    lTotal_->setText(QStringLiteral("Total : ") + t.total.format(2));
    mnFiltrer_->setEnabled(t.count != 0);
    mnImprimer_->setEnabled(t.count != 0 && canPrint());
    status_[1]->setText(list_.countText(t.count));
}

// A non-null query goes to the model's replace(); a null one makes the model open() afresh.
// Example: returnTo 57 when 57 is not loaded gives row -1, so row 0 is selected if there are rows,
// and nothing is selected otherwise.
void DocumentListWindow::requery(std::unique_ptr<ListQuery> old, qint64 returnTo)
{
    lTotal_->clear();
    if (old)
        model_->replace(std::move(old));
    else
        model_->open();
    const int row = returnTo >= 0 ? model_->rowOf(returnTo) : -1;
    // the first page at once: the view asks for more only as it scrolls
    if (model_->rows().rowCount() == 0 && model_->canFetchMore({}))
        model_->fetchMore({});
    // The row is chosen only after the first fetch, because before it an empty model has no row 0
    // to select.
    selectRow(row >= 0 ? row : (model_->rows().rowCount() > 0 ? 0 : -1));
    showTotals();
}

// Runs on every edit of the search box text.
void DocumentListWindow::search(const QString &text)
{
    // read-only while the server looks, then the focus comes back to the box
    edChercher_->setReadOnly(true);
    // The destructor gives back editing and focus on every way out of the function, including the
    // early return when nothing is found.
    struct Back {
        QLineEdit *e;
        ~Back()
        {
            e->setReadOnly(false);
            e->setFocus();
        }
    } back{edChercher_};
    // The typed text is trimmed first. A number whose row is not loaded in the model (rowOf -1)
    // leaves the selection unchanged.
    const auto id = list_.findNumber(text.trimmed());
    if (!id)
        return;
    const int row = model_->rowOf(*id);
    if (row >= 0) {
        selectRow(row);
        grid_->scrollTo(grid_->currentIndex());
    }
}

// id is passed by reference: openEditor may change it to the document the editor ended on. The
// list is reloaded only when the editor wrote something, and it then returns to that document.
void DocumentListWindow::editCurrent()
{
    if (!canEdit())
        return;
    qint64 id = currentIdFact();
    if (openEditor(id))
        requery(nullptr, id);
}

// The filter dialog starts from the current state. Cancelling it changes nothing and does not
// requery.
void DocumentListWindow::filter()
{
    TfrmFilterFact dlg(s_, list_.kind().code, list_.state(), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    requery(list_.applyFilter(dlg.state()));
}

void DocumentListWindow::cancelFilter()
{
    requery(list_.cancelFilter());
}

// Header sections are model columns, so the index maps straight onto kind().columns even when
// column 0 is hidden. list_.clickTitle returns null when there is nothing to reload.
void DocumentListWindow::clickTitle(int column)
{
    const auto &columns = list_.kind().columns;
    if (column < 0 || size_t(column) >= columns.size())
        return;
    if (auto old = list_.clickTitle(columns[size_t(column)].field))
        requery(std::move(old));
}

// Reads the party code from the current row's party column. Kind 'V' passes it as text to
// showCustomer; other kinds pass it to showSupplier as an int (QString::toInt gives 0 for
// non-digits). A callback that is not set does nothing.
void DocumentListWindow::showParty()
{
    const QModelIndex i = grid_->currentIndex();
    if (!i.isValid())
        return;
    const ListQuery &q = model_->rows().query();
    const QString code = q.text(i.row(), q.columnOf(list_.kind().partyColumn)).trimmed();
    if (list_.kind().code == u'V') {
        if (s_.showCustomer)
            s_.showCustomer(this, code);
    } else if (s_.showSupplier) {
        s_.showSupplier(this, code.toInt());
    }
}

// The flag stops a second F6, delivered while the picker's own event loop runs, from opening
// another picker. Return and Enter are consumed even when they open nothing, so QDialog never sees
// them.
void DocumentListWindow::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F6) {
        if (!calendarOpen_ && s_.pickDate) {
            calendarOpen_ = true;
            s_.pickDate(s_.clock.today(), this);
            calendarOpen_ = false;
        }
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (grid_->hasFocus() && canEdit())
            GuardDb(s_.dm.connection(), [this] { editCurrent(); });
        return;
    }
    QDialog::keyPressEvent(e); // Escape closes
}

// The saved placement is restored on the first show only; later shows keep the current geometry.
void DocumentListWindow::showEvent(QShowEvent *e)
{
    if (!placed_) {
        placed_ = true;
        RestoreFormPlacement(*this, s_.ini);
    }
    QDialog::showEvent(e);
    grid_->setFocus();
}

// The placement is saved only after it has been restored, so a dialog closed before it was ever
// shown leaves the stored placement alone.
void DocumentListWindow::done(int r)
{
    if (placed_)
        SaveFormPlacement(*this, s_.ini);
    QDialog::done(r);
}

// ---- tickets ------------------------------------------------------------------------------

TfrmListFact::TfrmListFact(DocumentServices &services, QWidget *parent)
    : DocumentListWindow(services, DocumentListKind::tickets(), InitialTicketListState(services.clock.today()), parent)
{
    // The initial list state comes from InitialTicketListState with the server clock's today().
    setObjectName(QStringLiteral("frmListFact"));
    setWindowTitle(QStringLiteral("Listing des Tickets"));
    build(QStringLiteral("Mise à jour Facture"));
}

// Returns false without opening anything when no ticket editor is provided. idFact stays
// unchanged, and the list does not reload.
bool TfrmListFact::openEditor(qint64 &idFact)
{
    return s_.editTicket && s_.editTicket(this, int(idFact));
}

bool TfrmListFact::canEdit() const
{
    return bool(s_.editTicket);
}

bool TfrmListFact::canPrint() const
{
    return bool(s_.shopIdentity);
}

// The shop name is read once and captured, so the render callback handed to the preview does not
// depend on shopIdentity again.
void TfrmListFact::print()
{
    if (!s_.shopIdentity)
        return;
    const QString shopName = s_.shopIdentity().shopName;
    TfrmPreview::Preview([this, shopName] { return RenderTicketList(list(), shopName); }, s_.ini, this);
}
