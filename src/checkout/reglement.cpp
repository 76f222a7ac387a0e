/*
 * Runs the payment dialog of the sales screen: its widgets are built in code, each button is found
 * by object name in a command table, and a key filter on every child maps function keys and Enter
 * onto the same operations. PaymentFlow holds the payment and the sale and drives the window back
 * through the PaymentDisplay overrides (showDue, proposeEspeces, showBonus, recording). Validating
 * records the sale at most once under GuardDb, then may render the receipt from what the database
 * recorded and hand it to the receipt output, and closes after a delay. SettlePendingSale settles
 * a sale whose commit was cut off, with a recorder from the same factory, before anything else is
 * paid.
 */
#include "checkout/reglement.h"

#include "checkout/receipt_output.h"
#include "checkout/receipts.h"
#include "counter/ticket_model.h"
#include "db/dm.h"
#include "db/guard.h"
#include "global/identity.h"
#include "global/messages.h"
#include "global/money_edit.h"
#include "global/settings.h"
#include "global/version.h"
#include "global/window_helpers.h"
#include "platform/external_programs.h"
#include "platform/server_clock.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Window width without the touch keypad; with it the window is kTouchWidth wide and the keypad
// panel gets 495 - 345 - 8 = 142 px.
constexpr int kNarrowWidth = 345;
constexpr int kTouchWidth = 495;
// Name of a dynamic property; the blink timer only flashes labels that carry it as true.
const char *const kBlinking = "blinking";
const QString kFocusStyle = QStringLiteral("background-color: rgb(128, 255, 0);");
const QString kTitle = QStringLiteral("Règlement");

// Buttons never take focus, so QApplication::focusWidget stays on the field the on-screen keypad
// types into.
QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    // Enter belongs to the fields, never to a default button
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Only flags the label; the flashing is done by the timer, and clearing the style sheet removes a
// transparent colour the timer may have left.
void setBlinking(QLabel *l, bool on)
{
    l->setProperty(kBlinking, on);
    if (!on)
        l->setStyleSheet({});
}

// Shows the button pressed for downMs then released for upMs, blocking the GUI thread; repaint
// paints at once because no events run during the sleeps.
void press(QPushButton *b, int downMs, int upMs)
{
    b->setDown(true);
    b->repaint();
    QThread::msleep(static_cast<unsigned long>(downMs));
    b->setDown(false);
    b->repaint();
    QThread::msleep(static_cast<unsigned long>(upMs));
}

// Aggregate initialisation: the order of the fields must follow LoyaltyRules.
LoyaltyRules loyaltyOf(const CounterParams &p)
{
    return LoyaltyRules{p.caPoint, p.valPoint, p.minBonus, p.applyRemAuto};
}

// A set makeRecorder factory wins; otherwise the till's own recorder is built from the services
// and this till's idCaisse.
std::unique_ptr<SaleRecorder> recorderOf(const PaymentServices &s)
{
    if (s.makeRecorder)
        return s.makeRecorder();
    return std::make_unique<SaleRecorder>(s.dm, s.identity, s.clock, s.settings.idCaisse, loyaltyOf(s.params));
}

// The receipt of a recorded sale, read back from the database; false when it
// cannot be rendered (the vendor was told why).
bool renderReceipt(const PaymentServices &s, const ReceiptValues &v, ReportDocument &doc)
{
    ReceiptContext c;
    c.appTitle = VersionString();
    c.shop = s.shop;
    c.vendorUserId = s.identity.userId;
    c.printPv = s.settings.printPv;
    c.lineReturn = s.settings.lineReturn;
    c.now = s.clock.now();
    // The output's notice is shared by every receipt it prints, so a refused saved layout is told
    // once for as long as the output lives.
    c.layoutNotice = &s.output.layoutNotice;
    // Lets queued events, such as pending repaints, run before the blocking database read.
    QCoreApplication::processEvents();
    // False when the rendering threw and GuardDb caught it; doc is then left as it was.
    return GuardDb(s.dm.connection(),
                   [&] { doc = RenderReceipt(s.dm.connection(), ReceiptModelOf(s.settings.typeTicket), v, c); });
}

} // namespace

