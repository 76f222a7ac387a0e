/*
 * Moves application parameters between the settings, the parameters form and the ini file.
 * ParametersShown fills the form from the current settings, showing fixed defaults for the
 * selection colour and the duration when the ini file lacks those keys. CheckParameters stops at
 * the first bad entry with a message and the object name of the editor to focus. Otherwise it
 * returns the current settings updated with the form's values, clamped to their ranges.
 * ParametersStore::save writes a copy of the ini file and adopts it, with the new settings, only
 * once writing succeeds.
 */
#include "settings/parameters.h"

#include <optional>

namespace {

// A whole number as typed (spaces around it allowed), or nothing.
std::optional<int> wholeNumber(const QString &text)
{
    // Example: " 3 " gives 3, while "3.5" or an empty text gives nothing.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

ParametersCheck refuse(const QString &message, const QString &focus, MsgKind kind = mkWarning)
{
    // A refusal carries only the message, kind and focus; its settings stay default-constructed.
    ParametersCheck r;
    r.message = message;
    r.kind = kind;
    r.focus = focus;
    return r;
}

} // namespace

ParametersForm ParametersShown(const TiloSettings &s, const IniFile &ini)
{
    ParametersForm f;
    f.codeCaisse = s.idCaisse;
    f.idPort = s.idPort;
    f.nbDecQte = QString::number(s.nbDecQte);
    // Any non-zero language is shown as 1.
    f.langue = s.langue != 0 ? 1 : 0;
    f.printTicket = s.printTicket;
    f.typeTicket = s.typeTicket;
    f.catPrix = qBound(0, s.catPrix, 4);
    f.prefCodeB = s.prefCodeB;
    f.gridColor = s.gridColor;
    // Without the key in the ini file, the form shows the fixed default instead of the value held
    // in the settings.
    f.selectColor = ini.contains(kParamSection, QStringLiteral("SELECT_COLOR")) ? s.selectColor : kShownSelectColor;
    f.duree = ini.contains(kParamSection, QStringLiteral("DUREE")) ? s.duree : kShownDuree;
    f.tempsAppui = s.tempsAppui;
    f.tactile = s.tactile;
    f.totalRelief = s.totalRelief;
    f.printToScreen = s.printToScreen;
    f.etiqWidth = s.etiqWidth.toShortString();
    f.etiqHeight = s.etiqHeight.toShortString();
    f.printPu = s.printPu;
    f.printDesig = s.printDesig;
    f.printPv = s.printPv;
    f.lineReturn = s.lineReturn;
    f.hideTaskBar = s.hideTaskBar;
    f.hideTaskButton = s.hideTaskButton;
    return f;
}

ParametersCheck CheckParameters(const ParametersForm &f, const TiloSettings &current)
{
    // The code is trimmed and cut to kMaxCodeCaisse before the emptiness test, so a text of blanks
    // only counts as missing.
    const QString code = f.codeCaisse.trimmed().left(kMaxCodeCaisse);
    if (code.isEmpty())
        return refuse(QStringLiteral("Le Code caisse est manquant !"), QStringLiteral("edCodeCaisse"), mkInformation);
    const auto decimals = wholeNumber(f.nbDecQte);
    if (!decimals)
        return refuse(QStringLiteral("Le nombre de décimales doit être un nombre entier !"),
                      QStringLiteral("edNbDecQte"));
    // quantities carry four decimals at most, and a till that counts whole
    // units only still shows one
    if (*decimals < 1 || *decimals > 4)
        return refuse(QStringLiteral("Le nombre de décimales doit être compris entre 1 et 4 !"),
                      QStringLiteral("edNbDecQte"));
    // The two colours must differ as the form holds them.
    if (f.gridColor == f.selectColor)
        return refuse(QStringLiteral("Les couleurs d'arrière plan et du seléctionné doivent être différentes !"),
                      QStringLiteral("cmbGridColor"));
    // Label sizes must be positive whole numbers; "0", "-5" or "4.5" are refused.
    const auto width = wholeNumber(f.etiqWidth);
    if (!width || *width <= 0)
        return refuse(QStringLiteral("La longueur de l'étiquette est incorrecte !"), QStringLiteral("edEtiqWidth"));
    const auto height = wholeNumber(f.etiqHeight);
    if (!height || *height <= 0)
        return refuse(QStringLiteral("La hauteur de l'étiquette est incorrecte !"), QStringLiteral("edEtiqHeight"));

    // The result starts as a copy of current, so any setting the form does not carry keeps its
    // value.
    ParametersCheck r;
    TiloSettings &s = r.settings;
    s = current;
    s.idCaisse = code;
    s.idCaisseBlank = false;
    s.idPort = f.idPort.trimmed();
    s.prefCodeB = f.prefCodeB.trimmed().left(kMaxPrefCodeB);
    s.nbDecQte = *decimals;
    s.langue = f.langue != 0 ? 1 : 0;
    // Out-of-range choices are clamped rather than refused: for example, a ticket type of 5
    // becomes 2, and a price category of -1 becomes 0.
    s.printTicket = qBound(0, f.printTicket, 2);
    s.typeTicket = qBound(0, f.typeTicket, 2);
    s.catPrix = f.catPrix < 0 ? 0 : qBound(0, f.catPrix, 4);
    s.gridColor = int(f.gridColor);
    s.selectColor = int(f.selectColor);
    s.duree = qBound(kMinDuree, f.duree, kMaxDuree);
    s.tempsAppui = qBound(kMinTempsAppui, f.tempsAppui, kMaxTempsAppui);
    s.tactile = f.tactile;
    s.totalRelief = f.totalRelief;
    s.printToScreen = f.printToScreen;
    s.etiqWidth = Money::fromUnits(*width);
    s.etiqHeight = Money::fromUnits(*height);
    s.printPu = f.printPu;
    s.printDesig = f.printDesig;
    s.printPv = f.printPv;
    s.lineReturn = f.lineReturn;
    s.hideTaskBar = f.hideTaskBar;
    s.hideTaskButton = f.hideTaskButton;
    return r;
}

bool ParametersStore::save(const TiloSettings &next, QString *error)
{
    // Writing goes to a copy, so if saving fails, ini_ and live_ keep their previous contents.
    IniFile copy = ini_;
    next.saveParameters(copy);
    if (!copy.save(error))
        return false;
    ini_ = std::move(copy);
    live_ = next;
    return true;
}
