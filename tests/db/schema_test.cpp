// The database built by the creation script has every object of the shop's
// schema with the given names, types, rules and defaults.

#include "fixtures/direct_db.h"
#include "fixtures/template_db.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// All tests of the suite read one shared database that is opened once: either a fresh copy of the
// template or the database named in TILO_SCHEMA_DATABASE. Tests that write use their own copy.
class Schema : public ::testing::Test {
protected:
    // TILO_SCHEMA_DATABASE (with TILO_SCHEMA_PASSWORD) checks another
    // database the same way, one made on a server for example.
    static void SetUpTestSuite()
    {
        const QString other = qEnvironmentVariable("TILO_SCHEMA_DATABASE");
        if (!other.isEmpty()) {
            // When another database is checked, file_ stays null, so only db_ owns anything.
            db_ = new DirectDb(other, qEnvironmentVariable("TILO_SCHEMA_PASSWORD"));
            return;
        }
        // The copy must outlive db_, which is why TearDownTestSuite deletes db_ before file_.
        file_ = new TestDatabase();
        db_ = new DirectDb(file_->path());
    }
    static void TearDownTestSuite()
    {
        delete db_;
        delete file_;
    }

    // Returns the first column of each row, trimmed, because names read from the system tables
    // come back padded with spaces.
    static QStringList names(const QString &sql)
    {
        QStringList out;
        auto st = db_->query(sql);
        while (st->next())
            out << st->getString(0).trimmed();
        return out;
    }

    // Static members, set up once per suite and shared by every test in it.
    static TestDatabase *file_;
    static DirectDb *db_;
};
TestDatabase *Schema::file_ = nullptr;
DirectDb *Schema::db_ = nullptr;

TEST_F(Schema, HasEveryTableWithItsNumberOfColumns)
{
    // clang-format off
    const std::map<QString, int> expected = {
        {u"ART_PER_MANAGER"_s, 3}, {u"BEN_MANAGER"_s, 5}, {u"CODE_B"_s, 3}, {u"CONSIGNE"_s, 8},
        {u"FACCES"_s, 3}, {u"FART"_s, 41}, {u"FART_TAXE"_s, 2}, {u"FCAMION"_s, 2}, {u"FCHAUF"_s, 2},
        {u"FCL"_s, 29}, {u"FCOM"_s, 2}, {u"FDEP"_s, 9}, {u"FDEPOT"_s, 2}, {u"FDET"_s, 13},
        {u"FDET_AF"_s, 12}, {u"FDET_AF_FR"_s, 12}, {u"FDET_C"_s, 12}, {u"FDET_CS"_s, 8},
        {u"FDET_C_CLT"_s, 10}, {u"FDET_DP"_s, 11}, {u"FDET_EMB_CL"_s, 4}, {u"FDET_EMB_FR"_s, 4},
        {u"FDET_H"_s, 14}, {u"FDET_L"_s, 12}, {u"FDET_P"_s, 12}, {u"FDET_PC"_s, 6}, {u"FDET_TMP"_s, 7},
        {u"FDET_TR"_s, 5}, {u"FDET_TR_ATT"_s, 5}, {u"FDOS"_s, 20}, {u"FEMB"_s, 5}, {u"FENT"_s, 25},
        {u"FENT_AF"_s, 19}, {u"FENT_AF_FR"_s, 19}, {u"FENT_C"_s, 20}, {u"FENT_CS"_s, 15},
        {u"FENT_C_CLT"_s, 11}, {u"FENT_DP"_s, 17}, {u"FENT_EMB_CL"_s, 10}, {u"FENT_EMB_FR"_s, 11},
        {u"FENT_H"_s, 22}, {u"FENT_L"_s, 11}, {u"FENT_P"_s, 21}, {u"FENT_PC"_s, 8}, {u"FENT_TMP"_s, 9},
        {u"FENT_TR"_s, 9}, {u"FENT_TR_ATT"_s, 9}, {u"FFAM"_s, 2}, {u"FFAM_DEP"_s, 2}, {u"FFAM_FCL"_s, 2},
        {u"FFR"_s, 23}, {u"FMARK"_s, 2}, {u"FVCR"_s, 13}, {u"FVFR"_s, 10}, {u"FWIL"_s, 3},
        {u"JV_MANAGER"_s, 6}, {u"MVT_STK"_s, 10}, {u"NET_R"_s, 2}, {u"PV_CLT"_s, 3}, {u"QTE_IN_DEPOT"_s, 3},
        {u"RAPPORT"_s, 12}, {u"REPORT"_s, 18}, {u"SIT_TIERS"_s, 8}, {u"SIT_TIERS_MANAGER"_s, 9},
        {u"SLD_EMB"_s, 4}, {u"SOLDE_CAISSE"_s, 2}, {u"T_BONUS"_s, 7}, {u"T_CA_CLIENT"_s, 4},
        {u"T_GRID"_s, 13}, {u"T_INVENT"_s, 13}, {u"T_INVENT_G"_s, 4}, {u"T_LOGGING"_s, 8},
        {u"T_LOG_OFF"_s, 5}, {u"T_MARGE_NEG"_s, 3}, {u"T_NO_SERIE"_s, 7}, {u"T_OTHER_PRICE"_s, 5},
        {u"T_PARAMS"_s, 52}, {u"T_PRET"_s, 8}, {u"T_PROMO"_s, 6}, {u"T_RACCOURCIS"_s, 4}, {u"T_SECUR"_s, 9},
        {u"T_SECUR_CS"_s, 8}, {u"T_SMALL_GOND"_s, 3}, {u"T_STK_INIT"_s, 6}, {u"T_TAXE"_s, 4},
        {u"T_TIERS"_s, 5}, {u"T_USERS"_s, 8}, {u"T_VENDORS"_s, 9}, {u"VENTE_ART_DET_MANAGER"_s, 5},
        {u"VT_HA_MANAGER"_s, 6},
    };
    // clang-format on
    std::map<QString, int> actual;
    // The LEFT JOIN keeps a table with no columns at a count of 0. system_flag 0 restricts the
    // query to user objects, and a NULL view_blr excludes views.
    auto st = db_->query(
        QStringLiteral("SELECT r.rdb$relation_name, COUNT(f.rdb$field_name) FROM rdb$relations r "
                       "LEFT JOIN rdb$relation_fields f ON f.rdb$relation_name = r.rdb$relation_name "
                       "WHERE r.rdb$system_flag = 0 AND r.rdb$view_blr IS NULL GROUP BY r.rdb$relation_name"));
    while (st->next())
        actual[st->getString(0).trimmed()] = int(st->getInt(1));
    // The maps are compared whole, so a missing table, an extra table or a wrong column count
    // fails the test.
    EXPECT_EQ(actual, expected);
}

