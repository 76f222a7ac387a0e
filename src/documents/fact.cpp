/*
 * Window for one sales ticket: it shows the ticket's header and lines and creates, modifies,
 * deletes, finds and prints tickets through book_. mode_ drives it: 'B' browses the shown ticket,
 * 'I' enters a new one and 'E' edits the shown one. Each command first checks the mode, and
 * setMode switches the fields and commands to match. showTicket reloads everything and returns to
 * 'B', and save, cancel, delete, search and line deletion all end on it. Other windows and the
 * printouts come through DocumentServices functions, each tested for being set before it is
 * called.
 */
#include "documents/fact.h"

#include "checkout/receipts.h"
#include "db/dm.h"
#include "documents/document_services.h"
#include "documents/find_fact.h"
#include "documents/ticket_reports.h"
#include "global/messages.h"
#include "global/money_edit.h"
#include "global/regional.h"
#include "global/version.h"
#include "report/preview.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Indexes into lineColumns(), in the same order as that list and as the columns of the SELECT in
// openLines. All three must change together.
enum LineColumn { LNum, LCode, LDesig, LQte, LPUnit, LTotal, LIdArt, LQtSt, LStkAl };

std::vector<ListColumn> lineColumns()
{
    return {{QStringLiteral("NUM"), QStringLiteral("N°"), ListFormat::Integer},
            {QStringLiteral("CODE_B"), QStringLiteral("Code"), ListFormat::Text},
            {QStringLiteral("DESIG"), QStringLiteral("Désignation"), ListFormat::Text},
            {QStringLiteral("QTE"), QStringLiteral("Quantité"), ListFormat::Amount, 2},
            {QStringLiteral("P_UNIT"), QStringLiteral("Px Unitaire"), ListFormat::Amount, 2},
            {QStringLiteral("MONTANT"), QStringLiteral("Montant"), ListFormat::Amount, 2},
            {QStringLiteral("ID_ART"), QStringLiteral("ID_ART"), ListFormat::Integer},
            {QStringLiteral("QT_ST"), QStringLiteral("QT_ST"), ListFormat::Amount, 2},
            {QStringLiteral("STK_AL"), QStringLiteral("STK_AL"), ListFormat::Amount, 2}};
}

// The seventh panel, status_[6], is where customerTurnover writes its sum.
constexpr int kStatusPanels = 7;

} // namespace

constexpr DocumentEditor::LineColumns kLineColumns{LNum, LDesig, LQte, LPUnit, LIdArt, LQtSt, LStkAl, LIdArt};

// book_ works for the register whose id is set in the settings.
TFrmFact::TFrmFact(DocumentServices &services, int idFact, QWidget *parent)
    : DocumentEditor(services, kLineColumns, parent),
      book_(services.dm, services.identity, services.clock, services.businessYear, services.settings.idCaisse)
{
    setObjectName(QStringLiteral("FrmFact"));
    setWindowTitle(QStringLiteral("Tickets de caisse"));
    resize(800, 580);
    build();
    // An idFact below zero opens the window with an empty form.
    guarded([&] { showTicket(idFact); });
}

