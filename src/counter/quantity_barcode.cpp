#include "counter/quantity_barcode.h"

std::optional<QuantityBarcode> SplitQuantityBarcode(const QString &code, const QString &prefix, int nbDecQte)
{
    if (prefix.isEmpty() || code.left(3) != prefix)
        return std::nullopt;
    const QString six = code.mid(7, 6);
    const int decimals = qBound(0, nbDecQte, 3);
    const QString text = six.left(2) + u'.' + six.mid(2, decimals);
    QuantityBarcode out;
    // digits only: a sign or a space inside a label is a misread, not a quantity
    bool digitsOnly = !six.left(2 + decimals).isEmpty();
    for (QChar c : six.left(2 + decimals))
        digitsOnly = digitsOnly && c.isDigit() && c.unicode() < 128;
    const auto q = digitsOnly ? Money::parse(text) : std::nullopt;
    out.quantity = q ? *q : Money::fromUnits(1);
    out.code = code.mid(3, 4);
    return out;
}
