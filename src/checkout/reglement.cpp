#include "checkout/reglement.h"

#include "app/version.h"
#include "checkout/receipt_output.h"
#include "checkout/receipts.h"
#include "counter/article_lookup.h"
#include "counter/ticket_model.h"
#include "counter/vente_caisse.h"
#include "db/dm.h"
#include "db/guard.h"
#include "global/messages.h"
#include "global/money_edit.h"
#include "global/settings.h"
#include "global/window_helpers.h"
#include "platform/external_programs.h"
#include "platform/server_clock.h"
#include "users/identity.h"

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

constexpr int kNarrowWidth = 345;
constexpr int kTouchWidth = 495;
const char *const kBlinking = "blinking";
const QString kFocusStyle = QStringLiteral("background-color: rgb(128, 255, 0);");
const QString kTitle = QStringLiteral("Règlement");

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

void setBlinking(QLabel *l, bool on)
{
    l->setProperty(kBlinking, on);
    if (!on)
        l->setStyleSheet({});
}

void press(QPushButton *b, int downMs, int upMs)
{
    b->setDown(true);
    b->repaint();
    QThread::msleep(static_cast<unsigned long>(downMs));
    b->setDown(false);
    b->repaint();
    QThread::msleep(static_cast<unsigned long>(upMs));
}

LoyaltyRules loyaltyOf(const CounterParams &p)
{
    return LoyaltyRules{p.caPoint, p.valPoint, p.minBonus, p.applyRemAuto};
}

std::unique_ptr<SaleRecorder> recorderOf(const PaymentServices &s)
{
    if (s.makeRecorder)
        return s.makeRecorder();
    return std::make_unique<SaleRecorder>(s.dm, s.identity, s.clock, s.settings.idCaisse, loyaltyOf(s.params));
}

// What the vendor is told once a sale in doubt was looked up.
QString foundRecorded(qint64 idFact)
{
    return QStringLiteral("La vente n° %1 avait bien été enregistrée avant la coupure de la connexion : elle n'est "
                          "pas enregistrée une seconde fois.")
        .arg(idFact);
}
QString foundNotRecorded(qint64 idFact)
{
    return QStringLiteral("La vente n° %1 n'avait pas été enregistrée avant la coupure de la connexion : le ticket "
                          "peut être réglé à nouveau.")
        .arg(idFact);
}

// The receipt of a sale that turned out recorded: the payment as it was made
// when its commit was cut off.
ReceiptValues receiptOf(const PaymentServices &s, const PendingSale &p, const SaleOutcome &out)
{
    ReceiptValues v;
    v.idFact = out.idFact;
    v.idCaisse = s.settings.idCaisse;
    v.idVendor = s.identity.idVendor;
    v.noChq = p.chequeRef;
    v.mtChq = p.cheque;
    v.mtEsp = p.especes;
    v.discount = p.discount;
    v.customerName = p.customerName;
    v.customerPoints = p.customerId > 0 ? out.customerPoints : p.customerPoints;
    return v;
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
    c.layoutNotice = &s.output.layoutNotice;
    QCoreApplication::processEvents();
    return GuardDb(s.dm.connection(),
                   [&] { doc = RenderReceipt(s.dm.connection(), ReceiptModelOf(s.settings.typeTicket), v, c); });
}

} // namespace

