// Price changes, discounts and deletions of ticket lines.
#include "counter/line_changes.h"
#include "fixtures/amounts.h"

#include <gtest/gtest.h>

namespace {

// Builds a line for article 1. recomputeTotal runs last, so the total already matches price times
// quantity, as the expected totals in the tables assume.
TicketLine line(const char *price, const char *qty, bool promo = false)
{
    TicketLine l;
    l.idArt = 1;
    l.designation = QStringLiteral("Article");
    l.unitPrice = M(price);
    l.quantity = M(qty);
    l.promo = promo;
    l.recomputeTotal();
    return l;
}

// One table row holds the starting price and quantity, the kind of change, the values applied in
// order to row 0, and the unit price and total expected after the last one.
struct Change {
    const char *name;
    const char *price, *qty;
    char kind; // 'D' discount, 'P' typed price
    std::vector<const char *> values;
    bool applied; // of the last change
    const char *unitPrice, *total;
};

TEST(LineChanges, PricesAndDiscounts)
{
    // Worked rows: 15 % of 10.00 is 1.50, leaving 8.50 and 25.50 for 3. A second 15 % of 8.50 is
    // 1.275, cut to 1.27, leaving 7.23. 10 % of 0.8325 is 0.08325, cut to 0.08, and 0.7525 x 3 =
    // 2.2575 is cut to 2.25. Then 0.99 x 1.255 = 1.24245 gives 1.24.
    const Change cases[] = {
        {"15 % on 10.00 x 3", "10.00", "3", 'D', {"15"}, true, "8.50", "25.50"},
        {"15 % twice: the discount 1.275 is cut to 1.27", "10.00", "3", 'D', {"15", "15"}, true, "7.23", "21.69"},
        {"100 % leaves the line at 0.00", "10.00", "3", 'D', {"100"}, true, "0.00", "0.00"},
        {"rate 0 changes nothing", "10.00", "3", 'D', {"0"}, false, "10.00", "30.00"},
        {"a rate over 100 changes nothing", "10.00", "3", 'D', {"100.01"}, false, "10.00", "30.00"},
        {"a four-decimal price loses its discount cut to 2", "0.8325", "3", 'D', {"10"}, true, "0.7525", "2.25"},
        {"typed price", "10.00", "3", 'P', {"7.33"}, true, "7.33", "21.99"},
        {"typed price times a three-decimal quantity", "10.00", "1.255", 'P', {"0.99"}, true, "0.99", "1.24"},
        {"price 0 refused", "10.00", "3", 'P', {"0"}, false, "10.00", "30.00"},
        {"price -1 refused", "10.00", "3", 'P', {"-1"}, false, "10.00", "30.00"},
    };
    for (const Change &c : cases) {
        SCOPED_TRACE(c.name);
        Ticket t;
        t.addOnTop(line(c.price, c.qty, true));
        // The loop overwrites applied, so only the result of the last value is checked. A row with
        // no values would expect false.
        bool applied = false;
        for (const char *v : c.values)
            applied = c.kind == 'D' ? GiveDiscount(t, 0, M(v)) : ChangeUnitPrice(t, 0, M(v));
        EXPECT_EQ(applied, c.applied);
        EXPECT_EQ(t.line(0).unitPrice, M(c.unitPrice));
        EXPECT_EQ(t.line(0).total, M(c.total));
        EXPECT_TRUE(t.line(0).promo); // the promotion flag stays
    }
}

TEST(LineChanges, NothingChangesOnAMissingLine)
{
    Ticket t;
    EXPECT_FALSE(ChangeUnitPrice(t, 0, M("1")));
    EXPECT_FALSE(GiveDiscount(t, 0, M("10")));
    EXPECT_FALSE(DeleteLine(t, 0));
    t.addOnTop(line("1", "1"));
    EXPECT_FALSE(ChangeUnitPrice(t, 1, M("1")));
    EXPECT_FALSE(GiveDiscount(t, -1, M("10")));
}

// 10.00 x 900000 fits, but the new price times 900000 does not. After the throw the unit price
// must still read 10.00.
TEST(LineChanges, APriceThatOverflowsLeavesTheLine)
{
    Ticket t;
    t.addOnTop(line("10.00", "900000"));
    EXPECT_THROW(ChangeUnitPrice(t, 0, M("99999999999999")), MoneyOverflow);
    EXPECT_EQ(t.line(0).unitPrice, M("10.00"));
}

struct Deletion {
    const char *name;
    int lines;                // numbered lines, newest on top: 3, 2, 1
    int row;                  // deleted (0 = row 1)
    std::vector<int> numbers; // left, top to bottom
    int selected;
};

TEST(LineChanges, DeletingLines)
{
    // Read together, the rows keep the numbers of lines above the deleted row and give each line
    // below it its new row index plus one: deleting row 0 of 3, 2, 1 leaves 2, 1, renumbered 1, 2.
    // The selection stays on the same index, moves up to the last row, or becomes -1 on an empty
    // ticket.
    const Deletion cases[] = {
        {"row 2 of 3: the former row 3 moves up as number 2", 3, 1, {3, 2}, 1},
        {"row 1 of 3: both lines move up and take their positions", 3, 0, {1, 2}, 0},
        {"row 3 of 3", 3, 2, {3, 2}, 1},
        {"the only line", 1, 0, {}, -1},
    };
    for (const Deletion &c : cases) {
        SCOPED_TRACE(c.name);
        Ticket t;
        for (int i = 0; i < c.lines; ++i) {
            TicketLine l = line("1.00", "1");
            l.idArt = i + 1;
            t.addOnTop(l);
        }
        t.select(c.row);
        EXPECT_TRUE(DeleteLine(t, c.row));
        std::vector<int> numbers;
        for (const TicketLine &l : t.lines())
            numbers.push_back(l.number);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(t.selected(), c.selected);
        // Each line is 1.00 x 1, so after one deletion the total is one unit less than the line
        // count.
        EXPECT_EQ(t.total(), Money::fromUnits(c.lines - 1));
    }
}

} // namespace
