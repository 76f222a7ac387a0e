// The amounts of a payment: split into FENT_CS columns, the checks before a
// sale, points and bonus, and the state of one payment window.
#include "checkout/payment.h"

#include <gtest/gtest.h>

namespace {

Money M(const char *s)
{
    return *Money::parse(QString::fromUtf8(s));
}

} // namespace

TEST(PaymentRules, SplitOfWhatWasHandedOver)
{
    struct Case {
        const char *due, *discount, *cheque, *ref;
        const char *noChq, *mtChq, *mtEsp;
    };
    const Case cases[] = {
        {"150.00", "0", "0", "CHQ-1", "", "0", "150.00"},                 // no cheque: its reference is not kept
        {"150.00", "0", "100.00", " CHQ-1 ", "CHQ-1", "100.00", "50.00"}, // cheque pays part
        {"150.00", "0", "150.00", "CHQ-1", "CHQ-1", "150.00", "0"},       // exactly all
        {"150.00", "0", "500.00", "CHQ-1", "CHQ-1", "150.00", "0"},       // more than all: the ticket is recorded
        {"950.00", "50.00", "300.00", "B7", "B7", "300.00", "700.00"},    // 1 000.00 less a bonus of 50.00
        {"950.00", "50.00", "0", "", "", "0", "1000.00"},
        {"950.00", "50.00", "960.00", "B7", "B7", "1000.00", "0"},
    };
    for (const Case &c : cases) {
        const PaymentSplit s = SplitPayment(M(c.due), M(c.discount), M(c.cheque), QString::fromUtf8(c.ref));
        SCOPED_TRACE(std::string(c.due) + " cheque " + c.cheque);
        EXPECT_EQ(s.noChq, QString::fromUtf8(c.noChq));
        EXPECT_EQ(s.mtChq, M(c.mtChq));
        EXPECT_EQ(s.mtEsp, M(c.mtEsp));
        EXPECT_EQ(s.mtRem, M(c.discount));
        // the takings of a recorded ticket are what the customer paid
        EXPECT_EQ(s.mtChq + s.mtEsp - s.mtRem, M(c.due));
    }
}

TEST(PaymentRules, ChecksBeforeRecording)
{
    struct Case {
        const char *due, *esp, *chq;
        AmountCheck expected;
    };
    const Case cases[] = {
        {"100.00", "100.00", "0", AmountCheck::Ok},
        {"100.00", "99.99", "0", AmountCheck::Short},
        {"100.00", "50.00", "49.99", AmountCheck::Short},
        {"100.00", "60.00", "40.00", AmountCheck::Ok},
        {"100.00", "5000.00", "0", AmountCheck::Ok},       // 50 times: no question
        {"100.00", "5000.01", "0", AmountCheck::TooLarge}, // above it: asked
        {"100.00", "5100.00", "0", AmountCheck::TooLarge}, // 51 times
        {"0", "0", "0", AmountCheck::Ok},                  // a ticket of free lines
        {"0", "1.00", "0", AmountCheck::TooLarge},
        {"900000000000000", "900000000000000", "0", AmountCheck::Ok}, // 50 times is past the range
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckAmounts(M(c.due), M(c.esp), M(c.chq)), c.expected) << c.due << " " << c.esp << " " << c.chq;
}

TEST(PaymentRules, PointsAndBonus)
{
    struct PointsCase {
        const char *takings, *caPoint, *points;
    };
    const PointsCase points[] = {
        {"1234.56", "100", "12.34"}, {"1234.56", "0", "0"},    // no rate: no points, no failure
        {"1234.56", "-10", "0"},     {"99.99", "100", "0.99"}, // cut, never rounded
        {"0.0099", "1", "0"},        {"-500.00", "100", "-5.00"}, {"1000.00", "3", "333.33"},
    };
    for (const PointsCase &c : points)
        EXPECT_EQ(PointsForTakings(M(c.takings), M(c.caPoint)), M(c.points)) << c.takings << " / " << c.caPoint;

    EXPECT_EQ(BonusForPoints(M("12.34"), M("1")), M("12"));
    EXPECT_EQ(BonusForPoints(M("12.99"), M("2.5")), M("32")); // 32.475 cut to whole Dinars
    EXPECT_EQ(BonusForPoints(M("-3.5"), M("1")), M("-3"));
    EXPECT_FALSE(DivideTruncated(M("1"), Money(), 2).has_value());
    EXPECT_EQ(ChangeDue(M("200.00"), M("0"), M("149.50")), M("50.50"));
    EXPECT_EQ(ChangeDue(M("0"), M("100.00"), M("149.50")), M("-49.50"));
}

