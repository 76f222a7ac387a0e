#include "documents/ha.h"

#include "db/dm.h"
#include "db/guard.h"
#include "documents/add_art.h"
#include "documents/document_lines.h"
#include "documents/document_services.h"
#include "documents/find_fact.h"
#include "documents/qte.h"
#include "global/colors.h"
#include "global/messages.h"
#include "global/regional.h"
#include "global/window_helpers.h"
#include "users/rights.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr qint64 kGreyed = 12632256;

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

QPushButton *button(QWidget *parent, const char16_t *name, const char16_t *caption)
{
    auto *b = new QPushButton(QString::fromUtf16(caption), parent);
    b->setObjectName(QString::fromUtf16(name));
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TFrmHA::TFrmHA(DocumentServices &services, int idFact, QWidget *parent)
    : QDialog(parent), s_(services), invoices_(services.dm, services.clock, services.businessYear, services.userName())
{
    setObjectName(QStringLiteral("FrmHA"));
    setWindowTitle(QStringLiteral("Facture d'achat"));
    resize(780, 560);
    build();
    guarded([&] {
        canWrite_ = VendorCanWrite(s_.dm, s_.identity, QStringLiteral("mnAchats"));
        showInvoice(idFact);
    });
}

TFrmHA::~TFrmHA()
{
    grid_->setModel(nullptr);
}

void TFrmHA::guarded(const std::function<void()> &body)
{
    GuardDb(s_.dm.connection(), body);
}

void TFrmHA::build()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 0, 4, 0);
    auto *bar = new QMenuBar(this);
    root->setMenuBar(bar);
    auto add = [this](QMenu *menu, const char16_t *name, const char16_t *caption, std::function<void()> fn,
                      const QKeySequence &key = {}) {
        QAction *a = menu->addAction(QString::fromUtf16(caption));
        a->setObjectName(QString::fromUtf16(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        connect(a, &QAction::triggered, this, [this, fn] { guarded(fn); });
        actions_ << a;
        return a;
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

    auto *tools = new QHBoxLayout;
    const struct {
        const char16_t *name, *caption, *action;
    } buttons[] = {
        {u"btnNouveau", u"Nouvelle facture", u"mnNouveau"},  {u"btnModifier", u"Modifier", u"mnModifier"},
        {u"btnSupprimer", u"Supprimer", u"mnSupprimer"},     {u"btnEnregistrer", u"Enregistrer", u"mnEnregistrer"},
        {u"btnAnnuler", u"Annuler", u"mnAnnuler"},           {u"btnChercher", u"Chercher", u"mnChercher"},
        {u"btnAjouterLigne", u"Ajouter", u"mnAjouterLigne"}, {u"btnFournis", u"Fournis.", u"mnFournisseur"},
    };
    for (const auto &b : buttons) {
        QPushButton *p = button(this, b.name, b.caption);
        QAction *a = findChild<QAction *>(QString::fromUtf16(b.action));
        connect(p, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, p, [p, a] { p->setEnabled(a->isEnabled()); });
        tools->addWidget(p);
    }
    QPushButton *btnArticles = button(this, u"btnArticles", u"A&rticles");
    connect(btnArticles, &QPushButton::clicked, this, [this] {
        if (s_.browseArticles)
            guarded([this] { s_.browseArticles(this); });
    });
    tools->addWidget(btnArticles);
    tools->addStretch();
    QPushButton *btnFermer = button(this, u"btnFermer", u"&Fermer");
    connect(btnFermer, &QPushButton::clicked, this, &QWidget::close);
    tools->addWidget(btnFermer);
    root->addLayout(tools);

    auto *head = new QGridLayout;
    auto field = [this](const char16_t *name, int maxLength) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf16(name));
        e->setMaxLength(maxLength);
        e->installEventFilter(this);
        return e;
    };
    edNoFact_ = field(u"edNoFact", 6);
    edDFact_ = field(u"edDFact", 10);
    edNoFactFour_ = field(u"edNoFactFour", 20);
    edDFactFour_ = field(u"edDFactFour", 10);
    edID_Four_ = field(u"edID_Four", 6);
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
    connect(cbMP_, &QComboBox::currentIndexChanged, this, [this](int mp) { setPaymentMode(mp); });
    btnDFact_ = button(this, u"btnDFact", u"...");
    btnDFactFour_ = button(this, u"btnDFactFour", u"...");
    btnChoixFour_ = button(this, u"btnChoixFour", u"...");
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

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grdLines"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->setWordWrap(false);
    connect(grid_, &QTableView::doubleClicked, this, [this] { guarded([this] { modifyLine(); }); });
    root->addWidget(grid_, 1);

    auto *foot = new QHBoxLayout;
    foot->addWidget(label(u"Stock : "));
    lStock_ = new QLabel(this);
    lStock_->setObjectName(QStringLiteral("lStock"));
    lStock_->setMinimumWidth(90);
    lStock_->setFrameShape(QFrame::Box);
    foot->addWidget(lStock_);
    foot->addStretch();
    foot->addWidget(label(u"Total à Payer"));
    lTot_ = new QLabel(this);
    lTot_->setObjectName(QStringLiteral("lTot"));
    lTot_->setMinimumWidth(140);
    lTot_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = lTot_->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    lTot_->setFont(f);
    foot->addWidget(lTot_);
    root->addLayout(foot);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i) {
        auto *l = new QLabel(status);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        status->addWidget(l, i == 3 ? 1 : 0);
        status_ << l;
    }
    root->addWidget(status);
    status_[0]->setText(s_.userName());
    status_[1]->setText(QString::number(s_.businessYear));
    status_[2]->setText(FormatDate(s_.clock.today()));
}

