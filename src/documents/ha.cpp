/*
 * Edits a purchase invoice: a header (numbers, dates, supplier, payment mode with its bank
 * reference, a note) and its lines, read from FDET_H joined to FART. mode_ holds the form's state:
 * "B" browses the shown invoice, "I" fills a new one and "E" edits the shown one. newInvoice and
 * modifyInvoice leave "B", and a successful save or cancelEdits returns to it through showInvoice,
 * which reloads everything through invoices_. Commands that change data call requireWrite first,
 * and successful writes set wrote_.
 */
#include "documents/ha.h"

#include "db/dm.h"
#include "documents/document_services.h"
#include "documents/find_fact.h"
#include "global/colors.h"
#include "global/messages.h"
#include "global/regional.h"
#include "users/rights.h"

#include <QComboBox>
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

// Background colour of the bank and piece fields when the payment mode takes no reference, passed
// through FromTColor.
constexpr qint64 kGreyed = 12632256;

// Column indexes of the lines query; lineColumns() lists its columns in this same order, so each
// value reads the matching column, e.g. LNum reads NUM at index 0.
enum LineColumn { LNum, LCode, LDesig, LQte, LPUnit, LTotal, LIdArt, LStkAl, LPHa, LQtSt };

std::vector<ListColumn> lineColumns()
{
    return {{QStringLiteral("NUM"), QStringLiteral("N°"), ListFormat::Integer},
            {QStringLiteral("CODE_B"), QStringLiteral("Code"), ListFormat::Text},
            {QStringLiteral("DESIG"), QStringLiteral("Désignation"), ListFormat::Text},
            {QStringLiteral("QTE"), QStringLiteral("Quantité"), ListFormat::Amount, 2},
            {QStringLiteral("P_UNIT"), QStringLiteral("Px Unitaire"), ListFormat::Amount, 2},
            {QStringLiteral("TOTAL"), QStringLiteral("Total T.T.C"), ListFormat::Amount, 2},
            {QStringLiteral("ID_ART"), QStringLiteral("ID_ART"), ListFormat::Integer},
            {QStringLiteral("STK_AL"), QStringLiteral("STK_AL"), ListFormat::Amount, 2},
            {QStringLiteral("P_HA"), QStringLiteral("P_HA"), ListFormat::Amount, 2},
            {QStringLiteral("QT_ST"), QStringLiteral("QT_ST"), ListFormat::Amount, 2}};
}

constexpr DocumentEditor::LineColumns kLineColumns{LNum, LDesig, LQte, LPUnit, LIdArt, LQtSt, LStkAl, LIdArt};

} // namespace

TFrmHA::TFrmHA(DocumentServices &services, int idFact, QWidget *parent)
    : DocumentEditor(services, kLineColumns, parent),
      invoices_(services.dm, services.clock, services.businessYear, services.userName())
{
    setObjectName(QStringLiteral("FrmHA"));
    setWindowTitle(QStringLiteral("Facture d'achat"));
    resize(780, 560);
    build();
    // The write right is looked up once, for the "mnAchats" entry, and kept in canWrite_ for the
    // life of the form; the first invoice, or an empty form for a negative id, is shown inside the
    // same guarded call.
    guarded([&] {
        canWrite_ = VendorCanWrite(s_.dm, s_.identity, QStringLiteral("mnAchats"));
        showInvoice(idFact);
    });
}