// flow_ is built with *this as its display and reads s_, so s_ must stay declared before flow_;
// Escape reports mrCancel until a sale is recorded.
TfrmReglement::TfrmReglement(PaymentServices services, TicketModel &ticket, QWidget *parent)
    : QDialog(parent), s_(std::move(services)),
      flow_(s_.dm, ticket, loyaltyOf(s_.params), s_.params.remTilo, recorderOf(s_), *this), escapeResult_(mrCancel)
{
    setObjectName(QStringLiteral("frmReglement"));
    setWindowTitle(kTitle);
    // The command table finds buttons by object name and applyButtonSet moves them, so both need
    // buildUi to have run.
    buildUi();
    wireCommands();
    applyButtonSet();

    // what the sales screen sets before showing the window
    lTot->setText(flow_.payment().due().format(2).trimmed());
    // The whole amount due is proposed in cash, so Enter on the cash field validates an exact
    // payment with no change.
    edMtEspece->setValue(flow_.payment().due());
    lARendre->setText(QStringLiteral("0.00"));
    updateChange();

    auto *blink = new QTimer(this);
    blink->setObjectName(QStringLiteral("tmBlink"));
    blink->setInterval(500);
    // dim toggles every 500 ms, so a blinking label shows and hides its text once a second; a
    // transparent colour hides it without moving the layout.
    connect(blink, &QTimer::timeout, this, [this, dim = false]() mutable {
        dim = !dim;
        for (QLabel *l : {lARendre, lTotRem})
            if (l->property(kBlinking).toBool())
                l->setStyleSheet(dim ? QStringLiteral("color: transparent;") : QString());
    });
    blink->start();

    // Only children that exist now get the filter; widgets created later see none of the keys or
    // focus colours.
    const auto children = findChildren<QWidget *>();
    for (QWidget *w : children)
        w->installEventFilter(this);
}

TfrmReglement::~TfrmReglement() = default;