QString TFrmHA::statusText(int panel) const
{
    return panel >= 0 && panel < status_.size() ? status_[panel]->text() : QString();
}

// ---- showing ------------------------------------------------------------------------------

void TFrmHA::showInvoice(int idFact)
{
    const auto h = idFact >= 0 ? invoices_.load(idFact) : std::nullopt;
    s_.dm.connection().commit();
    id_ = h ? h->idFact : -1;
    supplierId_ = h ? h->idFour : -1;
    edNoFact_->setText(h ? h->noFact : QString());
    edDFact_->setText(h ? FormatDate(h->dFact) : QString());
    edNoFactFour_->setText(h ? h->noFactFour : QString());
    edDFactFour_->setText(h && h->dFactFour.isValid() ? FormatDate(h->dFactFour) : QString());
    edID_Four_->setText(h ? QString::number(h->idFour) : QString());
    lNomFour_->setText(h ? h->supplierName : QString());
    edBNQ_->setText(h ? h->bnq : QString());
    edCHQ_->setText(h ? h->chq : QString());
    edNB_->setText(h ? h->nb : QString());
    {
        const QSignalBlocker block(cbMP_);
        cbMP_->setCurrentIndex(h ? h->mp : -1);
    }
    setPaymentMode(h ? h->mp : -1);
    lTot_->setText((h ? h->mtht : Money()).format(2));
    openLines();
    setMode(u'B');
}

void TFrmHA::openLines()
{
    grid_->setModel(nullptr);
    linesModel_.reset();
    linesQuery_.reset();
    if (id_ < 0) {
        status_[3]->setText(QStringLiteral("0 Articles"));
        showStock();
        return;
    }
    linesQuery_ = std::make_unique<ListQuery>(
        s_.dm.connection(),
        QStringLiteral("SELECT D.NUM, A.CODE_B, A.DESIG, D.QTE, D.P_UNIT, CAST(D.QTE * D.P_UNIT AS DECIMAL(18,4)) AS "
                       "TOTAL, D.ID_ART, A.STK_AL, A.P_HA, A.QT_ST FROM FDET_H D LEFT JOIN FART A ON A.ID_ART = "
                       "D.ID_ART WHERE D.ID_FACT=:ID_FACT"),
        lineColumns(), std::vector<ListSortKey>{{QStringLiteral("NUM"), QStringLiteral("D.NUM, D.ID_ART")}},
        QStringList{QStringLiteral("NUM")});
    linesQuery_->setParameter(QStringLiteral("ID_FACT"), id_);
    linesModel_ = std::make_unique<ListModel>(*linesQuery_);
    linesModel_->open();
    while (linesModel_->canFetchMore({}))
        linesModel_->fetchMore({});
    grid_->setModel(linesModel_.get());
    for (int c = LIdArt; c <= LQtSt; ++c)
        grid_->setColumnHidden(c, true);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { showStock(); });
    if (linesModel_->rowCount() > 0)
        grid_->setCurrentIndex(linesModel_->index(0, LDesig));
    status_[3]->setText(QString::number(linesModel_->rowCount()) + QStringLiteral(" Articles"));
    resizeEvent(nullptr);
    showStock();
}

int TFrmHA::currentLineRow() const
{
    const QModelIndex i = grid_->currentIndex();
    return linesModel_ && i.isValid() ? i.row() : -1;
}

