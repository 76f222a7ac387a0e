// The three receipts of a recorded sale, read back from the database and
// checked on the rendered pages' texts, positions and paper length.
#include "checkout/layout_editor.h"
#include "checkout/receipts.h"
#include "checkout/sale_recorder.h"
#include "report/report_units.h"

#include "checkout_fixture.h"
#include "fixtures/temp_dir.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

// Returns the printed text of the control, or the marker "<hidden>" when the page holds no item
// for it. A control the layout left out then fails an equality check with a readable value instead
// of dereferencing null.
QString text(const ReportPage &p, const char *control)
{
    const TextItem *t = p.text(QString::fromUtf8(control));
    return t ? t->text : QStringLiteral("<hidden>");
}
// True when the page holds a text item for the control. The visibility checks below use it to tell
// shown blocks from hidden ones.
bool shown(const ReportPage &p, const char *control)
{
    return p.text(QString::fromUtf8(control)) != nullptr;
}
// Collects every text printed for one control, in the order textsOf yields them. A detail-band
// control prints once per ticket line, so three lines give a list of three.
QStringList column(const ReportPage &p, const char *control)
{
    QStringList out;
    for (const TextItem *t : p.textsOf(QString::fromUtf8(control)))
        out << t->text;
    return out;
}

// Fixture for the receipt tests. SetUp stores four articles and customer 7 and connects the
// module. record() then saves the current ticket as a sale and points the receipt values at it.
// render() lays out one model from the database with those values and this context. A test
// therefore fills the ticket, calls record, adjusts values or context, and renders.
class ReceiptTest : public ShopTest {
protected:
    // Fixes every shop text and the clock, so each expected string below is exact.
    void SetUp() override
    {
        article(1, "1111", "Lait Candia 1 L", "95.00");
        article(2, "2222", "Pain de mie", "120.00");
        article(3, "3333", "Fromage rouge au kg", "3.33");
        // The long designation of article 4 is what the wrapping tests need: it is too wide for
        // the designation box.
        article(4, "4444", "Eau minérale Lalla Khedidja 1,5 L pack de six bouteilles", "35.00");
        customer(7, "C-0007", "Amina Haddad", "100.00");
        connectModule();
        context.appTitle = QStringLiteral("Tilo 1.2.3.4");
        context.shop.shopName = QStringLiteral("SUPERETTE EL BARAKA");
        context.shop.adr = QStringLiteral("12, rue des Oliviers - Blida");
        context.shop.tel = QStringLiteral("025 41 22 10");
        context.shop.lib1 = QStringLiteral("Ouvert 7j/7 de 7h à 22h");
        context.shop.lib2 = QStringLiteral("PROMO");
        context.shop.lib3 = QStringLiteral("Ni repris ni échangé");
        // The vendor id carries a trailing space, and the receipts expect it printed trimmed.
        context.vendorUserId = QStringLiteral("SAMIA ");
        context.printPv = true;
        // A fixed time, so lDateTime compares exactly.
        context.now = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53));
    }
    // Records the ticket in the model and fills the receipt values for it.
    void record(const char *discount = "0", int client = -1)
    {
        // due is the ticket total less the discount, and bonusPoints equals the discount. For
        // three lines with "45.00" that gives 314.99 - 45.00 = 269.99, the amount each receipt
        // prints as to pay.
        SalePayment p;
        p.discount = M(discount);
        p.due = ticket.ticket().total() - p.discount;
        p.customerId = client;
        p.bonusPoints = p.discount;
        // Built with default loyalty rules, so recording grants nothing beyond the payment given
        // here.
        SaleRecorder r(*dm, identity, clock, QStringLiteral("C01"), LoyaltyRules{});
        const SaleOutcome out = r.RecordSale(SaleLinesOf(ticket.ticket()), p);
        // ASSERT inside a void helper ends only this helper. The calling test goes on, so a failed
        // sale shows up again as wrong receipt values.
        ASSERT_TRUE(out.recorded()) << out.message.toStdString();
        // The receipt is read back by this id, so values must always follow the sale just
        // recorded.
        values.idFact = out.idFact;
        values.idCaisse = QStringLiteral("C01");
        values.idVendor = 1;
        values.discount = p.discount;
    }
    void threeLines()
    {
        line(1, "Lait", "2", "95.00");
        line(2, "Pain", "1", "120.00");
        // 1.5 x 3.33 = 4.995, kept as 4.99. The gross is 190.00 + 120.00 + 4.99 = 314.99.
        line(3, "Fromage", "1.5", "3.33");
    }
    // TILO_RECEIPT_PDF_DIR keeps a PDF of every receipt rendered, to look at.
    ReportDocument render(ReceiptModel model)
    {
        ReportDocument doc = RenderReceipt(dm->connection(), model, values, context);
        const QString keep = qEnvironmentVariable("TILO_RECEIPT_PDF_DIR");
        if (!keep.isEmpty()) {
            QDir().mkpath(keep);
            const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
            WritePdf(doc, keep + QStringLiteral("/%1-%2-%3.pdf")
                                     .arg(QString::fromUtf8(info->name()))
                                     .arg(int(model))
                                     .arg(++rendered));
        }
        return doc;
    }
    // Paper length of the first page. Single-page receipts are as long as their content, with a
    // 140 mm floor.
    static double heightMm(const ReportDocument &d) { return d.page(1).heightMm; }

    ReceiptValues values;
    ReceiptContext context;
    // Counts renders within one test, only to name the kept PDFs.
    int rendered = 0;
};

} // namespace

