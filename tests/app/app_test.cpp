/*
 * Checks the start-up pieces: the splash fade and size, the version text shown in the About
 * window, and the single-instance guard, which refuses a second holder of the same program folder
 * but lets another folder run.
 */
#include "app/splash.h"
#include "global/version.h"
#include "platform/instance_guard.h"

#include "fixtures/temp_dir.h"

#include <QLabel>
#include <gtest/gtest.h>

TEST(Startup, SplashFadesInTwentySixSteps)
{
    TfrmSplash splash;
    // Twenty-six values from 255 to 5 match a fall of 10 per step: 255 − 25 × 10 = 5.
    const QList<int> steps = splash.fade();
    ASSERT_EQ(steps.size(), 26);
    EXPECT_EQ(steps.first(), 255);
    EXPECT_EQ(steps.last(), 5);
    EXPECT_EQ(splash.size(), QSize(356, 136));
}

TEST(Startup, VersionAndAbout)
{
    EXPECT_TRUE(VersionString().startsWith(QStringLiteral("Tilo ")));
    EXPECT_EQ(VersionString().count(u'.'), 3);
    TfrmAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("A propos ..."));
    EXPECT_EQ(about.findChild<QLabel *>(QStringLiteral("lVersion"))->text(), VersionString());
}

TEST(Startup, OneInstancePerProgramFolder)
{
    TestDir a, b;
    InstanceGuard first(a.path());
    ASSERT_TRUE(first.acquire());
    InstanceGuard second(a.path());
    EXPECT_FALSE(second.acquire());
    InstanceGuard otherTill(b.path());
    EXPECT_TRUE(otherTill.acquire()); // two program folders run side by side
}
