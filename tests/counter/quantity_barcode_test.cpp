/*
 * Checks SplitQuantityBarcode, which returns the article code and a quantity read from the digits
 * after it when a code starts with the given prefix, and no result otherwise. Each row gives code,
 * prefix and decimal count with the expected match, article and quantity. A matching code with
 * nothing readable as a quantity still gives quantity 1.
 */
#include "counter/quantity_barcode.h"

#include <gtest/gtest.h>

TEST(QuantityBarcode, Split)
{
    struct Case {
        const char *code, *prefix;
        int nbDec;
        bool matches;
        const char *article, *quantity;
    };
    // In 2001234012599 the article is 1234, and 01 then 259 come before the 13th character. So 2
    // decimals give 1.25, 0 give 1, and 4 give only 1.259.
    const Case cases[] = {
        {"2001234012509", "200", 3, true, "1234", "1.25"},
        // the check digit (13th character) never becomes a decimal
        {"2001234012509", "200", 4, true, "1234", "1.25"},
        {"2001234012599", "200", 4, true, "1234", "1.259"},
        {"2001234012599", "200", 2, true, "1234", "1.25"},
        {"2001234012599", "200", 0, true, "1234", "1"},
        {"2009876150000", "200", 4, true, "9876", "15"},
        {"2001234", "200", 3, true, "1234", "1"},          // nothing to read: 1
        {"2001234AB2509", "200", 3, true, "1234", "1"},    // not a number: 1
        {"2001234-12509", "200", 3, true, "1234", "1"},
        {"2101234012509", "200", 3, false, "", ""},
        {"2001234012509", "", 3, false, "", ""},
        {"20", "200", 3, false, "", ""},
    };
    for (const Case &c : cases) {
        const auto r = SplitQuantityBarcode(QString::fromUtf8(c.code), QString::fromUtf8(c.prefix), c.nbDec);
        ASSERT_EQ(r.has_value(), c.matches) << c.code;
        if (!r)
            continue;
        EXPECT_EQ(r->code, QString::fromUtf8(c.article)) << c.code;
        EXPECT_EQ(r->quantity, *Money::parse(QString::fromUtf8(c.quantity))) << c.code << " " << c.nbDec;
    }
}
