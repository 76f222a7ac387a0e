#pragma once
// TfrmVente_Caisse: the sales screen, main window of the program. It holds
// the ticket in progress and opens every other window from its menu.
//
// The screen wires its own commands (buttons, keys, the menu entries that act
// on the ticket) and the rules of the session (SalesSession). A window of
// another subsystem is opened from the application (app/), which wires it to
// its menu entry when the screen is built:
//     screen.setMenuHandler(u"mnArticles"_s, [&] {
//         TfrmListArticle list(services.dm, services.identity, services.rights, ...);
//         list.exec();
//     });
// The entry is enabled from then on; until then it stays disabled. The window
// asks the vendor's rights with the entry's name (services.rights.CanWrite).

#include "counter/article_entry.h"
#include "counter/counter_keys.h"
#include "counter/counter_params.h"
#include "counter/counter_shortcuts.h"
#include "counter/held_tickets.h"
#include "counter/main_menu.h"
#include "counter/sales_session.h"
#include "counter/ticket_model.h"
#include "global/app_paths.h"
#include "global/identity.h"
#include "global/settings.h"
#include "platform/server_clock.h"
#include "users/rights.h"

#include <QDate>
#include <QKeySequence>
#include <QMainWindow>
#include <QMap>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class AnalogClock;
class ArtBox;
class QSplitter;
class MoneyEdit;
class QAbstractButton;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;
class TDM;

// What the application hands to the sales screen; it owns all of it.
struct CounterServices {
    TiloSettings &settings;
    IniFile &ini;
    AppFolders folders;
    DatabaseLocation location;
    QString workstationAddress;
    QString shopName;
    TDM &dm;
    Identity &identity;
    ServerClock &clock;
    RClockSettings rclock;
    // The vendors' rights on the entries of the menu, asked by every window it opens.
    Rights rights{dm, identity, MainMenuHasEntry};
    // The login window (users/), opened modally over `parent`: true when a
    // vendor logged in, with the login name typed. Unset: nobody logs in.
    std::function<bool(QWidget *parent, QString *loginName)> loginWindow = {};
    // The year of the database in use (its file is named after it).
    int workingYear = QDate::currentDate().year();
};

class TfrmVente_Caisse : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmVente_Caisse(CounterServices &services, QWidget *parent = nullptr);
    ~TfrmVente_Caisse() override;

    // First showing: login, shop identity and counter parameters, server time,
    // rights, extra-barcode table. False when the program must end: the login
    // was refused, or a step failed on the database (startFailed(); the error
    // was shown, the vendor's session closed and the database detached).
    bool startSession();
    bool startFailed() const { return startFailed_; }
    // A new session on another database (or the database restored): refused,
    // with the open-tickets message ending in `before`, while a ticket is in
    // progress or held; else the vendor's session is closed, `change` moves
    // the data module (false: it stayed where it was), a vendor logs in and
    // all that the start loaded is loaded again. A refused login ends the
    // program, as at start-up.
    enum class NewSession { Refused, Changed, Unchanged, Ended };
    NewSession startNewSession(const QString &before, const std::function<bool()> &change);
    // Closes as F2 does, without the question: the system asks the program to stop.
    void closeWithoutQuestion();

    // The payment window of the checkout; returns true when the sale was
    // recorded and sets the recorded ticket number. Unset: validation does nothing.
    using PaymentHandler = std::function<bool(TfrmVente_Caisse &screen, QString *recordedNumber)>;
    void setPaymentHandler(PaymentHandler h) { payment_ = std::move(h); }
    // A window opened from the menu; entries without one stay disabled. The
    // name must be an entry of the menu (std::invalid_argument otherwise).
    void setMenuHandler(const QString &entryName, std::function<void()> handler);
    // Names of the screen's command table that matched no control (none, unless misspelt).
    const QStringList &unwiredCommands() const { return unwired_; }

    TicketModel &ticketModel() { return model_; }
    const CounterParams &counterParams() const { return params_; }
    const ShopIdentity &shopIdentity() const { return shop_; }
    CounterServices &services() { return s_; }
    SalesSession &session() { return session_; }
    int priceCategory() const;
    // The entry of codes and barcodes, its lookups prepared for the price
    // category in force; null before the login.
    ArticleEntry *articleEntry() const { return entry_.get(); }
    int currentTicketNumber() const { return held_.current(); }
    const HeldTickets &heldTickets() const { return held_; }
    ArtBox *artBox() const { return ArtBox_; }
    QTimer *longPressTimer() const { return Timer22_; }
    QAction *menuAction(const QString &name) const { return actions_.value(name.toUpper()); }
    QMenu *mainMenu() const { return mainMenu_; }
    bool forcedClose() const { return forcedClose_; }

    // Commands (buttons, keys and menu entries all land here).
    void btn_EnterClick();
    void btnPlusClick();
    void btnMinusClick();
    void btnDeleteClick();  // cancel the ticket
    void btnValiderClick(); // hand the ticket to the payment
    void btnFirstClick();
    void btnPriorClick();
    void btnNextClick();
    void btnLastClick();
    // Held tickets.
    void btnAttenteClick();
    void btnPrior_TicketClick();
    void btnNext_TicketClick();
    // The selected line: its unit price, a discount, its deletion.
    void btnModifPUClick();
    void mnRemiseClick();
    void btnDelArtClick();
    // Keyboard shortcuts and favourites.
    void showShortcutList();
    void btnGetFavorisClick();
    void rebuildArtBox();
    // What the parameters (or connection) dialog changes at the counter:
    // the letters of the shortcuts, the favourites box and the long-press
    // interval. Call it after the settings or the database changed.
    void applyCounterSettings();
    // Everything the parameters dialog changes, applied at once: decimals,
    // row colours, total style, touch mode, till code, price category and
    // barcode prefix of the next scan, and applyCounterSettings().
    void applySettings();
    // The shop identity read again (after it was edited): the next receipt
    // and printout carry it.
    void reloadShopIdentity();
    // Every article added without typing goes through the code field and the
    // OK button, as if typed.
    void addArticleCode(const QString &code, Money quantity);
    // A favourite (tile or dialog): its code read, generated when missing.
    void addFavourite(int idArt, const QString &knownCode = {});
    // A key typed on the screen's own widgets; true when consumed.
    bool handleKey(QKeyEvent *ke);
    void changeUser();
    void showImageDim();
    void startCalculator();
    void applyMenuRights();
    // The entries of the menu that are rights in this till's mode and
    // configuration: the one walk the login's rights and the rights window make.
    std::vector<RightsEntry> guardedEntries() const;
    void recomputeTotals();
    void clearTicket();
    // The total label shows `text` (the payment puts the amount due there).
    void showTotalText(const QString &text);

    // Question asked before closing; true when the window may close.
    bool confirmClose();