TEST_F(Schema, ColumnsComeInTheirGivenOrder)
{
    // clang-format off
    const std::map<QString, QStringList> expected = {
        {u"FART"_s,
         QStringList{u"ID_ART"_s,    u"CODE_B"_s,     u"IS_PERISSABLE"_s, u"REF"_s,       u"ID_FAM"_s,
                     u"ID_MARK"_s,   u"DESIG"_s,      u"RAYON"_s,         u"COND"_s,      u"EMBALLAGE"_s,
                     u"ID_EMBALLAGE"_s, u"UM"_s,      u"STK_AL"_s,        u"QT_ST"_s,     u"QT_SI"_s,
                     u"POIDS"_s,     u"PU_SI"_s,      u"P_HA"_s,          u"P_VENTE"_s,   u"TVA"_s,
                     u"TX_HUILE"_s,  u"PV1"_s,        u"PV2"_s,           u"PV3"_s,       u"PV4"_s,
                     u"PV5"_s,       u"QTE_IN"_s,     u"QTE_OUT"_s,       u"TO_EXPORT"_s, u"VISIBLE"_s,
                     u"TEST_STK"_s,  u"TYPE_STK"_s,   u"DATEC"_s,         u"DATEM"_s,     u"ID_USER"_s,
                     u"IMAGE_NAME"_s, u"ART_IMAGE"_s, u"FAVORIS"_s,       u"COLOR_FOND"_s, u"COLOR_TEXT"_s,
                     u"NOT_FIDEL"_s}},
        {u"FENT_CS"_s,
         QStringList{u"ID_FACT"_s, u"ID_CLIENT"_s, u"DFACT"_s, u"HFACT"_s, u"ID_VENDOR"_s, u"ID_CAISSE"_s,
                     u"NO_CHQ"_s, u"MT_CHQ"_s, u"MT_ESP"_s, u"ORIGINE"_s, u"ID_TABLE"_s, u"ID_COUVERT"_s,
                     u"N_TABLE"_s, u"MTREMISE"_s, u"MT_REM"_s}},
        {u"FDET_CS"_s, QStringList{u"ID_FACT"_s, u"NUM"_s, u"ID_ART"_s, u"QTE"_s, u"P_HA"_s, u"P_UNIT"_s,
                                    u"PROMO"_s, u"TVA"_s}},
        {u"T_LOGGING"_s, QStringList{u"ID_USER"_s, u"DATE_LOG_ON"_s, u"TIME_LOG_ON"_s, u"DATE_LOG_OFF"_s,
                                      u"TIME_LOG_OFF"_s, u"STATUT"_s, u"ADR_IP"_s, u"PGM"_s}},
        {u"FCL"_s,
         QStringList{u"ID_CLIENT"_s, u"NOM"_s, u"ID_COM"_s, u"ID_CAT"_s, u"ID_FAM"_s, u"ADR"_s, u"VILLE"_s,
                     u"ID_WIL"_s, u"TEL"_s, u"FAX"_s, u"BLACKLIST"_s, u"MF"_s, u"RC"_s, u"AI"_s, u"NIS"_s,
                     u"CB"_s, u"CREDIT_MAX"_s, u"OLDSOLDE"_s, u"CURSOLDE"_s, u"MT_DIVERS"_s,
                     u"FID_NB_PASSAGE"_s, u"FID_NB_POINT"_s, u"FID_TOT_TTC"_s, u"DATEC"_s, u"DATEM"_s,
                     u"ID_USER"_s, u"CODE_B"_s, u"ACTIVITE"_s, u"NB_POINT"_s}},
        {u"FDOS"_s, QStringList{u"STATUT"_s, u"ACTIVITE"_s, u"CAPITAL"_s, u"ADR"_s, u"VILLE"_s, u"ID_WIL"_s,
                                 u"TEL"_s, u"FAX"_s, u"EMAIL"_s, u"WEB"_s, u"RC"_s, u"MF"_s, u"AI"_s,
                                 u"NIS"_s, u"RIB"_s, u"TIMBRE"_s, u"LIB1"_s, u"LIB2"_s, u"LIB3"_s, u"NOM"_s}},
    };
    // clang-format on
    for (const auto &[table, columns] : expected) {
        // Columns are listed in rdb$field_position order, so this checks the declared order and
        // not only which columns exist.
        const QStringList actual = names(QStringLiteral("SELECT rdb$field_name FROM rdb$relation_fields WHERE "
                                                        "rdb$relation_name = '%1' ORDER BY rdb$field_position")
                                             .arg(table));
        // The table name is added to the failure output to show which table differs.
        EXPECT_EQ(actual, columns) << table.toStdString();
    }
    // The last columns of the parameters row, which the counter reads.
    const QStringList params = names(QStringLiteral("SELECT rdb$field_name FROM rdb$relation_fields WHERE "
                                                    "rdb$relation_name = 'T_PARAMS' ORDER BY rdb$field_position"));
    // 52 is also T_PARAMS's column count in the first test. Checking it first keeps the slice
    // below meaningful.
    ASSERT_EQ(params.size(), 52);
    // mid(42) takes positions 42 to 51, the last ten columns of the row.
    EXPECT_EQ(params.mid(42), (QStringList{u"CA_POINT"_s, u"VAL_POINT"_s, u"MIN_BONUS"_s, u"APPLY_REM_AUTO"_s,
                                           u"REM_TILO"_s, u"MODIFY_PX_IN_TILO"_s, u"ENABLE_REM_TILO"_s, u"TILO_PRIX"_s,
                                           u"PRINT_TEL"_s, u"DELAI_PMT"_s}));
}

