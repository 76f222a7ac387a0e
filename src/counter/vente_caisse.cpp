/*
 * Runs the sales screen. It builds the widgets, binds each button and menu entry to its command,
 * and drives the vendor's session through SalesSession. Keys reach the screen through an event
 * filter on the whole application: the menu shortcuts are tried first, then the key table
 * (`CounterKeyAction`), then the article shortcuts. Every ticket change goes through
 * `model_.modify`; the handler on the model reset then reselects the row and refreshes the large
 * labels. Database work runs under GuardDb. `startSession` must run before use, since it logs in
 * and loads the shop, parameters, menu rights and entry rules.
 */
#include "counter/vente_caisse.h"

#include "counter/analog_clock.h"
#include "counter/art_box.h"
#include "counter/art_divers.h"
#include "counter/get_favoris.h"
#include "counter/get_racc.h"
#include "counter/image_dim.h"
#include "counter/line_changes.h"
#include "counter/modif_pu.h"
#include "counter/remise.h"
#include "counter/show_racc.h"
#include "db/dm.h"
#include "db/firebird/fb.h"
#include "db/guard.h"
#include "global/colors.h"
#include "global/messages.h"
#include "global/money_edit.h"
#include "global/regional.h"
#include "global/version.h"
#include "global/window_helpers.h"
#include "platform/external_programs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The fixed width of the right-hand tool panel.
constexpr int kToolsWidth = 335;
// `applyTotalStyle` picks between this gradient and the relief style below, following
// settings.totalRelief.
const QString kTotalStyleNormal = QStringLiteral("#pnlTot { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 "
                                                 "#ff0000, stop:1 #800000); border-radius: 4px; }");
const QString kTotalStyleRelief = QStringLiteral("#pnlTot { background: #c0c0c0; border: 2px inset #808080; }");

// The large labels that show the selected line: bold white text on a dark background.
QLabel *bigLabel(const QString &name, QWidget *parent, int pointSize = 14)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("QLabel { color: white; background: #202830; padding: 2px 6px; }"));
    QFont f = l->font();
    f.setPointSize(pointSize);
    f.setBold(true);
    l->setFont(f);
    return l;
}

QPushButton *button(const QString &name, const QString &caption, QWidget *parent, int minHeight = 44)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // NoFocus keeps the focus in the entry field when a button is tapped. The keypad relies on
    // this to type into that field.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumHeight(minHeight);
    return b;
}

// Two-line captions keep their "&" accelerators as typed.
QString twoLines(const QString &a, const QString &b)
{
    // Gives captions such as "F8" over "A&nnuler", with the accelerator kept.
    return a + u'\n' + b;
}

// The grid header keeps 3-pixel margins around its captions.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Draws the cell content 3 pixels in from each side.
        option->rect.adjust(3, 0, -3, 0);
    }
};

} // namespace

TfrmVente_Caisse::TfrmVente_Caisse(CounterServices &services, QWidget *parent)
    : QMainWindow(parent), s_(services),
      session_(s_.dm, s_.identity, s_.rights, s_.settings, s_.folders,
               [this](QString *loginName) { return s_.loginWindow && s_.loginWindow(this, loginName); }),
      held_(s_.folders.held)
{
    setObjectName(QStringLiteral("frmVente_Caisse"));
    setWindowTitle(QStringLiteral("Point de vente - ") + VersionString());
    setMinimumSize(689, 688);
    // Set before the grid exists, so the first painting already uses the configured decimals and
    // colours.
    model_.setQuantityDecimals(s_.settings.nbDecQte);
    model_.setRowColours(FromTColor(s_.settings.gridColor), FromTColor(s_.settings.selectColor));
    buildUi();
    buildMenu();
    wireCommands();

    timer10_ = new QTimer(this);
    timer10_->setObjectName(QStringLiteral("Timer10"));
    timer10_->setInterval(10000);
    // The date comes from the clock started on server time, so a change of day shows within ten
    // seconds.
    connect(timer10_, &QTimer::timeout, this, [this] { lDate->setText(FormatDate(s_.clock.today())); });
    timer10_->start();
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(1000);
    connect(timer1_, &QTimer::timeout, clock_, &AnalogClock::tick);
    timer1_->start();
    disconnectTimer_ = new QTimer(this);
    disconnectTimer_->setObjectName(QStringLiteral("Disconnect_Timer"));
    disconnectTimer_->setInterval(3000);
    disconnectTimer_->setSingleShot(true);
    // A request from the database closes the screen three seconds later, with no question asked,
    // since forcedClose_ skips it.
    connect(disconnectTimer_, &QTimer::timeout, this, [this] {
        forcedClose_ = true;
        close();
    });
    connect(&s_.dm, &TDM::disconnectRequested, this, &TfrmVente_Caisse::onDisconnectRequested);
    Timer22_ = new QTimer(this);
    Timer22_->setObjectName(QStringLiteral("Timer22"));
    // The repeat interval of a held tile, clamped: 100 gives 200 ms, 5000 gives 2000 ms.
    Timer22_->setInterval(qBound(200, s_.settings.tempsAppui, 2000));
    connect(Timer22_, &QTimer::timeout, this, &TfrmVente_Caisse::longPressTick);
    artBoxRebuild_ = new QTimer(this);
    artBoxRebuild_->setSingleShot(true);
    // Single-shot and restarted by each event, so events that arrive within 150 ms of each other
    // give one rebuild.
    artBoxRebuild_->setInterval(150);
    connect(artBoxRebuild_, &QTimer::timeout, this,
            [this] { GuardDb(s_.dm.connection(), [this] { rebuildArtBox(); }); });
    connect(&s_.dm.connection(), &fb::Connection::eventReceived, this,
            [this](const QString &name, int) { onDatabaseEvent(name); });
    // the key table sees the keys typed on this window's own controls, before them
    qApp->installEventFilter(this);
    // Placement is restored after the widgets exist, so the layout takes the restored size.
    RestoreFormPlacement(*this, s_.ini);
}

TfrmVente_Caisse::~TfrmVente_Caisse()
{
    // The application outlives this window, so the filter must be removed before the window goes.
    qApp->removeEventFilter(this);
}

int TfrmVente_Caisse::priceCategory() const
{
    // Derived from the counter parameters and the settings. `setupEntry` compares it to the
    // lookup's category to decide whether a new lookup is needed.
    return EffectivePriceCategory(params_, s_.settings.catPrix);
}

// ---------------------------------------------------------------- layout

