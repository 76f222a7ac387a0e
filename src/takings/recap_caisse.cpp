/*
 * Builds the "Récapitulation" dialog: a date and time range, a vendor choice, a list of tickets
 * with their total, and print menus. RecapRules is made once from the vendor's identity. It
 * decides the vendor list in loadVendors and checks the fields before every display or printout; a
 * refused check shows its message and focuses the field it names. A display builds a new ListQuery
 * and ListModel for the checked period and swaps them in. F-keys, Ctrl/Shift letters and double
 * clicks, caught by an event filter on every child, open the pickers into the fields. Placement is
 * restored on the first show and saved on each close.
 */
#include "takings/recap_caisse.h"

#include "db/dm.h"
#include "db/guard.h"
#include "db/list_model.h"
#include "global/identity.h"
#include "global/messages.h"
#include "global/window_helpers.h"
#include "platform/external_programs.h"
#include "platform/server_clock.h"
#include "takings/pickers.h"
#include "takings/recap_reports.h"
#include "takings/takings_output.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Each entry gives the result column, its heading and its format, with two decimals on amounts.
// TOTAL is also the column whose sum btnOkClick puts in lTotal.
std::vector<ListColumn> recapColumns()
{
    return {{QStringLiteral("ID_FACT"), QStringLiteral("N° Ticket"), ListFormat::Integer},
            {QStringLiteral("DFACT"), QStringLiteral("Date"), ListFormat::Date},
            {QStringLiteral("HFACT"), QStringLiteral("Heure"), ListFormat::Time},
            {QStringLiteral("MT_ESP"), QStringLiteral("Espèces"), ListFormat::Amount, 2},
            {QStringLiteral("MT_CHQ"), QStringLiteral("Chèque"), ListFormat::Amount, 2},
            {QStringLiteral("MT_REM"), QStringLiteral("Remise"), ListFormat::Amount, 2},
            {QStringLiteral("TOTAL"), QStringLiteral("Montant "), ListFormat::Amount, 2}};
}

// Holds the wait cursor for one scope; the destructor restores it even when an exception leaves
// the query. Copying is deleted so the cursor is never restored twice.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Enter belongs to the fields, never to a default button
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLineEdit *dateField(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    // Ten characters fit "DD/MM/YYYY".
    e->setMaxLength(10);
    e->setFixedWidth(100);
    return e;
}

QLineEdit *timeField(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    // The mask accepts digits only, in the HH:MM shape.
    e->setInputMask(QStringLiteral("99:99"));
    e->setFixedWidth(60);
    return e;
}

QAction *entry(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

} // namespace

TfrmRecap_Caisse::TfrmRecap_Caisse(RecapServices services, QWidget *parent)
    : QDialog(parent), s_(std::move(services)), rules_(RecapRules::ForVendor(s_.dm, s_.identity))
{
    setObjectName(QStringLiteral("frmRecap_Caisse"));
    setWindowTitle(QStringLiteral("Récapitulation"));
    buildUi();
    // Runs after rules_ exists, since the vendor list depends on its right and on the vendor's own
    // id.
    loadVendors();
    // Both dates default to the server clock's day, and the times cover that whole day, 00:00 to
    // 23:59.
    const QString today = DateText(s_.clock.today());
    edDateD->setText(today);
    edDateF->setText(today);
    edTimeD->setText(QStringLiteral("00:00"));
    edTimeF->setText(QStringLiteral("23:59"));
    lTotal->setText(Money().format(2));
    // The filter lets the window catch its keys and double clicks whichever field has focus; menus
    // are left out. Only children that exist at this point get the filter, so it is installed
    // after buildUi and loadVendors.
    for (QWidget *w : findChildren<QWidget *>())
        if (!qobject_cast<QMenu *>(w))
            w->installEventFilter(this);
}

TfrmRecap_Caisse::~TfrmRecap_Caisse() = default;

