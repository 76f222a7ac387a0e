#include "app/application.h"

#include "app/splash.h"
#include "app/version.h"
#include "checkout/receipt_output.h"
#include "checkout/reglement.h"
#include "counter/vente_caisse.h"
#include "db/dm.h"
#include "global/app_paths.h"
#include "global/error.h"
#include "global/messages.h"
#include "global/regional.h"
#include "global/settings.h"
#include "platform/instance_guard.h"
#include "platform/server_clock.h"
#include "users/login.h"

#include <QApplication>
#include <QDate>
#include <QHostAddress>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

// Exceptions must never cross the event loop: the last net.
class TiloApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const SilentAbort &) {
        } catch (const std::exception &e) {
            ShowMessageWindow(QString::fromLocal8Bit(e.what()), mkError, mbOKOnly);
        } catch (...) {
            ShowMessageWindow(QStringLiteral("Erreur inattendue."), mkError, mbOKOnly);
        }
        return false;
    }
};

QString workstationAddress()
{
    const auto all = QNetworkInterface::allAddresses();
    for (const QHostAddress &a : all)
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return {};
}

// For the start-up benchmark only: TILO_BENCH_LOGIN=USER:PASSWORD answers the
// login window, prints "TILO READY" once the code field has the focus and
// ends the program. Unset, nothing happens.
void installBenchLogin(QApplication &app, QWidget &screen)
{
    const QString credentials = qEnvironmentVariable("TILO_BENCH_LOGIN");
    if (credentials.isEmpty())
        return;
    const qsizetype colon = credentials.indexOf(u':');
    const QString user = credentials.left(colon), password = colon < 0 ? QString() : credentials.mid(colon + 1);
    auto *poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, &app, [&app, &screen, poll, user, password] {
        QWidget *login = QApplication::activeModalWidget();
        if (login && login->objectName() == u"frmPassWord") {
            auto *name = login->findChild<QLineEdit *>(QStringLiteral("edUserId"));
            auto *pw = login->findChild<QLineEdit *>(QStringLiteral("edPassword"));
            auto *ok = login->findChild<QPushButton *>(QStringLiteral("btnOK"));
            if (name && pw && ok) {
                name->setText(user);
                pw->setText(password);
                ok->click();
            }
            return;
        }
        // the window's focus, whether or not a window manager activated it
        const QWidget *code = screen.findChild<QWidget *>(QStringLiteral("edCode_B"));
        if (code && code->isVisible() && code->isEnabled() && screen.focusWidget() == code) {
            poll->stop();
            std::printf("TILO READY\n");
            std::fflush(stdout);
            app.exit(0); // not quit(): that would ask the close question
        }
    });
    poll->start(1);
}

} // namespace

int RunTilo(int argc, char *argv[])
{
    // "--hash-password X" prints the SUPERVISOR_HASH line for TILO.INI
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--hash-password") {
            std::printf("SUPERVISOR_HASH=%s\n", qPrintable(MakeSupervisorHash(QString::fromLocal8Bit(argv[i + 1]))));
            return 0;
        }

    ApplyRegionalFormats();
    TiloApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tilo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Point de vente - POS"));
    InstallWindowedMessages();

    auto splash = std::make_unique<TfrmSplash>();
    splash->show();
    QApplication::processEvents();
    // the pause of the splash; benchmarks measure the start-up without it
    if (qEnvironmentVariableIsEmpty("TILO_NO_SPLASH_PAUSE")) {
        QThread::msleep(2000);
        splash->fade();
    }

    const QString programFolder = ResolveProgramFolder(QApplication::arguments());
    InstanceGuard guard(programFolder);
    QString error;
    AppFolders folders;
    if (!PrepareFolders(programFolder, &folders, &error)) {
        ShowMessageWindow(error, mkError, mbOKOnly);
        return 1;
    }
    if (!guard.acquire()) {
        ShowInformation(QStringLiteral("Une instance de l'application est en exécution !"));
        return 1;
    }
    QApplication::setApplicationDisplayName(QStringLiteral("Point de vente - POS"));

    IniFile ini(folders.program + QStringLiteral("TILO.INI"));
    ini.load();
    TiloSettings settings;
    settings.load(ini);
    IniFile clockIni(folders.program + QStringLiteral("RCLOCK.INI"));
    clockIni.load();
    RClockSettings rclock;
    rclock.load(clockIni);

    const DatabaseLocation location = ResolveDatabaseLocation(settings, folders.program, QDate::currentDate().year());
    const QString address = location.networked ? workstationAddress() : QString();
    const QString shopName = ini.readString(kParamSection, QStringLiteral("SHOP_NAME"), QStringLiteral("TILO"));

    Identity identity;
    ServerClock clock;
    TDM dm(DbConnectionValues::fromLocation(location, settings), identity, shopName, address);
    CounterServices services{settings, ini, folders, location, address, shopName, dm, identity, clock, rclock};
    TfrmVente_Caisse screen(services);
    // checkout: the payment window; receipts go to the default printer or the preview
    ReceiptOutput receiptOutput;
    screen.setPaymentHandler([&receiptOutput](TfrmVente_Caisse &s, QString *recordedNumber) {
        return RunPayment(s, recordedNumber, receiptOutput);
    });

    if (!dm.ConnectDatabase())
        return 1;
    if (settings.idCaisseBlank) {
        // the parameters dialog is not available yet: the till keeps its default code
        if (ShowMessageWindow(
                QStringLiteral(
                    "Le code de cette caisse n'est pas encore attribué ! Voulez-vous le saisir maintenant ?"),
                mkConfirmation, mbYesNo) == mrYes)
            ShowInformation(
                QStringLiteral("La saisie des paramètres n'est pas encore disponible : la caisse prend le code C01."));
        settings.idCaisse = QStringLiteral("C01");
    }

    installBenchLogin(app, screen);
    // without a window manager (a bare X server) maximising does nothing
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screen.setGeometry(primary->availableGeometry());
    screen.showMaximized();
    if (!screen.startSession())
        return 0;
    splash.reset();
    QObject::connect(&screen, &TfrmVente_Caisse::sessionClosed, &app, &QApplication::quit, Qt::QueuedConnection);
    const int rc = app.exec();
    dm.CloseDatabase();
    return rc;
}
