/*
 * Runs the list window of customers or suppliers. It is a grid over query_, which runs the kind's
 * listSelect, filtered by what the user types on the grid. Buttons and a context menu open the
 * record form, delete through records_, or print the listing. Commands from buttons, menu entries,
 * Enter, Backspace, typing and double-clicks run inside GuardDb on the shared connection.
 * showEvent opens the list once. After that, filtering, editing and deleting all end in reopen,
 * which refreshes the model, puts the cursor back, and updates the count and buttons. In selection
 * mode, OK, Enter or a double-click stores the current party in choice_ and accepts.
 */
#include "parties/party_list_window.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/colors.h"
#include "global/settings.h"
#include "global/window_helpers.h"
#include "parties/party_form_window.h"
#include "parties/party_listing.h"
#include "parties/type_ahead.h"
#include "platform/server_clock.h"
#include "report/preview.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The panels hold, in order: the user id, the year, the row count, the "Filtre ..." flag, and the
// filter text.
constexpr int kPanels = 5;

// The column order must match kIdColumn (0) and kNameColumn (1). The id column is titled with its
// own name because the grid hides it.
std::vector<ListColumn> listColumns(const PartyKind &kind)
{
    return {{kind.idColumn, kind.idColumn, ListFormat::Integer},
            {QStringLiteral("NOM"), QStringLiteral("Nom/Raison sociale"), ListFormat::Text},
            {QStringLiteral("ADR"), QStringLiteral("Adresse"), ListFormat::Text}};
}

constexpr int kIdColumn = 0;
constexpr int kNameColumn = 1;

} // namespace

QVariant PartyListModel::data(const QModelIndex &index, int role) const
{
    // even record numbers (rows 2, 4, ...) are shaded
    if (role == Qt::BackgroundRole && index.isValid() && index.row() % 2 == 1)
        return FromTColor(kListEvenRowColor);
    return ListModel::data(index, role);
}

// The list is filtered by :MOTIF from the start, and query_ is built on the kind's own SQL.
PartyListWindow::PartyListWindow(PartiesServices &services, const PartyKind &kind, QWidget *parent)
    : QDialog(parent), s_(services), kind_(kind), records_(services.dm, services.identity, kind),
      query_(services.dm.connection(), kind.listSelect, listColumns(kind),
             {{QStringLiteral("nom"), QStringLiteral("NOM")}}, {kind.idColumn})
{
    setObjectName(kind.listObjectName);
    setWindowTitle(kind.listCaption);
    // The model is made in the body, after query_ exists, because it is built on query_.
    model_ = std::make_unique<PartyListModel>(query_);
    buildUi();
    resize(720, 520);
}

PartyListWindow::~PartyListWindow()
{
    // grid_ is a child widget, deleted later by the QDialog base destructor. model_ dies earlier,
    // with the members, so the grid must drop it first.
    grid_->setModel(nullptr); // the model goes before the grid
}