void TfrmRecap_Caisse::buildUi()
{
    resize(780, 540);
    edDateD = dateField(QStringLiteral("edDateD"), this);
    edDateF = dateField(QStringLiteral("edDateF"), this);
    edTimeD = timeField(QStringLiteral("edTimeD"), this);
    edTimeF = timeField(QStringLiteral("edTimeF"), this);
    cmbVendor = new QComboBox(this);
    cmbVendor->setObjectName(QStringLiteral("cmbVendor"));
    cmbVendor->setMinimumWidth(220);
    lVendor = new QLabel(QStringLiteral("Vd.: "), this);
    lVendor->setObjectName(QStringLiteral("lVendor"));
    lVendor->setBuddy(cmbVendor);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Du : "), this), 0, 0);
    fields->addWidget(edDateD, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("à : "), this), 0, 2);
    fields->addWidget(edTimeD, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("Au : "), this), 1, 0);
    fields->addWidget(edDateF, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("à : "), this), 1, 2);
    fields->addWidget(edTimeF, 1, 3);
    fields->addWidget(lVendor, 0, 5);
    fields->addWidget(cmbVendor, 0, 6);
    fields->setColumnStretch(4, 1);
    fields->setColumnStretch(7, 2);

    grdRecap = new QTableView(this);
    grdRecap->setObjectName(QStringLiteral("grdRecap"));
    grdRecap->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRecap->setSelectionMode(QAbstractItemView::SingleSelection);
    grdRecap->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRecap->verticalHeader()->hide();
    // Rows are six pixels taller than the font.
    grdRecap->verticalHeader()->setDefaultSectionSize(grdRecap->fontMetrics().height() + 6);
    grdRecap->horizontalHeader()->setStretchLastSection(true);

    auto *totalCaption = new QLabel(QStringLiteral("Total : "), this);
    lTotal = new QLabel(this);
    lTotal->setObjectName(QStringLiteral("lTotal"));
    lTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lTotal->setMinimumWidth(160);
    QFont big = lTotal->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lTotal->setFont(big);
    totalCaption->setFont(big);

    btnOk = button(QStringLiteral("btnOk"), QStringLiteral("Afficher la récap"), this);
    btnPrint = button(QStringLiteral("btnPrint"), QStringLiteral("Imprimer la récap"), this);
    btnClose = button(QStringLiteral("btnClose"), QStringLiteral("Fermer cet écran"), this);
    btnClavier = button(QStringLiteral("btnClavier"), QStringLiteral("Clavier"), this);
    // The on-screen keyboard button is shown only on a touch screen.
    btnClavier->setVisible(s_.touchScreen);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnOk);
    bottom->addWidget(btnPrint);
    bottom->addWidget(btnClavier);
    bottom->addStretch();
    bottom->addWidget(totalCaption);
    bottom->addWidget(lTotal);
    bottom->addSpacing(16);
    bottom->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(grdRecap, 1);
    layout->addLayout(bottom);

    using P = RecapPrintout;
    pmPrint = new QMenu(this);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    // Each entry becomes an action with this object name that calls print with its printout; the
    // context menu below repeats the four printouts with its own names and captions.
    const struct {
        const char16_t *name, *caption;
        P printout;
    } printEntries[] = {{u"mnPrintRecap", u"La récap. Périodique", P::Recap},
                        {u"mnPrintRecapTicket", u"La récap. Périodique sur Ticket de caisse", P::RecapTicket},
                        {u"mnPrintCA", u"Le Chiffre d'Affaire", P::Takings},
                        {u"mnPrintHisto", u"Histogramme des ventes", P::Histogram}};
    for (const auto &e : printEntries)
        connect(entry(pmPrint, QString::fromUtf16(e.name), QString::fromUtf16(e.caption)), &QAction::triggered, this,
                [this, p = e.printout] { print(p); });

    pmRecap = new QMenu(this);
    pmRecap->setObjectName(QStringLiteral("pmRecap"));
    connect(entry(pmRecap, QStringLiteral("mnShowRecap"), QStringLiteral("Afficher la Récap.")), &QAction::triggered,
            this, &TfrmRecap_Caisse::btnOkClick);
    pmRecap->addSeparator();
    const struct {
        const char16_t *name, *caption;
        P printout;
    } contextEntries[] = {{u"mnRecapPrint", u"Imprimer la Récap.", P::Recap},
                          {u"mnRecapTicketPrint", u"Imprimer la Récap. sur Ticket de caisse", P::RecapTicket},
                          {u"mnCAPrint", u"Le Chiffre d'Affaire", P::Takings},
                          {u"mnHistoPrint", u"Imprimer l'Histogramme des ventes", P::Histogram}};
    for (const auto &e : contextEntries)
        connect(entry(pmRecap, QString::fromUtf16(e.name), QString::fromUtf16(e.caption)), &QAction::triggered, this,
                [this, p = e.printout] { print(p); });
    // the window's own menu, on the window and on its list
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(grdRecap)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &at) { pmRecap->popup(w->mapToGlobal(at)); });
    }

    connect(btnOk, &QPushButton::clicked, this, &TfrmRecap_Caisse::btnOkClick);
    // The print menu opens just under the button's bottom-left corner.
    connect(btnPrint, &QPushButton::clicked, this,
            [this] { pmPrint->popup(btnPrint->mapToGlobal(QPoint(0, btnPrint->height()))); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClavier, &QPushButton::clicked, this,
            [this] { StartOnScreenKeyboard(s_.programFolder, s_.oskProgram); });
}

