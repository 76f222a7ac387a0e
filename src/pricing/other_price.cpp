/*
 * Shows the quantity-band prices of one article in a grid and edits them in a panel that slides
 * open above it, with a mode (Browse, Insert, Modify) deciding which buttons and fields are live.
 * Toolbar clicks, Enter on the price field and a grid double-click each run their handler inside
 * GuardDb on the database connection, and the handlers pass rights, checks, writes and deletes to
 * OtherPrices. After a successful write or delete, the model is refreshed and goToId puts the
 * current row back on the band written or on a neighbour. The first show restores the window
 * placement, fills the status bar and opens the article given to the constructor, if any.
 */
#include "pricing/other_price.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/identity.h"
#include "global/messages.h"
#include "global/money_edit.h"
#include "global/regional.h"
#include "global/settings.h"
#include "global/window_helpers.h"
#include "platform/external_programs.h"
#include "platform/server_clock.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Height of pnlEdit while closed; kOpen is the height the grow_ timer raises it to, one pixel per
// tick.
constexpr int kCollapsed = 2;
constexpr int kOpen = 48;
} // namespace

TfrmOtherPrice::TfrmOtherPrice(PricingServices &services, int idArt, QWidget *parent)
    : QDialog(parent), s_(services), prices_(services.dm, services.identity),
      query_(MakeBandListQuery(services.dm.connection())), idArt_(idArt)
{
    setObjectName(QStringLiteral("frmOtherPrice"));
    setWindowTitle(QStringLiteral("Autres prix"));
    // Made in the body because it wraps *query_, which the initializer list has already built;
    // buildUi needs model_ to exist before it gives it to the grid.
    model_ = std::make_unique<ShadedListModel>(*query_);
    buildUi();
    resize(600, 420);
}

TfrmOtherPrice::~TfrmOtherPrice()
{
    grid_->setModel(nullptr); // the model goes before the grid
}

