/*
 * A search dialog over a query, model, look-proxy and grid chain. Each change of the text or the
 * mode runs search(), which rebuilds the statement only when its comparisons change and otherwise
 * just resets parameters before reopening. Keys from the search box, the quantity edit and the
 * grid are filtered into handleKey, which moves focus, the current row or the quantity, or sends.
 * send() looks up the code for the current row and hands it with the quantity to the counter
 * callback. opened_ keeps searches off until the first show, and closing_ makes done() save
 * settings and layout only once.
 */
#include "catalogue/find_art.h"

#include "catalogue/config_fact_grid.h"
#include "catalogue/get_fields.h"
#include "db/dm.h"
#include "db/guard.h"
#include "global/messages.h"
#include "global/money_edit.h"
#include "global/regional.h"
#include "global/window_helpers.h"
#include "platform/external_programs.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The six columns of every statement built here, in grid column order; columnOf, fieldsOf,
// showCurrent and send find ID_ART, CODE_B and DESIG by these field names.
std::vector<ListColumn> resultColumns()
{
    return {{QStringLiteral("ID_ART"), QStringLiteral("Code"), ListFormat::Integer},
            {QStringLiteral("CODE_B"), QStringLiteral("Code à barre"), ListFormat::Text},
            {QStringLiteral("DESIG"), QStringLiteral("Désignation"), ListFormat::Text},
            {QStringLiteral("P_VENTE"), QStringLiteral("Px vente "), ListFormat::Amount, 2},
            {QStringLiteral("REF"), QStringLiteral("Référence"), ListFormat::Text},
            {QStringLiteral("QT_ST"), QStringLiteral("Qté Stock"), ListFormat::Amount, 2}};
}

// Field names in the same order as the columns, so GridLook can map a field to its grid column.
QStringList fieldsOf(const std::vector<ListColumn> &columns)
{
    QStringList out;
    for (const ListColumn &c : columns)
        out << c.field;
    return out;
}

// Default and step of the quantity; changeQuantity never lowers a quantity of 1 or less.
const Money kOne = Money::fromUnits(1);

} // namespace

