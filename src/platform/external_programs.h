#pragma once
// Starting programs that live outside Tilo.

#include <QString>

// Starts the on-screen keyboard program `program` from the program folder
// (detached, no arguments). Every failure, a missing program included, is ignored.
void StartOnScreenKeyboard(const QString &programFolder, const QString &program);

// Starts the desktop's calculator (detached). Tells the user in the message
// window when none can be started; false then.
bool StartCalculator();
