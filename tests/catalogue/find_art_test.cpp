// The article search of the counter and its grid layouts, driven as a vendor would.
#include "windows_fixture.h"

#include "catalogue/config_fact_grid.h"
#include "catalogue/find_art.h"
#include "catalogue/get_fields.h"
#include "catalogue/grid_layout.h"
#include "global/money_edit.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>

namespace {

// One call of the search's send callback: the code and the quantity it was given.
struct Sent {
    QString code;
    Money quantity;
};

// Four articles, one with no barcode (ID 4), used by the code-generation test. Article 1 has price
// 12.00 and article 2 has 120.00, so the text "12" matches both in the price search.
class FindArt : public CatalogueWindowTest {
protected:
    void SetUp() override
    {
        CatalogueWindowTest::SetUp();
        article(1, u"A100"_s, u"CAFE MOULU"_s, u"12.00", u"REF-1"_s);
        article(2, u"B200"_s, u"CAFE ARABICA"_s, u"120.00");
        article(3, u"C300"_s, u"THE VERT"_s, u"5.50");
        article(4, QString(), u"SUCRE EN MORCEAUX"_s, u"80.00");
    }
    std::unique_ptr<TfrmFindArt> open()
    {
        // The callback records each send in `sent_`. The window is shown and made active so that
        // simulated keys reach it.
        auto f = std::make_unique<TfrmFindArt>(*services_, [this](const QString &code, Money q) {
            sent_.push_back({code, q});
        });
        f->show();
        QApplication::setActiveWindow(f.get());
        return f;
    }
    void type(TfrmFindArt &f, const QString &text) { QTest::keyClicks(f.edSearch(), text); }
    QStringList shown(TfrmFindArt &f)
    {
        // visible columns in display order, by field
        QStringList out;
        // Reads the columns from the applied look in display order, not from the model, whose
        // column positions stay fixed.
        for (const FieldTitle &c : f.gridLook().visibleColumns())
            out << c.field;
        return out;
    }
    QStringList designations(TfrmFindArt &f)
    {
        QStringList out;
        auto *m = f.grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 2).data().toString();
        return out;
    }
    // The layout of grid "grdArt_V" for user "SAMIA". The store upper-cases both names, as the
    // layout tests show.
    std::vector<GridColumnLook> stored() { return GridLayoutStore(*dm_, u"SAMIA"_s, u"grdArt_V"_s).load(); }
    void storeRows(const std::vector<GridColumnLook> &rows)
    {
        ASSERT_TRUE(GridLayoutStore(*dm_, u"SAMIA"_s, u"grdArt_V"_s).store(rows));
    }
    // Builds one stored row. `style` is four flags in order: bold, italic, underline, strike-out.
    static GridColumnLook row(int num, const QString &field, const QString &title, const QString &style = u"0000"_s)
    {
        GridColumnLook l;
        l.num = num;
        l.field = field;
        l.title = title;
        l.width = 90;
        l.style = style;
        l.fontName = u"DejaVu Sans"_s;
        l.fontSize = 9;
        l.color = 0xFFFFFF;
        l.fontColor = 0;
        return l;
    }

    std::vector<Sent> sent_;
};

// No stored layout: the four default columns are shown and also written to T_GRID.
TEST_F(FindArt, FirstUseShowsAndStoresTheDefaultColumns)
{
    EXPECT_TRUE(stored().empty());
    auto f = open();
    EXPECT_EQ(f->windowTitle(), u"Recherche article"_s);
    EXPECT_EQ(shown(*f), (QStringList{u"ID_ART"_s, u"CODE_B"_s, u"DESIG"_s, u"P_VENTE"_s}));
    const auto rows = stored();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].field, u"P_VENTE"_s);
    EXPECT_EQ(rows[3].title, u"Px Vente"_s);
    EXPECT_EQ(f->grid()->model()->headerData(1, Qt::Horizontal).toString(), u"Code à barre"_s);
    // The status bar shows the year and the date of the fixed clock (2026-03-14), then the program
    // name and version.
    EXPECT_EQ(f->statusText(0), u"2026"_s);
    EXPECT_EQ(f->statusText(1), u"14/03/2026"_s);
    EXPECT_EQ(f->statusText(2), u"Tilo 0.1.0.1"_s);
    // contains is the mode of a fresh settings file
    EXPECT_EQ(f->mode(), SearchMode::Contains);
    EXPECT_TRUE(f->edSearch()->text().isEmpty());
}

