#include "app/application.h"

#include "app/catalogue_menu.h"
#include "app/create_database.h"
#include "app/db_tools.h"
#include "app/documents_menu.h"
#include "app/pricing_menu.h"
#include "app/settings_menu.h"
#include "app/splash.h"
#include "app/startup.h"
#include "app/till_wiring.h"
#include "checkout/receipt_output.h"
#include "counter/vente_caisse.h"
#include "db/dm.h"
#include "global/app_paths.h"
#include "global/error.h"
#include "global/messages.h"
#include "global/regional.h"
#include "global/settings.h"
#include "global/version.h"
#include "parties/listclient.h"
#include "parties/listfour.h"
#include "platform/instance_guard.h"
#include "platform/server_clock.h"
#include "platform/termination_signals.h"
#include "stock/stock_windows.h"
#include "takings/picker_windows.h"
#include "takings/pickers.h"
#include "takings/recap_caisse.h"
#include "takings/takings_output.h"
#include "users/awal_proto.h"
#include "users/login.h"
#include "users/supervisor_password.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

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

// For tests only: with TILO_TEST_LOGIN, TILO_TEST_SALES=CODE:N then records
// N sales of one unit of the article CODE, each paid in cash through the
// payment window without a receipt, prints "TILO SALES DONE" and ends the
// program.
void installTestSales(QApplication &app, TfrmVente_Caisse &screen)
{
    const QString plan = qEnvironmentVariable("TILO_TEST_SALES");
    const qsizetype colon = plan.indexOf(u':');
    if (colon <= 0)
        return;
    struct Sales {
        QString code;
        int left = 0;
        bool selling = false;
        QPointer<QWidget> paid;
    };
    auto sales = std::make_shared<Sales>(Sales{plan.left(colon), plan.mid(colon + 1).toInt(), false, {}});
    auto *poll = new QTimer(&app);
    // A timer is not run again while its own handler waits: each sale runs
    // from a timer of its own, and this one answers its payment window.
    auto step = [&app, &screen, poll, sales] {
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->objectName() == u"frmReglement") {
            auto *cash = modal->findChild<QLineEdit *>(QStringLiteral("edMtEspece"));
            auto *due = modal->findChild<QLabel *>(QStringLiteral("lTot"));
            auto *validate = modal->findChild<QPushButton *>(QStringLiteral("btnValidWoTicket"));
            if (sales->paid != modal && cash && due && validate && validate->isEnabled()) {
                sales->paid = modal;
                cash->setText(due->text()); // the exact amount
                QTimer::singleShot(0, validate, &QAbstractButton::click);
            }
            return;
        }
        if (sales->selling)
            return; // the payment window is on its way or closing
        if (sales->left <= 0) {
            poll->stop();
            std::printf("TILO SALES DONE\n");
            std::fflush(stdout);
            app.exit(0);
            return;
        }
        sales->selling = true;
        QTimer::singleShot(0, &screen, [&screen, sales] {
            screen.addArticleCode(sales->code, Money::fromUnits(1));
            screen.btnValiderClick(); // returns once the payment window has closed
            sales->selling = false;
            --sales->left;
        });
    };
    QObject::connect(poll, &QTimer::timeout, &app, step);
    poll->start(5);
}

// For tests and the start-up benchmark only. TILO_BENCH_LOGIN=USER:PASSWORD
// answers the login window, prints "TILO READY" once the code field has the
// focus and ends the program. TILO_TEST_LOGIN=USER:PASSWORD does the same but
// keeps the program running; set empty, it answers nothing. Both print
// "TILO LOGIN" when the login window is up. Unset, nothing happens.
void installTestLogin(QApplication &app, TfrmVente_Caisse &screen)
{
    const bool bench = qEnvironmentVariableIsSet("TILO_BENCH_LOGIN");
    if (!bench && !qEnvironmentVariableIsSet("TILO_TEST_LOGIN"))
        return;
    const QString credentials = qEnvironmentVariable(bench ? "TILO_BENCH_LOGIN" : "TILO_TEST_LOGIN");
    const qsizetype colon = credentials.indexOf(u':');
    const QString user = credentials.left(colon), password = colon < 0 ? QString() : credentials.mid(colon + 1);
    auto *poll = new QTimer(&app);
    auto report = [](const char *line) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    };
    auto step = [&app, &screen, poll, user, password, bench, report, loginReported = false]() mutable {
        QWidget *login = QApplication::activeModalWidget();
        if (login && login->objectName() == u"frmPassWord") {
            if (!loginReported) {
                loginReported = true;
                report("TILO LOGIN");
            }
            auto *name = login->findChild<QLineEdit *>(QStringLiteral("edUserId"));
            auto *pw = login->findChild<QLineEdit *>(QStringLiteral("edPassword"));
            auto *ok = login->findChild<QPushButton *>(QStringLiteral("btnOK"));
            if (!user.isEmpty() && name && pw && ok) {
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
            report("TILO READY");
            if (bench)
                app.exit(0); // not quit(): that would ask the close question
            else
                installTestSales(app, screen);
        }
    };
    QObject::connect(poll, &QTimer::timeout, &app, step);
    poll->start(1);
}

