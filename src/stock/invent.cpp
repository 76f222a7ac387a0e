/*
 * Shows a stock count per article over a period, optionally limited to one family, and prints it.
 * open() fills the family list and loads the articles of the chosen family into articles_. OK
 * checks the two dates, fetches the movement sums for the whole period in one call and builds
 * rows_ and the grid from articles_, so a family change only reloads articles_ and takes effect at
 * the next OK. Print renders rows_, the last count, either through the showReport hook or the
 * preview window. Slots that reach the database run inside GuardDb.
 */
#include "stock/invent.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/identity.h"
#include "global/messages.h"
#include "global/settings.h"
#include "platform/external_programs.h"
#include "platform/server_clock.h"
#include "report/preview.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The first quantity column (opening stock). It and the columns after it are right-aligned, and
// its header text depends on the period start.
constexpr int kOpeningColumn = 3;

QLineEdit *dateField(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    // Digits only, in a dd/mm/yyyy layout, the same form that day() writes.
    e->setInputMask(u"99/99/9999"_s);
    // Wide enough for the masked text plus a margin.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(u"00/00/00000"_s) + 12);
    return e;
}

QString day(const QDate &d)
{
    return d.toString(u"dd/MM/yyyy"_s);
}

} // namespace

TfrmInvent::TfrmInvent(StockServices &services, QWidget *parent) : QDialog(parent), s_(services)
{
    setObjectName(u"frmInvent"_s);
    setWindowTitle(u"Inventaire général"_s);
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    DateDeb_ = dateField(this, u"DateDeb"_s);
    DateFin_ = dateField(this, u"DateFin"_s);
    cmbFam_ = new QComboBox(this);
    cmbFam_->setObjectName(u"cmbFam"_s);
    cmbFam_->setMinimumWidth(200);
    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    btnOk_ = button(u"btnOk"_s, u"Ok"_s);
    btnKeyboard_ = button(u"btnKeyboard"_s, u"Clavier"_s);
    btnPrint_ = button(u"btnPrint"_s, u"Imprimer"_s);
    btnClose_ = button(u"btnClose"_s, u"Fermer"_s);
    top->addWidget(new QLabel(u"Du"_s, this));
    top->addWidget(DateDeb_);
    top->addWidget(new QLabel(u"au"_s, this));
    top->addWidget(DateFin_);
    top->addWidget(new QLabel(u"Famille"_s, this));
    top->addWidget(cmbFam_);
    top->addWidget(btnOk_);
    top->addWidget(btnKeyboard_);
    top->addWidget(btnPrint_);
    top->addStretch();
    top->addWidget(btnClose_);
    root->addLayout(top);
    // The keyboard button follows the live touch-screen setting.
    btnKeyboard_->setVisible(s_.settings.tactile);
    // Nothing can be printed until a count has filled rows_.
    btnPrint_->setEnabled(false);

    grdInvent_ = new QTableWidget(0, 7, this);
    grdInvent_->setObjectName(u"grdInvent"_s);
    grdInvent_->setHorizontalHeaderLabels(
        {u"N°"_s, u"Code"_s, u"Désignation"_s, u"Stock Initial"_s, u"Entrées"_s, u"Sorties"_s, u"Stock final"_s});
    // The widths of the seven columns, in header order.
    const int widths[] = {34, 71, 214, 97, 95, 96, 98};
    for (int c = 0; c < 7; ++c)
        grdInvent_->setColumnWidth(c, widths[c]);
    for (int c = kOpeningColumn; c < 7; ++c)
        grdInvent_->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = grdInvent_->horizontalHeader()->font();
    bold.setBold(true);
    // The final stock column is bold, in the header and in the cells alike.
    grdInvent_->horizontalHeaderItem(6)->setFont(bold);
    grdInvent_->verticalHeader()->hide();
    grdInvent_->verticalHeader()->setDefaultSectionSize(19);
    grdInvent_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdInvent_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdInvent_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    root->addWidget(grdInvent_, 1);

    pnlProgress_ = new QWidget(this);
    pnlProgress_->setObjectName(u"pnlProgress"_s);
    auto *progress = new QHBoxLayout(pnlProgress_);
    lPbar_ = new QLabel(u"Contrôle en cours ...."_s, pnlProgress_);
    lPbar_->setObjectName(u"lPbar"_s);
    pBar_ = new QProgressBar(pnlProgress_);
    pBar_->setObjectName(u"pBar"_s);
    progress->addWidget(lPbar_);
    progress->addWidget(pBar_, 1);
    pnlProgress_->setVisible(false);
    root->addWidget(pnlProgress_);

    auto *status = new QStatusBar(this);
    status->setObjectName(u"StatusBar1"_s);
    status->setSizeGripEnabled(false);
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(status);
        l->setMinimumWidth(90);
        l->setFrameShape(QFrame::StyledPanel);
        // Five panels, the last one stretching: 0 holds the user, 1 the current year, 2 today and
        // 3 the article count set by loadArticles().
        status->addWidget(l, i == 4 ? 1 : 0);
        panels_ << l;
    }
    panels_[0]->setText(s_.identity.userId);
    panels_[1]->setText(QString::number(s_.clock.today().year()));
    panels_[2]->setText(day(s_.clock.today()));
    root->addWidget(status);

    // The period defaults to the first of January of the server clock's year through today.
    DateDeb_->setText(day(QDate(s_.clock.today().year(), 1, 1)));
    DateFin_->setText(day(s_.clock.today()));
    // A double-click on either date opens the date picker; see eventFilter().
    DateDeb_->installEventFilter(this);
    DateFin_->installEventFilter(this);

    // Wraps a member slot so that it runs inside GuardDb on the data module's connection.
    auto guarded = [this](void (TfrmInvent::*slot)()) {
        return [this, slot] { GuardDb(s_.dm.connection(), [&] { (this->*slot)(); }); };
    };
    connect(btnOk_, &QPushButton::clicked, this, guarded(&TfrmInvent::btnOkClick));
    connect(btnPrint_, &QPushButton::clicked, this, guarded(&TfrmInvent::btnPrintClick));
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
    // Changing the family reloads the article list, while the grid keeps the last count until OK
    // is pressed.
    connect(cmbFam_, &QComboBox::currentIndexChanged, this, guarded(&TfrmInvent::cmbFamChange));
    connect(btnKeyboard_, &QPushButton::clicked, this,
            [this] { StartOnScreenKeyboard(s_.programFolder, s_.settings.oskProgram); });
    resize(760, 560);
}