void TfrmRecap_Caisse::loadVendors()
{
    const std::vector<RecapVendor> vendors = LoadRecapVendors(s_.dm.connection());
    if (rules_.hasRight()) {
        // A blank first item with data -1 stands for all vendors; input() reads -1 from it.
        cmbVendor->addItem(QString(), -1); // no vendor chosen
        for (const RecapVendor &v : vendors)
            cmbVendor->addItem(v.text, v.id);
        cmbVendor->setCurrentIndex(0);
        return;
    }
    // without the right a vendor sees his own tickets only
    QString own;
    // Without the right, the combo holds only the vendor's own entry. Its text comes from the
    // loaded list when his id is found there.
    for (const RecapVendor &v : vendors)
        if (v.id == rules_.ownVendor())
            own = v.text;
    // Fallback when the list lacks him: "Nom, Prenom" with blanks trimmed, or just the name when
    // the first name is blank.
    if (own.isEmpty())
        own = s_.identity.prenom.trimmed().isEmpty()
                  ? s_.identity.nom.trimmed()
                  : s_.identity.nom.trimmed() + QStringLiteral(", ") + s_.identity.prenom.trimmed();
    cmbVendor->addItem(own, rules_.ownVendor());
    cmbVendor->setCurrentIndex(0);
    // Disabled, so the vendor cannot be changed, and the label is greyed with it.
    cmbVendor->setEnabled(false);
    lVendor->setEnabled(false);
}

RecapInput TfrmRecap_Caisse::input() const
{
    RecapInput in;
    in.dateD = edDateD->text();
    in.timeD = edTimeD->text();
    in.dateF = edDateF->text();
    in.timeF = edTimeF->text();
    const QVariant v = cmbVendor->currentData();
    // An item with no data reads as -1, the same as the blank "no vendor" item.
    in.vendor = v.isValid() ? v.toInt() : -1;
    return in;
}

QWidget *TfrmRecap_Caisse::fieldOf(RecapField f) const
{
    switch (f) {
    case RecapField::DateD:
        return edDateD;
    case RecapField::TimeD:
        return edTimeD;
    case RecapField::DateF:
        return edDateF;
    case RecapField::TimeF:
        return edTimeF;
    case RecapField::Vendor:
        return cmbVendor;
    }
    // Reached only for a value outside the enum; focus then goes to the start date.
    return edDateD;
}

void TfrmRecap_Caisse::refuse(const RecapCheck &check)
{
    // With an empty message the check only moves the focus.
    if (!check.message.isEmpty())
        ShowMessageWindow(check.message, mkError, mbOKOnly);
    QWidget *w = fieldOf(check.focus);
    w->setFocus();
    // Selecting the whole text lets the next keys replace the refused value.
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->selectAll();
}

void TfrmRecap_Caisse::btnOkClick()
{
    GuardDb(s_.dm.connection(), [this] {
        // check.period is read only after ok() is true.
        const RecapCheck check = rules_.checkScreen(input());
        if (!check.ok()) {
            refuse(check);
            return;
        }
        BusyCursor busy;
        // The list is sorted by the "recap" key with kRecapOrder, and ID_FACT is the key column.
        auto query = std::make_unique<ListQuery>(s_.dm.connection(), RecapListSql(*check.period), recapColumns(),
                                                 std::vector<ListSortKey>{{QStringLiteral("recap"), kRecapOrder}},
                                                 QStringList{QStringLiteral("ID_FACT")});
        // The period's parameters fill the query before the model opens it.
        for (const fb::Param &p : check.period->params())
            query->setParameter(p.name, p.value);
        auto model = std::make_unique<ListModel>(*query);
        model->open();
        // The total of the TOTAL column comes from the new query, before the swap.
        const ListQuery::Totals totals = query->totals({QStringLiteral("TOTAL")});
        // The view moves to the new model first. The swaps then leave the old pair in the locals,
        // and the old model is reset before the query it was built on.
        grdRecap->setModel(model.get());
        // the list that was shown goes after the view has let go of it
        std::swap(model_, model);
        std::swap(query_, query);
        model.reset();
        query.reset();
        // Asks the new model for more rows at its top level, right after the swap.
        model_->fetchMore({});
        // With no sum returned, the total shows a zero amount.
        lTotal->setText(totals.sums.empty() ? Money().format(2) : totals.sums.front().format(2));
    });
}