void TFrmHA::build()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 0, 4, 0);
    auto *bar = new QMenuBar(this);
    root->setMenuBar(bar);
    auto add = [this](QMenu *menu, const char16_t *name, const char16_t *caption, std::function<void()> fn,
                      const QKeySequence &key = {}) {
        // Turns the one optional key into the list addCommand takes, where an empty key gives an
        // empty list.
        return addCommand(menu, name, caption, std::move(fn), key.isEmpty() ? QList<QKeySequence>{} : QList{key});
    };
    QMenu *mFact = bar->addMenu(QStringLiteral("&Facture"));
    add(
        mFact, u"mnNouveau", u"Nouvelle facture", [this] { newInvoice(); }, QKeySequence(Qt::Key_F7));
    add(mFact, u"mnModifier", u"Modifier l'achat", [this] { modifyInvoice(); });
    add(mFact, u"mnSupprimer", u"Supprimer l'achat", [this] { deleteInvoice(); });
    add(
        mFact, u"mnEnregistrer", u"Enregistrer", [this] { save(); }, QKeySequence(Qt::Key_F8));
    add(
        mFact, u"mnAnnuler", u"Annuler les modifications", [this] { cancelEdits(); }, QKeySequence(Qt::Key_F9));
    add(mFact, u"mnChercher", u"Chercher un achat", [this] { findInvoice(); });
    mFact->addSeparator();
    add(
        mFact, u"mnFermer", u"&Fermer", [this] { close(); }, QKeySequence(Qt::CTRL | Qt::Key_F4));
    QMenu *mLines = bar->addMenu(QStringLiteral("&Lignes"));
    add(mLines, u"mnAjouterLigne", u"Ajouter un article", [this] { addLine(); });
    add(mLines, u"mnModifLigne", u"Modifier la ligne", [this] { modifyLine(); });
    add(
        mLines, u"mnSupprLigne", u"Supprimer une &ligne", [this] { deleteLine(); },
        QKeySequence(Qt::CTRL | Qt::Key_Delete));
    QMenu *mOther = bar->addMenu(QStringLiteral("&Divers"));
    add(mOther, u"mnFournisseur", u"Fournisseur", [this] {
        if (s_.browseSuppliers)
            s_.browseSuppliers(this, supplierId_);
    });

    // The toolbar's extra button names the "mnFournisseur" command declared in the Divers menu
    // above.
    buildToolBar(root, u"Nouvelle facture", {{u"btnFournis", u"Fournis.", u"mnFournisseur"}});

    auto *head = new QGridLayout;
    auto field = [this](const char16_t *name, int maxLength) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf16(name));
        e->setMaxLength(maxLength);
        // Every header field is filtered so that Return or Enter moves the focus on (see
        // eventFilter).
        e->installEventFilter(this);
        return e;
    };
    edNoFact_ = field(u"edNoFact", 6);
    edDFact_ = field(u"edDFact", 10);
    edNoFactFour_ = field(u"edNoFactFour", 20);
    edDFactFour_ = field(u"edDFactFour", 10);
    edID_Four_ = field(u"edID_Four", 6);
    // The supplier code is read-only in every mode; it changes only through chooseSupplier.
    edID_Four_->setReadOnly(true);
    edBNQ_ = field(u"edBNQ", 20);
    edCHQ_ = field(u"edCHQ", 20);
    edNB_ = field(u"edNB", 100);
    lNomFour_ = new QLabel(this);
    lNomFour_->setObjectName(QStringLiteral("lNomFour"));
    cbMP_ = new QComboBox(this);
    cbMP_->setObjectName(QStringLiteral("cbMP"));
    cbMP_->addItems(
        {QStringLiteral("Espèce"), QStringLiteral("Chèque"), QStringLiteral("Terme"), QStringLiteral("Virement")});
    cbMP_->installEventFilter(this);
    // Changing the payment mode at once enables or greys the bank and piece fields.
    connect(cbMP_, &QComboBox::currentIndexChanged, this, [this](int mp) { setPaymentMode(mp); });
    btnDFact_ = toolButton(this, u"btnDFact", u"...");
    btnDFactFour_ = toolButton(this, u"btnDFactFour", u"...");
    btnChoixFour_ = toolButton(this, u"btnChoixFour", u"...");
    for (QPushButton *b : {btnDFact_, btnDFactFour_, btnChoixFour_})
        b->setMaximumWidth(28);
    connect(btnDFact_, &QPushButton::clicked, this, [this] { pickDate(edDFact_); });
    connect(btnDFactFour_, &QPushButton::clicked, this, [this] { pickDate(edDFactFour_); });
    connect(btnChoixFour_, &QPushButton::clicked, this, [this] { guarded([this] { chooseSupplier(); }); });
    auto label = [this](const char16_t *t) { return new QLabel(QString::fromUtf16(t), this); };
    auto pair = [this](QWidget *a, QWidget *b) {
        auto *h = new QHBoxLayout;
        h->addWidget(a);
        h->addWidget(b);
        return h;
    };
    head->addWidget(label(u"No Fact.: "), 0, 0);
    head->addWidget(edNoFact_, 0, 1);
    head->addWidget(label(u"Date : "), 0, 2);
    head->addLayout(pair(edDFact_, btnDFact_), 0, 3);
    head->addWidget(label(u"N° Fact.Four : "), 1, 0);
    head->addWidget(edNoFactFour_, 1, 1);
    head->addWidget(label(u"Date : "), 1, 2);
    head->addLayout(pair(edDFactFour_, btnDFactFour_), 1, 3);
    head->addWidget(label(u"Four : "), 2, 0);
    head->addLayout(pair(edID_Four_, btnChoixFour_), 2, 1);
    head->addWidget(lNomFour_, 2, 2, 1, 2);
    head->addWidget(label(u"M.P : "), 0, 4);
    head->addWidget(cbMP_, 0, 5);
    head->addWidget(label(u"Banque : "), 1, 4);
    head->addWidget(edBNQ_, 1, 5);
    head->addWidget(label(u"N° Pce : "), 2, 4);
    head->addWidget(edCHQ_, 2, 5);
    head->addWidget(label(u"N.B : "), 3, 0);
    head->addWidget(edNB_, 3, 1, 1, 5);
    root->addLayout(head);

    buildLinesGrid(root);
    buildFooter(root, QStringLiteral("Total à Payer"));
    buildStatusBar(root, 4);
}