void TfrmVente_Caisse::buildUi()
{
    auto *central = new QWidget(this);
    auto *root = new QHBoxLayout(central);
    root->setContentsMargins(4, 4, 4, 4);

    // left part: entry strip, large labels, grid
    auto *left = new QWidget(central);
    auto *leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(0, 0, 0, 0);
    auto *pnlMain = new QWidget(left);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto *entry = new QGridLayout(pnlMain);
    entry->setContentsMargins(6, 6, 6, 6);
    auto *lCode = new QLabel(QStringLiteral("Code article"), pnlMain);
    auto *lQte = new QLabel(QStringLiteral("Quantité"), pnlMain);
    edCode_B = new QLineEdit(pnlMain);
    edCode_B->setObjectName(QStringLiteral("edCode_B"));
    edCode_B->setMaxLength(1000);
    QFont ef = edCode_B->font();
    ef.setPointSize(14);
    edCode_B->setFont(ef);
    // The quantity field parses with the configured number of decimals; `applySettings` updates
    // it.
    edQte = new MoneyEdit(pnlMain, s_.settings.nbDecQte);
    edQte->setObjectName(QStringLiteral("edQte"));
    edQte->setMaxLength(10);
    edQte->setFont(ef);
    edQte->setMaximumWidth(150);
    btn_Enter = button(QStringLiteral("btn_Enter"), QStringLiteral("OK"), pnlMain, 36);
    entry->addWidget(lCode, 0, 0);
    entry->addWidget(lQte, 0, 1);
    entry->addWidget(edCode_B, 1, 0);
    entry->addWidget(edQte, 1, 1);
    entry->addWidget(btn_Enter, 1, 2);
    entry->setColumnStretch(0, 1);
    lBigDesig = bigLabel(QStringLiteral("lBigDesig"), pnlMain, 16);
    lBigQte = bigLabel(QStringLiteral("lBigQte"), pnlMain);
    lBigPU = bigLabel(QStringLiteral("lBigPU"), pnlMain);
    lBigTot = bigLabel(QStringLiteral("lBigTot"), pnlMain);
    for (QLabel *l : {lBigQte, lBigPU, lBigTot})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    entry->addWidget(lBigDesig, 2, 0, 1, 3);
    auto *bigRow = new QHBoxLayout;
    bigRow->addWidget(lBigQte);
    bigRow->addWidget(lBigPU);
    bigRow->addWidget(lBigTot);
    entry->addLayout(bigRow, 3, 0, 1, 3);
    leftLay->addWidget(pnlMain);

    // the focus frame lies under the focused entry field, 2 pixels outside it
    focusFrame_ = new QWidget(pnlMain);
    focusFrame_->setObjectName(QStringLiteral("focusFrame"));
    focusFrame_->setStyleSheet(
        QStringLiteral("background: rgb(0,0,255); border: 1px solid rgb(0,255,255); border-radius: 5px;"));
    focusFrame_->hide();
    // Kept below the fields, so only its 2-pixel edge shows around the focused one.
    focusFrame_->lower();

    grdTilo = new QTableView(left);
    grdTilo->setObjectName(QStringLiteral("grdTilo"));
    grdTilo->setModel(&model_);
    grdTilo->setItemDelegate(new GridDelegate(grdTilo));
    grdTilo->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdTilo->setSelectionMode(QAbstractItemView::SingleSelection);
    grdTilo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTilo->verticalHeader()->hide();
    grdTilo->verticalHeader()->setDefaultSectionSize(24);
    grdTilo->setContextMenuPolicy(Qt::CustomContextMenu);
    // Columns 5 to 8 stay in the model for `cellText` readers but never show.
    for (int c = colIdArt; c < TicketColumnCount; ++c)
        grdTilo->setColumnHidden(c, true);
    // Each width is the column's text width plus padding for the delegate's 3-pixel margins.
    grdTilo->setColumnWidth(colNum, 24 + 16);
    grdTilo->setColumnWidth(colQte, 71 + 20);
    grdTilo->setColumnWidth(colPU, 73 + 20);
    grdTilo->setColumnWidth(colTotal, 84 + 20);
    grdTilo->horizontalHeader()->setSectionResizeMode(colDesig, QHeaderView::Stretch);
    splitter_ = new QSplitter(Qt::Vertical, left);
    splitter_->setObjectName(QStringLiteral("splArtBox"));
    // Collapsible, so the favourites box can be pushed away entirely; `btnGetFavorisClick` brings
    // it back.
    splitter_->setChildrenCollapsible(true);
    splitter_->addWidget(grdTilo);
    ArtBox_ = new ArtBox(splitter_);
    splitter_->addWidget(ArtBox_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    // The height is recorded only while the box is visible; `applyArtBoxVisibility` uses it to
    // restore the split.
    connect(splitter_, &QSplitter::splitterMoved, this, [this] {
        if (ArtBox_->isVisible())
            s_.settings.artboxHeight = ArtBox_->height();
    });
    // Press starts the repeating timer and release stops it. A double click adds the article once.
    connect(ArtBox_, &ArtBox::tilePressed, this, &TfrmVente_Caisse::startLongPress);
    connect(ArtBox_, &ArtBox::tileReleased, this, [this] { stopLongPress(); });
    connect(ArtBox_, &ArtBox::tileDoubleClicked, this, &TfrmVente_Caisse::tileDoubleClicked);
    leftLay->addWidget(splitter_, 1);
    root->addWidget(left, 1);

    // right part: tools
    auto *pnlTools = new QWidget(central);
    pnlTools->setObjectName(QStringLiteral("pnlTools"));
    pnlTools->setFixedWidth(kToolsWidth);
    auto *tools = new QVBoxLayout(pnlTools);
    tools->setContentsMargins(0, 0, 0, 0);
    auto *big = new QGridLayout;
    btnDelete =
        button(QStringLiteral("btnDelete"), twoLines(QStringLiteral("F8"), QStringLiteral("A&nnuler")), pnlTools, 54);
    btnModifPU = button(QStringLiteral("btnModifPU"), twoLines(QStringLiteral("F5"), QStringLiteral("Modif. P.U")),
                        pnlTools, 54);
    btnValider =
        button(QStringLiteral("btnValider"), twoLines(QStringLiteral("F10"), QStringLiteral("&Valider")), pnlTools, 54);
    btnAttente =
        button(QStringLiteral("btnAttente"), twoLines(QStringLiteral("F4"), QStringLiteral("At&tente")), pnlTools, 54);
    btnChercher = button(QStringLiteral("btnChercher"), twoLines(QStringLiteral("F3"), QStringLiteral("&Chercher")),
                         pnlTools, 54);
    btnGetFavoris = button(QStringLiteral("btnGetFavoris"), twoLines(QStringLiteral("F9"), QStringLiteral("&Favoris")),
                           pnlTools, 54);
    big->addWidget(btnDelete, 0, 0);
    big->addWidget(btnModifPU, 0, 1);
    big->addWidget(btnValider, 0, 2);
    big->addWidget(btnAttente, 1, 0);
    big->addWidget(btnChercher, 1, 1);
    big->addWidget(btnGetFavoris, 1, 2);
    tools->addLayout(big);

    auto *nav = new QGridLayout;
    struct NavKey {
        const char16_t *name, *caption;
    };
    // Created in a loop. The three buttons the screen uses later are looked up again by name
    // below.
    const NavKey navKeys[] = {{u"btnFirst", u"|<"},      {u"btnPrior", u"<"},       {u"btnNext", u">"},
                              {u"btnLast", u">|"},       {u"btnDelArt", u"Suppr."}, {u"btnPrior_Ticket", u"<<"},
                              {u"btnNext_Ticket", u">>"}};
    int col = 0;
    for (const NavKey &k : navKeys) {
        auto *b = button(QString::fromUtf16(k.name), QString::fromUtf16(k.caption), pnlTools, 36);
        nav->addWidget(b, 0, col++);
    }
    tools->addLayout(nav);
    // Found by object name, so it must match the names in the table above.
    btnPrior_Ticket = pnlTools->findChild<QPushButton *>(QStringLiteral("btnPrior_Ticket"));
    btnNext_Ticket = pnlTools->findChild<QPushButton *>(QStringLiteral("btnNext_Ticket"));
    btnDelArt = pnlTools->findChild<QPushButton *>(QStringLiteral("btnDelArt"));

    auto *pad = new QGridLayout;
    // Laid out like a calculator: row i/3, column i%3, e.g. i = 4 puts "5" at row 1, column 1.
    const char16_t *digits[] = {u"7", u"8", u"9", u"4", u"5", u"6", u"1", u"2", u"3"};
    for (int i = 0; i < 9; ++i)
        pad->addWidget(
            button(QStringLiteral("btn_") + QString::fromUtf16(digits[i]), QString::fromUtf16(digits[i]), pnlTools, 40),
            i / 3, i % 3);
    pad->addWidget(button(QStringLiteral("btn_0"), QStringLiteral("0"), pnlTools, 40), 3, 0);
    pad->addWidget(button(QStringLiteral("btn_Dot"), QStringLiteral("."), pnlTools, 40), 3, 1);
    pad->addWidget(button(QStringLiteral("btn_Back"), QStringLiteral("<-"), pnlTools, 40), 3, 2);
    // Minus and plus each span two rows of the fourth column.
    pad->addWidget(button(QStringLiteral("btn_Minus"), QStringLiteral("-"), pnlTools, 40), 0, 3, 2, 1);
    pad->addWidget(button(QStringLiteral("btn_Plus"), QStringLiteral("+"), pnlTools, 40), 2, 3, 2, 1);
    tools->addLayout(pad);

    pnlTot = new QWidget(pnlTools);
    pnlTot->setObjectName(QStringLiteral("pnlTot"));
    // A plain QWidget paints its stylesheet background only with this attribute.
    pnlTot->setAttribute(Qt::WA_StyledBackground);
    auto *totLay = new QHBoxLayout(pnlTot);
    lTot = new QLabel(QStringLiteral("0.00"), pnlTot);
    lTot->setObjectName(QStringLiteral("lTot"));
    lTot->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont tf(QStringLiteral("Arial"));
    tf.setPointSize(28);
    tf.setBold(true);
    lTot->setFont(tf);
    totLay->addWidget(lTot);
    pnlTot->setMinimumHeight(70);
    tools->addWidget(pnlTot);

    auto *info = new QWidget(pnlTools);
    info->setObjectName(QStringLiteral("pnlInfos"));
    auto *infoLay = new QHBoxLayout(info);
    clock_ = new AnalogClock(info);
    clock_->configure(s_.rclock, s_.folders.program);
    clock_->setTimeSource([this] { return s_.clock.now(); });
    auto *counters = new QGridLayout;
    // The local date is shown until `loadSession` replaces it with the server-based clock.
    lDate = new QLabel(FormatDate(QDate::currentDate()), info);
    lDate->setObjectName(QStringLiteral("lDate"));
    counters->addWidget(lDate, 0, 0, 1, 2);
    // Adds a caption with a bold right-aligned value and returns the value label, which starts at
    // "0".
    auto counter = [&](const QString &caption, const QString &name, int row) {
        counters->addWidget(new QLabel(caption, info), row, 0);
        auto *l = new QLabel(QStringLiteral("0"), info);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignRight);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        counters->addWidget(l, row, 1);
        return l;
    };
    lCurDet = counter(QStringLiteral("Ticket"), QStringLiteral("lCurDet"), 1);
    lNbArt = counter(QStringLiteral("Lignes"), QStringLiteral("lNbArt"), 2);
    lAttente = counter(QStringLiteral("Attente"), QStringLiteral("lAttente"), 3);
    lIdFact = counter(QStringLiteral("N°"), QStringLiteral("lIdFact"), 4);
    infoLay->addWidget(clock_);
    infoLay->addLayout(counters);
    tools->addWidget(info);

    auto *who = new QGridLayout;
    auto addWho = [&](const QString &caption, const QString &name, int row) {
        who->addWidget(new QLabel(caption, pnlTools), row, 0);
        auto *l = new QLabel(pnlTools);
        l->setObjectName(name);
        who->addWidget(l, row, 1);
        return l;
    };
    lVendeur = addWho(QStringLiteral("Caissier :"), QStringLiteral("lVendeur"), 0);
    lCaisse = addWho(QStringLiteral("Caisse :"), QStringLiteral("lCaisse"), 1);
    lIP = addWho(QStringLiteral("IP :"), QStringLiteral("lIP"), 2);
    tools->addLayout(who);
    tools->addStretch(1);

    auto *bottom = new QHBoxLayout;
    btnMenu = button(QStringLiteral("btnMenu"), QStringLiteral("&Menu..."), pnlTools, 36);
    btnEchap = button(QStringLiteral("btnEchap"), QStringLiteral("Echap"), pnlTools, 36);
    btnAPropos = button(QStringLiteral("btnAPropos"), QStringLiteral("A &propos"), pnlTools, 36);
    btnQuitter = button(QStringLiteral("btnQuitter"), QStringLiteral("F2 - &Quitter"), pnlTools, 36);
    for (QPushButton *b : {btnMenu, btnEchap, btnAPropos, btnQuitter})
        bottom->addWidget(b);
    tools->addLayout(bottom);
    tools->addSpacing(32 - 6);
    root->addWidget(pnlTools);
    setCentralWidget(central);

    // Seven status panels, with the one at index 5 (the database path) taking the spare width.
    // `loadSession` fills 0–3, 5 and 6, and `showSelectedLine` fills 4.
    for (int i = 0; i < 7; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        statusBar()->addWidget(l, i == 5 ? 1 : 0);
        statusPanels_ << l;
    }

    applyTotalStyle();
    btnEchap->setVisible(s_.settings.tactile);
    // Hidden until `loadSession` shows it according to the parameters.
    btnModifPU->setVisible(false);
    // enabled while tickets are held
    btnPrior_Ticket->setEnabled(false);
    btnNext_Ticket->setEnabled(false);
    applyArtBoxVisibility();

    edCode_B->installEventFilter(this);
    edQte->installEventFilter(this);
    // a right click on the entry fields belongs to the screen (its menu), not to an edit menu
    edCode_B->setContextMenuPolicy(Qt::NoContextMenu);
    edQte->setContextMenuPolicy(Qt::NoContextMenu);
}