void TfrmOtherPrice::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);
    auto *bar = new QHBoxLayout;
    // Each entry below is wired so that its slot runs inside GuardDb on the connection, as Enter
    // on edPrix and the grid double-click are; only Fermer, added after the stretch, calls reject
    // directly.
    const struct {
        const char16_t *name, *caption;
        QStyle::StandardPixmap icon;
        void (TfrmOtherPrice::*slot)();
    } buttons[] = {
        {u"btnNew", u"Nouveau prix", QStyle::SP_FileIcon, &TfrmOtherPrice::btnNewClick},
        {u"btnEdit", u"Modifier le prix", QStyle::SP_FileDialogContentsView, &TfrmOtherPrice::btnEditClick},
        {u"btnDelete", u"Supprimer le prix", QStyle::SP_TrashIcon, &TfrmOtherPrice::btnDeleteClick},
        {u"btnSave", u"Valider les informations", QStyle::SP_DialogApplyButton, &TfrmOtherPrice::btnSaveClick},
        {u"btnCancel", u"Annuler les modifications", QStyle::SP_DialogCancelButton, &TfrmOtherPrice::btnCancelClick},
        {u"btnFindArt", u"Sélectionner un article", QStyle::SP_FileDialogStart, &TfrmOtherPrice::btnFindArtClick},
    };
    for (const auto &b : buttons) {
        QPushButton *button = ToolButton(this, QString::fromUtf16(b.name), QString::fromUtf16(b.caption), b.icon);
        connect(button, &QPushButton::clicked, this,
                [this, slot = b.slot] { GuardDb(s_.dm.connection(), [&] { (this->*slot)(); }); });
        bar->addWidget(button);
    }
    bar->addStretch();
    // Fermer goes through reject, so it asks the unsaved-changes question just as Escape does.
    auto *close = ToolButton(this, QStringLiteral("btnClose"), QStringLiteral("Fermer"), QStyle::SP_DialogCloseButton);
    connect(close, &QPushButton::clicked, this, &TfrmOtherPrice::reject);
    bar->addWidget(close);
    root->addLayout(bar);

    lDesig_ = new QLabel(this);
    lDesig_->setObjectName(QStringLiteral("lDesig"));
    QFont bold = lDesig_->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    lDesig_->setFont(bold);
    root->addWidget(lDesig_);

    pnlEdit_ = new QFrame(this);
    pnlEdit_->setObjectName(QStringLiteral("pnlEdit"));
    pnlEdit_->setFrameShape(QFrame::StyledPanel);
    // Starts collapsed; openPanel grows it through grow_ and collapsePanel snaps it back to this
    // height.
    pnlEdit_->setFixedHeight(kCollapsed);
    auto *edit = new QHBoxLayout(pnlEdit_);
    edit->setContentsMargins(6, 4, 6, 4);
    // bounds keep the four decimals they are stored with: never rounded on the way back
    edQteMin_ = new MoneyEdit(pnlEdit_, 4);
    edQteMin_->setObjectName(QStringLiteral("edQte_Min"));
    edQteMax_ = new MoneyEdit(pnlEdit_, 4);
    edQteMax_->setObjectName(QStringLiteral("edQte_Max"));
    // The price keeps two decimals, matching the Amount format of the PRIX column in
    // MakeBandListQuery, while the bounds keep four.
    edPrix_ = new MoneyEdit(pnlEdit_, 2);
    edPrix_->setObjectName(QStringLiteral("edPrix"));
    const struct {
        const char16_t *caption;
        MoneyEdit *field;
    } fields[] = {{u"Qté Min.", edQteMin_}, {u"Qté Max", edQteMax_}, {u"Prix", edPrix_}};
    for (const auto &f : fields) {
        edit->addWidget(new QLabel(QString::fromUtf16(f.caption), pnlEdit_));
        f.field->setAlignment(Qt::AlignRight);
        f.field->setMaximumWidth(130);
        edit->addWidget(f.field);
    }
    // Enter walks Min to Max to Prix; Enter on Prix saves, under GuardDb like the Save button.
    connect(edQteMin_, &QLineEdit::returnPressed, this, [this] { edQteMax_->setFocus(); });
    connect(edQteMax_, &QLineEdit::returnPressed, this, [this] { edPrix_->setFocus(); });
    connect(edPrix_, &QLineEdit::returnPressed, this,
            [this] { GuardDb(s_.dm.connection(), [this] { btnSaveClick(); }); });
    auto *keyboard = new QPushButton(QStringLiteral("Clavier"), pnlEdit_);
    keyboard->setObjectName(QStringLiteral("btnClavier"));
    keyboard->setAutoDefault(false);
    // Shown only in touch mode; it starts the configured on-screen keyboard program from the
    // program folder.
    keyboard->setVisible(s_.settings.tactile);
    connect(keyboard, &QPushButton::clicked, this,
            [this] { StartOnScreenKeyboard(s_.programFolder, s_.settings.oskProgram); });
    edit->addStretch();
    edit->addWidget(keyboard);
    root->addWidget(pnlEdit_);

    // Every 2 ms the panel grows by one pixel until it reaches kOpen: from 2 to 48 that is 46
    // ticks, about 92 ms at the nominal interval.
    grow_ = new QTimer(this);
    grow_->setInterval(2);
    connect(grow_, &QTimer::timeout, this, [this] {
        const int h = pnlEdit_->height() + 1;
        pnlEdit_->setFixedHeight(std::min(h, kOpen));
        if (h >= kOpen)
            grow_->stop();
    });

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grdPrix"));
    grid_->setModel(model_.get());
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // ID_PRICE stays in the model so that currentPriceId and goToId can read it, but it is not
    // shown.
    grid_->setColumnHidden(kBandIdColumn, true);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    for (int c : {kBandMinColumn, kBandMaxColumn, kBandPrixColumn})
        grid_->setColumnWidth(c, 150);
    // Stays hidden until showArticle sets ID_ART and opens the model.
    grid_->setVisible(false);
    connect(grid_, &QTableView::doubleClicked, this,
            [this] { GuardDb(s_.dm.connection(), [this] { btnEditClick(); }); });
    root->addWidget(grid_, 1);
    root->addWidget(MakeStatusBar(this, 3, panels_));
    // Browse from the start; open() sets it again once the article's rows have been read, so the
    // buttons match the row count.
    setMode(PricingMode::Browse);
}

QString TfrmOtherPrice::statusText(int panel) const
{
    // A panel number outside panels_ gives an empty string instead of indexing past the list.
    return panel >= 0 && panel < panels_.size() ? panels_[panel]->text() : QString();
}

int TfrmOtherPrice::currentRow() const
{
    // Without an article there is no current row, whatever index the grid still holds.
    if (idArt_ < 0)
        return -1;
    const int row = grid_->currentIndex().row();
    return row >= 0 && row < model_->rowCount() ? row : -1;
}