QString TFrmHA::statusText(int panel) const
{
    // A panel index outside the status bar gives an empty string.
    return panel >= 0 && panel < status_.size() ? status_[panel]->text() : QString();
}

// ---- showing ------------------------------------------------------------------------------

void TFrmHA::showInvoice(int idFact)
{
    // A negative id skips the load; both a missing invoice and a negative id leave an empty form
    // with id_ and supplierId_ at -1.
    const auto h = idFact >= 0 ? invoices_.load(idFact) : std::nullopt;
    // The load's transaction is committed right away, before the widgets are filled.
    s_.dm.connection().commit();
    id_ = h ? h->idFact : -1;
    supplierId_ = h ? h->idFour : -1;
    edNoFact_->setText(h ? h->noFact : QString());
    edDFact_->setText(h ? FormatDate(h->dFact) : QString());
    edNoFactFour_->setText(h ? h->noFactFour : QString());
    // An invalid supplier date shows as an empty field.
    edDFactFour_->setText(h && h->dFactFour.isValid() ? FormatDate(h->dFactFour) : QString());
    edID_Four_->setText(h ? QString::number(h->idFour) : QString());
    lNomFour_->setText(h ? h->supplierName : QString());
    edBNQ_->setText(h ? h->bnq : QString());
    edCHQ_->setText(h ? h->chq : QString());
    edNB_->setText(h ? h->nb : QString());
    {
        // The blocker keeps setCurrentIndex from calling setPaymentMode halfway through the fill.
        // The call below does it once with the loaded mode, or with -1, which empties the combo
        // and greys the bank fields.
        const QSignalBlocker block(cbMP_);
        cbMP_->setCurrentIndex(h ? h->mp : -1);
    }
    setPaymentMode(h ? h->mp : -1);
    // The footer shows the header's stored mtht, not a sum taken from the lines.
    lTot_->setText((h ? h->mtht : Money()).format(2));
    openLines();
    // Every load ends in browse mode.
    setMode(u'B');
}

void TFrmHA::openLines()
{
    // TOTAL is QTE times P_UNIT cast to four decimals, e.g. 3 × 12.50 gives 37.5000; the LEFT JOIN
    // keeps a line whose article is missing, with its article columns NULL.
    DocumentEditor::openLines(
        QStringLiteral("SELECT D.NUM, A.CODE_B, A.DESIG, D.QTE, D.P_UNIT, CAST(D.QTE * D.P_UNIT AS DECIMAL(18,4)) AS "
                       "TOTAL, D.ID_ART, A.STK_AL, A.P_HA, A.QT_ST FROM FDET_H D LEFT JOIN FART A ON A.ID_ART = "
                       "D.ID_ART WHERE D.ID_FACT=:ID_FACT"),
        lineColumns());
}

DocumentContext TFrmHA::lineContext() const
{
    return DocumentContext::purchase(id_, lNomFour_->text());
}

