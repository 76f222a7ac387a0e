/*
 * Runs the start-up steps that come before any window: claiming the program folder in a fixed
 * order, and turning termination signals into an exit that no longer waits for message answers.
 * ClaimProgramFolder stops at the first failing step, so a second launch is refused before any
 * folder is prepared. StopOnSignals shares `stopRequested` with the start-up code, which reads it
 * once the event loops have ended.
 */
#include "app/startup.h"

#include "global/messages.h"
#include "platform/instance_guard.h"
#include "platform/temp_folder.h"
#include "platform/termination_signals.h"

#include <QCoreApplication>

#include <cstdio>

FolderClaim ClaimProgramFolder(const QString &programFolder, const QString &systemTempFolder, InstanceGuard &guard,
                               AppFolders *folders, QString *error)
{
    if (!MakeProgramFolder(programFolder, error))
        return FolderClaim::Failed;
    if (!guard.acquire())
        return FolderClaim::AnotherInstance;
    // An empty path is the failure signal here; `error` has been filled by PrivateTempFolder.
    const QString temp = PrivateTempFolder(systemTempFolder, error);
    if (temp.isEmpty())
        return FolderClaim::Failed;
    return PrepareFolders(programFolder, temp, folders, error) ? FolderClaim::Ready : FolderClaim::Failed;
}

void StopOnSignals(TerminationSignals &termination, bool *stopRequested)
{
    QObject::connect(&termination, &TerminationSignals::received, &termination, [stopRequested] {
        // Only the first signal sets the flag and replaces the message handler; every signal,
        // repeated ones included, still asks the event loops to end.
        if (!*stopRequested) {
            *stopRequested = true;
            // Nobody is there to answer any more: a message still to come goes
            // to the error output and takes the answer of Escape.
            SetMessageHandler([](const QString &text, MsgKind kind, MsgButtons buttons) {
                std::fprintf(stderr, "[%s] %s\n", qPrintable(MessageKindCaption(kind, QStringLiteral("Tilo"))),
                             qPrintable(QString(text).replace(u'\r', u'\n')));
                const MsgButton escape = EscapeButton(buttons);
                // When the buttons have no Escape button, the answer is mrCancel.
                return escape ? ResultOfButton(escape) : int(mrCancel);
            });
        }
        // exit returns to this handler; event processing stops, and what follows is decided by the
        // code beneath the loops through `*stopRequested`.
        QCoreApplication::exit(0);
    });
}