void TFrmFact::build()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 0, 4, 0);
    auto *bar = new QMenuBar(this);
    root->setMenuBar(bar);
    // Each command is registered under its object name, which enableCommands later uses to switch
    // it, as setMode does for mnPrintTicket.
    auto add = [this](QMenu *menu, const char16_t *name, const char16_t *caption, std::function<void()> fn,
                      const QList<QKeySequence> &keys = {}) {
        return addCommand(menu, name, caption, std::move(fn), keys);
    };
    QMenu *mTicket = bar->addMenu(QStringLiteral("&Ticket"));
    mTicket->setObjectName(QStringLiteral("mnTicket"));
    add(mTicket, u"mnNouveau", u"Nou&veau", [this] { newTicket(); },
        {QKeySequence(Qt::CTRL | Qt::Key_N), QKeySequence(Qt::Key_F7)});
    add(mTicket, u"mnModifier", u"Modifier le ticket", [this] { modifyTicket(); });
    add(mTicket, u"mnSupprimer", u"Supprimer le ticket", [this] { deleteTicket(); });
    add(mTicket, u"mnEnregistrer", u"Enregistrer", [this] { save(); },
        {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::Key_F8)});
    add(mTicket, u"mnAnnuler", u"Annuler les modifications", [this] { cancelEdits(); }, {QKeySequence(Qt::Key_F9)});
    add(mTicket, u"mnChercher", u"Chercher un ticket", [this] { findTicket(); }, {QKeySequence(Qt::Key_F3)});
    mTicket->addSeparator();
    add(mTicket, u"mnAjouterLigne", u"Ajouter un article", [this] { addLine(); }, {QKeySequence(Qt::Key_Insert)});
    add(mTicket, u"mnModifLigne", u"Modifier la ligne", [this] { modifyLine(); }, {QKeySequence(Qt::Key_F2)});
    add(mTicket, u"mnSupprLigne", u"Supprimer l'article", [this] { deleteLine(); },
        {QKeySequence(Qt::CTRL | Qt::Key_Delete)});
    mTicket->addSeparator();
    QMenu *mPrint = mTicket->addMenu(QStringLiteral("&Imprimer"));
    mPrint->setObjectName(QStringLiteral("mnImprimer"));
    // the regional formats are set again before the printouts are offered
    connect(mPrint, &QMenu::aboutToShow, this, [] { ApplyRegionalFormats(); });
    add(mPrint, u"mnPrintTicket", u"Ticket", [this] { printReceipt(); }, {QKeySequence(Qt::Key_F10)});
    add(mPrint, u"mnPrintFacture", u"Facture Standard", [this] { printInvoice(false); });
    add(mPrint, u"mnPrintBL", u"Bon de Livraison", [this] { printInvoice(true); });
    mTicket->addSeparator();
    add(mTicket, u"mnFermer", u"&Fermer", [this] { close(); }, {QKeySequence(Qt::CTRL | Qt::Key_F4)});
    QMenu *mClient = bar->addMenu(QStringLiteral("Client"));
    mClient->setObjectName(QStringLiteral("mnClient"));
    add(mClient, u"mnCA", u"Chiffre d'Affaire du client", [this] { customerTurnover(); });
    add(mClient, u"mnMajClients", u"Mise à jour des Clients",
        [this] {
            // Opens the customer record on the code as typed, trimmed. Nothing happens when the
            // service is unset.
            if (s_.showCustomer)
                s_.showCustomer(this, edID_Client_->text().trimmed());
        },
        {QKeySequence(Qt::CTRL | Qt::Key_C)});

    buildToolBar(root, u"Nou&veau");

    auto *head = new QGridLayout;
    auto field = [this](const char16_t *name, int maxLength) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf16(name));
        e->setMaxLength(maxLength);
        // Installs the filter so that eventFilter sees Return and double clicks in these fields.
        e->installEventFilter(this);
        return e;
    };
    auto amount = [this](const char16_t *name) {
        auto *e = new MoneyEdit(this, 2);
        e->setObjectName(QString::fromUtf16(name));
        // Negative amounts are allowed, since a refund is recorded with a negative amount.
        e->setAllowNegative(true);
        e->setAlignment(Qt::AlignRight);
        e->installEventFilter(this);
        return e;
    };
    auto label = [this](const char16_t *t) { return new QLabel(QString::fromUtf16(t), this); };
    auto value = [this](const char16_t *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromUtf16(name));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        return l;
    };
    edID_Fact_ = field(u"edID_Fact", 10);
    // The ticket number comes from saving and is never typed. The customer is set only through the
    // chooser button.
    edID_Fact_->setReadOnly(true);
    edDFact_ = field(u"edDFact", 10);
    edID_Client_ = field(u"edID_Client", 20);
    edID_Client_->setReadOnly(true);
    edNo_Chq_ = field(u"edNo_Chq", 20);
    edMt_Chq_ = amount(u"edMt_Chq");
    edMt_Esp_ = amount(u"edMt_Esp");
    lNomClient_ = value(u"lNomClient");
    lMt_Rem_ = value(u"lMt_Rem");
    lMt_Rem_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lCaisse_ = value(u"lCaisse");
    lVendeur_ = value(u"lVendeur");
    btnClient_ = toolButton(this, u"btnClient", u"...");
    btnClient_->setMaximumWidth(28);
    connect(btnClient_, &QPushButton::clicked, this, [this] { guarded([this] { chooseCustomer(); }); });
    auto pair = [](QWidget *a, QWidget *b) {
        auto *h = new QHBoxLayout;
        h->addWidget(a);
        h->addWidget(b);
        return h;
    };
    head->addWidget(label(u"No Ticket : "), 0, 0);
    head->addWidget(edID_Fact_, 0, 1);
    head->addWidget(label(u"Date : "), 0, 2);
    head->addWidget(edDFact_, 0, 3);
    head->addWidget(label(u"Caisse : "), 0, 4);
    head->addWidget(lCaisse_, 0, 5);
    head->addWidget(label(u"Client : "), 1, 0);
    head->addLayout(pair(edID_Client_, btnClient_), 1, 1);
    head->addWidget(lNomClient_, 1, 2, 1, 2);
    head->addWidget(label(u"Vendeur : "), 1, 4);
    head->addWidget(lVendeur_, 1, 5);
    head->addWidget(label(u"Réfs Chq : "), 2, 0);
    head->addWidget(edNo_Chq_, 2, 1);
    head->addWidget(label(u"Mt Chèque : "), 2, 2);
    head->addWidget(edMt_Chq_, 2, 3);
    head->addWidget(label(u"Mt Espèces : "), 3, 0);
    head->addWidget(edMt_Esp_, 3, 1);
    head->addWidget(label(u"Mt Remise : "), 3, 2);
    head->addWidget(lMt_Rem_, 3, 3);
    for (int c : {1, 3, 5})
        head->setColumnStretch(c, 1);
    lCaisse_->setMinimumWidth(120);
    lVendeur_->setMinimumWidth(160);
    root->addLayout(head);

    buildLinesGrid(root);
    buildFooter(root, QStringLiteral("Total : "));
    buildStatusBar(root, kStatusPanels);
}

