#pragma once
// The parameters of this till and the shop's identity, opened from the sales
// screen's menu and applied to it at once.

#include "global/ini_file.h"

#include <QString>

class TfrmVente_Caisse;
struct TiloSettings;

// "Paramètres" and "Infos magasin".
void WireSettings(TfrmVente_Caisse &screen);

// A till whose code is blank: the question, and on Yes the parameters window.
// Without a code typed and saved, the till takes "C01". True when new
// settings were saved (the screen built before them applies them).
bool AskTillCode(TiloSettings &settings, IniFile &ini, const QString &programFolder);
