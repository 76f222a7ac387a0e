// The connection dialog: what it proposes, the paths it builds, a database
// made in one step, and the window driven as a user would.
#include "db/connect.h"
#include "db/dm_support.h"
#include "fixtures/waits.h"
#include "global/ini_file.h"
#include "global/settings.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Each case passes a path and the fallback year 2030 to ProposeConnection, then checks the
// proposed dossier and year. Traced from the cases, the first three characters of the file name
// become the dossier, and the digits after the last underscore become the year, so
// "D02_MARVEK_2012.FDB" gives D02 and 2012. A server prefix or backslash folders change nothing. A
// year that is no number, or one outside the list such as 1999, falls back to 2030. A name that is
// too short, or an empty path, gives D01.
TEST(ConnectProposal, DossierAndYearFromTheFileInUse)
{
    const struct {
        const char16_t *path;
        const char16_t *dossier;
        int year;
    } cases[] = {
        {u"/data/D02_MARVEK_2012.FDB", u"D02", 2012},
        {u"/data/D01_MARVEK_20X2.FDB", u"D01", 2030}, // not a number: the current year
        {u"/data/ABCDEF.FDB", u"ABC", 2030},
        {u"127.0.0.1:/srv/tilo/D05_MARVEK_2020.FDB", u"D05", 2020},
        {u"C:\\MARVEK6\\D07_MARVEK_2015.FDB", u"D07", 2015},
        {u"/data/X.FDB", u"D01", 2030},               // too short for a dossier
        {u"/data/D01_MARVEK_1999.FDB", u"D01", 2030}, // outside the years of the list
        {u"", u"D01", 2030},
    };
    for (const auto &c : cases) {
        // The loop shares one set of expectations, so the trace labels each failure with the path
        // of its case.
        SCOPED_TRACE(QString::fromUtf16(c.path).toStdString());
        const ConnectProposal p = ProposeConnection(QString::fromUtf16(c.path), 2030);
        EXPECT_EQ(p.dossier, QString::fromUtf16(c.dossier));
        EXPECT_EQ(p.year, c.year);
    }
}

