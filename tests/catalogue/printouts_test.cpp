// The article printouts rendered from a real shop database and read back as
// texts and barcodes: the A4 list (same rows and order as the list, running
// number, VAT-inclusive prices), the shelf labels (price and designation
// sizes) and the barcode label (symbology, whole code, page and band, the
// settings obeyed, codes that cannot print refused before anything prints).
#include "catalogue_fixture.h"

#include "catalogue/article_printouts.h"
#include "global/settings.h"
#include "report/report_units.h"

#include <QFontMetricsF>

using namespace Qt::StringLiterals;

namespace {

class ArticlePrintouts : public CatalogueTest {
protected:
    // Inserts one article with a VAT rate and a unit (default U), with stock fixed at 0 and
    // purchase price at 1. It commits after each row so that the next read on `dm_->connection()`
    // finds it.
    void item(int id, const QString &code, const QString &desig, Money price, int vat, const QString &um = u"U"_s)
    {
        auto st = db().c.prepare(u"INSERT INTO FART (ID_ART, CODE_B, DESIG, P_VENTE, TVA, UM, QT_ST, P_HA) "
                                 u"VALUES (:ID, :CODE, :DESIG, :PV, :TVA, :UM, 0, 1)"_s);
        st->setInt(u"ID"_s, id)
            .setString(u"CODE"_s, code)
            .setString(u"DESIG"_s, desig)
            .setMoney(u"PV"_s, price)
            .setInt(u"TVA"_s, vat)
            .setString(u"UM"_s, um);
        st->execute();
        db().c.commit();
    }
    // With the default query the rows come unfiltered, in the list's default order. With a clicked
    // list query they come filtered and ordered as the list window shows them, which is what the
    // A4 list must repeat.
    ArticlePrintRows read(const ArticleListQuery &q = {}) { return ArticlePrintRows::Read(dm_->connection(), q); }
};

// Texts of one control over the pages of a document.
QStringList textsOf(const ReportDocument &doc, const QString &control)
{
    // Collects texts page after page in page order. For a control printed once per row, element i
    // is therefore the i-th printed row across the whole document.
    QStringList out;
    for (const ReportPage &p : doc.pages)
        for (const TextItem *t : p.textsOf(control))
            out << t->text;
    return out;
}

TEST_F(ArticlePrintouts, ListPageOneHoldsTheTitlesNumbersAndVatInclusivePrices)
{
    item(1, u"1001"_s, u"Café moulu"_s, M("1.05"), 19, u"Kg"_s); // 1.2495: truncated, not rounded
    item(2, u"1002"_s, u"Thé vert"_s, M("1234.57"), 19);         // 1 469.1383
    item(3, u"1003"_s, u"Sucre"_s, M("100"), 0);
    // Read by designation, the rows are Café moulu, Sucre, Thé vert, so the running numbers 1, 2,
    // 3 follow that order and not the insertion ids.
    const ArticlePrintRows rows = read();
    const ReportDocument doc = TfrmRptListArt1(u"EPICERIE DU CENTRE"_s, rows).run();
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList page = doc.page(1).readingOrder();
    // Worked prices: 1.05 × 1.19 = 1.2495 prints 1.24; 100 at 0 % prints 100.00; 1234.57 × 1.19 =
    // 1469.1383 prints "1 469.13", with a space between thousands. The last "1" is the page
    // number. The trailing space in the price title is part of the expected text.
    const QStringList expected = {u"EPICERIE DU CENTRE"_s,
                                  u"LISTING DES ARTICLES"_s,
                                  u"N°"_s,
                                  u"Code"_s,
                                  u"Désignation"_s,
                                  u"U. Mesure"_s,
                                  u"Prix T.T.C "_s,
                                  u"1"_s,
                                  u"1001"_s,
                                  u"Café moulu"_s,
                                  u"Kg"_s,
                                  u"1.24"_s,
                                  u"2"_s,
                                  u"1003"_s,
                                  u"Sucre"_s,
                                  u"U"_s,
                                  u"100.00"_s,
                                  u"3"_s,
                                  u"1002"_s,
                                  u"Thé vert"_s,
                                  u"U"_s,
                                  u"1 469.13"_s,
                                  u"1"_s};
    EXPECT_EQ(page, expected);
    const TextItem *shop = doc.page(1).text(u"qrShopName"_s);
    ASSERT_TRUE(shop);
    EXPECT_TRUE(shop->font.bold);
    EXPECT_TRUE(shop->font.underline);
    // the page number sits in the middle of the page
    const TextItem *number = doc.page(1).text(u"qrPage"_s);
    ASSERT_TRUE(number);
    EXPECT_EQ(number->alignment, TextAlign::Center);
    // Checked within one pixel of half the page width, not by the text alone, so a centred
    // alignment in an off-centre box would fail.
    EXPECT_NEAR(number->rect.center().x(), doc.page(1).sizePx().width() / 2, 1.0);
}

TEST_F(ArticlePrintouts, ListFollowsTheListQueryAndNumbersRunOnAcrossPages)
{
    // Article i costs 1000 − i units, so article 1 is dearest. Its code is "2" plus i padded to
    // four digits, e.g. i = 7 gives "20007", and its designation is padded to three digits.
    for (int i = 1; i <= 130; ++i)
        item(i, u"2%1"_s.arg(i, 4, 10, QChar(u'0')), u"Article %1"_s.arg(i, 3, 10, QChar(u'0')),
             Money::fromUnits(1000 - i), 0);
    // "Boisson" does not begin with "art", so the filter leaves it out and exactly 130 rows
    // remain.
    item(200, u"3000"_s, u"Boisson"_s, M("5"), 0);
    // filtered and sorted by price descending, as the list shows it
    ArticleListQuery q(ArticleSearchField::Designation, u"art"_s);
    // The first click on the price title sorts ascending and the second reverses it, giving price
    // descending.
    q.clickTitle(u"P_VENTE"_s);
    q.clickTitle(u"P_VENTE"_s);
    const ArticlePrintRows rows = read(q);
    ASSERT_EQ(rows.rowCount(), 130);
    TfrmRptListArt1 form(u"TILO"_s, rows);
    // The same form runs twice. Both runs must number from 1 and print the same codes, so a
    // running count kept between runs would fail the second pass.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const ReportDocument doc = form.run();
        // 130 rows need at least three pages; pages 2 and 3 are what test that numbering
        // continues.
        ASSERT_GE(doc.pageCount(), 3);
        const QStringList numbers = textsOf(doc, u"qrNum"_s);
        const QStringList codes = textsOf(doc, u"dbCode_B"_s);
        ASSERT_EQ(numbers.size(), 130);
        for (int i = 0; i < 130; ++i) {
            EXPECT_EQ(numbers[i], QString::number(i + 1));
            EXPECT_EQ(codes[i], u"2%1"_s.arg(i + 1, 4, 10, QChar(u'0'))); // dearest first
        }
        // page 2 goes on from page 1, under the column titles again
        const QStringList page2 = doc.page(2).readingOrder();
        // The number of rows page 1 holds is read from the document, not fixed, so the check holds
        // whatever row height the layout uses.
        const qsizetype onPage1 = doc.page(1).textsOf(u"qrNum"_s).size();
        ASSERT_GE(page2.size(), 6);
        EXPECT_EQ(page2.mid(0, 5),
                  (QStringList{u"N°"_s, u"Code"_s, u"Désignation"_s, u"U. Mesure"_s, u"Prix T.T.C "_s}));
        EXPECT_EQ(page2[5], QString::number(onPage1 + 1));
        // The list title prints on page 1 only; later pages repeat just the column titles before
        // the rows.
        EXPECT_FALSE(page2.contains(u"LISTING DES ARTICLES"_s));
        EXPECT_EQ(doc.page(2).text(u"qrPage"_s)->text, u"2"_s);
    }
}