void TfrmReglement::buildUi()
{
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(8);
    // No size constraint, so the fixed width set on first show decides the window's width.
    root->setSizeConstraint(QLayout::SetNoConstraint);

    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("pnlReglement"));
    // The left panel is the narrow width less the root margins, 4 + 4.
    left->setFixedWidth(kNarrowWidth - 8);
    auto *col = new QVBoxLayout(left);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);

    lTot = new QLabel(left);
    lTot->setObjectName(QStringLiteral("lTot"));
    lTot->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lTot->setMinimumHeight(56);
    lTot->setStyleSheet(QStringLiteral("QLabel { color: white; background: #800000; padding: 2px 8px; }"));
    QFont big = lTot->font();
    big.setPointSize(26);
    big.setBold(true);
    lTot->setFont(big);
    col->addWidget(lTot);

    auto *client = new QHBoxLayout;
    client->addWidget(caption(QStringLiteral("Code Client : "), left));
    edCodeClient = new QLineEdit(left);
    edCodeClient->setObjectName(QStringLiteral("edCodeClient"));
    edCodeClient->setMaxLength(20);
    client->addWidget(edCodeClient, 1);
    btnOk = button(QStringLiteral("btnOk"), QStringLiteral("OK"), left);
    btnOk->setFixedWidth(40);
    btnOk->setEnabled(false);
    client->addWidget(btnOk);
    btnClient = button(QStringLiteral("btnClient"), QStringLiteral("F4"), left);
    btnClient->setFixedWidth(40);
    client->addWidget(btnClient);
    col->addLayout(client);

    shpRemise = new QFrame(left);
    shpRemise->setObjectName(QStringLiteral("shpRemise"));
    shpRemise->setFrameShape(QFrame::Box);
    auto *rem = new QGridLayout(shpRemise);
    rem->setContentsMargins(6, 4, 6, 4);
    lRemise = new QLabel(QStringLiteral("Remise : "), shpRemise);
    lRemise->setObjectName(QStringLiteral("lRemise"));
    rem->addWidget(lRemise, 0, 0);
    lTotRem = new QLabel(shpRemise);
    lTotRem->setObjectName(QStringLiteral("lTotRem"));
    lTotRem->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont remFont = lTotRem->font();
    remFont.setPointSize(14);
    remFont.setBold(true);
    lTotRem->setFont(remFont);
    rem->addWidget(lTotRem, 0, 1);
    btnApplyRem = button(QStringLiteral("btnApplyRem"), QStringLiteral("F5 - Appliquer la Remise"), shpRemise);
    btnApplyRem->setEnabled(false);
    rem->addWidget(btnApplyRem, 1, 0, 1, 2);
    col->addWidget(shpRemise);

    auto *amounts = new QGridLayout;
    edNoChq = new QLineEdit(left);
    edNoChq->setObjectName(QStringLiteral("edNoChq"));
    edNoChq->setMaxLength(20);
    edMtChq = new MoneyEdit(left, 2);
    edMtChq->setObjectName(QStringLiteral("edMtChq"));
    edMtEspece = new MoneyEdit(left, 2);
    edMtEspece->setObjectName(QStringLiteral("edMtEspece"));
    QFont amountFont = edMtEspece->font();
    amountFont.setPointSize(14);
    amountFont.setBold(true);
    edMtEspece->setFont(amountFont);
    edMtChq->setFont(amountFont);
    amounts->addWidget(caption(QStringLiteral("Réfs chèque : "), left), 0, 0);
    amounts->addWidget(edNoChq, 0, 1);
    amounts->addWidget(caption(QStringLiteral("Montant chèque : "), left), 1, 0);
    amounts->addWidget(edMtChq, 1, 1);
    amounts->addWidget(caption(QStringLiteral("Espèces (F7) : "), left), 2, 0);
    amounts->addWidget(edMtEspece, 2, 1);
    col->addLayout(amounts);

    auto *rendre = new QLabel(QStringLiteral("Monnaie à Rendre"), left);
    rendre->setAlignment(Qt::AlignCenter);
    col->addWidget(rendre);
    lARendre = new QLabel(left);
    lARendre->setObjectName(QStringLiteral("lARendre"));
    lARendre->setAlignment(Qt::AlignCenter);
    lARendre->setMinimumHeight(44);
    QFont changeFont = lARendre->font();
    changeFont.setPointSize(22);
    changeFont.setBold(true);
    lARendre->setFont(changeFont);
    col->addWidget(lARendre);

    // The validation buttons keep the places the button sets give them.
    auto *pnlValid = new QWidget(left);
    pnlValid->setObjectName(QStringLiteral("pnlValid"));
    // 74 px holds the 16 px labels at the top, the 54 px buttons placed at 18 and a margin.
    pnlValid->setFixedHeight(74);
    lAvecTicket = new QLabel(QStringLiteral("Avec ticket"), pnlValid);
    lAvecTicket->setObjectName(QStringLiteral("lAvecTicket"));
    lAvecTicket->setAlignment(Qt::AlignCenter);
    lSansTicket = new QLabel(QStringLiteral("Sans ticket"), pnlValid);
    lSansTicket->setObjectName(QStringLiteral("lSansTicket"));
    lSansTicket->setAlignment(Qt::AlignCenter);
    btnCancel = button(QStringLiteral("btnCancel"), QStringLiteral("F8\nAnnuler"), pnlValid);
    btnValidWoTicket = button(QStringLiteral("btnValidWoTicket"), QStringLiteral("F12\nVali&der"), pnlValid);
    btnValider = button(QStringLiteral("btnValider"), QStringLiteral("F10\nValider"), pnlValid);
    col->addWidget(pnlValid);
    col->addStretch(1);
    root->addWidget(left);

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedWidth(kTouchWidth - kNarrowWidth - 8);
    auto *keys = new QGridLayout(pnlButtons);
    keys->setContentsMargins(0, 0, 0, 0);
    auto key = [&](const QString &name, const QString &text, int row, int column) {
        QPushButton *b = button(name, text, pnlButtons);
        b->setMinimumHeight(44);
        keys->addWidget(b, row, column);
    };
    for (int n = 1; n <= 9; ++n)
        key(QStringLiteral("btn_%1").arg(n), QString::number(n), (9 - n) / 3, (n - 1) % 3);
    key(QStringLiteral("btn_0"), QStringLiteral("0"), 3, 0);
    key(QStringLiteral("btn_Dot"), QStringLiteral("."), 3, 1);
    key(QStringLiteral("btnBack"), QStringLiteral("←"), 3, 2);
    QPushButton *kb = button(QStringLiteral("btnKeyboard"), QStringLiteral("Clavier"), pnlButtons);
    kb->setMinimumHeight(44);
    keys->addWidget(kb, 4, 0, 1, 3);
    imLogo = new QLabel(QStringLiteral("Tilo"), pnlButtons);
    imLogo->setObjectName(QStringLiteral("imLogo"));
    imLogo->setAlignment(Qt::AlignCenter);
    QFont logoFont = imLogo->font();
    logoFont.setPointSize(24);
    logoFont.setBold(true);
    imLogo->setFont(logoFont);
    keys->addWidget(imLogo, 5, 0, 1, 3);
    keys->setRowStretch(6, 1);
    root->addWidget(pnlButtons);

    // OK is enabled only for a non-blank code; Enter in the code field checks the same state.
    connect(edCodeClient, &QLineEdit::textChanged, this,
            [this](const QString &t) { btnOk->setEnabled(!t.trimmed().isEmpty()); });
    connect(edMtEspece, &QLineEdit::textChanged, this, [this] { updateChange(); });
    connect(edMtChq, &QLineEdit::textChanged, this, [this] { updateChange(); });
}