TEST_F(ReceiptTest, Model1WithCustomerDiscountAndCheque)
{
    threeLines();
    // Customer 7 with a 45.00 discount, so the gross, discount and customer lines all print.
    record("45.00", 7);
    values.noChq = QStringLiteral("BNA 0042");
    values.mtChq = M("100.00");
    values.mtEsp = M("200.00");
    values.customerName = QStringLiteral("Amina Haddad");
    // 12.50 points print as "13" below; model 2 prints 3.49 as "3".
    values.customerPoints = M("12.50");
    const ReportDocument doc = render(ReceiptModel::Model1);
    ASSERT_EQ(doc.pageCount(), 1);
    const ReportPage &p = doc.page(1);
    EXPECT_EQ(doc.title, QStringLiteral("Ticket de Caisse"));

    const struct {
        const char *control;
        QString expected;
    } texts[] = {
        {"lStatut", QStringLiteral("SUPERETTE EL BARAKA")},
        {"lAdr", QStringLiteral("12, rue des Oliviers - Blida")},
        {"lTel", QStringLiteral("Tél.: 025 41 22 10")},
        {"lLib1", QStringLiteral("Ouvert 7j/7 de 7h à 22h")},
        {"lLib2", QStringLiteral("PROMO")},
        {"lDate", QStringLiteral("Date")},
        {"lFact", QStringLiteral("N°")},
        {"lCaisse", QStringLiteral("Caisse")},
        {"lCaissier", QStringLiteral("Caissier")},
        {"lIdFact", QString::number(values.idFact)},
        {"lIdCaisse", QStringLiteral("C01")},
        {"lIdVendor", QStringLiteral("SAMIA")},
        {"lDateTime", QStringLiteral("14/03/2026 09:26:53")},
        {"lTotBrut", QStringLiteral("Total Brut : ")},
        {"dbTotBrut", QStringLiteral("314.99")},
        {"lRem", QStringLiteral("Remise : ")},
        {"dbRem", QStringLiteral("-45.00")},
        {"lAPayer", QStringLiteral("A payer : ")},
        {"lTotal", QStringLiteral("269.99")},
        {"lNbArt", QStringLiteral("3 Lignes")},
        {"lClient", QStringLiteral("Client")},
        {"dbClient", QStringLiteral("Amina Haddad")},
        {"lNbPoint", QStringLiteral("Points")},
        {"dbNbPoint", QStringLiteral("13")},
        {"lChq", QStringLiteral("BNA 0042")},
        {"lEsp", QStringLiteral("ESPECES")},
        {"lRendu", QStringLiteral("RENDU")},
        {"dbChq", QStringLiteral("100.00")},
        {"dbEsp", QStringLiteral("200.00")},
        {"dbRendu", QStringLiteral("30.01")},
        {"lMerci", QStringLiteral("*** Merci pour votre visite et à bientôt ! ***")},
        {"lLib3", QStringLiteral("Ni repris ni échangé")},
        {"lInfos", QStringLiteral("Tilo 1.2.3.4")},
    };
    // The control name is streamed on failure, so one wrong text doesn't hide the others.
    for (const auto &t : texts)
        EXPECT_EQ(text(p, t.control), t.expected) << t.control;

    // the lines as recorded, in line order, with their totals cut after two decimals
    EXPECT_EQ(column(p, "dbQte"), (QStringList{QStringLiteral("1.5"), QStringLiteral("1"), QStringLiteral("2")}));
    // The rows run from the third line entered back to the first. Quantities, designations, prices
    // and totals must stay aligned row by row.
    EXPECT_EQ(column(p, "ldbDesig"), (QStringList{QStringLiteral("Fromage rouge au kg"), QStringLiteral("Pain de mie"),
                                                  QStringLiteral("Lait Candia 1 L")}));
    EXPECT_EQ(column(p, "dbP_Unit"),
              (QStringList{QStringLiteral("3.33"), QStringLiteral("120.00"), QStringLiteral("95.00")}));
    EXPECT_EQ(column(p, "dbTotal"),
              (QStringList{QStringLiteral("4.99"), QStringLiteral("120.00"), QStringLiteral("190.00")}));
    // QRAsBarcode1 encodes 13 characters: the sale id left-padded with zeros to 12, then one more
    // character that is not checked here.
    const BarcodeItem *bc = p.barcode(QStringLiteral("QRAsBarcode1"));
    ASSERT_TRUE(bc);
    EXPECT_TRUE(bc->error.isEmpty());
    EXPECT_EQ(bc->encoded.left(12), QString::number(values.idFact).rightJustified(12, u'0'));
    EXPECT_EQ(bc->encoded.size(), 13);
    // Model 1 prints on 79.90 mm paper.
    EXPECT_DOUBLE_EQ(p.widthMm, 79.90);
    // title 195, 3 lines of 15, summary 237 (discount and LIB3), footer 40 and 2 mm make 138.8 mm
    EXPECT_DOUBLE_EQ(heightMm(doc), 140.0);
    // Layout and data errors are collected in the document rather than thrown, so an empty list is
    // checked on its own.
    EXPECT_TRUE(doc.errors.isEmpty()) << doc.errors.join(u'|').toStdString();
}

