#pragma once
// Backup through the Firebird service manager: of a server ("host:service_mgr"),
// or of the embedded engine of this process ("service_mgr"), which holds the
// files it has open and lets no other process's utility open them.

#include <QString>

#include <functional>

namespace fb {

// Backs `database` up into `backupFile` (a path as the service's machine sees
// it), reporting a record count every `verboseInterval` records. Each line of
// the service's output goes to `line`, in the calling thread, as it comes.
// Throws Error when the service refuses or fails.
void ServiceBackup(const QString &service, const QString &user, const QString &password, const QString &database,
                   const QString &backupFile, int verboseInterval, const std::function<void(const QString &)> &line);

} // namespace fb