void TfrmVente_Caisse::applyTotalStyle()
{
    // The text colour follows the panel: black on the grey relief, white on the red gradient.
    pnlTot->setStyleSheet(s_.settings.totalRelief ? kTotalStyleRelief : kTotalStyleNormal);
    lTot->setStyleSheet(s_.settings.totalRelief ? QStringLiteral("color: black; background: transparent;")
                                                : QStringLiteral("color: white; background: transparent;"));
}

// Adds the entries recursively. Every entry, separators and submenus included, is registered in
// actions_ under its upper-case name, so lookups ignore case; a second entry with the same name
// replaces the first. Entries with a shortcut are also kept in menuShortcuts_ for `handleKey`.
QMenu *TfrmVente_Caisse::addMenuEntries(QMenu *menu, const std::vector<MenuEntry> &entries)
{
    for (const MenuEntry &e : entries) {
        QAction *a = nullptr;
        if (e.isSeparator()) {
            a = menu->addSeparator();
        } else if (!e.children.empty()) {
            QMenu *sub = menu->addMenu(e.caption);
            sub->setObjectName(e.name);
            addMenuEntries(sub, e.children);
            a = sub->menuAction();
        } else {
            a = menu->addAction(e.caption);
            if (!e.shortcut.isEmpty())
                a->setShortcut(QKeySequence(e.shortcut));
        }
        a->setObjectName(e.name);
        a->setData(e.tag);
        // Read by `setMenuHandler` and `applyMenuRights` to restrict the entry to holders of every
        // right.
        if (e.everyRightOnly)
            a->setProperty("everyRightOnly", true);
        actions_.insert(e.name.toUpper(), a);
        if (!e.shortcut.isEmpty())
            menuShortcuts_.push_back({e.name, QKeySequence(e.shortcut)});
    }
    return menu;
}

void TfrmVente_Caisse::buildMenu()
{
    mainMenu_ = new QMenu(this);
    mainMenu_->setObjectName(QStringLiteral("MainMenu"));
    // Every leaf entry starts disabled; `setMenuHandler` enables it when its command is wired.
    addMenuEntries(mainMenu_, MainMenuDefinition());
    // entries without a window yet stay present but disabled
    for (QAction *a : std::as_const(actions_))
        if (!a->isSeparator() && !a->menu())
            a->setEnabled(false);
}

void TfrmVente_Caisse::attachScreenMenu(bool attached)
{
    menuOnScreen_ = attached;
    // CustomContextMenu makes a right click emit the request handled in `wireCommands`;
    // PreventContextMenu swallows the click.
    setContextMenuPolicy(attached ? Qt::CustomContextMenu : Qt::PreventContextMenu);
}

bool TfrmVente_Caisse::menuAttachedToFocus() const
{
    if (menuOnScreen_)
        return true;
    const QWidget *f = focusWidget();
    // The viewport of the grid counts as the grid.
    return f && (f == grdTilo || grdTilo->isAncestorOf(f));
}

void TfrmVente_Caisse::menuShortcut(const QString &entryName)
{
    if (!session_.loggedIn())
        return;
    // When the menu is not attached, the key table reads the key on its own, so this
    // change-of-user shortcut closes the screen instead, as F2 would.
    if (!menuAttachedToFocus()) {
        // the key table takes the key alone: Ctrl+F2 is F2 there
        if (entryName.compare(QStringLiteral("mnChangeUser"), Qt::CaseInsensitive) == 0) {
            close();
            return;
        }
    }
    // rights hide entries without disabling them: the shortcut acts all the same
    runMenuEntry(entryName);
}

void TfrmVente_Caisse::setMenuHandler(const QString &entryName, std::function<void()> handler)
{
    // Submenus, separators and unknown names are refused with std::invalid_argument rather than
    // silently ignored.
    QAction *a = actions_.value(entryName.toUpper());
    if (!a || a->menu() || a->isSeparator())
        throw std::invalid_argument("not an entry of the sales screen's menu: " + entryName.toStdString());
    menuHandlers_.insert(entryName.toUpper(), std::move(handler));
    // an entry of those who hold every right stays theirs, whenever it is wired
    a->setEnabled(!a->property("everyRightOnly").toBool() || s_.identity.holdsEveryRight());
    // The previous connection is dropped, so wiring an entry again replaces its command rather
    // than running it twice.
    disconnect(a, &QAction::triggered, this, nullptr);
    connect(a, &QAction::triggered, this, [this, key = entryName.toUpper()] { runMenuEntry(key); });
    // the about button opens what its menu entry opens
    if (entryName.compare(QStringLiteral("mnAPropos"), Qt::CaseInsensitive) == 0)
        btnAPropos->setEnabled(true);
    // and the large "F3 Chercher" button what the article search's entry opens
    if (entryName.compare(QStringLiteral("mnFindArt"), Qt::CaseInsensitive) == 0)
        btnChercher->setEnabled(true);
}

void TfrmVente_Caisse::runMenuEntry(const QString &entryName)
{
    // An unwired name gives an empty function, and nothing runs.
    const std::function<void()> handler = menuHandlers_.value(entryName.toUpper());
    if (!handler)
        return; // its window is not there yet
    // A held tile must not keep adding articles under the window the handler opens.
    stopLongPress();
    GuardDb(s_.dm.connection(), handler);
    focusCode();
}

