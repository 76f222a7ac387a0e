/*
 * A modal dialog that edits the quantity and unit price of one document line and shows their
 * product truncated to two decimals. It also has a small expression calculator whose result can be
 * copied into the unit price. The constructor builds the widgets and loads the request's values
 * before it connects the text signals to showTotal. An event filter moves Enter from quantity to
 * price to OK, or to the calculator, and tints the focused entry field. accept checks the
 * quantity, writes the line through DocumentLines inside GuardDb and keeps the outcome in
 * written_, while showEvent and done restore and save the window placement.
 */
#include "documents/qte.h"

#include "db/dm.h"
#include "db/guard.h"
#include "documents/document_services.h"
#include "global/colors.h"
#include "global/formula.h"
#include "global/money_edit.h"
#include "global/text_helpers.h"
#include "global/window_helpers.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Passed through FromTColor in eventFilter as the Base colour of the quantity or price field while
// it has focus.
constexpr qint64 kEntryColour = 6217213;

} // namespace

// lines_ is built on the same services' dm with the moved context, so accept writes the line
// through that data module.
TfrmQte::TfrmQte(DocumentServices &services, DocumentContext context, QteRequest request, QWidget *parent)
    : QDialog(parent), s_(services), lines_(services.dm, std::move(context)), request_(std::move(request))
{
    setObjectName(QStringLiteral("frmQte"));
    setWindowTitle(QStringLiteral("Quantité"));
    auto *root = new QVBoxLayout(this);
    auto *lCaption = new QLabel(request_.caption, this);
    lCaption->setObjectName(QStringLiteral("lCaption"));
    QFont bold = lCaption->font();
    bold.setBold(true);
    lCaption->setFont(bold);
    root->addWidget(lCaption);

    auto *grid = new QGridLayout;
    edQte_ = new MoneyEdit(this, 2);
    edQte_->setObjectName(QStringLiteral("edQte"));
    edPU_ = new MoneyEdit(this, 2);
    edPU_->setObjectName(QStringLiteral("edPU"));
    lTotal_ = new QLabel(this);
    lTotal_->setObjectName(QStringLiteral("lTotal"));
    lTotal_->setFont(bold);
    lTotal_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(new QLabel(QStringLiteral("Quantité : "), this), 0, 0);
    grid->addWidget(edQte_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Prix Unit.: "), this), 1, 0);
    grid->addWidget(edPU_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Total"), this), 2, 0);
    grid->addWidget(lTotal_, 2, 1);
    root->addLayout(grid);

    auto *calc = new QGroupBox(QStringLiteral("Calculer"), this);
    auto *cl = new QGridLayout(calc);
    edFormule_ = new QLineEdit(calc);
    edFormule_->setObjectName(QStringLiteral("edFormule"));
    // Only digits, spaces, parentheses, the four operators and the dot get through, so
    // EvaluateFormula never receives letters; the empty text is accepted too.
    edFormule_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ()*+\\-/.]*")), edFormule_));
    auto *btnEgal = new QPushButton(QStringLiteral("="), calc);
    btnEgal->setObjectName(QStringLiteral("btnEgal"));
    // Every button has autoDefault off, and keyPressEvent drops Return and Enter, so Enter never
    // clicks a button; the event filter decides what Enter does instead.
    btnEgal->setAutoDefault(false);
    edResultat_ = new QLineEdit(calc);
    edResultat_->setObjectName(QStringLiteral("edResultat"));
    edResultat_->setReadOnly(true);
    edResultat_->setAlignment(Qt::AlignRight);
    btnPasser_ = new QPushButton(QStringLiteral("Passer le résultat dans le prix unitaire"), calc);
    btnPasser_->setObjectName(QStringLiteral("btnPasser"));
    btnPasser_->setAutoDefault(false);
    // Stays disabled until evaluate produces a value; each later evaluate enables or disables it
    // again.
    btnPasser_->setEnabled(false);
    cl->addWidget(edFormule_, 0, 0);
    cl->addWidget(btnEgal, 0, 1);
    cl->addWidget(edResultat_, 0, 2);
    cl->addWidget(btnPasser_, 1, 0, 1, 3);
    root->addWidget(calc);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAutoDefault(false);
    auto *btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    btnAnnuler->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAnnuler);
    root->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmQte::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnEgal, &QPushButton::clicked, this, &TfrmQte::evaluate);
    // result_ holds the last successful evaluation; when it is empty the price is left as it is,
    // but the total is still refreshed.
    connect(btnPasser_, &QPushButton::clicked, this, [this] {
        if (result_)
            edPU_->setValue(*result_);
        showTotal();
    });
    // Only the three editable fields are filtered; edResultat_ is read-only and needs neither the
    // Enter routing nor the focus tint.
    for (QLineEdit *e : {static_cast<QLineEdit *>(edQte_), static_cast<QLineEdit *>(edPU_), edFormule_})
        e->installEventFilter(this);

    // the caller's values are loaded before any change is listened to
    edQte_->setValue(request_.quantity);
    edPU_->setValue(request_.unitPrice);
    showTotal();
    connect(edQte_, &QLineEdit::textChanged, this, &TfrmQte::showTotal);
    connect(edPU_, &QLineEdit::textChanged, this, &TfrmQte::showTotal);
}

