/*
 * Limits a line edit to text that Money::parse can read. updateValidator rebuilds a regular
 * expression from decimals_ and negative_ whenever either changes, value() reads an empty field as
 * zero, and setValue writes ungrouped text because the pattern accepts no spaces.
 */
#include "global/money_edit.h"

#include <QRegularExpressionValidator>

MoneyEdit::MoneyEdit(QWidget *parent, int decimals) : QLineEdit(parent), decimals_(decimals)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    updateValidator();
}

void MoneyEdit::setDecimals(int decimals)
{
    // Clamped to the 0..4 decimals Money can hold.
    decimals_ = qBound(0, decimals, 4);
    updateValidator();
}

void MoneyEdit::setAllowNegative(bool allow)
{
    negative_ = allow;
    updateValidator();
}

void MoneyEdit::updateValidator()
{
    const QString sign = negative_ ? QStringLiteral("-?") : QString();
    // With 2 decimals and negatives allowed, the pattern is ^-?\d{0,14}(\.\d{0,2})?$, which also
    // lets "12." stand while the user is typing.
    const QString frac = decimals_ > 0 ? QStringLiteral("(\\.\\d{0,%1})?").arg(decimals_) : QString();
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^%1\\d{0,14}%2$").arg(sign, frac)), this));
}

std::optional<Money> MoneyEdit::value() const
{
    const QString t = text().trimmed();
    if (t.isEmpty())
        return Money();
    // Text the validator allows but parse rejects, such as "-" or ".", gives nothing.
    return Money::parse(t);
}

Money MoneyEdit::valueOr(Money fallback) const
{
    const auto v = value();
    return v ? *v : fallback;
}

void MoneyEdit::setValue(Money v)
{
    setText(v.formatPlain(decimals_));
}
