/*
 * Wires the database entries of the sales screen's menu: the change of database through the
 * connection dialog, the save, the restore and the SQL console. It also sets the connection dialog
 * that the data module shows at start-up. A change made from the menu runs inside the screen's
 * new-session step and then calls MoveLocation, which copies the new target into the shared
 * location and settings. The handlers keep references to the screen and the CounterServices, so
 * both must outlive the menu.
 */
#include "app/db_tools.h"

#include "counter/vente_caisse.h"
#include "db/connect.h"
#include "db/dm.h"
#include "db/save_restore.h"
#include "db/sql.h"
#include "db/sql_console.h"
#include "global/messages.h"

namespace {

const QString kBeforeChangingDatabase = QStringLiteral("de changer de base de données.");
const QString kBeforeRestoring = QStringLiteral("de restaurer la base de données.");

void openConnection(TfrmVente_Caisse &screen, CounterServices &s)
{
    // a refusal before the dialog: nothing typed for nothing
    if (screen.ticketModel().rowCount() > 0 || screen.heldTickets().count() > 0) {
        // The step given here always fails, so no database change can happen, and the dialog is
        // not opened.
        screen.startNewSession(kBeforeChangingDatabase, [] { return false; });
        return;
    }
    TfrmVente_Caisse::NewSession outcome = TfrmVente_Caisse::NewSession::Unchanged;
    // The switcher runs from inside the dialog, so it reaches the dialog through this pointer,
    // which is set once `dlg` exists; the null check covers any call made before that.
    TfrmConnect *dialog = nullptr;
    auto switcher = [&](const DbConnectionValues &values, const ConnectTarget &target) {
        outcome = screen.startNewSession(kBeforeChangingDatabase, [&] {
            QString reason;
            if (!s.dm.SwitchDatabase(values, &reason)) {
                ShowMessageWindow(QStringLiteral("Connexion à la base de données impossible :\r") + values.path +
                                      u'\r' + reason,
                                  mkError, mbOKOnly);
                return false;
            }
            MoveLocation(s, target, values.protocol);
            return true;
        });
        // When the session ended instead of changing, the dialog is rejected so that it closes
        // too; only Changed counts as a successful switch.
        if (outcome == TfrmVente_Caisse::NewSession::Ended && dialog)
            dialog->reject();
        return outcome == TfrmVente_Caisse::NewSession::Changed;
    };
    TfrmConnect dlg(s.dm.connectionValues(), s.location.workDir, s.ini, s.settings.fbGeneration, s.workingYear,
                    s.identity.userId, s.settings.tactile, switcher, &screen);
    dialog = &dlg;
    dlg.exec();
}

void openSaveRestore(TfrmVente_Caisse &screen, CounterServices &s, TfrmSaveRestore::Role role)
{
    // Adapts the restore's swap to startNewSession: `swapped` keeps the swap's result and stays
    // false if startNewSession never runs the step.
    auto newSession = [&screen](const std::function<bool()> &swap) {
        bool swapped = false;
        screen.startNewSession(kBeforeRestoring, [&] { return swapped = swap(); });
        return swapped;
    };
    TfrmSaveRestore dlg(s.dm, role, s.workingYear, s.clock.today(), newSession, kDefaultGbak, &screen);
    dlg.exec();
}

} // namespace

void MoveLocation(CounterServices &s, const ConnectTarget &target, const QString &protocol)
{
    s.location.path = target.path;
    s.location.workDir = target.workDir;
    s.location.serverAddress = target.serverAddress;
    s.location.networked = !target.serverAddress.isEmpty();
    s.location.protocol = protocol;
    // The working year follows the target chosen in the dialog, so later windows read that year's
    // database.
    s.workingYear = target.year;
    s.settings.dbWorkDir = target.workDir;
    s.settings.dbPath = target.path;
    // The settings store "1" for a server and "0" for this computer.
    s.settings.server = s.location.networked ? QStringLiteral("1") : QStringLiteral("0");
    // the address is remembered for a server, cleared for this computer
    s.settings.ipAdr = target.serverAddress;
}

void WireDatabaseTools(TfrmVente_Caisse &screen, CounterServices &s)
{
    screen.setMenuHandler(QStringLiteral("mnConnection"), [&screen, &s] { openConnection(screen, s); });
    screen.setMenuHandler(QStringLiteral("mnSave"),
                          [&screen, &s] { openSaveRestore(screen, s, TfrmSaveRestore::Role::Save); });
    screen.setMenuHandler(QStringLiteral("mnRestaure"),
                          [&screen, &s] { openSaveRestore(screen, s, TfrmSaveRestore::Role::Restore); });
    screen.setMenuHandler(QStringLiteral("mnSQL"), [&screen, &s] {
        // The console opens only when SqlConsoleAllowed accepts the identity and the supervisor
        // hash; otherwise a warning is shown and nothing opens.
        if (!SqlConsoleAllowed(s.identity, s.settings.supervisorHash)) {
            ShowMessageWindow(kSqlConsoleRefused, mkWarning, mbOKOnly);
            return;
        }
        TfrmSql dlg(s.dm, s.folders.program, &screen);
        dlg.exec();
    });
}

void SetStartupConnectionDialog(CounterServices &s)
{
    // At start-up there is no session to end, so the values are set and connected directly. The
    // dialog counts as a success only when it was accepted and the data module ends up connected.
    s.dm.connectionDialog = [&s] {
        auto switcher = [&s](const DbConnectionValues &values, const ConnectTarget &target) {
            s.dm.setConnectionValues(values);
            if (!s.dm.ConnectDatabase())
                return false;
            MoveLocation(s, target, values.protocol);
            return true;
        };
        TfrmConnect dlg(s.dm.connectionValues(), s.location.workDir, s.ini, s.settings.fbGeneration, s.workingYear,
                        s.identity.userId, s.settings.tactile, switcher);
        return dlg.exec() == QDialog::Accepted && s.dm.isConnected();
    };
}