TEST_F(ArticlePrintouts, ShelfLabelPriceSizeFollowsTheVatInclusivePrice)
{
    const struct {
        const char16_t *price;
        int vat;
        const char *printed;
        int points;
    } cases[] = {
        {u"9999.99", 0, "9 999.99", 40},     {u"10000", 0, "10 000.00", 36},
        {u"99999.99", 0, "99 999.99", 36},   {u"100000", 0, "100 000.00", 32},
        {u"1000000", 0, "1 000 000.00", 28}, {u"8500", 19, "10 115.00", 36}, // 40 points before its VAT
        {u"84033.60", 19, "99 999.98", 36},  {u"84033.62", 19, "100 000.00", 32},
        {u"1.05", 19, "1.24", 40},
    };
    int id = 0;
    for (const auto &c : cases) {
        ++id;
        // Designations A01…A09 sort before the Z fillers, so the first prices in the document line
        // up with `cases` by index.
        item(id, u"%1"_s.arg(5000 + id), u"A%1"_s.arg(id, 2, 10, QChar(u'0')), M(c.price), c.vat);
    }
    for (int i = 1; i <= 10; ++i) // enough labels for the three columns
        item(100 + i, u"%1"_s.arg(6000 + i), u"Z%1"_s.arg(i, 2, 10, QChar(u'0')), M("1"), 0);
    const ArticlePrintRows rows = read();
    const ReportDocument doc = TfrmRptGondole(rows).run();
    std::vector<const TextItem *> prices;
    for (const ReportPage &p : doc.pages)
        for (const TextItem *t : p.textsOf(u"qrPrix"_s))
            prices.push_back(t);
    // Exactly one price control per article: the nine cases plus the ten fillers.
    ASSERT_EQ(prices.size(), std::size(cases) + 10);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].printed);
        EXPECT_EQ(prices[i]->text, QString::fromUtf8(cases[i].printed));
        EXPECT_EQ(prices[i]->font.pointSize(), cases[i].points);
        EXPECT_TRUE(prices[i]->font.bold);
    }
    // three labels across the page, each in its rounded frame
    const ReportPage &p = doc.page(1);
    QList<double> lefts;
    for (const PageItem &it : p.items)
        if (const auto *s = std::get_if<ShapeItem>(&it); s && s->control == u"shpCadre"_s) {
            EXPECT_EQ(s->shape, ShapeKind::RoundRect);
            // Frames in one column share a left edge, so the number of distinct left edges on page
            // 1 counts the label columns.
            if (!lefts.contains(s->rect.left()))
                lefts << s->rect.left();
        }
    EXPECT_EQ(lefts.size(), 3);
}