TEST_F(FindArt, StoredLayoutsApplyAsFarAsTheyGo)
{
    // "FART.P_VENTE" is reduced to "P_VENTE". Style "1" reads as bold only, and the zero width and
    // unknown font still leave a usable column.
    GridColumnLook broken = row(2, u"FART.P_VENTE"_s, u"Prix"_s, u"1"_s); // prefixed name, short style
    broken.width = 0;
    broken.fontName = u"Police Inexistante"_s;
    storeRows({row(0, u"DESIG"_s, u"Article"_s, u"0010"_s), row(1, u"NOT_A_FIELD"_s, u"Rien"_s), broken,
               row(3, u"REF"_s, u"Référence"_s)});
    auto f = open();
    // NOT_A_FIELD is dropped, so three of the four stored rows are shown.
    EXPECT_EQ(shown(*f), (QStringList{u"DESIG"_s, u"P_VENTE"_s, u"REF"_s}));
    type(*f, u"ca"_s);
    EXPECT_EQ(shown(*f), (QStringList{u"DESIG"_s, u"P_VENTE"_s, u"REF"_s})); // searching keeps it
    f->edSearch()->clear();
    QStringList titles;
    for (const FieldTitle &w : f->workingList())
        titles << w.title;
    EXPECT_EQ(titles, (QStringList{u"Article"_s, u"Prix"_s, u"Référence"_s})); // the unknown field is not listed
    type(*f, u"cafe"_s);
    // "0010" on DESIG: only the underline flag is set.
    const QFont desig = f->grid()->model()->index(0, 2).data(Qt::FontRole).value<QFont>();
    EXPECT_TRUE(desig.underline());
    EXPECT_FALSE(desig.bold());
    EXPECT_FALSE(desig.italic());
    EXPECT_FALSE(desig.strikeOut());
    const QFont price = f->grid()->model()->index(0, 3).data(Qt::FontRole).value<QFont>();
    EXPECT_TRUE(price.bold());
    EXPECT_FALSE(price.underline());
    // Model column 3 is P_VENTE; the stored width of 0 still gives it a visible width.
    EXPECT_GT(f->grid()->columnWidth(3), 0);
    EXPECT_EQ(f->grid()->model()->headerData(2, Qt::Horizontal).toString(), u"Article"_s);
}

TEST_F(FindArt, SearchesAsTheVendorTypes)
{
    auto f = open();
    f->selectMode(SearchMode::BeginsWith);
    type(*f, u"caf"_s);
    // Begins-with "caf" matches two articles, sorted by designation (ARABICA before MOULU). Status
    // slot 3 holds the count, and `lDesig` shows the current row.
    EXPECT_EQ(designations(*f), (QStringList{u"CAFE ARABICA"_s, u"CAFE MOULU"_s}));
    EXPECT_EQ(f->statusText(3), u"2"_s);
    EXPECT_EQ(f->lDesig()->text(), u"CAFE ARABICA"_s);
    // typed without a pause, the rows on screen are the last text's
    QTest::keyClicks(f->edSearch(), u"e m"_s);
    EXPECT_EQ(designations(*f), (QStringList{u"CAFE MOULU"_s}));
    EXPECT_EQ(f->statusText(3), u"1"_s);
    // deleting all the text keeps the last result and its count
    f->edSearch()->clear();
    EXPECT_EQ(designations(*f), (QStringList{u"CAFE MOULU"_s}));
    EXPECT_EQ(f->statusText(3), u"1"_s);
    // F6: contains
    type(*f, u"vert"_s);
    // No designation begins with "vert". F6 switches to contains, and the same text finds THE
    // VERT.
    EXPECT_TRUE(designations(*f).isEmpty());
    QTest::keyClick(f->edSearch(), Qt::Key_F6);
    EXPECT_EQ(f->mode(), SearchMode::Contains);
    EXPECT_EQ(designations(*f), (QStringList{u"THE VERT"_s}));
    QTest::keyClick(f->edSearch(), Qt::Key_F7);
    EXPECT_EQ(designations(*f), (QStringList{u"THE VERT"_s}));
    f->edSearch()->setText(u"12"_s);
    // F5 searches the price as text. "12" is in 12.00 and 120.00 but not in 5.50 or 80.00.
    QTest::keyClick(f->edSearch(), Qt::Key_F5); // the price through its text
    EXPECT_EQ(designations(*f), (QStringList{u"CAFE ARABICA"_s, u"CAFE MOULU"_s}));
}

