// Named parameters and script splitting: the text that reaches Firebird.
#include "db/firebird/fb.h"

#include <gtest/gtest.h>

namespace {

struct MapCase {
    const char16_t *sql;
    const char16_t *mapped;
    std::vector<QString> names;
};

class MapNamedParametersTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapNamedParametersTest, PlaceholdersAndNames)
{
    const MapCase &c = GetParam();
    std::vector<QString> names;
    EXPECT_EQ(fb::MapNamedParameters(QString::fromUtf16(c.sql), &names), QString::fromUtf16(c.mapped));
    EXPECT_EQ(names, c.names);
}

const QString X = QStringLiteral("X");

INSTANTIATE_TEST_SUITE_P(
    Cases, MapNamedParametersTest,
    ::testing::Values(
        MapCase{u"SELECT * FROM FART WHERE ID_ART=:ID_ART",
                u"SELECT * FROM FART WHERE ID_ART=?",
                {QStringLiteral("ID_ART")}},
        // names are upper-cased; digits, "_" and "$" belong to a name
        MapCase{u"UPDATE T SET A=:a1_$b WHERE B=:Id",
                u"UPDATE T SET A=? WHERE B=?",
                {QStringLiteral("A1_$B"), QStringLiteral("ID")}},
        // a name used twice is bound twice
        MapCase{u"SELECT 1 FROM T WHERE A=:X OR B=:x", u"SELECT 1 FROM T WHERE A=? OR B=?", {X, X}},
        // string literals, with doubled quotes inside, are left alone
        MapCase{u"SELECT ':X', 'it'':s :Y' FROM T WHERE A=:X", u"SELECT ':X', 'it'':s :Y' FROM T WHERE A=?", {X}},
        MapCase{u"SELECT q'{:Y}' FROM T WHERE A=:X", u"SELECT q'{:Y}' FROM T WHERE A=?", {X}},
        // quoted identifiers
        MapCase{u"SELECT \"a:Y\"\"b\" FROM T WHERE A=:X", u"SELECT \"a:Y\"\"b\" FROM T WHERE A=?", {X}},
        // comments
        MapCase{u"-- :Y\nSELECT 1 /* :Z ' */ FROM T WHERE A=:X -- :W",
                u"-- :Y\nSELECT 1 /* :Z ' */ FROM T WHERE A=? -- :W",
                {X}},
        // "::" and a lone colon are no parameters
        MapCase{u"SELECT A::INT, ':' || B FROM T WHERE C = : D AND E=:X",
                u"SELECT A::INT, ':' || B FROM T WHERE C = : D AND E=?",
                {X}},
        MapCase{u"SELECT * FROM T \nWHERE (ID_ART =:ID_ART) AND\n ( :QTE BETWEEN QTE_MIN AND QTE_MAX)",
                u"SELECT * FROM T \nWHERE (ID_ART =?) AND\n ( ? BETWEEN QTE_MIN AND QTE_MAX)",
                {QStringLiteral("ID_ART"), QStringLiteral("QTE")}},
        // procedure bodies keep their variables; a block maps only its parameter list
        MapCase{u"CREATE PROCEDURE P (A INT) AS DECLARE V INT; BEGIN V = :A; END",
                u"CREATE PROCEDURE P (A INT) AS DECLARE V INT; BEGIN V = :A; END",
                {}},
        MapCase{u"/* c */ EXECUTE BLOCK (P INT = :X) AS DECLARE V INT; BEGIN SELECT 1 FROM RDB$DATABASE INTO :V; END",
                u"/* c */ EXECUTE BLOCK (P INT = ?) AS DECLARE V INT; BEGIN SELECT 1 FROM RDB$DATABASE INTO :V; END",
                {X}},
        // an unterminated literal runs to the end
        MapCase{u"SELECT :X, 'abc :Y", u"SELECT ?, 'abc :Y", {X}}));

struct SplitCase {
    const char16_t *script;
    QStringList statements;
};

class SplitScriptTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitScriptTest, Statements)
{
    EXPECT_EQ(fb::SplitScript(QString::fromUtf16(GetParam().script)), GetParam().statements);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitScriptTest,
    ::testing::Values(
        SplitCase{u"CREATE GENERATOR G1;\nCREATE GENERATOR G2;",
                  {QStringLiteral("CREATE GENERATOR G1"), QStringLiteral("CREATE GENERATOR G2")}},
        SplitCase{u"INSERT INTO T VALUES ('a;b', \"c;d\");SELECT 1 FROM X",
                  {QStringLiteral("INSERT INTO T VALUES ('a;b', \"c;d\")"), QStringLiteral("SELECT 1 FROM X")}},
        // comments before a statement are dropped, a ";" in a comment ends nothing
        SplitCase{u"-- a;b\nSELECT 1 /* ; */ FROM X; /* only a comment */ ;; \n",
                  {QStringLiteral("SELECT 1 /* ; */ FROM X")}},
        SplitCase{u"SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN X = 1; SUSPEND; END^\nSET TERM ; ^\nCOMMIT WORK;",
                  {QStringLiteral("CREATE PROCEDURE P AS BEGIN X = 1; SUSPEND; END"), QStringLiteral("COMMIT WORK")}},
        // any terminator, any case; the terminator inside a literal is text
        SplitCase{u"set term !! ;\nEXECUTE BLOCK AS BEGIN POST_EVENT '!!'; END!!\nset term ; !!\nSELECT 2 FROM Y;",
                  {QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT '!!'; END"), QStringLiteral("SELECT 2 FROM Y")}},
        SplitCase{u"  \n -- nothing\n", {}}));

} // namespace