void TFrmHA::showStock()
{
    const int row = currentLineRow();
    if (row < 0) {
        lStock_->clear();
        return;
    }
    const Money stock = linesQuery_->money(row, LQtSt);
    lStock_->setText(stock.format(2));
    QPalette p = lStock_->palette();
    p.setColor(QPalette::WindowText, linesQuery_->money(row, LStkAl) < stock ? QColor(Qt::black) : QColor(Qt::red));
    lStock_->setPalette(p);
}

void TFrmHA::setPaymentMode(int mp)
{
    const bool editable = (mode_ == u'I' || mode_ == u'E') && PaymentTakesReference(mp);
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
    const bool editing = mode == u'I' || mode == u'E';
    const bool browse = mode == u'B';
    const bool shown = browse && id_ >= 0;
    const bool hasLines = shown && linesModel_ && linesModel_->rowCount() > 0;
    for (QLineEdit *e : {edNoFact_, edDFact_, edNoFactFour_, edDFactFour_, edNB_})
        e->setReadOnly(!editing);
    cbMP_->setEnabled(editing);
    for (QPushButton *b : {btnDFact_, btnDFactFour_, btnChoixFour_})
        b->setEnabled(editing);
    setPaymentMode(cbMP_->currentIndex());
    const std::pair<const char16_t *, bool> states[] = {
        {u"mnNouveau", browse},      {u"mnModifier", shown},      {u"mnSupprimer", shown},
        {u"mnEnregistrer", editing}, {u"mnAnnuler", editing},     {u"mnChercher", browse},
        {u"mnAjouterLigne", shown},  {u"mnModifLigne", hasLines}, {u"mnSupprLigne", hasLines},
    };
    for (const auto &[name, on] : states)
        if (QAction *a = findChild<QAction *>(QString::fromUtf16(name)))
            a->setEnabled(on);
}

// ---- the invoice --------------------------------------------------------------------------

bool TFrmHA::requireWrite()
{
    if (!canWrite_)
        DenyWrite();
    return true;
}

void TFrmHA::newInvoice()
{
    if (mode_ != u'B')
        return;
    requireWrite();
    id_ = -1;
    openLines();
    const QString number = invoices_.proposeNumber();
    supplierId_ = -1;
    edNoFact_->setText(number);
    edDFact_->setText(FormatDate(s_.clock.today()));
    for (QLineEdit *e : {edID_Four_, edNB_, edNoFactFour_, edDFactFour_, edBNQ_, edCHQ_})
        e->clear();
    lNomFour_->clear();
    lTot_->setText(Money().format(2));
    setMode(u'I');
    cbMP_->setCurrentIndex(2); // "Terme"
    setPaymentMode(2);
    edDFact_->setFocus();
}