TEST_F(ArticlePrintouts, ShelfLabelDesignationShrinksUntilItFits)
{
    const QString shortOne = u"Sucre"_s;
    const QString longOne = u"Huile d'olive vierge extra première pression à froid bouteille verre 75 cl"_s;
    const QString huge = QString(u"MMMMMMM "_s).repeated(25).trimmed(); // near the 200 characters a designation holds
    item(1, u"1"_s, shortOne, M("10"), 0);
    item(2, u"2"_s, longOne, M("10"), 0);
    item(3, u"3"_s, huge, M("10"), 0);
    const ArticlePrintRows rows = read();
    const ReportDocument doc = TfrmRptGondole(rows).run();
    QMap<QString, const TextItem *> byText;
    for (const ReportPage &p : doc.pages)
        for (const TextItem *t : p.textsOf(u"qrDesig"_s))
            byText[t->text] = t;
    ASSERT_EQ(byText.size(), 3);
    // The width is taken from the short designation's box. The test relies on every label's
    // designation box having that same width.
    const double width = byText[shortOne]->rect.width();
    // Measures the text as the label would lay it out: bold Arial at the given size, word-wrapped
    // and centred in the label width, with room to grow downwards.
    auto height = [&](const QString &text, int points) {
        const QFontMetricsF fm(ReportFont::points(u"Arial"_s, points, true).toQFont());
        return fm.boundingRect(QRectF(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignHCenter, text).height();
    };
    EXPECT_EQ(byText[shortOne]->font.pointSize(), 14);
    const int shrunk = byText[longOne]->font.pointSize();
    EXPECT_LT(shrunk, 14);
    EXPECT_GT(shrunk, 6);
    // The chosen size fits within 47.0 in height and one point more does not, so the size is the
    // largest that fits.
    EXPECT_LE(height(longOne, shrunk), 47.0);
    EXPECT_GT(height(longOne, shrunk + 1), 47.0); // one point at a time, no further than needed
    EXPECT_EQ(byText[huge]->font.pointSize(), 6); // never below
    // The free function gives the same size the printout used for the short designation in that
    // width.
    EXPECT_EQ(ShelfDesignationSize(shortOne, width), 14);
}

// Label fixture sized 50 × 30 before each test. Tests then change `settings_` to try other sizes
// and flags.
class BarcodeLabel : public ArticlePrintouts {
protected:
    void SetUp() override
    {
        ArticlePrintouts::SetUp();
        settings_.etiqWidth = M("50");
        settings_.etiqHeight = M("30");
    }
    TiloSettings settings_;
};

TEST_F(BarcodeLabel, SymbologyCarriesTheWholeCode)
{
    // A code from the article barcode generator is 13 characters long, the length that prints as
    // EAN-13.
    const QString generated = dm_->NewArticleBarcode();
    ASSERT_EQ(generated.size(), 13);
    const struct {
        QString code;
        BarcodeType type;
    } cases[] = {
        {generated, BarcodeType::Ean13},
        {u"12345678901234"_s, BarcodeType::Gs1_128},
        {u"98765432109876543210"_s, BarcodeType::Gs1_128},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // `RenderBarcodeLabel` takes the settings and the code, designation and price text, and
        // returns no document when the label cannot print.
        const auto doc = RenderBarcodeLabel(settings_, {c.code, u"Café"_s, u"12.34"_s});
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->pageCount(), 1);
        const BarcodeItem *bc = doc->page(1).barcode(u"bcCode"_s);
        ASSERT_TRUE(bc);
        EXPECT_EQ(bc->type, c.type);
        EXPECT_EQ(bc->encoded, c.code); // scanning the label gives the article's code back
        EXPECT_FALSE(bc->bars.empty());
        // The human-readable digits may be split into several texts and spaced out. Joined with
        // the spaces removed, they must equal the code.
        QString digits;
        for (const BarcodeText &t : bc->texts)
            digits += t.text;
        EXPECT_EQ(digits.remove(u' '), c.code);
    }
    // A code that prints raises no message at all.
    EXPECT_TRUE(responder_.messages().empty());
}

