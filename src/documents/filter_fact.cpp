/*
 * Edits a copy of a document list's filter. The constructor fills the fields from the given
 * DocumentListState, and the pickers and the event filter help fill them. accept() checks the
 * period and writes every field back into the copy, which the caller reads through state() once
 * the dialog is accepted. The kind decides the party: "V" labels it a customer and uses the
 * customer picker, and any other kind uses the supplier picker. A cancelled dialog leaves the copy
 * as it was given.
 */
#include "documents/filter_fact.h"

#include "documents/document_services.h"
#include "global/messages.h"
#include "global/money_edit.h"
#include "global/regional.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

TfrmFilterFact::TfrmFilterFact(DocumentServices &services, QChar kind, const DocumentListState &state, QWidget *parent)
    : QDialog(parent), s_(services), kind_(kind), state_(state)
{
    setObjectName(QStringLiteral("frmFilterFact"));
    setWindowTitle(QStringLiteral("Filtrer les factures"));
    auto *root = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto *lClient = new QLabel(kind == u'V' ? QStringLiteral("Client : ") : QStringLiteral("Fournis.: "), this);
    lClient->setObjectName(QStringLiteral("lClient"));
    edCode_ = new QLineEdit(this);
    edCode_->setObjectName(QStringLiteral("edCode"));
    // The code and name are read-only, so a party can only come from pickParty, which also empties
    // them before each pick.
    edCode_->setReadOnly(true);
    edCode_->setMaximumWidth(70);
    auto *btnClient = new QPushButton(QStringLiteral("..."), this);
    btnClient->setObjectName(QStringLiteral("btnClient"));
    btnClient->setAutoDefault(false);
    btnClient->setMaximumWidth(30);
    edNom_ = new QLineEdit(this);
    edNom_->setObjectName(QStringLiteral("edNom"));
    edNom_->setReadOnly(true);
    auto *party = new QHBoxLayout;
    party->addWidget(edCode_);
    party->addWidget(btnClient);
    party->addWidget(edNom_, 1);
    grid->addWidget(lClient, 0, 0);
    grid->addLayout(party, 0, 1, 1, 3);

    auto dateField = [this](const char16_t *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf16(name));
        // The mask takes only digits in the day, month and year slots and shows blanks as "_";
        // whether the text is a real date is decided by ParseDate in accept().
        e->setInputMask(QStringLiteral("99/99/9999;_"));
        e->setMaximumWidth(100);
        // Each date field is filtered so that a double-click opens the calendar (see eventFilter).
        e->installEventFilter(this);
        return e;
    };
    edDateD_ = dateField(u"edDateD");
    edDateF_ = dateField(u"edDateF");
    auto calendarButton = [this](const char16_t *name, QLineEdit *field) {
        auto *b = new QPushButton(QStringLiteral("..."), this);
        b->setObjectName(QString::fromUtf16(name));
        b->setAutoDefault(false);
        b->setMaximumWidth(30);
        connect(b, &QPushButton::clicked, this, [this, field] { pickDate(field); });
        return b;
    };
    auto *dates = new QHBoxLayout;
    dates->addWidget(edDateD_);
    dates->addWidget(calendarButton(u"btnDateD", edDateD_));
    dates->addSpacing(10);
    dates->addWidget(new QLabel(QStringLiteral("Au : "), this));
    dates->addWidget(edDateF_);
    dates->addWidget(calendarButton(u"btnDateF", edDateF_));
    dates->addStretch();
    grid->addWidget(new QLabel(QStringLiteral("Du : "), this), 1, 0);
    grid->addLayout(dates, 1, 1, 1, 3);

    edMtMin_ = new MoneyEdit(this, 2);
    edMtMin_->setObjectName(QStringLiteral("edMtMin"));
    edMtMax_ = new MoneyEdit(this, 2);
    edMtMax_->setObjectName(QStringLiteral("edMtMax"));
    // Only the minimum is filtered: its focus changes switch the max-follows-min copy on and off.
    edMtMin_->installEventFilter(this);
    grid->addWidget(new QLabel(QStringLiteral("Mt Min : "), this), 2, 0);
    grid->addWidget(edMtMin_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Mt Max : "), this), 2, 2);
    grid->addWidget(edMtMax_, 2, 3);
    root->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *btnAppliquer = new QPushButton(QStringLiteral("Appliquer"), this);
    btnAppliquer->setObjectName(QStringLiteral("btnAppliquer"));
    btnAppliquer->setDefault(true);
    auto *btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    btnAnnuler->setAutoDefault(false);
    buttons->addWidget(btnAppliquer);
    buttons->addWidget(btnAnnuler);
    root->addLayout(buttons);
    connect(btnAppliquer, &QPushButton::clicked, this, &TfrmFilterFact::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClient, &QPushButton::clicked, this, &TfrmFilterFact::pickParty);
    // the maximum follows the minimum while it is typed, when it was 0 then
    connect(edMtMin_, &QLineEdit::textEdited, this, [this](const QString &t) {
        // textEdited fires only for typing, not for setValue or setText, so loading the state
        // never copies; example: with the maximum empty, focusing the minimum and typing "150"
        // copies each keystroke, leaving the maximum at "150".
        if (maxFollows_)
            edMtMax_->setText(t);
    });

    // -1 is the "no party" value; accept() writes it back whenever the code field holds no number.
    if (state_.party != -1) {
        edCode_->setText(QString::number(state_.party));
        edNom_->setText(state_.partyName);
    }
    edDateD_->setText(FormatDate(state_.from));
    edDateF_->setText(FormatDate(state_.to));
    // a bound of 0 (none) shows empty, ready to be typed
    if (state_.minimum != Money())
        edMtMin_->setValue(state_.minimum);
    if (state_.maximum != Money())
        edMtMax_->setValue(state_.maximum);
}

