#pragma once
// Window placement in TILO.INI, the colouring of record panels and the
// wiring of a window's commands.

#include "global/ini_file.h"

#include <functional>

class QLineEdit;
class QPushButton;
class QWidget;

// Section name: the window's objectName in upper case; keys SF_TOP, SF_LEFT
// (the window's frame) and SF_WIDTH, SF_HEIGHT (inside the frame).
void SaveFormPlacement(const QWidget &window, IniFile &ini);
void RestoreFormPlacement(QWidget &window, const IniFile &ini);

// Editors directly inside the panel get the window colour when editable and
// enabled, light grey (242, 242, 242) otherwise.
void ColourPanelEditors(QWidget &panel, bool editable);

// The field turns what is typed into capital letters, keeping the cursor.
void ForceCapitals(QLineEdit &edit);

// A command of a window: the objectName of one of its buttons or menu
// entries, and what it runs. Windows wire theirs from one table, and keep the
// names that matched no control, which their tests require to be none.
struct Command {
    const char16_t *name;
    std::function<void()> handler;
};

// Connects the click of the window's button `name` to `onClick`. False, with
// a warning, when the window has no such button.
bool WireButton(QWidget &window, const QString &name, std::function<void()> onClick);

// A button of a window's tool bar, with the style's standard icon
// `standardIcon` (a QStyle::StandardPixmap): it never takes the focus, so the
// grid or the field keeps the keys, and never answers Enter. The hint shown
// on hovering is the caption unless given.
QPushButton *ToolButton(QWidget *parent, const QString &name, const QString &caption, int standardIcon,
                        const QString &hint = {});
