// The promotion list, the promotion window and the quantity prices driven as
// a vendor would (offscreen), and both reached from the sales screen's menu.
#include "pricing_fixture.h"

#include "app/pricing_menu.h"
#include "counter/till_fixture.h"
#include "fixtures/waits.h"
#include "global/money_edit.h"
#include "pricing/list_promo.h"
#include "pricing/other_price.h"
#include "pricing/promo.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace {

// Looks up a named child of type T and records a non-fatal failure naming it when it is absent. It
// still returns null in that case: Click and Type check for null, while callers that dereference
// the result rely on the widget existing.
template <class T> T *Child(QWidget &w, const QString &name)
{
    T *c = w.findChild<T *>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
}
// Expects the button to be enabled before clicking it, because QAbstractButton::click does nothing
// on a disabled button and the test would otherwise go on without noticing.
void Click(QWidget &w, const QString &name)
{
    if (auto *b = Child<QPushButton>(w, name)) {
        EXPECT_TRUE(b->isEnabled()) << name.toStdString();
        b->click();
    }
}
// Clears the field and then sends real key clicks instead of calling setText, so the widget
// receives the text the way a user would type it.
void Type(QWidget &w, const QString &name, const QString &text)
{
    if (auto *e = Child<QLineEdit>(w, name)) {
        e->clear();
        QTest::keyClicks(e, text);
    }
}
// Tries a line edit first and then a label, so one helper reads both edit fields and display
// labels such as lDesig. An unknown name records a failure and returns an empty string.
QString Text(QWidget &w, const QString &name)
{
    if (auto *e = w.findChild<QLineEdit *>(name))
        return e->text();
    if (auto *l = w.findChild<QLabel *>(name))
        return l->text();
    ADD_FAILURE() << "no field " << name.toStdString();
    return {};
}
// The designations of the list, top to bottom.
QStringList Column(TfrmListPromo &list, int column)
{
    QStringList out;
    // Reads the rows by index from list.model(), so the result is in the model's order. The
    // title-sort test relies on sorting reordering this model itself.
    for (int r = 0; r < list.model().rowCount(); ++r)
        out << list.model().data(list.model().index(r, column)).toString();
    return out;
}
void ClickTitle(QTableView *grid, int column)
{
    QHeaderView *h = grid->horizontalHeader();
    // Clicks 5 pixels inside the left edge of the section, in the header's viewport, so the header
    // receives a real mouse click, as a user sorting by that column would.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 5, 5));
}

// The window as it looks, kept in TILO_SCREENSHOT_DIR when set (the README's pictures).
void Shot(QWidget &w, const QString &name)
{
    // Does nothing unless the variable is set and non-empty. A failed save counts as a test
    // failure.
    const QString keep = qEnvironmentVariable("TILO_SCREENSHOT_DIR");
    if (!keep.isEmpty()) {
        EXPECT_TRUE(w.grab().save(keep + u'/' + name)) << name.toStdString();
    }
}

// Each test gets a fresh PricingShop. The assertion ends the test early if connect() raised a
// fatal failure, so no test runs without a database.
class PricingWindows : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(shop.connect()); }
    PricingShop shop;
};