void TfrmReglement::wireCommands()
{
    // the keypad types into the field that has the focus
    auto keypadKey = [this](Qt::Key key, const char16_t *text) {
        // text points at a UTF-16 literal of the table below, which lives for the whole run.
        return [this, key, text] { keypad(key, QString::fromUtf16(text)); };
    };
    const Command commands[] = {
        {u"btnOk", [this] { LookUpCustomerCard(); }},
        {u"btnClient", [this] { edCodeClient->setFocus(); }},
        {u"btnApplyRem", [this] { ApplyBonus(); }},
        {u"btnValider", [this] { btnValiderClick(); }},
        {u"btnValidWoTicket", [this] { btnValidWoTicketClick(); }},
        {u"btnCancel", [this] { btnCancelClick(); }},
        {u"btnKeyboard", [this] { StartOnScreenKeyboard(s_.programFolder, s_.settings.oskProgram); }},
        {u"btn_0", keypadKey(Qt::Key_0, u"0")},
        {u"btn_1", keypadKey(Qt::Key_1, u"1")},
        {u"btn_2", keypadKey(Qt::Key_2, u"2")},
        {u"btn_3", keypadKey(Qt::Key_3, u"3")},
        {u"btn_4", keypadKey(Qt::Key_4, u"4")},
        {u"btn_5", keypadKey(Qt::Key_5, u"5")},
        {u"btn_6", keypadKey(Qt::Key_6, u"6")},
        {u"btn_7", keypadKey(Qt::Key_7, u"7")},
        {u"btn_8", keypadKey(Qt::Key_8, u"8")},
        {u"btn_9", keypadKey(Qt::Key_9, u"9")},
        {u"btn_Dot", keypadKey(Qt::Key_Period, u".")},
        {u"btnBack", keypadKey(Qt::Key_Backspace, u"←")},
    };
    for (const Command &c : commands) {
        const QString name = QString::fromUtf16(c.name);
        // Each handler runs under GuardDb, so a database error in a click is caught there; names
        // that WireButton cannot match are kept in unwired_.
        if (!WireButton(*this, name, [this, h = c.handler] { GuardDb(s_.dm.connection(), h); }))
            unwired_ << name;
    }
}

// PRINT_TICKET: 0 only "with receipt", 2 only "without receipt", else both.
void TfrmReglement::applyButtonSet()
{
    const int set = s_.settings.printTicket;
    // One validation button: Cancel at 8 and the shown button at 168, each 157 wide; both: three
    // 104 px buttons at 8, 115 and 222 with the labels above the last two.
    const int labelTop = 0, top = 18, height = 54;
    if (set == 0 || set == 2) {
        lAvecTicket->hide();
        lSansTicket->hide();
        btnCancel->setGeometry(8, top, 157, height);
        QPushButton *shown = set == 0 ? btnValider : btnValidWoTicket;
        QPushButton *hidden = set == 0 ? btnValidWoTicket : btnValider;
        shown->setGeometry(168, top, 157, height);
        hidden->hide();
    } else {
        btnCancel->setGeometry(8, top, 104, height);
        btnValidWoTicket->setGeometry(115, top, 104, height);
        btnValider->setGeometry(222, top, 104, height);
        lSansTicket->setGeometry(115, labelTop, 104, 16);
        lAvecTicket->setGeometry(222, labelTop, 104, 16);
    }
}

// placed_ limits placement and the touch layout to the first show.
void TfrmReglement::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (placed_)
        return;
    placed_ = true;
    RestoreFormPlacement(*this, s_.ini);
    const bool touch = s_.settings.tactile;
    pnlButtons->setVisible(touch);
    pnlButtons->setEnabled(touch);
    imLogo->setVisible(touch);
    // Set after the saved placement is restored, so the fixed width overrides any stored width.
    setFixedWidth(touch ? kTouchWidth : kNarrowWidth);
    focusEspeces();
}