// Table of model 1 cases. Each varies the shop texts, line count, customer, cheque and unit price,
// and checks which blocks show, where the title rows sit, and that the summary stays clear of the
// footer.
TEST_F(ReceiptTest, Model1RulesOfTheTitleAndSummary)
{
    struct Case {
        const char *name;
        int lines;
        const char *lib1, *lib2, *lib3;
        const char *discount, *customer, *cheque, *esp;
        bool printPv;
        // expectations
        const char *nbArt, *toPay, *rendu;
        // The title rows move up by the height of each empty shop text. LIB1 empty moves them 31,
        // LIB2 empty 43, and both 74 = 31 + 43, so lIdFact goes from 169 to 138, 126 or 95.
        double idFactTop, lib2Top; // -1: hidden
        bool customerBlock, discountLines, chequeShown;
        double lengthMm; // all short: the 140 mm minimum
    };
    // Five lines give 190 + 120 + 4.99 + 210 + 95 = 619.99, and 700.00 leaves 80.01. The line
    // count reads "Ligne" for 0 and 1 and "Lignes" from 2. The cheque case pays 314.99 by cheque
    // and nothing in cash, so the change is 0.00.
    const Case cases[] = {
        {"five lines, no texts, no customer", 5, "", "", "", "0", "", "0", "700.00", true, "5 Lignes", "619.99",
         "80.01", 169 - 74, -1, false, false, false, 140},
        {"one line", 1, "Ouvert", "PROMO", "", "0", "", "0", "200.00", true, "1 Ligne", "190.00", "10.00", 169, 103,
         false, false, false, 140},
        {"no line", 0, "Ouvert", "PROMO", "", "0", "", "0", "0", true, "0 Ligne", "0.00", "0.00", 169, 103, false,
         false, false, 140},
        {"LIB1 empty: LIB2 moves up", 2, "", "PROMO", "", "0", "", "0", "400.00", true, "2 Lignes", "310.00", "90.00",
         169 - 31, 72, false, false, false, 140},
        {"LIB2 empty", 2, "Ouvert", "", "Merci", "0", "", "0", "400.00", true, "2 Lignes", "310.00", "90.00", 169 - 43,
         -1, false, false, false, 140},
        {"customer without discount", 3, "Ouvert", "PROMO", "Merci", "0", "Amina", "0", "400.00", false, "3 Lignes",
         "314.99", "85.01", 169, 103, true, false, false, 140},
        {"cheque shown", 3, "Ouvert", "PROMO", "", "0", "", "314.99", "0", true, "3 Lignes", "314.99", "0.00", 169, 103,
         false, false, true, 140},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case records a new sale, so the ticket is emptied first and holds only that case's
        // lines.
        ticket.modify([](Ticket &t) { t.clear(); });
        // The first c.lines entries are used. Their running totals give the nbArt and toPay
        // columns.
        static const struct {
            int art;
            const char *desig, *qty, *pu;
        } pool[] = {{1, "Lait", "2", "95.00"},
                    {2, "Pain", "1", "120.00"},
                    {3, "Fromage", "1.5", "3.33"},
                    {4, "Eau", "6", "35.00"},
                    {1, "Lait", "1", "95.00"}};
        for (int i = 0; i < c.lines; ++i)
            line(pool[i].art, pool[i].desig, pool[i].qty, pool[i].pu);
        // The discounts here are all "0" and no customer is passed, so the gross and discount
        // lines stay hidden.
        record(c.discount);
        context.shop.lib1 = QString::fromUtf8(c.lib1);
        context.shop.lib2 = QString::fromUtf8(c.lib2);
        context.shop.lib3 = QString::fromUtf8(c.lib3);
        context.printPv = c.printPv;
        values.customerName = QString::fromUtf8(c.customer);
        values.mtChq = M(c.cheque);
        // The cheque reference is always set. Only a non-zero cheque amount decides whether the
        // cheque lines print.
        values.noChq = QStringLiteral("CHQ 77");
        values.mtEsp = M(c.esp);
        const ReportDocument doc = render(ReceiptModel::Model1);
        ASSERT_EQ(doc.pageCount(), 1);
        const ReportPage &p = doc.page(1);
        EXPECT_EQ(text(p, "lNbArt"), QString::fromUtf8(c.nbArt));
        EXPECT_EQ(text(p, "lTotal"), QString::fromUtf8(c.toPay));
        EXPECT_EQ(text(p, "dbRendu"), QString::fromUtf8(c.rendu));
        ASSERT_TRUE(shown(p, "lIdFact"));
        EXPECT_DOUBLE_EQ(p.text(QStringLiteral("lIdFact"))->rect.top(), c.idFactTop);
        if (c.lib2Top < 0) {
            EXPECT_FALSE(shown(p, "lLib2"));
        } else {
            ASSERT_TRUE(shown(p, "lLib2"));
            EXPECT_DOUBLE_EQ(p.text(QStringLiteral("lLib2"))->rect.top(), c.lib2Top);
        }
        // LIB1 and LIB3 print only when their text is not empty.
        EXPECT_EQ(shown(p, "lLib1"), *c.lib1 != 0);
        EXPECT_EQ(shown(p, "lLib3"), *c.lib3 != 0);
        EXPECT_EQ(shown(p, "dbClient"), c.customerBlock);
        EXPECT_EQ(shown(p, "dbNbPoint"), c.customerBlock);
        EXPECT_EQ(shown(p, "lTotBrut"), c.discountLines);
        EXPECT_EQ(shown(p, "dbRem"), c.discountLines);
        EXPECT_EQ(shown(p, "lChq"), c.chequeShown);
        EXPECT_EQ(shown(p, "dbChq"), c.chequeShown);
        // The unit price column needs PRINT_PV and at least one line.
        EXPECT_EQ(shown(p, "dbP_Unit"), c.printPv && c.lines > 0);
        if (c.lines > 0) {
            // Without the unit price the designation widens from 115 to 160, taking the column's
            // 45.
            EXPECT_DOUBLE_EQ(p.text(QStringLiteral("ldbDesig"))->rect.width(), c.printPv ? 115 : 160);
        }
        EXPECT_DOUBLE_EQ(heightMm(doc), c.lengthMm);
        // nothing of the summary runs into the footer
        double summaryEnd = 0, footerTop = 1e9;
        for (const TextItem *t : p.texts()) {
            if (t->band == QStringLiteral("bdSummary"))
                summaryEnd = std::max(summaryEnd, t->rect.bottom());
            if (t->band == QStringLiteral("pgFooter"))
                footerTop = std::min(footerTop, t->rect.top());
        }
        EXPECT_LT(summaryEnd, footerTop);
    }
}