// Three promotions are listed newest start first: 15/03 (id 2), 05/03 (id 3), 01/03 (id 1). The
// selection starts on the first row, which is promotion 2.
TEST_F(PricingWindows, ListEditsTheSelectedPromotionThroughTheCalendar)
{
    shop.promo(1, 7, Day(1, 3), Day(10, 3), "90");
    shop.promo(2, 7, Day(15, 3), Day(20, 3), "85"); // the article's second promotion
    shop.promo(3, 8, Day(5, 3), Day(6, 3), "45");
    TfrmListPromo list(*shop.services);
    list.show();
    ASSERT_EQ(list.model().rowCount(), 3);
    EXPECT_EQ(Column(list, kPromoDateDColumn), QStringList({u"15/03/2026"_s, u"05/03/2026"_s, u"01/03/2026"_s}));
    EXPECT_EQ(list.statusText(0), u"SAMIA"_s);
    EXPECT_EQ(list.statusText(1), u"2026"_s);
    EXPECT_EQ(list.statusText(2), u"3 Mvts"_s);
    EXPECT_EQ(list.model().data(list.model().index(1, 1), Qt::BackgroundRole).value<QColor>(), QColor(245, 245, 245));
    EXPECT_EQ(list.model().data(list.model().index(1, kPromoPrixColumn)).toString(), u"45.00"_s);
    ASSERT_EQ(list.currentPromoId(), 2);

    // The callback is registered before the click that opens the window. The click returns only
    // after the window is closed, which is why the callback itself closes the window with btnClose
    // and the flag is checked afterwards.
    bool shown = false;
    WhenShown<TfrmPromo>([&](TfrmPromo &w) {
        shown = true;
        EXPECT_EQ(w.currentPromoId(), 2);
        EXPECT_EQ(Text(w, u"edDateD"_s), u"15/03/2026"_s);
        EXPECT_EQ(Text(w, u"edDateF"_s), u"20/03/2026"_s);
        EXPECT_EQ(Text(w, u"edPrix"_s), u"85.00"_s);
        EXPECT_EQ(Text(w, u"lDesig"_s), u"Café moulu 250 g"_s);
        EXPECT_EQ(Text(w, u"lPrix"_s), u"120.00"_s);
        EXPECT_EQ(w.statusText(2), u"14/03/2026"_s);
        // In browse mode the fields and btnSave stay disabled until btnEdit switches the window to
        // Modify.
        EXPECT_FALSE(Child<QLineEdit>(w, u"edDateD"_s)->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(w, u"btnSave"_s)->isEnabled());
        Click(w, u"btnEdit"_s);
        EXPECT_EQ(w.mode(), PricingMode::Modify);
        // Both answers are queued before either button is clicked, and the scripted picker hands
        // them out in order: 16/03 to btnDateD, then 25/03 to btnDateF.
        shop.pickers.answerDate(Day(16, 3));
        shop.pickers.answerDate(Day(25, 3));
        Click(w, u"btnDateD"_s);
        Click(w, u"btnDateF"_s);
        EXPECT_EQ(Text(w, u"edDateD"_s), u"16/03/2026"_s);
        EXPECT_EQ(Text(w, u"edDateF"_s), u"25/03/2026"_s);
        Type(w, u"edPrix"_s, u"80"_s);
        Shot(w, u"promotion.png"_s);
        Click(w, u"btnSave"_s);
        EXPECT_EQ(w.mode(), PricingMode::Browse);
        EXPECT_EQ(w.currentPromoId(), 2);
        EXPECT_EQ(Text(w, u"edDateD"_s), u"16/03/2026"_s);
        Click(w, u"btnClose"_s);
    });
    Click(list, u"btnEdit"_s);
    EXPECT_TRUE(shown);
    // No TfrmPromo remains among the list's children once the window closes.
    EXPECT_FALSE(list.findChild<TfrmPromo *>());
    // Each picker opened on the date already in its field: 15/03 and 20/03, the values stored
    // before the edit.
    EXPECT_EQ(shop.pickers.dateStarts, std::vector<QDate>({Day(15, 3), Day(20, 3)}));
    // Only promotion 2 changed. It now runs from 16.03 to 25.03 at 80.00, and the other two rows
    // are the seeded ones.
    EXPECT_EQ(shop.promos(),
              QStringList({u"1/7:01.03-10.03:90.00"_s, u"2/7:16.03-25.03:80.00"_s, u"3/8:05.03-06.03:45.00"_s}));
    EXPECT_EQ(list.currentPromoId(), 2);
    // No dialog was raised at any point. On failure, the joined texts show which dialogs appeared.
    EXPECT_TRUE(shop.responder.messages().empty()) << shop.responder.texts().join(u'|').toStdString();
    Shot(list, u"promotions-liste.png"_s);
}

