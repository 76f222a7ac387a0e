#pragma once
// Display masks of number fields ("### ##0.####", "#,##0.00", "0.00;-0.00;''"),
// written with the system's number text: a space between groups of three, "."
// as decimal point, a leading minus sign.
//
// A "0" is a digit always written, a "#" a digit written when significant;
// a "," or a space between integer placeholders asks for grouping (the
// system's money text groups with spaces, whatever the mask's own spacing);
// the decimals placeholders give the minimum ("0") and maximum ("0" and "#")
// decimals, rounded half away from zero. Text before the first and after the
// last placeholder is kept (quotes removed); up to three sections split by
// ";" serve positive, negative and zero values. The result carries no
// leading or trailing blanks of the mask.

#include "global/money.h"

#include <QString>

QString FormatDisplayMask(Money value, const QString &mask);