// Every way out (buttons, Escape, the closing timer) goes through here, so the placement is saved
// each time.
void TfrmReglement::done(int r)
{
    SaveFormPlacement(*this, s_.ini);
    QDialog::done(r);
}

// Escape reports mrCancel before the sale is recorded and mrOk after, since RecordSale sets
// escapeResult_.
void TfrmReglement::reject()
{
    done(escapeResult_);
}

// ---------------------------------------------------------------- amounts

Money TfrmReglement::especes() const
{
    // A field with no value counts as the default Money.
    return edMtEspece->valueOr(Money());
}

Money TfrmReglement::cheque() const
{
    return edMtChq->valueOr(Money());
}

PaymentFlow::Tendered TfrmReglement::tendered() const
{
    // withReceipt_ is set by validate before the flow reads it, so the flow knows whether this
    // validation prints.
    return PaymentFlow::Tendered{especes(), cheque(), edNoChq->text(), withReceipt_};
}

void TfrmReglement::showDue()
{
    lTot->setText(flow_.payment().due().format(2).trimmed());
    updateChange();
}

void TfrmReglement::proposeEspeces(Money v)
{
    edMtEspece->setValue(v);
}

// The flow calls this with true when it starts writing the sale and false when it stops, whatever
// the outcome.
void TfrmReglement::recording(bool started)
{
    if (!started) {
        endBusy();
        return;
    }
    press(btnValider, 50, 0);
    if (s_.showScreenTotal)
        s_.showScreenTotal(flow_.payment().due().format(2).trimmed());
    // busy_ pairs this single override cursor with exactly one restore in endBusy, even when
    // endBusy is reached twice.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    busy_ = true;
}

void TfrmReglement::endBusy()
{
    if (busy_) {
        QApplication::restoreOverrideCursor();
        busy_ = false;
    }
}

void TfrmReglement::updateChange()
{
    // An overflow in the change shows kOverflowMessage blinking instead of an amount; otherwise
    // any non-zero change blinks.
    Money change;
    try {
        change = ChangeDue(especes(), cheque(), flow_.payment().due());
    } catch (const MoneyOverflow &) {
        lARendre->setText(QString::fromUtf16(kOverflowMessage));
        setBlinking(lARendre, true);
        return;
    }
    lARendre->setText(change.format(2).trimmed());
    setBlinking(lARendre, !change.isZero());
}

void TfrmReglement::focusEspeces()
{
    edMtEspece->setFocus();
    edMtEspece->selectAll();
}

void TfrmReglement::showBonus()
{
    const Payment &payment = flow_.payment();
    // The available bonus blinks while the payment shows it; F5 follows the enabled state of
    // btnApplyRem.
    if (payment.bonusShown()) {
        lTotRem->setText(payment.availableBonus().format(2).trimmed());
        setBlinking(lTotRem, true);
    } else {
        lTotRem->clear();
        setBlinking(lTotRem, false);
    }
    btnApplyRem->setEnabled(payment.canApplyBonus());
}

void TfrmReglement::LookUpCustomerCard()
{
    // The trimmed code is written back so the field shows exactly what was looked up.
    const QString code = edCodeClient->text().trimmed();
    edCodeClient->setText(code);
    // Unknown resets the title, Found appends the customer's name, NoCode leaves the title as it
    // is.
    switch (flow_.lookUpCard(code)) {
    case PaymentFlow::Card::Unknown:
        setWindowTitle(kTitle);
        break;
    case PaymentFlow::Card::Found:
        setWindowTitle(kTitle + QStringLiteral(" *** ") + flow_.payment().customerName());
        break;
    case PaymentFlow::Card::NoCode:
        break;
    }
    focusEspeces();
}

void TfrmReglement::ApplyBonus()
{
    // Disabled before the flow runs, so a repeated click or F5 finds it off; when the bonus is not
    // applied it stays off.
    btnApplyRem->setEnabled(false);
    if (!flow_.applyBonus())
        return;
    updateChange();
    focusEspeces();
}

// ---------------------------------------------------------------- validation

void TfrmReglement::btnValiderClick()
{
    validate(true);
}