TfrmInvent::~TfrmInvent() = default;

void TfrmInvent::open()
{
    // Signals are blocked while the list is refilled, so clear(), each add and setCurrentIndex()
    // do not each call cmbFamChange; the articles are loaded once at the end.
    cmbFam_->blockSignals(true);
    cmbFam_->clear();
    // Item data -1 stands for all families; the other items carry ID_FAM.
    cmbFam_->addItem(u"(Toutes les familles)"_s, -1);
    fb::ReadTransaction tr(s_.dm.connection());
    auto q = tr.prepare(u"SELECT * FROM FFAM ORDER BY LIBELLE"_s);
    q->execute();
    while (q->next())
        cmbFam_->addItem(q->getString(u"LIBELLE"_s).trimmed(), q->getInt(u"ID_FAM"_s));
    cmbFam_->setCurrentIndex(0);
    cmbFam_->blockSignals(false);
    loadArticles();
}

void TfrmInvent::cmbFamChange()
{
    loadArticles();
}

void TfrmInvent::loadArticles()
{
    // Missing data, as with an empty list, counts as all families.
    const int family = cmbFam_->currentData().isValid() ? cmbFam_->currentData().toInt() : -1;
    fb::ReadTransaction tr(s_.dm.connection());
    auto q = tr.prepare(family < 0 ? u"SELECT ID_ART, DESIG, COND, EMBALLAGE FROM FART ORDER BY DESIG"_s
                                   : u"SELECT ID_ART, DESIG, COND, EMBALLAGE FROM FART WHERE ID_FAM=:ID_FAM  ORDER "
                                     u"BY DESIG"_s);
    if (family >= 0)
        q->setInt(u"ID_FAM"_s, family);
    q->execute();
    articles_.clear();
    while (q->next())
        articles_.emplace_back(int(q->getInt(0)), q->getString(1).trimmed());
    panels_[3]->setText(QString::number(articles_.size()) + u" Articles"_s);
}

