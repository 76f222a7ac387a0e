#pragma once
// The per-installation settings of TILO.INI and RCLOCK.INI, held in memory for
// the life of the program.

#include "global/ini_file.h"
#include "global/money.h"

#include <QString>
#include <array>

inline const QString kParamSection = QStringLiteral("PARAM");

struct TiloSettings {
    // section PARAM
    QString idCaisse = QStringLiteral("C01");
    bool idCaisseBlank = false; // key present with a blank value: ask for a till code
    QString idPort = QStringLiteral("01");
    QString prefCodeB;
    int nbDecQte = 4;
    int maxAttente = 10;
    int duree = 2;
    int tempsAppui = 500;
    int printTicket = 0; // 0 always, 1 on demand, 2 never
    int typeTicket = 0;  // 0 80 mm model 1, 1 80 mm model 2, 2 58 mm
    int tiloDrawer = 2;
    bool totalRelief = false;
    bool printPu = true;
    bool printDesig = true;
    bool printPv = false;
    bool lineReturn = false;
    int catPrix = 0;
    bool tactile = false;
    Money etiqWidth = Money::fromUnits(40);
    Money etiqHeight = Money::fromUnits(20);
    int langue = 0;
    bool hideTaskBar = false;
    bool hideTaskButton = false;
    bool printToScreen = false;
    int gridColor = 14876405;
    int selectColor = 2197237;
    QString dbWorkDir;
    QString dbPath;
    QString server = QStringLiteral("0"); // "0" local, "1" networked (read as text)
    QString ipAdr;
    QString userId;
    int artboxHeight = 150;
    int imageWidth = 74;
    int imageHeight = 54;
    QString faSearch;
    bool faBegin = false;
    bool faHaving = true;
    bool faEnding = false;
    // Installation choices of this port (see README).
    QString fbGeneration = QStringLiteral("2.5"); // FB_VERSION: "2.5" or "2.0"
    QString dbUser = QStringLiteral("SYSDBA");    // DB_USER
    QString dbPassword = QStringLiteral("plumtrees"); // DB_PASSWORD
    QString supervisorHash;                        // SUPERVISOR_HASH: "salt$sha256hex"
    QString oskProgram = QStringLiteral("osk");    // OSK: on-screen keyboard in the program folder
    // section INFORMATIONS
    int zoom = 3;
    // section SEC
    int secIdVendor = -1;

    bool networked() const { return server.trimmed() == QStringLiteral("1"); }

    void load(const IniFile &ini);
    // The nine keys the sales screen writes at close.
    void saveAtClose(IniFile &ini, const QString &dbPathInUse, const QString &srvrAtStart,
                     const QString &dbNameInUse) const;
    // Every key the parameters dialog edits.
    void saveParameters(IniFile &ini) const;
};

struct RClockSettings {
    int size = 129;
    std::array<quint32, 16> colours = {8421504, 0, 16777215, 16318463, 8421504, 0, 255, 4278190080u,
                                       255, 8421504, 0, 12632256, 0, 12632256, 65535, 0};
    int fond = 0;
    QString bitmap;
    int date = 1;
    int posX = 0, posY = 0, rayon = 8;
    QString wav;
    int son = 1;

    void load(const IniFile &ini);
};
