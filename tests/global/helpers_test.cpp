/*
 * Pins the small text helpers, the French amount-in-words table, and the folder and database-path
 * rules. ScriptedResponder records every message window opened during a test, so an empty record
 * shows that an operation ran silently. TestDir gives each test its own folder, so file operations
 * never touch real program folders.
 */
#include "global/amount_words.h"
#include "global/app_paths.h"
#include "global/text_helpers.h"

#include "fixtures/scripted_responder.h"
#include "fixtures/temp_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(TextHelpers, SmallHelpers)
{
    // A comma is dropped rather than read as a decimal point, so "12a,5" keeps only "125". Spaces
    // and letters go too, while "*", "/", "+" and "-" stay.
    EXPECT_EQ(KeepNumericChars(QStringLiteral(" 12a,5*3 ")), QStringLiteral("125*3"));
    EXPECT_EQ(KeepNumericChars(QStringLiteral("1 234.50")), QStringLiteral("1234.50"));
    EXPECT_EQ(KeepNumericChars(QStringLiteral("-4/2+1é")), QStringLiteral("-4/2+1"));
    // PadLeft only adds characters: a text already longer than the width comes back whole.
    EXPECT_EQ(PadLeft(QStringLiteral("17"), u'0', 5), QStringLiteral("00017"));
    EXPECT_EQ(PadLeft(QStringLiteral("123456"), u'0', 5), QStringLiteral("123456"));
    EXPECT_EQ(StripAccelerator(QStringLiteral("&Fichier")), QStringLiteral("Fichier"));
    EXPECT_EQ(StripAccelerator(QStringLiteral("A &propos")), QStringLiteral("A propos"));
    EXPECT_EQ(StripAccelerator(QStringLiteral("Sans")), QStringLiteral("Sans"));
    // The weights 1 and 3 alternate from the left: 9+24+9+24+5+24+5 = 100 gives check digit 0. A
    // final 1 at weight 3 makes 103, which gives 7.
    EXPECT_EQ(Ean13CheckDigit(u"989858500000"), 0);
    EXPECT_EQ(Ean13CheckDigit(u"989858500001"), 7);
}

TEST(TextHelpers, IsNumber)
{
    // IsNumber accepts an exponent and surrounding spaces but refuses a group space. This is the
    // reverse of Money::parse, which takes "1 234" and refuses "1e5".
    for (const char *yes : {"12", "-1.5", " 4 ", "3e2", ".5", "+7"})
        EXPECT_TRUE(IsNumber(QString::fromUtf8(yes))) << yes;
    for (const char *no : {"", "-", "1,5", "12a", "1 234", "A12"})
        EXPECT_FALSE(IsNumber(QString::fromUtf8(no))) << no;
}