void TfrmVente_Caisse::wireCommands()
{
    // the on-screen keypad types into the entry field that has the focus
    auto keypad = [this](const char16_t *button, Qt::Key key, const char16_t *text) {
        return [this, button, key, text] {
            pressFeedback(findChild<QPushButton *>(QString::fromUtf16(button)));
            QWidget *target = QApplication::focusWidget();
            if (target != edCode_B && target != edQte)
                target = edCode_B;
            const Qt::KeyboardModifiers mods = key == Qt::Key_Backspace ? Qt::NoModifier : Qt::KeypadModifier;
            QKeyEvent down(QEvent::KeyPress, key, mods, QString::fromUtf16(text));
            QKeyEvent up(QEvent::KeyRelease, key, mods, QString::fromUtf16(text));
            QApplication::sendEvent(target, &down);
            QApplication::sendEvent(target, &up);
        };
    };
    // The screen's own commands, buttons and menu entries alike. The windows
    // of other subsystems come from the application (setMenuHandler).
    const Command commands[] = {
        {u"btn_Enter", [this] { btn_EnterClick(); }},
        {u"btn_Plus", [this] { btnPlusClick(); }},
        {u"btn_Minus", [this] { btnMinusClick(); }},
        {u"btnDelete", [this] { btnDeleteClick(); }},
        {u"btnValider", [this] { btnValiderClick(); }},
        {u"btnFirst", [this] { btnFirstClick(); }},
        {u"btnPrior", [this] { btnPriorClick(); }},
        {u"btnNext", [this] { btnNextClick(); }},
        {u"btnLast", [this] { btnLastClick(); }},
        {u"btnAttente", [this] { btnAttenteClick(); }},
        {u"btnPrior_Ticket", [this] { btnPrior_TicketClick(); }},
        {u"btnNext_Ticket", [this] { btnNext_TicketClick(); }},
        {u"btnModifPU", [this] { btnModifPUClick(); }},
        {u"btnDelArt", [this] { btnDelArtClick(); }},
        {u"btnGetFavoris", [this] { btnGetFavorisClick(); }},
        {u"btnAPropos",
         [this] {
             pressFeedback(btnAPropos);
             runMenuEntry(QStringLiteral("mnAPropos"));
         }},
        {u"btnChercher",
         [this] {
             pressFeedback(btnChercher);
             runMenuEntry(QStringLiteral("mnFindArt"));
         }},
        {u"btnQuitter",
         [this] {
             pressFeedback(btnQuitter);
             close();
         }},
        {u"btnMenu",
         [this] {
             pressFeedback(btnMenu);
             mainMenu_->exec(btnMenu->mapToGlobal(QPoint(0, btnMenu->height())));
             focusCode();
         }},
        {u"btnEchap",
         [this] {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : this, &esc);
         }},
        {u"btn_0", keypad(u"btn_0", Qt::Key_0, u"0")},
        {u"btn_1", keypad(u"btn_1", Qt::Key_1, u"1")},
        {u"btn_2", keypad(u"btn_2", Qt::Key_2, u"2")},
        {u"btn_3", keypad(u"btn_3", Qt::Key_3, u"3")},
        {u"btn_4", keypad(u"btn_4", Qt::Key_4, u"4")},
        {u"btn_5", keypad(u"btn_5", Qt::Key_5, u"5")},
        {u"btn_6", keypad(u"btn_6", Qt::Key_6, u"6")},
        {u"btn_7", keypad(u"btn_7", Qt::Key_7, u"7")},
        {u"btn_8", keypad(u"btn_8", Qt::Key_8, u"8")},
        {u"btn_9", keypad(u"btn_9", Qt::Key_9, u"9")},
        {u"btn_Dot", keypad(u"btn_Dot", Qt::Key_Period, u".")},
        {u"btn_Back", keypad(u"btn_Back", Qt::Key_Backspace, u"")},
        {u"mnCancel", [this] { btnDeleteClick(); }},
        {u"Avlider1", [this] { btnValiderClick(); }},
        {u"Premierarticle1", [this] { btnFirstClick(); }},
        {u"Aricleprcdent1", [this] { btnPriorClick(); }},
        {u"Dernierarticle1", [this] { btnLastClick(); }},
        {u"Articlesuivant1", [this] { btnNextClick(); }},
        {u"Augmenterlaquantit1", [this] { btnPlusClick(); }},
        {u"Diminuerlaquantit1", [this] { btnMinusClick(); }},
        {u"Miseenattente1", [this] { btnAttenteClick(); }},
        {u"mnNext_Ticket", [this] { btnNext_TicketClick(); }},
        {u"mnPrior_Ticket", [this] { btnPrior_TicketClick(); }},
        {u"Supprimerlarticle1", [this] { btnDelArtClick(); }},
        {u"mnRemise", [this] { mnRemiseClick(); }},
        {u"mnDisplayRacc", [this] { showShortcutList(); }},
        {u"mnChangeUser", [this] { changeUser(); }},
        {u"mnCalculette", [this] { startCalculator(); }},
        {u"mnImageDim", [this] { showImageDim(); }},
        {u"mnQuitter", [this] { close(); }},
    };
    for (const Command &c : commands) {
        const QString name = QString::fromUtf16(c.name);
        // Menu entries then run through `runMenuEntry`, with its guard and the return of focus;
        // buttons get only the database guard.
        if (actions_.contains(name.toUpper()))
            setMenuHandler(name, c.handler);
        else if (!WireButton(*this, name, [this, h = c.handler] { GuardDb(s_.dm.connection(), h); }))
            unwired_ << name;
    }
    // opened from the application, enabled once its window is wired
    btnAPropos->setEnabled(menuHandlers_.contains(QStringLiteral("MNAPROPOS")));
    // Same rule as for the about button: the search button stays disabled until the search window
    // is wired.
    btnChercher->setEnabled(menuHandlers_.contains(QStringLiteral("MNFINDART")));

    connect(grdTilo->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &cur) {
        // A row chosen in the grid becomes the ticket's selection. The equality test stops the
        // loop this would start, since `modify` resets the model and the reset handler reselects
        // the same row.
        if (cur.isValid() && cur.row() != model_.ticket().selected())
            model_.modify([&](Ticket &t) { t.select(cur.row()); });
        showSelectedLine();
    });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        // After any reset the grid highlight follows the ticket; with -1 no row is selected.
        const int sel = model_.ticket().selected();
        if (sel >= 0)
            grdTilo->selectRow(sel);
        showSelectedLine();
    });
    connect(grdTilo, &QTableView::customContextMenuRequested, this, [this](const QPoint &p) {
        mainMenu_->exec(grdTilo->viewport()->mapToGlobal(p));
        focusCode();
    });
    // the screen carries the menu outside touch mode (and in touch mode once a ticket was validated)
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        mainMenu_->exec(mapToGlobal(p));
        focusCode();
    });
    // Outside touch mode the screen carries the menu from the start; `btnValiderClick` attaches it
    // in touch mode as well.
    attachScreenMenu(!s_.settings.tactile);
}

// ---------------------------------------------------------------- session

bool TfrmVente_Caisse::startSession()
{
    // False means the login was refused or the loading failed; the session is then closed and the
    // caller ends the program.
    if (!session_.logIn())
        return false;
    return loadSession();
}

TfrmVente_Caisse::NewSession TfrmVente_Caisse::startNewSession(const QString &before,
                                                               const std::function<bool()> &change)
{
    // Nothing changes while a ticket is in progress or held; the vendor is told why.
    const QString refusal = OpenTicketsMessage(openTickets(), before);
    if (!refusal.isEmpty()) {
        ShowInformation(refusal);
        focusCode();
        return NewSession::Refused;
    }
    // The session is closed before `change` runs, and its result only decides the return value.
    // Either way the vendor logs in again.
    session_.logOff();
    const bool changed = change();
    // a new session either way: the vendor logs in again on the database in use
    held_.forgetAll();
    // A failed login or load closes the screen without the closing question.
    if (!session_.logIn() || !loadSession()) {
        forcedClose_ = true;
        close();
        return NewSession::Ended;
    }
    recomputeTotals();
    return changed ? NewSession::Changed : NewSession::Unchanged;
}

bool TfrmVente_Caisse::loadSession()
{
    // Every step below that reads the database ends the start-up cleanly when it fails.
    if (!GuardDb(s_.dm.connection(), [&] {
            fb::Connection &db = s_.dm.connection();
            shop_ = LoadShopIdentity(db, s_.shopName);
            params_ = LoadCounterParams(db);
            // The clock is started from the server's date and time; every date label below reads
            // it.
            s_.clock.start(s_.dm.ServerDateTime());
        }))
        return abandonSession();
    // price changes allowed: the three top buttons keep their row, otherwise two share it
    btnModifPU->setVisible(params_.modifyPxInTilo);

    lDate->setText(FormatDate(s_.clock.today()));
    // Panel 0 shows the year, 1 the date, 2 the version, 3 the protocol, 5 the database path; 6
    // starts empty.
    statusPanels_[0]->setText(QString::number(s_.clock.today().year()));
    statusPanels_[1]->setText(FormatDate(s_.clock.today()));
    statusPanels_[2]->setText(VersionString());
    statusPanels_[3]->setText(s_.location.protocol);
    statusPanels_[5]->setText(s_.location.path);
    statusPanels_[6]->clear();
    lTot->setText(QStringLiteral("0.00"));
    lAttente->setText(QStringLiteral("0"));
    lCurDet->setText(QString::number(held_.current()));
    lNbArt->setText(QStringLiteral("0"));
    lIdFact->setText(QStringLiteral("0"));
    lCaisse->setText(s_.settings.idCaisse);
    lIP->setText(s_.workstationAddress);
    updateVendorLabel();
    // The menu rights read the database, so their failure abandons the start like the reads above.
    if (!GuardDb(s_.dm.connection(), [&] { applyMenuRights(); }))
        return abandonSession();
    setupEntry();
    try {
        // Both events are handled in `onDatabaseEvent`: favourites trigger a rebuild of the box,
        // shortcuts a reload.
        s_.dm.listenToEvents({QStringLiteral("FART UPDATED"), QStringLiteral("RACC UPDATED")});
    } catch (const fb::Error &) {
        // the till works all the same; the favourites and shortcuts of other tills show at the next start
    }
    // Guarded but not fatal: the screen starts even if the favourites or shortcuts failed to load.
    GuardDb(s_.dm.connection(), [&] { applyCounterSettings(); });
    focusCode();
    return true;
}

