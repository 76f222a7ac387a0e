// The first showing of the sales screen when the database fails part-way, and
// a stop signal during a sale.
#include "app/startup.h"
#include "app/till_wiring.h"
#include "checkout/receipt_output.h"
#include "checkout/reglement.h"
#include "counter/till_fixture.h"
#include "platform/termination_signals.h"

#include <QElapsedTimer>

#include <csignal>
#include <functional>

namespace {
class StartSession : public TillTest {};
} // namespace

// Each start-up step that reads the database, failing (here its table is
// gone), shows the error, closes the session the login opened and detaches:
// the program ends cleanly instead of aborting with the vendor left logged on.
TEST_F(StartSession, ADatabaseErrorEndsTheStartCleanly)
{
    for (const char *table : {"T_SECUR_CS", "T_PARAMS"}) {
        SCOPED_TRACE(table);
        TestDatabase copy;
        DirectDb direct(copy.path());
        location.path = copy.path();
        location.workDir = copy.folder() + u'/';
        InsertVendor(direct, {.id = 5, .userId = "SAMIA", .nom = "BENALI", .prenom = "Samia", .password = "PW"});
        direct.exec(QStringLiteral("DROP TABLE ") + QString::fromUtf8(table));
        responder.clear();

        bool started = true;
        EXPECT_NO_THROW(started = start(QStringLiteral("SAMIA"), QStringLiteral("PW")));
        EXPECT_FALSE(started);
        EXPECT_TRUE(screen->startFailed());
        EXPECT_FALSE(dm->isConnected());
        ASSERT_FALSE(responder.messages().empty());
        EXPECT_EQ(responder.messages().back().kind, mkError);
        EXPECT_TRUE(responder.messages().back().text.contains(QString::fromUtf8(table)))
            << responder.texts().join(u'|').toStdString();
        EXPECT_EQ(direct.count(QStringLiteral("T_LOGGING WHERE ID_USER=5")), 1);
        EXPECT_EQ(direct.count(QStringLiteral("T_LOGGING WHERE ID_USER=5 AND DATE_LOG_OFF IS NULL")), 0);
        screen.reset();
        services.reset();
        dm.reset();
    }
}

// The system asks the till to stop while the vendor validates a payment: the
// sale is recorded all the same, then the till closes without the question.
TEST_F(StartSession, AStopSignalLetsTheSaleBeingRecordedFinish)
{
    article(1, "6130001000011", "Lait Candia 1 L", "95.00");
    settings.printTicket = 2; // no receipt
    settings.duree = 20;      // the window would close by itself after 10 s
    ReceiptOutput output;
    ASSERT_TRUE(start());
    screen->setPaymentHandler(
        [&output](TfrmVente_Caisse &s, QString *number) { return RunPayment(s, number, output); });
    TerminationSignals termination;
    termination.install();
    bool stopRequested = false;
    StopOnSignals(termination, &stopRequested);
    scan(QStringLiteral("6130001000011"));
    ASSERT_EQ(screen->ticketModel().ticket().lineCount(), 1);

    bool raised = false;
    WhenShown<TfrmReglement>([&](TfrmReglement &w) {
        auto *cash = w.findChild<QLineEdit *>(QStringLiteral("edMtEspece"));
        cash->setText(QStringLiteral("100"));
        raised = ::raise(SIGTERM) == 0;     // heard once the validation below has returned
        QTest::keyClick(cash, Qt::Key_F12); // without a receipt
    });
    QElapsedTimer paying;
    paying.start();
    QTest::keyClick(child<QLineEdit>("edCode_B"), Qt::Key_F10);
    ASSERT_TRUE(raised);
    EXPECT_LT(paying.elapsed(), 5000) << "the payment window waited for its own pause";
    EXPECT_TRUE(stopRequested);
    EXPECT_EQ(db.count(QStringLiteral("FENT_CS")), 1) << responder.texts().join(u'|').toStdString();
    EXPECT_EQ(db.count(QStringLiteral("FDET_CS")), 1);
    EXPECT_EQ(db.money(QStringLiteral("SELECT QT_ST FROM FART WHERE ID_ART=1")), Money::fromUnits(99));

    // what the program does once its event loops have ended
    ScriptedResponder closing;
    screen->closeWithoutQuestion();
    EXPECT_FALSE(screen->isVisible());
    EXPECT_TRUE(closing.messages().empty()) << closing.texts().join(u'|').toStdString();
    EXPECT_TRUE(IniFile(ini).contains(QStringLiteral("PARAM"), QStringLiteral("USER_ID")));

    // the ended loops would end every later one of this test program: run the main loop once to reset that
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

// The application opens the windows of other subsystems from the screen's
// menu: each entry it wires is enabled and opens its window over the screen.
TEST_F(StartSession, TheApplicationWiresTheWindowsOfOtherSubsystems)
{
    ASSERT_TRUE(start());
    ReceiptOutput output;
    EXPECT_FALSE(screen->menuAction(QStringLiteral("mnChangePW"))->isEnabled());
    WireSalesScreen(*screen, output);
    struct Case {
        const char *entry;
        const char *window; // objectName of the window it opens
    };
    for (const Case c : {Case{"mnAPropos", "frmAbout"}, Case{"mnChangePW", "frmChangePassWord"}}) {
        SCOPED_TRACE(c.entry);
        QAction *entry = screen->menuAction(QString::fromUtf8(c.entry));
        ASSERT_TRUE(entry->isEnabled());
        QString opened;
        QTimer::singleShot(50, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                opened = w->objectName();
                w->close();
            }
        });
        entry->trigger();
        EXPECT_EQ(opened, QString::fromUtf8(c.window));
    }
    EXPECT_TRUE(child<QPushButton>("btnAPropos")->isEnabled());
}