// Model 2 drops the shop header and the barcode, titles itself "BON DE CAISSE" in lLib2, and shows
// the customer and points only with a discount.
TEST_F(ReceiptTest, Model2IsAVoucherWithoutShopHeader)
{
    threeLines();
    record("45.00", 7);
    values.customerName = QStringLiteral("Amina Haddad");
    values.customerPoints = M("3.49");
    values.mtEsp = M("300.00");
    context.printPv = false; // model 2 always prints the unit price
    const ReportDocument doc = render(ReceiptModel::Model2);
    ASSERT_EQ(doc.pageCount(), 1);
    const ReportPage &p = doc.page(1);
    EXPECT_EQ(text(p, "lLib2"), QStringLiteral("BON DE CAISSE"));
    EXPECT_EQ(text(p, "lClient"), QStringLiteral("Client : "));
    EXPECT_EQ(text(p, "dbClient"), QStringLiteral("Amina Haddad"));
    EXPECT_EQ(text(p, "dbNbPoint"), QStringLiteral("3"));
    EXPECT_EQ(text(p, "lIdCaisse"), QStringLiteral("C01"));
    EXPECT_EQ(text(p, "dbTotBrut"), QStringLiteral("314.99"));
    EXPECT_EQ(text(p, "dbRem"), QStringLiteral("-45.00"));
    EXPECT_EQ(text(p, "lTotal"), QStringLiteral("269.99"));
    EXPECT_EQ(text(p, "dbRendu"), QStringLiteral("30.01"));
    EXPECT_EQ(text(p, "lInfos"), QStringLiteral("Tilo 1.2.3.4"));
    EXPECT_EQ(column(p, "dbP_Unit").size(), 3);
    for (const char *absent : {"lStatut", "lAdr", "lTel", "lLib1", "lLib3", "lChq", "dbChq"})
        EXPECT_FALSE(shown(p, absent)) << absent;
    EXPECT_EQ(p.barcode(QStringLiteral("QRAsBarcode1")), nullptr);

    // without a discount: neither the customer nor the points
    ticket.modify([](Ticket &t) { t.clear(); });
    threeLines();
    record();
    // record() already set a zero discount; values.discount is reset explicitly before the second
    // render.
    values.discount = Money();
    const ReportDocument plain = render(ReceiptModel::Model2);
    const ReportPage &q = plain.page(1);
    for (const char *absent : {"lClient", "dbClient", "lNbPoint", "dbNbPoint", "lTotBrut", "dbRem"})
        EXPECT_FALSE(shown(q, absent)) << absent;
    // With no discount the amount to pay is the full gross, 314.99.
    EXPECT_EQ(text(q, "lTotal"), QStringLiteral("314.99"));
}

