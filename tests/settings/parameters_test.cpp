// The parameters' rules: what the window shows, what it accepts and how it is
// written, and the settings in force kept when the file cannot be written.

#include "fixtures/temp_dir.h"
#include "settings/parameters.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Returns the whole file, or empty bytes when it cannot be opened, so a missing file reads as
// empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An ASSERT in a void helper returns only from the helper; the calling test continues after a
// failed open.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Settings as loaded from INI text held in memory, with no file behind them.
TiloSettings loaded(const QString &text)
{
    IniFile ini;
    ini.parse(text);
    TiloSettings s;
    s.load(ini);
    return s;
}

} // namespace

// For absent keys the form shows the window's own defaults, 5 and 16772818, while present keys
// pass through unchanged; the label sizes show 40 and 20 in every case.
TEST(Parameters, ShownWithTheWindowsOwnDefaultsForAbsentKeys)
{
    struct Case {
        const char *file;
        int duree;
        qint64 selectColor;
    };
    const Case cases[] = {
        {"[PARAM]\n", 5, 16772818}, // the start-up reader's 2 and 2197237 are not shown
        {"[PARAM]\nDUREE=2\nSELECT_COLOR=2197237\n", 2, 2197237},
        {"[PARAM]\nDUREE=12\n", 12, 16772818},
    };
    for (const Case &c : cases) {
        IniFile ini;
        ini.parse(QString::fromUtf8(c.file));
        TiloSettings s;
        s.load(ini);
        const ParametersForm f = ParametersShown(s, ini);
        EXPECT_EQ(f.duree, c.duree) << c.file;
        EXPECT_EQ(f.selectColor, c.selectColor) << c.file;
        EXPECT_EQ(f.etiqWidth, QStringLiteral("40")) << c.file;
        EXPECT_EQ(f.etiqHeight, QStringLiteral("20")) << c.file;
    }
}

TEST(Parameters, DecimalsReadFromTheFileStayBetweenOneAndFour)
{
    // Values read from the file are clamped: 0 and -3 become 1, 9 becomes 4, and text that is not
    // a number, such as "x", gives 4.
    const std::pair<const char *, int> cases[] = {{"0", 1}, {"-3", 1}, {"1", 1}, {"3", 3}, {"9", 4}, {"x", 4}};
    for (const auto &[typed, expected] : cases)
        EXPECT_EQ(loaded(QStringLiteral("[PARAM]\nNB_DEC_QTE=") + QString::fromUtf8(typed)).nbDecQte, expected)
            << typed;
}

// Checking trims the typed texts ("  C9 " becomes "C9"), turns the no-choice category -1 into 0,
// and brings the press time and duration into range (5000 becomes 2000, 0 becomes 1); fields the
// form does not hold are copied from the current settings.
TEST(Parameters, AcceptedValuesBecomeTheNewSettings)
{
    const TiloSettings current = loaded(QStringLiteral("[PARAM]\nDUREE=3\nUSER_ID=SAMIA\n"));
    ParametersForm f = ParametersShown(current, IniFile());
    f.codeCaisse = QStringLiteral("  C9 ");
    f.nbDecQte = QStringLiteral("2");
    f.catPrix = -1;
    f.prefCodeB = QStringLiteral(" 22 ");
    f.etiqWidth = QStringLiteral(" 50 ");
    f.etiqHeight = QStringLiteral("30");
    f.tempsAppui = 5000; // the field holds its range; the rule never passes more
    f.duree = 0;
    const ParametersCheck r = CheckParameters(f, current);
    ASSERT_TRUE(r.accepted()) << r.message.toStdString();
    EXPECT_EQ(r.settings.idCaisse, QStringLiteral("C9"));
    EXPECT_FALSE(r.settings.idCaisseBlank);
    EXPECT_EQ(r.settings.nbDecQte, 2);
    EXPECT_EQ(r.settings.catPrix, 0); // no category chosen: the empty one
    EXPECT_EQ(r.settings.prefCodeB, QStringLiteral("22"));
    EXPECT_EQ(r.settings.etiqWidth, Money::fromUnits(50));
    EXPECT_EQ(r.settings.etiqHeight, Money::fromUnits(30));
    EXPECT_EQ(r.settings.tempsAppui, 2000);
    EXPECT_EQ(r.settings.duree, 1);
    EXPECT_EQ(r.settings.userId, QStringLiteral("SAMIA")); // what the window does not edit stays
}

