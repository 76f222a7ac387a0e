// The two inventory printouts, read back as the texts of their pages.

#include "stock/inventory_reports.h"
#include "stock_fixture.h"

namespace {

// Checks the two inventory reports and the two quantity formats they print. Each report is
// rendered to a ReportDocument, and the tests read back the texts placed on page 1 under each
// control name. texts collects every text item of one control on a page, in the order the page
// holds them.
QStringList texts(const ReportPage &page, const QString &control)
{
    QStringList out;
    for (const TextItem *t : page.textsOf(control))
        out << t->text;
    return out;
}

TEST(InventoryReports, QuantitiesAsTheGridShowsThem)
{
    // WholeQuantityText truncates toward zero and shows zero as empty: 2.75 gives 2, -2.75 gives
    // -2, 0.5 gives 0, and 0 gives nothing.
    const std::pair<const char *, const char *> cases[] = {{"2.75", "2"}, {"-2.75", "-2"},  {"0", ""},
                                                           {"0.5", "0"},  {"1234", "1234"}, {"-3", "-3"}};
    for (const auto &[q, shown] : cases)
        EXPECT_EQ(WholeQuantityText(M(q)), QString::fromUtf8(shown)) << q;
    // DetailQuantityText shows zero as a dash and keeps the decimals.
    EXPECT_EQ(DetailQuantityText(Money()), u"-"_s);
    EXPECT_EQ(DetailQuantityText(M("2.5")), u"2.5"_s);
}

TEST(InventoryReports, TheGeneralInventoryPrintsTheGridRows)
{
    // Article 2 has no figures, so every quantity column on its row stays empty.
    const std::vector<InventoryRow> rows = {
        {1,
         u"Café moulu"_s,
         {
             M("15"),
             M("31.5"),
             M("15.25"),
         }},
        {2, u"Thé vert"_s, {}},
        {7,
         u"Sucre"_s,
         {
             M("-3"),
             M("0"),
             M("2"),
         }},
    };
    const ReportDocument doc = RenderInventory(rows, u"SUPERETTE EL BARAKA"_s, QDate(2026, 6, 30));
    ASSERT_EQ(doc.pageCount(), 1);
    const ReportPage &p = doc.page(1);
    EXPECT_EQ(p.text(u"lShop"_s)->text, u"SUPERETTE EL BARAKA"_s);
    EXPECT_EQ(p.text(u"lTitre"_s)->text, u"Inventaire Général"_s);
    EXPECT_EQ(p.text(u"lblMois"_s)->text, u"Au 30/06/2026"_s);
    const QStringList reading = p.readingOrder();
    for (const char16_t *h : {u"No", u"Code", u"Libellé", u"Stock Initial", u"Entrées", u"Sorties", u"Stock Final"})
        EXPECT_TRUE(reading.contains(QString::fromUtf16(h))) << QString::fromUtf16(h).toStdString();
    // dbNo numbers the rows 1 to 3, while dbIdArt keeps the article ids, 7 included.
    EXPECT_EQ(texts(p, u"dbNo"_s), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    EXPECT_EQ(texts(p, u"dbIdArt"_s), (QStringList{u"1"_s, u"2"_s, u"7"_s}));
    EXPECT_EQ(texts(p, u"dbInit"_s), (QStringList{u"15"_s, u""_s, u"-3"_s}));
    // 31.5 prints as 31, and Sucre's zero entries print empty.
    EXPECT_EQ(texts(p, u"dbEntrees"_s), (QStringList{u"31"_s, u""_s, u""_s}));
    EXPECT_EQ(texts(p, u"dbSorties"_s), (QStringList{u"15"_s, u""_s, u"2"_s}));
    // Café ends on 15 + 31.5 - 15.25 = 31.25. Sucre ends on -3 + 0 - 2 = -5.
    EXPECT_EQ(texts(p, u"dbFinal"_s), (QStringList{u"31"_s, u""_s, u"-5"_s})) << "31.25 truncated";
    EXPECT_TRUE(p.text(u"dbFinal"_s)->font.bold);
}

TEST(InventoryReports, TheDetailedInventoryPrintsTheStatement)
{
    StockShop shop;
    shop.moveCoffee();
    shop.connect();
    StockQuantities quantities(shop.dm->connection());
    const QDate from = StockShop::day(7, 1), to = StockShop::day(12, 31);
    // This is the mid-year statement for article 1: the opening 33, then CS2, H000002, V000002 and
    // S2.
    const DetailedStatement d = quantities.detailed(1, from, to, QTime(9, 0));
    const ReportDocument doc = RenderInventoryDetail(d, 1, u"Café moulu"_s, from, to, u"SUPERETTE EL BARAKA"_s);
    ASSERT_EQ(doc.pageCount(), 1);
    const ReportPage &p = doc.page(1);
    EXPECT_EQ(p.text(u"lTitre"_s)->text, u"Inventaire détaillé"_s);
    EXPECT_EQ(p.text(u"lProduit"_s)->text, u"1 : Café moulu"_s);
    EXPECT_EQ(p.text(u"lPeriode"_s)->text,
              u"Période du %1  au %2"_s.arg(from.toString(u"dd/MM/yyyy"_s), to.toString(u"dd/MM/yyyy"_s)));
    EXPECT_EQ(texts(p, u"dbPiece"_s), (QStringList{u""_s, u"CS2"_s, u"H000002"_s, u"V000002"_s, u"S2"_s}));
    // Zero quantities print as a dash, and the opening 33 sits in the entry column.
    EXPECT_EQ(texts(p, u"dbEntree"_s), (QStringList{u"33"_s, u"1"_s, u"-"_s, u"2"_s, u"-"_s}));
    EXPECT_EQ(texts(p, u"dbSortie"_s), (QStringList{u"-"_s, u"-"_s, u"3"_s, u"-"_s, u"2"_s}));
    EXPECT_EQ(texts(p, u"dbLibelle"_s).first(), u"Stock au "_s + StockShop::day(6, 30).toString(u"dd/MM/yyyy"_s));
    // The final stock prints with two decimals.
    EXPECT_EQ(p.text(u"lStockFinal"_s)->text, u"Stock final :   31.00"_s);
    // the detail bands' fills, in order: the movement's row alone is shaded
    QList<QColor> fills;
    // Only the shapes named bdDetail are collected, one per row of the statement.
    for (const PageItem &item : p.items)
        if (const auto *s = std::get_if<ShapeItem>(&item); s && s->control == u"bdDetail"_s)
            fills << s->brushColor;
    ASSERT_EQ(fills.size(), 5);
    // The last band, the S2 movement, is light grey. The first, the opening row, is white.
    EXPECT_EQ(fills.back(), QColor(245, 245, 245));
    EXPECT_EQ(fills.first(), QColor(Qt::white));
}

} // namespace