QString TFrmFact::statusText(int panel) const
{
    // Panels are numbered from 1. Any number out of range gives an empty string.
    return panel >= 1 && panel <= status_.size() ? status_[panel - 1]->text() : QString();
}

// ---- showing ------------------------------------------------------------------------------

void TFrmFact::showTicket(int idFact)
{
    // A negative id skips the load, so every field below is cleared.
    const auto h = idFact >= 0 ? book_.load(idFact) : std::nullopt;
    // Commits after the read, so the load does not leave a transaction open.
    s_.dm.connection().commit();
    id_ = h ? h->idFact : -1;
    edID_Fact_->setText(h ? QString::number(h->idFact) : QString());
    edDFact_->setText(h ? FormatDate(h->dFact) : QString());
    edID_Client_->setText(h ? h->idClient : QString());
    lNomClient_->setText(h ? h->customerName : QString());
    edNo_Chq_->setText(h ? h->noChq : QString());
    if (h) {
        edMt_Chq_->setValue(h->mtChq);
        edMt_Esp_->setValue(h->mtEsp);
    } else {
        edMt_Chq_->clear();
        edMt_Esp_->clear();
    }
    lMt_Rem_->setText(h ? h->mtRem.format(2) : QString());
    lCaisse_->setText(h ? h->idCaisse : QString());
    lVendeur_->setText(h ? h->vendorName : QString());
    // The total shown is cash plus cheque from the header, not a sum of the lines.
    total_ = h ? h->mtEsp + h->mtChq : Money();
    openLines();
    showTotal();
    // Every show ends in browse mode, which drops any unsaved entry.
    setMode(u'B');
}