// BuildConnectTarget either fills the target and returns an empty string, or returns a refusal
// message. Traced from the cases, the dossier is trimmed and upper-cased, so " d03 " becomes D03.
// The folder gets a trailing slash when it lacks one. A distant address is trimmed and placed
// before the path with a colon, and a local choice ignores any typed address. These are refused:
// dossiers holding a slash, dots, a space or a semicolon, an empty dossier, a blank folder, and a
// blank distant address.
TEST(ConnectPath, BuiltFromTheChoicesOrRefused)
{
    const struct {
        bool distant;
        const char16_t *address, *folder, *dossier;
        const char16_t *path;    // expected, or nullptr when refused
        const char16_t *refusal; // the message then
    } cases[] = {
        {false, u"", u"/srv/tilo/", u"D02", u"/srv/tilo/D02_MARVEK_2012.FDB", nullptr},
        {false, u"10.0.0.5", u"/srv/tilo", u" d03 ", u"/srv/tilo/D03_MARVEK_2012.FDB", nullptr},
        {true, u"  10.0.0.5  ", u"/srv/tilo/", u"D02", u"10.0.0.5:/srv/tilo/D02_MARVEK_2012.FDB", nullptr},
        {true, u"   ", u"/srv/tilo/", u"D02", nullptr, u"L'adresse du serveur est manquante !"},
        {false, u"", u"/srv/tilo/", u"D0/2", nullptr, u"chiffres"},
        {false, u"", u"/srv/tilo/", u"../x", nullptr, u"chiffres"},
        {false, u"", u"/srv/tilo/", u"D 2", nullptr, u"chiffres"},
        {false, u"", u"/srv/tilo/", u"", nullptr, u"chiffres"},
        {false, u"", u"/srv/tilo/", u"D02;rm", nullptr, u"chiffres"},
        {false, u"", u"  ", u"D02", nullptr, u"chemin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.dossier).toStdString());
        ConnectTarget t;
        // The path is seeded so that the refused branch can show a refusal writes nothing into the
        // target.
        t.path = u"untouched"_s;
        // Every accepted case uses the year 2012, which is why every expected path ends in
        // _2012.FDB.
        const QString refused = BuildConnectTarget({c.distant, QString::fromUtf16(c.address),
                                                    QString::fromUtf16(c.folder), QString::fromUtf16(c.dossier), 2012},
                                                   &t);
        if (c.path) {
            EXPECT_TRUE(refused.isEmpty()) << refused.toStdString();
            EXPECT_EQ(t.path, QString::fromUtf16(c.path));
            // A local target keeps an empty server address even when an address was typed, as the
            // second case shows.
            EXPECT_EQ(t.serverAddress, c.distant ? QString::fromUtf16(c.address).trimmed() : QString());
            // Each accepted work folder ends with a slash, whether or not the typed folder had
            // one.
            EXPECT_TRUE(t.workDir.endsWith(u'/'));
        } else {
            // Refusals are matched by a fragment, so a case pins only the part of the message it
            // names.
            EXPECT_TRUE(refused.contains(QString::fromUtf16(c.refusal))) << refused.toStdString();
            EXPECT_EQ(t.path, u"untouched"_s);
        }
    }
}

// This fixture adds a temporary folder to the data module fixture, for databases the tests create,
// probe or switch to.
class ConnectDatabases : public DataModuleTest {
protected:
    // Builds local values for any path, using the file's own folder plus a slash as the work
    // folder. The file need not exist yet.
    DbConnectionValues valuesFor(const QString &path)
    {
        DbConnectionValues v = LocalValues(path, QFileInfo(path).absolutePath() + u'/');
        return v;
    }
    // Counts user tables only: the system flag leaves out the engine's own relations, and a null
    // view BLR leaves out views.
    static qint64 userTables(DirectDb &db)
    {
        return db.integer(
            u"SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"_s);
    }
    TestDir dir_;
};

// CreateShopDatabase returns an empty string on success. The new file must then hold as many user
// tables and user triggers as the fixture's database, and must pass ProbeDatabase. The second part
// passes a script whose second statement creates table A again and so fails. The call must return
// a message and leave no file behind.
TEST_F(ConnectDatabases, ANewDatabaseGetsTheWholeSchemaInOneStep)
{
    const QString path = dir_.file(u"D09_MARVEK_2031.FDB"_s);
    ASSERT_EQ(CreateShopDatabase(valuesFor(path)), QString());
    ASSERT_TRUE(QFileInfo::exists(path));
    {
        DirectDb created(path);
        EXPECT_EQ(userTables(created), userTables(db()));
        EXPECT_EQ(created.count(u"RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s),
                  db().count(u"RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s));
    }
    EXPECT_EQ(ProbeDatabase(valuesFor(path)), QString());

    // a script failing half-way leaves no file for the next start to take for a shop
    const QString broken = dir_.file(u"D10_MARVEK_2031.FDB"_s);
    const QString failed =
        CreateShopDatabase(valuesFor(broken), u"CREATE TABLE A (X INTEGER);\nCREATE TABLE A (Y INTEGER);\n"_s);
    EXPECT_FALSE(failed.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(broken));
}

// ProbeDatabase returns an empty string for the fixture's database and a message for a missing
// file. For a database built from a one-table script it returns exactly kNotAShopDatabase, so the
// probe looks at the contents and not only at whether the file attaches.
TEST_F(ConnectDatabases, AProbeOpensOnlyAShopDatabase)
{
    EXPECT_EQ(ProbeDatabase(valuesFor(file_.path())), QString());
    EXPECT_FALSE(ProbeDatabase(valuesFor(dir_.file(u"NONE.FDB"_s))).isEmpty());
    const QString other = dir_.file(u"OTHER.FDB"_s);
    ASSERT_EQ(CreateShopDatabase(valuesFor(other), u"CREATE TABLE NOTES (X INTEGER);"_s), QString());
    EXPECT_EQ(ProbeDatabase(valuesFor(other)), kNotAShopDatabase);
}

// A switch to a missing file must fail with a reason, create nothing, and leave the module on the
// fixture's database, where the single FDOS row can still be read. The second switch goes to
// another test database. An update committed through the module is then read back by a direct
// connection to that file, which shows the module really moved.
TEST_F(ConnectDatabases, ASwitchToABadPathKeepsTheDatabaseInUse)
{
    connectModule();
    QString reason;
    EXPECT_FALSE(dm_->SwitchDatabase(valuesFor(dir_.file(u"D01_MARVEK_2044.FDB"_s)), &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir_.file(u"D01_MARVEK_2044.FDB"_s))); // never created on the way
    EXPECT_TRUE(dm_->isConnected());
    EXPECT_EQ(dm_->connectionValues().path, file_.path());
    EXPECT_EQ(dm_->connection().value<qint64>(u"SELECT COUNT(*) FROM FDOS"_s), 1);

    TestDatabase second(u"D02_MARVEK_2012.FDB"_s);
    ASSERT_TRUE(dm_->SwitchDatabase(valuesFor(second.path()), &reason)) << reason.toStdString();
    EXPECT_EQ(dm_->connectionValues().path, second.path());
    dm_->connection().execute(u"UPDATE FDOS SET RC='R.C : 2'"_s);
    dm_->connection().commit();
    EXPECT_EQ(DirectDb(second.path()).text(u"SELECT RC FROM FDOS"_s), u"R.C : 2"_s);
}

// This fixture adds an ini file, which the dialog reads on opening and writes when it closes.
class ConnectWindow : public ConnectDatabases {
protected:
    // Opens the dialog on the fixture's database, with the temporary folder as the default folder
    // and 2030 as the current year. The info pause is set to zero. The optional switcher stands in
    // for the real switch, so a test can count its calls.
    std::unique_ptr<TfrmConnect> open(TfrmConnect::Switcher switcher = {})
    {
        auto w = std::make_unique<TfrmConnect>(valuesFor(file_.path()), dir_.path(), ini_, u"2.5"_s, 2030, u"SAMIA"_s,
                                               false, std::move(switcher));
        w->setInfoPause(0);
        return w;
    }
    // Finds a child by object name and type, and returns null when either does not match.
    template <class T> static T *child(QWidget &w, const char16_t *name)
    {
        return w.findChild<T *>(QString::fromUtf16(name));
    }
    IniFile ini_;
};

// On opening, the dialog shows the ini's server flag and address. It also shows dossier TES and
// year 2030, proposed from TEST.FDB, in a list of 100 years. A blank distant address is refused
// with a message alone. For a missing local file the dialog asks whether to create it: No is
// followed by the test connection's error, while Yes makes the file and reports that it can
// connect. Rejecting the dialog still writes the local choice and an empty address back to the
// ini.
TEST_F(ConnectWindow, ShowsWhatIsInUseAndTestsAndCreatesOnlyWhenAsked)
{
    ini_.writeInteger(kParamSection, u"SERVER"_s, 1);
    ini_.writeString(kParamSection, u"IP_ADR"_s, u"10.0.0.9"_s);
    auto w = open();
    EXPECT_EQ(w->windowTitle(), u"Connection"_s);
    EXPECT_EQ(child<QLineEdit>(*w, u"edDossier")->text(), u"TES"_s); // TEST.FDB
    EXPECT_EQ(child<QComboBox>(*w, u"cmbExer")->currentText(), u"2030"_s);
    EXPECT_EQ(child<QComboBox>(*w, u"cmbExer")->count(), 100);
    EXPECT_EQ(child<QLineEdit>(*w, u"edPath")->text(), dir_.path());
    EXPECT_EQ(child<QComboBox>(*w, u"cmbServer")->currentIndex(), 1);
    EXPECT_EQ(child<QLineEdit>(*w, u"edAdrIP")->text(), u"10.0.0.9"_s);
    EXPECT_TRUE(child<QLineEdit>(*w, u"edAdrIP")->isEnabled());
    // the window as it looks, kept in TILO_SCREENSHOT_DIR when set (the README's pictures)
    if (const QString keep = qEnvironmentVariable("TILO_SCREENSHOT_DIR"); !keep.isEmpty()) {
        w->show();
        w->grab().save(keep + u"/connexion.png"_s);
    }

    // "Distant" without an address
    child<QLineEdit>(*w, u"edAdrIP")->setText(u"  "_s);
    child<QPushButton>(*w, u"btnConnect")->click();
    EXPECT_EQ(responder_.texts(), QStringList{u"L'adresse du serveur est manquante !"_s});

    // Index 0 is the local choice, and selecting it disables the address field.
    child<QComboBox>(*w, u"cmbServer")->setCurrentIndex(0);
    EXPECT_FALSE(child<QLineEdit>(*w, u"edAdrIP")->isEnabled());
    child<QLineEdit>(*w, u"edDossier")->setText(u"D04"_s);
    const QString path = dir_.file(u"D04_MARVEK_2030.FDB"_s);

    // missing file, No: the test connection reports the database's error
    responder_.clear();
    // The responder answers the coming question with No. The second recorded message is then the
    // error of the failed test connection.
    responder_.answer(mrNo);
    child<QPushButton>(*w, u"btnConnect")->click();
    ASSERT_EQ(responder_.messages().size(), 2u);
    EXPECT_EQ(responder_.messages()[0].text, u"Voulez-vous créer la base de données ?"_s);
    EXPECT_EQ(responder_.messages()[1].kind, mkError);
    EXPECT_FALSE(QFileInfo::exists(path));

    // Yes: made, built and opened
    responder_.clear();
    responder_.answer(mrYes);
    child<QPushButton>(*w, u"btnConnect")->click();
    EXPECT_EQ(responder_.texts(), (QStringList{u"Voulez-vous créer la base de données ?"_s,
                                               u"Tilo peut se connecter à cette base de données."_s}));
    EXPECT_TRUE(QFileInfo::exists(path));

    w->reject();
    EXPECT_EQ(ini_.readInteger(kParamSection, u"SERVER"_s, -1), 0);
    EXPECT_EQ(ini_.readString(kParamSection, u"IP_ADR"_s), QString());
}

// The switcher counts its calls and keeps the values, returning true as a successful switch would.
// First, No to the create question leaves no file, no switch and result 0. Next, Yes in a folder
// under /proc, where no folder can be made, gives an error and no switch. Last, a copy of the
// fixture's file at the path built from TEST and 2029 makes OK switch once to exactly that path
// and accept.
TEST_F(ConnectWindow, OkLeavesTheDatabaseOnlyForOneThatOpens)
{
    int switches = 0;
    DbConnectionValues chosen;
    auto w = open([&](const DbConnectionValues &v, const ConnectTarget &) {
        ++switches;
        chosen = v;
        return true;
    });
    child<QLineEdit>(*w, u"edDossier")->setText(u"D05"_s);
    child<QComboBox>(*w, u"cmbExer")->setCurrentText(u"2029"_s);
    // a mistyped year: the question, No, nothing made, nothing switched
    responder_.answer(mrNo);
    child<QPushButton>(*w, u"btnOk")->click();
    EXPECT_EQ(responder_.texts(), QStringList{u"Voulez-vous créer la base de données ?"_s});
    EXPECT_FALSE(QFileInfo::exists(dir_.file(u"D05_MARVEK_2029.FDB"_s)));
    EXPECT_EQ(switches, 0);
    EXPECT_EQ(w->result(), 0);

    // a folder where nothing can be made: the error, the dialog stays
    responder_.clear();
    responder_.answer(mrYes);
    // No folder can be created under /proc, so the creation step fails after the user agrees.
    child<QLineEdit>(*w, u"edPath")->setText(u"/proc/no/such/"_s);
    child<QPushButton>(*w, u"btnOk")->click();
    ASSERT_EQ(responder_.messages().size(), 2u);
    EXPECT_EQ(responder_.messages()[1].kind, mkError);
    EXPECT_EQ(switches, 0);

    // the current file: switched, closed with OK
    responder_.clear();
    const QString folder = QFileInfo(file_.path()).absolutePath() + u'/';
    child<QLineEdit>(*w, u"edPath")->setText(folder);
    child<QLineEdit>(*w, u"edDossier")->setText(u"TEST"_s);
    // The copy puts an existing shop database at the path that dossier TEST and year 2029 build.
    ASSERT_TRUE(QFile::copy(file_.path(), folder + u"TEST_MARVEK_2029.FDB"_s));
    child<QPushButton>(*w, u"btnOk")->click();
    EXPECT_EQ(switches, 1) << responder_.texts().join(u'|').toStdString();
    EXPECT_EQ(chosen.path, folder + u"TEST_MARVEK_2029.FDB"_s);
    EXPECT_EQ(w->result(), QDialog::Accepted);
}

} // namespace
