/*
 * Vendor list window: a read-only grid over kVendorListSql through query_ and VendorListModel,
 * with a toolbar, a popup menu and two status panels. The list's actions run inside GuardDb on the
 * data module's connection, and editing actions first consult records_.mayWrite. After an edit or
 * a log-off the query is refreshed and the cursor is put back on the same vendor when it is still
 * found there. Every model reset recomputes which buttons and menu items are enabled. The list is
 * opened on the first show, not in the constructor.
 */
#include "users/listvendor.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/messages.h"
#include "global/window_helpers.h"
#include "report/preview.h"
#include "users/vendor_listing.h"

#include <QAction>
#include <QColor>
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

// Column indices into the model. They follow the order of columns(), so both must change together.
enum Col { kId, kNom, kPrenom, kUserId, kBloque, kConnecte };

std::vector<ListColumn> columns()
{
    return {{QStringLiteral("ID_VENDOR"), QStringLiteral("ID_VENDOR"), ListFormat::Integer},
            {QStringLiteral("NOM"), QStringLiteral("Nom"), ListFormat::Text},
            {QStringLiteral("PRENOM"), QStringLiteral("Prénom"), ListFormat::Text},
            {QStringLiteral("USER_ID"), QStringLiteral("USER_ID"), ListFormat::Text},
            {QStringLiteral("IS_BLOQUED"), QStringLiteral("Bloqué"), ListFormat::Integer},
            {QStringLiteral("LOGGED_ON"), QStringLiteral("Connecté"), ListFormat::Integer}};
}

} // namespace

QVariant VendorListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return ListModel::data(index, role);
    if (role == Qt::BackgroundRole && index.row() % 2 == 1) // even record numbers
        return QColor(245, 245, 245);
    // The blocked and logged-on columns are centred and show Oui for the value 1 and Non for any
    // other value, such as 0 or 2.
    const bool flag = index.column() == kBloque || index.column() == kConnecte;
    if (role == Qt::TextAlignmentRole && flag)
        return int(Qt::AlignCenter);
    if (role == Qt::DisplayRole && flag)
        return query().integer(index.row(), index.column()) == 1 ? QStringLiteral("Oui") : QStringLiteral("Non");
    return ListModel::data(index, role);
}

TfrmListVendor::TfrmListVendor(VendorWindowServices services, int year, QWidget *parent)
    : QDialog(parent), s_(std::move(services)), year_(year), records_(s_.dm, s_.identity),
      query_(s_.dm.connection(), kVendorListSql, columns(), {{QStringLiteral("nom"), kVendorListOrder}},
             {QStringLiteral("ID_VENDOR")})
{
    setObjectName(QStringLiteral("frmListVendor"));
    setWindowTitle(QStringLiteral("Vendeurs"));
    model_ = std::make_unique<VendorListModel>(query_);
    // showListing is a replaceable hook. By default the vendor listing goes to the preview window,
    // with this dialog as parent.
    showListing = [this](const std::function<ReportDocument()> &generate) {
        TfrmPreview::Preview(generate, s_.ini, this);
    };
    buildUi();
    resize(620, 440);
}

TfrmListVendor::~TfrmListVendor()
{
    grid_->setModel(nullptr); // the model goes before the grid
}

void TfrmListVendor::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);
    auto *bar = new QHBoxLayout;
    btnMenu_ = ToolButton(this, QStringLiteral("btnMenu"), QStringLiteral("&Menu..."), QStyle::SP_FileDialogListView,
                          QStringLiteral("Menu"));
    btnDetails_ = ToolButton(this, QStringLiteral("btnDetails"), QStringLiteral("Détails"),
                             QStyle::SP_FileDialogContentsView, QStringLiteral("Détails des informations"));
    btnDelete_ = ToolButton(this, QStringLiteral("btnDelete"), QStringLiteral("Supprimer"), QStyle::SP_TrashIcon,
                            QStringLiteral("Supprimer l'enregistrement courant"));
    btnClose_ = ToolButton(this, QStringLiteral("btnClose"), QStringLiteral("Fermer"), QStyle::SP_DialogCloseButton,
                           QStringLiteral("Fermer"));
    bar->addWidget(btnMenu_);
    bar->addWidget(btnDetails_);
    bar->addWidget(btnDelete_);
    bar->addStretch();
    bar->addWidget(btnClose_);
    root->addLayout(bar);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grdVendor"));
    grid_->setModel(model_.get());
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The ID column stays in the model for currentId and goToId but is never shown.
    grid_->setColumnHidden(kId, true);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(kNom, 170);
    grid_->setColumnWidth(kPrenom, 150);
    QPalette pal = grid_->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, QColor(0, 0, 128)); // navy
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    grid_->setPalette(pal);
    root->addWidget(grid_, 1);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    // Panel 0 gets the user ID and panel 1 the year when the window is first shown.
    for (int i = 0; i < 2; ++i) {
        auto *l = new QLabel(status);
        l->setObjectName(QStringLiteral("stPanel%1").arg(i));
        l->setMinimumWidth(110);
        l->setFrameShape(QFrame::StyledPanel);
        status->addWidget(l, i);
        panels_ << l;
    }
    root->addWidget(status);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("PopupMenu1"));
    // Wraps a member slot so that it runs inside GuardDb on the connection. It is used for every
    // menu item and button that reaches the database.
    auto guarded = [this](void (TfrmListVendor::*slot)()) {
        return [this, slot] { GuardDb(s_.dm.connection(), [&] { (this->*slot)(); }); };
    };
    const struct {
        const char16_t *name, *caption;
        void (TfrmListVendor::*slot)();
    } items[] = {
        {u"mnDetails", u"Ajouter/Modifier", &TfrmListVendor::btnDetailsClick},
        {u"mnDelete", u"Supprimer l'enregistrement", &TfrmListVendor::btnDeleteClick},
        {u"mnDeconnecter", u"Déconnecter", &TfrmListVendor::DeconnecterClick},
        {u"mnImprimer", u"Imprimer le listing", &TfrmListVendor::ImprimerClick},
    };
    // updateButtons looks these actions up by object name and uses the result directly, so
    // mnDelete and mnImprimer must keep the names given in items.
    for (const auto &it : items) {
        QAction *a = menu_->addAction(QString::fromUtf16(it.caption));
        a->setObjectName(QString::fromUtf16(it.name));
        connect(a, &QAction::triggered, this, guarded(it.slot));
    }
    menu_->addSeparator();
    QAction *close = menu_->addAction(QStringLiteral("Fermer"));
    close->setObjectName(QStringLiteral("mnClose"));
    connect(close, &QAction::triggered, this, &QDialog::reject);

    connect(btnMenu_, &QPushButton::clicked, this,
            [this] { menu_->popup(btnMenu_->mapToGlobal(QPoint(0, btnMenu_->height()))); });
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { menu_->popup(grid_->viewport()->mapToGlobal(at)); });
    connect(btnDetails_, &QPushButton::clicked, this, guarded(&TfrmListVendor::btnDetailsClick));
    connect(btnDelete_, &QPushButton::clicked, this, guarded(&TfrmListVendor::btnDeleteClick));
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid_, &QTableView::doubleClicked, this, guarded(&TfrmListVendor::btnDetailsClick));
    // Each reset of the model brings the enabled state of Supprimer and Imprimer up to date.
    connect(model_.get(), &QAbstractItemModel::modelReset, this, &TfrmListVendor::updateButtons);
}