void TFrmFact::showTotal()
{
    lTot_->setText(total_.format(2));
}

void TFrmFact::openLines()
{
    DocumentEditor::openLines(
        QStringLiteral("SELECT D.NUM, A.CODE_B, A.DESIG, D.QTE, D.P_UNIT, CAST(D.QTE * D.P_UNIT AS DECIMAL(18,4)) AS "
                       "MONTANT, D.ID_ART, A.QT_ST, A.STK_AL FROM FDET_CS D LEFT JOIN FART A ON A.ID_ART = D.ID_ART "
                       "WHERE D.ID_FACT=:ID_FACT"),
        lineColumns());
}

DocumentContext TFrmFact::lineContext() const
{
    return DocumentContext::ticket(id_, lNomClient_->text());
}

void TFrmFact::setMode(QChar mode)
{
    mode_ = mode;
    // Record commands and printouts are offered only for a recorded ticket shown in browse mode.
    // Printouts also need the shop identity service.
    const bool shown = mode == u'B' && id_ >= 0;
    for (QLineEdit *e : {static_cast<QLineEdit *>(edMt_Chq_), static_cast<QLineEdit *>(edMt_Esp_), edNo_Chq_})
        e->setReadOnly(!editing());
    // a recorded ticket keeps its date: the field is not offered for a change that would not be stored
    edDFact_->setReadOnly(mode != u'I');
    btnClient_->setEnabled(editing());
    enableEditorCommands(shown);
    enableCommands({
        {u"mnPrintTicket", shown && bool(s_.shopIdentity)},
        {u"mnPrintFacture", shown && bool(s_.shopIdentity)},
        {u"mnPrintBL", shown && bool(s_.shopIdentity)},
    });
}

// ---- the ticket ---------------------------------------------------------------------------

void TFrmFact::newTicket()
{
    if (mode_ != u'B')
        return;
    // The write check comes before anything on the form changes.
    book_.requireWrite();
    // Kept so that cancelling the new ticket returns to the ticket shown before it.
    shownBefore_ = id_;
    id_ = -1;
    openLines();
    edID_Fact_->clear();
    edDFact_->setText(FormatDate(s_.clock.today()));
    edID_Client_->setText(QStringLiteral("0"));
    lNomClient_->clear();
    edMt_Chq_->setValue(Money());
    edMt_Esp_->setValue(Money());
    edNo_Chq_->clear();
    lMt_Rem_->setText(Money().format(2));
    lCaisse_->setText(s_.settings.idCaisse);
    lVendeur_->setText(s_.identity.nom + QStringLiteral("  ") + s_.identity.prenom);
    total_ = Money();
    showTotal();
    setMode(u'I');
    edDFact_->setFocus();
}

void TFrmFact::modifyTicket()
{
    if (mode_ != u'B' || id_ < 0)
        return;
    book_.requireWrite();
    setMode(u'E');
    edNo_Chq_->setFocus();
}

void TFrmFact::deleteTicket()
{
    if (mode_ != u'B' || id_ < 0)
        return;
    // When remove reports nothing deleted, the form stays on the ticket.
    if (!book_.remove(id_))
        return;
    wrote_ = true;
    showTicket(-1);
}

