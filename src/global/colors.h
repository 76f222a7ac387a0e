#pragma once
// Colours stored the Windows way: 0x00BBGGRR integers in settings and tables.

#include <QColor>

QColor FromTColor(qint64 value);
qint64 ToTColor(const QColor &c);
