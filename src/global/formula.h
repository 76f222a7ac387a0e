#pragma once
// The small calculator of the stamp-duty formula and the quantity dialog.
// Operators are applied in a fixed order ("*", then "/", then "+"), not by
// precedence, and every intermediate result is rounded to two decimals.

#include "global/money.h"

#include <QString>

struct FormulaValues {
    Money ht;
    Money tva;
};

// Result with two decimals, or "E" when the formula cannot be evaluated.
QString EvaluateFormula(const QString &formula, const FormulaValues &values = {});
// One flat expression without parentheses or names; false on failure.
bool EvaluateFlatFormula(const QString &text, QString *result);