QString TfrmListVendor::statusText(int panel) const
{
    // An index outside the two panels gives an empty string.
    return panel >= 0 && panel < panels_.size() ? panels_[panel]->text() : QString();
}

QAction *TfrmListVendor::menuAction(const QString &name) const
{
    return menu_->findChild<QAction *>(name);
}

int TfrmListVendor::currentId() const
{
    const int row = grid_->currentIndex().row();
    // -1 when the grid has no current row, for example when the list is empty.
    return row >= 0 && row < model_->rowCount() ? int(query_.integer(row, kId)) : -1;
}

void TfrmListVendor::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Setup runs on the first show only, so hiding and showing the window again neither reloads
    // the list nor restores its placement.
    if (opened_)
        return;
    opened_ = true;
    RestoreFormPlacement(*this, s_.ini);
    panels_[0]->setText(s_.identity.userId);
    panels_[1]->setText(QString::number(year_));
    grid_->setFocus();
    GuardDb(s_.dm.connection(), [this] {
        model_->open();
        goToRow(0);
    });
    updateButtons();
}

void TfrmListVendor::updateButtons()
{
    // Delete needs at least one row and write rights; printing only needs a row.
    const bool any = model_->rowCount() > 0;
    btnDelete_->setEnabled(any && records_.mayWrite());
    menuAction(QStringLiteral("mnDelete"))->setEnabled(btnDelete_->isEnabled());
    menuAction(QStringLiteral("mnImprimer"))->setEnabled(any);
}

void TfrmListVendor::goToRow(int row)
{
    // kNom is given as the column because kId is hidden.
    GoToRow(*grid_, *model_, row, kNom);
}

bool TfrmListVendor::goToId(int id)
{
    const int row = FindRowByKey(*model_, kId, id);
    // An id not in the list leaves the cursor where it is and returns false.
    if (row < 0)
        return false;
    goToRow(row);
    return true;
}

void TfrmListVendor::reopen(int row, int id)
{
    // The vendor is kept only if the refreshed row still holds the same id. Otherwise the old row
    // number is reused, and -1 (no selection) becomes row 0.
    const int found = model_->refresh(row);
    if (found >= 0 && query_.integer(found, kId) == id)
        goToRow(found);
    else
        goToRow(std::max(row, 0));
    updateButtons();
}

void TfrmListVendor::btnDetailsClick()
{
    if (!records_.mayWrite())
        DenyWrite();
    const int row = grid_->currentIndex().row();
    const int id = currentId();
    {
        TfrmVendor record(s_, id, this);
        record.exec();
    }
    reopen(row, id);
}

void TfrmListVendor::btnDeleteClick()
{
    if (!records_.mayWrite())
        DenyWrite();
    const int id = currentId();
    // With no current row there is nothing to delete.
    if (id < 0)
        return;
    records_.remove(id);
    // After a delete the list is reloaded without a row to keep, and the cursor goes to the first
    // vendor.
    model_->refresh(-1);
    goToRow(0);
    updateButtons();
}

void TfrmListVendor::DeconnecterClick()
{
    if (!records_.mayWrite())
        DenyWrite();
    const int id = currentId();
    if (id < 0)
        return;
    const int row = grid_->currentIndex().row();
    // The vendor is logged off and the list is reread at the same row, so its Connecté column
    // shows the new state.
    records_.forceLogOff(id);
    reopen(row, id);
}

void TfrmListVendor::ImprimerClick()
{
    if (model_->rowCount() == 0)
        return;
    // The listing is rendered from its own query and the shop name, not from the grid. An empty
    // grid prints nothing.
    showListing([this] { return RenderVendorListing(s_.dm.connection(), s_.dm.shopName()); });
}

void TfrmListVendor::keyPressEvent(QKeyEvent *e)
{
    // Escape closes the window as a cancel; other keys keep the dialog's usual handling.
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}