void TfrmReglement::btnValidWoTicketClick()
{
    validate(false);
}

void TfrmReglement::btnCancelClick()
{
    // 100 ms down and 60 ms up show the press before the window closes.
    press(btnCancel, 100, 60);
    // a recorded sale is never reported as cancelled
    done(flow_.recorded() ? mrOk : mrCancel);
}

void TfrmReglement::validate(bool withReceipt)
{
    // Reentry guard: it is reset only when recording is refused, so after a sale is recorded any
    // further validation is ignored until the window closes.
    if (validating_)
        return;
    validating_ = true;
    withReceipt_ = withReceipt;
    btnValider->setEnabled(false);
    btnValidWoTicket->setEnabled(false);
    // The whole window is disabled while the sale is written so no input reaches it.
    setEnabled(false);
    // Recording happens at most once; an already recorded sale goes straight to its receipt.
    if (!flow_.recorded()) {
        bool recorded = false;
        // whatever escapes (a lost connection, an overflow) leaves the window usable
        const bool ran = GuardDb(s_.dm.connection(), [&] { recorded = RecordSale(); });
        // GuardDb caught an exception: the busy cursor is dropped and the window reopened on the
        // cash field; recorded is still false, so the next test returns.
        if (!ran) {
            endBusy();
            refuse(edMtEspece);
        }
        if (!recorded) {
            validating_ = false;
            return; // refused: the window is open again
        }
    }
    if (withReceipt)
        PrintReceipt();
    // duree counts half-seconds: 4 closes the window after 2000 ms; a negative value closes it at
    // the next event loop turn.
    QTimer::singleShot(std::max(0, s_.settings.duree) * 500, this, [this] { done(mrOk); });
}

// Back to waiting for input, nothing written.
void TfrmReglement::refuse(QWidget *focus)
{
    setEnabled(true);
    btnValider->setEnabled(true);
    btnValidWoTicket->setEnabled(true);
    if (focus) {
        focus->setFocus();
        // The text is selected so the next keystroke replaces the refused amount.
        if (auto *edit = qobject_cast<QLineEdit *>(focus))
            edit->selectAll();
    }
}

bool TfrmReglement::RecordSale()
{
    const PaymentFlow::Validation v = flow_.validate(tendered());
    if (!v.recorded) {
        // The flow says which field caused the refusal: the card code or else the cash amount.
        refuse(v.focus == PaymentFlow::Refocus::Card ? static_cast<QWidget *>(edCodeClient) : edMtEspece);
        return false;
    }
    if (v.ticketRepriced && s_.ticketRepriced)
        s_.ticketRepriced();
    // From here on Escape and Cancel both report the sale as recorded.
    escapeResult_ = mrOk;
    btnValider->setEnabled(true);
    btnValidWoTicket->setEnabled(true);
    return true;
}

void TfrmReglement::PrintReceipt()
{
    // The receipt values are taken from the fields as typed at validation time.
    const ReceiptValues v = flow_.receiptValues(tendered(), s_.settings.idCaisse, s_.identity.idVendor);
    ReportDocument doc;
    // the sale is recorded whatever happens to its receipt
    if (!renderReceipt(s_, v, doc))
        return;
    // the preview is a child of this window: it must take input while we wait
    setEnabled(true);
    // These buttons stay off while the window is enabled for the preview, so none of them can be
    // clicked during it.
    for (QPushButton *b : {btnValider, btnValidWoTicket, btnCancel, btnOk, btnApplyRem})
        b->setEnabled(false);
    OutputReceipt(s_.output, doc, s_.settings.printToScreen, s_.ini, this);
    // Disabled again until the closing timer calls done.
    setEnabled(false);
}

// ---------------------------------------------------------------- keys

void TfrmReglement::keypad(int key, const QString &text)
{
    QWidget *target = QApplication::focusWidget();
    // Keys go only to a widget inside this dialog; a focus elsewhere drops the key.
    if (!target || !isAncestorOf(target))
        return;
    // Backspace carries no text, so the field deletes a character instead of inserting the arrow.
    const QString typed = key == Qt::Key_Backspace ? QString() : text;
    QKeyEvent down(QEvent::KeyPress, key, Qt::KeypadModifier, typed);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::KeypadModifier, typed);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
}