// The error was shown: the session the login opened is closed again, so that
// the vendor is not left logged on, and the program ends.
bool TfrmVente_Caisse::abandonSession()
{
    // The flag lets the caller tell a failed start from a refused login.
    startFailed_ = true;
    session_.abandon();
    return false;
}

void TfrmVente_Caisse::setupEntry()
{
    EntryRules rules{s_.settings.prefCodeB, s_.settings.nbDecQte, params_.remTilo};
    // the lookups are prepared for one price category: a new one gets its own
    if (!lookup_ || lookup_->priceCategory() != priceCategory()) {
        auto lookup = std::make_unique<ArticleLookup>(s_.dm.connection(), priceCategory());
        if (entry_)
            entry_->setLookup(*lookup);
        lookup_ = std::move(lookup);
    }
    // The entry is created once; after that only its rules change.
    if (entry_)
        entry_->setRules(rules);
    else
        entry_ = std::make_unique<ArticleEntry>(*lookup_, model_, s_.clock, rules);
}

void TfrmVente_Caisse::applySettings()
{
    edQte->setDecimals(s_.settings.nbDecQte);
    model_.setQuantityDecimals(s_.settings.nbDecQte);
    model_.setRowColours(FromTColor(s_.settings.gridColor), FromTColor(s_.settings.selectColor));
    grdTilo->viewport()->update();
    applyTotalStyle();
    btnEchap->setVisible(s_.settings.tactile);
    lCaisse->setText(s_.settings.idCaisse);
    // Only with a session, since the entry rules and the counter settings need the parameters and
    // the database.
    if (session_.loggedIn()) {
        setupEntry();
        GuardDb(s_.dm.connection(), [&] { applyCounterSettings(); });
    }
    focusCode();
}

void TfrmVente_Caisse::reloadShopIdentity()
{
    GuardDb(s_.dm.connection(), [&] { shop_ = LoadShopIdentity(s_.dm.connection(), s_.shopName); });
}

void TfrmVente_Caisse::updateVendorLabel()
{
    lVendeur->setText(s_.identity.displayName());
}

namespace {
// What the mode and the configuration show, never what the logged-in
// vendor's own rights hide.
std::function<bool(const QString &)> configuredVisibility(bool discountEnabled, bool supervisor)
{
    // Captures by value, so the function stays valid after this returns.
    return [=](const QString &name) { return EntryShownByConfiguration(name, discountEnabled, supervisor); };
}
} // namespace

std::vector<RightsEntry> TfrmVente_Caisse::guardedEntries() const
{
    // Uses the same configuration filter as `applyMenuRights`, so both agree on which entries the
    // configuration shows.
    return GuardedEntries(MainMenuDefinition(), s_.location.networked,
                          configuredVisibility(params_.enableRemTilo, s_.identity.role == Role::Supervisor));
}

void TfrmVente_Caisse::applyMenuRights()
{
    const MenuVisibility vis =
        session_.menuRights(MainMenuDefinition(), s_.location.networked, params_.enableRemTilo,
                            configuredVisibility(params_.enableRemTilo, s_.identity.role == Role::Supervisor));
    for (auto it = actions_.begin(); it != actions_.end(); ++it) {
        // An entry missing from the map stays visible. A hidden entry can still be reached by its
        // shortcut (`menuShortcut`).
        it.value()->setVisible(vis.value(it.key(), true));
        if (it.value()->property("everyRightOnly").toBool())
            it.value()->setEnabled(menuHandlers_.contains(it.key()) && s_.identity.holdsEveryRight());
    }
    focusCode();
}

// ---------------------------------------------------------------- ticket

void TfrmVente_Caisse::pressFeedback(QAbstractButton *b)
{
    if (!b)
        return;
    // The button is drawn pressed for 40 ms and released for 20 ms. repaint is needed because the
    // sleep blocks the event loop, so an update would never show.
    b->setDown(true);
    b->repaint();
    QThread::msleep(40);
    b->setDown(false);
    b->repaint();
    QThread::msleep(20);
}

std::optional<DiversPrice> TfrmVente_Caisse::askDivers(const QString &code, const QString &desig, Money qty)
{
    stopLongPress(); // no tick while the window is open
    TfrmArt_Divers dlg(code, desig, qty, this);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // Cancel gives no price, and the entry then has no price to use for the article.
    return DiversPrice{dlg.unitPrice(), dlg.quantity()};
}

void TfrmVente_Caisse::btn_EnterClick()
{
    if (!entry_)
        return;
    // Empty when the text does not parse as a quantity.
    const auto typed = edQte->value();
    if (!typed) {
        ShowInformation(QStringLiteral("La quantité est incorrecte !"));
        edQte->setFocus();
        return;
    }
    // A quantity above 9999999.99 needs confirmation; No sends the vendor back to the quantity
    // field.
    if (*typed > *Money::parse(u"9999999.99")) {
        if (ShowMessageWindow(QStringLiteral("La quantité semble incorrecte !\rContinuer ?"), mkConfirmation,
                              mbYesNo) != mrYes) {
            edQte->setFocus();
            return;
        }
    }
    pressFeedback(btn_Enter);
    EntryResult r;
    try {
        // `askDivers` is passed as a callback, so the entry opens the price window only for an
        // article that needs one.
        r = entry_->enter(edCode_B->text(), *typed,
                          [this](const QString &c, const QString &d, Money q) { return askDivers(c, d, q); });
    } catch (const MoneyOverflow &) {
        // An overflow gets its own message and returns to the code field.
        ShowMessageWindow(QStringLiteral("La quantité ou le montant dépasse la capacité de la caisse !"), mkError,
                          mbOKOnly);
        focusCode();
        return;
    } catch (...) {
        focusCode(); // the guard shows the error; the ticket is unchanged
        throw;
    }
    switch (r.outcome) {
    case EntryOutcome::NotFound:
        // The code and quantity the entry returned are put back, so the vendor can correct them.
        stopLongPress();
        edCode_B->setText(r.code);
        edQte->setValue(r.quantity);
        ShowInformation(kArticleNotFound);
        break;
    case EntryOutcome::OpenPayment:
        // The entry called for the payment, so the ticket is validated as if F10 were pressed.
        btnValiderClick();
        break;
    case EntryOutcome::LineAdded:
    case EntryOutcome::LineMerged:
        // A new or merged line clears both fields; setting a quantity clears only the quantity.
        edCode_B->clear();
        edQte->clear();
        recomputeTotals();
        break;
    case EntryOutcome::QuantitySet:
        edQte->clear();
        recomputeTotals();
        break;
    case EntryOutcome::DiversCancelled:
        recomputeTotals();
        break;
    case EntryOutcome::TicketInDoubt:
        refusedWhileInDoubt();
        break;
    case EntryOutcome::Nothing:
        break;
    }
    showSelectedLine();
    focusCode();
    // The code is selected, so the next scan replaces it.
    edCode_B->selectAll();
    grdTilo->viewport()->update();
}

bool TfrmVente_Caisse::refusedWhileInDoubt()
{
    // True, with the warning shown, when the ticket has a sale in doubt; callers then leave the
    // ticket as it is.
    const auto &pending = model_.ticket().pendingSale();
    if (!pending)
        return false;
    ShowMessageWindow(TicketInDoubtMessage(pending->idFact), mkWarning, mbOKOnly);
    focusCode();
    return true;
}

void TfrmVente_Caisse::btnPlusClick()
{
    pressFeedback(findChild<QPushButton *>(QStringLiteral("btn_Plus")));
    if (refusedWhileInDoubt())
        return;
    // `plus` and `minus` return whether a line changed; only then are the totals redrawn.
    if (entry_ && entry_->plus())
        recomputeTotals();
    focusCode();
}

void TfrmVente_Caisse::btnMinusClick()
{
    pressFeedback(findChild<QPushButton *>(QStringLiteral("btn_Minus")));
    if (refusedWhileInDoubt())
        return;
    if (entry_ && entry_->minus())
        recomputeTotals();
    focusCode();
}

