#include "platform/external_programs.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

void StartOnScreenKeyboard(const QString &programFolder, const QString &program)
{
    if (program.trimmed().isEmpty())
        return;
    const QString path = QDir(programFolder).filePath(program.trimmed());
    if (!QFileInfo(path).isExecutable())
        return;
    QProcess::startDetached(path, {});
}