TEST_F(Schema, DomainsHaveTheirTypesAndNullRules)
{
    struct Domain {
        const char16_t *name;
        const char16_t *type; // rebuilt below from the system tables
        bool notNull;
    };
    // clang-format off
    const Domain expected[] = {
        {u"CHAR_1", u"VARCHAR(1) UTF8", false},    {u"CHAR_2", u"CHAR(2) UTF8", false},
        {u"CHAR_5", u"CHAR(5) UTF8", false},       {u"CHAR_6", u"VARCHAR(6) UTF8", false},
        {u"CHAR_7", u"VARCHAR(7) UTF8", false},    {u"CHAR_10", u"VARCHAR(10) UTF8", false},
        {u"CHAR_20", u"VARCHAR(20) UTF8", false},  {u"CHAR_30", u"VARCHAR(30) UTF8", false},
        {u"CHAR_40", u"VARCHAR(40) UTF8", false},  {u"CHAR_60", u"VARCHAR(60) UTF8", false},
        {u"CHAR_100", u"VARCHAR(100) UTF8", false}, {u"CHAR_200", u"VARCHAR(200) UTF8", false},
        {u"CHAR_300", u"VARCHAR(300) UTF8", false}, {u"DATE_1", u"DATE", false},
        {u"HOUR_1", u"TIME", false},               {u"DEC_15_2", u"DECIMAL(15,2)", false},
        {u"DEC_15_4", u"DECIMAL(15,4)", false},    {u"ID_INTEGER", u"INTEGER", true},
        {u"ID_SMALLINT", u"SMALLINT", false},      {u"ID_SMALLINT_NOT_NULL", u"SMALLINT", true},
        {u"INTEGER", u"INTEGER", false},
    };
    // clang-format on
    std::map<QString, std::pair<QString, bool>> actual;
    // Character set names are joined in for text domains. Excluding names that start with RDB$
    // drops the domains generated for columns declared with a bare type, so only named domains are
    // compared.
    auto st = db_->query(
        QStringLiteral("SELECT f.rdb$field_name AS NAME, f.rdb$field_type AS FTYPE, f.rdb$character_length AS LEN, "
                       "f.rdb$field_precision AS PREC, f.rdb$field_scale AS SCALE, f.rdb$null_flag AS NN, "
                       "c.rdb$character_set_name AS CS FROM rdb$fields f "
                       "LEFT JOIN rdb$character_sets c ON c.rdb$character_set_id = f.rdb$character_set_id "
                       "WHERE f.rdb$system_flag = 0 AND f.rdb$field_name NOT STARTING WITH 'RDB$'"));
    while (st->next()) {
        // Each type code the switch knows is turned into the text used in expected. The default
        // branch prints the raw code, so an unexpected type shows up in the failure instead of
        // being hidden.
        const int type = int(st->getInt(u"FTYPE"_s));
        // For string domains the length is the character length, so a UTF8 VARCHAR(40) reads 40
        // and not its byte size.
        const QString len = QString::number(st->getInt(u"LEN"_s));
        const QString cs = st->getString(u"CS"_s).trimmed();
        QString text;
        switch (type) {
        case 7:
            text = u"SMALLINT"_s;
            break;
        case 8:
            text = u"INTEGER"_s;
            break;
        case 12:
            text = u"DATE"_s;
            break;
        case 13:
            text = u"TIME"_s;
            break;
        case 14:
            text = u"CHAR("_s + len + u") "_s + cs;
            break;
        case 37:
            text = u"VARCHAR("_s + len + u") "_s + cs;
            break;
        case 16:
            // The scale is stored as a negative number, so it is negated: a stored scale of -2
            // with precision 15 gives "DECIMAL(15,2)".
            text = QStringLiteral("DECIMAL(%1,%2)").arg(st->getInt(u"PREC"_s)).arg(-st->getInt(u"SCALE"_s));
            break;
        default:
            text = QString::number(type);
        }
        // Only a flag value of 1 counts as not null.
        actual[st->getString(u"NAME"_s).trimmed()] = {text, st->getInt(u"NN"_s) == 1};
    }
    // The size check catches extra domains. The loop below catches missing domains and wrong types
    // or null rules.
    ASSERT_EQ(actual.size(), std::size(expected));
    for (const Domain &d : expected) {
        const auto it = actual.find(QString::fromUtf16(d.name));
        ASSERT_NE(it, actual.end()) << QString::fromUtf16(d.name).toStdString();
        EXPECT_EQ(it->second.first, QString::fromUtf16(d.type)) << QString::fromUtf16(d.name).toStdString();
        EXPECT_EQ(it->second.second, d.notNull) << QString::fromUtf16(d.name).toStdString();
    }
}

