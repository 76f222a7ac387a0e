/*
 * Checks how TiloSettings and RClockSettings read an IniFile, and how IniFile parses text, keeps
 * content it does not know and writes it back. Each test builds an IniFile from a file in a
 * temporary folder, from text given to parse(), or from nothing, then loads the settings and
 * compares their fields with defaults or parsed values. Saved output is read back through a second
 * IniFile or as raw bytes. One test runs load, then an edit made outside the program, then save,
 * and expects the file's newer keys to survive next to the ones the program wrote.
 */
#include "global/ini_file.h"
#include "global/settings.h"

#include "fixtures/temp_dir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// Replaces the whole file with raw bytes. A failing ASSERT_TRUE here returns from this helper
// only, not from the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Returns an empty array when the file cannot be opened, so the contains() checks that follow fail
// instead of reading nothing.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(Settings, MissingFileGivesEveryDefault)
{
    TestDir d;
    // The fresh temporary folder has no TILO.INI, so load() finds nothing and every field below
    // must come out at its default.
    IniFile ini(d.file(QStringLiteral("TILO.INI")));
    ini.load();
    TiloSettings s;
    s.load(ini);
    EXPECT_EQ(s.idCaisse, QStringLiteral("C01"));
    EXPECT_FALSE(s.idCaisseBlank);
    EXPECT_EQ(s.idPort, QStringLiteral("01"));
    EXPECT_EQ(s.nbDecQte, 4);
    EXPECT_EQ(s.maxAttente, 10);
    EXPECT_EQ(s.duree, 2);
    EXPECT_EQ(s.tempsAppui, 500);
    EXPECT_EQ(s.printTicket, 0);
    EXPECT_EQ(s.typeTicket, 0);
    EXPECT_EQ(s.tiloDrawer, 2);
    EXPECT_TRUE(s.printPu);
    EXPECT_TRUE(s.printDesig);
    EXPECT_FALSE(s.printPv);
    // The label sizes are Money values, so their defaults are compared as whole units.
    EXPECT_EQ(s.etiqWidth, Money::fromUnits(40));
    EXPECT_EQ(s.etiqHeight, Money::fromUnits(20));
    EXPECT_EQ(s.gridColor, 14876405);
    EXPECT_EQ(s.selectColor, 2197237);
    EXPECT_EQ(s.artboxHeight, 150);
    EXPECT_EQ(s.imageWidth, 74);
    EXPECT_EQ(s.imageHeight, 54);
    EXPECT_TRUE(s.faHaving);
    EXPECT_EQ(s.zoom, 3);
    EXPECT_EQ(s.secIdVendor, -1);
    // There is no SERVER key here. The next test shows that SERVER=1 makes networked() true.
    EXPECT_FALSE(s.networked());

    // at close the file is created with the nine keys of the sales screen
    s.saveAtClose(ini, QStringLiteral("/p/D01_MARVEK_2026.FDB"), QStringLiteral("0"), QStringLiteral("D01_MARVEK_2026.FDB"));
    // save() must create the file even though load() found none. A separate IniFile rereads it
    // from disk.
    ASSERT_TRUE(ini.save());
    IniFile back(ini.path());
    back.load();
    // Each key is streamed into the failure message, so a missing key is named in the report.
    for (const char *key : {"DB_WORKDIR", "DB_PATH", "SRVR", "IP_ADR", "DB_NAME", "USER_ID", "ARTBOX_HEIGHT",
                            "IMAGE_WIDTH", "IMAGE_HEIGHT"})
        EXPECT_TRUE(back.contains(QStringLiteral("PARAM"), QString::fromUtf8(key))) << key;
}

TEST(Settings, ValuesCaseAndBadNumbers)
{
    IniFile ini;
    // The section and key names are in lower or mixed case, and the id_caisse value has spaces
    // around it. The expected results show that lookup ignores case and that values are trimmed.
    ini.parse(QStringLiteral("[param]\r\nid_caisse =  C07 \r\nNB_DEC_QTE=abc\r\nDUREE=7\r\nTOTAL_RELIEF=1\r\n"
                             "PRINT_PU=0\r\nETIQ_WIDTH=52.5\r\nETIQ_HEIGTH=x\r\nSERVER=1\r\nPRINT_TICKET=9\r\n"
                             "[Informations]\r\nzoom=5\r\n"));
    TiloSettings s;
    s.load(ini);
    EXPECT_EQ(s.idCaisse, QStringLiteral("C07"));
    EXPECT_EQ(s.nbDecQte, 4);   // not a number: default
    EXPECT_EQ(s.duree, 7);
    EXPECT_TRUE(s.totalRelief);
    EXPECT_FALSE(s.printPu);
    // The fraction is kept: 52.5 read from the file equals Money::parse of the same text.
    EXPECT_EQ(s.etiqWidth, *Money::parse(u"52.5"));
    // With ETIQ_HEIGTH=x in the file, etiqHeight stays at its default of 20 units.
    EXPECT_EQ(s.etiqHeight, Money::fromUnits(20));
    EXPECT_TRUE(s.networked());
    // A PRINT_TICKET of 9 is expected to come back as 2.
    EXPECT_EQ(s.printTicket, 2);
    EXPECT_EQ(s.zoom, 5);

    // The same object is reloaded from a file where ID_CAISSE is present but empty. idCaisseBlank
    // must then be true, unlike the first test, where the key is missing and the flag is false.
    IniFile blank;
    blank.parse(QStringLiteral("[PARAM]\nID_CAISSE=\n"));
    s.load(blank);
    EXPECT_TRUE(s.idCaisseBlank);
}