// With no promotions, btnEdit opens the promotion window in Insert mode. The window first asks the
// article picker, which receives the article queued by shop.pick.
TEST_F(PricingWindows, TheFirstPromotionIsMadeFromTheEmptyList)
{
    TfrmListPromo list(*shop.services);
    list.show();
    EXPECT_EQ(list.statusText(2), u"0 Mvts"_s);
    EXPECT_FALSE(Child<QPushButton>(list, u"btnDelete"_s)->isEnabled());
    shop.pick(PricingShop::Cafe());
    WhenShown<TfrmPromo>([&](TfrmPromo &w) {
        // The picker is called after the window is shown, so the test waits for Insert mode and
        // exactly one picker call before it checks the article.
        QTRY_EXPECT(w.mode() == PricingMode::Insert && shop.pickerCalls == 1);
        EXPECT_EQ(w.articleId(), 7);
        EXPECT_EQ(Text(w, u"lDesig"_s), u"Café moulu 250 g"_s);
        // the dialog's own focus: the application's follows only once the window manager activates it
        EXPECT_EQ(w.focusWidget(), w.findChild<QWidget *>(u"edDateD"_s));
        Type(w, u"edDateD"_s, u"01/03/2026"_s);
        Type(w, u"edDateF"_s, u"10/03/2026"_s);
        Type(w, u"edPrix"_s, u"100"_s);
        Click(w, u"btnSave"_s);
        EXPECT_EQ(w.mode(), PricingMode::Browse);
        // reject() closes the window after the save, ending the modal run that started when
        // btnEdit was clicked.
        w.reject();
    });
    Click(list, u"btnEdit"_s);
    ASSERT_EQ(shop.promos().size(), 1);
    EXPECT_EQ(list.model().rowCount(), 1);
    // The new row's id is generated by the database, so the expected current id is read back from
    // T_PROMO, which holds that single row.
    EXPECT_EQ(list.currentPromoId(), int(shop.db.integer(u"SELECT ID_PROMO FROM T_PROMO"_s)));
    EXPECT_EQ(list.statusText(2), u"1 Mvts"_s);
}

// Nothing is queued for the picker, so the window is left without an article. Saving is refused
// with one message, the window stays in Insert mode, and nothing is written.
TEST_F(PricingWindows, NoPromotionWithoutAnArticle)
{
    TfrmPromo w(*shop.services);
    w.show();
    QTRY_ASSERT(shop.pickerCalls == 1); // the article list, cancelled
    EXPECT_EQ(w.mode(), PricingMode::Insert);
    Type(w, u"edDateD"_s, u"01/03/2026"_s);
    Type(w, u"edDateF"_s, u"10/03/2026"_s);
    Click(w, u"btnSave"_s);
    EXPECT_EQ(shop.responder.texts(), QStringList{u"Veuillez sélectionner un article !"_s});
    EXPECT_EQ(w.mode(), PricingMode::Insert);
    EXPECT_TRUE(shop.promos().isEmpty());
}

// A trigger raises an exception before every insert into T_PROMO, so the save reaches the server
// and fails there.
TEST_F(PricingWindows, AFailedWriteKeepsWhatWasTyped)
{
    shop.db.execAll({u"CREATE EXCEPTION E_REFUS 'Refusé par le serveur'"_s,
                     u"CREATE TRIGGER T_PROMO_REFUS FOR T_PROMO BEFORE INSERT AS BEGIN EXCEPTION E_REFUS; END"_s});
    TfrmPromo w(*shop.services, 7);
    w.show();
    Click(w, u"btnNew"_s); // the article list closed: the article stays
    Type(w, u"edDateD"_s, u"01/03/2026"_s);
    Type(w, u"edDateF"_s, u"10/03/2026"_s);
    Type(w, u"edPrix"_s, u"99"_s);
    Click(w, u"btnSave"_s);
    // Exactly one message is shown, and it carries the server's text.
    ASSERT_EQ(shop.responder.messages().size(), 1u);
    EXPECT_TRUE(shop.responder.texts().front().contains(u"Refusé par le serveur"_s))
        << shop.responder.texts().front().toStdString();
    // After the failure the window keeps its Insert mode and the typed values, including the
    // unformatted "99", so the user can try again.
    EXPECT_EQ(w.mode(), PricingMode::Insert);
    EXPECT_EQ(Text(w, u"edDateD"_s), u"01/03/2026"_s);
    EXPECT_EQ(Text(w, u"edPrix"_s), u"99"_s);
    EXPECT_TRUE(shop.promos().isEmpty());
    // The connection is not left with both a transaction and a unit of work open.
    EXPECT_FALSE(shop.dm->connection().inTransaction() && shop.dm->connection().inUnitOfWork());
}