void TfrmVente_Caisse::recomputeTotals()
{
    const Money total = model_.ticket().total();
    // Above 999999.99 the font grows to 34 points once. The flag is not cleared here, so the font
    // stays large for the rest of the session.
    if (total > *Money::parse(u"999999.99") && !bigTotalFont_) {
        QFont f = lTot->font();
        f.setPointSize(34);
        lTot->setFont(f);
        bigTotalFont_ = true;
    }
    lTot->setText(total.format(2));
    lAttente->setText(QString::number(held_.count()));
    lCurDet->setText(QString::number(held_.current()));
    lNbArt->setText(QString::number(model_.ticket().lineCount()));
    // Recalling tickets is possible only while at least one is held.
    btnPrior_Ticket->setEnabled(held_.count() > 0);
    btnNext_Ticket->setEnabled(held_.count() > 0);
    applyTotalStyle();
}

void TfrmVente_Caisse::showTotalText(const QString &text)
{
    lTot->setText(text);
}

void TfrmVente_Caisse::clearTicket()
{
    // Cleared through `modify`, so the grid resets too. The totals are not recomputed here, which
    // leaves the last total on display.
    model_.modify([](Ticket &t) { t.clear(); });
    for (QLabel *l : {lBigDesig, lBigQte, lBigPU, lBigTot})
        l->clear();
}

void TfrmVente_Caisse::showSelectedLine()
{
    const int sel = model_.ticket().selected();
    if (sel < 0) {
        for (QLabel *l : {lBigDesig, lBigQte, lBigPU, lBigTot})
            l->clear();
        return;
    }
    const TicketLine &l = model_.ticket().line(sel);
    lBigDesig->setText(l.designation);
    // The large label uses the short form, not the grid's fixed decimals.
    lBigQte->setText(l.quantity.toShortString());
    lBigPU->setText(l.unitPrice.format(2));
    lBigTot->setText(l.total.format(2));
    // Panel 4 shows the selected article's id.
    statusPanels_[4]->setText(QString::number(l.idArt));
}

void TfrmVente_Caisse::btnDeleteClick()
{
    // An empty ticket gets its message before any question.
    if (model_.ticket().isEmpty()) {
        ShowInformation(QStringLiteral("Aucun ticket à supprimer !"));
        focusCode();
        return;
    }
    stopLongPress();
    pressFeedback(btnDelete);
    if (refusedWhileInDoubt())
        return;
    if (ShowMessageWindow(QStringLiteral("Etes-vous sûr de vouloir supprimer ce ticket ?"), mkConfirmation, mbYesNo) ==
        mrYes) {
        clearTicket();
        recomputeTotals();
    }
    focusCode();
}

void TfrmVente_Caisse::btnValiderClick()
{
    stopLongPress();
    pressFeedback(btnValider);
    // Disabled during the payment against a second validation. The scope guard re-enables it and
    // refocuses on every return path, a throw included.
    btnValider->setEnabled(false);
    const auto reenable = qScopeGuard([this] {
        btnValider->setEnabled(true);
        focusCode();
    });
    if (model_.ticket().isEmpty())
        return;
    // Once a validation starts, the screen carries the menu, even in touch mode.
    attachScreenMenu(true);
    if (!payment_)
        return;
    QString recorded;
    // True when the sale was recorded; `recorded` receives the number shown in the "N°" counter.
    if (payment_(*this, &recorded)) {
        // A new ticket number is taken only for a recorded sale.
        held_.takeNewNumber();
        lCurDet->setText(QString::number(held_.current()));
        lAttente->setText(QString::number(held_.count()));
        lIdFact->setText(recorded);
        // the paid total stays on display until the next ticket changes
        clearTicket();
    }
}

void TfrmVente_Caisse::btnFirstClick()
{
    pressFeedback(findChild<QPushButton *>(QStringLiteral("btnFirst")));
    // The grid takes the focus so the moved selection shows. The model reset then selects the row
    // and refreshes the large labels.
    grdTilo->setFocus();
    model_.modify([](Ticket &t) { t.selectFirst(); });
}

void TfrmVente_Caisse::btnPriorClick()
{
    pressFeedback(findChild<QPushButton *>(QStringLiteral("btnPrior")));
    grdTilo->setFocus();
    model_.modify([](Ticket &t) { t.selectPrevious(); });
}

void TfrmVente_Caisse::btnNextClick()
{
    pressFeedback(findChild<QPushButton *>(QStringLiteral("btnNext")));
    grdTilo->setFocus();
    model_.modify([](Ticket &t) { t.selectNext(); });
}

void TfrmVente_Caisse::btnLastClick()
{
    pressFeedback(findChild<QPushButton *>(QStringLiteral("btnLast")));
    grdTilo->setFocus();
    model_.modify([](Ticket &t) { t.selectLast(); });
}

void TfrmVente_Caisse::focusCode()
{
    // Enabled first, since a disabled field cannot take the focus. The frame is moved even while
    // the window is hidden.
    edCode_B->setEnabled(true);
    if (isVisible())
        edCode_B->setFocus();
    moveFocusFrame();
}

void TfrmVente_Caisse::moveFocusFrame()
{
    // the window's own focus child: right even while another window is active
    QWidget *f = focusWidget();
    // With the focus elsewhere, the frame hides and both fields lose their tint.
    if (f != edCode_B && f != edQte) {
        focusFrame_->hide();
        for (QWidget *w : {static_cast<QWidget *>(edCode_B), static_cast<QWidget *>(edQte)})
            w->setStyleSheet(QString());
        return;
    }
    // The frame extends 2 pixels beyond the field on every side.
    focusFrame_->setGeometry(f->geometry().adjusted(-2, -2, 2, 2));
    focusFrame_->show();
    focusFrame_->lower();
    for (QWidget *w : {static_cast<QWidget *>(edCode_B), static_cast<QWidget *>(edQte)})
        w->setStyleSheet(w == f ? QStringLiteral("background: %1;").arg(FromTColor(16774367).name()) : QString());
}

bool TfrmVente_Caisse::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == edCode_B || watched == edQte) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        QTimer::singleShot(0, this, [this] { moveFocusFrame(); });
    // Keys addressed to this window's own controls (a dialog's never are),
    // before the control sees them; no window manager is needed for it. A key
    // passed on climbs to the parents and comes by again: the table then
    // passes it on again, so nothing happens twice.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this && session_.loggedIn()) {
        auto *ke = static_cast<QKeyEvent *>(event);
        bool consumed = false;
        // a key whose command failed was the table's all the same
        if (!GuardDb(s_.dm.connection(), [&] { consumed = handleKey(ke); }) || consumed)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmVente_Caisse::handleKey(QKeyEvent *ke)
{
    // the menu's own shortcuts come first: its entries are never shown when they are typed
    const QKeySequence typed(ke->keyCombination());
    for (const auto &[entry, sequence] : menuShortcuts_) {
        if (sequence == typed) {
            menuShortcut(entry);
            return true;
        }
    }
    // the window's own focus child: right even while the window is not the active one
    const QWidget *focus = focusWidget();
    KeyContext ctx;
    ctx.focus = focus == edCode_B ? KeyFocus::Code : focus == edQte ? KeyFocus::Quantity : KeyFocus::Other;
    ctx.codeEmpty = edCode_B->text().isEmpty();
    ctx.quantityZero = edQte->valueOr(Money()).isZero();
    // The key table decides from the key, the modifiers and this context, e.g. whether the code
    // field is empty.
    switch (CounterKeyAction(ke->key(), ke->modifiers(), ctx)) {
    case CounterKey::None:
        break;
    case CounterKey::Ok:
        btn_EnterClick();
        return true;
    case CounterKey::Escape:
        stopLongPress();
        focusCode();
        edCode_B->selectAll();
        return true;
    case CounterKey::FocusQuantity:
        edQte->setFocus();
        edQte->selectAll();
        return true;
    case CounterKey::Quit:
        close();
        return true;
    case CounterKey::Search:
        runMenuEntry(QStringLiteral("mnFindArt"));
        return true;
    case CounterKey::Hold:
        btnAttenteClick();
        return true;
    case CounterKey::ChangePrice:
        // Price changes are possible only when the parameters showed the button, whichever way
        // they are asked for.
        if (!btnModifPU->isHidden())
            btnModifPUClick();
        return true;
    case CounterKey::Discount:
        // the key gives no more than the menu entry the vendor's rights show
        if (discountAllowed())
            mnRemiseClick();
        return true;
    case CounterKey::CancelTicket:
        btnDeleteClick();
        return true;
    case CounterKey::ShortcutList:
        showShortcutList();
        return true;
    case CounterKey::Favourites:
        btnGetFavorisClick();
        return true;
    case CounterKey::Validate:
        btnValiderClick();
        return true;
    case CounterKey::ArticleList: {
        // Opens the article list only if the vendor's rights show the entry and its window is
        // wired.
        const QAction *a = menuAction(QStringLiteral("mnArticles"));
        if (a && a->isVisible() && a->isEnabled())
            runMenuEntry(QStringLiteral("mnArticles"));
        return true;
    }
    case CounterKey::FirstLine:
        btnFirstClick();
        return true;
    case CounterKey::LastLine:
        btnLastClick();
        return true;
    case CounterKey::PriorLine:
        btnPriorClick();
        return true;
    case CounterKey::NextLine:
        btnNextClick();
        return true;
    case CounterKey::PriorTicket:
        // These keys obey the same enabling as the buttons, so they do nothing with no held
        // ticket.
        if (btnPrior_Ticket->isEnabled())
            btnPrior_TicketClick();
        return true;
    case CounterKey::NextTicket:
        if (btnNext_Ticket->isEnabled())
            btnNext_TicketClick();
        return true;
    case CounterKey::QuantityPlus:
        btnPlusClick();
        return true;
    case CounterKey::QuantityMinus:
        btnMinusClick();
        return true;
    case CounterKey::ClearCode:
        edCode_B->clear();
        return true;
    case CounterKey::ZeroQuantity:
        edQte->setValue(Money());
        return true;
    case CounterKey::DeleteLine:
        btnDelArtClick();
        return true;
    }
    // Windows reports the Latin letter of a key as its virtual key under any layout
    const int latin = int(ke->nativeVirtualKey());
    // Letters outside A–Z pass 0. A key with no shortcut returns false and goes on to the control.
    if (const auto sk = ShortcutOf(ke->key(), ke->modifiers(), (latin >= 'A' && latin <= 'Z') ? latin : 0))
        return shortcutKey(*sk);
    return false;
}

