#pragma once
// Start-up steps that run before the windows exist.

#include "global/app_paths.h"

#include <QString>

class InstanceGuard;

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