TEST_F(Schema, ColumnsDeclaredNotNullAreMarked)
{
    // Columns whose domain alone is not null carry no flag of their own.
    struct Column {
        const char16_t *table;
        const char16_t *column;
        bool declaredNotNull;
    };
    // clang-format off
    const Column cases[] = {
        {u"FENT_TMP", u"ID_FACT", false}, {u"FENT_TMP", u"NO_TICKET", true}, {u"FDET", u"AVOIR", false},
        {u"FDET_H", u"AVOIR", true},      {u"FWIL", u"CODE", true},          {u"T_SECUR_CS", u"TYPE_ACCES", false},
        {u"T_INVENT", u"ID_PIECE", true}, {u"T_NO_SERIE", u"NO_SERIE", true}, {u"FART", u"CODE_B", false},
    };
    // clang-format on
    for (const Column &c : cases) {
        // COALESCE turns an absent flag into 0. The rule above explains why ID_FACT on FENT_TMP
        // reads false even though its domain may forbid null.
        const bool flagged = db_->integer(QStringLiteral("SELECT COALESCE(rdb$null_flag, 0) FROM rdb$relation_fields "
                                                         "WHERE rdb$relation_name = '%1' AND rdb$field_name = '%2'")
                                              .arg(QString::fromUtf16(c.table), QString::fromUtf16(c.column))) == 1;
        // The failure output names the column as TABLE.COLUMN.
        EXPECT_EQ(flagged, c.declaredNotNull)
            << QString::fromUtf16(c.table).toStdString() << "." << QString::fromUtf16(c.column).toStdString();
    }
}

TEST_F(Schema, GeneratorsAllStartAtZero)
{
    // clang-format off
    const QStringList expected{
        u"GEN_FRD_ID"_s,        u"GEN_FUSERS_ID"_s,  u"GEN_ID_ART"_s,      u"GEN_ID_BONUS"_s,
        u"GEN_ID_CLIENT"_s,     u"GEN_ID_DEP"_s,     u"GEN_ID_EMB_CL"_s,   u"GEN_ID_EMB_FR"_s,
        u"GEN_ID_FENT"_s,       u"GEN_ID_FENT_AF"_s, u"GEN_ID_FENT_AF_FR"_s, u"GEN_ID_FENT_C"_s,
        u"GEN_ID_FENT_CS"_s,    u"GEN_ID_FENT_DP"_s, u"GEN_ID_FENT_H"_s,   u"GEN_ID_FENT_L"_s,
        u"GEN_ID_FENT_P"_s,     u"GEN_ID_FENT_SF"_s, u"GEN_ID_FOUR"_s,     u"GEN_ID_FWIL"_s,
        u"GEN_ID_MARK"_s,       u"GEN_ID_MVT_STK"_s, u"GEN_ID_PRET"_s,     u"GEN_ID_PRICE"_s,
        u"GEN_ID_PROMO"_s,      u"GEN_ID_RACCOURCIS"_s, u"GEN_ID_SECUR"_s, u"GEN_ID_SECUR_CS"_s,
        u"GEN_ID_TABLE"_s,      u"GEN_ID_TIERS"_s,   u"GEN_ID_USERS"_s,    u"GEN_ID_VCR"_s,
        u"GEN_ID_VENDORS"_s,    u"GEN_ID_VFR"_s,     u"GEN_MON_GENERATEUR"_s, u"GEN_RAPPORT_ID"_s,
    };
    // clang-format on
    EXPECT_EQ(names(u"SELECT rdb$generator_name FROM rdb$generators WHERE rdb$system_flag = 0 ORDER BY 1"_s), expected);
    // GEN_ID with a step of 0 reads a generator's current value without advancing it, so the check
    // leaves every generator as it found it.
    for (const QString &g : expected)
        EXPECT_EQ(db_->integer(u"SELECT GEN_ID("_s + g + u", 0) FROM rdb$database"_s), 0) << g.toStdString();
}