TEST(PaymentState, BonusIsShownAppliedAndGivenBack)
{
    const LoyaltyRules rules{M("100"), M("1"), M("20"), false};

    Payment p(M("150.00"), rules);
    p.setCustomer(7, QStringLiteral("Amina"), M("12.34"));
    EXPECT_EQ(p.availableBonus(), M("12"));
    EXPECT_FALSE(p.bonusShown()); // below MIN_BONUS
    EXPECT_FALSE(p.applyBonus());

    p.setCustomer(8, QStringLiteral("Karim"), M("45.99"));
    EXPECT_TRUE(p.bonusShown());
    ASSERT_TRUE(p.canApplyBonus());
    ASSERT_TRUE(p.applyBonus());
    EXPECT_EQ(p.due(), M("105.00"));
    EXPECT_EQ(p.gross(), M("150.00"));
    EXPECT_FALSE(p.canApplyBonus()); // one bonus per ticket

    // the same card again keeps the bonus; another customer takes it back
    p.setCustomer(8, QStringLiteral("Karim"), M("45.99"));
    EXPECT_EQ(p.due(), M("105.00"));
    p.setCustomer(9, QStringLiteral("Nadia"), M("30"));
    EXPECT_FALSE(p.discountApplied());
    EXPECT_EQ(p.due(), M("150.00"));
    EXPECT_TRUE(p.canApplyBonus());

    // a bonus larger than the ticket is shown, never applied
    Payment small(M("25.00"), rules);
    small.setCustomer(8, QStringLiteral("Karim"), M("45.99"));
    EXPECT_TRUE(small.bonusShown());
    EXPECT_FALSE(small.canApplyBonus());

    // a re-pricing that makes the ticket smaller than the bonus gives it back
    Payment re(M("60.00"), rules);
    re.setCustomer(8, QStringLiteral("Karim"), M("45.99"));
    ASSERT_TRUE(re.applyBonus());
    re.setGross(M("50.00"));
    EXPECT_EQ(re.due(), M("5.00"));
    re.setGross(M("40.00"));
    EXPECT_FALSE(re.discountApplied());
    EXPECT_EQ(re.due(), M("40.00"));

    // an unknown card: no customer, nothing to apply
    Payment none(M("60.00"), LoyaltyRules{M("100"), M("1"), M("0"), false});
    none.setCustomer(-1, {}, Money());
    EXPECT_FALSE(none.bonusShown());
    EXPECT_FALSE(none.canApplyBonus());
}

TEST(PaymentState, TheBonusKeepsThePointsThatPayForIt)
{
    const LoyaltyRules rules{M("100"), M("1"), M("20"), false};
    Payment p(M("150.00"), rules);
    p.setCustomer(8, QStringLiteral("Karim"), M("50.00"));
    ASSERT_TRUE(p.applyBonus());
    EXPECT_EQ(p.bonusPoints(), M("50.00"));
    // the same card looked up again after another till took some of its points
    p.setCustomer(8, QStringLiteral("Karim"), M("30.00"));
    EXPECT_EQ(p.customerPoints(), M("30.00"));
    EXPECT_EQ(p.bonusPoints(), M("50.00"));
    EXPECT_EQ(p.appliedDiscount(), M("50.00"));

    // refused when recorded: no bonus at all until a new lookup shows enough points
    p.bonusRefused();
    EXPECT_FALSE(p.discountApplied());
    EXPECT_EQ(p.due(), M("150.00"));
    EXPECT_EQ(p.availableBonus(), Money());
    EXPECT_EQ(p.bonusPoints(), Money());
    EXPECT_FALSE(p.canApplyBonus());
    EXPECT_FALSE(p.applyBonus());
    EXPECT_EQ(p.due(), M("150.00"));
    p.setCustomer(8, QStringLiteral("Karim"), M("10.00"));
    EXPECT_FALSE(p.canApplyBonus()); // below MIN_BONUS
    p.setCustomer(8, QStringLiteral("Karim"), M("25.50"));
    ASSERT_TRUE(p.applyBonus());
    EXPECT_EQ(p.appliedDiscount(), M("25"));
    EXPECT_EQ(p.bonusPoints(), M("25.50"));

    // another customer takes the bonus and its points back
    p.setCustomer(9, QStringLiteral("Nadia"), M("5.00"));
    EXPECT_EQ(p.bonusPoints(), Money());
}
