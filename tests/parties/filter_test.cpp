// The type-ahead filter of the customer and supplier lists: which keys feed
// it, how a name is compared with it, and what the list shows as it is typed.
#include "global/colors.h"
#include "parties/listclient.h"
#include "parties/listfour.h"
#include "parties/type_ahead.h"
#include "parties_fixture.h"

#include <QAction>
#include <QKeyEvent>
#include <QTableView>

using namespace Qt::Literals::StringLiterals;

namespace {

// The cases set the boundary at '0': '0' itself and '/' just below it are refused, while '1' and
// ':' just above it are accepted, as are letters including 'é'.
TEST(TypeAheadTest, KeysAboveZeroFeedTheFilter)
{
    const struct {
        char16_t c;
        bool accepted;
    } cases[] = {{u'0', false}, {u' ', false}, {u'/', false}, {u'%', false}, {u'1', true},
                 {u'9', true},  {u':', true},  {u'a', true},  {u'Z', true},  {u'é', true}};
    for (const auto &c : cases)
        EXPECT_EQ(TypeAheadAccepts(QChar(c.c)), c.accepted) << char(c.c);
}

// Only A to Z ignore case: "étienne" matches "é" but "Étienne" does not. The pattern turns each
// ASCII letter into a [Xx] class, backslashes '+', '[', '%' and '_', and ends with '%' for "begins
// with". For example, "50%" becomes "50\%%". "5_0" does not match "5X0" because '_' is taken
// literally.
TEST(TypeAheadTest, NamesCompareWithoutCaseForAToZOnly)
{
    const struct {
        const char16_t *name, *filter;
        bool matches;
        const char16_t *pattern;
    } cases[] = {
        {u"DUPONT", u"DU", true, u"[Dd][Uu]%"}, {u"dubois", u"DU", true, u"[Dd][Uu]%"},
        {u"Durand", u"du", true, u"[Dd][Uu]%"}, {u"DAVID", u"DU", false, u"[Dd][Uu]%"},
        {u"étienne", u"é", true, u"é%"},        {u"Étienne", u"é", false, u"é%"},
        {u"ÉTIENNE", u"É", true, u"É%"},        {u"A+B [x]", u"a+b [", true, u"[Aa]\\+[Bb] \\[%"},
        {u"50% OFF", u"50%", true, u"50\\%%"},  {u"5X0", u"5_0", false, u"5\\_0%"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        EXPECT_EQ(MatchesTypeAhead(QString::fromUtf16(c.name), QString::fromUtf16(c.filter)), c.matches);
        EXPECT_EQ(TypeAheadPattern(QString::fromUtf16(c.filter)), QString::fromUtf16(c.pattern));
    }
    // An empty filter gives a null pattern, not an empty one.
    EXPECT_TRUE(TypeAheadPattern({}).isNull());
    // Only a to z are uppercased; à and é are left as written.
    EXPECT_EQ(UpperAToZ(u"àb cé z"_s), u"àB Cé Z"_s);
}

// The ids are 1 to 10 in this order; the row and id checks below rely on it.
const QStringList kNames = {u"DUPONT"_s,  u"dubois"_s, u"Durand"_s,  u"DAVID"_s,   u"étienne"_s,
                            u"Étienne"_s, u"ZOE"_s,    u"A+B [x]"_s, u"50% OFF"_s, u"5X0"_s};

class ListFilterTest : public PartiesTest {
protected:
    // The customers are written before connecting. The window is shown and made active so that the
    // key events sent to its grid are handled.
    void SetUp() override
    {
        for (int i = 0; i < kNames.size(); ++i)
            shop.customer(i + 1, kNames[i]);
        shop.connect();
        list = std::make_unique<TfrmListClient>(*shop.services);
        list->show();
        QApplication::setActiveWindow(list.get());
    }
    // Fetches until the model has every row, then reads the name column (column 0 is hidden).
    // Sorting makes the result independent of the list's own order.
    QStringList shown() const
    {
        QStringList names;
        auto &m = list->model();
        while (m.canFetchMore({}))
            m.fetchMore({});
        for (int r = 0; r < m.rowCount(); ++r)
            names << m.data(m.index(r, 1)).toString();
        names.sort();
        return names;
    }
    // Builds the expected list with MatchesTypeAhead itself, so the window is held to the same
    // rule the unit test checks.
    static QStringList beginningWith(const QString &filter)
    {
        QStringList names;
        for (const QString &n : kNames)
            if (MatchesTypeAhead(n, filter))
                names << n;
        names.sort();
        return names;
    }
    // Typed as a keyboard sends it (QTest::keyClicks knows no accented letter).
    void type(const QString &keys)
    {
        for (const QChar c : keys) {
            // A press event that carries only its text, so accented letters reach the filter the
            // way a keyboard would send them.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(list->grid(), &press);
        }
    }
    void key(Qt::Key k) { QTest::keyClick(list->grid(), k); }

    std::unique_ptr<TfrmListClient> list;
};

TEST_F(ListFilterTest, TypingNarrowsBackspaceWidensEscapeClearsThenCloses)
{
    EXPECT_EQ(shown().size(), kNames.size());
    EXPECT_EQ(list->statusText(2), u"10 Client(s)"_s);

    type(u"DU"_s);
    EXPECT_EQ(shown(), (QStringList{u"DUPONT"_s, u"Durand"_s, u"dubois"_s}));
    EXPECT_EQ(list->statusText(2), u"3 Client(s)"_s);
    EXPECT_EQ(list->statusText(3), u"Filtre ..."_s);
    EXPECT_EQ(list->statusText(4), u"DU"_s);

    // Both keys are refused, so the filter and the rows stay as they were for "DU".
    type(u"0 "_s); // neither "0" nor a space goes into the filter
    EXPECT_EQ(list->filterText(), u"DU"_s);
    EXPECT_EQ(shown(), beginningWith(u"DU"_s));

    key(Qt::Key_Backspace);
    EXPECT_EQ(list->filterText(), u"D"_s);
    // Backspace drops only the last character; the shorter "D" brings DAVID back.
    EXPECT_EQ(shown(), (QStringList{u"DAVID"_s, u"DUPONT"_s, u"Durand"_s, u"dubois"_s}));

    // The first Escape clears the filter and its status but leaves the window open. The second
    // Escape closes it as rejected.
    key(Qt::Key_Escape);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->filterText(), QString());
    EXPECT_EQ(list->statusText(3), QString());
    EXPECT_EQ(list->statusText(2), u"10 Client(s)"_s);
    EXPECT_EQ(shown().size(), kNames.size());

    key(Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(list->result(), QDialog::Rejected);
}

TEST_F(ListFilterTest, FiltersAsTheNamesAreWritten)
{
    const struct {
        const char16_t *typed;
        const char16_t *filter;
    } cases[] = {
        {u"é", u"é"},          // an accented first letter, compared as it is
        {u"É", u"É"},          //
        {u"a+b [", u"ab["},    // "+" and the space stay out, "[" is above "0"
        {u"50% OFF", u"5OFF"}, // "0", "%" and the space stay out
        {u"5x", u"5x"},        //
        {u"zoe", u"zoe"},      //
        {u"q", u"q"},          // nothing begins with it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
        // Each case starts from an empty filter, so only its own keys make up the filter.
        list->AnnulerFiltreClick();
        type(QString::fromUtf16(c.typed));
        EXPECT_EQ(list->filterText(), QString::fromUtf16(c.filter));
        EXPECT_EQ(shown(), beginningWith(list->filterText()));
        EXPECT_EQ(list->statusText(2), QString::number(shown().size()) + u" Client(s)"_s);
    }
    // The last case, "q", left the list empty. The menu action then clears the filter just as the
    // button does.
    EXPECT_EQ(shown(), QStringList());
    list->menuAction(u"mnAnnulerFiltre"_s)->trigger();
    EXPECT_EQ(list->filterText(), QString());
    EXPECT_EQ(shown().size(), kNames.size());
}

TEST_F(ListFilterTest, TheRowStaysWhenTheFilterKeepsIt)
{
    list->AnnulerFiltreClick();
    const int durand = 1 + int(kNames.indexOf(u"Durand"_s));
    // In ordinal order digits sort before letters, and 'U' before 'u', so DUPONT precedes Durand
    // and Durand is row 5.
    list->grid()->selectRow(5); // in name order: 50% OFF, 5X0, A+B [x], DAVID, DUPONT, Durand, ...
    ASSERT_EQ(list->currentId(), durand);
    type(u"d"_s);
    EXPECT_EQ(list->currentId(), durand);
    // "da" no longer matches Durand, so the selection falls to the first row, DAVID.
    type(u"a"_s); // Durand goes: the first row
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(list->currentId(), 1 + int(kNames.indexOf(u"DAVID"_s)));
}

TEST_F(ListFilterTest, EvenRowsShadedSelectionWhiteOnNavy)
{
    auto &m = list->model();
    EXPECT_FALSE(m.data(m.index(0, 1), Qt::BackgroundRole).isValid());
    // Zero-based rows 1 and 3 are shaded and rows 0 and 2 have no background.
    EXPECT_EQ(m.data(m.index(1, 1), Qt::BackgroundRole).value<QColor>(), FromTColor(16119285));
    EXPECT_FALSE(m.data(m.index(2, 1), Qt::BackgroundRole).isValid());
    EXPECT_EQ(m.data(m.index(3, 2), Qt::BackgroundRole).value<QColor>(), QColor(245, 245, 245));
    const QPalette pal = list->grid()->palette();
    // The same navy is used when the window is inactive, so the selected row stays visible without
    // focus.
    EXPECT_EQ(pal.color(QPalette::Active, QPalette::Highlight), QColor(0, 0, 128));
    EXPECT_EQ(pal.color(QPalette::Inactive, QPalette::Highlight), QColor(0, 0, 128));
    EXPECT_EQ(pal.color(QPalette::Active, QPalette::HighlightedText), QColor(Qt::white));
    EXPECT_TRUE(list->grid()->isColumnHidden(0));
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), u"Nom/Raison sociale"_s);
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), u"Adresse"_s);
}

TEST_F(PartiesTest, TheSupplierListFiltersAndCountsItsOwnWay)
{
    shop.supplier(1, u"SARL ALPHA"_s);
    shop.supplier(2, u"sarl beta"_s);
    shop.supplier(3, u"EURL GAMMA"_s);
    shop.connect();
    TfrmListFour list(*shop.services);
    list.show();
    EXPECT_EQ(list.windowTitle(), u"Fournisseurs"_s);
    EXPECT_EQ(list.statusText(2), u"3 Fournisseur(s)"_s);
    EXPECT_EQ(list.statusText(0), u"SAMIA"_s);
    EXPECT_EQ(list.statusText(1), u"2026"_s);
    // Both "SARL ALPHA" and "sarl beta" begin with "Sa" when case is ignored; "EURL GAMMA" drops
    // out.
    QTest::keyClicks(list.grid(), u"Sa"_s);
    EXPECT_EQ(list.statusText(2), u"2 Fournisseur(s)"_s);
    EXPECT_EQ(list.currentRow(), 0);
}

} // namespace
