// The waits the tests use: the event loop runs while they wait, and a
// condition that never holds fails the test (a failing QTRY_VERIFY inside a
// GoogleTest test would pass unseen).
#include "fixtures/waits.h"

#include <QTimer>
#include <gtest/gtest-spi.h>

namespace {

bool flag = false;

} // namespace

TEST(Waits, HoldWhenTheEventLoopBringsTheCondition)
{
    flag = false;
    QTimer::singleShot(50, [] { flag = true; });
    QTRY_EXPECT(flag);
    flag = false;
    QTimer::singleShot(50, [] { flag = true; });
    QTRY_ASSERT_WITH_TIMEOUT(flag, 2000);
}

TEST(Waits, ReportAConditionThatNeverHolds)
{
    flag = false;
    EXPECT_NONFATAL_FAILURE(QTRY_EXPECT_WITH_TIMEOUT(flag, 50), "still false after 50 ms: flag");
    EXPECT_FATAL_FAILURE(QTRY_ASSERT_WITH_TIMEOUT(flag, 50), "still false after 50 ms: flag");
}
