// Grid layouts in T_GRID and the rules of the column chooser.
#include "catalogue_fixture.h"

#include "catalogue/grid_layout.h"

namespace {

GridColumnLook look(int num, const QString &field, const QString &title, int width = 80)
{
    GridColumnLook l;
    l.num = num;
    l.field = field;
    l.title = title;
    l.width = width;
    l.fontName = u"DejaVu Sans"_s;
    return l;
}

// Each of the first four characters that is '1' sets bold, italic, underline and strike-out, in
// that order. Any other character, a missing character or an extra character sets nothing. So
// "1x1" reads as bold and underline, and "01" as italic only.
TEST(FontStyles, ReadAsFarAsTheyGo)
{
    struct Case {
        QString text;
        bool bold, italic, underline, strike;
    };
    const Case cases[] = {
        {u"0010"_s, false, false, true, false}, {u"1000"_s, true, false, false, false},
        {u"1111"_s, true, true, true, true},    {u"01"_s, false, true, false, false},
        {u""_s, false, false, false, false},    {u"1x1"_s, true, false, true, false},
        {u"11110"_s, true, true, true, true},
    };
    for (const Case &c : cases) {
        const FontStyle s = ParseFontStyle(c.text);
        EXPECT_EQ(s.bold, c.bold) << c.text.toStdString();
        EXPECT_EQ(s.italic, c.italic) << c.text.toStdString();
        EXPECT_EQ(s.underline, c.underline) << c.text.toStdString();
        EXPECT_EQ(s.strikeOut, c.strike) << c.text.toStdString();
    }
    EXPECT_EQ(FontStyleText({false, false, true, false}), u"0010"_s);
    EXPECT_EQ(StoredFieldName(u"FART.DESIG"_s), u"DESIG"_s);
    EXPECT_EQ(StoredFieldName(u"P_VENTE"_s), u"P_VENTE"_s);
    // Alignment code 1 stays 1, and 7 comes back as 2, as does 9 in the store test below.
    EXPECT_EQ(AlignmentCode(1), 1);
    EXPECT_EQ(AlignmentCode(7), 2);
}

class LayoutStore : public CatalogueTest {};

// The user and grid names are stored upper-cased ("samia" becomes SAMIA), and so is the field
// ("desig" becomes DESIG). The title and the font are cut to 40 characters. The width is capped at
// `kMaxGridWidth` and alignment 9 reads as 2. Storing an empty layout deletes only that user's
// rows.
TEST_F(LayoutStore, StoresPerUserAndGridAndCutsTexts)
{
    GridLayoutStore mine(*dm_, u"samia"_s, u"grdArt_V"_s);
    GridLayoutStore other(*dm_, u"KARIM"_s, u"grdArt_V"_s);
    EXPECT_FALSE(mine.hasLayout());
    GridColumnLook wide = look(1, u"desig"_s, QString(45, u'T'));
    wide.fontName = QString(50, u'F');
    wide.style = u"0010"_s;
    wide.align = 9;
    wide.width = 99999;
    ASSERT_TRUE(mine.store({look(0, u"CODE_B"_s, u"Code à barre"_s), wide}));
    ASSERT_TRUE(other.store({look(0, u"ID_ART"_s, u"Code"_s)}));
    const auto rows = mine.load();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].field, u"CODE_B"_s);
    EXPECT_EQ(rows[0].title, u"Code à barre"_s);
    EXPECT_EQ(rows[1].field, u"DESIG"_s);
    EXPECT_EQ(rows[1].title, QString(40, u'T'));
    EXPECT_EQ(rows[1].fontName, QString(40, u'F'));
    EXPECT_EQ(rows[1].style, u"0010"_s);
    EXPECT_EQ(rows[1].align, 2);
    EXPECT_EQ(rows[1].width, kMaxGridWidth);
    EXPECT_EQ(count(u"T_GRID WHERE USER_NAME='SAMIA' AND GRID_NAME='GRDART_V'"_s), 2);
    EXPECT_EQ(other.load().size(), 1u);
    // an empty layout removes the stored one
    ASSERT_TRUE(mine.store({}));
    EXPECT_FALSE(mine.hasLayout());
    EXPECT_TRUE(other.hasLayout());
}

// A server trigger refuses the QT_ST row, so the second store throws. The commit afterwards shows
// that none of the failed store's changes were kept: the previous two rows are still there.
TEST_F(LayoutStore, AFailingRowLeavesTheStoredLayoutAsItWas)
{
    // the second row of a new layout fails on the server
    dm_->connection().execute(u"CREATE EXCEPTION E_GRID 'refused'"_s);
    dm_->connection().execute(u"CREATE TRIGGER T_GRID_REFUSE FOR T_GRID BEFORE INSERT AS BEGIN IF (NEW.FLD_NAME = "
                              u"'QT_ST') THEN EXCEPTION E_GRID; END"_s);
    GridLayoutStore store(*dm_, u"SAMIA"_s, u"GRDART_V"_s);
    ASSERT_TRUE(store.store({look(0, u"CODE_B"_s, u"Code"_s), look(1, u"DESIG"_s, u"Désignation"_s)}));
    EXPECT_THROW(store.store({look(0, u"P_VENTE"_s, u"Prix"_s), look(1, u"QT_ST"_s, u"Stock"_s)}), fb::Error);
    dm_->connection().commit(); // nothing of the failed store is left to publish
    const auto rows = store.load();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].field, u"CODE_B"_s);
    EXPECT_EQ(rows[1].field, u"DESIG"_s);
}