// The 58 mm receipt has no till number and no customer block. It puts the label and amount to pay
// in one text, and rows are 38 pixels high instead of 15.
TEST_F(ReceiptTest, NarrowReceiptAsksWhatTheCustomerPays)
{
    threeLines();
    record("45.00", 7);
    values.customerName = QStringLiteral("Amina Haddad");
    values.mtEsp = M("300.00");
    const ReportDocument doc = render(ReceiptModel::Mm58);
    ASSERT_EQ(doc.pageCount(), 1);
    const ReportPage &p = doc.page(1);
    // 57.94 mm wide, against 79.90 mm for model 1.
    EXPECT_DOUBLE_EQ(p.widthMm, 57.94);
    EXPECT_EQ(text(p, "lStatut"), QStringLiteral("SUPERETTE EL BARAKA"));
    EXPECT_EQ(text(p, "lLib2"), QStringLiteral("PROMO"));
    EXPECT_EQ(text(p, "lIdVendor"), QStringLiteral("SAMIA"));
    EXPECT_EQ(text(p, "lDateTime"), QStringLiteral("14/03/2026 09:26:53"));
    EXPECT_EQ(text(p, "QRLabel1"), QStringLiteral("Lignes"));
    EXPECT_EQ(text(p, "QRLabel19"), QStringLiteral("RENDU"));
    EXPECT_EQ(text(p, "lNbArt"), QStringLiteral("3 Lignes"));
    // the bonus is off the amount to pay and the change, as the customer paid
    EXPECT_EQ(text(p, "lTotal"), QStringLiteral("A payer :  269.99"));
    EXPECT_EQ(text(p, "dbEsp"), QStringLiteral("300.00"));
    EXPECT_EQ(text(p, "dbRendu"), QStringLiteral("30.01"));
    EXPECT_EQ(column(p, "dbTotal"),
              (QStringList{QStringLiteral("4.99"), QStringLiteral("120.00"), QStringLiteral("190.00")}));
    for (const char *absent : {"lIdCaisse", "lCaisse", "dbClient", "lChq", "dbChq", "lLib1", "lLib3"})
        EXPECT_FALSE(shown(p, absent)) << absent;
    // 457 pixels stay under the floor, so 140 mm prints.
    EXPECT_DOUBLE_EQ(heightMm(doc), 140.0); // 195 + 3 x 38 + 118 + 30 pixels and 2 mm: 123.8 mm

    // long enough to pass the minimum: 10 lines
    ticket.modify([](Ticket &t) { t.clear(); });
    for (int i = 0; i < 10; ++i)
        line(1 + i % 3, "x", "1", "1.00");
    record();
    EXPECT_DOUBLE_EQ(heightMm(render(ReceiptModel::Mm58)), PxToMm(195 + 10 * 38 + 118 + 30) + 2);
}

