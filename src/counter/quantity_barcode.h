#pragma once
// Barcodes that carry a quantity (scale labels): prefix, article code and
// weight packed into an EAN-13.

#include "global/money.h"

#include <QString>

#include <optional>

struct QuantityBarcode {
    QString code;   // characters 4 to 7
    Money quantity; // 1 when the quantity characters do not convert
};

// Returns nothing when the code does not start with the prefix. The quantity is
// characters 8-9 as units and 10-12 as decimals (at most `nbDecQte` of them):
// the 13th character is the EAN check digit, never a decimal.
std::optional<QuantityBarcode> SplitQuantityBarcode(const QString &code, const QString &prefix, int nbDecQte);
