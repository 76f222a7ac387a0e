/*
 * Stores and restores window geometry under a section named after the window, and recolours a
 * record panel's editors by edit state. It also upper-cases typed text, and connects or creates
 * command buttons. Every helper works on widgets it is given or finds by objectName. Renaming an
 * object therefore changes its INI section, or makes WireButton report the button missing.
 */
#include "global/window_helpers.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QWidget>

// Position of the frame, size of the inside: what move() and resize() take, so
// that a window restored and saved again stays where it was, frame or not.
void SaveFormPlacement(const QWidget &window, IniFile &ini)
{
    const QString section = window.objectName().toUpper();
    const QPoint at = window.pos();
    const QSize size = window.size();
    ini.writeInteger(section, QStringLiteral("SF_TOP"), at.y());
    ini.writeInteger(section, QStringLiteral("SF_LEFT"), at.x());
    ini.writeInteger(section, QStringLiteral("SF_WIDTH"), size.width());
    ini.writeInteger(section, QStringLiteral("SF_HEIGHT"), size.height());
    // Writes the file out on each call instead of leaving it to a later save.
    ini.save();
}

void RestoreFormPlacement(QWidget &window, const IniFile &ini)
{
    const QString section = window.objectName().toUpper();
    const QPoint at = window.pos();
    const QSize size = window.size();
    // The defaults are the window's current geometry, so a window with no saved section stays
    // where it is.
    const int top = ini.readInteger(section, QStringLiteral("SF_TOP"), at.y());
    const int left = ini.readInteger(section, QStringLiteral("SF_LEFT"), at.x());
    const int width = ini.readInteger(section, QStringLiteral("SF_WIDTH"), size.width());
    const int height = ini.readInteger(section, QStringLiteral("SF_HEIGHT"), size.height());
    window.move(left, top);
    // A zero or negative saved size is ignored and the current size is kept. The saved position is
    // still applied.
    if (width > 0 && height > 0)
        window.resize(width, height);
}

void ColourPanelEditors(QWidget &panel, bool editable)
{
    // Only direct children are recoloured; editors nested in sub-panels keep their palette.
    const auto children = panel.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : children) {
        const bool isEditor = qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w) ||
                              qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QComboBox *>(w) ||
                              qobject_cast<QAbstractSpinBox *>(w);
        if (!isEditor)
            continue;
        QPalette pal = w->palette();
        // A disabled editor turns grey even when the panel is editable.
        const QColor c = (editable && w->isEnabled()) ? panel.palette().color(QPalette::Active, QPalette::Base)
                                                      : QColor(242, 242, 242);
        pal.setColor(QPalette::Base, c);
        w->setPalette(pal);
        w->setAutoFillBackground(true);
    }
}

void ForceCapitals(QLineEdit &edit)
{
    // The handler listens to textEdited, not textChanged, so the setText below does not fire it
    // again. The cursor is put back because setText moves it to the end.
    QObject::connect(&edit, &QLineEdit::textEdited, &edit, [e = &edit](const QString &t) {
        const QString up = t.toUpper();
        if (up != t) {
            const int pos = e->cursorPosition();
            e->setText(up);
            e->setCursorPosition(pos);
        }
    });
}

bool WireButton(QWidget &window, const QString &name, std::function<void()> onClick)
{
    auto *b = window.findChild<QAbstractButton *>(name);
    if (!b) {
        qWarning("%s: no button named %s", qPrintable(window.objectName()), qPrintable(name));
        return false;
    }
    // The window is the connection's context, so the connection ends when the window is destroyed.
    QObject::connect(b, &QAbstractButton::clicked, &window, std::move(onClick));
    return true;
}

QPushButton *ToolButton(QWidget *parent, const QString &name, const QString &caption, int standardIcon,
                        const QString &hint)
{
    // standardIcon is cast to QStyle::StandardPixmap without a range check. parent must be
    // non-null because its style supplies the icon.
    auto *b = new QPushButton(parent->style()->standardIcon(QStyle::StandardPixmap(standardIcon)), caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint.isEmpty() ? caption : hint);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
