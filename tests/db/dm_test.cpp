// The data module: creating and upgrading databases, commits, numbering,
// lookups, rights and the connection failures.

#include "db/dm_support.h"
#include "db/guard.h"
#include "fixtures/amounts.h"
#include "global/text_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdint>
#include <functional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// ---- creation and upgrade ---------------------------------------------------

TEST(FirstStart, CreatesTheDatabaseInANewFolderWithItsShopIdentity)
{
    // The folder data/2026/ does not exist in the temporary directory, so ConnectDatabase must
    // create it along with the file. The checks then read the new file directly. It must have a
    // page size of 4096, UTF8, and 90 user relations. Its one FDOS row must carry the name given
    // to the module and fixed label prefixes. The parameter and vendor tables must be empty, and
    // the ticket generator must be at zero.
    ScriptedResponder responder;
    TestDir dir;
    const QString folder = dir.path() + u"data/2026/"_s;
    const QString path = folder + u"D01_MARVEK_2026.FDB"_s;
    Identity nobody;
    {
        // The scope ends the module's life before the file is opened directly.
        TDM dm(LocalValues(path, folder), nobody, u"Supérette Café"_s);
        ASSERT_TRUE(dm.ConnectDatabase()) << responder.texts().join(u'|').toStdString();
        EXPECT_TRUE(dm.isConnected());
    }
    // every upgrade step failed without a word
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
    ASSERT_TRUE(QFileInfo::exists(path));

    DirectDb db(path);
    EXPECT_EQ(db.integer(u"SELECT MON$PAGE_SIZE FROM MON$DATABASE"_s), 4096);
    EXPECT_EQ(db.text(u"SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"_s), u"UTF8"_s);
    // Views also carry a system flag of 0, so these 90 relations count tables and views alike.
    EXPECT_EQ(db.count(u"RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"_s), 90);
    ASSERT_EQ(db.count(u"FDOS"_s), 1);
    auto fdos = db.query(u"SELECT * FROM FDOS"_s);
    ASSERT_TRUE(fdos->next());
    // clang-format off
    const std::pair<const char16_t *, const char16_t *> labels[] = {
        {u"STATUT", u"Supérette Café"}, {u"RC", u"R.C : "},     {u"RIB", u"R.I.B : "}, {u"MF", u"M.F : "},
        {u"AI", u"A.I : "},             {u"NIS", u"N.I.S : "}, {u"TIMBRE", u"0"},     {u"LIB1", u""},
        {u"LIB2", u""},                 {u"LIB3", u""},
    };
    // clang-format on
    for (const auto &[column, value] : labels) {
        // Each of these columns must be non-null and hold its exact text, including the empty LIB1
        // to LIB3. ACTIVITE alone stays null.
        EXPECT_FALSE(fdos->isNull(QString::fromUtf16(column))) << QString::fromUtf16(column).toStdString();
        EXPECT_EQ(fdos->getString(QString::fromUtf16(column)), QString::fromUtf16(value));
    }
    EXPECT_TRUE(fdos->isNull(u"ACTIVITE"_s));
    // Releases the open statement before the counts below and before the detach.
    fdos.reset();
    EXPECT_EQ(db.count(u"T_PARAMS"_s), 0);
    EXPECT_EQ(db.count(u"T_VENDORS"_s), 0);
    // GEN_ID with a step of 0 reads the generator without advancing it.
    EXPECT_EQ(db.integer(u"SELECT GEN_ID(GEN_ID_FENT_CS, 0) FROM RDB$DATABASE"_s), 0);
    // the table of the script, with its key, not the keyless one of the upgrade
    EXPECT_EQ(db.count(u"RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'PK_T_BONUS_1'"_s), 1);
    db.c.detach();

    // The next start finds the database and adds nothing.
    {
        // The second start passes a different name. STATUT keeping the first name shows that the
        // existing FDOS row is not rewritten.
        TDM dm(LocalValues(path, folder), nobody, u"Autre nom"_s);
        ASSERT_TRUE(dm.ConnectDatabase());
    }
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
    DirectDb again(path);
    EXPECT_EQ(again.count(u"FDOS"_s), 1);
    EXPECT_EQ(again.text(u"SELECT STATUT FROM FDOS"_s), u"Supérette Café"_s);
}

