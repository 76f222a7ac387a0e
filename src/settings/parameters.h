#pragma once
// The rules of the parameters window (TfrmParams), without widgets: what the
// window shows for the settings in force, the checks of what was typed, in
// their order, and the writing of TILO.INI that must succeed before anything
// of it is applied.

#include "global/messages.h"
#include "global/settings.h"

#include <QString>

// What the window holds: texts as typed, lists as their index.
struct ParametersForm {
    QString codeCaisse;  // edCodeCaisse
    QString idPort;      // kept as read
    QString nbDecQte;    // edNbDecQte
    int langue = 0;      // cmbLangue: 0 "ANGLAIS", 1 "FRANCAIS"
    int printTicket = 0; // cmbPrintTicket
    int typeTicket = 0;  // cmbTypeTicket
    int catPrix = 0;     // cmbCat: 0 the empty item, -1 nothing chosen
    QString prefCodeB;   // edPrefCodeB
    qint64 gridColor = 0;
    qint64 selectColor = 0;
    int duree = 5;        // edDuree, 1 to 20
    int tempsAppui = 500; // edTpsAppui, 200 to 2000
    bool tactile = false;
    bool totalRelief = false;
    bool printToScreen = false;
    QString etiqWidth;  // edEtiqWidth
    QString etiqHeight; // edEtiqHeight
    bool printPu = true;
    bool printDesig = true;
    bool printPv = false;
    bool lineReturn = false;
    bool hideTaskBar = false;
    bool hideTaskButton = false;
};

inline constexpr int kMaxCodeCaisse = 4;
inline constexpr int kMaxPrefCodeB = 4;
inline constexpr int kMinDuree = 1, kMaxDuree = 20;
inline constexpr int kMinTempsAppui = 200, kMaxTempsAppui = 2000;
// What the window shows for a key the file does not hold.
inline constexpr int kShownDuree = 5;
inline constexpr qint64 kShownSelectColor = 16772818;

// The settings in force as the window shows them: the window's own defaults
// where `ini` lacks the key (DUREE, SELECT_COLOR).
ParametersForm ParametersShown(const TiloSettings &settings, const IniFile &ini);

struct ParametersCheck {
    QString message; // empty: accepted
    MsgKind kind = mkInformation;
    QString focus;         // objectName of the field to correct
    TiloSettings settings; // accepted: the new settings
    bool accepted() const { return message.isEmpty(); }
};

// Checks the form in the window's order; accepted, `settings` is `current`
// with every edited key replaced (the till code trimmed, no price category
// chosen giving the empty one).
ParametersCheck CheckParameters(const ParametersForm &form, const TiloSettings &current);

inline const QString kParamsNotSaved = QStringLiteral("Les paramètres n'ont pas été enregistrés : ");

// The live settings and TILO.INI of the program. The accepted settings are
// written into a copy of the file; only once it is written do the copy and the
// new settings replace the live ones, since the live file is written again by
// every window placement and at close.
class ParametersStore {
public:
    ParametersStore(TiloSettings &live, IniFile &ini) : live_(live), ini_(ini) {}

    // False, with the reason, when the file could not be written: nothing
    // live changed.
    bool save(const TiloSettings &next, QString *error);

    const TiloSettings &live() const { return live_; }
    const IniFile &ini() const { return ini_; }

private:
    TiloSettings &live_;
    IniFile &ini_;
};