bool TfrmReglement::eventFilter(QObject *watched, QEvent *event)
{
    // Every line edit, the money fields included, is painted green while it has the focus.
    if (qobject_cast<QLineEdit *>(watched)) {
        auto *edit = static_cast<QLineEdit *>(watched);
        if (event->type() == QEvent::FocusIn)
            edit->setStyleSheet(kFocusStyle);
        else if (event->type() == QEvent::FocusOut)
            edit->setStyleSheet({});
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    const bool ctrl = k->modifiers().testFlag(Qt::ControlModifier);
    // The key is consumed once an action ran, even when GuardDb caught an error in it.
    auto handled = [&](const std::function<void()> &action) {
        GuardDb(s_.dm.connection(), action);
        return true;
    };
    switch (k->key()) {
    case Qt::Key_F8:
        return handled([this] { btnCancelClick(); });
    case Qt::Key_F7:
        return handled([this] { focusEspeces(); });
    case Qt::Key_F4:
        return handled([this] { edCodeClient->setFocus(); });
    case Qt::Key_F5:
        // A disabled F5 falls through to the default handling.
        if (!btnApplyRem->isEnabled())
            break;
        return handled([this] { ApplyBonus(); });
    case Qt::Key_F10:
        // Function keys honour the button set: a hidden or disabled validation button ignores its
        // key.
        if (!btnValider->isEnabled() || btnValider->isHidden())
            break;
        return handled([this] { btnValiderClick(); });
    case Qt::Key_F12:
        if (!btnValidWoTicket->isEnabled() || btnValidWoTicket->isHidden())
            break;
        return handled([this] { btnValidWoTicketClick(); });
    case Qt::Key_Escape:
        // Escape goes through reject, so it returns the current escape result.
        return handled([this] { reject(); });
    case Qt::Key_A:
        if (ctrl)
            return handled([this] { btnCancelClick(); });
        break;
    case Qt::Key_V:
        if (ctrl && btnValider->isEnabled() && !btnValider->isHidden())
            return handled([this] { btnValiderClick(); });
        break;
    case Qt::Key_D:
        if (ctrl && btnValidWoTicket->isEnabled() && !btnValidWoTicket->isHidden())
            return handled([this] { btnValidWoTicketClick(); });
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter looks up the card in the code field and validates with a receipt in the cash
        // field; in other fields it is passed on.
        if (watched == edCodeClient) {
            if (btnOk->isEnabled())
                return handled([this] { LookUpCustomerCard(); });
            break;
        }
        if (watched == edMtEspece && btnValider->isEnabled() && !btnValider->isHidden())
            return handled([this] { btnValiderClick(); });
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- sales screen

PendingSettlement SettlePendingSale(PaymentServices &services, TicketModel &ticket, QWidget *parent,
                                    qint64 *recordedNumber)
{
    const std::optional<PendingSale> pending = ticket.ticket().pendingSale();
    // No pending sale: nothing is read from the database.
    if (!pending)
        return PendingSettlement::None;
    SaleOutcome out;
    {
        // The recorder is scoped so it is gone before any message or receipt is shown.
        const std::unique_ptr<SaleRecorder> recorder = recorderOf(services);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        out = recorder->Settle(pending->idFact, pending->customerId);
        QApplication::restoreOverrideCursor();
    }
    // The database still cannot say whether the sale exists, so the pending mark is left for a
    // later try.
    if (out.status == SaleOutcome::InDoubt) {
        ShowMessageWindow(out.message, mkError, mbOKOnly);
        return PendingSettlement::StillInDoubt;
    }
    if (!out.recorded()) {
        // The pending mark is cleared so the ticket can be paid again.
        ticket.modify([](Ticket &t) { t.setPendingSale(std::nullopt); });
        ShowInformation(PendingSaleNotRecorded(pending->idFact));
        return PendingSettlement::NotRecorded;
    }
    ShowInformation(PendingSaleFoundRecorded(out.idFact));
    // recordedNumber may be null when the caller does not need the number.
    if (recordedNumber)
        *recordedNumber = out.idFact;
    // The receipt prints only when it was asked at payment; a render failure still reports
    // Recorded, since the sale exists.
    if (pending->withReceipt) {
        ReportDocument doc;
        if (renderReceipt(services,
                          ReceiptOfPendingSale(*pending, out, services.settings.idCaisse, services.identity.idVendor),
                          doc))
            OutputReceipt(services.output, doc, services.settings.printToScreen, services.ini, parent);
    }
    return PendingSettlement::Recorded;
}
