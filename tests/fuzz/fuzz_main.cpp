// main() of the randomized tests: Qt core only, no windows.
#include "global/money.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

void PrintTo(const Money &m, std::ostream *os)
{
    *os << m.formatPlain().toStdString();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