TEST(Settings, UnknownContentIsKeptAndWritingIsAtomic)
{
    TestDir d;
    const QString path = d.file(QStringLiteral("TILO.INI"));
    // A comment line, an unknown key, a blank line and an unknown section: each must still be in
    // the file after the save.
    const QByteArray before = "; note\r\n[PARAM]\r\nID_CAISSE=C02\r\nCUSTOM=keep me\r\n\r\n[OTHER]\r\nX=1\r\n";
    writeFile(path, before);
    IniFile ini(path);
    ini.load();
    // The section is named in lower case. Because the saved text must hold "[PARAM]" exactly once,
    // the key has to join the existing section rather than open a new one.
    ini.writeBool(QStringLiteral("param"), QStringLiteral("Tactile"), true);
    // FRMREGLEMENT is not in the file yet, so it has to be added as a new section.
    ini.writeString(QStringLiteral("FRMREGLEMENT"), QStringLiteral("SF_TOP"), QStringLiteral("10"));
    // a reader that opened the file before the save (another till reading its settings)
    QFile reader(path);
    // This handle is opened before the save but read only after it.
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    ASSERT_TRUE(ini.save());
    const QByteArray text = readFile(path);
    EXPECT_TRUE(text.contains("; note"));
    EXPECT_TRUE(text.contains("CUSTOM=keep me"));
    EXPECT_TRUE(text.contains("[OTHER]\r\nX=1"));
    EXPECT_TRUE(text.contains("Tactile=1"));
    EXPECT_TRUE(text.contains("[FRMREGLEMENT]\r\nSF_TOP=10"));
    EXPECT_EQ(text.count("[PARAM]"), 1);
    // the new file replaced the old one whole: written in place, the reader
    // would see the new bytes, or a mixture of both
    EXPECT_EQ(reader.readAll(), before);

    // a target folder that does not exist: save fails cleanly
    IniFile broken(d.file(QStringLiteral("missing/dir/TILO.INI")));
    // The folder for this path does not exist.
    broken.writeString(QStringLiteral("PARAM"), QStringLiteral("A"), QStringLiteral("1"));
    QString err;
    // save() takes an optional error string. On failure it returns false and must fill in a
    // message.
    EXPECT_FALSE(broken.save(&err));
    EXPECT_FALSE(err.isEmpty());
}

