// The stock windows driven as a vendor would, offscreen, messages answered by
// the scripted responder and the pickers by scripted answers.

#include "fixtures/waits.h"
#include "global/ini_file.h"
#include "global/messages.h"
#include "global/settings.h"
#include "platform/server_clock.h"
#include "stock/invent.h"
#include "stock/invent_det.h"
#include "stock/list_mvt_stk.h"
#include "stock/mvt_stk.h"
#include "stock/stock_rebuild.h"
#include "stock_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest/QTest>

#include <deque>

namespace {

// Each test gets a fresh shop with the coffee movements moved in, both stock menu rights at level
// 2, settings from an empty ini and a server clock fixed in the fixture's working year; the tests
// lower these rights to 1 where they expect the write refusal.
class StockWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shop.moveCoffee();
        shop.connect();
        // Both rights are granted here so that the windows start writable; the list and rebuild
        // tests later lower them directly in T_SECUR_CS to reach the refusal paths.
        shop.access(u"mnRegul_Stk"_s, 2);
        shop.access(u"mnUpdQteStk"_s, 2);
        settings.load(IniFile());
        // the working year is the fixture's
        clock.start(QDateTime(StockShop::day(12, 20), QTime(17, 45)));
        // The article picker counts every call in pickedArticles and answers the front of the
        // deque without popping it, so one pushed article is answered again and again, and an
        // empty deque answers nothing, as a cancel would; the date picker records the date it
        // opened on and always answers 1 June of the fixture year.
        services = std::make_unique<StockServices>(
            StockServices{*shop.dm, shop.identity, settings, ini, home.path(), clock,
                          [this](int, QWidget *) {
                              pickedArticles++;
                              return articles.empty() ? std::nullopt : std::optional(articles.front());
                          },
                          [this](const QDate &start, QWidget *) {
                              dateStarts.push_back(start);
                              return std::optional(StockShop::day(6, 1));
                          }});
    }
    // Looks up a child widget by object name, recording a failure that names it when none is
    // found; the result is returned as found, so callers go on with whatever findChild gave.
    template <class T> T *child(QWidget &w, const char *name)
    {
        auto *c = w.findChild<T *>(QString::fromUtf8(name));
        EXPECT_TRUE(c) << name;
        return c;
    }

    StockShop shop;
    TestDir home;
    TiloSettings settings;
    IniFile ini;
    ServerClock clock;
    std::deque<ChosenArticle> articles;
    int pickedArticles = 0;
    std::vector<QDate> dateStarts;
    std::unique_ptr<StockServices> services;
};