// layouts_ may use s_ in its initialiser because s_ is declared before it in the class, so it is
// already bound.
TfrmFindArt::TfrmFindArt(CatalogueServices &services, SendToCounter sendToCounter, QWidget *parent)
    : QDialog(parent), s_(services), send_(std::move(sendToCounter)), layouts_(s_.dm, s_.userName(), kSearchGridName)
{
    setObjectName(QStringLiteral("frmFindArt"));
    setWindowTitle(QStringLiteral("Recherche article"));
    resize(760, 520);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 0);

    pnlSearch_ = new QWidget(this);
    pnlSearch_->setObjectName(QStringLiteral("pnlSearch"));
    auto *top = new QGridLayout(pnlSearch_);
    top->setContentsMargins(0, 0, 0, 0);
    edSearch_ = new QLineEdit(pnlSearch_);
    edSearch_->setObjectName(QStringLiteral("edSearch"));
    QFont big = edSearch_->font();
    big.setPointSize(big.pointSize() + 4);
    edSearch_->setFont(big);
    top->addWidget(edSearch_, 0, 0, 1, 3);
    rbBegin_ = new QRadioButton(QStringLiteral("&Commençant par ce mot (F5)"), pnlSearch_);
    rbBegin_->setObjectName(QStringLiteral("rbBegin"));
    rbHaving_ = new QRadioButton(QStringLiteral("Con&tenant ce mot (F6)"), pnlSearch_);
    rbHaving_->setObjectName(QStringLiteral("rbHaving"));
    rbEnding_ = new QRadioButton(QStringLiteral("&Finissant par (F7)"), pnlSearch_);
    rbEnding_->setObjectName(QStringLiteral("rbEnding"));
    // The group makes the three modes exclusive; with no focus, keys stay with the search box,
    // quantity or grid, whose filter handles F5 to F7.
    auto *modes = new QButtonGroup(this);
    for (QRadioButton *rb : {rbBegin_, rbHaving_, rbEnding_}) {
        modes->addButton(rb);
        rb->setFocusPolicy(Qt::NoFocus);
    }
    top->addWidget(rbBegin_, 1, 0);
    top->addWidget(rbHaving_, 1, 1);
    top->addWidget(rbEnding_, 1, 2);
    root->addWidget(pnlSearch_);

    lDesig_ = new QLabel(this);
    lDesig_->setObjectName(QStringLiteral("lDesig"));
    QFont desigFont = lDesig_->font();
    desigFont.setPointSize(desigFont.pointSize() + 6);
    desigFont.setBold(true);
    lDesig_->setFont(desigFont);
    lDesig_->setMinimumHeight(32);
    root->addWidget(lDesig_);

    grdArt_V_ = new QTableView(this);
    grdArt_V_->setObjectName(QStringLiteral("grdArt_V"));
    grdArt_V_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdArt_V_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdArt_V_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdArt_V_->verticalHeader()->hide();
    grdArt_V_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdArt_V_->setWordWrap(false);
    grdArt_V_->horizontalHeader()->setSectionsMovable(false);
    grdArt_V_->setContextMenuPolicy(Qt::CustomContextMenu);
    // the grid knows its columns before the first search
    query_ =
        std::make_unique<ListQuery>(s_.dm.connection(), ArticleSearch(SearchMode::BeginsWith, {}).select(),
                                    resultColumns(), std::vector<ListSortKey>{}, QStringList{QStringLiteral("ID_ART")});
    // The view only ever sees proxy_; search() swaps the proxy's source model, so the header and
    // its columns stay put.
    model_ = std::make_unique<ListModel>(*query_);
    proxy_.setSourceModel(model_.get());
    grdArt_V_->setModel(&proxy_);
    look_ = std::make_unique<GridLook>(*grdArt_V_, proxy_, fieldsOf(resultColumns()));
    // the look of a grid no layout shaped yet: what the default layout stores at first use
    const auto columns = resultColumns();
    // One width per entry of resultColumns, read by index c, so this array needs at least as many
    // entries as there are columns.
    const int widths[] = {60, 130, 250, 90, 110, 80};
    for (int c = 0; c < int(columns.size()); ++c) {
        ColumnLookModel::Look l;
        l.title = columns[size_t(c)].title;
        l.font = grdArt_V_->font();
        l.fontColor = grdArt_V_->palette().color(QPalette::Text);
        l.background = grdArt_V_->palette().color(QPalette::Base);
        // Text columns align left and the others right: ID_ART (Integer) and P_VENTE (Amount) are
        // right-aligned, DESIG left-aligned.
        l.alignment =
            (columns[size_t(c)].format == ListFormat::Text ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
        proxy_.setLook(c, l);
        grdArt_V_->setColumnWidth(c, widths[c]);
    }
    root->addWidget(grdArt_V_, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Quantité : "), this));
    edQte_ = new MoneyEdit(this, 4);
    edQte_->setObjectName(QStringLiteral("edQte"));
    edQte_->setMaxLength(10);
    edQte_->setValue(kOne);
    edQte_->setMaximumWidth(120);
    bottom->addWidget(edQte_);
    auto *up = new QToolButton(this);
    up->setObjectName(QStringLiteral("btnQteUp"));
    up->setArrowType(Qt::UpArrow);
    auto *down = new QToolButton(this);
    down->setObjectName(QStringLiteral("btnQteDown"));
    down->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {up, down}) {
        b->setFocusPolicy(Qt::NoFocus);
        bottom->addWidget(b);
    }
    bottom->addStretch();
    auto *btnClavier = new QPushButton(QStringLiteral("Clavier"), this);
    btnClavier->setObjectName(QStringLiteral("btnClavier"));
    btnClavier->setFocusPolicy(Qt::NoFocus);
    bottom->addWidget(btnClavier);
    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setFocusPolicy(Qt::NoFocus);
    btnOK_->setAutoDefault(false);
    btnOK_->setEnabled(false);
    bottom->addWidget(btnOK_);
    root->addLayout(bottom);

    auto *bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    // Panel 0 gets the year, 1 the date, 2 the version and 3 the result count; only the last one
    // stretches.
    for (int i = 0; i < 4; ++i) {
        auto *l = new QLabel(bar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        bar->addWidget(l, i == 3 ? 1 : 0);
        status_ << l;
    }
    root->addWidget(bar);

    // Not in a layout: send() places it over the middle of the dialog while a pick is sent.
    lEnvoi_ = new QLabel(QStringLiteral("Envoi en cours ..."), this);
    lEnvoi_->setObjectName(QStringLiteral("lEnvoi"));
    lEnvoi_->setAlignment(Qt::AlignCenter);
    lEnvoi_->setStyleSheet(QStringLiteral("background: #ffffe1; border: 2px solid #1f4e79; font-size: 16pt;"));
    lEnvoi_->hide();

    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    popup->addAction(QStringLiteral("Configurer la grille"), this,
                     [this] { GuardDb(s_.dm.connection(), [this] { configureGrid(); }); });
    popup->addAction(QStringLiteral("Afficher la grille par défaut"), this,
                     [this] { GuardDb(s_.dm.connection(), [this] { showDefaultLayout(); }); });
    popup->addAction(QStringLiteral("Choisir les colonnes à afficher"), this,
                     [this] { GuardDb(s_.dm.connection(), [this] { chooseColumns(); }); });
    popup->addSeparator();
    popup->addAction(QStringLiteral("Fermer"), this, &QDialog::reject);
    connect(grdArt_V_, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &p) { popup->exec(grdArt_V_->viewport()->mapToGlobal(p)); });

    // each change of the text reads at once: what the grid shows is always the text's result
    connect(edSearch_, &QLineEdit::textChanged, this, [this] {
        // Until showEvent ends, text changes (including its clear()) run no search.
        if (opened_)
            GuardDb(s_.dm.connection(), [this] { search(); });
    });
    for (QRadioButton *rb : {rbBegin_, rbHaving_, rbEnding_})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            // toggled fires for the button being unchecked as well; on keeps it to one search per
            // mode change.
            if (on && opened_) {
                GuardDb(s_.dm.connection(), [this] { search(); });
                edSearch_->setFocus();
            }
        });
    connect(up, &QToolButton::clicked, this, [this] { changeQuantity(1); });
    connect(down, &QToolButton::clicked, this, [this] { changeQuantity(-1); });
    connect(btnClavier, &QPushButton::clicked, this,
            [this] { StartOnScreenKeyboard(s_.programFolder, s_.settings.oskProgram); });
    connect(btnOK_, &QPushButton::clicked, this, [this] { send(); });
    connect(grdArt_V_, &QTableView::doubleClicked, this, [this] {
        // OK is enabled only when the last search gave rows.
        if (btnOK_->isEnabled())
            send();
    });
    connect(grdArt_V_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showCurrent(); });
    // A model reset can leave the current index invalid, so the label is refreshed here too.
    connect(&proxy_, &QAbstractItemModel::modelReset, this, [this] { showCurrent(); });

    // Key presses on these three widgets reach handleKey before the widget itself; for example, Up
    // in the search box moves the grid's row.
    for (QWidget *w :
         {static_cast<QWidget *>(edSearch_), static_cast<QWidget *>(edQte_), static_cast<QWidget *>(grdArt_V_)})
        w->installEventFilter(this);
}