TEST_F(BarcodeLabel, CodesThatCannotPrintAreToldAndPrintNoLabel)
{
    const QStringList codes = {u"ABC123"_s, u"4006381333932"_s, u"1234567890123A"_s, u"  "_s};
    for (const QString &code : codes) {
        SCOPED_TRACE(code.toStdString());
        // The recorder is cleared per code, so each refusal must give exactly one message of its
        // own.
        responder_.clear();
        EXPECT_FALSE(RenderBarcodeLabel(settings_, {code, u"Café"_s, u"12.34"_s}));
        ASSERT_EQ(responder_.messages().size(), 1u);
        // The message is checked to name the code except for the blank one, which has nothing to
        // name.
        if (!code.trimmed().isEmpty()) {
            EXPECT_TRUE(responder_.messages()[0].text.contains(code.trimmed())) << responder_.texts()[0].toStdString();
        }
    }
}

TEST_F(BarcodeLabel, PageBandAndSettings)
{
    const ReportLayout layout = RptEtiqArtLayout(settings_);
    EXPECT_DOUBLE_EQ(layout.page.widthMm, 50);
    EXPECT_DOUBLE_EQ(layout.page.heightMm, 30);
    // The title band is 27.5 mm on a 30 mm label, 2.5 mm less than the label height.
    EXPECT_NEAR(layout.band(u"bdTitle"_s)->height, MmToPx(27.5), 1e-9);

    const QString code = dm_->NewArticleBarcode();
    auto doc = RenderBarcodeLabel(settings_, {code, u"Café"_s, u"1 469.13"_s});
    ASSERT_TRUE(doc);
    const ReportPage &p = doc->page(1);
    EXPECT_DOUBLE_EQ(p.widthMm, 50);
    EXPECT_DOUBLE_EQ(p.heightMm, 30);
    EXPECT_EQ(p.readingOrder().first(), u"Café"_s);
    // The price text gets " DA" appended on the label.
    EXPECT_TRUE(p.readingOrder().contains(u"1 469.13 DA"_s));
    // the bars sit in the middle of the band, the price under them
    const BarcodeItem *bc = p.barcode(u"bcCode"_s);
    ASSERT_TRUE(bc);
    // The bars are centred vertically in the band to within one pixel, and the price starts at or
    // below the bars' bottom.
    EXPECT_NEAR(bc->rect.center().y(), MmToPx(27.5) / 2, 1.0);
    EXPECT_GE(p.text(u"qrPrix"_s)->rect.top(), bc->rect.bottom());

    // With both flags off, the price and designation controls are left out of the page entirely
    // rather than printed empty, while the barcode stays.
    settings_.printPu = false;
    settings_.printDesig = false;
    doc = RenderBarcodeLabel(settings_, {code, u"Café"_s, u"1 469.13"_s});
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->page(1).text(u"qrPrix"_s), nullptr);
    EXPECT_EQ(doc->page(1).text(u"qrDesig"_s), nullptr);
    EXPECT_TRUE(doc->page(1).barcode(u"bcCode"_s));
}

TEST_F(BarcodeLabel, SizesLeavingNoBandAreRefused)
{
    const struct {
        const char *width, *height;
        bool ok;
    } cases[] = {{"50", "2.5", false}, {"50", "2", false}, {"0", "30", false}, {"40", "2.6", true}};
    const QString code = dm_->NewArticleBarcode();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.height);
        settings_.etiqWidth = M(c.width);
        settings_.etiqHeight = M(c.height);
        responder_.clear();
        EXPECT_EQ(RenderBarcodeLabel(settings_, {code, u"Café"_s, u"12.34"_s}).has_value(), c.ok);
        EXPECT_EQ(responder_.messages().size(), c.ok ? 0u : 1u);
        if (!c.ok) {
            // The refusal message tells the user the label is too small ("trop petit").
            EXPECT_TRUE(responder_.texts()[0].contains(u"trop petit"_s));
        }
    }
}

TEST_F(BarcodeLabel, ArticleValuesCarryTheVatInclusivePrice)
{
    item(1, u"1001"_s, u"Café moulu"_s, M("1.05"), 19);
    const auto v = ReadBarcodeLabelValues(dm_->connection(), 1);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->code, u"1001"_s);
    EXPECT_EQ(v->desig, u"Café moulu"_s);
    // Values read from the database already carry VAT: 1.05 × 1.19 = 1.2495 gives 1.24.
    EXPECT_EQ(v->priceText, u"1.24"_s);
    // An article id with no row gives no values rather than empty ones.
    EXPECT_FALSE(ReadBarcodeLabelValues(dm_->connection(), 99));
}

} // namespace
