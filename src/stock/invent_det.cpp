/*
 * Shows, for one picked article and a typed period, every stock event with its entry, exit and
 * running balance, and prints the same statement. The user first picks an article through the
 * services' pickArticle hook. OK then checks the period, builds a DetailedStatement through
 * StockQuantities, keeps it in statement_ with the dates it was built for, and fills the grid and
 * the three total panels from it. Print works from that kept statement and those dates, not from
 * the fields, so date edits made after OK reach the printout only after OK is pressed again.
 * Button handlers run inside GuardDb on the shop connection.
 */
#include "stock/invent_det.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/messages.h"
#include "platform/server_clock.h"
#include "report/preview.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString day(const QDate &d)
{
    // Two-digit day and month with a four-digit year, the same shape as the "99/99/9999" input
    // mask of the date fields.
    return d.toString(u"dd/MM/yyyy"_s);
}

QLineEdit *dateField(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    // The mask only forces digits into each slot; whether the text is a real date is left to
    // CheckPeriod.
    e->setInputMask(u"99/99/9999"_s);
    // Sized to the mask's text plus one extra digit and 12 pixels of margin.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(u"00/00/00000"_s) + 12);
    return e;
}

QLabel *totalPanel(QWidget *parent, const QString &name, const QColor &colour)
{
    // setAutoFillBackground is needed for the Window colour set below to be painted at all.
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setAutoFillBackground(true);
    l->setFrameShape(QFrame::Panel);
    l->setMinimumWidth(150);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, colour);
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QString gridQuantity(Money q)
{
    // Zero shows as " - " so that the empty side of a row stands out; the balance column always
    // uses format(2), even for zero.
    return q.isZero() ? u" - "_s : q.format(2);
}

} // namespace

TfrmInventDet::TfrmInventDet(StockServices &services, QWidget *parent) : QDialog(parent), s_(services)
{
    setObjectName(u"frmInventDet"_s);
    setWindowTitle(u"Inventaire détaillé par produit"_s);
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    edCd_Prod_ = new QLineEdit(this);
    edCd_Prod_->setObjectName(u"edCd_Prod"_s);
    edCd_Prod_->setReadOnly(true);
    edCd_Prod_->setMaximumWidth(80);
    edCd_Prod_->setStyleSheet(u"QLineEdit { color: green; font-weight: bold; background: rgb(242, 242, 242); }"_s);
    lDesig_ = new QLabel(this);
    lDesig_->setObjectName(u"lDesig"_s);
    lDesig_->setMinimumWidth(160);
    // setAutoDefault(false) keeps Return from pressing a button merely because it has focus.
    auto button = [this](const QString &name, const QString &caption, const QString &hint) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setAutoDefault(false);
        return b;
    };
    btnFindArt_ = button(u"btnFindArt"_s, u"..."_s, u"Choisir l'article"_s);
    btnOk_ = button(u"btnOk"_s, u"OK"_s, u"Afficher l'inventaire"_s);
    btnPrint_ = button(u"btnPrint"_s, u"Imprimer"_s, u"Imprimer l'inventaire"_s);
    btnClose_ = button(u"btnClose"_s, u"Fermer"_s, u"Fermer"_s);
    DateDeb_ = dateField(this, u"DateDeb"_s);
    DateFin_ = dateField(this, u"DateFin"_s);
    top->addWidget(new QLabel(u"Article"_s, this));
    top->addWidget(edCd_Prod_);
    top->addWidget(lDesig_, 1);
    top->addWidget(btnFindArt_);
    top->addWidget(new QLabel(u"Du"_s, this));
    top->addWidget(DateDeb_);
    top->addWidget(new QLabel(u"Au"_s, this));
    top->addWidget(DateFin_);
    top->addWidget(btnOk_);
    top->addWidget(btnPrint_);
    top->addWidget(btnClose_);
    root->addLayout(top);
    // Stays disabled until btnOkClick builds a statement of more than one row.
    btnPrint_->setEnabled(false);

    grdInv_ = new QTableWidget(0, 6, this);
    grdInv_->setObjectName(u"grdInv"_s);
    grdInv_->setHorizontalHeaderLabels({u"Date"_s, u"N° Pièce"_s, u"Libellé"_s, u"Entrée"_s, u"Sortie"_s, u"Solde"_s});
    // Column 2 (Libellé) is resized again in resizeEvent.
    const int widths[] = {90, 80, 300, 100, 100, 110};
    for (int c = 0; c < 6; ++c)
        grdInv_->setColumnWidth(c, widths[c]);
    grdInv_->verticalHeader()->hide();
    grdInv_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdInv_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdInv_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    root->addWidget(grdInv_, 1);

    auto *bottom = new QHBoxLayout;
    pnlIN_ = totalPanel(this, u"pnlIN"_s, QColor(245, 254, 226));
    pnlOUT_ = totalPanel(this, u"pnlOUT"_s, QColor(254, 255, 215));
    pnlSF_ = totalPanel(this, u"pnlSF"_s, QColor(230, 241, 255));
    bottom->addStretch();
    bottom->addWidget(pnlIN_);
    bottom->addWidget(pnlOUT_);
    bottom->addWidget(pnlSF_);
    root->addLayout(bottom);

    // Default period: the first of January of the clock's current year up to today.
    DateDeb_->setText(day(QDate(s_.clock.today().year(), 1, 1)));
    DateFin_->setText(day(s_.clock.today()));
    // Lets eventFilter catch double-clicks on the date fields to open the date picker.
    DateDeb_->installEventFilter(this);
    DateFin_->installEventFilter(this);

    // Wraps a member slot so it runs inside GuardDb on the connection; Close is not wrapped
    // because it reads nothing.
    auto guarded = [this](void (TfrmInventDet::*slot)()) {
        return [this, slot] { GuardDb(s_.dm.connection(), [&] { (this->*slot)(); }); };
    };
    connect(btnFindArt_, &QPushButton::clicked, this, guarded(&TfrmInventDet::btnFindArtClick));
    connect(btnOk_, &QPushButton::clicked, this, guarded(&TfrmInventDet::btnOkClick));
    connect(btnPrint_, &QPushButton::clicked, this, guarded(&TfrmInventDet::btnPrintClick));
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
    resize(880, 520);
}