// Walks one movement through insert, a refused post, the article pick, a post, an edit and an
// Escape, checking the stock after each write.
TEST_F(StockWindowsTest, AMovementNeedsAnArticleAndKeepsItWhenChanged)
{
    // Opened with -1 the window shows movement 1, whose article label is checked just below.
    TfrmMvtStk w(*services, -1);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.currentMovement(), 1);
    EXPECT_EQ(child<QLabel>(w, "lArt")->text(), u"Café moulu"_s);
    EXPECT_FALSE(child<QPushButton>(w, "btnPost")->isEnabled());

    QTest::mouseClick(child<QPushButton>(w, "btnAdd"), Qt::LeftButton);
    ASSERT_EQ(w.mode(), TfrmMvtStk::Mode::Insert);
    EXPECT_TRUE(child<QLineEdit>(w, "edQte")->hasFocus());
    // A new movement is dated with today of the server clock, 20/12 as started in SetUp.
    EXPECT_EQ(child<QLineEdit>(w, "edDate")->text(), StockShop::day(12, 20).toString(u"dd/MM/yyyy"_s));
    QTest::keyClicks(child<QLineEdit>(w, "edQte"), u"2.5"_s);
    // Fifty characters are typed but the field keeps 40, so the designation is cut at its length
    // limit rather than refused.
    QTest::keyClicks(child<QLineEdit>(w, "edLibelle"), QString(50, u'r'));
    EXPECT_EQ(child<QLineEdit>(w, "edLibelle")->text().size(), 40);
    shop.responder.clear();
    QTest::mouseClick(child<QPushButton>(w, "btnPost"), Qt::LeftButton);
    // The post is refused before any write: the only message is the request for an article, focus
    // moves to the pick button, and MVT_STK still holds its two rows.
    EXPECT_EQ(shop.responder.texts(), QStringList{u"Veuillez sélectionner un article SVP !"_s});
    EXPECT_TRUE(child<QPushButton>(w, "btnGetArt")->hasFocus());
    EXPECT_EQ(shop.db.count(u"MVT_STK"_s), 2) << "nothing written without an article";

    articles.push_back({2, u"Thé vert"_s});
    QTest::mouseClick(child<QPushButton>(w, "btnGetArt"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(w, "edIdArt")->text(), u"2"_s);
    shop.responder.clear();
    QTest::mouseClick(child<QPushButton>(w, "btnPost"), Qt::LeftButton);
    ASSERT_EQ(w.mode(), TfrmMvtStk::Mode::Browse) << shop.responder.texts().join(u'|').toStdString();
    // The 2.5 posted on article 2, which starts empty, becomes its whole stock.
    EXPECT_EQ(shop.stock(2), M("2.5"));

    // changing it: the picker is out of reach, the article stays
    QTest::mouseClick(child<QPushButton>(w, "btnModif"), Qt::LeftButton);
    // The pick button is disabled while editing, so the movement cannot move to another article.
    EXPECT_FALSE(child<QPushButton>(w, "btnGetArt")->isEnabled());
    child<QLineEdit>(w, "edQte")->setText(u"1"_s);
    QTest::mouseClick(child<QPushButton>(w, "btnPost"), Qt::LeftButton);
    // Changing the quantity from 2.5 to 1 rewrites the stock to 1, not 3.5: the old movement is
    // taken back before the new one counts.
    EXPECT_EQ(shop.stock(2), M("1"));
    // Still one call, the one made before the first post, proving the edit never reached the
    // picker.
    EXPECT_EQ(pickedArticles, 1);

    // Escape cancels an edit before it closes the window
    QTest::mouseClick(child<QPushButton>(w, "btnModif"), Qt::LeftButton);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(w.mode(), TfrmMvtStk::Mode::Browse);
    EXPECT_TRUE(w.isVisible());
}

// Checks the list's joined article and reason columns, the delete confirmation both ways, and that
// a read-only vendor is refused both edit and delete.
TEST_F(StockWindowsTest, TheListShowsTheJoinAndAsksBeforeDeleting)
{
    TfrmListMvtStk list(*services);
    list.open();
    list.show();
    QAbstractItemModel *m = list.grid()->model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->index(0, 3).data().toString(), u"Café moulu"_s);
    // Row 0 holds the newest movement, the breakage of -2 on the coffee.
    EXPECT_EQ(m->index(0, 4).data().toString(), u"Casse"_s) << "newest first";
    EXPECT_EQ(m->index(0, 5).data().toString(), u"-2.00"_s);
    EXPECT_EQ(list.statusText(2), u"2 Mvts"_s);

    // The scripted responder answers the delete confirmation: No leaves both rows, Yes removes
    // one.
    shop.responder.answer(mrNo);
    QTest::mouseClick(list.findChild<QPushButton *>(u"btnDelete"_s), Qt::LeftButton);
    EXPECT_EQ(shop.db.count(u"MVT_STK"_s), 2);
    shop.responder.answer(mrYes);
    QTest::mouseClick(list.findChild<QPushButton *>(u"btnDelete"_s), Qt::LeftButton);
    EXPECT_EQ(shop.db.count(u"MVT_STK"_s), 1);
    // The coffee stood at 31; deleting its -2 movement adds the 2 back, giving 33.
    EXPECT_EQ(shop.stock(1), M("33")) << "the -2 of October taken back";
    EXPECT_EQ(list.statusText(2), u"1 Mvts"_s);

    // a read-only vendor opens nothing and deletes nothing
    shop.db.exec(u"UPDATE T_SECUR_CS SET TYPE_ACCES = 1"_s);
    bool opened = false;
    // The hook that would show the movement window only records that it was called.
    list.showMovement = [&](TfrmMvtStk &) { opened = true; };
    shop.responder.clear();
    QTest::mouseClick(list.findChild<QPushButton *>(u"btnEdit"_s), Qt::LeftButton);
    QTest::mouseClick(list.findChild<QPushButton *>(u"btnDelete"_s), Qt::LeftButton);
    EXPECT_FALSE(opened);
    EXPECT_EQ(shop.responder.texts(), QStringList(2, kDenyWriteMessage));
    EXPECT_EQ(shop.db.count(u"MVT_STK"_s), 1);
}