TEST_F(LayoutStore, NullsAndShortValuesReadAsEmpty)
{
    // A row with only NUM and FLD_NAME set: the NULL width, style and font read as 0 and empty
    // strings.
    db().exec(u"INSERT INTO T_GRID (USER_NAME, GRID_NAME, NUM, FLD_NAME) VALUES ('SAMIA', 'GRDART_V', 0, 'DESIG')"_s);
    GridLayoutStore store(*dm_, u"SAMIA"_s, u"GRDART_V"_s);
    const auto rows = store.load();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].field, u"DESIG"_s);
    EXPECT_EQ(rows[0].width, 0);
    EXPECT_TRUE(rows[0].style.isEmpty());
    EXPECT_TRUE(rows[0].fontName.isEmpty());
}

// ---- column chooser -------------------------------------------------------------------------

std::vector<FieldTitle> gridColumns()
{
    // The available columns, in order. The P_VENTE title ends with a space.
    return {{u"ID_ART"_s, u"Code"_s},       {u"CODE_B"_s, u"Code à barre"_s}, {u"DESIG"_s, u"Désignation"_s},
            {u"P_VENTE"_s, u"Px vente "_s}, {u"REF"_s, u"Référence"_s},       {u"QT_ST"_s, u"Qté Stock"_s}};
}

QStringList fields(const std::vector<FieldTitle> &rows)
{
    QStringList out;
    for (const FieldTitle &r : rows)
        out << r.field;
    return out;
}

TEST(ColumnChooserRules, OpensWithTheShownColumnsChosen)
{
    // The shown titles are matched to the available columns by title, and "Inconnu" matches none.
    // The matched columns come first, in the shown order, and are marked as chosen.
    ColumnChooser c(gridColumns(), {u"Désignation"_s, u"Code"_s, u"Inconnu"_s});
    EXPECT_EQ(fields(c.chosen()), (QStringList{u"DESIG"_s, u"ID_ART"_s}));
    EXPECT_TRUE(c.available()[0].chosen);
    EXPECT_FALSE(c.available()[1].chosen);
    EXPECT_TRUE(c.available()[2].chosen);
}

TEST(ColumnChooserRules, AddRemoveAndMove)
{
    ColumnChooser c(gridColumns(), {});
    for (int row : {0, 1, 2, 3})
        EXPECT_EQ(c.add(row), ColumnChooser::AddResult::Added);
    EXPECT_EQ(c.add(2), ColumnChooser::AddResult::AlreadyChosen);
    EXPECT_EQ(c.add(6), ColumnChooser::AddResult::NoSuchRow);
    // removing the second of four moves the third and fourth up
    EXPECT_TRUE(c.remove(1));
    EXPECT_EQ(fields(c.chosen()), (QStringList{u"ID_ART"_s, u"DESIG"_s, u"P_VENTE"_s}));
    EXPECT_FALSE(c.available()[1].chosen);
    EXPECT_EQ(c.add(1), ColumnChooser::AddResult::Added);
    // `moveUp` and `moveDown` return the new index, or -1 at either end. `remove` fails for an
    // index past the end.
    EXPECT_EQ(c.moveUp(3), 2);
    EXPECT_EQ(fields(c.chosen()), (QStringList{u"ID_ART"_s, u"DESIG"_s, u"CODE_B"_s, u"P_VENTE"_s}));
    EXPECT_EQ(c.moveUp(0), -1);
    EXPECT_EQ(c.moveDown(3), -1);
    EXPECT_EQ(c.moveDown(0), 1);
    EXPECT_EQ(fields(c.chosen()), (QStringList{u"DESIG"_s, u"ID_ART"_s, u"CODE_B"_s, u"P_VENTE"_s}));
    EXPECT_FALSE(c.remove(4));
    c.removeAll();
    EXPECT_TRUE(c.chosen().empty());
    for (const auto &a : c.available())
        EXPECT_FALSE(a.chosen);
    c.addAll();
    EXPECT_EQ(fields(c.result()), fields(gridColumns()));
}

// A column whose title has been cleared is still chosen by `addAll` (6 rows), but `result()`
// leaves it out.
TEST(ColumnChooserRules, ColumnsWithoutATitleAreNotKept)
{
    auto columns = gridColumns();
    columns[4].title.clear();
    ColumnChooser c(columns, {});
    c.addAll();
    EXPECT_EQ(c.chosen().size(), 6u);
    EXPECT_EQ(fields(c.result()), (QStringList{u"ID_ART"_s, u"CODE_B"_s, u"DESIG"_s, u"P_VENTE"_s, u"QT_ST"_s}));
}

} // namespace
