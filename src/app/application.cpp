#include "app/application.h"

#include "app/version.h"
#include "global/app_paths.h"
#include "global/error.h"
#include "global/messages.h"
#include "global/regional.h"
#include "global/settings.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

int RunTilo(int argc, char *argv[])
{
    ApplyRegionalFormats();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tilo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Point de vente - POS"));
    InstallWindowedMessages();

    AppFolders folders;
    QString error;
    if (!PrepareFolders(ResolveProgramFolder(QApplication::arguments()), &folders, &error)) {
        ShowMessageWindow(error, mkError, mbOKOnly);
        return 1;
    }
    IniFile ini(folders.program + QStringLiteral("TILO.INI"));
    ini.load();
    TiloSettings settings;
    settings.load(ini);
    const DatabaseLocation loc = ResolveDatabaseLocation(settings, folders.program, QDate::currentDate().year());

    QMainWindow w;
    w.setObjectName(QStringLiteral("frmVente_Caisse"));
    w.setWindowTitle(QStringLiteral("Point de vente - ") + VersionString());
    auto *info = new QLabel(QStringLiteral("Caisse %1").arg(settings.idCaisse), &w);
    info->setAlignment(Qt::AlignCenter);
    w.setCentralWidget(info);
    w.statusBar()->addWidget(new QLabel(VersionString()));
    w.statusBar()->addWidget(new QLabel(loc.protocol));
    w.statusBar()->addWidget(new QLabel(loc.path));
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