TfrmFindArt::~TfrmFindArt()
{
    // Members such as proxy_ and model_ are destroyed before the base QDialog deletes the child
    // view, so the view is detached first.
    grdArt_V_->setModel(nullptr);
}

QString TfrmFindArt::statusText(int panel) const
{
    // A panel outside 0 to 3 yields an empty string.
    return panel >= 0 && panel < status_.size() ? status_[panel]->text() : QString();
}

SearchMode TfrmFindArt::mode() const
{
    return SearchModeOf(rbBegin_->isChecked(), rbHaving_->isChecked(), rbEnding_->isChecked());
}

void TfrmFindArt::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // showEvent runs on each show; the setup below is done only on the first.
    if (opened_)
        return;
    status_[0]->setText(QString::number(s_.year()));
    status_[1]->setText(FormatDate(s_.clock.today()));
    status_[2]->setText(s_.programVersion);
    RestoreFormPlacement(*this, s_.ini);
    GuardDb(s_.dm.connection(), [this] {
        // With no stored layout, showDefaultLayout stores the default and then applies it.
        if (layouts_.hasLayout())
            applyStoredLayout();
        else
            showDefaultLayout();
    });
    // set in this order, as the three flags were saved
    rbBegin_->setChecked(s_.settings.faBegin);
    rbHaving_->setChecked(s_.settings.faHaving);
    rbEnding_->setChecked(s_.settings.faEnding);
    // Cleared while opened_ is still false, so no search runs; the saved faSearch text is not put
    // back.
    edSearch_->clear();
    opened_ = true;
    edSearch_->setFocus();
}

