/*
 * Hooks the parameters and shop-information windows to the sales screen's menu, applying their
 * results to the screen only when they report a save, and asks for a blank till code at start-up.
 */
#include "app/settings_menu.h"

#include "counter/vente_caisse.h"
#include "global/messages.h"
#include "global/settings.h"
#include "settings/dossier.h"
#include "settings/params.h"

void WireSettings(TfrmVente_Caisse &screen)
{
    CounterServices &s = screen.services();
    screen.setMenuHandler(QStringLiteral("mnParams"), [&s, &screen] {
        // applySettings runs only when RunParams returns true.
        if (RunParams(s.settings, s.ini, s.folders.program, &screen))
            screen.applySettings();
    });
    screen.setMenuHandler(QStringLiteral("mnInfosMagasin"), [&s, &screen] {
        if (RunDossier(DossierServices{s.dm, s.identity, s.settings.tactile, s.folders.program, s.settings.oskProgram},
                       &screen))
            screen.reloadShopIdentity();
    });
}

bool AskTillCode(TiloSettings &settings, IniFile &ini, const QString &programFolder)
{
    // A till that already has a code gets no question and returns false.
    if (!settings.idCaisseBlank)
        return false;
    if (ShowMessageWindow(
            QStringLiteral("Le code de cette caisse n'est pas encore attribué ! Voulez-vous le saisir maintenant ?"),
            mkConfirmation, mbYesNo) == mrYes &&
        RunParams(settings, ini, programFolder, nullptr))
        return true;
    // Reached on No, or on Yes when the parameters window reports no save; the code is set on the
    // settings object only, since this function writes nothing to the ini file.
    settings.idCaisse = QStringLiteral("C01");
    return false;
}