bool TFrmFact::save()
{
    if (mode_ != u'I' && mode_ != u'E')
        return false;
    TicketInput in;
    in.date = edDFact_->text();
    in.idClient = edID_Client_->text();
    in.noChq = edNo_Chq_->text();
    in.mtChq = edMt_Chq_->valueOr(Money());
    in.mtEsp = edMt_Esp_->valueOr(Money());
    // -1 asks for a new record; in 'E' the shown ticket is updated.
    const TicketSave r = book_.save(in, mode_ == u'I' ? -1 : id_);
    switch (r.outcome) {
    case TicketSave::Saved:
        wrote_ = true;
        showTicket(r.idFact);
        return true;
    case TicketSave::Failed:
        // After a failure, the shown ticket is reloaded. For a new ticket id_ is -1, so the form
        // is cleared.
        showTicket(id_);
        return false;
    // Refused or declined input stays in its mode, and focus goes to the field the book named.
    // Notes lands on the cash amount.
    case TicketSave::Refused:
    case TicketSave::Declined:
        switch (r.field) {
        case TicketField::Number:
            edID_Fact_->setFocus();
            break;
        case TicketField::Date:
            edDFact_->setFocus();
            break;
        case TicketField::Notes:
            edMt_Esp_->setFocus();
            break;
        case TicketField::Customer:
            btnClient_->setFocus();
            break;
        case TicketField::None:
            break;
        }
        return false;
    }
    return false;
}

void TFrmFact::cancelEdits()
{
    if (mode_ == u'B')
        return;
    // a new ticket given up: back to the ticket shown before it
    showTicket(mode_ == u'I' ? shownBefore_ : id_);
}

void TFrmFact::findTicket()
{
    if (mode_ != u'B')
        return;
    // When the password check is unset, the search runs with no lock.
    if (s_.checkSearchPassword && !s_.checkSearchPassword(this))
        return;
    TfrmFindFact dlg(QStringLiteral("Chercher un ticket ..."), this);
    dlg.setSecondFieldEnabled(false);
    if (dlg.exec() != QDialog::Accepted)
        return;
    bool isNumber = false;
    // Text that is not a number does nothing. A number with no ticket clears the form rather than
    // staying on the previous ticket.
    const int wanted = dlg.number().trimmed().toInt(&isNumber);
    if (!isNumber)
        return;
    showTicket(wanted);
    if (id_ < 0)
        ShowMessageWindow(kTicketNotFound, mkInformation, mbOKOnly);
}

void TFrmFact::chooseCustomer()
{
    if ((mode_ != u'I' && mode_ != u'E') || !s_.pickCustomer)
        return;
    bool isNumber = false;
    const int preset = edID_Client_->text().trimmed().toInt(&isNumber);
    // A customer code that is not a number gives no preset. A chooser result with id -1 changes
    // nothing.
    if (const auto p = s_.pickCustomer(this, isNumber ? preset : -1); p && p->id != -1) {
        edID_Client_->setText(QString::number(p->id));
        lNomClient_->setText(p->name);
    }
}

void TFrmFact::customerTurnover()
{
    const QString code = edID_Client_->text().trimmed();
    bool isNumber = false;
    // Only a numeric customer code is looked up.
    code.toInt(&isNumber);
    if (!isNumber)
        return;
    // When the date field does not parse, the server's current day is used, and the message shows
    // that day with the time.
    QDate day = ParseDate(edDFact_->text().trimmed());
    QString dayText = edDFact_->text().trimmed();
    if (!day.isValid()) {
        const QDateTime now = s_.clock.now();
        day = now.date();
        dayText = FormatDate(now.date()) + u' ' + FormatTime(now.time());
    }
    const Money sum = book_.turnover(code, day);
    s_.dm.connection().commit();
    status_[6]->setText(QStringLiteral("Chiffre d'Affaire du client") + u' ' + sum.format(2));
    ShowMessageWindow(TicketBook::turnoverMessage(dayText, sum), mkInformation, mbOKOnly);
}

void TFrmFact::pickDate()
{
    if (mode_ != u'I' || !s_.pickDate)
        return;
    const QDate start = ParseDate(edDFact_->text());
    // The calendar opens on the typed date when it parses, otherwise on the server's today.
    if (const auto d = s_.pickDate(start.isValid() ? start : s_.clock.today(), this))
        edDFact_->setText(FormatDate(*d));
}