void TfrmFindArt::search()
{
    const ArticleSearch s(mode(), edSearch_->text());
    // When ArticleSearch reports itself empty, the grid keeps the previous rows, count and OK
    // state.
    if (s.isEmpty())
        return; // the previous result stays
    // The statement is rebuilt only when its select text differs from the last one built; typing
    // within the same mode only changes parameters.
    if (s.select() != select_) {
        // another set of comparisons: another statement. The grid goes from the
        // old model straight to the new one (same columns), so that its layout
        // (shown columns, order, widths) stays.
        auto query = std::make_unique<ListQuery>(
            s_.dm.connection(), s.select(), resultColumns(),
            std::vector<ListSortKey>{{QStringLiteral("designation"), ArticleSearch::orderBy()}},
            QStringList{QStringLiteral("ID_ART")});
        auto model = std::make_unique<ListModel>(*query);
        // Rows come in batches of 100; fetchMore loads the next one.
        model->setBatchSize(100);
        // Order matters: the proxy moves to the new model before the old one is freed, and model_
        // is replaced before query_ because the old model was built on the old query.
        proxy_.setSourceModel(model.get());
        model_ = std::move(model);
        query_ = std::move(query);
        select_ = s.select();
    }
    // Parameters are set on every run, whether or not the statement changed.
    for (const fb::Param &p : s.params())
        query_->setParameter(p.name, p.value);
    try {
        model_->open();
        // At most one further batch is fetched here; moveRow fetches more as the cursor passes the
        // end. count_ comes from totals, so it can exceed the loaded rows.
        if (model_->canFetchMore({}))
            model_->fetchMore({});
        count_ = query_->totals({}).count;
    } catch (...) {
        // no result of an older text may stay on screen
        count_ = 0;
        // Every shown caller wraps search in GuardDb, which gets the rethrown error.
        status_[3]->setText(QStringLiteral("0"));
        btnOK_->setEnabled(false);
        throw;
    }
    status_[3]->setText(QString::number(count_));
    btnOK_->setEnabled(model_->rowCount() > 0);
    if (model_->rowCount() > 0)
        grdArt_V_->setCurrentIndex(proxy_.index(0, grdArt_V_->horizontalHeader()->logicalIndex(0)));
    showCurrent();
    // While done() runs, focus is left alone.
    if (!closing_)
        edSearch_->setFocus();
}

void TfrmFindArt::showCurrent()
{
    const QModelIndex cur = grdArt_V_->currentIndex();
    const int desig = query_->columnOf(QStringLiteral("DESIG"));
    // After a model swap the current row can lie past the loaded rows, so it is checked before
    // reading.
    lDesig_->setText(cur.isValid() && cur.row() < rowCount() ? query_->text(cur.row(), desig) : QString());
}

void TfrmFindArt::selectMode(SearchMode m)
{
    // Any mode other than BeginsWith or Contains maps to rbEnding_.
    QRadioButton *rb = m == SearchMode::BeginsWith ? rbBegin_ : m == SearchMode::Contains ? rbHaving_ : rbEnding_;
    // setChecked on an already checked button emits no toggled, so the search is rerun directly.
    if (rb->isChecked()) {
        GuardDb(s_.dm.connection(), [this] { search(); });
        return;
    }
    rb->setChecked(true); // reruns the search
}