// Runs the general inventory over the second half of the year and from the year's start, prints
// it, and checks the refusals of a bad period.
TEST_F(StockWindowsTest, TheGeneralInventoryCountsEveryArticleFromTheStart)
{
    TfrmInvent w(*services);
    w.open();
    w.show();
    // With no family chosen the count covers every article, three here, before any period is run.
    EXPECT_EQ(w.statusText(3), u"3 Articles"_s) << "every article without a family chosen";
    EXPECT_FALSE(child<QPushButton>(w, "btnPrint")->isEnabled());
    auto *grid = child<QTableWidget>(w, "grdInvent");

    child<QLineEdit>(w, "DateDeb")->setText(StockShop::day(7, 1).toString(u"dd/MM/yyyy"_s));
    child<QLineEdit>(w, "DateFin")->setText(StockShop::day(12, 31).toString(u"dd/MM/yyyy"_s));
    QTest::mouseClick(child<QPushButton>(w, "btnOk"), Qt::LeftButton);
    ASSERT_EQ(grid->rowCount(), 3);
    // The opening column is headed with the day before the period start: a start of 01/07 gives a
    // stock at 30/06.
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), u"Stk au "_s + StockShop::day(6, 30).toString(u"dd/MM/yyyy"_s));
    // ordered by designation: Café moulu, Divers, Thé vert
    const QStringList coffee = {u"1"_s, u"1"_s, u"Café moulu"_s, u"33"_s, u"3"_s, u"5"_s, u"31"_s};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(grid->item(0, c)->text(), coffee[c]) << c;
    // The article with no stock and no movement shows empty cells instead of zeros in all four
    // quantity columns.
    for (int c = 3; c < 7; ++c)
        EXPECT_EQ(grid->item(2, c)->text(), QString()) << "zero leaves the cell empty";
    EXPECT_FALSE(child<QWidget>(w, "pnlProgress")->isVisible());
    EXPECT_TRUE(child<QPushButton>(w, "btnPrint")->isEnabled());

    ReportDocument printed;
    // The report is captured instead of shown, so its single page and its final-stock field can be
    // read.
    w.showReport = [&](const ReportDocument &d) { printed = d; };
    QTest::mouseClick(child<QPushButton>(w, "btnPrint"), Qt::LeftButton);
    ASSERT_EQ(printed.pageCount(), 1);
    EXPECT_EQ(printed.page(1).text(u"dbFinal"_s)->text, u"31"_s);

    // from the start of the working year: "Stock Initial"
    child<QLineEdit>(w, "DateDeb")->setText(StockShop::day(1, 1).toString(u"dd/MM/yyyy"_s));
    QTest::mouseClick(child<QPushButton>(w, "btnOk"), Qt::LeftButton);
    // A period starting on the first day of the working year heads the column "Stock Initial" and
    // shows the year's opening stock, 15 for the coffee.
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), u"Stock Initial"_s);
    EXPECT_EQ(grid->item(0, 3)->text(), u"15"_s);

    // the period's checks, before anything is read
    const struct {
        const char *from, *to, *message, *focus;
    } refused[] = {{"  /  /    ", "31/12/2026", "La date de debut période est incorrecte !", "DateDeb"},
                   {"01/01/2026", "32/12/2026", "La date de fin période est incorrecte !", "DateFin"},
                   {"02/02/2026", "01/02/2026", "La date de fin est inferieure à la date de debut !", "DateDeb"}};
    // Each bad period must bring exactly its own message and move focus to the field at fault; the
    // end-before-start case focuses the start field.
    for (const auto &r : refused) {
        child<QLineEdit>(w, "DateDeb")->setText(QString::fromUtf8(r.from));
        child<QLineEdit>(w, "DateFin")->setText(QString::fromUtf8(r.to));
        shop.responder.clear();
        QTest::mouseClick(child<QPushButton>(w, "btnOk"), Qt::LeftButton);
        EXPECT_EQ(shop.responder.texts(), QStringList{QString::fromUtf8(r.message)});
        EXPECT_TRUE(child<QLineEdit>(w, r.focus)->hasFocus()) << r.focus;
    }
}