TfrmReglement::TfrmReglement(PaymentServices services, TicketModel &ticket, QWidget *parent)
    : QDialog(parent), s_(std::move(services)), ticket_(ticket), sale_(ticket.ticket()),
      payment_(ticket.ticket().total(), loyaltyOf(s_.params)), cards_(s_.dm, loyaltyOf(s_.params)),
      recorder_(recorderOf(s_)), escapeResult_(mrCancel)
{
    setObjectName(QStringLiteral("frmReglement"));
    setWindowTitle(kTitle);
    buildUi();
    applyButtonSet();

    // what the sales screen sets before showing the window
    showDue();
    edMtEspece->setValue(payment_.due());
    lARendre->setText(QStringLiteral("0.00"));
    updateChange();

    auto *blink = new QTimer(this);
    blink->setObjectName(QStringLiteral("tmBlink"));
    blink->setInterval(500);
    connect(blink, &QTimer::timeout, this, [this, dim = false]() mutable {
        dim = !dim;
        for (QLabel *l : {lARendre, lTotRem})
            if (l->property(kBlinking).toBool())
                l->setStyleSheet(dim ? QStringLiteral("color: transparent;") : QString());
    });
    blink->start();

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
    root->setSizeConstraint(QLayout::SetNoConstraint);

    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("pnlReglement"));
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
    auto key = [&](const QString &name, const QString &text, int row, int column, int k) {
        QPushButton *b = button(name, text, pnlButtons);
        b->setMinimumHeight(44);
        keys->addWidget(b, row, column);
        connect(b, &QPushButton::clicked, this, [this, k, text] { keypad(k, text); });
    };
    for (int n = 1; n <= 9; ++n)
        key(QStringLiteral("btn_%1").arg(n), QString::number(n), (9 - n) / 3, (n - 1) % 3, Qt::Key_0 + n);
    key(QStringLiteral("btn_0"), QStringLiteral("0"), 3, 0, Qt::Key_0);
    key(QStringLiteral("btn_Dot"), QStringLiteral("."), 3, 1, Qt::Key_Period);
    key(QStringLiteral("btnBack"), QStringLiteral("←"), 3, 2, Qt::Key_Backspace);
    QPushButton *kb = button(QStringLiteral("btnKeyboard"), QStringLiteral("Clavier"), pnlButtons);
    kb->setMinimumHeight(44);
    keys->addWidget(kb, 4, 0, 1, 3);
    connect(kb, &QPushButton::clicked, this,
            [this] { StartOnScreenKeyboard(s_.programFolder, s_.settings.oskProgram); });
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

    connect(edCodeClient, &QLineEdit::textChanged, this,
            [this](const QString &t) { btnOk->setEnabled(!t.trimmed().isEmpty()); });
    connect(btnOk, &QPushButton::clicked, this,
            [this] { GuardDb(s_.dm.connection(), [this] { LookUpCustomerCard(); }); });
    connect(btnClient, &QPushButton::clicked, this, [this] { edCodeClient->setFocus(); });
    connect(btnApplyRem, &QPushButton::clicked, this,
            [this] { GuardDb(s_.dm.connection(), [this] { ApplyBonus(); }); });
    connect(edMtEspece, &QLineEdit::textChanged, this, [this] { updateChange(); });
    connect(edMtChq, &QLineEdit::textChanged, this, [this] { updateChange(); });
    connect(btnValider, &QPushButton::clicked, this,
            [this] { GuardDb(s_.dm.connection(), [this] { btnValiderClick(); }); });
    connect(btnValidWoTicket, &QPushButton::clicked, this,
            [this] { GuardDb(s_.dm.connection(), [this] { btnValidWoTicketClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

// PRINT_TICKET: 0 only "with receipt", 2 only "without receipt", else both.
void TfrmReglement::applyButtonSet()
{
    const int set = s_.settings.printTicket;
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
    setFixedWidth(touch ? kTouchWidth : kNarrowWidth);
    focusEspeces();
}

void TfrmReglement::done(int r)
{
    SaveFormPlacement(*this, s_.ini);
    QDialog::done(r);
}

void TfrmReglement::reject()
{
    done(escapeResult_);
}

// ---------------------------------------------------------------- amounts

Money TfrmReglement::especes() const
{
    return edMtEspece->valueOr(Money());
}

Money TfrmReglement::cheque() const
{
    return edMtChq->valueOr(Money());
}

void TfrmReglement::showDue()
{
    lTot->setText(payment_.due().format(2).trimmed());
}

void TfrmReglement::updateChange()
{
    Money change;
    try {
        change = ChangeDue(especes(), cheque(), payment_.due());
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
    if (payment_.bonusShown()) {
        lTotRem->setText(payment_.availableBonus().format(2).trimmed());
        setBlinking(lTotRem, true);
    } else {
        lTotRem->clear();
        setBlinking(lTotRem, false);
    }
    btnApplyRem->setEnabled(payment_.canApplyBonus());
}

void TfrmReglement::LookUpCustomerCard()
{
    const QString code = edCodeClient->text().trimmed();
    edCodeClient->setText(code);
    if (!code.isEmpty()) {
        const bool hadDiscount = payment_.discountApplied();
        const auto card = cards_.LookUpCustomerCard(code);
        if (!card) {
            ShowInformation(QStringLiteral("Client inconnu !"));
            payment_.setCustomer(-1, {}, Money());
            setWindowTitle(kTitle);
        } else {
            payment_.setCustomer(card->id, card->name, card->points);
            setWindowTitle(kTitle + QStringLiteral(" *** ") + card->name);
        }
        if (hadDiscount && !payment_.discountApplied()) {
            // the bonus of the previous customer is given back
            showDue();
            edMtEspece->setValue(payment_.due());
        }
        showBonus();
    }
    if (btnApplyRem->isEnabled() && payment_.rules().applyRemAuto)
        ApplyBonus();
    focusEspeces();
}

void TfrmReglement::ApplyBonus()
{
    btnApplyRem->setEnabled(false);
    if (!payment_.applyBonus())
        return;
    showDue();
    edMtEspece->setValue(payment_.due());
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
    press(btnCancel, 100, 60);
    // a recorded sale is never reported as cancelled
    done(recorded_ ? mrOk : mrCancel);
}

void TfrmReglement::validate(bool withReceipt)
{
    if (validating_)
        return;
    validating_ = true;
    withReceipt_ = withReceipt;
    btnValider->setEnabled(false);
    btnValidWoTicket->setEnabled(false);
    setEnabled(false);
    if (!recorded_) {
        bool recorded = false;
        // whatever escapes (a lost connection, an overflow) leaves the window usable
        const bool ran = GuardDb(s_.dm.connection(), [&] { recorded = RecordSale(); });
        if (!ran) {
            if (busy_) {
                QApplication::restoreOverrideCursor();
                busy_ = false;
            }
            refuse(edMtEspece);
        }
        if (!recorded) {
            validating_ = false;
            return; // refused: the window is open again
        }
    }
    if (withReceipt)
        PrintReceipt();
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
        if (auto *edit = qobject_cast<QLineEdit *>(focus))
            edit->selectAll();
    }
}

bool TfrmReglement::RecordSale()
{
    // the checks run before the first statement: a refusal writes nothing
    int category = 0;
    if (payment_.customerId() != -1) {
        std::optional<int> cat;
        if (!GuardDb(s_.dm.connection(), [&] { cat = cards_.CustomerCategory(payment_.customerId()); })) {
            refuse(edMtEspece);
            return false;
        }
        if (!cat) {
            ShowInformation(QStringLiteral("Code client inconnu !"));
            refuse(edCodeClient);
            return false;
        }
        category = *cat;
    }
    bool goOn = false;
    if (!GuardDb(s_.dm.connection(), [&] { goOn = ApplyCategoryPrices(category); }) || !goOn) {
        refuse(edMtEspece);
        return false;
    }
    switch (CheckAmounts(payment_.due(), especes(), cheque())) {
    case AmountCheck::TooLarge:
        if (ShowMessageWindow(QStringLiteral("Le montant de l'encaissement semble trop important !\rContinuer ?"),
                              mkConfirmation, mbYesNo) != mrYes) {
            refuse(edMtEspece);
            return false;
        }
        break;
    case AmountCheck::Short:
        ShowInformation(QStringLiteral("Le montant de l'encaissement est inférieur au total du ticket !"));
        refuse(edMtEspece);
        return false;
    case AmountCheck::Ok:
        break;
    }

    press(btnValider, 50, 0);
    if (s_.showScreenTotal)
        s_.showScreenTotal(payment_.due().format(2).trimmed());
    QApplication::setOverrideCursor(Qt::BusyCursor);
    busy_ = true;

    SalePayment p;
    p.due = payment_.due();
    p.discount = payment_.discountApplied() ? payment_.appliedDiscount() : Money();
    p.cheque = cheque();
    p.chequeRef = edNoChq->text();
    p.customerId = payment_.customerId();
    p.bonusPoints = payment_.bonusPoints();
    const SaleOutcome out = recorder_->RecordSale(SaleLinesOf(sale_), p);
    QApplication::restoreOverrideCursor();
    busy_ = false;
    const std::optional<PendingSale> wasPending = ticket_.ticket().pendingSale();
    keepPendingSale(out, p);
    if (wasPending && out.recorded()) {
        // validated again once the connection was back: the vendor learns what became of the first commit
        if (out.idFact == wasPending->idFact) {
            settled_ = wasPending;
            settledOutcome_ = out;
            ShowInformation(foundRecorded(out.idFact));
        } else {
            ShowInformation(foundNotRecorded(wasPending->idFact) +
                            QStringLiteral("\rElle est maintenant enregistrée sous le n° %1.").arg(out.idFact));
        }
    }
    if (!out.recorded()) {
        if (out.status == SaleOutcome::BonusSpent) {
            payment_.bonusRefused();
            showDue();
            edMtEspece->setValue(payment_.due());
            showBonus();
        }
        ShowMessageWindow(out.message, mkError, mbOKOnly);
        refuse(edMtEspece);
        return false;
    }
    recorded_ = true;
    idFact_ = out.idFact;
    // the sales screen's ticket takes the prices it was sold at
    bool repriced = false;
    for (int i = 0; i < sale_.lineCount() && i < ticket_.ticket().lineCount(); ++i)
        repriced = repriced || sale_.line(i).unitPrice != ticket_.ticket().line(i).unitPrice;
    if (repriced) {
        ticket_.modify([this](Ticket &t) {
            for (int i = 0; i < sale_.lineCount() && i < t.lineCount(); ++i)
                t.line(i) = sale_.line(i);
        });
        if (s_.ticketRepriced)
            s_.ticketRepriced();
    }
    if (payment_.customerId() > 0)
        payment_.setCustomerPoints(out.customerPoints);
    escapeResult_ = mrOk;
    btnValider->setEnabled(true);
    btnValidWoTicket->setEnabled(true);
    return true;
}

// The lines to record: the sales screen's ticket, priced for the customer's
// category (1 to 4) as the till would have priced them. The screen's ticket
// changes only once the sale is recorded, so that a payment given up leaves it
// as it was. A change of the amount due stops the validation: the vendor sees
// the new amount and the change before anything is recorded.
bool TfrmReglement::ApplyCategoryPrices(int category)
{
    Ticket priced = ticket_.ticket();
    if (category >= 1 && category <= 4) {
        ArticleLookup lookup(s_.dm.connection(), category);
        ::ApplyCategoryPrices(lookup, priced, s_.params.remTilo);
    }
    sale_ = priced;
    if (priced.total() == payment_.gross())
        return true;
    const Money oldDue = payment_.due();
    const bool exact = especes() + cheque() == oldDue;
    const bool hadDiscount = payment_.discountApplied();
    payment_.setGross(priced.total());
    if (payment_.due() == oldDue)
        return true;
    if (hadDiscount && !payment_.discountApplied())
        showBonus();
    showDue();
    if (exact) {
        // an exact payment stays exact; the cheque is kept as typed
        const Money rest = payment_.due() - cheque();
        edMtEspece->setValue(rest.isNegative() ? Money() : rest);
    }
    updateChange();
    const QString due = payment_.due().format(2).trimmed();
    if (category >= 1 && category <= 4)
        ShowInformation(QStringLiteral("Les prix de la catégorie du client ont été appliqués : le total à payer est "
                                       "maintenant de %1.\rVérifiez le règlement puis validez à nouveau.")
                            .arg(due));
    else
        ShowInformation(QStringLiteral("Les prix de la caisse sont rétablis : le total à payer est maintenant de "
                                       "%1.\rVérifiez le règlement puis validez à nouveau.")
                            .arg(due));
    return false;
}

// A sale in doubt stays with the sales screen's ticket, so that whatever
// window pays the ticket next looks it up before recording anything.
void TfrmReglement::keepPendingSale(const SaleOutcome &out, const SalePayment &p)
{
    if (out.status != SaleOutcome::InDoubt) {
        if (ticket_.ticket().pendingSale() && !recorder_->inDoubt())
            ticket_.modify([](Ticket &t) { t.setPendingSale(std::nullopt); });
        return;
    }
    PendingSale pending;
    pending.idFact = out.idFact;
    pending.withReceipt = withReceipt_;
    pending.especes = especes();
    pending.cheque = p.cheque;
    pending.chequeRef = p.chequeRef;
    pending.discount = p.discount;
    pending.customerId = p.customerId;
    pending.customerName = payment_.customerName();
    pending.customerPoints = payment_.customerPoints();
    ticket_.modify([&](Ticket &t) { t.setPendingSale(pending); });
}

void TfrmReglement::PrintReceipt()
{
    ReceiptValues v;
    v.idFact = idFact_;
    v.idCaisse = s_.settings.idCaisse;
    v.idVendor = s_.identity.idVendor;
    v.noChq = edNoChq->text();
    v.mtChq = cheque();
    v.mtEsp = especes();
    v.discount = payment_.discountApplied() ? payment_.appliedDiscount() : Money();
    v.customerName = payment_.customerName();
    v.customerPoints = payment_.customerPoints();
    // a sale found recorded prints as it was paid, whatever was typed since
    if (settled_)
        v = receiptOf(s_, *settled_, settledOutcome_);
    ReportDocument doc;
    // the sale is recorded whatever happens to its receipt
    if (!renderReceipt(s_, v, doc))
        return;
    // the preview is a child of this window: it must take input while we wait
    setEnabled(true);
    for (QPushButton *b : {btnValider, btnValidWoTicket, btnCancel, btnOk, btnApplyRem})
        b->setEnabled(false);
    OutputReceipt(s_.output, doc, s_.settings.printToScreen, s_.ini, this);
    setEnabled(false);
}

// ---------------------------------------------------------------- keys

void TfrmReglement::keypad(int key, const QString &text)
{
    QWidget *target = QApplication::focusWidget();
    if (!target || !isAncestorOf(target))
        return;
    const QString typed = key == Qt::Key_Backspace ? QString() : text;
    QKeyEvent down(QEvent::KeyPress, key, Qt::KeypadModifier, typed);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::KeypadModifier, typed);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
}

bool TfrmReglement::eventFilter(QObject *watched, QEvent *event)
{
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
        if (!btnApplyRem->isEnabled())
            break;
        return handled([this] { ApplyBonus(); });
    case Qt::Key_F10:
        if (!btnValider->isEnabled() || btnValider->isHidden())
            break;
        return handled([this] { btnValiderClick(); });
    case Qt::Key_F12:
        if (!btnValidWoTicket->isEnabled() || btnValidWoTicket->isHidden())
            break;
        return handled([this] { btnValidWoTicketClick(); });
    case Qt::Key_Escape:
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
    if (!pending)
        return PendingSettlement::None;
    SaleOutcome out;
    {
        const std::unique_ptr<SaleRecorder> recorder = recorderOf(services);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        out = recorder->Settle(pending->idFact, pending->customerId);
        QApplication::restoreOverrideCursor();
    }
    if (out.status == SaleOutcome::InDoubt) {
        ShowMessageWindow(out.message, mkError, mbOKOnly);
        return PendingSettlement::StillInDoubt;
    }
    if (!out.recorded()) {
        ticket.modify([](Ticket &t) { t.setPendingSale(std::nullopt); });
        ShowInformation(foundNotRecorded(pending->idFact));
        return PendingSettlement::NotRecorded;
    }
    ShowInformation(foundRecorded(out.idFact));
    if (recordedNumber)
        *recordedNumber = out.idFact;
    if (pending->withReceipt) {
        ReportDocument doc;
        if (renderReceipt(services, receiptOf(services, *pending, out), doc))
            OutputReceipt(services.output, doc, services.settings.printToScreen, services.ini, parent);
    }
    return PendingSettlement::Recorded;
}

bool RunPayment(TfrmVente_Caisse &screen, QString *recordedNumber, ReceiptOutput &output,
                std::function<std::unique_ptr<SaleRecorder>()> makeRecorder)
{
    CounterServices &s = screen.services();
    auto *screenTotal = screen.findChild<QLabel *>(QStringLiteral("lTot"));
    PaymentServices ps{s.dm,
                       s.settings,
                       s.ini,
                       s.identity,
                       s.clock,
                       screen.counterParams(),
                       screen.shopIdentity(),
                       s.folders.program,
                       output,
                       [screenTotal](const QString &t) {
                           if (screenTotal)
                               screenTotal->setText(t);
                       },
                       [&screen] { screen.recomputeTotals(); },
                       std::move(makeRecorder)};
    // a sale of this ticket in doubt is settled before anything else is recorded
    qint64 settled = -1;
    switch (SettlePendingSale(ps, screen.ticketModel(), &screen, &settled)) {
    case PendingSettlement::Recorded:
        if (recordedNumber)
            *recordedNumber = QString::number(settled);
        return true;
    case PendingSettlement::StillInDoubt:
        return false;
    case PendingSettlement::None:
    case PendingSettlement::NotRecorded:
        break;
    }
    TfrmReglement w(ps, screen.ticketModel(), &screen);
    const int result = w.exec();
    if (result != mrOk || !w.saleRecorded())
        return false;
    if (recordedNumber)
        *recordedNumber = QString::number(w.ticketNumber());
    return true;
}