void TfrmFindArt::changeQuantity(int delta)
{
    // An unreadable quantity counts as 1; minus lowers only above 1, so 3 becomes 2 and 1 stays 1.
    const Money q = edQte_->valueOr(kOne);
    if (delta < 0 && !(q > kOne))
        return;
    edQte_->setValue(delta < 0 ? q - kOne : q + kOne);
}

void TfrmFindArt::moveRow(int delta)
{
    if (model_->rowCount() == 0)
        return;
    const QModelIndex cur = grdArt_V_->currentIndex();
    // With no current row, the first row is taken whatever the delta. With 100 rows loaded, Down
    // on row 99 asks for row 100, which fetches the next batch if there is one; otherwise the
    // clamp keeps row 99.
    int row = cur.isValid() ? cur.row() + delta : 0;
    if (row >= model_->rowCount() && model_->canFetchMore({}))
        model_->fetchMore({});
    row = std::clamp(row, 0, model_->rowCount() - 1);
    grdArt_V_->setCurrentIndex(proxy_.index(row, cur.isValid() ? cur.column() : 0));
    grdArt_V_->setFocus();
}

void TfrmFindArt::send()
{
    const QModelIndex cur = grdArt_V_->currentIndex();
    // The current index can be stale after a model swap.
    if (!cur.isValid() || cur.row() >= rowCount())
        return;
    const auto quantity = edQte_->value();
    if (!quantity) {
        ShowInformation(QStringLiteral("La quantité est incorrecte !"));
        edQte_->setFocus();
        return;
    }
    const int idArt = int(query_->integer(cur.row(), query_->columnOf(QStringLiteral("ID_ART"))));
    const QString codeB = query_->text(cur.row(), query_->columnOf(QStringLiteral("CODE_B")));
    std::optional<QString> code;
    // A failed lookup or no code sends nothing and leaves the dialog as it is.
    if (!GuardDb(s_.dm.connection(), [&] { code = CodeToSend(s_.dm, idArt, codeB); }) || !code)
        return;

    pnlSearch_->setEnabled(false);
    lEnvoi_->setGeometry(width() / 2 - 150, height() / 2 - 30, 300, 60);
    lEnvoi_->show();
    lEnvoi_->raise();
    // Painted at once, because send_ runs before control returns to the event loop.
    lEnvoi_->repaint();
    // Runs on any exit after this point, so the banner always goes and the quantity is back to 1
    // for the next pick.
    const auto cleanup = qScopeGuard([this] {
        QThread::msleep(10);
        lEnvoi_->hide();
        pnlSearch_->setEnabled(true);
        edQte_->setValue(kOne);
        grdArt_V_->setFocus();
    });
    // An empty callback leaves only the banner and the reset.
    if (send_)
        GuardDb(s_.dm.connection(), [&] { send_(*code, *quantity); });
}

// ---- keys ---------------------------------------------------------------------------------

bool TfrmFindArt::handleKey(QKeyEvent *e, QObject *from)
{
    // Only the numeric keypad's + and − change the quantity; the others pass through to be typed.
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In the search box: no result swallows Enter, one result goes to the quantity, several go
        // to the grid's first row. count_ is the total, rowCount the loaded rows.
        if (from == edSearch_) {
            if (count_ == 0 || model_->rowCount() == 0)
                return true;
            if (count_ == 1) {
                edQte_->setValue(kOne);
                edQte_->setFocus();
                edQte_->selectAll();
            } else {
                grdArt_V_->setCurrentIndex(proxy_.index(0, grdArt_V_->horizontalHeader()->logicalIndex(0)));
                grdArt_V_->setFocus();
            }
        } else if (from == edQte_) {
            send();
        } else {
            edQte_->setValue(kOne);
            edQte_->setFocus();
            edQte_->selectAll();
        }
        return true;
    case Qt::Key_Escape:
        // Escape in the search box closes through reject, which reaches done(); elsewhere it
        // returns to the search box.
        if (from == edSearch_) {
            reject();
        } else {
            edSearch_->setFocus();
            edSearch_->selectAll();
        }
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Works from any watched widget, including the search box and the quantity.
        moveRow(e->key() == Qt::Key_Up ? -1 : 1);
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if (!keypad)
            return false;
        changeQuantity(e->key() == Qt::Key_Plus ? 1 : -1);
        return true;
    case Qt::Key_F5:
        selectMode(SearchMode::BeginsWith);
        return true;
    case Qt::Key_F6:
        selectMode(SearchMode::Contains);
        return true;
    case Qt::Key_F7:
        selectMode(SearchMode::EndsWith);
        return true;
    default:
        // Unhandled keys go on to the widget or the dialog.
        return false;
    }
}