int TfrmOtherPrice::currentPriceId() const
{
    const int row = currentRow();
    // -1 when there is no row, else the hidden ID_PRICE of that row.
    return row < 0 ? -1 : int(query_->integer(row, kBandIdColumn));
}

void TfrmOtherPrice::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // showEvent runs on each show; opened_ limits placement, status panels and the first read to
    // the first one.
    if (opened_)
        return;
    opened_ = true;
    RestoreFormPlacement(*this, s_.ini);
    // Panels 0 to 2: the user's id, the working year and the server's date.
    panels_[0]->setText(s_.identity.userId);
    panels_[1]->setText(QString::number(s_.workingYear));
    panels_[2]->setText(FormatDate(s_.clock.today()));
    // The first read runs under GuardDb, after the window is already visible.
    GuardDb(s_.dm.connection(), [this] { open(); });
}

void TfrmOtherPrice::open()
{
    // The table and its generator must exist before the grid reads them.
    prices_.ensureTable();
    // With no article given, the grid stays hidden until btnFindArt picks one.
    if (idArt_ >= 0)
        showArticle(idArt_, s_.dm.ArticleDesignation(idArt_).trimmed());
    setMode(PricingMode::Browse);
}

void TfrmOtherPrice::showArticle(int idArt, const QString &desig)
{
    idArt_ = idArt;
    lDesig_->setText(desig);
    // ID_ART is the list query's only parameter; opening the model reads the bands of the new
    // article.
    query_->setParameter(QStringLiteral("ID_ART"), fb::Value(qint64(idArt)));
    model_->open();
    grid_->setVisible(true);
    // -1 matches no ID_PRICE, so this lands on row 0, the lowest band.
    goToId(-1);
    setMode(PricingMode::Browse);
}