// Checks wrapping of a designation too wide for its box, and page breaking of a 120-line ticket.
TEST_F(ReceiptTest, LongTicketsAndLongDesignations)
{
    // a designation longer than its box wraps only with LINE_RETURN, and the band grows
    line(4, "Eau", "6", "35.00");
    record();
    // Wrapping applies to models 1 and 2. The row must grow past its single-line height of 16.
    context.lineReturn = true;
    for (ReceiptModel m : {ReceiptModel::Model1, ReceiptModel::Model2}) {
        const ReportDocument doc = render(m);
        const ReportPage &p = doc.page(1);
        const TextItem *d = p.text(QStringLiteral("ldbDesig"));
        ASSERT_TRUE(d);
        EXPECT_GT(d->lines.size(), 1u);
        EXPECT_GT(d->rect.height(), 16);
    }
    context.lineReturn = false;
    // Without LINE_RETURN the same designation stays on one line.
    EXPECT_EQ(render(ReceiptModel::Model1).page(1).text(QStringLiteral("ldbDesig"))->lines.size(), 1u);

    // 120 lines run over pages of 297 mm: the title on the first, the footer on the last
    ticket.modify([](Ticket &t) { t.clear(); });
    // 120 lines at 1.00 total 120.00. The title prints on the first page only, and the summary and
    // footer on the last.
    for (int i = 0; i < 120; ++i)
        line(1 + i % 3, "x", "1", "1.00");
    record();
    const ReportDocument doc = render(ReceiptModel::Model1);
    ASSERT_GE(doc.pageCount(), 2);
    for (const ReportPage &p : doc.pages)
        EXPECT_DOUBLE_EQ(p.heightMm, 297.0);
    EXPECT_TRUE(shown(doc.page(1), "lStatut"));
    EXPECT_FALSE(shown(doc.page(2), "lStatut"));
    EXPECT_TRUE(shown(doc.page(doc.pageCount()), "lInfos"));
    EXPECT_EQ(text(doc.page(doc.pageCount()), "lNbArt"), QStringLiteral("120 Lignes"));
    EXPECT_EQ(text(doc.page(doc.pageCount()), "lTotal"), QStringLiteral("120.00"));
}

// Where an element printed inside its band: its box less the top of a
// reference element of the band that the layout keeps at its built-in place.
QRectF inBand(const ReportPage &p, const char *control, const char *reference, double referenceTop)
{
    const TextItem *t = p.text(QString::fromUtf8(control));
    // -1 marks "not found yet".
    double top = -1;
    for (const PageItem &item : p.items) {
        if (const auto *shape = std::get_if<ShapeItem>(&item); shape && shape->control == QString::fromUtf8(reference))
            top = shape->rect.top();
        if (const auto *text = std::get_if<TextItem>(&item); text && text->control == QString::fromUtf8(reference))
            top = text->rect.top();
        if (top >= 0)
            break; // the first line's
    }
    if (!t || top < 0)
        return {};
    // Moving the reference to referenceTop turns the page position back into a position within the
    // band, comparable to the layout editor's rectangle.
    return t->rect.translated(0, referenceTop - top);
}