TfrmInventDet::~TfrmInventDet() = default;

void TfrmInventDet::btnFindArtClick()
{
    // Without a pickArticle hook the button does nothing; if the picker returns nothing, the
    // previous article stays.
    if (!s_.pickArticle)
        return;
    if (const auto a = s_.pickArticle(-1, this)) {
        idArt_ = a->idArt;
        desig_ = a->desig;
        edCd_Prod_->setText(QString::number(idArt_));
        lDesig_->setText(desig_);
    }
}

void TfrmInventDet::btnOkClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    btnOk_->setEnabled(false);
    // Re-enables OK and restores the cursor on every way out, including the early returns below
    // and anything thrown into GuardDb.
    struct Restore {
        QPushButton *ok;
        ~Restore()
        {
            ok->setEnabled(true);
            QApplication::restoreOverrideCursor();
        }
    } restore{btnOk_};
    // idArt_ stays at its initial -1 until an article is picked.
    if (edCd_Prod_->text().isEmpty() || idArt_ < 0) {
        ShowInformation(u"Veuillez sélectionner un article SVP !"_s);
        edCd_Prod_->setFocus();
        return;
    }
    const PeriodCheck period = CheckPeriod(DateDeb_->text(), DateFin_->text());
    if (!period.ok()) {
        ShowInformation(period.message);
        (period.field == PeriodCheck::Field::End ? DateFin_ : DateDeb_)->setFocus();
        return;
    }
    // Lets the wait cursor and the disabled button paint before the query runs.
    QApplication::processEvents();
    StockQuantities quantities(s_.dm.connection());
    statement_ = quantities.detailed(idArt_, period.from, period.to, s_.clock.now().time());
    // These dates, not the fields, go into the printout.
    builtFrom_ = period.from;
    builtTo_ = period.to;
    fillGrid();
    // Zero or one row leaves Print disabled; btnPrintClick makes the same test.
    btnPrint_->setEnabled(statement_.rows.size() > 1);
    if (btnPrint_->isEnabled())
        btnPrint_->setFocus();
}

void TfrmInventDet::fillGrid()
{
    // Clearing to zero first discards every item of the previous statement before resizing.
    grdInv_->setRowCount(0);
    grdInv_->setRowCount(int(statement_.rows.size()));
    for (std::size_t i = 0; i < statement_.rows.size(); ++i) {
        const StockEvent &e = statement_.rows[i];
        const QString cells[] = {day(e.date),        e.piece, e.label, gridQuantity(e.in), gridQuantity(e.out),
                                 e.balance.format(2)};
        QColor shade;
        // Rows are shaded by the first letter of the piece: 'S' grey, 'H' light green, others left
        // plain. The printout shades only 'S' rows.
        if (e.piece.startsWith(u'S'))
            shade = QColor(245, 245, 245);
        else if (e.piece.startsWith(u'H'))
            shade = QColor(245, 254, 226);
        for (int c = 0; c < 6; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Column 0 is centred, columns 3 to 5 right-aligned, columns 1 and 2 left-aligned.
            item->setTextAlignment(c == 0   ? Qt::AlignCenter
                                   : c >= 3 ? Qt::AlignRight | Qt::AlignVCenter
                                            : Qt::AlignLeft | Qt::AlignVCenter);
            if (shade.isValid())
                item->setBackground(shade);
            grdInv_->setItem(int(i), c, item);
        }
    }
    // The panels use the statement's own totals and final(), not sums over the grid.
    pnlIN_->setText(statement_.totalIn.format(2));
    pnlOUT_->setText(statement_.totalOut.format(2));
    pnlSF_->setText(statement_.final().format(2));
}

void TfrmInventDet::btnPrintClick()
{
    // Repeats the button's enabled test, since the method is public and can be called directly.
    if (statement_.rows.size() <= 1)
        return;
    // The preview gets this as a callable, while showReport gets a document already built.
    auto render = [this] {
        return RenderInventoryDetail(statement_, idArt_, desig_, builtFrom_, builtTo_, s_.dm.shopName());
    };
    if (showReport) {
        showReport(render());
        return;
    }
    TfrmPreview::Preview(render, s_.ini, this);
}

bool TfrmInventDet::eventFilter(QObject *watched, QEvent *event)
{
    // The picker starts from the field's current date. The event is consumed even when the picker
    // is cancelled, which leaves the text unchanged.
    if (event->type() == QEvent::MouseButtonDblClick && (watched == DateDeb_ || watched == DateFin_) && s_.pickDate) {
        auto *field = static_cast<QLineEdit *>(watched);
        if (const auto d = s_.pickDate(DateOfText(field->text()), this))
            field->setText(day(*d));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmInventDet::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    // The description column takes the rest of the width, with a floor of 120; an 880-pixel dialog
    // gives 880 − 510 = 370.
    grdInv_->setColumnWidth(2, std::max(120, width() - 510));
    // Row height follows the grid's font: its height plus 6 pixels.
    grdInv_->verticalHeader()->setDefaultSectionSize(grdInv_->fontMetrics().height() + 6);
}
