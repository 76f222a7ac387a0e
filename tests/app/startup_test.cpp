// Start-up before the windows: the program folder, the temporary folder, the
// splash, and the signals that stop the till.
#include "app/splash.h"
#include "app/startup.h"
#include "global/messages.h"
#include "platform/instance_guard.h"
#include "platform/temp_folder.h"
#include "platform/termination_signals.h"

#include "fixtures/direct_db.h"
#include "fixtures/scripted_responder.h"
#include "fixtures/temp_dir.h"
#include "fixtures/template_db.h"
#include "fixtures/waits.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace

// Once held tickets are kept, a second launch must never delete them.
TEST(ProgramFolder, ARefusedSecondLaunchLeavesTheRunningTillsFilesAlone)
{
    TestDir d;
    const QString home = d.file(QStringLiteral("home/"));
    const QString temp = d.file(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    auto running = std::make_unique<InstanceGuard>(home);
    AppFolders first;
    QString error;
    ASSERT_EQ(ClaimProgramFolder(home, temp, *running, &first, &error), FolderClaim::Ready) << error.toStdString();
    touch(first.held + QStringLiteral("Ticket_1.tlo"));
    touch(first.picture + QStringLiteral("12.jpg"));

    InstanceGuard second(home);
    AppFolders refused;
    EXPECT_EQ(ClaimProgramFolder(home, temp, second, &refused, &error), FolderClaim::AnotherInstance);
    EXPECT_TRUE(QFile::exists(first.held + QStringLiteral("Ticket_1.tlo")));
    EXPECT_TRUE(QFile::exists(first.picture + QStringLiteral("12.jpg")));

    // the till has stopped: the next one starts with empty scratch folders
    running.reset();
    InstanceGuard next(home);
    AppFolders f;
    ASSERT_EQ(ClaimProgramFolder(home, temp, next, &f, &error), FolderClaim::Ready) << error.toStdString();
    EXPECT_FALSE(QFile::exists(f.held + QStringLiteral("Ticket_1.tlo")));
    EXPECT_FALSE(QFile::exists(f.picture + QStringLiteral("12.jpg")));
    EXPECT_EQ(f.temp, temp + QStringLiteral("/tilo-%1/").arg(geteuid()));
}

TEST(TempFolder, PrivateToTheUser)
{
    TestDir d;
    const QString system = d.file(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(system));
    const QString expected = system + QStringLiteral("/tilo-%1").arg(geteuid());
    const QByteArray path = QFile::encodeName(expected);
    const uid_t otherUser = geteuid() == 0 ? 65534 : 0;

    struct Case {
        const char *what;
        std::function<bool()> prepare; // false: the case cannot be set up here
        bool accepted;
        const char *message; // start of the French message when refused
    };
    const Case cases[] = {
        {"created", [] { return true; }, true, nullptr},
        {"own folder open to all",
         [&] { return ::mkdir(path.constData(), 0777) == 0 && ::chmod(path.constData(), 0777) == 0; }, true, nullptr},
        {"another user's folder",
         [&] { return ::mkdir(path.constData(), 0777) == 0 && ::chown(path.constData(), otherUser, otherUser) == 0; },
         false, "Le dossier temporaire "},
        {"a link to a folder of ours",
         [&] {
             return QDir().mkpath(d.file(QStringLiteral("elsewhere"))) &&
                    QFile::link(d.file(QStringLiteral("elsewhere")), expected);
         },
         false, "Le dossier temporaire "},
        {"a plain file",
         [&] {
             touch(expected);
             return true;
         },
         false, "Le dossier temporaire "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(expected);
        ::rmdir(path.constData());
        if (!c.prepare()) {
            std::printf("case not run: %s needs root\n", c.what);
            continue;
        }
        QString error;
        const QString folder = PrivateTempFolder(system, &error);
        if (c.accepted) {
            EXPECT_EQ(folder, expected + u'/');
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(modeOf(expected), mode_t(0700));
            EXPECT_EQ(QFileInfo(expected).ownerId(), geteuid());
        } else {
            EXPECT_TRUE(folder.isEmpty());
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.message))) << error.toStdString();
            EXPECT_TRUE(error.endsWith(QStringLiteral("Marvek va s'arrêter."))) << error.toStdString();
        }
    }
    QFile::remove(expected);
    ::rmdir(path.constData());
}

TEST(TerminationSignals, EachStopSignalArrivesInTheEventLoop)
{
    TerminationSignals stop;
    stop.install();
    QSignalSpy spy(&stop, &TerminationSignals::received);
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        spy.clear();
        ASSERT_EQ(::raise(sig), 0);
        ASSERT_TRUE(spy.wait(2000)) << "signal " << sig;
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toInt(), sig);
    }
}

// The embedded engine takes SIGTERM and SIGINT for itself when it first
// attaches: installing again afterwards gives them back to the program.
TEST(TerminationSignals, InstalledAgainAfterTheEngineAttached)
{
    TerminationSignals stop;
    stop.install();
    TestDatabase file;
    DirectDb db(file.path());
    stop.install();
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        EXPECT_TRUE(TerminationSignals::installedFor(sig)) << sig;
    QSignalSpy spy(&stop, &TerminationSignals::received);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_EQ(spy.at(0).at(0).toInt(), SIGTERM);
}

// After a stop request no message waits for an answer (the windowed ones
// would wait for ever during a system shutdown): each takes Escape's answer.
TEST(TerminationSignals, AfterAStopMessagesNoLongerWait)
{
    TerminationSignals stop;
    stop.install();
    bool stopRequested = false;
    StopOnSignals(stop, &stopRequested);
    const MessageHandler before = SetMessageHandler([](const QString &, MsgKind, MsgButtons) -> int {
        ADD_FAILURE() << "a message waited for an answer";
        return mrYes;
    });
    ASSERT_EQ(::raise(SIGTERM), 0);
    QTRY_ASSERT(stopRequested);
    EXPECT_EQ(ShowMessageWindow(QStringLiteral("Quitter l'application ?"), mkConfirmation, mbYesNo), mrNo);
    EXPECT_EQ(ShowMessageWindow(QStringLiteral("Continuer ?"), mkConfirmation, mbYesNoCancel), mrCancel);
    EXPECT_EQ(ShowMessageWindow(QStringLiteral("Fait."), mkInformation, mbOKOnly), mrOk);
    SetMessageHandler(before);
    // the ended loops would end every later one of this test program: run the main loop once to reset that
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

// On a touch till the login window under the splash must be reachable.
TEST(Splash, NeverAboveADialogNorTakingInput)
{
    TfrmSplash splash;
    EXPECT_FALSE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    QDialog login;
    login.setObjectName(QStringLiteral("frmPassWord"));
    login.show();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_TRUE(login.isVisible());
}