void PartyListWindow::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);

    auto *bar = new QHBoxLayout;
    btnMenu_ =
        ToolButton(this, QStringLiteral("btnMenu"), QStringLiteral("&Menu..."), QStyle::SP_FileDialogDetailedView);
    btnOK_ = ToolButton(this, QStringLiteral("btnOK"), QStringLiteral("OK"), QStyle::SP_DialogOkButton);
    btnAjouterModifier_ = ToolButton(this, QStringLiteral("btnAjouterModifier"), QStringLiteral("Ajouter/Modifier"),
                                     QStyle::SP_FileDialogContentsView);
    btnSupprimer_ = ToolButton(this, QStringLiteral("btnSupprimer"), QStringLiteral("Supprimer l'enregistrement"),
                               QStyle::SP_TrashIcon);
    btnImprimer_ =
        ToolButton(this, QStringLiteral("btnImprimer"), QStringLiteral("Imprimer le listing"), QStyle::SP_FileIcon);
    btnFermer_ = ToolButton(this, QStringLiteral("btnFermer"), QStringLiteral("Fermer"), QStyle::SP_DialogCloseButton);
    for (QPushButton *b : {btnMenu_, btnAjouterModifier_, btnSupprimer_, btnImprimer_})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(btnOK_);
    bar->addWidget(btnFermer_);
    root->addLayout(bar);
    // OK appears only through setSelectionMode(true).
    btnOK_->setVisible(false);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grdListe"));
    grid_->setModel(model_.get());
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setTabKeyNavigation(false);
    // The hidden number is still read from query_ by currentId and btnOKClick.
    grid_->setColumnHidden(kIdColumn, true);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(kNameColumn, 320);
    QPalette pal = grid_->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, FromTColor(kListSelectionColor));
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    grid_->setPalette(pal);
    // The filter sees the grid's key presses before the grid does. This lets typing feed the
    // filter instead of the grid's own search.
    grid_->installEventFilter(this);
    root->addWidget(grid_, 1);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    // Only the last panel, the filter text, takes stretch factor 1 and grows with the window.
    const int widths[kPanels] = {120, 60, 140, 70, 200};
    for (int i = 0; i < kPanels; ++i) {
        auto *l = new QLabel(status);
        l->setObjectName(QStringLiteral("stPanel%1").arg(i));
        l->setMinimumWidth(widths[i]);
        l->setFrameShape(QFrame::StyledPanel);
        status->addWidget(l, i == kPanels - 1 ? 1 : 0);
        panels_ << l;
    }
    root->addWidget(status);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("PopupMenu1"));
    // Each menu command runs inside GuardDb. updateButtons finds mnSupprimer and mnImprimer by
    // these object names, so the names here and there must stay in step.
    auto action = [this](const QString &name, const QString &caption, auto slot) {
        QAction *a = menu_->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, slot] { GuardDb(s_.dm.connection(), [&] { (this->*slot)(); }); });
        return a;
    };
    action(QStringLiteral("mnAjouterModifier"), QStringLiteral("Ajouter/Modifier"),
           &PartyListWindow::btnAjouterModifierClick);
    action(QStringLiteral("mnSupprimer"), QStringLiteral("Supprimer l'enregistrement"),
           &PartyListWindow::btnSupprimerClick);
    menu_->addSeparator();
    action(QStringLiteral("mnImprimer"), QStringLiteral("Imprimer le listing"), &PartyListWindow::btnImprimerClick);
    action(QStringLiteral("mnAnnulerFiltre"), QStringLiteral("Annuler le filtre"),
           &PartyListWindow::AnnulerFiltreClick);
    menu_->addSeparator();
    // takings by customer are not part of this program: the entry stays, inert
    QAction *ca = menu_->addAction(QStringLiteral("Chiffre d'affaire"));
    ca->setObjectName(QStringLiteral("mnChiffreAffaire"));
    ca->setEnabled(false);
    menu_->addSeparator();
    QAction *close = menu_->addAction(QStringLiteral("Fermer"));
    close->setObjectName(QStringLiteral("mnFermer"));
    connect(close, &QAction::triggered, this, &QDialog::reject);

    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { menu_->popup(grid_->viewport()->mapToGlobal(at)); });
    // The menu opens just below the button, at (0, height) in the button's coordinates.
    connect(btnMenu_, &QPushButton::clicked, this,
            [this] { menu_->popup(btnMenu_->mapToGlobal(QPoint(0, btnMenu_->height()))); });
    auto onClick = [this](QPushButton *b, void (PartyListWindow::*slot)()) {
        connect(b, &QPushButton::clicked, this,
                [this, slot] { GuardDb(s_.dm.connection(), [&] { (this->*slot)(); }); });
    };
    onClick(btnOK_, &PartyListWindow::btnOKClick);
    onClick(btnAjouterModifier_, &PartyListWindow::btnAjouterModifierClick);
    onClick(btnSupprimer_, &PartyListWindow::btnSupprimerClick);
    onClick(btnImprimer_, &PartyListWindow::btnImprimerClick);
    connect(btnFermer_, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click picks the party in selection mode; otherwise it opens the record form on it.
    connect(grid_, &QTableView::doubleClicked, this,
            [this] { GuardDb(s_.dm.connection(), [this] { selection_ ? btnOKClick() : editCurrent(); }); });
    // Every model reset re-evaluates the buttons, in addition to the explicit calls after reopen.
    connect(model_.get(), &QAbstractItemModel::modelReset, this, &PartyListWindow::updateButtons);
}