void TFrmHA::modifyInvoice()
{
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
    if (!invoices_.remove(id_))
        return;
    wrote_ = true;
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
    in.mp = std::max(0, cbMP_->currentIndex());
    in.bnq = edBNQ_->text().trimmed();
    in.chq = edCHQ_->text().trimmed();
    in.nb = edNB_->text().trimmed();
    const int id = mode_ == u'I' ? -1 : id_;
    const Money total = id >= 0 ? DocumentLinesTotal(s_.dm.connection(), QStringLiteral("FDET_H"), id) : Money();
    const PurchaseSave r = invoices_.save(in, id, total);
    if (!r.noFact.isEmpty())
        edNoFact_->setText(r.noFact);
    switch (r.outcome) {
    case PurchaseSave::Saved:
        wrote_ = true;
        showInvoice(r.idFact);
        return true;
    case PurchaseSave::Refused:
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
    if (s_.checkSearchPassword && !s_.checkSearchPassword(this))
        return;
    TfrmFindFact dlg(QStringLiteral("Chercher une facture d'achat ..."), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const auto found = invoices_.find(dlg.number(), dlg.supplierNumber());
    if (!found) {
        ShowMessageWindow(QStringLiteral("Achat introuvable !"), mkInformation, mbOKOnly);
        showInvoice(id_);
        return;
    }
    showInvoice(*found);
}

void TFrmHA::chooseSupplier()
{
    if ((mode_ != u'I' && mode_ != u'E') || !s_.pickSupplier)
        return;
    if (const auto p = s_.pickSupplier(this); p && p->id != -1) {
        supplierId_ = p->id;
        edID_Four_->setText(QString::number(p->id));
        lNomFour_->setText(p->name);
    }
}

void TFrmHA::pickDate(QLineEdit *field)
{
    if ((mode_ != u'I' && mode_ != u'E') || !s_.pickDate)
        return;
    const QDate start = ParseDate(field->text());
    if (const auto d = s_.pickDate(start.isValid() ? start : s_.clock.today(), this))
        field->setText(FormatDate(*d));
}

// ---- lines --------------------------------------------------------------------------------

void TFrmHA::addLine()
{
    if (mode_ != u'B' || id_ < 0)
        return;
    requireWrite();
    TfrmAddArt chooser(s_, DocumentContext::purchase(id_, lNomFour_->text()), this);
    chooser.exec();
    if (chooser.linesWritten() > 0)
        wrote_ = true;
    showInvoice(id_);
}

void TFrmHA::modifyLine()
{
    const int row = currentLineRow();
    if (mode_ != u'B' || id_ < 0 || row < 0)
        return;
    requireWrite();
    QteRequest r;
    r.insert = false;
    r.num = int(linesQuery_->integer(row, LNum));
    r.idArt = int(linesQuery_->integer(row, LIdArt));
    r.stock = linesQuery_->money(row, LQtSt);
    r.oldQuantity = linesQuery_->money(row, LQte);
    r.quantity = r.oldQuantity;
    r.unitPrice = linesQuery_->money(row, LPUnit);
    r.caption = QString::number(r.idArt) + QStringLiteral(" - ") + linesQuery_->text(row, LDesig).trimmed();
    TfrmQte qte(s_, DocumentContext::purchase(id_, lNomFour_->text()), r, this);
    qte.exec();
    if (qte.written() == LineWrite::Saved)
        wrote_ = true;
    const int num = r.num;
    showInvoice(id_);
    for (int i = 0; linesModel_ && i < linesModel_->rowCount(); ++i)
        if (linesQuery_->integer(i, LNum) == num)
            grid_->setCurrentIndex(linesModel_->index(i, LDesig));
}

void TFrmHA::deleteLine()
{
    const int row = currentLineRow();
    if (mode_ != u'B' || id_ < 0 || row < 0)
        return;
    requireWrite();
    // the line stays marked while the question is up
    grid_->setStyleSheet(QStringLiteral("QTableView::item:selected { background: red; color: white; }"));
    const int answer =
        ShowMessageWindow(QStringLiteral("Etes-vous sûr de vouloir supprimer cette ligne ?"), mkConfirmation, mbYesNo);
    grid_->setStyleSheet({});
    if (answer != mrYes)
        return;
    DocumentLines lines(s_.dm, DocumentContext::purchase(id_));
    if (lines.remove(int(linesQuery_->integer(row, LNum))))
        wrote_ = true;
    showInvoice(id_);
}

// ---- keys, closing, placement -------------------------------------------------------------

bool TFrmHA::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QWidget *>(watched)) {
            focusNextChild();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick && (watched == edDFact_ || watched == edDFactFour_)) {
        pickDate(static_cast<QLineEdit *>(watched));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmHA::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F6) {
        if (!calendarOpen_ && s_.pickDate) {
            calendarOpen_ = true;
            s_.pickDate(s_.clock.today(), this);
            calendarOpen_ = false;
        }
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(e);
}

void TFrmHA::reject()
{
    // Escape cancels the edits while that is possible, else closes
    if (mode_ != u'B') {
        guarded([this] { cancelEdits(); });
        return;
    }
    QDialog::reject();
}

bool TFrmHA::closeQuestion()
{
    if (mode_ == u'B')
        return true;
    switch (ShowMessageWindow(QStringLiteral("Les informations modifiées n'ont pas été enregistrées !\r"
                                             "Voulez-vous les enregistrer maintenant ?"),
                              mkConfirmation, mbYesNoCancel)) {
    case mrYes:
        guarded([this] { save(); });
        return false;
    case mrNo:
        return true;
    default:
        return false;
    }
}

void TFrmHA::closeEvent(QCloseEvent *e)
{
    if (!closeQuestion()) {
        e->ignore();
        return;
    }
    mode_ = u'B';
    QDialog::reject();
    e->accept();
}

void TFrmHA::done(int r)
{
    if (placed_)
        SaveFormPlacement(*this, s_.ini);
    QDialog::done(r);
}

void TFrmHA::resizeEvent(QResizeEvent *e)
{
    if (e)
        QDialog::resizeEvent(e);
    if (!linesModel_)
        return;
    const int widths[] = {40, 110, 0, 90, 100, 110};
    int others = 0;
    for (int c = 0; c < 6; ++c)
        if (c != LDesig) {
            grid_->setColumnWidth(c, widths[c]);
            others += widths[c];
        }
    grid_->setColumnWidth(LDesig, std::max(80, width() - others - 38));
}

void TFrmHA::showEvent(QShowEvent *e)
{
    if (!placed_) {
        placed_ = true;
        RestoreFormPlacement(*this, s_.ini);
    }
    QDialog::showEvent(e);
}
