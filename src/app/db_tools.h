#pragma once
// The database tools on the sales screen: "Connexion", "Sauvegarder",
// "Restaurer" and "SQL", and the connection dialog the data module opens when
// the connection at start-up fails.

#include <QString>

class TfrmVente_Caisse;
struct CounterServices;

// `services` must outlive the screen's menu.
void WireDatabaseTools(TfrmVente_Caisse &screen, CounterServices &services);

// TfrmConnect as the data module's fallback when it cannot connect.
void SetStartupConnectionDialog(CounterServices &services);

// What the database's location becomes once the data module uses `path`:
// the next start opens it (written at close).
struct ConnectTarget;
void MoveLocation(CounterServices &services, const ConnectTarget &target, const QString &protocol);
