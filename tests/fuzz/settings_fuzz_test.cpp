// The settings reader under random files: no crash or hang, a file written
// back reads the same, values written read back, and the settings keep their
// ranges whatever the file holds.

#include "fuzz_support.h"

#include "global/ini_file.h"
#include "global/settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kIniAlphabet = QStringLiteral("[]=;\r\n\r\n  PARAMID_CAISSENB_DEC_QTEDB_PATH0123456789-.éÉ/\\:\t");
const QStringList kKeys = {
    QStringLiteral("ID_CAISSE"),   QStringLiteral("NB_DEC_QTE"), QStringLiteral("PRINT_TICKET"),
    QStringLiteral("TYPE_TICKET"), QStringLiteral("DB_PATH"),    QStringLiteral("SERVER"),
    QStringLiteral("ETIQ_WIDTH"),  QStringLiteral("FB_VERSION"), QStringLiteral("PREF_CODE_B"),
    QStringLiteral("CAT_PRIX"),    QStringLiteral("TACTILE"),    QStringLiteral("DUREE"),
};

// A settings file as an installer, an editor or a damaged disk could leave it.
QString randomIni(fuzz::Gen &g)
{
    QString s;
    const int lines = g.below(30);
    for (int i = 0; i < lines; ++i) {
        switch (g.below(6)) {
        case 0:
            s += u'[' + (g.chance(70) ? QStringLiteral("PARAM") : g.text(kIniAlphabet, 10)) + u']';
            break;
        case 1:
        case 2:
            s += kKeys[g.below(int(kKeys.size()))] + (g.chance(50) ? QStringLiteral("=") : QStringLiteral(" = ")) +
                 g.text(kIniAlphabet, 20);
            break;
        case 3:
            s += u';' + g.text(kIniAlphabet, 20);
            break;
        default:
            s += g.text(kIniAlphabet, 30);
        }
        s += g.chance(50) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    }
    return s;
}

void expectInRange(const TiloSettings &s)
{
    EXPECT_GE(s.nbDecQte, 0);
    EXPECT_LE(s.nbDecQte, 4);
    EXPECT_GE(s.printTicket, 0);
    EXPECT_LE(s.printTicket, 2);
    EXPECT_GE(s.typeTicket, 0);
    EXPECT_LE(s.typeTicket, 2);
    EXPECT_TRUE(s.fbGeneration == QStringLiteral("2.0") || s.fbGeneration == QStringLiteral("2.5"));
    EXPECT_EQ(s.idCaisse, s.idCaisse.trimmed());
    EXPECT_EQ(s.idCaisseBlank, s.idCaisse.isEmpty());
}

} // namespace

TEST(SettingsFuzz, RandomFilesReadWithinRangeAndWriteBackStably)
{
    fuzz::Gen g(30);
    fuzz::Watchdog dog;
    for (int i = 0; i < fuzz::rounds(5000); ++i) {
        const QString text = randomIni(g);
        SCOPED_TRACE(fuzz::show(text));
        IniFile ini;
        fuzz::guarded(dog, text, [&] {
            ini.parse(text);
            return 0;
        });
        TiloSettings s;
        s.load(ini);
        expectInRange(s);

        // Written back and read again, the file says the same thing, and a
        // second write gives the very same text.
        IniFile again;
        again.parse(ini.toText());
        EXPECT_EQ(again.toText(), ini.toText());
        for (const QString &key : kKeys)
            EXPECT_EQ(again.value(kParamSection, key), ini.value(kParamSection, key)) << key.toStdString();
    }
}