TEST_F(Schema, TriggersAreActiveAtPositionZeroOnTheirTables)
{
    // type: 1 before insert, 2 after insert, 4 after update, 5 before delete,
    // 113 before insert/update/delete, 114 after insert/update/delete.
    struct Trigger {
        const char16_t *name;
        const char16_t *table;
        int type;
    };
    // clang-format off
    const Trigger expected[] = {
        {u"FART_AIUD0", u"FART", 114},         {u"FART_BIUD0", u"FART", 113},
        {u"FCAMION_BI", u"FCAMION", 1},        {u"FCHAUF_BI", u"FCHAUF", 1},
        {u"FCL_AIUD0", u"FCL", 114},           {u"FCOM_BI", u"FCOM", 1},
        {u"FDEPOT_BI", u"FDEPOT", 1},          {u"FDET_AI0", u"FDET", 2},
        {u"FDET_AIUD0", u"FDET", 114},         {u"FDET_AU0", u"FDET", 4},
        {u"FDET_BD0", u"FDET", 5},             {u"FDET_BI0", u"FDET", 1},
        {u"FDET_CS_AI0", u"FDET_CS", 2},       {u"FDET_CS_AIUD0", u"FDET_CS", 114},
        {u"FDET_CS_AU0", u"FDET_CS", 4},       {u"FDET_CS_BD0", u"FDET_CS", 5},
        {u"FDET_C_AIUD0", u"FDET_C", 114},     {u"FDET_DP_AIUD0", u"FDET_DP", 114},
        {u"FDET_H_AI0", u"FDET_H", 2},         {u"FDET_H_AIUD0", u"FDET_H", 114},
        {u"FDET_H_AU0", u"FDET_H", 4},         {u"FDET_H_BD0", u"FDET_H", 5},
        {u"FDET_H_BI", u"FDET_H", 1},          {u"FDET_L_AIUD0", u"FDET_L", 114},
        {u"FDET_P_AIUD0", u"FDET_P", 114},     {u"FDET_TR_AI0", u"FDET_TR", 2},
        {u"FDET_TR_AU0", u"FDET_TR", 4},       {u"FDET_TR_BD0", u"FDET_TR", 5},
        {u"FEMB_BI", u"FEMB", 1},              {u"FENT_AIUD0", u"FENT", 114},
        {u"FENT_CS_AIUD0", u"FENT_CS", 114},   {u"FENT_DP_AIUD0", u"FENT_DP", 114},
        {u"FENT_H_AIUD0", u"FENT_H", 114},     {u"FENT_L_AIUD0", u"FENT_L", 114},
        {u"FENT_P_AIUD0", u"FENT_P", 114},     {u"FFAM_BI", u"FFAM", 1},
        {u"FFAM_DEP_BI", u"FFAM_DEP", 1},      {u"FFAM_FCL_BI", u"FFAM_FCL", 1},
        {u"FFR_AIUD0", u"FFR", 114},           {u"FMARK_BI", u"FMARK", 1},
        {u"FVCR_AIUD0", u"FVCR", 114},         {u"FVFR_AIUD0", u"FVFR", 114},
        {u"MVT_STK_AI0", u"MVT_STK", 2},       {u"MVT_STK_AU0", u"MVT_STK", 4},
        {u"MVT_STK_BD0", u"MVT_STK", 5},       {u"RAPPORT_BI", u"RAPPORT", 1},
        {u"STK_INIT_AI0", u"T_STK_INIT", 2},   {u"STK_INIT_AU0", u"T_STK_INIT", 4},
        {u"STK_INIT_BD0", u"T_STK_INIT", 5},   {u"T_LOGGING_BIUD0", u"T_LOGGING", 114},
        {u"T_LOG_OFF_BI0", u"T_LOG_OFF", 2},   {u"T_RACCOURCIS_AIUD0", u"T_RACCOURCIS", 114},
        {u"T_RACCOURCIS_BIUD0", u"T_RACCOURCIS", 113}, {u"T_SECUR_BI0", u"T_SECUR", 1},
        {u"T_SECUR_CS_BI", u"T_SECUR_CS", 1},
    };
    // clang-format on
    auto st = db_->query(u"SELECT rdb$trigger_name, rdb$relation_name, rdb$trigger_type, rdb$trigger_sequence, "
                         "COALESCE(rdb$trigger_inactive, 0) FROM rdb$triggers WHERE rdb$system_flag = 0 "
                         "ORDER BY rdb$trigger_name"_s);
    // expected is sorted by name, as the query is, so i walks both lists in step.
    size_t i = 0;
    while (st->next()) {
        // Stops at the first trigger beyond the list, naming it.
        ASSERT_LT(i, std::size(expected)) << "extra trigger " << st->getString(0).toStdString();
        const Trigger &t = expected[i++];
        EXPECT_EQ(st->getString(0).trimmed(), QString::fromUtf16(t.name));
        EXPECT_EQ(st->getString(1).trimmed(), QString::fromUtf16(t.table)) << QString::fromUtf16(t.name).toStdString();
        EXPECT_EQ(st->getInt(2), t.type) << QString::fromUtf16(t.name).toStdString();
        // Column 3 is the trigger's position, which must be 0 for every trigger.
        EXPECT_EQ(st->getInt(3), 0) << QString::fromUtf16(t.name).toStdString();
        EXPECT_EQ(st->getInt(4), 0) << QString::fromUtf16(t.name).toStdString() << " is inactive";
    }
    // Catches triggers that are in the list but missing from the database.
    EXPECT_EQ(i, std::size(expected));
}