bool TfrmFilterFact::eventFilter(QObject *watched, QEvent *event)
{
    // Following is decided once per visit to the minimum: a maximum of 200 already set makes
    // maxFollows_ false, so typing a minimum leaves it at 200.
    if (watched == edMtMin_) {
        if (event->type() == QEvent::FocusIn)
            maxFollows_ = edMtMax_->valueOr(Money()) == Money();
        else if (event->type() == QEvent::FocusOut)
            maxFollows_ = false;
    } else if ((watched == edDateD_ || watched == edDateF_) && event->type() == QEvent::MouseButtonDblClick) {
        // Returning true consumes the double-click, so the line edit does not also handle it.
        pickDate(static_cast<QLineEdit *>(watched));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmFilterFact::pickParty()
{
    // The old code is read before clearing so a numeric one can preset the customer picker: "12"
    // gives 12, while empty or non-numeric text gives -1. Since the fields are cleared first, a
    // cancelled pick or a party with id -1 leaves the filter with no party.
    const QString before = edCode_->text().trimmed();
    edCode_->clear();
    edNom_->clear();
    bool isNumber = false;
    const int preset = before.toInt(&isNumber);
    std::optional<DocumentParty> chosen;
    if (kind_ == u'V') {
        if (s_.pickCustomer)
            chosen = s_.pickCustomer(this, isNumber ? preset : -1);
    } else if (s_.pickSupplier) {
        // The supplier picker takes no preset.
        chosen = s_.pickSupplier(this);
    }
    if (chosen && chosen->id != -1) {
        edCode_->setText(QString::number(chosen->id));
        edNom_->setText(chosen->name);
    }
}

void TfrmFilterFact::pickDate(QLineEdit *field)
{
    if (!s_.pickDate)
        return;
    // The calendar starts from the field's parsed text; closing it without a date leaves the field
    // unchanged.
    if (const auto d = s_.pickDate(ParseDate(field->text()), this))
        field->setText(FormatDate(*d));
}

void TfrmFilterFact::accept()
{
    const QDate from = ParseDate(edDateD_->text());
    const QDate to = ParseDate(edDateF_->text());
    // The start is checked first, so when both dates are bad only the start is reported and
    // focused.
    if (!from.isValid()) {
        ShowMessageWindow(QStringLiteral("La date de début période est invalide !"), mkWarning, mbOKOnly);
        edDateD_->setFocus();
        return;
    }
    // An invalid end gets the same message as an end before the start: 10/03/2024 to 01/03/2024 is
    // refused, while 01/03/2024 to 01/03/2024, a single day, passes.
    if (!to.isValid() || to < from) {
        ShowMessageWindow(QStringLiteral("La Date de fin période est inférieure à la date de début !"), mkWarning,
                          mbOKOnly);
        edDateF_->setFocus();
        return;
    }
    // Nothing is written into state_ until both dates pass, so a refused accept leaves the copy
    // untouched.
    bool isNumber = false;
    const int party = edCode_->text().trimmed().toInt(&isNumber);
    state_.from = from;
    state_.to = to;
    state_.party = isNumber ? party : -1;
    // The name is kept only with a numeric code, so an empty code yields party -1 with an empty
    // name.
    state_.partyName = isNumber ? edNom_->text() : QString();
    // An empty amount reads as zero, the "no bound" value, which matches the constructor leaving
    // zero bounds empty.
    state_.minimum = edMtMin_->valueOr(Money());
    state_.maximum = edMtMax_->valueOr(Money());
    QDialog::accept();
}