TEST_F(PricingWindows, ClosingWithChangesAsks)
{
    // Each case gives the answer to the closing question and the expected result. Yes saves and
    // leaves the window open. No discards and closes. Cancel keeps the window open with nothing
    // saved.
    const struct {
        int answer;
        bool saved, open;
    } cases[] = {{mrYes, true, true}, {mrNo, false, false}, {mrCancel, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        // Both tables and the responder are cleared on each pass, so the counts checked below
        // start from zero.
        shop.db.execAll({u"DELETE FROM T_PROMO"_s, u"DELETE FROM T_OTHER_PRICE"_s});
        shop.responder.clear();
        {
            TfrmPromo w(*shop.services, 7);
            w.show();
            Click(w, u"btnNew"_s);
            Type(w, u"edDateD"_s, u"01/03/2026"_s);
            Type(w, u"edDateF"_s, u"10/03/2026"_s);
            shop.responder.answer(c.answer);
            // The promotion window is closed with close() and the quantity-price window with
            // Escape. Both paths must ask the same question.
            w.close();
            EXPECT_EQ(w.isVisible(), c.open);
            if (c.open && !c.saved) {
                EXPECT_EQ(w.mode(), PricingMode::Insert);
            }
            EXPECT_EQ(shop.promos().size(), c.saved ? 1 : 0);
        }
        {
            TfrmOtherPrice w(*shop.services, 7);
            w.show();
            Click(w, u"btnNew"_s);
            Type(w, u"edQte_Min"_s, u"1"_s);
            Type(w, u"edQte_Max"_s, u"9"_s);
            Type(w, u"edPrix"_s, u"50"_s);
            shop.responder.answer(c.answer);
            QTest::keyClick(&w, Qt::Key_Escape);
            EXPECT_EQ(w.isVisible(), c.open);
            EXPECT_EQ(shop.bands().size(), c.saved ? 1 : 0);
            if (c.saved) {
                EXPECT_EQ(w.mode(), PricingMode::Browse);
            }
        }
        const QString question =
            u"Les informations modifiées n'ont pas été enregistrées !\rVoulez-vous les enregistrer maintenant ?"_s;
        // Exactly one question per window, and the same text both times.
        EXPECT_EQ(shop.responder.texts(), QStringList({question, question}));
        for (const RecordedMessage &m : shop.responder.messages())
            EXPECT_EQ(m.buttons, mbYesNoCancel);
    }
}

// The seeded band's upper bound 11.9999 has four decimals. It must show and be written back
// unchanged.
TEST_F(PricingWindows, QuantityPricesOpenThePanelAndKeepFourDecimals)
{
    shop.band(1, 7, "6", "11.9999", "50");
    TfrmOtherPrice w(*shop.services);
    w.show();
    auto *grid = Child<QTableView>(w, u"grdPrix"_s);
    auto *panel = Child<QWidget>(w, u"pnlEdit"_s);
    // Before any article is chosen, the grid is hidden, btnNew is disabled and the edit panel is
    // collapsed to 2 pixels.
    EXPECT_FALSE(grid->isVisible());
    EXPECT_FALSE(Child<QPushButton>(w, u"btnNew"_s)->isEnabled());
    EXPECT_EQ(panel->height(), 2);
    shop.pick(PricingShop::Cafe());
    Click(w, u"btnFindArt"_s);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(Text(w, u"lDesig"_s), u"Café moulu 250 g"_s);
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, kBandMaxColumn)).toString(), u"11.9999"_s);

    Click(w, u"btnNew"_s);
    EXPECT_EQ(w.mode(), PricingMode::Insert);
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_EQ(w.focusWidget(), w.findChild<QWidget *>(u"edQte_Min"_s));
    // The panel's growth to 48 pixels is waited for, not checked once.
    QTRY_EXPECT(panel->height() == 48);
    Type(w, u"edQte_Min"_s, u"12"_s);
    Type(w, u"edQte_Max"_s, u"99.5"_s);
    Type(w, u"edPrix"_s, u"45"_s);
    Shot(w, u"autres-prix.png"_s);
    Click(w, u"btnSave"_s);
    EXPECT_EQ(w.mode(), PricingMode::Browse);
    EXPECT_EQ(panel->height(), 2);
    ASSERT_EQ(grid->model()->rowCount(), 2);
    // After the save, the new band, the second row, is the current one. Its bound of 99.5 is shown
    // with four decimals as 99.5000.
    EXPECT_EQ(w.currentRow(), 1);
    EXPECT_EQ(grid->model()->data(grid->model()->index(1, kBandMaxColumn)).toString(), u"99.5000"_s);
    // In browse mode the quantity field has the grey base colour. Once btnEdit is clicked, it no
    // longer has it.
    EXPECT_EQ(Child<QLineEdit>(w, u"edQte_Min"_s)->palette().color(QPalette::Base), QColor(242, 242, 242));

    // a price-only change writes the bound back as it was read
    grid->setCurrentIndex(grid->model()->index(0, kBandMinColumn));
    Click(w, u"btnEdit"_s);
    EXPECT_EQ(Text(w, u"edQte_Max"_s), u"11.9999"_s);
    EXPECT_NE(Child<QLineEdit>(w, u"edQte_Min"_s)->palette().color(QPalette::Base), QColor(242, 242, 242));
    Type(w, u"edPrix"_s, u"48"_s);
    Click(w, u"btnSave"_s);
    // The first band is written back with 11.9999 exactly and the new price 48. The second band's
    // id is generated, so it is read as the largest ID_PRICE.
    EXPECT_EQ(shop.bands(), QStringList({u"1/7:6.0000-11.9999:48.00"_s,
                                         QStringLiteral("%1/7:12.0000-99.5000:45.00")
                                             .arg(shop.db.integer(u"SELECT MAX(ID_PRICE) FROM T_OTHER_PRICE"_s))}));
    EXPECT_TRUE(shop.responder.messages().empty()) << shop.responder.texts().join(u'|').toStdString();

    // The delete confirmation is answered Yes in advance, so one band is removed from both the
    // grid and the table.
    shop.responder.answer(mrYes);
    Click(w, u"btnDelete"_s);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(shop.bands().size(), 1);
}

