#pragma once
// Small text and number helpers shared by every window.

#include "global/money.h"

#include <QString>

// True when the text converts to a number ("12", "-1.5", "3e2", " 4 ").
bool IsNumber(const QString &text);
// Prepends `filler` until the text is `length` long; longer text is unchanged.
QString PadLeft(const QString &text, QChar filler, int length);
// Cuts the value after `digits` decimals, toward zero, never rounding.
Money TruncateDecimals(int digits, Money value);
// Trims, then keeps only digits, "*", "+", "-", "/" and the decimal point.
QString KeepNumericChars(const QString &text);
// Removes the first "&" of a caption.
QString StripAccelerator(const QString &caption);
// EAN-13 check digit over the first twelve characters of `code` (digits).
int Ean13CheckDigit(QStringView first12);