TEST_F(Schema, PrimaryKeysAndIndices)
{
    // Each primary key is rendered as "constraint table index". The index name can differ from the
    // constraint's name, as PK_FDET1 on FDET uses index PK_DET.
    EXPECT_EQ(
        names(u"SELECT TRIM(rdb$constraint_name) || ' ' || TRIM(rdb$relation_name) || ' ' || "
              "TRIM(rdb$index_name) FROM rdb$relation_constraints WHERE rdb$constraint_type = 'PRIMARY KEY' "
              "ORDER BY 1"_s),
        (QStringList{u"PK_FART FART PK_FART"_s, u"PK_FCL FCL PK_FCL"_s, u"PK_FDET1 FDET PK_DET"_s,
                     u"PK_FDET_CS FDET_CS PK_FDET_CS"_s, u"PK_FDET_H FDET_H PK_FDET_H"_s, u"PK_FENT FENT PK_FENT"_s,
                     u"PK_FENT_CS FENT_CS PK_FENT_CS"_s, u"PK_FENT_H FENT_H PK_FENT_H"_s,
                     u"PK_FENT_TR FENT_TR PK_FENT_TR"_s, u"PK_FENT_TR_ATT FENT_TR_ATT PK_FENT_TR_ATT"_s,
                     u"PK_QTE_IN_DEPOT QTE_IN_DEPOT PK_QTE_IN_DEPOT"_s, u"PK_T_BONUS_1 T_BONUS PK_T_BONUS_1"_s,
                     u"PK_T_NO_SERIE T_NO_SERIE PK_T_NO_SERIE"_s}));
    // Index -> table and columns, keys included. A database the data module
    // has opened also holds its index of the ticket list's newest-first order.
    QStringList indices = names(u"SELECT TRIM(i.rdb$index_name) || ' ' || TRIM(i.rdb$relation_name) || ' ' || "
                                "LIST(TRIM(s.rdb$field_name), ',') FROM rdb$indices i "
                                "JOIN rdb$index_segments s ON s.rdb$index_name = i.rdb$index_name "
                                "WHERE i.rdb$system_flag = 0 AND i.rdb$index_name NOT STARTING WITH 'PK_' "
                                "GROUP BY i.rdb$index_name, i.rdb$relation_name ORDER BY 1"_s);
    if (!qEnvironmentVariableIsEmpty("TILO_SCHEMA_DATABASE")) {
        // removeAll must drop exactly one entry. The rest of the list is then compared as for a
        // fresh copy.
        EXPECT_EQ(indices.removeAll(u"FENT_CS_IDX_DESC FENT_CS ID_FACT"_s), 1);
    }
    EXPECT_EQ(
        indices,
        (QStringList{u"CODE_B_IDX1 CODE_B CODE_B"_s, u"FDET_CS_IDX1 FDET_CS ID_ART"_s, u"FDET_H_IDX1 FDET_H ID_ART"_s,
                     u"FDET_IDX1 FDET ID_ART"_s, u"FENT_CS_IDX1 FENT_CS ID_CLIENT"_s,
                     u"FENT_CS_IDX2 FENT_CS DFACT,HFACT"_s, u"FENT_IDX1 FENT ID_CLIENT"_s, u"FENT_IDX2 FENT DFACT"_s,
                     u"IDX_DESIG FART DESIG"_s, u"IDX_FART1 FART CODE_B"_s, u"MVT_STK_IDX1 MVT_STK ID_ART"_s,
                     u"T_NO_SERIE_IDX2 T_NO_SERIE TYPE_ID"_s, u"T_OTHER_PRICE_IDX1 T_OTHER_PRICE ID_ART"_s,
                     u"T_PROMO_IDX1 T_PROMO ID_ART"_s, u"T_STK_INIT_IDX1 T_STK_INIT ID_ART"_s}));
    // A compound key lists its columns in segment order, so this expects ID_BONUS before
    // ID_CLIENT.
    EXPECT_EQ(names(u"SELECT LIST(TRIM(rdb$field_name), ',') FROM rdb$index_segments "
                    "WHERE rdb$index_name = 'PK_T_BONUS_1'"_s),
              QStringList{u"ID_BONUS,ID_CLIENT"_s});
}

