#include "platform/instance_guard.h"

#include <QDir>

InstanceGuard::InstanceGuard(const QString &programFolder)
    : lock_(std::make_unique<QLockFile>(QDir(programFolder).filePath(QStringLiteral(".tilo.lock"))))
{
    // a lock left by a crashed process is taken over at once
    lock_->setStaleLockTime(0);
}

bool InstanceGuard::acquire()
{
    return lock_->tryLock(0);
}
