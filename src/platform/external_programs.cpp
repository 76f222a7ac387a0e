/*
 * Launches helper programs detached, so they run on their own and neither function waits for them.
 */
#include "platform/external_programs.h"

#include "global/messages.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

void StartOnScreenKeyboard(const QString &programFolder, const QString &program)
{
    if (program.trimmed().isEmpty())
        return;
    const QString path = QDir(programFolder).filePath(program.trimmed());
    // A missing or non-executable program returns silently before anything starts.
    if (!QFileInfo(path).isExecutable())
        return;
    QProcess::startDetached(path, {});
}

bool StartCalculator()
{
    // the desktop's calculator stands for "calc.exe"
    for (const char16_t *name : {u"gnome-calculator", u"kcalc", u"galculator", u"mate-calc", u"xcalc"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromUtf16(name));
        if (!path.isEmpty() && QProcess::startDetached(path, {}))
            return true;
    }
    ShowMessageWindow(QStringLiteral("Le fichier : 'Calc.exe' est introuvable."), mkError, mbOKOnly);
    return false;
}