void TfrmRecap_Caisse::print(RecapPrintout printout)
{
    GuardDb(s_.dm.connection(), [this, printout] {
        const RecapCheck check = rules_.checkPrint(input(), printout);
        if (!check.ok()) {
            refuse(check);
            return;
        }
        // The vendor's name is printed only when one vendor is chosen (idVendor 0 or more);
        // otherwise it is blank.
        RecapPrintValues values{*check.period, check.period->idVendor < 0 ? QString() : cmbVendor->currentText(),
                                s_.shop};
        // The render lambda captures values and the printout by reference, so it must run before
        // this block ends.
        s_.output.preview([&] { return RenderRecapPrintout(s_.dm.connection(), printout, values); }, s_.ini, this);
    });
}

void TfrmRecap_Caisse::pickDate(QLineEdit *field)
{
    // The calendar always opens on today, not on the date already in the field.
    if (const auto day = PickDate(s_.clock.today(), this))
        field->setText(DateText(*day));
}

void TfrmRecap_Caisse::pickTime(QLineEdit *field)
{
    // An unreadable field gives an invalid time, so the picker opens on 08:00.
    if (const auto t = PickTime(TimeOfField(field->text()).value_or(QTime()), this)) {
        field->setText(TimeText(*t));
        field->setFocus();
    }
}

bool TfrmRecap_Caisse::handleKey(const QKeyEvent &e)
{
    // Only Shift, Ctrl and Alt count; other modifiers, such as the keypad flag, are masked off.
    const Qt::KeyboardModifiers mods = e.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    QLineEdit *date = nullptr, *time = nullptr;
    switch (e.key()) {
    case Qt::Key_F5:
        date = mods == Qt::NoModifier ? edDateD : nullptr;
        break;
    case Qt::Key_F6:
        time = mods == Qt::NoModifier ? edTimeD : nullptr;
        break;
    case Qt::Key_F7:
        date = mods == Qt::NoModifier ? edDateF : nullptr;
        break;
    case Qt::Key_F8:
        time = mods == Qt::NoModifier ? edTimeF : nullptr;
        break;
    case Qt::Key_D:
        // Ctrl+D is the start date and Shift+D the end date; any other combination, such as
        // Ctrl+Shift+D, picks nothing.
        date = mods == Qt::ControlModifier ? edDateD : mods == Qt::ShiftModifier ? edDateF : nullptr;
        break;
    case Qt::Key_H:
        time = mods == Qt::ControlModifier ? edTimeD : mods == Qt::ShiftModifier ? edTimeF : nullptr;
        break;
    default:
        break;
    }
    if (date)
        pickDate(date);
    else if (time)
        pickTime(time);
    // True tells both callers that the key was used.
    return date || time;
}

bool TfrmRecap_Caisse::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // the fields' own shortcuts (Ctrl+D, Ctrl+H) give way to the window's keys
        auto *k = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
        // Accepting the override for D or H with Shift or Ctrl held makes the key arrive as a
        // KeyPress, where handleKey sees it.
        if ((k->key() == Qt::Key_D || k->key() == Qt::Key_H) && mods != Qt::NoModifier)
            event->accept();
        break;
    }
    case QEvent::KeyPress:
        if (handleKey(*static_cast<QKeyEvent *>(event)))
            return true; // a handled key goes no further
        break;
    case QEvent::MouseButtonDblClick:
        // A double click on a date field opens the calendar and is consumed, so the field does not
        // also select a word.
        if (watched == edDateD || watched == edDateF) {
            pickDate(static_cast<QLineEdit *>(watched));
            return true;
        }
        if (watched == edTimeD || watched == edTimeF) {
            pickTime(static_cast<QLineEdit *>(watched));
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmRecap_Caisse::keyPressEvent(QKeyEvent *e)
{
    if (handleKey(*e))
        return;
    QDialog::keyPressEvent(e); // Esc closes
}

void TfrmRecap_Caisse::showEvent(QShowEvent *e)
{
    // placed_ makes the restore happen on the first show only.
    if (!placed_) {
        placed_ = true;
        // the first time there is nothing saved: the window stays centred over the sales screen
        if (s_.ini.hasSection(objectName().toUpper()))
            RestoreFormPlacement(*this, s_.ini);
    }
    QDialog::showEvent(e);
}

void TfrmRecap_Caisse::done(int r)
{
    // Every close, whether by Fermer, Esc or accept, goes through done, so the placement is saved
    // each time.
    SaveFormPlacement(*this, s_.ini);
    QDialog::done(r);
}

void RunRecap(RecapServices services, QWidget *parent)
{
    // Modal and on the stack: the window is freed when exec returns.
    TfrmRecap_Caisse w(std::move(services), parent);
    w.exec();
}