// The titles sort by designation: Café holds promotions 1 and 4, Huile holds 2, Sucre holds 3.
// Prices 45, 55, 90 and 95 sort as promotions 2, 3, 1, 4.
TEST_F(PricingWindows, TitlesSortByTheQueryAndDeletionAsks)
{
    shop.promo(1, 7, Day(1, 3), Day(10, 3), "90");  // Café
    shop.promo(2, 8, Day(2, 3), Day(3, 3), "45");   // Huile
    shop.promo(3, 9, Day(4, 3), Day(5, 3), "55");   // Sucre
    shop.promo(4, 7, Day(11, 3), Day(12, 3), "95"); // Café
    TfrmListPromo list(*shop.services);
    list.show();
    ClickTitle(list.grid(), kPromoDesigColumn);
    EXPECT_EQ(Column(list, kPromoIdColumn), QStringList({u"1"_s, u"4"_s, u"2"_s, u"3"_s}));
    ClickTitle(list.grid(), kPromoDesigColumn); // a second click: descending
    EXPECT_EQ(Column(list, kPromoIdColumn), QStringList({u"3"_s, u"2"_s, u"4"_s, u"1"_s}));
    ClickTitle(list.grid(), kPromoPrixColumn);
    EXPECT_EQ(Column(list, kPromoIdColumn), QStringList({u"2"_s, u"3"_s, u"1"_s, u"4"_s}));

    // Row 1 of the price-sorted order is promotion 3, at 55. After the confirmed delete, the order
    // keeps its sort: 2, 1, 4.
    list.grid()->setCurrentIndex(list.model().index(1, kPromoDesigColumn)); // promotion 3
    shop.responder.answer(mrYes);
    Click(list, u"btnDelete"_s);
    EXPECT_EQ(shop.responder.texts(), QStringList{u"Etes-vous sûr de vouloir supprimer ce mouvement ?"_s});
    EXPECT_EQ(Column(list, kPromoIdColumn), QStringList({u"2"_s, u"1"_s, u"4"_s}));
    EXPECT_EQ(list.statusText(2), u"3 Mvts"_s);
}