// Every table of the shared back-office product as described in
// shared_tables.txt: its columns in order, each with its domain (or bare
// type), its own not null, its default, and the table's primary key.
TEST_F(Schema, SharedTablesHaveTheirColumnsDomainsDefaultsAndKeys)
{
    // The description is read from the source tree through the TILO_SOURCE_DIR_FALLBACK prefix.
    QFile described(QStringLiteral(TILO_SOURCE_DIR_FALLBACK "/tests/db/shared_tables.txt"));
    ASSERT_TRUE(described.open(QIODevice::ReadOnly | QIODevice::Text));
    // "TABLE key PK (A, B) [index IDX]" or "TABLE no key", then "    COLUMN TYPE [not null] [default X]"
    static const QRegularExpression tableLine(
        QStringLiteral("^(\\w+) (?:no key|key (\\w+) \\(([^)]*)\\)(?: index (\\w+))?)$"));
    // The type group is lazy, so " not null" and " default ..." are captured separately instead of
    // being absorbed into the type.
    static const QRegularExpression columnLine(
        QStringLiteral("^\\s+(\\w+) ([\\w(), ]+?)( not null)?(?: default (.+))?$"));
    // Each table maps to its key text followed by one text per column, in the same shape that
    // actual is built in below.
    std::map<QString, QStringList> expected;
    QString table;
    int tables = 0;
    while (!described.atEnd()) {
        // chopped(1) drops the newline; text mode has already turned line endings into a single
        // newline.
        const QString line = QString::fromUtf8(described.readLine()).chopped(1);
        if (const auto t = tableLine.match(line); t.hasMatch()) {
            table = t.captured(1);
            ++tables;
            // The index name defaults to the constraint name when the line has no index clause.
            // For example, "T key PK_T (A, B)" gives "PK_T (A, B) PK_T".
            expected[table] << (t.captured(2).isEmpty()
                                    ? u"no key"_s
                                    : t.captured(2) + u" ("_s + t.captured(3) + u") "_s +
                                          (t.captured(4).isEmpty() ? t.captured(2) : t.captured(4)));
            continue;
        }
        const auto c = columnLine.match(line);
        // Any line that is neither a table line nor a column line fails the test and is shown.
        ASSERT_TRUE(c.hasMatch()) << line.toStdString();
        // Parenthesised types and Smallint or Integer are upper-cased to match how bare types are
        // rendered below, so "Varchar(20)" becomes "VARCHAR(20)". Domain names stay as written.
        QString type = c.captured(2);
        // a bare type is described by the type itself: its generated domain has no name of ours
        if (type.contains(u'(') || type == u"Smallint" || type == u"Integer")
            type = type.toUpper();
        expected[table] << c.captured(1) + u' ' + type + (c.captured(3).isEmpty() ? QString() : u" not null"_s) +
                               (c.captured(4).isEmpty() ? QString() : u" default "_s + c.captured(4));
    }
    // The file must describe exactly 63 tables.
    ASSERT_EQ(tables, 63);

    // Only the tables named in the file are checked here; other tables are covered by the
    // column-count test.
    for (const auto &[name, rows] : expected) {
        QStringList actual;
        // Builds the same "constraint (columns) index" text from the database, with the key
        // columns joined by ", " in segment order.
        const QStringList keys =
            names(u"SELECT TRIM(c.rdb$constraint_name) || ' (' || (SELECT LIST(TRIM(s.rdb$field_name), ', ') FROM "
                  "(SELECT rdb$field_name FROM rdb$index_segments WHERE rdb$index_name = c.rdb$index_name "
                  "ORDER BY rdb$field_position) s) || ') ' || TRIM(c.rdb$index_name) FROM rdb$relation_constraints c "
                  "WHERE c.rdb$constraint_type = 'PRIMARY KEY' AND c.rdb$relation_name = '%1'"_s.arg(name));
        // If a table somehow had several primary keys, they would be joined with "|" and fail
        // against the single key expected.
        actual << (keys.isEmpty() ? u"no key"_s : keys.join(u'|'));
        auto st = db_->query(
            u"SELECT TRIM(rf.rdb$field_name) AS NAME, TRIM(rf.rdb$field_source) AS SRC, f.rdb$field_type AS FTYPE, "
            "f.rdb$character_length AS LEN, COALESCE(rf.rdb$null_flag, 0) AS NN, rf.rdb$default_source AS DEF "
            "FROM rdb$relation_fields rf JOIN rdb$fields f ON f.rdb$field_name = rf.rdb$field_source "
            "WHERE rf.rdb$relation_name = '%1' ORDER BY rf.rdb$field_position"_s.arg(name));
        while (st->next()) {
            QString type = st->getString(u"SRC"_s);
            // A column declared with a bare type has a generated RDB$ domain, so the type is
            // rebuilt from its code and length. A column on a named domain keeps the domain's
            // name.
            if (type.startsWith(u"RDB$"_s)) {
                const int t = int(st->getInt(u"FTYPE"_s));
                const QString len = QString::number(st->getInt(u"LEN"_s));
                type = t == 7    ? u"SMALLINT"_s
                       : t == 8  ? u"INTEGER"_s
                       : t == 14 ? u"CHAR("_s + len + u')'
                       : t == 37 ? u"VARCHAR("_s + len + u')'
                                 : QString::number(t);
            }
            // The stored default source includes the DEFAULT keyword, which is cut off: "DEFAULT
            // 0" becomes "0".
            QString def = st->getString(u"DEF"_s).trimmed();
            if (def.startsWith(u"DEFAULT"_s, Qt::CaseInsensitive))
                def = def.mid(7).trimmed();
            actual << st->getString(u"NAME"_s) + u' ' + type + (st->getInt(u"NN"_s) == 1 ? u" not null"_s : QString()) +
                          (def.isEmpty() ? QString() : u" default "_s + def);
        }
        // The table name is added to the failure output.
        EXPECT_EQ(actual, rows) << name.toStdString();
    }
}

