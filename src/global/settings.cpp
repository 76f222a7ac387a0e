/*
 * Reads the PARAM, INFORMATIONS and SEC keys of an IniFile into TiloSettings, and the RCLOCK keys
 * into RClockSettings. TiloSettings writes its PARAM keys back in two subsets: the keys the sales
 * screen records at close, and the keys the parameters dialog edits. Each read falls back to the
 * field's default when the key is absent. Several numeric keys are clamped so later code can
 * switch on them without checking. Neither save method calls save() on the IniFile.
 */
#include "global/settings.h"

namespace {
// Short alias for the PARAM section name, used by the keys below.
const QString P = kParamSection;

// Bounds v to [lo, hi]: with 1 and 4, a stored 7 becomes 4 and a stored 0 becomes 1. Expects lo <=
// hi.
int clampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace

void TiloSettings::load(const IniFile &ini)
{
    // value() is used instead of readString so an absent key (empty optional) can be told apart
    // from a key that is present but blank.
    const auto caisse = ini.value(P, QStringLiteral("ID_CAISSE"));
    idCaisse = caisse ? caisse->trimmed() : QStringLiteral("C01");
    // A present key is trimmed, so a value of only spaces gives an empty code and sets the flag.
    // An absent key keeps C01 and never sets it.
    idCaisseBlank = caisse && idCaisse.isEmpty();
    idPort = ini.readString(P, QStringLiteral("ID_PORT"), QStringLiteral("01")).trimmed();
    prefCodeB = ini.readString(P, QStringLiteral("PREF_CODE_B"));
    // Quantity decimals stay within 1..4, so a stored 0 reads as 1 and a stored 6 as 4.
    nbDecQte = clampInt(ini.readInteger(P, QStringLiteral("NB_DEC_QTE"), 4), 1, 4);
    maxAttente = ini.readInteger(P, QStringLiteral("MAX_ATTENTE"), 10);
    duree = ini.readInteger(P, QStringLiteral("DUREE"), 2);
    tempsAppui = ini.readInteger(P, QStringLiteral("TEMPS_APPUI"), 500);
    // printTicket and typeTicket are kept within their three choices 0..2. A value outside that
    // range lands on the nearest end, not on the default.
    printTicket = clampInt(ini.readInteger(P, QStringLiteral("PRINT_TICKET"), 0), 0, 2);
    typeTicket = clampInt(ini.readInteger(P, QStringLiteral("TYPE_TICKET"), 0), 0, 2);
    tiloDrawer = ini.readInteger(P, QStringLiteral("TILO_DRAWER"), 2);
    totalRelief = ini.readBool(P, QStringLiteral("TOTAL_RELIEF"), false);
    printPu = ini.readBool(P, QStringLiteral("PRINT_PU"), true);
    printDesig = ini.readBool(P, QStringLiteral("PRINT_DESIG"), true);
    printPv = ini.readBool(P, QStringLiteral("PRINT_PV"), false);
    lineReturn = ini.readBool(P, QStringLiteral("LINE_RETURN"), false);
    catPrix = ini.readInteger(P, QStringLiteral("CAT_PRIX"), 0);
    tactile = ini.readBool(P, QStringLiteral("TACTILE"), false);
    etiqWidth = ini.readMoney(P, QStringLiteral("ETIQ_WIDTH"), Money::fromUnits(40));
    etiqHeight = ini.readMoney(P, QStringLiteral("ETIQ_HEIGTH"), Money::fromUnits(20));
    langue = ini.readInteger(P, QStringLiteral("LANGUE"), 0);
    hideTaskBar = ini.readBool(P, QStringLiteral("HIDE_TASK_BAR"), false);
    hideTaskButton = ini.readBool(P, QStringLiteral("HIDE_TASK_BUTTON"), false);
    printToScreen = ini.readBool(P, QStringLiteral("PRINT_TO_SCREEN"), false);
    gridColor = ini.readInteger(P, QStringLiteral("GRID_COLOR"), 14876405);
    selectColor = ini.readInteger(P, QStringLiteral("SELECT_COLOR"), 2197237);
    dbWorkDir = ini.readString(P, QStringLiteral("DB_WORKDIR"));
    dbPath = ini.readString(P, QStringLiteral("DB_PATH"));
    server = ini.readString(P, QStringLiteral("SERVER"), QStringLiteral("0"));
    ipAdr = ini.readString(P, QStringLiteral("IP_ADR"));
    userId = ini.readString(P, QStringLiteral("USER_ID"));
    artboxHeight = ini.readInteger(P, QStringLiteral("ARTBOX_HEIGHT"), 150);
    imageWidth = ini.readInteger(P, QStringLiteral("IMAGE_WIDTH"), 74);
    imageHeight = ini.readInteger(P, QStringLiteral("IMAGE_HEIGHT"), 54);
    faSearch = ini.readString(P, QStringLiteral("FA_SEARCH"));
    faBegin = ini.readBool(P, QStringLiteral("FA_BEGIN"), false);
    faHaving = ini.readBool(P, QStringLiteral("FA_HAVING"), true);
    faEnding = ini.readBool(P, QStringLiteral("FA_ENDING"), false);
    // Only the exact text 2.0, after trimming, keeps the older generation. Anything else,
    // including an empty or unknown value, is forced to 2.5.
    fbGeneration = ini.readString(P, QStringLiteral("FB_VERSION"), QStringLiteral("2.5")).trimmed();
    if (fbGeneration != QStringLiteral("2.0"))
        fbGeneration = QStringLiteral("2.5");
    dbUser = ini.readString(P, QStringLiteral("DB_USER"), QStringLiteral("SYSDBA"));
    dbPassword = ini.readString(P, QStringLiteral("DB_PASSWORD"), QStringLiteral("plumtrees"));
    supervisorHash = ini.readString(P, QStringLiteral("SUPERVISOR_HASH")).trimmed();
    oskProgram = ini.readString(P, QStringLiteral("OSK"), QStringLiteral("osk")).trimmed();
    // ZOOM and ID_VENDOR come from their own sections, not PARAM. The vendor is -1 when SEC has no
    // such key.
    zoom = ini.readInteger(QStringLiteral("INFORMATIONS"), QStringLiteral("ZOOM"), 3);
    secIdVendor = ini.readInteger(QStringLiteral("SEC"), QStringLiteral("ID_VENDOR"), -1);
}

// DB_PATH, SRVR and DB_NAME come from the caller's values in use, not from this object. SRVR is a
// different key from the SERVER that load reads, and load never reads DB_NAME.
void TiloSettings::saveAtClose(IniFile &ini, const QString &dbPathInUse, const QString &srvrAtStart,
                               const QString &dbNameInUse) const
{
    ini.writeString(P, QStringLiteral("DB_WORKDIR"), dbWorkDir);
    ini.writeString(P, QStringLiteral("DB_PATH"), dbPathInUse);
    ini.writeString(P, QStringLiteral("SRVR"), srvrAtStart);
    ini.writeString(P, QStringLiteral("IP_ADR"), ipAdr);
    ini.writeString(P, QStringLiteral("DB_NAME"), dbNameInUse);
    ini.writeString(P, QStringLiteral("USER_ID"), userId);
    ini.writeInteger(P, QStringLiteral("ARTBOX_HEIGHT"), artboxHeight);
    ini.writeInteger(P, QStringLiteral("IMAGE_WIDTH"), imageWidth);
    ini.writeInteger(P, QStringLiteral("IMAGE_HEIGHT"), imageHeight);
}

// idCaisse is written as held, so a blank till code read at load is written back blank.
// TILO_DRAWER, the database keys, the FA_ keys and the installation keys are not written here.
void TiloSettings::saveParameters(IniFile &ini) const
{
    ini.writeString(P, QStringLiteral("ID_CAISSE"), idCaisse);
    ini.writeString(P, QStringLiteral("ID_PORT"), idPort);
    ini.writeString(P, QStringLiteral("PREF_CODE_B"), prefCodeB);
    ini.writeInteger(P, QStringLiteral("NB_DEC_QTE"), nbDecQte);
    ini.writeInteger(P, QStringLiteral("MAX_ATTENTE"), maxAttente);
    ini.writeInteger(P, QStringLiteral("DUREE"), duree);
    ini.writeInteger(P, QStringLiteral("TEMPS_APPUI"), tempsAppui);
    ini.writeInteger(P, QStringLiteral("PRINT_TICKET"), printTicket);
    ini.writeInteger(P, QStringLiteral("TYPE_TICKET"), typeTicket);
    ini.writeBool(P, QStringLiteral("TOTAL_RELIEF"), totalRelief);
    ini.writeBool(P, QStringLiteral("PRINT_PU"), printPu);
    ini.writeBool(P, QStringLiteral("PRINT_DESIG"), printDesig);
    ini.writeBool(P, QStringLiteral("PRINT_PV"), printPv);
    ini.writeBool(P, QStringLiteral("LINE_RETURN"), lineReturn);
    ini.writeInteger(P, QStringLiteral("CAT_PRIX"), catPrix);
    ini.writeBool(P, QStringLiteral("TACTILE"), tactile);
    ini.writeMoney(P, QStringLiteral("ETIQ_WIDTH"), etiqWidth);
    ini.writeMoney(P, QStringLiteral("ETIQ_HEIGTH"), etiqHeight);
    ini.writeInteger(P, QStringLiteral("LANGUE"), langue);
    ini.writeBool(P, QStringLiteral("HIDE_TASK_BAR"), hideTaskBar);
    ini.writeBool(P, QStringLiteral("HIDE_TASK_BUTTON"), hideTaskButton);
    ini.writeBool(P, QStringLiteral("PRINT_TO_SCREEN"), printToScreen);
    ini.writeInteger(P, QStringLiteral("GRID_COLOR"), gridColor);
    ini.writeInteger(P, QStringLiteral("SELECT_COLOR"), selectColor);
}

void RClockSettings::load(const IniFile &ini)
{
    const QString S = QStringLiteral("RCLOCK");
    *this = RClockSettings{};
    size = ini.readInteger(S, QStringLiteral("SIZE"), 129);
    // Sizes outside 16..4096 revert to 129 rather than being clamped to the nearest bound.
    if (size < 16 || size > 4096)
        size = 129; // a corrupt size would make the clock unusable
    // Keys run from COULEUR01 to COULEUR16, with the index zero-padded to two digits. A missing
    // key keeps that slot's default colour.
    for (int i = 0; i < 16; ++i) {
        const QString key = QStringLiteral("COULEUR%1").arg(i + 1, 2, 10, QChar(u'0'));
        bool ok = false;
        const auto v = ini.value(S, key);
        if (!v)
            continue;
        // The value is parsed as 64-bit so both signed and unsigned 32-bit forms are accepted: -1
        // and 4294967295 both store 4294967295. Non-numeric or out-of-range text leaves the
        // default.
        const qlonglong c = v->trimmed().toLongLong(&ok);
        if (ok && c >= -2147483648LL && c <= 4294967295LL)
            colours[i] = static_cast<quint32>(c);
    }
    // fond is kept to 0..1, date to 0..3 and son to 0..2. Out-of-range values clamp to the nearest
    // end instead of reverting to the default.
    fond = clampInt(ini.readInteger(S, QStringLiteral("FOND"), 0), 0, 1);
    bitmap = ini.readString(S, QStringLiteral("BITMAP"));
    date = clampInt(ini.readInteger(S, QStringLiteral("DATE"), 1), 0, 3);
    posX = ini.readInteger(S, QStringLiteral("POSX"), 0);
    posY = ini.readInteger(S, QStringLiteral("POSY"), 0);
    rayon = ini.readInteger(S, QStringLiteral("RAYON"), 8);
    wav = ini.readString(S, QStringLiteral("WAV"));
    son = clampInt(ini.readInteger(S, QStringLiteral("SON"), 1), 0, 2);
}