// For each model the thanks text is dragged and the designation's right edge resized, then the
// layout is saved. Renders must put both where they were saved, still adjusted by the rules the
// built-in layout applies: rows move up without a customer, and the designation widens without the
// unit price in model 1. The original is then reloaded, saved and rendered again.
TEST_F(ReceiptTest, SavedLayoutsPrintWhereTheyWereSaved)
{
    threeLines();
    record();
    values.customerName = QStringLiteral("Amina Haddad");
    struct Case {
        const char *name;
        bool printPv = true;
        bool libs = true;
        bool customer = true;
        // -74 in model 1 without a customer: the saved thanks row moves up as far as the built-in
        // rows.
        double merciShift = 0; // the built-in rule's move
        // 45 in model 1 without the unit price: the saved designation still takes the freed
        // column, as in the built-in 115 to 160.
        double desigWider = 0;
    };
    const struct {
        ReceiptModel model;
        const char *thanks;
        QPointF move;
        double desigRight; // the designation's right edge dragged there
        double qteTop;     // dbQte, which stays where it was built
        std::vector<Case> cases;
    } receipts[] = {
        {ReceiptModel::Model1,
         "lMerci",
         {10, 4},
         184,
         0,
         {{"model 1"},
          {"model 1 without the unit price", false, true, true, 0, 45},
          {"model 1 without LIB1 and LIB2", true, false},
          {"model 1 without a customer: the rows move up as the built-in ones", true, true, false, -74}}},
        {ReceiptModel::Model2, "lMerci", {10, 4}, 150, 1, {{"model 2"}, {"model 2 ignores PRINT_PV", false}}},
        {ReceiptModel::Mm58, "QRLabel2", {6, 4}, 218, 18, {{"58 mm"}, {"58 mm ignores PRINT_PV", false}}},
    };
    LayoutEditor editor(*dm);
    for (const auto &r : receipts) {
        // Each model starts from its built-in layout, since the rounds below end by saving the
        // original again.
        ASSERT_EQ(editor.load(ReceiptLayout(r.model)), LayoutEditor::Loaded::BuiltIn);
        const QString thanks = QString::fromUtf8(r.thanks);
        ASSERT_TRUE(editor.select(thanks));
        editor.beginDrag();
        editor.endDrag(r.move);
        ASSERT_TRUE(editor.select(QStringLiteral("ldbDesig")));
        editor.beginResize(LayoutEdge::Right);
        editor.resizeTo(r.desigRight);
        editor.endResize();
        const QRectF merci = editor.layout().control(thanks)->rect();
        const QRectF desig = editor.layout().control(QStringLiteral("ldbDesig"))->rect();
        // The drag is checked before saving, so a later mismatch points at saving or rendering
        // rather than the editor.
        ASSERT_EQ(merci.topLeft(), ReceiptLayout(r.model).control(thanks)->rect().topLeft() + r.move);
        ASSERT_TRUE(editor.save(identity));

        for (const Case &c : r.cases) {
            SCOPED_TRACE(c.name);
            context.printPv = c.printPv;
            context.shop.lib1 = c.libs ? QStringLiteral("Ouvert 7j/7") : QString();
            context.shop.lib2 = c.libs ? QStringLiteral("PROMO") : QString();
            values.customerName = c.customer ? QStringLiteral("Amina Haddad") : QString();
            const ReportDocument doc = render(r.model);
            ASSERT_EQ(doc.pageCount(), 1);
            const ReportPage &p = doc.page(1);
            // QRShape17 taken at 0 gives the thanks text's offset within its band.
            EXPECT_EQ(inBand(p, r.thanks, "QRShape17", 0), merci.translated(0, c.merciShift));
            // dbQte sits at 0, 1 or 18 depending on the model. The saved designation is compared
            // against that built-in row.
            EXPECT_EQ(inBand(p, "ldbDesig", "dbQte", r.qteTop), desig.adjusted(0, 0, c.desigWider, 0));
            if (r.model == ReceiptModel::Model1) {
                // A saved layout keeps the title rule: without LIB1 and LIB2 the invoice number
                // rises 74 pixels.
                EXPECT_DOUBLE_EQ(p.text(QStringLiteral("lIdFact"))->rect.top(), c.libs ? 169 : 169 - 74);
            }
            EXPECT_TRUE(doc.errors.isEmpty()) << doc.errors.join(u'|').toStdString();
        }

        // "Charger l'Original" and saving: the built-in places again
        SCOPED_TRACE("the original saved");
        // Loading the original with the flag set marks the editor modified even though it matches
        // the built-in layout, and saving it must succeed.
        ASSERT_EQ(editor.load(ReceiptLayout(r.model), true), LayoutEditor::Loaded::BuiltIn);
        ASSERT_TRUE(editor.modified());
        ASSERT_TRUE(editor.save(identity));
        context.printPv = true;
        context.shop.lib1 = QStringLiteral("Ouvert 7j/7");
        context.shop.lib2 = QStringLiteral("PROMO");
        values.customerName = QStringLiteral("Amina Haddad");
        const ReportPage p = render(r.model).page(1);
        const ReportLayout built = ReceiptLayout(r.model);
        // After that save, the page matches the built-in rectangles exactly.
        EXPECT_EQ(inBand(p, r.thanks, "QRShape17", 0), built.control(thanks)->rect());
        EXPECT_EQ(inBand(p, "ldbDesig", "dbQte", r.qteTop), built.control(QStringLiteral("ldbDesig"))->rect());
    }
    // None of the loads, saves or renders may show a message through the responder.
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
}

