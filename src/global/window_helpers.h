#pragma once
// Window placement in TILO.INI and the colouring of record panels.

#include "global/ini_file.h"

class QLineEdit;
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
