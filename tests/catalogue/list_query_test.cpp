// The article list's query and the article search on a small catalogue:
// which rows come back, and in which order, for what the user types.
#include "catalogue_fixture.h"

#include "catalogue/article_list_query.h"
#include "catalogue/article_search.h"
#include "db/list_query.h"

namespace {

class ArticleQueries : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        article(1, u"A100"_s, u"CAFE MOULU"_s, u"12.00", u"REF-1"_s);
        article(2, u"B200"_s, u"CAFE 50% ARABICA"_s, u"120.00", u"X_1"_s);
        article(3, u"C300"_s, u"THE D'ORIENT"_s, u"5.50", u"abc"_s);
        article(4, u"A_B"_s, u"A_B TEST"_s, u"1200.00");
        article(5, u"AXB"_s, u"AXB TEST"_s, u"3.12");
        article(6, u"50"_s, u"SUCRE 50 KG"_s, u"99.12");
        article(7, u"D400"_s, u"pain de mie"_s, u"0.33", u"PAIN"_s); // written in lower case elsewhere
    }
    // The ID_ART of every row, through the list query every list window reads with.
    std::vector<qint64> rows(const QString &select, const std::vector<ListSortKey> &keys, int key,
                             const fb::Params &params)
    {
        ListQuery q(dm_->connection(), select, {{u"ID_ART"_s, u"N°"_s, ListFormat::Integer}}, keys);
        if (key >= 0)
            q.setSortKey(key);
        for (const fb::Param &p : params)
            q.setParameter(p.name, p.value);
        q.open();
        while (q.fetchMore(100) > 0) {
        }
        std::vector<qint64> out;
        for (int r = 0; r < q.rowCount(); ++r)
            out.push_back(q.integer(r, 0));
        return out;
    }
    std::vector<qint64> rows(const ArticleListQuery &v)
    {
        const auto keys = v.isOrdered() ? ArticleListQuery::sortKeys() : std::vector<ListSortKey>{};
        return rows(v.select(), keys, v.isOrdered() ? v.sortKeyIndex() : -1, v.params());
    }
    std::vector<qint64> rows(const ArticleSearch &s)
    {
        return rows(s.select(), {{u"designation"_s, ArticleSearch::orderBy()}}, 0, s.params());
    }
};

using Ids = std::vector<qint64>;

TEST_F(ArticleQueries, ListFilterBySearchField)
{
    using F = ArticleSearchField;
    constexpr auto Start = ArticleListQuery::CodeMatch::Start;
    struct Case {
        F field;
        QString text;
        Ids expected;
        ArticleListQuery::CodeMatch codeMatch = ArticleListQuery::CodeMatch::Whole;
    };
    const Case cases[] = {
        {F::Designation, {}, {5, 4, 2, 1, 6, 3, 7}}, // everything, by the first twenty characters of the designation
        {F::Designation, u"ca"_s, {2, 1}},           // lower case finds the capitals
        {F::Designation, u"CAFE M"_s, {1}},
        {F::Designation, u"cafe %"_s, {}},  // "%" is a percent sign, not any text
        {F::Designation, u"A_B"_s, {4}},    // "_" is an underscore, not any character
        {F::Designation, u"THE D'"_s, {3}}, // a quote is a quote
        {F::Designation, u"pain"_s, {7}},   // as typed finds what was written in lower case
        {F::Designation, u"\\"_s, {}},
        {F::Code, u"A_B"_s, {4}}, // exact code only
        {F::Code, u"a_b"_s, {}},
        {F::Code, u"A1"_s, {}},
        {F::Code, u"50"_s, {6}},
        {F::Code, u"a"_s, {5, 4, 1}, Start}, // the codes beginning with it, by designation
        {F::Code, u"A_"_s, {4}, Start},
        {F::Code, u"5"_s, {6}, Start},
        {F::Code, u"%"_s, {}, Start},
        {F::Price, u"12"_s, {4, 2, 1}}, // 1200.00, 120.00 and 12.00 through the price's text
        {F::Price, u"12.0"_s, {1}},
        {F::Price, u"99"_s, {6}},
        {F::Price, u"sucre"_s, {6}}, // not a number: the designation
        {F::Price, u"'"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " in field " + std::to_string(int(c.field)) +
                     (c.codeMatch == Start ? ", codes beginning with it" : ""));
        EXPECT_EQ(rows(ArticleListQuery(c.field, c.text, c.codeMatch)), c.expected);
    }
}

