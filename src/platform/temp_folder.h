#pragma once
// The temporary folder of the program (scratch files of backup and restore).

#include <QString>

// "tilo-" + the user's number inside the system's temporary folder, created
// readable by its owner only. An existing one must be a real folder owned by
// this user (it is then closed to others); anything else is refused, since
// another user could read or replace what the program writes there. Returns
// the folder with a trailing "/", or an empty text and the French message.
QString PrivateTempFolder(const QString &systemTempFolder, QString *error);
