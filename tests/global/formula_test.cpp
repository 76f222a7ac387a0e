/*
 * Pins EvaluateFormula's text results against fixed values for "ht" and "tva": each success is
 * shown with two decimals and each failure as "E". Names ignore case, unknown names count as zero,
 * "*" is applied before "/", and a failing parenthesised group is dropped while the rest of the
 * formula is still evaluated.
 */
#include "global/formula.h"

#include <gtest/gtest.h>

TEST(EvaluateFormula, FixedOperatorOrderAndRounding)
{
    const FormulaValues v{*Money::parse(u"2500"), *Money::parse(u"425")};
    struct Case {
        const char *formula;
        const char *result;
    };
    // 8/2*2 reads as 8/(2*2) = 2, and 1/3*3 as 1/9 = 0.11. (1/3)*3 gives 0.99 rather than 1.00,
    // which fits a group kept as 0.33 before the multiplication.
    const Case cases[] = {
        {"HT*0.01", "25.00"},
        {"ttc", "2925.00"},
        {"2*(3+4)", "14.00"},
        {"8/2*2", "2.00"},      // "*" before "/" whatever the order
        {"1/3*3", "0.11"},
        {"(1/3)*3", "0.99"},
        {"5-3", "2.00"},
        {"2*-3+1", "-5.00"},
        {"-4", "-4.00"},
        {"tva + ht", "2925.00"},
        {"X*2", "0.00"},         // an unknown name counts 0
        {"2.5 * 2", "5.00"},
        {"1/8", "0.13"},         // half away from zero
        {"5-", "E"},
        {"10/0", "E"},
        {"", "E"},
        {"*3", "E"},
        {"2**3", "E"},
        {")1(", "E"},
        {"3+()", "E"},
        {"(2", "E"},
        {"999999999999999*999999999999999", "E"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EvaluateFormula(QString::fromUtf8(c.formula), v), QString::fromUtf8(c.result)) << c.formula;
}

TEST(EvaluateFormula, FailingGroupSimplyDisappears)
{
    // the inner "5-" fails, its group vanishes and the rest is evaluated
    EXPECT_EQ(EvaluateFormula(QStringLiteral("2+(5-)")), QStringLiteral("E")); // leaves "2+"
    // Dropping the group in "(5-)2" leaves "2". In the first case, dropping it leaves the dangling
    // "2+", which fails.
    EXPECT_EQ(EvaluateFormula(QStringLiteral("(5-)2")), QStringLiteral("2.00"));
}