// Adds two families and checks that choosing one narrows both the article count and the inventory
// rows to that family's articles.
TEST_F(StockWindowsTest, AFamilyChosenCountsOnlyItsArticles)
{
    shop.db.execAll({u"INSERT INTO FFAM (ID_FAM, LIBELLE) VALUES (1, 'Epicerie')"_s,
                     u"INSERT INTO FFAM (ID_FAM, LIBELLE) VALUES (2, 'Boissons')"_s});
    TfrmInvent w(*services);
    w.open();
    w.show();
    auto *families = child<QComboBox>(w, "cmbFam");
    // The list holds the all-families entry first, then the two families inserted above.
    ASSERT_EQ(families->count(), 3);
    EXPECT_EQ(families->itemText(0), u"(Toutes les familles)"_s);
    auto *grid = child<QTableWidget>(w, "grdInvent");
    child<QLineEdit>(w, "DateDeb")->setText(StockShop::day(1, 1).toString(u"dd/MM/yyyy"_s));
    child<QLineEdit>(w, "DateFin")->setText(StockShop::day(12, 31).toString(u"dd/MM/yyyy"_s));

    const struct {
        const char *family;
        QStringList designations;
    } cases[] = {{"Epicerie", {u"Café moulu"_s}},
                 {"Boissons", {u"Thé vert"_s}},
                 {"(Toutes les familles)", {u"Café moulu"_s, u"Divers"_s, u"Thé vert"_s}}};
    for (const auto &c : cases) {
        families->setCurrentIndex(families->findText(QString::fromUtf8(c.family)));
        // The count follows the family choice at once, before OK is clicked.
        EXPECT_EQ(w.statusText(3), QString::number(c.designations.size()) + u" Articles"_s) << c.family;
        QTest::mouseClick(child<QPushButton>(w, "btnOk"), Qt::LeftButton);
        QStringList shown;
        for (int r = 0; r < grid->rowCount(); ++r)
            shown << grid->item(r, 2)->text();
        EXPECT_EQ(shown, c.designations) << c.family;
        if (QString::fromUtf8(c.family) == u"Epicerie"_s) {
            EXPECT_EQ(grid->item(0, 6)->text(), u"31"_s);
            // A screenshot is saved only when TILO_SCREENSHOT_DIR is set, so ordinary runs write
            // nothing.
            if (const QString dir = qEnvironmentVariable("TILO_SCREENSHOT_DIR"); !dir.isEmpty())
                w.grab().save(dir + u"/stock_inventaire_famille.png"_s);
        }
    }
}