void TFrmFact::printReceipt()
{
    if (mode_ != u'B' || id_ < 0 || !s_.shopIdentity)
        return;
    ApplyRegionalFormats();
    fb::Connection &db = s_.dm.connection();
    // The receipt values are read and committed before the preview opens. The render lambda takes
    // its own copies of them and of the context.
    const std::optional<ReceiptValues> values = TicketReceiptValues(db, id_, s_.identity, s_.settings.idCaisse);
    db.commit();
    if (!values) {
        ShowMessageWindow(kTicketNotFound, mkInformation, mbOKOnly);
        return;
    }
    ReceiptContext context;
    context.appTitle = VersionString();
    context.shop = s_.shopIdentity();
    context.vendorUserId = s_.identity.userId;
    context.printPv = s_.settings.printPv;
    context.lineReturn = s_.settings.lineReturn;
    context.now = s_.clock.now();
    const ReceiptModel model = ReceiptModelOf(s_.settings.typeTicket);
    TfrmPreview::Preview([&db, model, v = *values, context] { return RenderReceipt(db, model, v, context); }, s_.ini,
                         this);
}

void TFrmFact::printInvoice(bool deliveryNote)
{
    if (mode_ != u'B' || id_ < 0 || !s_.shopIdentity)
        return;
    ApplyRegionalFormats();
    // The invoice is printed from the form as shown, which in 'B' holds what showTicket loaded.
    TicketPrintValues v;
    v.idFact = id_;
    v.dateText = edDFact_->text().trimmed();
    v.noChq = edNo_Chq_->text().trimmed();
    v.mtEsp = edMt_Esp_->valueOr(Money());
    v.mtChq = edMt_Chq_->valueOr(Money());
    // A discount text that does not parse prints as zero.
    v.mtRem = Money::parseOr(lMt_Rem_->text(), Money());
    bool isNumber = false;
    const int client = edID_Client_->text().trimmed().toInt(&isNumber);
    // A customer code that is not a number prints as customer 0.
    v.idClient = isNumber ? client : 0;
    v.businessYear = s_.businessYear;
    fb::Connection &db = s_.dm.connection();
    const ShopIdentity shop = s_.shopIdentity();
    TfrmPreview::Preview(
        [&db, v, shop, deliveryNote] {
            ReportDocument doc = deliveryNote ? RenderDeliveryNote(db, v, shop) : RenderTicketInvoice(db, v, shop);
            // Commits after each render, so the preview leaves no read open.
            db.commit();
            return doc;
        },
        s_.ini, this);
}

// ---- lines --------------------------------------------------------------------------------

void TFrmFact::deleteLine()
{
    const int row = currentLineRow();
    if (mode_ != u'B' || id_ < 0 || row < 0)
        return;
    book_.requireWrite();
    // the line stays marked while the question is up
    markLine(true);
    bool removed = false;
    try {
        // The line is identified by the NUM column of the selected row.
        removed = book_.removeLine(id_, int(linesQuery_->integer(row, LNum)));
    } catch (...) {
        markLine(false);
        throw;
    }
    markLine(false);
    if (removed)
        wrote_ = true;
    // Reloads even when nothing was removed, which refreshes the lines and the total.
    showTicket(id_);
}

// ---- keys, closing, placement -------------------------------------------------------------

bool TFrmFact::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return or Enter moves focus on from the number, cheque-reference and date fields and is
        // consumed there. The amount fields keep their own handling.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            (watched == edID_Fact_ || watched == edNo_Chq_ || watched == edDFact_)) {
            focusNextChild();
            return true;
        }
    }
    // A double click on the date opens the calendar. pickDate itself acts only while entering a
    // new ticket.
    if (event->type() == QEvent::MouseButtonDblClick && watched == edDFact_) {
        guarded([this] { pickDate(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