// An administrator edits TILO.INI while the till runs: saving the keys of the
// close (or a window's placement) must not put back what the till read at
// start-up.
TEST(Settings, SavingKeepsKeysChangedMeanwhile)
{
    TestDir d;
    const QString path = d.file(QStringLiteral("TILO.INI"));
    writeFile(path, "[PARAM]\r\nDB_PASSWORD=old\r\nUSER_ID=SAMIA\r\nOBSOLETE=1\r\nTACTILE=0\r\n");
    IniFile ini(path);
    ini.load();
    TiloSettings s;
    s.load(ini);
    EXPECT_EQ(s.dbPassword, QStringLiteral("old"));

    // The file is rewritten behind the loaded IniFile's back. The password changes,
    // SUPERVISOR_HASH and a [SEC] section appear, and TACTILE turns to 1.
    writeFile(path, "[PARAM]\r\nDB_PASSWORD=new\r\nSUPERVISOR_HASH=ab$cd\r\nUSER_ID=SAMIA\r\nOBSOLETE=1\r\n"
                    "TACTILE=1\r\n[SEC]\r\nID_VENDOR=4\r\n");
    // USER_ID is the only field changed in memory. Its value written at close must win over the
    // file's.
    s.userId = QStringLiteral("KARIM");
    s.saveAtClose(ini, QStringLiteral("/p/X.FDB"), QStringLiteral("0"), QStringLiteral("X.FDB"));
    ini.eraseKey(QStringLiteral("PARAM"), QStringLiteral("OBSOLETE"));
    // After the save, keys the object did not write must keep the file's current values. The keys
    // written by saveAtClose, and the erased OBSOLETE, must follow the object.
    ASSERT_TRUE(ini.save());

    IniFile back(path);
    back.load();
    const QString P = QStringLiteral("PARAM");
    EXPECT_EQ(back.readString(P, QStringLiteral("DB_PASSWORD")), QStringLiteral("new"));
    EXPECT_EQ(back.readString(P, QStringLiteral("SUPERVISOR_HASH")), QStringLiteral("ab$cd"));
    EXPECT_EQ(back.readString(P, QStringLiteral("TACTILE")), QStringLiteral("1"));
    EXPECT_EQ(back.readInteger(QStringLiteral("SEC"), QStringLiteral("ID_VENDOR"), -1), 4);
    EXPECT_EQ(back.readString(P, QStringLiteral("USER_ID")), QStringLiteral("KARIM")); // what was saved
    EXPECT_EQ(back.readString(P, QStringLiteral("DB_PATH")), QStringLiteral("/p/X.FDB"));
    EXPECT_FALSE(back.contains(P, QStringLiteral("OBSOLETE")));
    // the object now holds what the file holds
    EXPECT_EQ(ini.readString(P, QStringLiteral("DB_PASSWORD")), QStringLiteral("new"));

    // a second save writes nothing again: a later change by hand survives it
    writeFile(path, "[PARAM]\r\nUSER_ID=ADMIN\r\n");
    // Only SF_TOP is written since the last save. USER_ID=ADMIN, set by hand, must survive, which
    // shows the first save cleared what it had to write.
    ini.writeInteger(QStringLiteral("FRMREGLEMENT"), QStringLiteral("SF_TOP"), 5);
    ASSERT_TRUE(ini.save());
    back.load();
    EXPECT_EQ(back.readString(P, QStringLiteral("USER_ID")), QStringLiteral("ADMIN"));
    EXPECT_EQ(back.readInteger(QStringLiteral("FRMREGLEMENT"), QStringLiteral("SF_TOP"), -1), 5);
}

TEST(Settings, CorruptFilesGiveDefaults)
{
    TestDir d;
    const QString path = d.file(QStringLiteral("TILO.INI"));
    QByteArray junk;
    // 5000 bytes come from the formula, followed by a section header with no closing bracket, a
    // key with its '=5' on the next line, and an empty section name.
    for (int i = 0; i < 5000; ++i)
        junk.append(char((i * 7919) % 256));
    writeFile(path, junk + "\n[PARAM\nNB_DEC_QTE\n=5\n[]\n");
    IniFile ini(path);
    ini.load();
    TiloSettings s;
    s.load(ini);
    // The split NB_DEC_QTE line must not yield 5, so the default of 4 stays.
    EXPECT_EQ(s.nbDecQte, 4);
    EXPECT_EQ(s.idCaisse, QStringLiteral("C01"));

    // a folder where the file should be is unreadable: defaults
    IniFile dir(d.path());
    dir.load();
    s.load(dir);
    EXPECT_EQ(s.tempsAppui, 500);
}

TEST(Settings, ClockFileClamps)
{
    IniFile ini;
    // Values on both sides of the allowed ranges, plus one colour that is not a number.
    ini.parse(QStringLiteral("[RCLOCK]\nSIZE=200\nFOND=5\nDATE=-3\nSON=9\nCOULEUR03=255\nCOULEUR04=junk\n"));
    RClockSettings c;
    c.load(ini);
    EXPECT_EQ(c.size, 200);
    // FOND=5, DATE=-3 and SON=9 are expected back as 1, 0 and 2, while SIZE=200 is kept as it is.
    EXPECT_EQ(c.fond, 1);
    EXPECT_EQ(c.date, 0);
    EXPECT_EQ(c.son, 2);
    // COULEUR03 fills colours[2], so the file's colour keys are numbered from 1. The junk
    // COULEUR04 and the absent entries keep the values checked below.
    EXPECT_EQ(c.colours[2], 255u);
    EXPECT_EQ(c.colours[3], 16318463u);
    EXPECT_EQ(c.colours[7], 4278190080u);

    IniFile corrupt;
    corrupt.parse(QStringLiteral("[RCLOCK]\nSIZE=-40\n"));
    c.load(corrupt);
    // A negative SIZE gives 129, unlike 200, which was kept.
    EXPECT_EQ(c.size, 129);
}
