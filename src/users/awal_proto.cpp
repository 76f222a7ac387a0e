/*
 * Builds the two-tab password dialog that guards document searches and leaves each decision to
 * gate_, a SearchPasswordGate built from the given SearchLock. Typing in edPassword_ asks the gate
 * whether the change tab may show. OK or Return asks it whether to accept, cancel or stay open.
 * Changer hands it the two new entries and reacts to its result. CheckSearchPassword opens the
 * dialog only while the lock is in force.
 */
#include "users/awal_proto.h"

#include "global/window_helpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Shared setup of the three entries: an object name for lookup, a length capped at
// kSearchPasswordMax, and ForceCapitals applied.
QLineEdit *passwordEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(kSearchPasswordMax);
    ForceCapitals(*e);
    return e;
}

} // namespace

TfrmAwalProto::TfrmAwalProto(const SearchLock &lock, QWidget *parent) : QDialog(parent), gate_(lock)
{
    setObjectName(QStringLiteral("frmAwalProto"));
    setWindowTitle(QStringLiteral("Mot de passe"));
    auto *lay = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    lay->addWidget(pages_);

    tbMP_ = new QWidget(pages_);
    tbMP_->setObjectName(QStringLiteral("tbMP"));
    auto *mp = new QFormLayout(tbMP_);
    edPassword_ = passwordEdit(tbMP_, QStringLiteral("edPassword"));
    edPassword_->setEchoMode(QLineEdit::Password);
    edPassword_->setStyleSheet(QStringLiteral("lineedit-password-character: 45;")); // "-"
    mp->addRow(QStringLiteral("Mot de passe"), edPassword_);
    auto *ok = new QPushButton(QStringLiteral("OK"), tbMP_);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    mp->addRow(ok);
    pages_->addTab(tbMP_, QStringLiteral("Mot de passe"));

    tbChangeMP_ = new QWidget(pages_);
    tbChangeMP_->setObjectName(QStringLiteral("tbChangeMP"));
    auto *ch = new QFormLayout(tbChangeMP_);
    edNewPW_ = passwordEdit(tbChangeMP_, QStringLiteral("edNewPW"));
    edNewPW1_ = passwordEdit(tbChangeMP_, QStringLiteral("edNewPW1"));
    ch->addRow(QStringLiteral("Nouveau mot de passe"), edNewPW_);
    ch->addRow(QStringLiteral("Confirmer"), edNewPW1_);
    auto *change = new QPushButton(QStringLiteral("Changer"), tbChangeMP_);
    change->setObjectName(QStringLiteral("btnChange"));
    ch->addRow(change);
    pages_->addTab(tbChangeMP_, QStringLiteral("Changement du mot de passe"));

    // Leading and trailing blanks are dropped as the user types in either new-password entry.
    // textEdited fires only on user edits, so the setText here does not call the lambda again.
    for (QLineEdit *e : {edNewPW_, edNewPW1_})
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            if (t != t.trimmed())
                e->setText(t.trimmed());
        });
    // Every change of the typed password asks the gate again, so the change tab can appear or
    // vanish keystroke by keystroke.
    connect(edPassword_, &QLineEdit::textChanged, this,
            [this](const QString &t) { showChangePage(gate_.changeVisible(t)); });
    connect(ok, &QPushButton::clicked, this, &TfrmAwalProto::okClick);
    connect(edPassword_, &QLineEdit::returnPressed, this, &TfrmAwalProto::okClick);
    connect(change, &QPushButton::clicked, this, &TfrmAwalProto::changeClick);

    // The change tab starts visible only when no password is in force. The dialog always opens on
    // the password tab with the cursor in it.
    showChangePage(!lock.locked());
    pages_->setCurrentWidget(tbMP_);
    edPassword_->setFocus();
}

bool TfrmAwalProto::changePageVisible() const
{
    return pages_->isTabVisible(pages_->indexOf(tbChangeMP_));
}

void TfrmAwalProto::showChangePage(bool visible)
{
    pages_->setTabVisible(pages_->indexOf(tbChangeMP_), visible);
}

void TfrmAwalProto::okClick()
{
    // StayOpen keeps the dialog and selects the typed text, so the next attempt overwrites it.
    switch (gate_.ok(edPassword_->text())) {
    case SearchPasswordGate::Ok::Accepted:
        accept();
        return;
    case SearchPasswordGate::Ok::Cancel:
        reject();
        return;
    case SearchPasswordGate::Ok::StayOpen:
        edPassword_->setFocus();
        edPassword_->selectAll();
        return;
    }
}

void TfrmAwalProto::changeClick()
{
    // Trimmed entries go to the gate. On Stored, both entries are emptied and the user goes back
    // to the password tab. On Mismatch or Declined, the cursor returns to the first new entry.
    // Failed leaves the fields as they are.
    switch (gate_.change(edNewPW_->text().trimmed(), edNewPW1_->text().trimmed())) {
    case SearchPasswordGate::Change::Stored:
        edNewPW_->clear();
        edNewPW1_->clear();
        pages_->setCurrentWidget(tbMP_);
        edPassword_->setFocus();
        return;
    case SearchPasswordGate::Change::Mismatch:
    case SearchPasswordGate::Change::Declined:
        edNewPW_->setFocus();
        return;
    case SearchPasswordGate::Change::Failed:
        return;
    }
}

bool CheckSearchPassword(const SearchLock &lock, QWidget *parent)
{
    // With no password in force the search goes ahead without any window.
    if (!lock.locked())
        return true;
    TfrmAwalProto form(lock, parent);
    return form.exec() == QDialog::Accepted;
}
