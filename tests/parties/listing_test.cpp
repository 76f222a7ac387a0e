// The printed customer and supplier listings, read from the rendered pages.
#include "global/colors.h"
#include "parties/party_listing.h"
#include "parties_fixture.h"
#include "report/report_page.h"

#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// The detail lines of a page, top to bottom: the texts of each line and its background.
struct Line {
    QStringList texts;
    QColor background;
};
// Pairs the detail fills with the detail texts in page order, one fill and `columns` texts per
// line. The EXPECT checks that pairing, and the inner bound stops reading past the texts if the
// counts disagree.
std::vector<Line> detailLines(const ReportPage &page, int columns)
{
    std::vector<const ShapeItem *> fills;
    std::vector<const TextItem *> texts;
    for (const PageItem &it : page.items) {
        if (const auto *s = std::get_if<ShapeItem>(&it); s && s->control == u"bdDetail")
            fills.push_back(s);
        if (const auto *t = std::get_if<TextItem>(&it); t && t->band == u"bdDetail")
            texts.push_back(t);
    }
    std::vector<Line> lines;
    EXPECT_EQ(texts.size(), fills.size() * size_t(columns));
    for (size_t i = 0; i < fills.size(); ++i) {
        Line l;
        l.background = fills[i]->brushColor;
        for (int c = 0; c < columns && i * size_t(columns) + size_t(c) < texts.size(); ++c)
            l.texts << texts[i * size_t(columns) + size_t(c)]->text;
        lines.push_back(l);
    }
    return lines;
}

TEST_F(PartiesTest, TheCustomerListingPrintsEveryCustomerByName)
{
    // Entered out of id order, with ids and names sorting the same way, so the lines must come out
    // 1, 2, 3.
    shop.customer(3, u"ZERROUK ALI"_s, u"C-3"_s, u"Rue 3, Blida"_s, u"025 30 30 30"_s);
    shop.customer(1, u"BENALI AMINA"_s, u"C-1"_s, u"Cité 1, Alger"_s, u"021 10 10 10"_s);
    shop.customer(2, u"HADDAD NADIA"_s, {}, u"Oran"_s, {});
    shop.connect();
    const ReportDocument doc = RenderPartyListing(shop.dm->connection(), Customers(), shop.dm->shopName());

    ASSERT_EQ(doc.pageCount(), 1);
    const ReportPage &p = doc.page(1);
    EXPECT_EQ(p.widthMm, 210);
    EXPECT_EQ(p.heightMm, 297);
    EXPECT_EQ(p.text(u"lTitre"_s)->text, u"Listing des Clients"_s);
    EXPECT_EQ(p.text(u"lStatut"_s)->text, u"SUPERETTE EL BARAKA"_s);
    EXPECT_EQ(p.text(u"lPage"_s)->text, u"Page : 1"_s);
    const QStringList titles = {u"Code"_s, u"Nom/Raison sociale"_s, u"Adresse"_s, u"Téléphone"_s};
    const QStringList reading = p.readingOrder();
    for (const QString &t : titles)
        EXPECT_TRUE(reading.contains(t)) << t.toStdString();
    // The title is read before the column headers.
    EXPECT_LT(reading.indexOf(u"Listing des Clients"_s), reading.indexOf(u"Code"_s));

    const auto lines = detailLines(p, 4);
    ASSERT_EQ(lines.size(), 3u);
    // The first column prints the id, not the stored code "C-1".
    EXPECT_EQ(lines[0].texts, (QStringList{u"1"_s, u"BENALI AMINA"_s, u"Cité 1, Alger"_s, u"021 10 10 10"_s}));
    // HADDAD has no phone, so its fourth cell is empty but still present.
    EXPECT_EQ(lines[1].texts, (QStringList{u"2"_s, u"HADDAD NADIA"_s, u"Oran"_s, QString()}));
    EXPECT_EQ(lines[2].texts, (QStringList{u"3"_s, u"ZERROUK ALI"_s, u"Rue 3, Blida"_s, u"025 30 30 30"_s}));
    EXPECT_EQ(lines[0].background, QColor(Qt::white));
    EXPECT_EQ(lines[1].background, FromTColor(15066597));
    EXPECT_EQ(lines[2].background, QColor(Qt::white));
}

TEST_F(PartiesTest, TheSupplierListingRunsOverPagesWithItsHeaderOnEach)
{
    // Zero-padded names sort in the same order as the ids, so the n-th printed line is supplier n.
    for (int i = 1; i <= 80; ++i)
        shop.supplier(i, u"FOURNISSEUR %1"_s.arg(i, 3, 10, QLatin1Char('0')), u"Adresse %1"_s.arg(i));
    shop.connect();
    const ReportDocument doc = RenderPartyListing(shop.dm->connection(), Suppliers(), u"TILO"_s);

    ASSERT_GE(doc.pageCount(), 2);
    int printed = 0;
    int line = 0;
    for (int n = 1; n <= doc.pageCount(); ++n) {
        SCOPED_TRACE(n);
        const ReportPage &p = doc.page(n);
        EXPECT_EQ(p.text(u"lTitre"_s)->text, u"Listing des Fournisseurs"_s);
        EXPECT_EQ(p.text(u"lStatut"_s)->text, u"TILO"_s);
        EXPECT_EQ(p.text(u"lPage"_s)->text, u"Page : %1"_s.arg(n));
        // The supplier listing has three columns and no phone column.
        EXPECT_FALSE(p.readingOrder().contains(u"Téléphone"_s));
        for (const Line &l : detailLines(p, 3)) {
            ++line;
            EXPECT_EQ(l.texts.value(0), QString::number(line));
            EXPECT_EQ(l.texts.value(1), u"FOURNISSEUR %1"_s.arg(line, 3, 10, QLatin1Char('0')));
            // the shading follows the lines of the whole listing, not of the page
            EXPECT_EQ(l.background, line % 2 ? QColor(Qt::white) : FromTColor(15066597));
            ++printed;
        }
    }
    // Every supplier is printed exactly once across all the pages.
    EXPECT_EQ(printed, 80);

    QTemporaryDir dir;
    QString error;
    // The rendered document is also written out as a PDF of more than 1000 bytes.
    EXPECT_TRUE(WritePdf(doc, dir.filePath(u"fournisseurs.pdf"_s), &error)) << error.toStdString();
    EXPECT_GT(QFileInfo(dir.filePath(u"fournisseurs.pdf"_s)).size(), 1000);
}

} // namespace
