/*
 * Converts between QColor and integers laid out as 0x00BBGGRR, where a non-zero high byte marks a
 * system colour read from the application palette.
 */
#include "global/colors.h"

#include <QGuiApplication>
#include <QPalette>

QColor FromTColor(qint64 value)
{
    const quint32 v = static_cast<quint32>(value);
    if (v & 0xFF000000u) {
        // system colours (clWindow, clHighlight...) come from the palette
        const QPalette pal = QGuiApplication::palette();
        // The low byte picks a palette role as listed; any other value gives the window colour.
        switch (v & 0xFFu) {
        case 5:
            return pal.color(QPalette::Base);
        case 8:
            return pal.color(QPalette::Text);
        case 13:
            return pal.color(QPalette::Highlight);
        case 14:
            return pal.color(QPalette::HighlightedText);
        case 15:
            return pal.color(QPalette::Button);
        default:
            return pal.color(QPalette::Window);
        }
    }
    // Red is the low byte, so 0x0000FF gives pure red.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

qint64 ToTColor(const QColor &c)
{
    // Alpha is dropped and the high byte stays zero, so the result is never read back as a system
    // colour.
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}