void TFrmHA::setPaymentMode(int mp)
{
    // The bank and piece fields are enabled for any mode that takes a reference, but are writable
    // only while editing() holds; for other modes they are disabled and get the greyed background.
    const bool editable = editing() && PaymentTakesReference(mp);
    for (QLineEdit *e : {edBNQ_, edCHQ_}) {
        e->setEnabled(PaymentTakesReference(mp));
        e->setReadOnly(!editable);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, PaymentTakesReference(mp) ? palette().color(QPalette::Base) : FromTColor(kGreyed));
        e->setPalette(p);
    }
}

void TFrmHA::setMode(QChar mode)
{
    mode_ = mode;
    for (QLineEdit *e : {edNoFact_, edDFact_, edNoFactFour_, edDFactFour_, edNB_})
        e->setReadOnly(!editing());
    cbMP_->setEnabled(editing());
    for (QPushButton *b : {btnDFact_, btnDFactFour_, btnChoixFour_})
        b->setEnabled(editing());
    // Reapplied so the bank fields follow the new mode for the combo's current payment mode.
    setPaymentMode(cbMP_->currentIndex());
    // The editor's commands are enabled only in browse mode.
    enableEditorCommands(mode == u'B');
}

// ---- the invoice --------------------------------------------------------------------------

void TFrmHA::requireWrite()
{
    // Each command that changes data calls this before touching the form.
    if (!canWrite_)
        DenyWrite();
}

void TFrmHA::newInvoice()
{
    if (mode_ != u'B')
        return;
    requireWrite();
    // id_ is reset before openLines, so the grid is queried for id -1 rather than for the invoice
    // shown before.
    id_ = -1;
    openLines();
    // The proposed number is only shown in edNoFact_, where it can still be changed before saving.
    const QString number = invoices_.proposeNumber();
    supplierId_ = -1;
    edNoFact_->setText(number);
    edDFact_->setText(FormatDate(s_.clock.today()));
    for (QLineEdit *e : {edID_Four_, edNB_, edNoFactFour_, edDFactFour_, edBNQ_, edCHQ_})
        e->clear();
    lNomFour_->clear();
    lTot_->setText(Money().format(2));
    // setMode applies the combo's old index first, then index 2 is set; setPaymentMode(2) is also
    // called because currentIndexChanged does not fire when the combo already stood at 2.
    setMode(u'I');
    cbMP_->setCurrentIndex(2); // "Terme"
    setPaymentMode(2);
    edDFact_->setFocus();
}

void TFrmHA::modifyInvoice()
{
    // Only a saved invoice shown in browse mode can be edited.
    if (mode_ != u'B' || id_ < 0)
        return;
    requireWrite();
    setMode(u'E');
    edNoFact_->setFocus();
}

void TFrmHA::deleteInvoice()
{
    if (mode_ != u'B' || id_ < 0)
        return;
    requireWrite();
    // A refused or failed removal leaves the invoice on screen and wrote_ unchanged.
    if (!invoices_.remove(id_))
        return;
    wrote_ = true;
    // After a deletion the form is emptied, with id_ at -1.
    showInvoice(-1);
}

bool TFrmHA::save()
{
    if (mode_ != u'I' && mode_ != u'E')
        return false;
    PurchaseInput in;
    in.noFact = edNoFact_->text();
    in.dFact = edDFact_->text();
    in.noFactFour = edNoFactFour_->text();
    in.dFactFour = edDFactFour_->text();
    in.idFour = edID_Four_->text();
    // An empty combo (index -1) is saved as mode 0, "Espèce".
    in.mp = std::max(0, cbMP_->currentIndex());
    in.bnq = edBNQ_->text().trimmed();
    in.chq = edCHQ_->text().trimmed();
    in.nb = edNB_->text().trimmed();
    // Insert mode always saves a new invoice (-1); edit mode saves over id_.
    const int id = mode_ == u'I' ? -1 : id_;
    // Only an existing invoice has lines in FDET_H to sum; a new one is saved with a zero total.
    const Money total = id >= 0 ? DocumentLinesTotal(s_.dm.connection(), QStringLiteral("FDET_H"), id) : Money();
    const PurchaseSave r = invoices_.save(in, id, total);
    // A number handed back by the save is shown whatever the outcome, so a refused or failed save
    // still displays it.
    if (!r.noFact.isEmpty())
        edNoFact_->setText(r.noFact);
    switch (r.outcome) {
    case PurchaseSave::Saved:
        wrote_ = true;
        // Success reloads the saved invoice and returns the form to browse mode.
        showInvoice(r.idFact);
        return true;
    case PurchaseSave::Refused:
        // Focus goes to the field the save refused; a refused supplier focuses its picker button,
        // since the code field is read-only.
        switch (r.field) {
        case PurchaseField::Number:
            edNoFact_->setFocus();
            break;
        case PurchaseField::Date:
            edDFact_->setFocus();
            break;
        case PurchaseField::SupplierDate:
            edDFactFour_->setFocus();
            break;
        case PurchaseField::Supplier:
            btnChoixFour_->setFocus();
            break;
        case PurchaseField::None:
            break;
        }
        return false;
    case PurchaseSave::Declined:
    case PurchaseSave::Failed:
        // the form keeps what was typed
        return false;
    }
    return false;
}