bool TfrmVente_Caisse::shortcutKey(ShortcutKey key)
{
    // no statement for a key without article (a capital from a barcode reader)
    const std::optional<QStringList> found = shortcuts_.lookup(s_.dm.connection(), key);
    if (!found || found->isEmpty())
        return false;
    const QStringList &codes = *found;
    // A single article is added with quantity 1. If it has no code yet, it goes through the
    // code-generation path, but only when exactly one choice row comes back.
    if (codes.size() == 1) {
        if (codes[0].isEmpty()) {
            // the article has no code yet: offered to generate, as from the choice dialog
            const std::vector<ShortcutChoice> rows = LoadShortcutChoices(s_.dm.connection(), key);
            if (rows.size() == 1)
                addFavourite(rows[0].idArt, rows[0].codeB);
            focusCode();
            return true;
        }
        addArticleCode(codes[0], Money::fromUnits(1));
        focusCode();
        return true;
    }
    // With several articles a choice dialog opens; each pick is added under the database guard.
    stopLongPress();
    TfrmGetRacc dlg(
        s_.dm, key,
        [this](const QString &code, Money qty) { GuardDb(s_.dm.connection(), [&] { addArticleCode(code, qty); }); },
        s_.folders.program, s_.settings.oskProgram, this);
    dlg.exec();
    // The code field is cleared after the dialog.
    edCode_B->clear();
    focusCode();
    return true;
}

void TfrmVente_Caisse::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    moveFocusFrame();
}

void TfrmVente_Caisse::changeEvent(QEvent *e)
{
    // Each change of window state that leaves the window not minimized starts the clock's timer
    // again.
    if (e->type() == QEvent::WindowStateChange && !(windowState() & Qt::WindowMinimized))
        timer1_->start();
    QMainWindow::changeEvent(e);
}

// ---------------------------------------------------------------- menu commands

void TfrmVente_Caisse::showImageDim()
{
    // The callback writes the new size into the settings. It is compared afterwards so the tiles
    // are rebuilt only when the size changed.
    TfrmImageDim dlg(
        s_.settings.imageWidth, s_.settings.imageHeight,
        [this](int w, int h) {
            s_.settings.imageWidth = w;
            s_.settings.imageHeight = h;
        },
        this);
    RestoreFormPlacement(dlg, s_.ini);
    const QSize before(s_.settings.imageWidth, s_.settings.imageHeight);
    dlg.exec();
    SaveFormPlacement(dlg, s_.ini);
    if (QSize(s_.settings.imageWidth, s_.settings.imageHeight) != before)
        rebuildArtBox();
}

void TfrmVente_Caisse::startCalculator()
{
    StartCalculator();
}

OpenTickets TfrmVente_Caisse::openTickets() const
{
    // The count of held tickets comes from the held store, so tickets kept there count even if not
    // loaded.
    return OpenTickets{!model_.ticket().isEmpty(), held_.count()};
}

void TfrmVente_Caisse::changeUser()
{
    switch (session_.changeVendor(openTickets())) {
    case SalesSession::VendorChange::LoggedIn:
        // The held count and the menu are refreshed for the new vendor's rights.
        held_.forgetAll(); // the folder was emptied with the change
        recomputeTotals();
        updateVendorLabel();
        applyMenuRights();
        break;
    case SalesSession::VendorChange::LoginFailed:
        forcedClose_ = true;
        close();
        break;
    case SalesSession::VendorChange::Refused:
        focusCode();
        break;
    case SalesSession::VendorChange::Declined:
        break;
    }
}

void TfrmVente_Caisse::onDisconnectRequested()
{
    // The close waits three seconds (see the timer), then happens without a question.
    disconnectTimer_->start();
}

// ---------------------------------------------------------------- closing

bool TfrmVente_Caisse::confirmClose()
{
    // A forced close asks nothing. A ticket still open is dropped and a new number taken, so the
    // number is not reused.
    if (forcedClose_) {
        if (!model_.ticket().isEmpty()) {
            clearTicket();
            held_.takeNewNumber();
        }
        return true;
    }
    if (session_.mayClose(openTickets()))
        return true;
    focusCode();
    return false;
}

void TfrmVente_Caisse::closeEvent(QCloseEvent *e)
{
    // The closing work runs once. A later close is accepted directly, and sessionClosed is emitted
    // again.
    if (!closingDone_) {
        bool mayClose = true;
        // The question is asked only when logged in. If it fails under the guard, mayClose keeps
        // its true and the window closes.
        if (session_.loggedIn())
            GuardDb(s_.dm.connection(), [&] { mayClose = confirmClose(); });
        if (!mayClose) {
            e->ignore();
            return;
        }
        closingWork();
    }
    e->accept();
    emit sessionClosed();
}

void TfrmVente_Caisse::closeWithoutQuestion()
{
    forcedClose_ = true;
    close();
}

void TfrmVente_Caisse::closingWork()
{
    // Marked first, so a close caused during this work does not run it again.
    closingDone_ = true;
    // Settings, window placement and the ini file are saved before the folders are purged and the
    // vendor logged off, in the same order as a change of vendor.
    s_.settings.saveAtClose(s_.ini, s_.location.path, s_.settings.server, QFileInfo(s_.location.path).fileName());
    SaveFormPlacement(*this, s_.ini);
    s_.ini.save();
    PurgeFolder(s_.folders.picture);
    if (session_.loggedIn())
        session_.logOff();
    PurgeFolder(s_.folders.held);
}

// ---------------------------------------------------------------- held tickets

void TfrmVente_Caisse::showHeldOutcome(HeldTickets::Outcome o)
{
    using O = HeldTickets::Outcome;
    switch (o) {
    // Done and NothingHeld are silent. File failures are errors, a missing file is a warning, and
    // the rest are information.
    case O::Done:
    case O::NothingHeld:
        return;
    case O::WriteFailed:
    case O::ReadFailed:
        ShowMessageWindow(held_.message(o), mkError, mbOKOnly);
        return;
    case O::FileMissing:
        ShowMessageWindow(held_.message(o), mkWarning, mbOKOnly);
        return;
    case O::EmptyTicket:
    case O::Full:
    case O::AlreadyHeld:
        ShowInformation(held_.message(o));
        return;
    }
}

void TfrmVente_Caisse::btnAttenteClick()
{
    stopLongPress();
    pressFeedback(btnAttente);
    if (refusedWhileInDoubt())
        return;
    HeldTickets::Outcome o = HeldTickets::Outcome::Done;
    // Holding works on the ticket inside `modify`, so the grid resets after it.
    model_.modify([&](Ticket &t) { o = held_.hold(t); });
    showHeldOutcome(o);
    recomputeTotals();
    focusCode();
}

void TfrmVente_Caisse::recall(bool next)
{
    QPushButton *b = next ? btnNext_Ticket : btnPrior_Ticket;
    // A disabled button makes this do nothing, whether it was clicked or reached by a key.
    if (!b->isEnabled())
        return;
    pressFeedback(b);
    if (refusedWhileInDoubt())
        return;
    HeldTickets::Outcome o = HeldTickets::Outcome::Done;
    // The previous and next buttons differ only in the direction the held store is walked.
    model_.modify([&](Ticket &t) { o = next ? held_.recallNext(t) : held_.recallPrevious(t); });
    recomputeTotals();
    showSelectedLine();
    showHeldOutcome(o);
    focusCode();
}

void TfrmVente_Caisse::btnPrior_TicketClick()
{
    recall(false);
}

void TfrmVente_Caisse::btnNext_TicketClick()
{
    recall(true);
}

// ---------------------------------------------------------------- line changes