TEST_F(FindArt, EnterQuantityAndSend)
{
    auto f = open();
    type(*f, u"moulu"_s);
    ASSERT_EQ(f->resultCount(), 1);
    // With exactly one result, Return moves to the quantity, preset to 1.0000.
    QTest::keyClick(f->edSearch(), Qt::Key_Return); // one result: to the quantity, 1
    EXPECT_EQ(QApplication::focusWidget(), f->edQte());
    EXPECT_EQ(f->edQte()->text(), u"1.0000"_s);
    // Keypad minus at 1 keeps 1, and keypad plus adds 1, giving 2.
    QTest::keyClick(f->edQte(), Qt::Key_Minus, Qt::KeypadModifier); // not below 1
    EXPECT_EQ(f->edQte()->valueOr(Money()), M(u"1"));
    QTest::keyClick(f->edQte(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(f->edQte()->valueOr(Money()), M(u"2"));
    // Return in the quantity sends article 1's code with quantity 2.
    QTest::keyClick(f->edQte(), Qt::Key_Return);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].code, u"A100"_s);
    EXPECT_EQ(sent_[0].quantity, M(u"2"));
    // after a send: quantity 1, the grid has the focus, the dialog stays
    EXPECT_EQ(f->edQte()->valueOr(Money()), M(u"1"));
    EXPECT_EQ(QApplication::focusWidget(), f->grid());
    EXPECT_TRUE(f->isVisible());

    QTest::keyClick(f->grid(), Qt::Key_Return); // from the grid: to the quantity
    EXPECT_EQ(QApplication::focusWidget(), f->edQte());
    f->edQte()->selectAll();
    // Fractional quantities are sent as typed: 0.5.
    QTest::keyClicks(f->edQte(), u"0.5"_s);
    QTest::keyClick(f->edQte(), Qt::Key_Return);
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[1].quantity, M(u"0.5"));

    // several results: Enter goes to the grid on the first one; arrows move
    f->edSearch()->setFocus();
    f->edSearch()->selectAll();
    // In contains mode, "e" matches all four designations. Sorted, they give ARABICA at row 0 and
    // MOULU at row 1.
    type(*f, u"e"_s);
    QTest::keyClick(f->edSearch(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f->grid());
    EXPECT_EQ(f->grid()->currentIndex().row(), 0);
    QTest::keyClick(f->grid(), Qt::Key_Down);
    EXPECT_EQ(f->grid()->currentIndex().row(), 1);
    EXPECT_EQ(f->lDesig()->text(), u"CAFE MOULU"_s);
    // Escape: back to the search text, then closed
    QTest::keyClick(f->grid(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), f->edSearch());
    QTest::keyClick(f->edSearch(), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    // what the next opening reads
    EXPECT_EQ(ini_.readString(kParamSection, u"FA_SEARCH"_s), u"e"_s);
    EXPECT_FALSE(settings_.faBegin);
    EXPECT_TRUE(ini_.readBool(kParamSection, u"FA_HAVING"_s, false));
}

TEST_F(FindArt, AnArticleWithoutCodeGetsOneBeforeItIsSent)
{
    auto f = open();
    type(*f, u"sucre"_s);
    // The first answer is No: nothing is sent and the article keeps its empty code. After Yes, the
    // code is generated, written to FART and then sent.
    responder_.answer(mrNo);
    f->send();
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(responder_.texts(),
              QStringList{u"Le Code barre de l'article est manquant !\rVoulez-vous que Tilo le génère ?"_s});
    EXPECT_TRUE(db().text(u"SELECT CODE_B FROM FART WHERE ID_ART=4"_s).isEmpty());
    responder_.answer(mrYes);
    f->send();
    ASSERT_EQ(sent_.size(), 1u);
    // Only the generated code's fixed prefix is checked, and the stored code must equal the sent
    // one.
    EXPECT_TRUE(sent_[0].code.startsWith(u"9898585"_s));
    EXPECT_EQ(db().text(u"SELECT CODE_B FROM FART WHERE ID_ART=4"_s), sent_[0].code);
}

TEST_F(FindArt, ChoosingColumns)
{
    auto f = open();
    // Captured by value into the handler, which runs later inside the dialog's event loop.
    auto saw = [this](const QString &t) { return responder_.saw(t); };
    WhenModal(u"frmGet_Fields"_s, [saw](QWidget *w) {
        auto *dlg = static_cast<TfrmGet_Fields *>(w);
        EXPECT_EQ(dlg->chosen()->rowCount(), 4);
        EXPECT_EQ(dlg->available()->item(0, 1)->text(), u"Code"_s);
        // an available row already chosen cannot be added again
        dlg->available()->setCurrentCell(2, 1);
        dlg->addSelected();
        EXPECT_TRUE(saw(u"Le champs est déjà sélectionné !"_s));
        // removing the second of four moves the third and fourth up
        dlg->chosen()->setCurrentCell(1, 1);
        dlg->removeSelected();
        EXPECT_EQ(dlg->chosen()->item(1, 0)->text(), u"DESIG"_s);
        EXPECT_EQ(dlg->chosen()->item(2, 0)->text(), u"P_VENTE"_s);
        // Désignation to the top
        dlg->chosen()->setCurrentCell(1, 1);
        dlg->moveUp();
        dlg->findChild<QPushButton *>(u"btnOK"_s)->click();
    });
    f->chooseColumns();
    // OK applies the three chosen columns to the grid and replaces the stored layout with them.
    EXPECT_EQ(shown(*f), (QStringList{u"DESIG"_s, u"ID_ART"_s, u"P_VENTE"_s}));
    const auto rows = stored();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].field, u"DESIG"_s);
    EXPECT_EQ(rows[1].field, u"ID_ART"_s);
}