TEST_F(Schema, ProceduresHaveTheirParametersAndResults)
{
    // Each procedure is rendered as NAME(inputs)->outputs. Parameter type 0 gives the inputs and 1
    // the outputs, each in declared order.
    EXPECT_EQ(names(u"SELECT TRIM(p.rdb$procedure_name) || '(' || "
                    "(SELECT LIST(TRIM(a.rdb$parameter_name), ',') FROM (SELECT rdb$parameter_name FROM "
                    "rdb$procedure_parameters WHERE rdb$procedure_name = p.rdb$procedure_name AND rdb$parameter_type "
                    "= 0 ORDER BY rdb$parameter_number) a) || ')->' || "
                    "(SELECT LIST(TRIM(b.rdb$parameter_name), ',') FROM (SELECT rdb$parameter_name FROM "
                    "rdb$procedure_parameters WHERE rdb$procedure_name = p.rdb$procedure_name AND rdb$parameter_type "
                    "= 1 ORDER BY rdb$parameter_number) b) "
                    "FROM rdb$procedures p WHERE p.rdb$system_flag = 0 ORDER BY 1"_s),
              (QStringList{u"GET_CA_CLIENT(ID_CLIENT,DATE_CA)->TOT_VENTE,TOT_CAISSE"_s,
                           u"GET_CA_FOUR(ID_FOUR,DATE_CA)->TOT_HA"_s,
                           u"GET_QTE_STK(ID_ART,DATE_F)->QTE_SLD_INIT,QTE_VENTE,QTE_HA,QTE_STK"_s,
                           u"GET_SLD_CLT(ID_CLIENT,HRE,DATE_SLD)->OLD_SOLDE,TOT_VENTE,TOT_CAISSE,TOT_VCR"_s,
                           u"GET_SLD_FFR(ID_FOUR,HRE,DATE_SLD)->OLD_SOLDE,TOT_HA,TOT_VFR"_s}));
}

// Writing tests work on their own copy.
TEST(SchemaRows, DefaultsAndFrenchTextAreStored)
{
    // A private copy, so these inserts never reach the database the Schema suite shares.
    TestDatabase file;
    DirectDb db(file.path());
    // The doubled quote is SQL's escape for one quote. The accented text checks that characters
    // outside ASCII round-trip through the UTF8 columns.
    db.exec(u"INSERT INTO FART (ID_ART, DESIG, RAYON) VALUES (1, 'Café crème à l''œuf', 'Épicerie')"_s);
    auto st = db.query(u"SELECT * FROM FART WHERE ID_ART = 1"_s);
    ASSERT_TRUE(st->next());
    EXPECT_EQ(st->getString(u"DESIG"_s), u"Café crème à l'œuf"_s);
    EXPECT_EQ(st->getString(u"RAYON"_s), u"Épicerie"_s);
    // Columns left out of the insert take their defaults: QT_ST reads as a zero Money, QTE_OUT is
    // not null, VISIBLE and TEST_STK are 1, and FAVORIS is 0.
    EXPECT_EQ(st->getMoney(u"QT_ST"_s), Money());
    EXPECT_FALSE(st->isNull(u"QTE_OUT"_s));
    EXPECT_EQ(st->getInt(u"VISIBLE"_s), 1);
    EXPECT_EQ(st->getInt(u"TEST_STK"_s), 1);
    EXPECT_EQ(st->getInt(u"FAVORIS"_s), 0);
    // PV1 has no default, so it stays null.
    EXPECT_TRUE(st->isNull(u"PV1"_s));
    st.reset();

    db.exec(u"INSERT INTO MVT_STK (ID_MVT, ID_ART, SENS, QTE) VALUES (1, 1, 1, 0)"_s);
    // ID_DEPOT was not given and defaults to -1.
    EXPECT_EQ(db.integer(u"SELECT ID_DEPOT FROM MVT_STK"_s), -1);
    db.exec(u"INSERT INTO T_INVENT (ID_INV) VALUES (1)"_s);
    // ID_PIECE likewise defaults to -1 when it is omitted.
    EXPECT_EQ(db.integer(u"SELECT ID_PIECE FROM T_INVENT"_s), -1);
    // a one-character column takes one accented character
    db.exec(u"INSERT INTO FENT_CS (ID_FACT, ORIGINE) VALUES (1, 'é')"_s);
    // The single accented character comes back unchanged.
    EXPECT_EQ(db.text(u"SELECT ORIGINE FROM FENT_CS"_s), u"é"_s);
}

} // namespace