// Shows quantity times unit price through TruncateDecimals(2, …), for example 1.5 × 2.25 = 3.375,
// shown as 3.37.
void TfrmQte::showTotal()
{
    const auto q = edQte_->value();
    const auto p = edPU_->value();
    // An empty or unreadable field gives no value, and the label then shows a default Money
    // formatted to two places instead of a product.
    if (!q || !p) {
        lTotal_->setText(Money().format(2));
        return;
    }
    try {
        lTotal_->setText(TruncateDecimals(2, *q * *p).format(2));
    } catch (const std::exception &) {
        // Any exception from the product or the truncation is shown as the text "Error" rather
        // than escaping the slot.
        lTotal_->setText(QStringLiteral("Error"));
    }
}

// EvaluateFormula returns text, with "E" meaning failure; any other text still goes through
// Money::parse, which may also yield nothing. On failure result_ is cleared and the transfer
// button is disabled.
void TfrmQte::evaluate()
{
    const QString r = EvaluateFormula(edFormule_->text());
    const auto value = r == u"E" ? std::nullopt : Money::parse(r);
    result_ = value;
    edResultat_->setText(value ? value->format(2) : QStringLiteral("Error"));
    btnPasser_->setEnabled(value.has_value());
    // the result flashes four times
    for (int i = 0; i < 4; ++i) {
        QTimer::singleShot(150 * i, edResultat_, [e = edResultat_] {
            e->setStyleSheet(QStringLiteral("background: palette(highlight); color: palette(highlighted-text);"));
        });
        QTimer::singleShot(150 * i + 50, edResultat_, [e = edResultat_] { e->setStyleSheet({}); });
    }
}

// F10 and Enter in the price field also land here. Everything runs inside GuardDb on the services'
// connection, and an empty quantity field counts as zero Money.
void TfrmQte::accept()
{
    GuardDb(s_.dm.connection(), [this] {
        const Money quantity = edQte_->valueOr(Money());
        switch (CheckLineQuantity(lines_.context().isSale(), request_.caption, request_.stock, request_.oldQuantity,
                                  quantity)) {
        case QuantityCheck::Ok:
            break;
        // Either failed check puts focus back on the quantity and leaves the dialog open with
        // nothing written.
        case QuantityCheck::BadQuantity:
        case QuantityCheck::StockDeclined:
            edQte_->setFocus();
            return;
        }
        LineEntry line;
        line.insert = request_.insert;
        line.num = request_.num;
        line.idArt = request_.idArt;
        line.quantity = quantity;
        line.unitPrice = edPU_->valueOr(Money());
        // written_ is set even when the dialog stays open, so written() reports the last attempt.
        // Any outcome other than Saved or Gone keeps the dialog open.
        written_ = lines_.write(line);
        if (*written_ == LineWrite::Saved)
            QDialog::accept();
        else if (*written_ == LineWrite::Gone)
            QDialog::reject(); // the editor reads its lines again
    });
}

// F10 works as OK from anywhere. Return and Enter that reach the dialog are dropped so QDialog's
// default-button handling never runs, and other keys such as Escape go on to QDialog.
void TfrmQte::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F10) {
        accept();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return; // the fields say what Enter does
    QDialog::keyPressEvent(e);
}

// Enter moves from quantity to price, accepts from the price and evaluates from the formula;
// returning true stops the key from reaching the field or the dialog.
bool TfrmQte::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (field == edQte_)
                edPU_->setFocus();
            else if (field == edPU_)
                accept();
            else
                evaluate();
            return true;
        }
    }
    // Only the quantity and price fields are tinted. Leaving either one restores the dialog's
    // palette and recomputes the total.
    if (field && field != edFormule_) {
        if (event->type() == QEvent::FocusIn) {
            QPalette p = field->palette();
            p.setColor(QPalette::Base, FromTColor(kEntryColour));
            field->setPalette(p);
        } else if (event->type() == QEvent::FocusOut) {
            field->setPalette(palette());
            showTotal();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The placement is read from s_.ini on the first show only. placed_ also gates saving in done, so
// a dialog that was never shown leaves the stored placement alone.
void TfrmQte::showEvent(QShowEvent *e)
{
    if (!placed_) {
        placed_ = true;
        RestoreFormPlacement(*this, s_.ini);
    }
    QDialog::showEvent(e);
    // Focus and selection go to the quantity on every show, so typing replaces the loaded value.
    edQte_->setFocus();
    edQte_->selectAll();
}

// accept, reject and Escape all close through done, so the placement is saved whichever way the
// dialog ends.
void TfrmQte::done(int r)
{
    if (placed_)
        SaveFormPlacement(*this, s_.ini);
    QDialog::done(r);
}