bool TfrmFindArt::eventFilter(QObject *watched, QEvent *event)
{
    // A handled key is consumed and never reaches the watched widget.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event), watched))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TfrmFindArt::keyPressEvent(QKeyEvent *e)
{
    // from is the dialog, so Enter takes the last branch of handleKey.
    if (!handleKey(e, this))
        QDialog::keyPressEvent(e);
}

// ---- layouts ------------------------------------------------------------------------------

void TfrmFindArt::applyStoredLayout()
{
    const auto rows = layouts_.load();
    // An empty load leaves working_ and the grid's look unchanged.
    if (!rows.empty())
        working_ = look_->apply(rows);
    fitWidths();
}

void TfrmFindArt::showDefaultLayout()
{
    working_ = DefaultSearchLayout();
    // The default is stored first and then applied from the store, so the grid shows exactly what
    // was stored; a failed store changes nothing.
    if (!layouts_.store(look_->rowsFor(working_)))
        return;
    applyStoredLayout();
}

void TfrmFindArt::chooseColumns()
{
    // On OK the dialog has stored the rows and replaced working_ through its reference, so the
    // layout is read back from the store.
    TfrmGet_Fields dlg(*look_, working_, layouts_, this);
    if (dlg.exec() == QDialog::Accepted)
        applyStoredLayout();
}

void TfrmFindArt::configureGrid()
{
    // This dialog changes the grid directly and its result is ignored; widths may have changed, so
    // DESIG is refitted.
    TfrmConfig_Fact_Grid dlg(*look_, working_, s_.ini, this);
    dlg.exec();
    fitWidths();
}

void TfrmFindArt::fitWidths()
{
    const int desig = look_->columnOf(QStringLiteral("DESIG"));
    // The designation column takes whatever width the shown columns leave: with a width of 760 and
    // the other default widths 60+130+90+110+80 = 470, it gets 760 − 470 − 55 = 235, and never
    // less than 100.
    if (desig < 0 || grdArt_V_->isColumnHidden(desig))
        return;
    int others = 0;
    for (int c = 0; c < int(look_->fields().size()); ++c)
        if (c != desig && !grdArt_V_->isColumnHidden(c))
            others += grdArt_V_->columnWidth(c);
    grdArt_V_->setColumnWidth(desig, std::max(100, width() - others - 55));
}

void TfrmFindArt::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    fitWidths();
}

void TfrmFindArt::done(int r)
{
    // done() can be reached more than once; the save runs only on the first call.
    if (!closing_) {
        closing_ = true;
        s_.settings.faSearch = edSearch_->text();
        s_.settings.faBegin = rbBegin_->isChecked();
        s_.settings.faHaving = rbHaving_->isChecked();
        s_.settings.faEnding = rbEnding_->isChecked();
        // Written before SaveFormPlacement so that they land in its save.
        s_.ini.writeString(kParamSection, QStringLiteral("FA_SEARCH"), s_.settings.faSearch);
        s_.ini.writeBool(kParamSection, QStringLiteral("FA_BEGIN"), s_.settings.faBegin);
        s_.ini.writeBool(kParamSection, QStringLiteral("FA_HAVING"), s_.settings.faHaving);
        s_.ini.writeBool(kParamSection, QStringLiteral("FA_ENDING"), s_.settings.faEnding);
        SaveFormPlacement(*this, s_.ini); // saves the file as well
        // Before the first show, no layout was applied, so none is stored.
        if (opened_)
            GuardDb(s_.dm.connection(), [this] { layouts_.store(look_->current()); });
        query_->close();
    }
    QDialog::done(r);
}