// The file has CRLF endings, a comment, an unrelated key and other sections. After saving, the
// expected lines include the form's new values, the values the form did not touch written with
// defaults (DUREE=5, TEMPS_APPUI=500, NB_DEC_QTE=4), MAX_ATTENTE and MY_KEY kept, and the other
// sections unchanged, while the padded " 03 " of ID_PORT comes back as "03".
TEST(Parameters, AcceptedSetIsWrittenWithItsExactTextsAndTheRestOfTheFileKept)
{
    TestDir d;
    const QString path = d.file(QStringLiteral("TILO.INI"));
    writeFile(path, "; poste 2\r\n[PARAM]\r\nID_CAISSE=C01\r\nMAX_ATTENTE=7\r\nID_PORT= 03 \r\nMY_KEY=mine\r\n"
                    "[FRMREGLEMENT]\r\nSF_TOP=10\r\n[OTHER]\r\nY=1\r\n");
    IniFile ini(path);
    ini.load();
    TiloSettings live;
    live.load(ini);

    ParametersForm f = ParametersShown(live, ini);
    f.codeCaisse = QStringLiteral(" C7 ");
    f.langue = 1;
    f.catPrix = 2;
    f.tactile = true;
    f.printPu = false;
    f.etiqWidth = QStringLiteral("52");
    f.etiqHeight = QStringLiteral("25");
    f.gridColor = 255;
    f.selectColor = 65535;
    const ParametersCheck r = CheckParameters(f, live);
    ASSERT_TRUE(r.accepted());
    // The store updates both the live settings and the INI in memory only when the save succeeds,
    // as the checks after the file contents show.
    ParametersStore store(live, ini);
    QString error;
    ASSERT_TRUE(store.save(r.settings, &error)) << error.toStdString();

    const QString text = QString::fromUtf8(readFile(path));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (const char *line : {"ID_CAISSE=C7",       "LANGUE=1",       "CAT_PRIX=2",
                             "TACTILE=1",          "PRINT_PU=0",     "PRINT_DESIG=1",
                             "ETIQ_WIDTH=52",      "ETIQ_HEIGTH=25", "GRID_COLOR=255",
                             "SELECT_COLOR=65535", "DUREE=5",        "TEMPS_APPUI=500",
                             "NB_DEC_QTE=4",       "MAX_ATTENTE=7",  "ID_PORT=03",
                             "MY_KEY=mine",        "; poste 2",      "[FRMREGLEMENT]",
                             "SF_TOP=10",          "[OTHER]",        "Y=1"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    EXPECT_EQ(live.idCaisse, QStringLiteral("C7"));
    EXPECT_EQ(live.catPrix, 2);
    EXPECT_EQ(ini.readString(kParamSection, QStringLiteral("ID_CAISSE")), QStringLiteral("C7"));
}

// The settings path is made a folder, so the save must fail; the live settings and the in-memory
// INI must then keep their previous values.
TEST(Parameters, AFileThatCannotBeWrittenLeavesEverythingLiveAsItWas)
{
    TestDir d;
    // a folder where the file should be: not even root can write it
    const QString path = d.file(QStringLiteral("TILO.INI"));
    ASSERT_TRUE(QDir().mkpath(path));
    IniFile ini(path);
    ini.load();
    // A change made before the failed save; it must reach the file once writing works again.
    ini.writeString(QStringLiteral("FRMPARAMS"), QStringLiteral("SF_TOP"), QStringLiteral("40"));
    TiloSettings live;
    live.load(ini);
    const TiloSettings before = live;

    ParametersForm f = ParametersShown(live, ini);
    f.codeCaisse = QStringLiteral("C77");
    f.catPrix = 3;
    const ParametersCheck r = CheckParameters(f, live);
    ASSERT_TRUE(r.accepted());
    ParametersStore store(live, ini);
    QString error;
    EXPECT_FALSE(store.save(r.settings, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(live.idCaisse, before.idCaisse);
    EXPECT_EQ(live.catPrix, before.catPrix);
    EXPECT_FALSE(ini.contains(kParamSection, QStringLiteral("ID_CAISSE")));

    // the obstacle gone, the next write of the live file carries none of the refused values
    ASSERT_TRUE(QDir(path).removeRecursively());
    ASSERT_TRUE(ini.save());
    const QByteArray written = readFile(path);
    // SF_TOP=40 shows that this write did happen, so the missing C77 and CAT_PRIX mean that the
    // refused values never entered the INI.
    EXPECT_TRUE(written.contains("SF_TOP=40"));
    EXPECT_FALSE(written.contains("C77"));
    EXPECT_FALSE(written.contains("CAT_PRIX"));
}