signals:
    void sessionClosed();

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *e) override;

private:
    void buildUi();
    void buildMenu();
    QMenu *addMenuEntries(QMenu *parent, const std::vector<MenuEntry> &entries);
    void wireCommands();
    void pressFeedback(QAbstractButton *b);
    void showSelectedLine();
    // A ticket whose sale is in doubt cannot change: says so, true when refused.
    bool refusedWhileInDoubt();
    void focusCode();
    void moveFocusFrame();
    void applyTotalStyle();
    void updateVendorLabel();
    void setupEntry();
    bool loadSession();
    void onDisconnectRequested();
    // The context menu on the screen itself (it is always on the grid).
    void attachScreenMenu(bool attached);
    // Whether the menu is on the focused control or one that contains it.
    bool menuAttachedToFocus() const;
    // A menu shortcut typed anywhere on the window.
    void menuShortcut(const QString &entryName);
    void closingWork();
    bool abandonSession();
    OpenTickets openTickets() const;
    void runMenuEntry(const QString &entryName);
    void showHeldOutcome(HeldTickets::Outcome o);
    void recall(bool next);
    bool shortcutKey(ShortcutKey key);
    void stopLongPress();
    void startLongPress(int idArt);
    void longPressTick();
    void tileDoubleClicked(int idArt);
    void onDatabaseEvent(const QString &name);
    void applyArtBoxVisibility();
    bool artBoxShown() const;
    bool discountAllowed();
    std::optional<DiversPrice> askDivers(const QString &code, const QString &desig, Money qty);

    CounterServices &s_;
    SalesSession session_;
    TicketModel model_;
    CounterParams params_;
    ShopIdentity shop_;
    std::unique_ptr<ArticleLookup> lookup_;
    std::unique_ptr<ArticleEntry> entry_;
    PaymentHandler payment_;
    QMap<QString, std::function<void()>> menuHandlers_;
    QMap<QString, QAction *> actions_; // by upper-case entry name
    QStringList unwired_;
    QMenu *mainMenu_ = nullptr;
    std::vector<std::pair<QString, QKeySequence>> menuShortcuts_; // entry name, its shortcut

    // widgets
    QLineEdit *edCode_B = nullptr;
    MoneyEdit *edQte = nullptr;
    QWidget *focusFrame_ = nullptr;
    QPushButton *btn_Enter = nullptr;
    QLabel *lBigDesig = nullptr, *lBigQte = nullptr, *lBigPU = nullptr, *lBigTot = nullptr;
    QTableView *grdTilo = nullptr;
    QWidget *pnlTot = nullptr;
    QLabel *lTot = nullptr, *lDate = nullptr, *lCurDet = nullptr, *lNbArt = nullptr, *lAttente = nullptr,
           *lIdFact = nullptr, *lVendeur = nullptr, *lCaisse = nullptr, *lIP = nullptr;
    QPushButton *btnDelete = nullptr, *btnModifPU = nullptr, *btnValider = nullptr, *btnAttente = nullptr,
                *btnChercher = nullptr, *btnGetFavoris = nullptr;
    QPushButton *btnMenu = nullptr, *btnEchap = nullptr, *btnAPropos = nullptr, *btnQuitter = nullptr;
    QPushButton *btnPrior_Ticket = nullptr, *btnNext_Ticket = nullptr, *btnDelArt = nullptr;
    QSplitter *splitter_ = nullptr;
    ArtBox *ArtBox_ = nullptr;
    QList<QLabel *> statusPanels_;
    AnalogClock *clock_ = nullptr;
    QTimer *timer10_ = nullptr, *timer1_ = nullptr, *disconnectTimer_ = nullptr;
    QTimer *Timer22_ = nullptr;       // long press on a favourite tile
    QTimer *artBoxRebuild_ = nullptr; // gathers a burst of "FART UPDATED"
    int pressedArt_ = -1;
    bool addingFavourite_ = false;

    HeldTickets held_;
    ShortcutBook shortcuts_;
    bool bigTotalFont_ = false;
    bool forcedClose_ = false;
    bool closingDone_ = false;
    bool menuOnScreen_ = false;
    bool startFailed_ = false;
};