void TfrmVente_Caisse::btnModifPUClick()
{
    // With the button hidden, neither the key nor the menu changes a price.
    if (btnModifPU->isHidden() || model_.ticket().isEmpty())
        return;
    pressFeedback(btnModifPU);
    if (refusedWhileInDoubt())
        return;
    // With no selection, the price change applies to row 1, the newest line: -1 becomes 0.
    const int sel = std::max(0, model_.ticket().selected());
    const TicketLine &l = model_.ticket().line(sel);
    TfrmModif_PU dlg(l.designation, l.unitPrice, this);
    if (dlg.exec() == QDialog::Accepted) {
        try {
            // An overflow leaves a message. The totals and labels are redrawn either way.
            model_.modify([&](Ticket &t) { ChangeUnitPrice(t, sel, dlg.price()); });
        } catch (const MoneyOverflow &) {
            ShowMessageWindow(QStringLiteral("La quantité ou le montant dépasse la capacité de la caisse !"), mkError,
                              mbOKOnly);
        }
        recomputeTotals();
        showSelectedLine();
    }
    focusCode();
}

bool TfrmVente_Caisse::discountAllowed()
{
    // Both the counter parameter and the vendor's right to the entry are needed; `handleKey` uses
    // this so the key gives no more than the menu.
    return params_.enableRemTilo && s_.rights.CanOpen(QStringLiteral("mnRemise"));
}

void TfrmVente_Caisse::mnRemiseClick()
{
    if (!params_.enableRemTilo || model_.ticket().isEmpty())
        return;
    if (refusedWhileInDoubt())
        return;
    // With no selection the discount goes to row 1, as for a price change.
    const int sel = std::max(0, model_.ticket().selected());
    TfrmRemise dlg(this);
    RestoreFormPlacement(dlg, s_.ini);
    // The placement is saved whether the dialog was accepted or not.
    const bool ok = dlg.exec() == QDialog::Accepted;
    SaveFormPlacement(dlg, s_.ini);
    if (ok) {
        // The dialog's rate is 0 when nothing usable was typed.
        model_.modify([&](Ticket &t) { GiveDiscount(t, sel, dlg.rate()); });
        recomputeTotals();
        showSelectedLine();
    }
    focusCode();
}

void TfrmVente_Caisse::btnDelArtClick()
{
    stopLongPress();
    pressFeedback(btnDelArt);
    if (refusedWhileInDoubt())
        return;
    // With no selection (-1) the question is still asked, but nothing is deleted.
    const int sel = model_.ticket().selected();
    // the row asked about shows red, also under the selection colour
    model_.setDoomedRow(sel);
    const QPalette normal = grdTilo->palette();
    QPalette red = normal;
    // The selection colour turns red too, so a selected doomed row is red as well.
    red.setColor(QPalette::Highlight, Qt::red);
    grdTilo->setPalette(red);
    // Painted at once, since the modal question that follows would delay an update.
    grdTilo->viewport()->repaint();
    const bool yes =
        ShowMessageWindow(QStringLiteral("Supprimer l'article sélectionné ?"), mkConfirmation, mbYesNo) == mrYes;
    // The palette and the doomed row are restored before any deletion, whatever the answer.
    grdTilo->setPalette(normal);
    model_.setDoomedRow(-1);
    if (yes && sel >= 0) {
        model_.modify([&](Ticket &t) { DeleteLine(t, sel); });
        recomputeTotals();
        showSelectedLine();
    }
    grdTilo->viewport()->update();
    // Both entry fields are reset whatever the answer.
    edQte->setValue(Money());
    edCode_B->clear();
    focusCode();
}

// ---------------------------------------------------------------- shortcuts and favourites

void TfrmVente_Caisse::addArticleCode(const QString &code, Money quantity)
{
    // The article goes through the same path as a typed code, with its checks and messages.
    edCode_B->setText(code);
    edQte->setValue(quantity);
    btn_EnterClick();
}

void TfrmVente_Caisse::addFavourite(int idArt, const QString &knownCode)
{
    // Blocks reentry: a long-press tick or a nested dialog cannot add a second article while one
    // is being added.
    if (addingFavourite_)
        return;
    addingFavourite_ = true;
    const auto done = qScopeGuard([this] { addingFavourite_ = false; });
    const auto ask = [this] {
        stopLongPress(); // no tick under the question
        return ShowMessageWindow(kMissingCodeQuestion, mkConfirmation, mbYesNo) == mrYes;
    };
    // A known code is used trimmed. Otherwise ArticleCodeOrGenerate may ask, through `ask`, before
    // generating one.
    const std::optional<QString> code = knownCode.trimmed().isEmpty() ? ArticleCodeOrGenerate(s_.dm, idArt, ask)
                                                                      : std::optional<QString>(knownCode.trimmed());
    // No code means nothing is added.
    if (!code) {
        focusCode();
        return;
    }
    addArticleCode(*code, Money::fromUnits(1));
    focusCode();
}

void TfrmVente_Caisse::showShortcutList()
{
    stopLongPress();
    TfrmShowRacc dlg(s_.dm, this);
    dlg.exec();
    focusCode();
}

bool TfrmVente_Caisse::artBoxShown() const
{
    // Shown means touch mode, not hidden, and a second splitter pane taller than zero.
    return s_.settings.tactile && !ArtBox_->isHidden() && splitter_->sizes().value(1) > 0;
}

void TfrmVente_Caisse::applyArtBoxVisibility()
{
    ArtBox_->setVisible(s_.settings.tactile);
    if (s_.settings.tactile) {
        // For example, a 300-pixel splitter with artboxHeight 250 gives total max(300, 350) = 350
        // and sizes {100, 250}.
        const int total = std::max(splitter_->height(), s_.settings.artboxHeight + 100);
        splitter_->setSizes({total - s_.settings.artboxHeight, s_.settings.artboxHeight});
    }
}

void TfrmVente_Caisse::btnGetFavorisClick()
{
    stopLongPress();
    pressFeedback(btnGetFavoris);
    // In touch mode with the box pushed away, the button restores the box instead of opening the
    // dialog.
    if (s_.settings.tactile && !artBoxShown()) {
        // the box was pushed away: it comes back, built afresh
        applyArtBoxVisibility();
        rebuildArtBox();
        focusCode();
        return;
    }
    TfrmGetFavoris dlg(
        s_.dm, s_.settings.tactile,
        [this](int idArt, const QString &code) { GuardDb(s_.dm.connection(), [&] { addFavourite(idArt, code); }); },
        this);
    dlg.exec();
    focusCode();
}

void TfrmVente_Caisse::rebuildArtBox()
{
    // A pending debounced rebuild is dropped, since this one replaces it.
    artBoxRebuild_->stop();
    stopLongPress(); // the pressed tile goes: its release would never come
    // Outside touch mode the box is only emptied.
    if (!s_.settings.tactile) {
        ArtBox_->clearTiles();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor is restored on every exit, a throw included.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    ArtBox_->clearTiles();
    // Each tile is at least 8 pixels in each dimension, e.g. a width of 0 gives 8.
    ArtBox_->setTiles(LoadFavouriteTiles(s_.dm.connection()),
                      QSize(std::max(8, s_.settings.imageWidth), std::max(8, s_.settings.imageHeight)));
}

void TfrmVente_Caisse::applyCounterSettings()
{
    // The interval is clamped as in the constructor, so changed settings take effect.
    Timer22_->setInterval(qBound(200, s_.settings.tempsAppui, 2000));
    shortcuts_.reload(s_.dm.connection());
    applyArtBoxVisibility();
    attachScreenMenu(!s_.settings.tactile);
    rebuildArtBox();
}

void TfrmVente_Caisse::onDatabaseEvent(const QString &name)
{
    // Events are ignored when no vendor is logged in.
    if (!session_.loggedIn())
        return;
    if (name == QStringLiteral("FART UPDATED")) {
        if (s_.settings.tactile)
            artBoxRebuild_->start(); // every sale posts one: a burst makes one rebuild
    } else if (name == QStringLiteral("RACC UPDATED")) {
        GuardDb(s_.dm.connection(), [this] { shortcuts_.reload(s_.dm.connection()); });
    }
}

void TfrmVente_Caisse::stopLongPress()
{
    Timer22_->stop();
    // -1 means no tile is pressed; `longPressTick` checks for it.
    pressedArt_ = -1;
}

void TfrmVente_Caisse::startLongPress(int idArt)
{
    pressedArt_ = idArt;
    // The timer repeats, so each interval the tile stays pressed adds one more article.
    Timer22_->start();
}

void TfrmVente_Caisse::longPressTick()
{
    // a tick under a window or while an article is being added is not a press
    if (pressedArt_ < 0 || addingFavourite_ || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    // The id is copied because the question inside `addFavourite` calls `stopLongPress`, which
    // resets pressedArt_.
    const int id = pressedArt_;
    GuardDb(s_.dm.connection(), [&] { addFavourite(id); });
}

void TfrmVente_Caisse::tileDoubleClicked(int idArt)
{
    // The timer is stopped so the press that started the double click adds nothing more; the
    // double click adds one article.
    stopLongPress();
    if (FavouriteTileWidget *t = ArtBox_->tile(idArt))
        t->flash();
    GuardDb(s_.dm.connection(), [&] { addFavourite(idArt); });
}