void PartyListWindow::setSelectionMode(bool on)
{
    selection_ = on;
    btnOK_->setVisible(on);
}

QString PartyListWindow::statusText(int panel) const
{
    // An out-of-range panel gives an empty string.
    return panel >= 0 && panel < panels_.size() ? panels_[panel]->text() : QString();
}

QAction *PartyListWindow::menuAction(const QString &name) const
{
    return menu_->findChild<QAction *>(name);
}

int PartyListWindow::currentRow() const
{
    const int row = grid_->currentIndex().row();
    // An invalid index gives row -1. A row left beyond rowCount by a reload also gives -1.
    return row >= 0 && row < model_->rowCount() ? row : -1;
}

int PartyListWindow::currentId() const
{
    const int row = currentRow();
    return row < 0 ? -1 : int(query_.integer(row, kIdColumn));
}

void PartyListWindow::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // showEvent fires on every show. The list is placed and opened only the first time.
    if (opened_)
        return;
    opened_ = true;
    RestoreFormPlacement(*this, s_.ini);
    grid_->setFocus();
    GuardDb(s_.dm.connection(), [this] { openList(); });
    // This runs outside the guard, so the buttons follow the model even when openList fails.
    updateButtons();
}

void PartyListWindow::openList()
{
    records_.readWriteRight();
    panels_[0]->setText(s_.settings.userId);
    panels_[1]->setText(QString::number(s_.clock.today().year()));
    filter_.clear();
    panels_[3]->clear();
    panels_[4]->clear();
    // An empty fb::Value is bound here, as applyFilter does for a null pattern, so the list starts
    // unfiltered.
    query_.setParameter(QStringLiteral("MOTIF"), fb::Value());
    model_->open();
    // A supplier list ignores presetId_. A customer list falls back to row 0 when the preset party
    // is not in the list.
    if (!(kind_.presetPosition && presetId_ >= 0 && goToId(presetId_)))
        goToRow(0);
    showCount();
}

void PartyListWindow::showCount()
{
    // For example, this shows "12 Client(s)".
    panels_[2]->setText(QString::number(query_.totals({}).count) + kind_.countSuffix);
}

void PartyListWindow::updateButtons()
{
    // Ajouter/Modifier stays enabled on an empty list; with no row it opens the form with id -1.
    const bool any = model_->rowCount() > 0;
    btnSupprimer_->setEnabled(any);
    btnImprimer_->setEnabled(any);
    menuAction(QStringLiteral("mnSupprimer"))->setEnabled(any);
    menuAction(QStringLiteral("mnImprimer"))->setEnabled(any);
}

bool PartyListWindow::goToId(int id)
{
    const int row = FindRowByKey(*model_, kIdColumn, id);
    if (row < 0)
        return false;
    goToRow(row);
    return true;
}

void PartyListWindow::goToRow(int row)
{
    GoToRow(*grid_, *model_, row, kNameColumn);
}

void PartyListWindow::reopen(int row, int id)
{
    // The cursor goes to the row that refresh returns only if that row still holds the same
    // number. Otherwise it stays at the old index, or 0 if that index was -1. After a deletion the
    // id is -1, so the cursor lands on whatever party now sits at the deleted party's index.
    const int found = model_->refresh(row);
    if (found >= 0 && query_.integer(found, kIdColumn) == id)
        goToRow(found);
    else
        goToRow(std::max(row, 0));
    showCount();
    updateButtons();
}