// Both menu entries get access level 1. Every attempt to create, edit, save or delete is then
// answered with kDenyWriteMessage, which appears eight times across the three windows, and the
// seeded promotion and band stay as they were.
TEST_F(PricingWindows, WithoutTheWriteRightNothingChanges)
{
    shop.promo(1, 7, Day(1, 3), Day(10, 3), "90");
    shop.band(1, 7, "1", "9", "50");
    shop.access(u"mnPromo"_s, 1);
    shop.access(u"mnOtherPrice"_s, 1);
    {
        TfrmListPromo list(*shop.services);
        list.show();
        Click(list, u"btnEdit"_s); // no promotion window opens: it would block here
        Click(list, u"btnDelete"_s);
    }
    {
        TfrmPromo w(*shop.services, 7);
        w.show();
        Click(w, u"btnNew"_s);
        EXPECT_EQ(w.mode(), PricingMode::Browse);
        Click(w, u"btnDelete"_s);
        Click(w, u"btnEdit"_s);
        Type(w, u"edPrix"_s, u"10"_s);
        Click(w, u"btnSave"_s);
    }
    {
        TfrmOtherPrice w(*shop.services, 7);
        w.show();
        Click(w, u"btnNew"_s);
        EXPECT_EQ(w.mode(), PricingMode::Browse);
        Click(w, u"btnDelete"_s);
        Click(w, u"btnEdit"_s);
        Click(w, u"btnSave"_s);
    }
    EXPECT_EQ(shop.responder.texts(), QStringList(8, kDenyWriteMessage));
    EXPECT_EQ(shop.promos(), QStringList{u"1/7:01.03-10.03:90.00"_s});
    EXPECT_EQ(shop.bands(), QStringList{u"1/7:1.0000-9.0000:50.00"_s});
}

// ---- from the sales screen -------------------------------------------------------------------

class PricingFromTheCounter : public TillTest {
protected:
    // Must be called after start(), because WirePricing attaches to the screen that start()
    // creates. The article picker always returns article 7 at 120 and never cancels.
    void wire()
    {
        pricing = std::make_unique<PricingServices>(
            PricingServices{*dm, identity, settings, ini, clock, services->workingYear, home.path(),
                            [this](QWidget *) -> std::optional<PricedArticle> {
                                return PricedArticle{7, u"Café moulu 250 g"_s, u"6130001"_s, M("120")};
                            },
                            [](const QDate &start, QWidget *parent) { return PickDate(start, parent); }});
        WirePricing(*screen, *pricing);
    }
    // Formats a day of the working year as dd/MM/yyyy, the form used by the date fields and
    // compared against the stored DATE_D.
    QString day(int d, int m) const { return QDate(services->workingYear, m, d).toString(u"dd/MM/yyyy"_s); }