// Two sales of 14 lines at 35.00 are recorded, one with a 20.00 discount for customer 7 and one
// without. Each case renders the sale whose discount it uses and checks the paper length against
// the band heights in pixels.
TEST_F(ReceiptTest, Model1PaperLength)
{
    // 14 lines: every receipt here is longer than the 140 mm minimum
    struct Case {
        const char *name;
        bool customer;
        const char *discount;
        const char *lib3;
        bool lineReturn;
        double summaryPx; // the summary band as it prints
    };
    const Case cases[] = {
        // without a discount the summary is 96 pixels, 137 with LIB3, but never shorter than what
        // prints in it: the thanks line (90 + 15), LIB3 (110 + 34), the customer block and what
        // follows it (164 + 15, 185 + 34)
        {"no customer, no discount", false, "0", "", false, 105},
        {"no customer, no discount, LIB3", false, "0", "Ni repris ni échangé", false, 144},
        {"customer, no discount", true, "0", "", false, 179},
        {"customer, no discount, LIB3", true, "0", "Ni repris ni échangé", false, 219},
        // with a discount 195, 237 with LIB3
        {"customer and discount", true, "20.00", "", false, 195},
        {"customer and discount, LIB3", true, "20.00", "Ni repris ni échangé", false, 237},
        {"discount without customer", false, "20.00", "", false, 195},
        // a designation that wraps does not lengthen the paper
        {"long designations wrapped", true, "20.00", "", true, 195},
    };
    ticket.modify([](Ticket &t) { t.clear(); });
    for (int i = 0; i < 14; ++i)
        line(4, "Eau", "1", "35.00");
    record("20.00", 7);
    // The discounted sale totals 490.00 - 20.00 = 470.00, the amount checked on page 2 below.
    const qint64 withDiscount = values.idFact;
    ticket.modify([](Ticket &t) { t.clear(); });
    for (int i = 0; i < 14; ++i)
        line(4, "Eau", "1", "35.00");
    record();
    const qint64 withoutDiscount = values.idFact;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        values.discount = M(c.discount);
        // The sale read back must match the discount the case prints, or the summary would show
        // amounts from the other ticket.
        values.idFact = values.discount > Money() ? withDiscount : withoutDiscount;
        values.customerName = c.customer ? QStringLiteral("Amina Haddad") : QString();
        context.shop.lib3 = QString::fromUtf8(c.lib3);
        context.lineReturn = c.lineReturn;
        const ReportDocument doc = render(ReceiptModel::Model1);
        // title 195 (LIB1 and LIB2 set), 14 lines of 15, the summary, footer 40, and 2 mm
        const double length = PxToMm(195 + 14 * 15 + c.summaryPx + 40) + 2;
        // At 14 lines every length clears the floor, so the formula is tested and not the 140 mm
        // minimum.
        EXPECT_GT(length, 140.0);
        EXPECT_DOUBLE_EQ(heightMm(doc), length);
        // Unwrapped rows fit one page.
        if (!c.lineReturn) {
            EXPECT_EQ(doc.pageCount(), 1);
            continue;
        }
        // what the wrapped lines push further runs on to a page of the same length
        const TextItem *d = doc.page(1).text(QStringLiteral("ldbDesig"));
        ASSERT_TRUE(d);
        EXPECT_GT(d->lines.size(), 1u);
        // Wrapped rows push the summary onto a second page. That page keeps the first page's
        // computed length rather than 297 mm.
        ASSERT_EQ(doc.pageCount(), 2);
        EXPECT_DOUBLE_EQ(doc.page(2).heightMm, length);
        EXPECT_EQ(doc.page(2).text(QStringLiteral("lTotal"))->text, QStringLiteral("470.00"));
    }
}

// Times eleven renders of a 20-line receipt per model, each with a saved layout read and applied.
// It takes the median, prints it, records it as a test property, and requires under 50 ms. It then
// writes a PDF and checks that the file has content.
TEST_F(ReceiptTest, RendersQuicklyAndToPdf)
{
    for (int i = 0; i < 20; ++i)
        line(1 + i % 4, "x", "1", "9.99");
    record();
    TestDir dir;
    for (ReceiptModel m : {ReceiptModel::Model1, ReceiptModel::Model2, ReceiptModel::Mm58}) {
        // with a saved layout: its rows read, checked and applied at every print
        LayoutEditor editor(*dm);
        editor.load(ReceiptLayout(m));
        editor.select(QStringLiteral("ldbDesig"));
        // The designation's size is changed before saving, and the first render must print the
        // saved width.
        editor.grow(-2, 0);
        ASSERT_TRUE(editor.save(identity));
        // This untimed first render also loads fonts and barcodes, so the timed runs measure the
        // steady state.
        ReportDocument doc = render(m); // fonts and barcodes loaded once, as in a running till
        ASSERT_EQ(doc.page(1).text(QStringLiteral("ldbDesig"))->rect.width(),
                  editor.layout().control(QStringLiteral("ldbDesig"))->width);
        std::vector<qint64> runs;
        QElapsedTimer t;
        for (int i = 0; i < 11; ++i) {
            t.start();
            doc = RenderReceipt(dm->connection(), m, values, context);
            runs.push_back(t.nsecsElapsed());
        }
        std::sort(runs.begin(), runs.end());
        // Sorting eleven runs puts the median at index 5, so one slow or fast run doesn't move the
        // result.
        const double ms = double(runs[runs.size() / 2]) / 1e6;
        std::printf("receipt %d, 20 lines and a saved layout, read back and laid out: %.2f ms (median of 11)\n", int(m),
                    ms);
        RecordProperty("render_ms_" + std::to_string(int(m)), QString::number(ms, 'f', 2).toStdString());
        EXPECT_LT(ms, 50.0);
        const QString pdf = dir.file(QStringLiteral("receipt-%1.pdf").arg(int(m)));
        ASSERT_TRUE(WritePdf(doc, pdf));
        // An empty or failed PDF would fall under 1000 bytes.
        EXPECT_GT(QFile(pdf).size(), 1000);
    }
}
