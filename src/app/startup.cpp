#include "app/startup.h"

#include "platform/instance_guard.h"
#include "platform/temp_folder.h"
#include "platform/termination_signals.h"

#include <QCoreApplication>

FolderClaim ClaimProgramFolder(const QString &programFolder, const QString &systemTempFolder, InstanceGuard &guard,
                               AppFolders *folders, QString *error)
{
    if (!MakeProgramFolder(programFolder, error))
        return FolderClaim::Failed;
    if (!guard.acquire())
        return FolderClaim::AnotherInstance;
    const QString temp = PrivateTempFolder(systemTempFolder, error);
    if (temp.isEmpty())
        return FolderClaim::Failed;
    return PrepareFolders(programFolder, temp, folders, error) ? FolderClaim::Ready : FolderClaim::Failed;
}

void StopOnSignals(TerminationSignals &termination, bool *stopRequested)
{
    QObject::connect(&termination, &TerminationSignals::received, &termination, [stopRequested] {
        *stopRequested = true;
        QCoreApplication::exit(0);
    });
}
