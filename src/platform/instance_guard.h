#pragma once
// One running Tilo per program folder: a lock file in that folder. Two
// program folders (two tills on one machine) run side by side.

#include <QLockFile>
#include <QString>

#include <memory>

class InstanceGuard {
public:
    explicit InstanceGuard(const QString &programFolder);
    // False when another live process holds the folder.
    bool acquire();

private:
    std::unique_ptr<QLockFile> lock_;
};