// The pause of the splash, during which a request to stop is still heard.
void splashPause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int runTill(TiloApplication &app, TerminationSignals &termination, const bool &stopRequested)
{
    auto splash = std::make_unique<TfrmSplash>();
    splash->show();
    QApplication::processEvents();
    // the pause of the splash; benchmarks measure the start-up without it
    if (qEnvironmentVariableIsEmpty("TILO_NO_SPLASH_PAUSE")) {
        splashPause(2000);
        splash->fade();
    }
    if (stopRequested)
        return 0;

    const QString programFolder = ResolveProgramFolder(QApplication::arguments());
    InstanceGuard guard(programFolder);
    QString error;
    AppFolders folders;
    switch (ClaimProgramFolder(programFolder, QDir::tempPath(), guard, &folders, &error)) {
    case FolderClaim::Ready:
        break;
    case FolderClaim::AnotherInstance:
        ShowInformation(QStringLiteral("Une instance de l'application est en exécution !"));
        return 1;
    case FolderClaim::Failed:
        ShowMessageWindow(error, mkError, mbOKOnly);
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

    const int workingYear = QDate::currentDate().year();
    const DatabaseLocation location = ResolveDatabaseLocation(settings, folders.program, workingYear);
    const QString address = location.networked ? workstationAddress() : QString();
    const QString shopName = ini.readString(kParamSection, QStringLiteral("SHOP_NAME"), QStringLiteral("TILO"));

    Identity identity;
    ServerClock clock;
    TDM dm(DbConnectionValues::fromLocation(location, settings), identity, shopName, address);
    CounterServices services{settings, ini, folders, location, address, shopName, dm, identity, clock, rclock};
    services.workingYear = workingYear;
    WireLoginWindow(services);
    TfrmVente_Caisse screen(services);
    // receipts go to the default printer or the preview
    ReceiptOutput receiptOutput;
    WireSalesScreen(screen, receiptOutput);

    // takings: the date and time pickers of every window, the till recap and its printouts in the preview
    InstallWindowedPickers(clock);
    TakingsOutput takingsOutput;
    screen.setMenuHandler(QStringLiteral("mnRecap"), [&] {
        RunRecap(RecapServices{dm, ini, identity, clock, screen.shopIdentity(), settings.tactile, folders.program,
                               settings.oskProgram, takingsOutput},
                 &screen);
    });
    // catalogue: the article search, the articles and their families
    CatalogueServices catalogue{dm, identity, settings, ini, clock, folders.program, VersionString()};
    WireCatalogue(screen, catalogue);
    // promotions and quantity-band prices, with the article list and the calendar
    PricingServices pricing{dm,
                            identity,
                            settings,
                            ini,
                            clock,
                            services.workingYear,
                            folders.program,
                            PricingPicker(MakeArticlePicker(catalogue)),
                            [](const QDate &start, QWidget *parent) { return PickDate(start, parent); }};
    WirePricing(screen, pricing);
    // customers and suppliers; the windows of other subsystems that pick one
    // take MakeCustomerPicker(parties) / MakeSupplierPicker(parties)
    PartiesServices parties{dm, identity, settings, ini, folders.program, clock};
    screen.setMenuHandler(QStringLiteral("mnClient"), [&parties, &screen] { OpenCustomerList(parties, &screen); });
    screen.setMenuHandler(QStringLiteral("mnFour"), [&parties, &screen] { OpenSupplierList(parties, &screen); });
    // the ticket and purchase lists, the purchase editor and the line dialogs
    DocumentServices documents =
        MakeDocumentServices(dm, identity, settings, ini, clock, services.workingYear, catalogue, parties);
    // the searches of recorded documents behind the shop's search password, read once now
    const SearchLock searchLock = SearchLock::read(SearchPasswordPath(folders.program));
    documents.checkSearchPassword = [&searchLock](QWidget *parent) { return CheckSearchPassword(searchLock, parent); };
    WireSearchPassword(screen, searchLock, identity);
    WireDocuments(screen, documents);
    // vendors and their rights
    WireUsers(screen);
    // stock: the movements, the two inventories and the rebuild of the stock quantities
    StockServices stock{dm,
                        identity,
                        settings,
                        ini,
                        folders.program,
                        clock,
                        [pick = MakeArticlePicker(catalogue)](int, QWidget *parent) -> std::optional<ChosenArticle> {
                            const auto a = pick(parent);
                            return a ? std::optional(ChosenArticle{a->idArt, a->desig}) : std::nullopt;
                        },
                        [](const QDate &start, QWidget *parent) { return PickDate(start, parent); }};
    screen.setMenuHandler(QStringLiteral("mnRegul_Stk"), [&stock, &screen] { OpenStockMovements(stock, &screen); });
    screen.setMenuHandler(QStringLiteral("mnInvent_Gen"), [&stock, &screen] { OpenGeneralInventory(stock, &screen); });
    screen.setMenuHandler(QStringLiteral("mnInvent_Det"), [&stock, &screen] { OpenDetailedInventory(stock, &screen); });
    screen.setMenuHandler(QStringLiteral("mnUpdQteStk"), [&stock, &screen] { RunStockRebuild(stock, &screen); });
    // the parameters of this till and the shop's identity, applied to the sales screen at once
    WireSettings(screen);

    // the connection dialog, the backup and restore, the SQL console
    WireDatabaseTools(screen, services);
    SetStartupConnectionDialog(services);

    const bool connected = dm.ConnectDatabase();
    // the embedded engine takes these signals for itself when it first attaches
    termination.install();
    if (stopRequested)
        return 0;
    if (!connected)
        return 1;
    if (AskTillCode(settings, ini, folders.program))
        screen.applySettings();

    installTestLogin(app, screen);
    // without a window manager (a bare X server) maximising does nothing
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screen.setGeometry(primary->availableGeometry());
    screen.showMaximized();
    if (!screen.startSession())
        return screen.startFailed() && !stopRequested ? 1 : 0;
    splash.reset();
    QObject::connect(&screen, &TfrmVente_Caisse::sessionClosed, &app, &QApplication::quit, Qt::QueuedConnection);
    const int rc = stopRequested ? 0 : app.exec();
    if (stopRequested) // the event loops have ended, a sale being recorded with them
        screen.closeWithoutQuestion();
    dm.CloseDatabase();
    return stopRequested ? 0 : rc;
}

// One line of standard input, not echoed when it is a terminal.
std::string readHidden(const char *prompt)
{
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios saved{};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    return line;
}

// The password is typed, twice, never given on the command line (the
// process list and the shell history would keep it).
int printSupervisorHash(bool extraArgument)
{
    if (extraArgument) {
        std::fputs("--hash-password : le mot de passe se tape au clavier, pas sur la ligne de commande.\n", stderr);
        return 2;
    }
    const QString pw = QString::fromLocal8Bit(readHidden("Mot de passe du superviseur : ")).trimmed().toUpper();
    const QString again = QString::fromLocal8Bit(readHidden("Confirmation : ")).trimmed().toUpper();
    if (const QString refused = CheckNewSupervisorPassword(pw, again); !refused.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(refused));
        return 1;
    }
    std::printf("SUPERVISOR_HASH=%s\n", qPrintable(MakeSupervisorHash(pw)));
    return 0;
}

} // namespace

int RunTilo(int argc, char *argv[])
{
    // "--hash-password" prints the SUPERVISOR_HASH line for TILO.INI
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--hash-password")
            return printSupervisorHash(i + 1 < argc);
    // "--create-database HOST:/PATH/NAME.FDB" makes a shop's database on its server
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--create-database") {
            QCoreApplication tool(argc, argv);
            return RunCreateDatabase(i + 1 < argc ? QString::fromLocal8Bit(argv[i + 1]) : QString(),
                                     ResolveProgramFolder(QCoreApplication::arguments()));
        }

    ApplyRegionalFormats();
    TiloApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tilo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Point de vente - POS"));
    InstallWindowedMessages();

    // SIGTERM (a system shutdown), SIGHUP and SIGINT close the till as F2
    // does, without the question.
    TerminationSignals termination;
    termination.install();
    bool stopRequested = false;
    StopOnSignals(termination, &stopRequested);
    try {
        return runTill(app, termination, stopRequested);
    } catch (const std::exception &e) {
        // the last net of the start-up, outside any event loop
        ShowMessageWindow(QString::fromLocal8Bit(e.what()), mkError, mbOKOnly);
    }
    return 1;
}
