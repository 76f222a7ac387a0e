#pragma once
// Start-up steps that run before the windows exist.

#include "global/app_paths.h"

#include <QString>

class InstanceGuard;
class TerminationSignals;

enum class FolderClaim {
    Ready,
    AnotherInstance, // a till already runs on this program folder
    Failed,          // `error` says why
};

// Makes the program folder this process's: creates it when missing, takes the
// instance guard, and only then prepares the private temporary folder and
// empties the picture and held-ticket folders, so that a refused second launch
// never touches the running till's files.
FolderClaim ClaimProgramFolder(const QString &programFolder, const QString &systemTempFolder, InstanceGuard &guard,
                               AppFolders *folders, QString *error);

// What SIGTERM, SIGHUP and SIGINT do to the running program: the request is
// remembered, messages stop waiting for an answer (they go to the error
// output with the answer of Escape) and every event loop ends, the modal
// windows' included. The code beneath those loops finishes first (a sale
// being recorded commits, a window returns as if cancelled); the start-up
// code then closes the till as F2 does, without the question.
void StopOnSignals(TerminationSignals &termination, bool *stopRequested);