TEST_F(ArticleQueries, TitleClicksSortAscendingDescendingAscending)
{
    ArticleListQuery v(ArticleSearchField::Designation, u"a"_s);
    EXPECT_EQ(rows(v), (Ids{5, 4}));
    v = ArticleListQuery(ArticleSearchField::Designation, {});
    const Ids byDesig{5, 4, 2, 1, 6, 3, 7}; // "pain de mie" sorts after the capitals
    const Ids byPrice{7, 5, 3, 1, 6, 2, 4};
    v.clickTitle(u"DESIG"_s);
    EXPECT_EQ(v.orderBy(), u"DESIG"_s);
    EXPECT_EQ(rows(v), byDesig);
    v.clickTitle(u"desig"_s);
    EXPECT_EQ(rows(v), Ids(byDesig.rbegin(), byDesig.rend()));
    v.clickTitle(u"DESIG"_s);
    EXPECT_EQ(rows(v), byDesig);
    v.clickTitle(u"P_VENTE"_s);
    EXPECT_EQ(rows(v), byPrice);
    v.clickTitle(u"P_VENTE"_s);
    EXPECT_EQ(rows(v), Ids(byPrice.rbegin(), byPrice.rend()));
    v.clickTitle(u"QT_ST"_s); // a column that does not sort
    EXPECT_EQ(rows(v), Ids(byPrice.rbegin(), byPrice.rend()));
    // the SQL stays the program's: a click changes the chosen order only
    EXPECT_EQ(v.select(), ArticleListQuery().select());

    // an exact code has no order: clicks leave it alone
    ArticleListQuery code(ArticleSearchField::Code, u"A_B"_s);
    code.clickTitle(u"DESIG"_s);
    EXPECT_TRUE(code.orderBy().isEmpty());
    EXPECT_EQ(code.sql(), code.select());
    EXPECT_EQ(rows(code), (Ids{4}));
}

TEST_F(ArticleQueries, SearchByModeAndText)
{
    using M_ = SearchMode;
    struct Case {
        M_ mode;
        QString text;
        Ids expected;
    };
    const Case cases[] = {
        {M_::BeginsWith, u"ca"_s, {2, 1}},
        {M_::Contains, u"50"_s, {2, 6, 3}}, // "CAFE 50%", "SUCRE 50 KG" and the price 5.50
        {M_::EndsWith, u"kg"_s, {6}},
        {M_::EndsWith, u"1"_s, {2, 1}}, // the references "X_1" and "REF-1"
        {M_::Contains, u"%"_s, {2}},
        {M_::Contains, u"_"_s, {4, 2}}, // "A_B TEST" and the reference "X_1"
        {M_::Contains, u"'"_s, {3}},
        {M_::BeginsWith, u"12"_s, {4, 2, 1}}, // 1200.00, 120.00 and 12.00
        {M_::BeginsWith, u"ref"_s, {1}},      // the reference in capitals
        {M_::Contains, u"abc"_s, {3}},        // a reference written in lower case, as typed
        {M_::BeginsWith, u"pain"_s, {7}},
        {M_::Contains, u"zzz"_s, {}},
        {M_::Contains, u"e"_s, {5, 4, 2, 1, 6, 3, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " in mode " + std::to_string(int(c.mode)));
        EXPECT_EQ(rows(ArticleSearch(c.mode, c.text)), c.expected);
    }
}

TEST(ArticleSearchValue, PatternsAndModes)
{
    EXPECT_EQ(ArticleSearch::pattern(SearchMode::BeginsWith, u"a%b"_s), u"a\\%b%"_s);
    EXPECT_EQ(ArticleSearch::pattern(SearchMode::Contains, u"x_\\"_s), u"%x\\_\\\\%"_s);
    EXPECT_EQ(ArticleSearch::pattern(SearchMode::EndsWith, u"kg"_s), u"%kg"_s);
    EXPECT_TRUE(ArticleSearch(SearchMode::Contains, {}).isEmpty());
    EXPECT_EQ(SearchModeOf(false, true, false), SearchMode::Contains);
    EXPECT_EQ(SearchModeOf(false, false, true), SearchMode::EndsWith);
    EXPECT_EQ(SearchModeOf(false, false, false), SearchMode::BeginsWith); // no flag: begins with
    EXPECT_EQ(SearchModeOf(true, true, false), SearchMode::Contains);
}

} // namespace