TEST_F(FindArt, AWidthSetInTheLookEditorSurvivesReopening)
{
    {
        auto f = open();
        WhenModal(u"frmConfig_Fact_Grid"_s, [](QWidget *w) {
            auto *dlg = static_cast<TfrmConfig_Fact_Grid *>(w);
            ASSERT_EQ(dlg->columns()->count(), 4);
            // Row 1 is "Code à barre". Width 170, alignment index 1 and the title "EAN" followed
            // by the typed "-13" are applied and stored even though the dialog closes with Escape.
            dlg->columns()->setCurrentRow(1); // "Code à barre"
            dlg->edLargeur()->setValue(170);
            dlg->cbAlign()->setCurrentIndex(1);
            dlg->edTitre()->setText(u"EAN"_s);
            QTest::keyClicks(dlg->edTitre(), u"-13"_s);
            QTest::keyClick(dlg, Qt::Key_Escape);
        });
        f->configureGrid();
        EXPECT_EQ(f->grid()->columnWidth(1), 170);
        EXPECT_EQ(f->grid()->model()->headerData(1, Qt::Horizontal).toString(), u"EAN-13"_s);
        f->close();
    }
    auto f = open();
    // After reopening, the width, the title and the centred alignment are read back from T_GRID.
    EXPECT_EQ(f->grid()->columnWidth(1), 170);
    EXPECT_EQ(f->grid()->model()->headerData(1, Qt::Horizontal).toString(), u"EAN-13"_s);
    type(*f, u"cafe"_s);
    EXPECT_TRUE(f->grid()->model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHCenter);
    EXPECT_EQ(stored()[1].align, 1);
}

TEST_F(FindArt, TheDefaultLayoutComesBack)
{
    storeRows({row(0, u"REF"_s, u"Référence"_s), row(1, u"QT_ST"_s, u"Qté Stock"_s)});
    auto f = open();
    EXPECT_EQ(shown(*f), (QStringList{u"REF"_s, u"QT_ST"_s}));
    // The default columns replace the stored two, in the grid and in T_GRID.
    f->showDefaultLayout();
    EXPECT_EQ(shown(*f), (QStringList{u"ID_ART"_s, u"CODE_B"_s, u"DESIG"_s, u"P_VENTE"_s}));
    EXPECT_EQ(stored().size(), 4u);
    // the designation takes what the others leave, not less than 100
    int others = 0;
    for (int c : {0, 1, 3})
        others += f->grid()->columnWidth(c);
    // Designation width = window width − other widths − 55, at least 100. For example, 600 − 250 −
    // 55 = 295.
    EXPECT_EQ(f->grid()->columnWidth(2), std::max(100, f->width() - others - 55));
}

} // namespace