// Checks the detailed inventory's refusal without an article, the coffee's rows and totals over
// the second half of the year, the calendar on double click, and an article with only its opening
// row.
TEST_F(StockWindowsTest, TheDetailedInventoryShowsOneArticle)
{
    TfrmInventDet w(*services);
    w.show();
    shop.responder.clear();
    // No article has been picked yet, so OK only brings the request for one.
    QTest::mouseClick(child<QPushButton>(w, "btnOk"), Qt::LeftButton);
    EXPECT_EQ(shop.responder.texts(), QStringList{u"Veuillez sélectionner un article SVP !"_s});

    articles.push_back({1, u"Café moulu"_s});
    QTest::mouseClick(child<QPushButton>(w, "btnFindArt"), Qt::LeftButton);
    child<QLineEdit>(w, "DateDeb")->setText(StockShop::day(7, 1).toString(u"dd/MM/yyyy"_s));
    child<QLineEdit>(w, "DateFin")->setText(StockShop::day(12, 31).toString(u"dd/MM/yyyy"_s));
    QTest::mouseClick(child<QPushButton>(w, "btnOk"), Qt::LeftButton);
    auto *grid = child<QTableWidget>(w, "grdInv");
    // Five rows for the coffee over 01/07 to 31/12; the last one, an out of 2, is checked cell by
    // cell, including its shaded background.
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->item(4, 1)->text(), u"S2"_s);
    EXPECT_EQ(grid->item(4, 3)->text(), u" - "_s);
    EXPECT_EQ(grid->item(4, 4)->text(), u"2.00"_s);
    EXPECT_EQ(grid->item(4, 0)->background().color(), QColor(245, 245, 245));
    // The in total is 36 and the out total 5, so the final stock is 36 − 5 = 31, matching the
    // general inventory.
    EXPECT_EQ(child<QLabel>(w, "pnlIN")->text(), u"36.00"_s);
    EXPECT_EQ(child<QLabel>(w, "pnlOUT")->text(), u"5.00"_s);
    EXPECT_EQ(child<QLabel>(w, "pnlSF")->text(), u"31.00"_s);
    EXPECT_TRUE(child<QPushButton>(w, "btnPrint")->isEnabled());

    // a double click on a date field opens the calendar on its date
    QTest::mouseDClick(child<QLineEdit>(w, "DateDeb"), Qt::LeftButton);
    // The stub calendar opened on the field's date, 01/07, and its answer, 01/06, was written back
    // into the field.
    ASSERT_EQ(dateStarts.size(), 1u);
    EXPECT_EQ(dateStarts[0], StockShop::day(7, 1));
    EXPECT_EQ(child<QLineEdit>(w, "DateDeb")->text(), StockShop::day(6, 1).toString(u"dd/MM/yyyy"_s));

    // an article with nothing but its opening row: nothing to print
    articles.front() = {2, u"Thé vert"_s};
    QTest::mouseClick(child<QPushButton>(w, "btnFindArt"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "btnOk"), Qt::LeftButton);
    // Only the opening row is shown, and with no movement print stays disabled.
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_FALSE(child<QPushButton>(w, "btnPrint")->isEnabled());
}

// Corrupts every stored stock to 7, rebuilds it from the movements, then checks that without the
// update right the rebuild is refused and leaves the corruption in place.
TEST_F(StockWindowsTest, TheRebuildAsksTheRightAndRewritesTheStocks)
{
    shop.db.exec(u"UPDATE FART SET QT_ST = 7"_s);
    QWidget parent;
    EXPECT_TRUE(RunStockRebuild(*shop.dm, shop.identity, &parent));
    // The rebuild recomputes the coffee's 31 and sets the tea, which has no movement, to zero,
    // discarding the stored 7s.
    EXPECT_EQ(shop.stock(1), M("31"));
    EXPECT_EQ(shop.stock(2), Money());
    // The busy cursor set during the rebuild must be restored once it ends.
    EXPECT_FALSE(QApplication::overrideCursor());

    shop.db.exec(u"UPDATE FART SET QT_ST = 7"_s);
    // Only the stock update right drops to level 1, so the regularisation right stays as SetUp set
    // it.
    shop.db.exec(u"UPDATE T_SECUR_CS SET TYPE_ACCES = 1 WHERE OBJECT_NAME = 'MNUPDQTESTK'"_s);
    shop.responder.clear();
    // The refusal shows the deny message and then leaves through SilentAbort instead of returning
    // false, and no stock is touched.
    EXPECT_THROW(RunStockRebuild(*shop.dm, shop.identity, &parent), SilentAbort);
    EXPECT_EQ(shop.responder.texts(), QStringList{kDenyWriteMessage});
    EXPECT_EQ(shop.stock(1), M("7"));
}

} // namespace