void TfrmInvent::btnOkClick()
{
    const PeriodCheck period = CheckPeriod(DateDeb_->text(), DateFin_->text());
    if (!period.ok()) {
        // The focus goes to the date the check names; any field other than End means the start
        // date.
        ShowInformation(period.message);
        (period.field == PeriodCheck::Field::End ? DateFin_ : DateDeb_)->setFocus();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    btnOk_->setEnabled(false);
    btnPrint_->setEnabled(false);
    pBar_->setRange(0, int(articles_.size()));
    pBar_->setValue(0);
    pnlProgress_->setVisible(true);
    // The destructor runs however the method is left, including an exception from the database
    // calls. It hides the panel, re-enables OK, enables Print only when rows_ holds a count, and
    // pops the override cursor to match the one pushed above.
    struct Restore {
        TfrmInvent *w;
        ~Restore()
        {
            w->pnlProgress_->setVisible(false);
            w->btnOk_->setEnabled(true);
            w->btnPrint_->setEnabled(!w->rows_.empty());
            QApplication::restoreOverrideCursor();
        }
    } restore{this};
    // Lets the progress panel and the wait cursor appear before the long loop starts.
    QApplication::processEvents();

    const QDate yearStart(s_.clock.today().year(), 1, 1);
    // A period starting on the first of January of the current year shows "Stock Initial".
    // Otherwise the column holds the stock on the day before the start; for example, a period from
    // the first of March is headed with the last day of February.
    grdInvent_->horizontalHeaderItem(kOpeningColumn)
        ->setText(period.from == yearStart ? u"Stock Initial"_s : u"Stk au "_s + day(period.from.addDays(-1)));
    StockQuantities quantities(s_.dm.connection());
    // All sums for the period come in one result, looked up by article id; an article with no
    // movement gets a zeroed ArticleStock.
    const auto sums = quantities.period(period.from, period.to);
    rows_.clear();
    rows_.reserve(articles_.size());
    // Setting the count to 0 first drops every item of the previous count before the new rows are
    // made.
    grdInvent_->setRowCount(0);
    grdInvent_->setRowCount(int(articles_.size()));
    for (std::size_t i = 0; i < articles_.size(); ++i) {
        const auto &[id, desig] = articles_[i];
        const auto it = sums.find(id);
        rows_.push_back({id, desig, it == sums.end() ? ArticleStock{} : it->second});
        const ArticleStock &a = rows_.back().stock;
        // The row number is 1-based, and the last cell is a.final(), computed from the other
        // three.
        const QString cells[] = {QString::number(i + 1),       QString::number(id),          desig,
                                 WholeQuantityText(a.opening), WholeQuantityText(a.entries), WholeQuantityText(a.exits),
                                 WholeQuantityText(a.final())};
        for (int c = 0; c < 7; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(c >= kOpeningColumn ? Qt::AlignRight | Qt::AlignVCenter
                                                       : Qt::AlignLeft | Qt::AlignVCenter);
            if (c == 6) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            grdInvent_->setItem(int(i), c, item);
        }
        pBar_->setValue(int(i + 1));
    }
    // Kept for printing when the end-date field no longer holds a valid date.
    countedTo_ = period.to;
}

void TfrmInvent::btnPrintClick()
{
    if (rows_.empty())
        return;
    // The printed end date is the field's own when it parses, and otherwise the last counted end.
    const QDate to = DateOfText(DateFin_->text()).isValid() ? DateOfText(DateFin_->text()) : countedTo_;
    const QString shop = s_.dm.shopName();
    // When the hook is set, the rendered report goes to it instead of the preview.
    if (showReport) {
        showReport(RenderInventory(rows_, shop, to));
        return;
    }
    // The preview gets a function so that it renders the report itself when it needs to.
    TfrmPreview::Preview([&] { return RenderInventory(rows_, shop, to); }, s_.ini, this);
}

QString TfrmInvent::statusText(int panel) const
{
    // A panel index out of range gives an empty string.
    return panel >= 0 && panel < panels_.size() ? panels_[panel]->text() : QString();
}

bool TfrmInvent::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && (watched == DateDeb_ || watched == DateFin_) && s_.pickDate) {
        auto *field = static_cast<QLineEdit *>(watched);
        if (const auto d = s_.pickDate(DateOfText(field->text()), this))
            field->setText(day(*d));
        // The double-click is consumed even when the picker returns no date, in which case the
        // field is left as it was.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