void TFrmHA::cancelEdits()
{
    if (mode_ == u'B')
        return;
    showInvoice(id_);
}

void TFrmHA::findInvoice()
{
    if (mode_ != u'B')
        return;
    // The search password is asked only when a checker is provided, and refusing it ends the
    // search.
    if (s_.checkSearchPassword && !s_.checkSearchPassword(this))
        return;
    TfrmFindFact dlg(QStringLiteral("Chercher une facture d'achat ..."), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // A field greyed by the dialog's coupling comes back empty, so only the field that was typed
    // takes part in the search.
    const auto found = invoices_.find(dlg.number(), dlg.supplierNumber());
    if (!found) {
        ShowMessageWindow(QStringLiteral("Achat introuvable !"), mkInformation, mbOKOnly);
        // When nothing is found, the current invoice is reloaded, lines included.
        showInvoice(id_);
        return;
    }
    showInvoice(*found);
}

void TFrmHA::chooseSupplier()
{
    if (!editing() || !s_.pickSupplier)
        return;
    // A pick with id -1 counts as no choice and leaves the supplier as it was.
    if (const auto p = s_.pickSupplier(this); p && p->id != -1) {
        supplierId_ = p->id;
        edID_Four_->setText(QString::number(p->id));
        lNomFour_->setText(p->name);
    }
}

void TFrmHA::pickDate(QLineEdit *field)
{
    if (!editing() || !s_.pickDate)
        return;
    const QDate start = ParseDate(field->text());
    // The calendar opens on the field's date, or on today when the field holds no valid date.
    if (const auto d = s_.pickDate(start.isValid() ? start : s_.clock.today(), this))
        field->setText(FormatDate(*d));
}

// ---- lines --------------------------------------------------------------------------------

void TFrmHA::deleteLine()
{
    const int row = currentLineRow();
    // Lines are deleted only in browse mode, on a saved invoice, with a current row.
    if (mode_ != u'B' || id_ < 0 || row < 0)
        return;
    requireWrite();
    // the line stays marked while the question is up
    markLine(true);
    const int answer =
        ShowMessageWindow(QStringLiteral("Etes-vous sûr de vouloir supprimer cette ligne ?"), mkConfirmation, mbYesNo);
    markLine(false);
    if (answer != mrYes)
        return;
    DocumentLines lines(s_.dm, DocumentContext::purchase(id_));
    // The NUM column of the current row identifies the line to remove; the invoice is reloaded
    // either way, so the grid and footer show what the database holds.
    if (lines.remove(int(linesQuery_->integer(row, LNum))))
        wrote_ = true;
    showInvoice(id_);
}

// ---- keys, closing, placement -------------------------------------------------------------

bool TFrmHA::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return or Enter on any filtered widget moves focus to the next field and is consumed, so
        // it never reaches the dialog.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QWidget *>(watched)) {
            focusNextChild();
            return true;
        }
    }
    // Only the two date fields react to a double-click, which is consumed even outside editing,
    // where pickDate does nothing.
    if (event->type() == QEvent::MouseButtonDblClick && (watched == edDFact_ || watched == edDFactFour_)) {
        pickDate(static_cast<QLineEdit *>(watched));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