void PartyListWindow::applyFilter()
{
    // Panel 3 shows "Filtre ..." only while a filter is set.
    panels_[3]->setText(filter_.isEmpty() ? QString() : QStringLiteral("Filtre ..."));
    panels_[4]->setText(filter_);
    const QString pattern = TypeAheadPattern(filter_);
    // A null pattern binds NULL, which lets every row through.
    query_.setParameter(QStringLiteral("MOTIF"), pattern.isNull() ? fb::Value() : fb::Value(pattern));
    const int row = currentRow();
    // The number is read before reopen, because the reload changes what the row holds.
    reopen(row, row < 0 ? -1 : currentId());
}

void PartyListWindow::setFilter(const QString &text)
{
    // An unchanged text does not reload. For example, "Annuler le filtre" does nothing when no
    // filter is set.
    if (text == filter_)
        return;
    filter_ = text;
    applyFilter();
}

void PartyListWindow::typeAhead(const QString &text)
{
    QString added;
    // Characters that TypeAheadAccepts refuses are dropped. If none is left, the key is swallowed
    // without touching the filter.
    for (const QChar c : text)
        if (TypeAheadAccepts(c))
            added += c;
    // no name is longer than its column: a longer filter would match nothing
    const int longest = kind_.field(QStringLiteral("NOM"))->maxLength;
    if (added.isEmpty() || filter_.size() >= longest)
        return;
    // The result is clipped to the column's length. With a supplier NOM of 60, a 59-character
    // filter plus "ab" keeps only the "a".
    setFilter((filter_ + added).left(longest));
}

void PartyListWindow::backspace()
{
    if (!filter_.isEmpty())
        setFilter(filter_.chopped(1));
}

void PartyListWindow::AnnulerFiltreClick()
{
    setFilter({});
}

void PartyListWindow::escape()
{
    // The first Escape clears a filter, and a second one closes the window.
    if (filter_.isEmpty()) {
        reject();
        return;
    }
    GuardDb(s_.dm.connection(), [this] { AnnulerFiltreClick(); });
}

void PartyListWindow::btnOKClick()
{
    const int row = currentRow();
    // With no current row, choice_ is cleared and the dialog rejects, so a caller sees no choice.
    if (row >= 0)
        choice_ = PartyChoice{int(query_.integer(row, kIdColumn)), query_.text(row, kNameColumn)};
    else
        choice_.reset();
    if (choice_)
        accept();
    else
        reject();
}

void PartyListWindow::editCurrent()
{
    const int row = currentRow();
    const int id = currentId();
    {
        std::unique_ptr<PartyFormWindow> form = makeForm();
        form->setCurrentId(id);
        form->exec();
    }
    reopen(row, id);
}

void PartyListWindow::btnAjouterModifierClick()
{
    editCurrent();
}

void PartyListWindow::btnSupprimerClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const int id = currentId();
    // The list is reloaded only on Deleted. Any other result leaves the grid as it was.
    if (records_.remove(id, PartyRecords::From::List) == PartyRecords::DeleteResult::Deleted)
        reopen(row, -1);
}

void PartyListWindow::btnImprimerClick()
{
    if (model_->rowCount() == 0)
        return;
    // The listing covers the whole table through listingSql, not the filtered rows.
    showListing([this] { return RenderPartyListing(s_.dm.connection(), kind_, s_.dm.shopName()); });
}

void PartyListWindow::showListing(const std::function<ReportDocument()> &generate)
{
    TfrmPreview::Preview(generate, s_.ini, this);
}

void PartyListWindow::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        escape();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool PartyListWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the grid are handled here. Everything else goes on to QDialog.
    if (watched != grid_ || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    switch (k->key()) {
    case Qt::Key_Escape:
        escape();
        return true;
    case Qt::Key_Backspace:
        GuardDb(s_.dm.connection(), [this] { backspace(); });
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        GuardDb(s_.dm.connection(), [this] { selection_ ? btnOKClick() : editCurrent(); });
        return true;
    default:
        break;
    }
    // Printable keys feed the filter, or nothing: never the grid's own search.
    const QString text = k->text();
    // Shift is allowed so capitals reach the filter. Ctrl and Alt combinations fall through to the
    // grid.
    if (!text.isEmpty() && text.front().isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        GuardDb(s_.dm.connection(), [&] { typeAhead(text); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