    ScriptedPickers pickers;
    std::unique_ptr<PricingServices> pricing;
};

TEST_F(PricingFromTheCounter, PromotionEditedFromTheMenu)
{
    article(7, "6130001", "Café moulu 250 g", "120.00", "19");
    ASSERT_TRUE(start());
    wire();
    const int year = services->workingYear;
    // Both pricing entries must be enabled and visible on the sales screen's menu once they are
    // wired.
    for (const char *entry : {"mnPromo", "mnOtherPrice"}) {
        EXPECT_TRUE(screen->menuAction(QString::fromUtf8(entry))->isEnabled()) << entry;
        EXPECT_TRUE(screen->menuAction(QString::fromUtf8(entry))->isVisible()) << entry;
    }
    // Promotion 1 runs from 1 to 10 January and promotion 2 from 1 to 10 February. Each insert is
    // committed, so the windows read both rows.
    for (int id : {1, 2}) {
        auto st = db.c.prepare(u"INSERT INTO T_PROMO (ID_PROMO, ID_ART, DATE_D, DATE_F, QTE, PRIX) "
                               "VALUES (:ID, 7, :D, :F, 0, 100)"_s);
        st->setInt(u"ID"_s, id).setDate(u"D"_s, QDate(year, id, 1)).setDate(u"F"_s, QDate(year, id, 10));
        st->execute();
        db.c.commit();
    }
    bool edited = false;
    WhenShown<TfrmListPromo>([&](TfrmListPromo &list) {
        // newest first: the February promotion, the article's second
        EXPECT_EQ(list.currentPromoId(), 2);
        // This callback is registered inside the list's callback, because the promotion window
        // only opens from the list, and both windows are modal.
        WhenShown<TfrmPromo>([&](TfrmPromo &w) {
            EXPECT_EQ(Text(w, u"edDateD"_s), day(1, 2));
            Click(w, u"btnEdit"_s);
            // The answer is queued before btnDateD is clicked, moving the start from 1 to 3
            // February.
            pickers.answerDate(QDate(year, 2, 3));
            Click(w, u"btnDateD"_s);
            Click(w, u"btnSave"_s);
            edited = w.mode() == PricingMode::Browse;
            Click(w, u"btnClose"_s);
        });
        Click(list, u"btnEdit"_s);
        EXPECT_EQ(list.currentPromoId(), 2);
        list.reject();
    });
    screen->menuAction(u"mnPromo"_s)->trigger();
    EXPECT_TRUE(edited);
    EXPECT_EQ(db.text(u"SELECT DATE_D FROM T_PROMO WHERE ID_PROMO = 2"_s), day(3, 2));

    // The menu opens the quantity-price window without an article. btnFindArt takes article 7 from
    // the wired picker before btnNew can add a band.
    WhenShown<TfrmOtherPrice>([&](TfrmOtherPrice &w) {
        Click(w, u"btnFindArt"_s);
        Click(w, u"btnNew"_s);
        EXPECT_TRUE(w.findChild<QWidget *>(u"pnlEdit"_s)->isVisible());
        Type(w, u"edQte_Min"_s, u"1"_s);
        Type(w, u"edQte_Max"_s, u"9"_s);
        Type(w, u"edPrix"_s, u"50"_s);
        Click(w, u"btnSave"_s);
        EXPECT_EQ(w.grid()->model()->rowCount(), 1);
        EXPECT_EQ(w.grid()->model()->data(w.grid()->model()->index(0, kBandPrixColumn)).toString(), u"50.00"_s);
        w.reject();
    });
    screen->menuAction(u"mnOtherPrice"_s)->trigger();
    // The band reached the database for article 7 with bounds 1 and 9 and price 50, exactly once.
    EXPECT_EQ(db.count(u"T_OTHER_PRICE WHERE ID_ART = 7 AND QTE_MIN = 1 AND QTE_MAX = 9 AND PRIX = 50"_s), 1);
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
}

} // namespace