void TfrmOtherPrice::goToId(int idPrice)
{
    // an article has a few bands: all of them are read
    while (model_->canFetchMore({}))
        model_->fetchMore({});
    // row stays 0 when no row holds idPrice, so a missing id falls back to the first band.
    int row = 0;
    for (int r = 0; r < model_->rowCount(); ++r)
        if (query_->integer(r, kBandIdColumn) == idPrice)
            row = r;
    // An empty list clears the current index, so currentRow returns -1 and Edit and Delete find
    // nothing.
    if (model_->rowCount() == 0) {
        grid_->setCurrentIndex({});
        return;
    }
    const QModelIndex at = model_->index(row, kBandMinColumn);
    // Going through the selection model both moves the current index and selects the whole row.
    grid_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmOtherPrice::setMode(PricingMode mode)
{
    mode_ = mode;
    const bool browse = mode == PricingMode::Browse;
    const bool shown = idArt_ >= 0;
    // any needs an article and at least one band: for an article without prices, only Nouveau and
    // the article search are enabled in Browse.
    const bool any = shown && model_->rowCount() > 0;
    auto enable = [this](const char16_t *name, bool on) {
        if (auto *b = findChild<QPushButton *>(QString::fromUtf16(name)))
            b->setEnabled(on);
    };
    enable(u"btnNew", browse && shown);
    enable(u"btnEdit", browse && any);
    enable(u"btnDelete", browse && any);
    enable(u"btnSave", !browse);
    enable(u"btnCancel", !browse);
    enable(u"btnFindArt", browse);
    for (QWidget *w : {edQteMin_, edQteMax_, edPrix_})
        w->setEnabled(!browse);
    ColourPanelEditors(*pnlEdit_, !browse);
    // The grid is disabled while editing, so the current row, which btnSaveClick sends as idPrice,
    // cannot move under a Modify.
    grid_->setEnabled(browse);
}

void TfrmOtherPrice::openPanel()
{
    // The timer stops itself once the panel reaches kOpen.
    grow_->start();
}

void TfrmOtherPrice::collapsePanel()
{
    grow_->stop();
    // Stops a growth still running first, or the next tick would reopen the panel.
    pnlEdit_->setFixedHeight(kCollapsed);
}

void TfrmOtherPrice::focusField(const QString &name)
{
    // A name that is not a MoneyEdit, such as the btnFindArt of a refusal, finds nothing and focus
    // stays where it is.
    if (auto *e = findChild<MoneyEdit *>(name)) {
        e->setFocus();
        e->selectAll();
    }
}

void TfrmOtherPrice::btnNewClick()
{
    if (mode_ != PricingMode::Browse || idArt_ < 0)
        return;
    // Checks the write right before anything changes; without it DenyWrite throws out of the
    // click.
    prices_.requireWrite();
    for (MoneyEdit *e : {edQteMin_, edQteMax_, edPrix_})
        e->setValue(Money());
    setMode(PricingMode::Insert);
    focusField(QStringLiteral("edQte_Min"));
    openPanel();
}

void TfrmOtherPrice::btnEditClick()
{
    // The row is read before the mode check; editing needs Browse mode and a current row.
    const int row = currentRow();
    if (mode_ != PricingMode::Browse || row < 0)
        return;
    edQteMin_->setValue(query_->money(row, kBandMinColumn));
    edQteMax_->setValue(query_->money(row, kBandMaxColumn));
    // The fields are filled from the row as the grid read it, not from a fresh query.
    edPrix_->setValue(query_->money(row, kBandPrixColumn));
    // Modify keeps the current row, whose ID_PRICE btnSaveClick sends as the row to update.
    setMode(PricingMode::Modify);
    focusField(QStringLiteral("edQte_Min"));
    openPanel();
}

void TfrmOtherPrice::btnDeleteClick()
{
    // Nothing happens outside Browse or without a band selected.
    const int id = currentPriceId();
    if (mode_ != PricingMode::Browse || id < 0)
        return;
    // The position is kept so the selection stays at the same place after the delete.
    const int row = currentRow();
    if (!prices_.remove(id))
        return;
    model_->refresh(-1);
    goToId(-1);
    // Moves to the band now at the old position, or to the new last one: deleting row 3 of rows 0
    // to 3 leaves three rows and min(3, 2) gives row 2.
    if (model_->rowCount() > 0)
        goToId(int(query_->integer(std::min(row, model_->rowCount() - 1), kBandIdColumn)));
    setMode(PricingMode::Browse);
}

void TfrmOtherPrice::btnSaveClick()
{
    if (mode_ == PricingMode::Browse)
        return;
    BandInput in;
    in.idArt = idArt_;
    // In Insert mode this is whichever row is current; save uses idPrice only in Modify.
    in.idPrice = currentPriceId();
    // An empty field gives Money(), the value that the lower-bound check compares with.
    in.qteMin = edQteMin_->valueOr(Money());
    in.qteMax = edQteMax_->valueOr(Money());
    in.prix = edPrix_->valueOr(Money());
    const PricingSave r = prices_.save(mode_, in);
    // Only a successful save leaves the edit: the grid is read again, lands on the band written
    // and the panel closes.
    if (r.status == PricingSave::Saved) {
        model_->refresh(-1);
        goToId(r.id);
        setMode(PricingMode::Browse);
        collapsePanel();
        return;
    }
    // Refused or Failed keeps the mode and the open panel, so the input can be corrected and saved
    // again, or cancelled.
    if (r.status == PricingSave::Refused && !r.focus.isEmpty())
        focusField(r.focus);
}

void TfrmOtherPrice::btnCancelClick()
{
    // Cancelling writes nothing; the field values stay until the next New or Edit overwrites them.
    setMode(PricingMode::Browse);
    collapsePanel();
}

void TfrmOtherPrice::btnFindArtClick()
{
    // pickArticle may be an empty function, and then the search does nothing.
    if (mode_ != PricingMode::Browse || !s_.pickArticle)
        return;
    // Closing the article list without a choice keeps the article shown.
    if (const auto picked = s_.pickArticle(this))
        showArticle(picked->idArt, picked->desig.trimmed());
}

void TfrmOtherPrice::reject()
{
    // In Browse there is nothing unsaved, so the window closes at once.
    if (mode_ == PricingMode::Browse) {
        QDialog::reject();
        return;
    }
    // Yes saves and keeps the window open whatever the save's outcome; No closes and drops the
    // edit; Cancel keeps editing.
    switch (ShowMessageWindow(kUnsavedChangesQuestion, mkWarning, mbYesNoCancel)) {
    case mrYes:
        GuardDb(s_.dm.connection(), [this] { btnSaveClick(); });
        break;
    case mrNo:
        QDialog::reject();
        break;
    default:
        break;
    }
}

void TfrmOtherPrice::done(int result)
{
    // Both accept and reject end here, so the placement is saved on every close.
    SaveFormPlacement(*this, s_.ini);
    QDialog::done(result);
}