TEST(SettingsFuzz, WrittenValuesReadBackAndSpareTheOtherKeys)
{
    fuzz::Gen g(31);
    for (int i = 0; i < fuzz::rounds(5000); ++i) {
        IniFile ini;
        ini.parse(randomIni(g));
        const QString key = kKeys[g.below(int(kKeys.size()))];
        QString value = g.text(kIniAlphabet, 30);
        SCOPED_TRACE(key.toStdString() + " = " + fuzz::show(value));
        // what the other keys of the section said before
        std::vector<std::optional<QString>> before;
        for (const QString &k : kKeys)
            before.push_back(ini.value(kParamSection, k));

        ini.writeString(kParamSection, key, value);
        IniFile reread;
        reread.parse(ini.toText());
        // a line break in a value cannot split the entry; the reader trims
        QString want = value;
        want.replace(u'\r', u' ').replace(u'\n', u' ');
        EXPECT_EQ(reread.value(kParamSection, key), std::optional<QString>(want.trimmed()));
        for (qsizetype k = 0; k < kKeys.size(); ++k) {
            if (kKeys[k] != key) {
                EXPECT_EQ(reread.value(kParamSection, kKeys[k]), before[size_t(k)]) << kKeys[k].toStdString();
            }
        }
        // and no section appeared or vanished
        QStringList a = ini.sections(), b = reread.sections();
        EXPECT_EQ(a, b);
    }
}

TEST(SettingsFuzz, ParametersSavedReadBackTheSame)
{
    fuzz::Gen g(32);
    const QString textAlphabet = QStringLiteral("C0123456789 éA-_/\\:.\r\n");
    for (int i = 0; i < fuzz::rounds(5000); ++i) {
        TiloSettings s;
        s.idCaisse = g.text(textAlphabet, 10).trimmed();
        if (s.idCaisse.isEmpty() || s.idCaisse.contains(u'\r') || s.idCaisse.contains(u'\n'))
            s.idCaisse = QStringLiteral("C%1").arg(g.below(100));
        s.prefCodeB = QString::number(g.below(1000));
        s.nbDecQte = 1 + g.below(4); // the reader keeps 1 to 4
        s.duree = g.below(100);
        s.printTicket = g.below(3);
        s.typeTicket = g.below(3);
        s.catPrix = g.below(5);
        s.tactile = g.chance(50);
        s.etiqWidth = Money::fromRaw(g.edgyInt());
        s.etiqHeight = Money::fromRaw(g.edgyInt() / 100 * 100);
        s.gridColor = int(g.u64() & 0xFFFFFF);
        IniFile ini;
        ini.parse(randomIni(g));
        s.saveParameters(ini);
        IniFile reread;
        reread.parse(ini.toText());
        TiloSettings back;
        back.load(reread);
        SCOPED_TRACE(fuzz::show(s.idCaisse) + " width " + s.etiqWidth.formatPlain().toStdString());
        EXPECT_EQ(back.idCaisse, s.idCaisse);
        EXPECT_EQ(back.prefCodeB, s.prefCodeB);
        EXPECT_EQ(back.nbDecQte, s.nbDecQte);
        EXPECT_EQ(back.duree, s.duree);
        EXPECT_EQ(back.printTicket, s.printTicket);
        EXPECT_EQ(back.typeTicket, s.typeTicket);
        EXPECT_EQ(back.catPrix, s.catPrix);
        EXPECT_EQ(back.tactile, s.tactile);
        EXPECT_EQ(back.etiqWidth, s.etiqWidth);
        EXPECT_EQ(back.etiqHeight, s.etiqHeight);
        EXPECT_EQ(back.gridColor, s.gridColor);
    }
}

TEST(SettingsFuzz, DamagedFilesOnDiskLoad)
{
    // Bytes as a failing disk or another program's encoding leaves them,
    // read through the file loader (UTF-8, else Latin-1, BOM, size cap).
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("TILO.INI"));
    fuzz::Gen g(33);
    fuzz::Watchdog dog;
    for (int i = 0; i < fuzz::rounds(500); ++i) {
        QByteArray bytes = g.chance(50) ? randomIni(g).toUtf8() : g.bytes(400);
        if (g.chance(30)) {
            // damage some bytes of a readable file
            for (int k = 0; k < 5 && !bytes.isEmpty(); ++k)
                bytes[g.below(int(bytes.size()))] = char(g.below(256));
        }
        if (g.chance(10))
            bytes.prepend("\xEF\xBB\xBF");
        if (i == 0)
            bytes = QByteArray(5 * 1024 * 1024, 'A') + "\n[PARAM]\nNB_DEC_QTE=9\n"; // beyond the size cap
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        IniFile ini(path);
        fuzz::guarded(dog, QString::fromLatin1(bytes.left(200)), [&] {
            ini.load();
            return 0;
        });
        TiloSettings s;
        s.load(ini);
        expectInRange(s);
    }
}