TEST(AmountInWords, Table)
{
    struct Case {
        const char *amount;
        const char *words;
    };
    // The expected texts pin exact spelling, case and spacing: cents always take two digits
    // ("05"), zero gives an empty text, and a negative amount is spelled without its sign.
    const Case cases[] = {
        {"2500.5", "Deux Mille Cinq Cent Dinars et 50 Cts"},
        {"2500.05", "Deux Mille Cinq Cent Dinars et 05 Cts"},
        {"1000000", "Un Million de Dinars"},
        {"2000000", "Deux Millions de Dinars"},
        {"1005", "Mille Cinq Dinars"},
        {"1000", "Mille Dinars"},
        {"0.75", "75 Cts"},
        {"81", "Quatre Vingt ET Un Dinars"},
        {"0", ""},
        {"-15", "Quinze Dinars"},
        {"71", "Soixante et Onze Dinars"},
        {"77", "Soixante Dix Sept Dinars"},
        {"91", "Quatre Vingt et Onze Dinars"},
        {"96", "Quatre Vingt Seize Dinars"},
        {"21", "Vingt et Un Dinars"},
        {"1001000.10", "Un Million  Mille Dinars et 10 Cts"}, // the groups join with two spaces,
        {"3000000.5", "Trois Millions de Dinars et 50 Cts"},
        {"999999999", "Neuf Cent Quatre Vingt Dix Neuf Millions Neuf Cent Quatre Vingt Dix Neuf Mille Neuf Cent Quatre "
                      "Vingt Dix Neuf Dinars"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AmountInWords(*Money::parse(QString::fromUtf8(c.amount))), QString::fromUtf8(c.words)) << c.amount;
    // A hundreds group of "200" keeps a trailing space, "101" has none, and "0" gives an empty
    // text.
    EXPECT_EQ(HundredsInWords(QStringLiteral("200")), QStringLiteral("Deux Cent "));
    EXPECT_EQ(HundredsInWords(QStringLiteral("101")), QStringLiteral("Cent Un"));
    EXPECT_EQ(HundredsInWords(QStringLiteral("0")), QString());
}

TEST(Folders, PurgeDeletesFilesKeepsFolders)
{
    TestDir d;
    QDir().mkpath(d.file(QStringLiteral("sub")));
    for (const char *name : {"a.tlo", "b.bmp", ".hidden"}) {
        QFile f(d.file(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ScriptedResponder r;
    // The hidden file and both ordinary files go, and the sub-folder stays. No message window
    // opens.
    PurgeFolder(d.path());
    EXPECT_TRUE(r.messages().empty());
    const QStringList left = QDir(d.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList{QStringLiteral("sub")});
    PurgeFolder(d.file(QStringLiteral("sub"))); // empty folder: nothing happens
    EXPECT_TRUE(r.messages().empty());

    // a folder left unset is not the working directory
    QFile kept(d.file(QStringLiteral("kept.tlo")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    const QString cwd = QDir::currentPath();
    // With the working directory pointed at the test folder, an empty path must not purge it. The
    // directory is restored before the check, so later tests see the usual one.
    QDir::setCurrent(d.path());
    PurgeFolder(QString());
    QDir::setCurrent(cwd);
    EXPECT_TRUE(QFile::exists(d.file(QStringLiteral("kept.tlo"))));
}

TEST(Folders, PrepareCreatesAndEmptiesScratchFolders)
{
    TestDir d;
    const QString home = d.file(QStringLiteral("home"));
    AppFolders f;
    QString err;
    // The held-tickets folder is "Att/" under the home folder. Both paths come back with a
    // trailing slash, ready for file names to be appended.
    ASSERT_TRUE(PrepareFolders(home, d.file(QStringLiteral("tmp")), &f, &err)) << err.toStdString();
    EXPECT_EQ(f.held, home + QStringLiteral("/Att/"));
    EXPECT_EQ(f.temp, d.file(QStringLiteral("tmp/")));
    QFile held(f.held + QStringLiteral("Ticket_1.tlo"));
    ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    held.close();
    // A second PrepareFolders call on existing folders empties the held-tickets folder.
    ASSERT_TRUE(PrepareFolders(home, d.file(QStringLiteral("tmp")), &f, &err));
    EXPECT_FALSE(QFile::exists(f.held + QStringLiteral("Ticket_1.tlo")));

    // a file where the program folder should be cannot become a folder
    QFile blocker(d.file(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file sitting at the home path makes preparation fail, and the error text carries the
    // French prefix the test matches.
    EXPECT_FALSE(PrepareFolders(d.file(QStringLiteral("blocked")), d.file(QStringLiteral("tmp")), &f, &err));
    EXPECT_TRUE(err.startsWith(QStringLiteral("Impossible de créer le dossier : ")));
}

TEST(DatabaseLocation, PathRules)
{
    struct Case {
        const char *server, *ip, *dbPath, *workDir;
        const char *expectedPath, *protocol;
    };
    // Server "0" yields the doubled-d protocol and ignores the address. With server "1" the
    // address, when set, is prefixed with a colon. A set DB_PATH is used as is; without it the
    // work folder is used, else the program folder. The last argument to ResolveDatabaseLocation
    // shows up in the default file name.
    const Case cases[] = {
        {"0", "", "", "", "/prog/D01_MARVEK_2026.FDB", "firebirdd-2.5"},
        {"0", "srv", "", "/data", "/data/D01_MARVEK_2026.FDB", "firebirdd-2.5"},
        {"0", "", "/x/Y.FDB", "", "/x/Y.FDB", "firebirdd-2.5"},
        {"1", "srv", "C:\\DATA\\X.FDB", "", "srv:C:\\DATA\\X.FDB", "firebird-2.5"},
        {"1", "srv", "", "/db/", "srv:/db/D01_MARVEK_2026.FDB", "firebird-2.5"},
        {"1", "", "", "", "/prog/D01_MARVEK_2026.FDB", "firebird-2.5"},
        {"1", "", "/x/Y.FDB", "", "/x/Y.FDB", "firebird-2.5"},
        // DB_PATH written at close carries the prefix; read back, it is not doubled
        {"1", "srv", "srv:/db/X.FDB", "", "srv:/db/X.FDB", "firebird-2.5"},
    };
    for (const Case &c : cases) {
        TiloSettings s;
        s.server = QString::fromUtf8(c.server);
        s.ipAdr = QString::fromUtf8(c.ip);
        s.dbPath = QString::fromUtf8(c.dbPath);
        s.dbWorkDir = QString::fromUtf8(c.workDir);
        const DatabaseLocation loc = ResolveDatabaseLocation(s, QStringLiteral("/prog/"), 2026);
        EXPECT_EQ(loc.path, QString::fromUtf8(c.expectedPath)) << c.dbPath;
        EXPECT_EQ(loc.protocol, QString::fromUtf8(c.protocol));
    }
    // The first argument chooses between the two protocol names, and the second supplies the
    // version suffix.
    EXPECT_EQ(ProtocolName(false, QStringLiteral("2.0")), QStringLiteral("firebirdd-2.0"));
    EXPECT_EQ(ProtocolName(true, QStringLiteral("2.0")), QStringLiteral("firebird-2.0"));
}

// Round trip through a saved file: the prefixed path written by saveAtClose is loaded again, and
// it must resolve to the same path without a second prefix.
TEST(DatabaseLocation, PathWrittenAtCloseIsReadBackUnchanged)
{
    TestDir d;
    IniFile ini(d.file(QStringLiteral("TILO.INI")));
    TiloSettings s;
    s.server = QStringLiteral("1");
    s.ipAdr = QStringLiteral("192.168.1.5");
    const DatabaseLocation first = ResolveDatabaseLocation(s, QStringLiteral("/prog/"), 2026);
    s.saveAtClose(ini, first.path, s.server, DatabaseFileName(2026));
    ASSERT_TRUE(ini.save());

    IniFile again(ini.path());
    again.load();
    TiloSettings s2;
    s2.load(again);
    EXPECT_EQ(ResolveDatabaseLocation(s2, QStringLiteral("/prog/"), 2026).path, first.path);
    EXPECT_EQ(first.path, QStringLiteral("192.168.1.5:/prog/D01_MARVEK_2026.FDB"));
}