// The replacement script fails on its second CREATE TABLE HALF. The single message starts with the
// fixed prefix and the path, each followed by \r. It then carries the engine's reason naming HALF,
// and no file may remain after either start.
TEST(FirstStart, AFailedCreationScriptLeavesNoHalfBuiltDatabase)
{
    ScriptedResponder responder;
    TestDir dir;
    const QString path = dir.path() + u"D01_MARVEK_2026.FDB"_s;
    Identity nobody;
    // Twice: a file left behind would be attached the second time, without the script.
    for (int start = 0; start < 2; ++start) {
        responder.clear();
        TDM dm(LocalValues(path, dir.path()), nobody);
        dm.setCreationScript(u"CREATE TABLE HALF (X INTEGER);\nCREATE TABLE HALF (X INTEGER);\n"_s);
        EXPECT_FALSE(dm.ConnectDatabase());
        EXPECT_FALSE(dm.isConnected());
        ASSERT_EQ(responder.messages().size(), 1u);
        const QString &text = responder.messages()[0].text;
        EXPECT_TRUE(text.startsWith(u"Connexion à la base de données impossible :\r"_s + path + u'\r'))
            << text.toStdString();
        EXPECT_TRUE(text.contains(u"HALF"_s)) << "start " << start << ": " << text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

// Attaching failed right after the file was made: that file goes with the
// attempt, and a later connection to an existing database (the connection
// dialog's) neither runs the creation script there nor deletes it.
TEST(FirstStart, AFileThatCouldNotBeAttachedLeavesNoTrace)
{
    // The inserted vendor row marks the existing database. If the later connection ran the
    // creation script on it or made the file again, the row would no longer be counted once.
    ScriptedResponder responder;
    TestDir dir;
    const QString fresh = dir.path() + u"D01_MARVEK_2026.FDB"_s;
    TestDatabase existing;
    {
        DirectDb direct(existing.path());
        InsertVendor(direct, {.id = 5, .userId = "SAMIA", .nom = "BENALI", .prenom = "Samia", .password = "PW"});
    }
    Identity nobody;
    TDM dm(LocalValues(fresh, dir.path()), nobody);
    // The creator replaces the real file creation. It receives the connection parameters, so it
    // writes at the module's database path, and a plain text file there makes the attach fail.
    dm.setDatabaseFileCreator([](const fb::ConnectParams &p) {
        QFile f(p.database); // made, but no engine can attach it
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    });
    EXPECT_FALSE(dm.ConnectDatabase());
    EXPECT_FALSE(QFileInfo::exists(fresh));

    responder.clear();
    dm.setConnectionValues(LocalValues(existing.path(), existing.folder()));
    EXPECT_TRUE(dm.ConnectDatabase()) << responder.texts().join(u'|').toStdString();
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
    dm.CloseDatabase();
    ASSERT_TRUE(QFileInfo::exists(existing.path()));
    EXPECT_EQ(DirectDb(existing.path()).count(u"T_VENDORS WHERE USER_ID = 'SAMIA'"_s), 1);
}

// An older database, made by removing what the upgrade steps add.
struct UpgradeCase {
    // The label that SCOPED_TRACE shows for the case.
    const char *name;
    // Statements run on a fresh test database, each committed on its own, that undo what one
    // upgrade step adds.
    std::vector<const char16_t *> setup;
    const char16_t *check; // one text value
    // The exact text the check query must return after the module has connected once.
    const char16_t *expected;
};

// A T_PARAMS row with every listed column at 0. It is inserted before the drops so that the
// re-added columns have a row on which to show their values.
const char16_t *kParamsRow =
    u"INSERT INTO T_PARAMS (FMT_NO_FACT, FACT_BY_FACT, ENTETE, NO_BON, NORD_BON, USE_PACK, USE_MAJ, "
    u"USE_BON_CAISSE, PRINT_PACK, PRINT_PU, PRINT_DESIG, PRINT_OLD_SOLDE, DISPLAY_QT_ST, MODIF_DESIG, MODIF_TICKET, "
    u"DEFAULT_MP, DEC_STK, DEC_CRD_MAX, SAISIE_RAPIDE) VALUES (0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
    u"0)";

// clang-format off
const UpgradeCase kUpgradeCases[] = {
    {"ticket discounts",
     {u"INSERT INTO FENT_CS (ID_FACT) VALUES (1)", u"ALTER TABLE FENT_CS DROP MT_REM",
      u"ALTER TABLE FENT_CS DROP MTREMISE"},
     u"SELECT MT_REM || ',' || MTREMISE FROM FENT_CS", u"0.00,0.00"},
    {"counter parameters",
     {kParamsRow, u"ALTER TABLE T_PARAMS DROP ENABLE_REM_TILO", u"ALTER TABLE T_PARAMS DROP REM_TILO",
      u"ALTER TABLE T_PARAMS DROP MODIFY_PX_IN_TILO", u"ALTER TABLE T_PARAMS DROP APPLY_REM_AUTO",
      u"ALTER TABLE T_PARAMS DROP CA_POINT", u"ALTER TABLE T_PARAMS DROP VAL_POINT",
      u"ALTER TABLE T_PARAMS DROP MIN_BONUS"},
     u"SELECT ENABLE_REM_TILO || ',' || REM_TILO || ',' || MODIFY_PX_IN_TILO || ',' || APPLY_REM_AUTO || ',' || "
     u"CA_POINT || ',' || VAL_POINT || ',' || MIN_BONUS FROM T_PARAMS",
     u"0,0.00,0,0,0.00,0.00,0.00"},
    {"loyalty exclusion of articles",
     {u"INSERT INTO FART (ID_ART) VALUES (1)", u"ALTER TABLE FART DROP NOT_FIDEL"},
     u"SELECT NOT_FIDEL FROM FART", u"0"},
    {"loyalty card and points of customers",
     {u"INSERT INTO FCL (ID_CLIENT, NOM) VALUES (1, 'x')", u"ALTER TABLE FCL DROP CODE_B",
      u"ALTER TABLE FCL DROP NB_POINT"},
     u"SELECT '[' || CODE_B || '] ' || NB_POINT FROM FCL", u"[] 0.00"},
    {"pictures and favourites",
     {u"INSERT INTO FART (ID_ART) VALUES (1)", u"ALTER TABLE FART DROP IMAGE_NAME", u"ALTER TABLE FART DROP ART_IMAGE",
      u"ALTER TABLE FART DROP FAVORIS"},
     u"SELECT (SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'FART' AND RDB$FIELD_NAME IN "
     u"('IMAGE_NAME', 'ART_IMAGE')) || ',' || FAVORIS FROM FART",
     u"2,0"},
    {"promotion flag of ticket lines",
     {u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 1, 1)", u"ALTER TABLE FDET_CS DROP PROMO"},
     u"SELECT PROMO FROM FDET_CS", u"0"},
    {"loyalty discounts table, created without a key",
     {u"DROP TABLE T_BONUS"},
     u"SELECT (SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T_BONUS') || ',' || (SELECT COUNT(*) "
     u"FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = 'T_BONUS' AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY') "
     u"FROM RDB$DATABASE",
     u"1,0"},
    {"an existing discount generator is not reset",
     {u"DROP TABLE T_BONUS", u"SET GENERATOR GEN_ID_BONUS TO 5"},
     u"SELECT GEN_ID(GEN_ID_BONUS, 0) FROM RDB$DATABASE", u"5"},
    {"promotions table",
     {u"DROP TABLE T_PROMO", u"DROP SEQUENCE GEN_ID_PROMO"},
     u"SELECT (SELECT COUNT(*) FROM T_PROMO) || ',' || GEN_ID(GEN_ID_PROMO, 0) FROM RDB$DATABASE", u"0,0"},
    {"promotions table whose generator was left behind",
     {u"DROP TABLE T_PROMO", u"SET GENERATOR GEN_ID_PROMO TO 7"},
     u"SELECT (SELECT COUNT(*) FROM T_PROMO) || ',' || GEN_ID(GEN_ID_PROMO, 0) FROM RDB$DATABASE", u"0,7"},
    {"alternative prices table",
     {u"DROP TABLE T_OTHER_PRICE", u"DROP SEQUENCE GEN_ID_PRICE"},
     u"SELECT (SELECT COUNT(*) FROM T_OTHER_PRICE) || ',' || GEN_ID(GEN_ID_PRICE, 0) FROM RDB$DATABASE", u"0,0"},
    {"indices of the tables read at every scan",
     {u"DROP INDEX CODE_B_IDX1", u"DROP INDEX T_OTHER_PRICE_IDX1", u"DROP INDEX T_PROMO_IDX1"},
     u"SELECT LIST(TRIM(RDB$RELATION_NAME), ',') FROM (SELECT RDB$RELATION_NAME FROM RDB$INDICES WHERE "
     u"RDB$INDEX_NAME IN ('CODE_B_IDX1', 'T_OTHER_PRICE_IDX1', 'T_PROMO_IDX1') ORDER BY 1)",
     u"CODE_B,T_OTHER_PRICE,T_PROMO"},
    {"indices the stock statements and the rebuild read by article",
     {u"DROP INDEX FDET_H_IDX1", u"DROP INDEX MVT_STK_IDX1", u"DROP INDEX T_STK_INIT_IDX1"},
     u"SELECT LIST(TRIM(RDB$RELATION_NAME), ',') FROM (SELECT RDB$RELATION_NAME FROM RDB$INDICES WHERE "
     u"RDB$INDEX_NAME IN ('FDET_H_IDX1', 'MVT_STK_IDX1', 'T_STK_INIT_IDX1') ORDER BY 1)",
     u"FDET_H,MVT_STK,T_STK_INIT"},
    {"promotions and bands tables made again get their indices",
     {u"DROP TABLE T_PROMO", u"DROP TABLE T_OTHER_PRICE"},
     u"SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN ('T_OTHER_PRICE_IDX1', 'T_PROMO_IDX1')", u"2"},
    {"an up-to-date promotions table is left alone",
     {u"INSERT INTO T_PROMO (ID_PROMO, ID_ART, PRIX) VALUES (1, 1, 9.5)", u"SET GENERATOR GEN_ID_PROMO TO 3"},
     u"SELECT (SELECT COUNT(*) FROM T_PROMO) || ',' || GEN_ID(GEN_ID_PROMO, 0) FROM RDB$DATABASE", u"1,3"},
};
// clang-format on

TEST(Upgrade, BringsOlderDatabasesUpToDateSilently)
{
    // Each case gets its own database and responder. It applies its setup directly, then lets one
    // module connect and close. The upgrade must report nothing. For example, the discount columns
    // are dropped from a table holding one row, and after the upgrade that row reads "0.00,0.00".
    for (const UpgradeCase &c : kUpgradeCases) {
        SCOPED_TRACE(c.name);
        ScriptedResponder responder;
        TestDatabase file;
        {
            DirectDb older(file.path());
            for (const char16_t *sql : c.setup)
                older.exec(QString::fromUtf16(sql));
        }
        Identity nobody;
        TDM dm(LocalValues(file.path(), file.folder()), nobody);
        ASSERT_TRUE(dm.ConnectDatabase()) << responder.texts().join(u'|').toStdString();
        dm.CloseDatabase();
        EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
        DirectDb db(file.path());
        // The check queries join their values with || into one text. For instance "0,7" means
        // T_PROMO came back empty while its leftover generator kept 7.
        EXPECT_EQ(db.text(QString::fromUtf16(c.check)), QString::fromUtf16(c.expected));
    }
}

// A customer with 12.5 points and a card code goes through two module starts. Both values must
// come out unchanged, so the upgrade step for these columns leaves them alone once they exist.
TEST_F(DataModuleTest, LoyaltyPointsSurviveEveryStart)
{
    db().execAll({u"INSERT INTO FCL (ID_CLIENT, NOM, NB_POINT, CODE_B) VALUES (1, 'Client', 12.5, '2000000000015')"_s});
    // Releases the direct connection before the module starts. db() opens a new one for the checks
    // at the end.
    closeDirect();
    for (int start = 0; start < 2; ++start) {
        connectModule();
        dm_.reset();
    }
    EXPECT_EQ(db().money(u"SELECT NB_POINT FROM FCL"_s), M(u"12.5"));
    EXPECT_EQ(db().text(u"SELECT CODE_B FROM FCL"_s), u"2000000000015"_s);
}

// ---- connection failures ----------------------------------------------------------

TEST(ConnectionFailure, FolderThatCannotBeCreated)
{
    // A plain file named blocker stands where a folder is needed, so blocker/sub/ cannot be made.
    // Two messages are expected: first an error naming the folder and ending in \r, then the
    // connection failure naming the path.
    ScriptedResponder responder;
    TestDir dir;
    QFile blocker(dir.file(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = dir.path() + u"blocker/sub/"_s;
    const QString path = folder + u"X.FDB"_s;
    Identity nobody;
    TDM dm(LocalValues(path, folder), nobody);
    EXPECT_FALSE(dm.ConnectDatabase());
    EXPECT_FALSE(dm.isConnected());
    ASSERT_EQ(responder.messages().size(), 2u) << responder.texts().join(u'|').toStdString();
    EXPECT_EQ(responder.messages()[0].text, u"Impossible de créer le dossier : "_s + folder + u'\r');
    EXPECT_EQ(responder.messages()[0].kind, mkError);
    EXPECT_TRUE(responder.messages()[1].text.startsWith(u"Connexion à la base de données impossible :\r"_s + path));
}

// The 8192 bytes of 'x' make a file that exists but is no database. The single message is the
// prefix, the path and \r, followed by more text, the engine's reason. It is an error with only an
// OK button. The unchanged size shows that the failed attach neither rewrote nor truncated the
// file.
TEST(ConnectionFailure, FileThatIsNotADatabase)
{
    ScriptedResponder responder;
    TestDir dir;
    const QString path = dir.file(u"X.FDB"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();
    Identity nobody;
    TDM dm(LocalValues(path, dir.path()), nobody);
    EXPECT_FALSE(dm.ConnectDatabase());
    ASSERT_EQ(responder.messages().size(), 1u);
    const RecordedMessage &m = responder.messages()[0];
    const QString prefix = u"Connexion à la base de données impossible :\r"_s + path + u'\r';
    EXPECT_TRUE(m.text.startsWith(prefix)) << m.text.toStdString();
    EXPECT_GT(m.text.size(), prefix.size()) << "Firebird's reason is missing";
    EXPECT_EQ(m.kind, mkError);
    EXPECT_EQ(m.buttons, mbOKOnly);
    EXPECT_EQ(QFile(path).size(), 8192) << "the file was touched";
}

// connectionDialog is called when connecting fails. Inside it, a retry with the same bad values
// fails without opening the dialog again, and new values then connect. The outer call succeeds
// with the dialog shown once and one message in all. A dialog that returns false makes
// ConnectDatabase fail without any message.
TEST(ConnectionFailure, TheConnectionDialogCanConnectWithOtherValues)
{
    ScriptedResponder responder;
    TestDatabase good;
    TestDir dir;
    Identity nobody;
    const QString bad = dir.file(u"X.FDB"_s);
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();

    TDM dm(LocalValues(bad, dir.path()), nobody);
    int shown = 0;
    // The lambda calls back into the same module, so this case relies on ConnectDatabase accepting
    // a nested call from its own dialog.
    dm.connectionDialog = [&] {
        ++shown;
        EXPECT_FALSE(dm.ConnectDatabase()); // still the bad file: reported, no second dialog
        dm.setConnectionValues(LocalValues(good.path(), good.folder()));
        return dm.ConnectDatabase();
    };
    EXPECT_TRUE(dm.ConnectDatabase());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(dm.isConnected());
    EXPECT_EQ(responder.messages().size(), 1u);

    TDM cancelled(LocalValues(bad, dir.path()), nobody);
    cancelled.connectionDialog = [] { return false; };
    responder.clear();
    EXPECT_FALSE(cancelled.ConnectDatabase());
    EXPECT_TRUE(responder.messages().empty());
}

// ---- commit ------------------------------------------------------------------------

TEST_F(DataModuleTest, CommitOrRestoreRollsBackAFailedCommit)
{
    // A commit trigger refuses the commit of a marked row.
    db().execAll({u"CREATE EXCEPTION E_REFUSED 'refused'"_s,
                  u"CREATE TRIGGER REFUSE_COMMIT ACTIVE ON TRANSACTION COMMIT POSITION 0 AS BEGIN "
                  "IF (EXISTS(SELECT 1 FROM NET_R WHERE MT_NET = 666)) THEN EXCEPTION E_REFUSED; END"_s});
    // The trigger is created through the direct connection, which is then closed, so the module
    // attaches to a schema that already holds it.
    closeDirect();
    connectModule();
    fb::Connection &c = dm_->connection();
    c.prepare(u"INSERT INTO NET_R (MT_NET) VALUES (1)"_s)->execute();
    EXPECT_TRUE(dm_->CommitOrRestore());
    EXPECT_TRUE(responder_.messages().empty());

    c.prepare(u"INSERT INTO NET_R (MT_NET) VALUES (2)"_s)->execute();
    c.prepare(u"INSERT INTO NET_R (MT_NET) VALUES (666)"_s)->execute();
    // Rows 2 and 666 share one transaction. The trigger refuses the commit, and the restore drops
    // both rows, not only 666, which is why the final list is "1,3".
    EXPECT_FALSE(dm_->CommitOrRestore());
    ASSERT_EQ(responder_.messages().size(), 1u);
    EXPECT_EQ(responder_.messages()[0].text,
              u"Les informations n'ont pas été enregistrées ! Elles ont été restaurées."_s);
    EXPECT_EQ(responder_.messages()[0].kind, mkError);
    EXPECT_EQ(responder_.messages()[0].buttons, mbOKOnly);
    // nothing of the refused work reaches a later commit
    c.prepare(u"INSERT INTO NET_R (MT_NET) VALUES (3)"_s)->execute();
    EXPECT_TRUE(dm_->CommitOrRestore());
    // LIST over the ordered subquery gives the surviving rows in order, and the CAST drops their
    // decimals.
    EXPECT_EQ(db().text(u"SELECT LIST(CAST(MT_NET AS INTEGER), ',') FROM (SELECT MT_NET FROM NET_R ORDER BY 1)"_s),
              u"1,3"_s);
}

// ---- numbering and clock -------------------------------------------------------------

TEST_F(DataModuleTest, GeneratorValuesAreConsumed)
{
    // NextGeneratorValue advances the named generator and returns the new value, and each
    // generator counts on its own from 1. A name holding SQL text is rejected with
    // std::invalid_argument. A well-formed name that is unknown reaches the database and fails
    // with fb::Error.
    connectModule();
    EXPECT_EQ(dm_->NextGeneratorValue(u"GEN_ID_FENT_CS"_s), 1);
    EXPECT_EQ(dm_->NextGeneratorValue(u"GEN_ID_FENT_CS"_s), 2);
    EXPECT_EQ(dm_->NextGeneratorValue(u"GEN_ID_VENDORS"_s), 1);
    EXPECT_THROW(dm_->NextGeneratorValue(u"GEN_ID_ART, 1) FROM RDB$DATABASE; --"_s), std::invalid_argument);
    EXPECT_THROW(dm_->NextGeneratorValue(u"GEN_UNKNOWN"_s), fb::Error);
}

TEST_F(DataModuleTest, ServerClock)
{
    connectModule();
    const QString now = dm_->ServerNow();
    EXPECT_TRUE(QRegularExpression(u"^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"_s).match(now).hasMatch())
        << now.toStdString();
    const QDateTime server = dm_->ServerDateTime();
    // The server's time must be within 120 seconds of the local clock. The text form must also
    // start with the same dd/MM/yyyy date.
    EXPECT_LT(qAbs(server.secsTo(QDateTime::currentDateTime())), 120);
    EXPECT_EQ(now.left(10), server.toString(u"dd/MM/yyyy"_s));
}

TEST_F(DataModuleTest, NextDocumentNumberFollowsTheGreatestNumber)
{
    // NextDocumentNumber adds one to the greatest NOFACT of the table: none gives 1, and "00007"
    // with "00012" gives 13. The greatest is taken in text order, so with "A12" present it is no
    // number and the result falls back to 1, not 13. A table name holding SQL is rejected with
    // std::invalid_argument.
    connectModule();
    struct Case {
        std::vector<const char16_t *> numbers;
        int expected;
    };
    const Case cases[] = {
        {{}, 1},
        {{u"00007", u"00012"}, 13},
        {{u"00012", u"A12"}, 1}, // "A12" is the greatest in text order and no number
    };
    for (const Case &c : cases) {
        // Each case starts from an empty FENT_H, so only its own numbers count.
        db().exec(u"DELETE FROM FENT_H"_s);
        int id = 0;
        for (const char16_t *n : c.numbers)
            db().exec(
                u"INSERT INTO FENT_H (ID_FACT, NOFACT, ID_FOUR, MP, AVOIR) VALUES (%1, '%2', 1, 0, 0)"_s.arg(++id).arg(
                    QString::fromUtf16(n)));
        EXPECT_EQ(dm_->NextDocumentNumber(u"FENT_H"_s), c.expected) << c.numbers.size();
    }
    EXPECT_THROW(dm_->NextDocumentNumber(u"FENT_H; DELETE FROM FART"_s), std::invalid_argument);
}

// ---- article code generation -----------------------------------------------------------

TEST(ArticleBarcode, CheckDigitIsEan13)
{
    // Weights 1 and 3 alternate over the twelve digits. For 400638133393 the digits weighted 1 sum
    // to 4+0+3+1+3+9 = 20, and the others to 0+6+8+3+3+3 = 23, times 3 = 69. The total 89 leaves 1
    // to reach 90, so the check digit is 1.
    EXPECT_EQ(Ean13CheckDigit(u"989858500000"_s), 0);
    EXPECT_EQ(Ean13CheckDigit(u"400638133393"_s), 1);
    EXPECT_EQ(Ean13CheckDigit(u"989858500001"_s), 7);
    // The counter follows the fixed prefix 9898585, then comes the check digit over those twelve
    // characters. For "00017", 9+9+5+5+0+1 = 29 plus 3 × (8+8+8+0+0+7) = 93 gives 122, so the
    // check digit is 8. For "100000" the check digit 7 comes from 989858510000.
    EXPECT_EQ(ArticleBarcodeCandidate(u"00017"_s), u"9898585000178"_s);
    // past five digits the check digit still covers the first twelve characters only
    EXPECT_EQ(ArticleBarcodeCandidate(u"100000"_s), u"98985851000007"_s);
}

TEST_F(DataModuleTest, NewArticleBarcodeFollowsTheGreatestCode)
{
    // With no article, and again with one article without a code, the result uses counter 00000.
    // Each result is then stored, and the next results use counters 00001 and then 00017.
    connectModule();
    EXPECT_EQ(dm_->NewArticleBarcode(), u"9898585000000"_s) << "no article at all";
    db().exec(u"INSERT INTO FART (ID_ART, DESIG) VALUES (1, 'sans code')"_s);
    int id = 1;
    for (const char16_t *expected : {u"9898585000000", u"9898585000017", u"9898585000178"}) {
        const QString code = dm_->NewArticleBarcode();
        EXPECT_EQ(code, QString::fromUtf16(expected));
        db().exec(u"INSERT INTO FART (ID_ART, CODE_B) VALUES (%1, '%2')"_s.arg(++id).arg(code));
    }
}

TEST_F(DataModuleTest, NewArticleBarcodeEdgeCases)
{
    // Each case empties FART first. With 9999999999999 the greatest and 9898585999991 already
    // stored, the result takes the six-digit counter 100000. A greatest code that holds no number,
    // such as COCA-COLA, gives counter 00001. With ZZ00005 the greatest and 9898585000055 already
    // stored, that candidate is skipped for 00006, giving 9898585000062.
    connectModule();
    struct Case {
        const char *name;
        std::vector<const char16_t *> codes;
        const char16_t *expected;
    };
    // clang-format off
    const Case cases[] = {
        {"past 99999 the counter takes six digits",
         {u"9999999999999", u"9898585999991"}, u"98985851000007"},
        {"a greatest code that is no number starts again at 00001", {u"COCA-COLA"}, u"9898585000017"},
        {"a taken candidate is skipped", {u"ZZ00005", u"9898585000055"}, u"9898585000062"},
    };
    // clang-format on
    for (const Case &c : cases) {
        db().exec(u"DELETE FROM FART"_s);
        int id = 0;
        for (const char16_t *code : c.codes)
            db().exec(u"INSERT INTO FART (ID_ART, CODE_B) VALUES (%1, '%2')"_s.arg(++id).arg(QString::fromUtf16(code)));
        EXPECT_EQ(dm_->NewArticleBarcode(), QString::fromUtf16(c.expected)) << c.name;
    }
}

// ---- lookups ---------------------------------------------------------------------------

TEST_F(DataModuleTest, ArticleLookups)
{
    db().execAll({u"INSERT INTO FART (ID_ART, DESIG) VALUES (1, 'Café moulu 250 g')"_s,
                  u"INSERT INTO FART (ID_ART, DESIG) VALUES (2, 'Thé')"_s,
                  u"INSERT INTO FART (ID_ART, DESIG) VALUES (3, 'Sucre')"_s,
                  u"INSERT INTO FART (ID_ART, DESIG) VALUES (4, 'Sel')"_s,
                  u"INSERT INTO FART (ID_ART, DESIG) VALUES (5, 'Neuf')"_s,
                  u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 2, 1)"_s,
                  u"INSERT INTO FDET_H (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 3, 1)"_s,
                  u"INSERT INTO MVT_STK (ID_MVT, ID_ART, SENS, QTE) VALUES (1, 4, 1, 1)"_s,
                  u"INSERT INTO FART (ID_ART, DESIG) VALUES (6, 'Farine')"_s,
                  u"INSERT INTO FART (ID_ART, DESIG) VALUES (7, 'Huile')"_s,
                  u"INSERT INTO FDET_P (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 6, 1)"_s,
                  u"INSERT INTO T_STK_INIT (ID_ART, QTE) VALUES (7, 12)"_s});
    connectModule();
    EXPECT_EQ(dm_->ArticleDesignation(1), u"Café moulu 250 g"_s);
    EXPECT_EQ(dm_->ArticleDesignation(99), u"??????"_s);
    const std::pair<int, bool> used[] = {{1, false}, {2, true}, {3, true}, {4, true},
                                         {5, false}, {6, true}, {7, true}, {99, false}};
    for (const auto &[article, expected] : used)
        EXPECT_EQ(dm_->ArticleIsUsed(article), expected) << article;
}

TEST_F(DataModuleTest, StockAtDate)
{
    // The events of article 1 are an opening stock of 1000, 20 bought on 5 January, an invoice of
    // 2.5 with AVOIR 1 on 10 January, a ticket of 3 on 20 January, a credit note of 1 with AVOIR
    // -1 on 10 February, and a movement of 4 with SENS 1 on 1 March.
    db().execAll({
        u"INSERT INTO FART (ID_ART, DESIG) VALUES (1, 'x')"_s,
        u"INSERT INTO FENT (ID_FACT, DFACT, ID_CLIENT, MP, AVOIR) VALUES (1, '2026-01-10', 1, 0, 0)"_s,
        u"INSERT INTO FDET (ID_FACT, NUM, ID_ART, QTE, AVOIR) VALUES (1, 1, 1, 2.5, 1)"_s,
        u"INSERT INTO FENT (ID_FACT, DFACT, ID_CLIENT, MP, AVOIR) VALUES (2, '2026-02-10', 1, 0, 0)"_s,
        u"INSERT INTO FDET (ID_FACT, NUM, ID_ART, QTE, AVOIR) VALUES (2, 1, 1, 1, -1)"_s,
        u"INSERT INTO FENT_H (ID_FACT, NOFACT, DFACT, ID_FOUR, MP, AVOIR) VALUES (1, '00001', '2026-01-05', 1, 0, 0)"_s,
        u"INSERT INTO FDET_H (ID_FACT, NUM, ID_ART, QTE, AVOIR) VALUES (1, 1, 1, 20, 1)"_s,
        u"INSERT INTO FENT_CS (ID_FACT, DFACT) VALUES (1, '2026-01-20')"_s,
        u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 1, 3)"_s,
        u"INSERT INTO MVT_STK (ID_MVT, DATE_MVT, ID_ART, SENS, QTE) VALUES (1, '2026-03-01', 1, 1, 4)"_s,
        u"INSERT INTO T_STK_INIT (ID_ART, QTE) VALUES (1, 1000)"_s,
    });
    connectModule();
    // opening stock + purchases - invoices (a credit note comes back) - tickets + movements
    const std::pair<QDate, const char16_t *> cases[] = {{QDate(2026, 12, 31), u"1019.5"},
                                                        {QDate(2026, 1, 31), u"1014.5"},
                                                        {QDate(2026, 1, 5), u"1020"},
                                                        {QDate(2025, 12, 31), u"1000"}};
    // Traced: up to 5 January, 1000 + 20 = 1020. By 31 January, 1020 - 2.5 - 3 = 1014.5. By year
    // end, 1014.5 + 1 + 4 = 1019.5. Before any event the stock is the opening 1000, which counts
    // at every date.
    for (const auto &[date, stock] : cases)
        EXPECT_EQ(dm_->StockAtDate(1, date), M(stock)) << date.toString().toStdString();
    // The year-end figure must equal QT_ST as the triggers keep it, tying the date computation to
    // the stored stock.
    EXPECT_EQ(dm_->StockAtDate(1, QDate(2026, 12, 31)), db().money(u"SELECT QT_ST FROM FART WHERE ID_ART=1"_s))
        << "up to the last event: the stock the triggers keep";
    // An id with no article and no events gives a zero Money rather than an error.
    EXPECT_EQ(dm_->StockAtDate(2, QDate(2026, 12, 31)), Money());
}

// ---- the guard of event handlers -----------------------------------------------------------

TEST_F(DataModuleTest, GuardShowsTheErrorAndDropsHalfDoneWork)
{
    // GuardDb catches the failure of the second insert and shows it as one error naming the table.
    // The first insert succeeded, yet it must not reach the next commit, so NET_R stays empty
    // after a CommitOrRestore that succeeds.
    connectModule();
    fb::Connection &c = dm_->connection();
    const bool ok = GuardDb(c, [&] {
        c.prepare(u"INSERT INTO NET_R (MT_NET) VALUES (1)"_s)->execute();
        c.prepare(u"INSERT INTO NO_SUCH_TABLE (X) VALUES (1)"_s)->execute();
    });
    EXPECT_FALSE(ok);
    ASSERT_EQ(responder_.messages().size(), 1u);
    EXPECT_TRUE(responder_.messages()[0].text.contains(u"NO_SUCH_TABLE"_s))
        << responder_.messages()[0].text.toStdString();
    EXPECT_EQ(responder_.messages()[0].kind, mkError);
    EXPECT_TRUE(dm_->CommitOrRestore());
    EXPECT_EQ(db().count(u"NET_R"_s), 0);
}

TEST(Guard, ReportsEachKindOfFailure)
{
    ScriptedResponder responder;
    // The connection is never attached; none of the bodies touches it.
    fb::Connection unattached;
    struct Case {
        const char *name;
        std::function<void()> body;
        bool ok;
        QString message; // empty: no message
    };
    // Only success returns true. SilentAbort fails with no message, and an overflow of INT64_MAX
    // plus one unit shows kOverflowMessage. fb::Error shows its own text, while fb::CommitInDoubt
    // shows the fixed kCommitInDoubtMessage instead of its text. Any other std::exception shows
    // its what() text.
    const Case cases[] = {
        {"success", [] {}, true, {}},
        {"silent abort", [] { throw SilentAbort(); }, false, {}},
        {"overflow", [] { (void)(Money::fromRaw(INT64_MAX) + Money::fromUnits(1)); }, false,
         QString::fromUtf16(kOverflowMessage)},
        {"database error", [] { throw fb::Error(u"lock conflict on no wait transaction"_s, -901, 335544345); }, false,
         u"lock conflict on no wait transaction"_s},
        {"commit of unknown outcome",
         [] { throw fb::CommitInDoubt(u"Error writing data to the connection."_s, -902, 335544727); }, false,
         kCommitInDoubtMessage},
        {"other error", [] { throw std::runtime_error("disque plein"); }, false, u"disque plein"_s},
    };
    for (const Case &c : cases) {
        responder.clear();
        EXPECT_EQ(GuardDb(unattached, c.body), c.ok) << c.name;
        if (!c.message.isEmpty()) {
            ASSERT_EQ(responder.messages().size(), 1u) << c.name;
            EXPECT_EQ(responder.messages()[0].text, c.message) << c.name;
        } else {
            EXPECT_TRUE(responder.messages().empty()) << c.name;
        }
    }
}

} // namespace
