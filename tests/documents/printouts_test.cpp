// The invoice and the delivery note of a ticket, read back as the texts of
// their rendered pages.

#include "documents/document_list_model.h"
#include "documents/ticket_reports.h"
#include "documents_fixture.h"
#include "global/amount_words.h"
#include "report/report_print.h"

namespace {

using namespace Qt::StringLiterals;

// Text of the first page item with this control name, or "<hidden>" when no page has one, which is
// how a band that did not print shows up.
QString shownText(const ReportDocument &doc, const char *control)
{
    for (const ReportPage &p : doc.pages)
        if (const TextItem *t = p.text(QString::fromUtf8(control)))
            return t->text;
    return u"<hidden>"_s;
}

// Every item of the control across all pages in page order, one entry per printed row.
QStringList column(const ReportDocument &doc, const char *control)
{
    QStringList out;
    for (const ReportPage &p : doc.pages)
        for (const TextItem *t : p.textsOf(QString::fromUtf8(control)))
            out << t->text;
    return out;
}

class TicketPrintouts : public ::testing::Test {
protected:
    void SetUp() override
    {
        shop.connect();
        shop.article(1, "6130000000017", "Café moulu 250 g", "250", "100");
        shop.article(2, "6130000000024", "Thé vert", "120", "100");
        shop.db.exec(u"INSERT INTO FCL (ID_CLIENT, NOM, ADR) VALUES (7, 'Amrani', '3, rue des Oliviers')"_s);
        shop.ticket(12, QDate(2026, 3, 10), u"7"_s, "1500", "500");
        shop.db.exec(u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE, P_UNIT) VALUES (12, 1, 1, 4, 250)"_s);
        shop.db.exec(u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE, P_UNIT) VALUES (12, 2, 2, 3, 333.333)"_s);
        identity.shopName = u"SUPERETTE EL BARAKA"_s;
        identity.adr = u"12, rue des Oliviers"_s;
        identity.ville = u"Blida"_s;
        identity.tel = u"025 41 22 10"_s;
        identity.rc = u"RC 09/00-123456"_s;
    }
    // These amounts, not the ticket row, feed the payment line and the total: "nothing paid"
    // prints 0.00 though the row holds 2 000. rem defaults to no discount.
    TicketPrintValues values(const char *esp, const char *chq, const char *ref, const char *rem = "0")
    {
        TicketPrintValues v;
        v.idFact = 12;
        v.dateText = u"10/03/2026"_s;
        v.noChq = QString::fromUtf8(ref);
        v.mtEsp = M(esp);
        v.mtChq = M(chq);
        v.mtRem = M(rem);
        v.idClient = 7;
        v.businessYear = 2024; // the number shows the business year, not the ticket's
        return v;
    }
    DocumentsShop shop;
    ShopIdentity identity;
};

} // namespace

TEST_F(TicketPrintouts, TheInvoicesPaymentTotalAndWords)
{
    struct Case {
        const char *name;
        const char *esp, *chq, *ref, *rem;
        QString payment;
        QString total;
        QString discount; // "<hidden>" without one
    };
    const Case cases[] = {
        {"notes and cheque", "1500", "500", "A123", "0", u"REGLEMENT : ESPECES + CHEQUE N° : A123"_s, u"2 000.00"_s,
         u"<hidden>"_s},
        {"with a discount", "1500", "500", "A123", "50", u"REGLEMENT : ESPECES + CHEQUE N° : A123"_s, u"1 950.00"_s,
         u"50.00"_s},
        {"notes only", "2000", "0", "", "0", u"REGLEMENT : ESPECES"_s, u"2 000.00"_s, u"<hidden>"_s},
        {"cheque only", "0", "2000", "B9", "0", u"REGLEMENT : CHEQUE N° : B9"_s, u"2 000.00"_s, u"<hidden>"_s},
        {"nothing paid", "0", "0", "", "0", u"REGLEMENT : "_s, u"0.00"_s, u"<hidden>"_s},
        {"a refund", "-300", "0", "", "0", u"REGLEMENT : ESPECES"_s, u"-300.00"_s, u"<hidden>"_s},
    };
    // The total is notes plus cheque less the discount: 1 500 + 500 - 50 = 1 950. Non-zero notes
    // print ESPECES, a refund included; a cheque prints CHEQUE N° with its reference; the discount
    // line prints only for a non-zero discount.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ReportDocument doc =
            RenderTicketInvoice(shop.dm->connection(), values(c.esp, c.chq, c.ref, c.rem), identity);
        EXPECT_EQ(shownText(doc, "lReglement"), c.payment);
        EXPECT_EQ(shownText(doc, "lTotal"), c.total);
        EXPECT_EQ(shownText(doc, "lRemise"), c.discount);
        // Money::parse reads the shown total, space grouping included, so the words spell the
        // amount the total line shows.
        EXPECT_EQ(shownText(doc, "lLettres"), AmountInWords(*Money::parse(c.total)));
        // The number is the ticket's id over the business year given: 12/2024.
        EXPECT_EQ(shownText(doc, "lTitre"), u"FACTURE N° : 12/2024"_s);
    }
}

TEST_F(TicketPrintouts, HeaderLinesAndTheDeliveryNote)
{
    const ReportDocument invoice = RenderTicketInvoice(shop.dm->connection(), values("1500", "500", "A123"), identity);
    EXPECT_EQ(shownText(invoice, "lShopName"), u"SUPERETTE EL BARAKA"_s);
    // Address and town are joined by a comma and a space.
    EXPECT_EQ(shownText(invoice, "lAdr"), u"Adresse : 12, rue des Oliviers, Blida"_s);
    EXPECT_EQ(shownText(invoice, "lTel"), u"Tél. : 025 41 22 10"_s);
    EXPECT_EQ(shownText(invoice, "lRC"), u"RC 09/00-123456"_s);
    EXPECT_EQ(shownText(invoice, "lDate"), u"DATE : 10/03/2026"_s);
    EXPECT_EQ(shownText(invoice, "lClient"), u"Client : Amrani"_s);
    EXPECT_EQ(shownText(invoice, "lAdrClient"), u"3, rue des Oliviers"_s);
    // Rows print in NUM order; amounts group thousands with a space, so 4 x 250 prints 1 000.00.
    EXPECT_EQ(column(invoice, "dbDesig"), (QStringList{u"Café moulu 250 g"_s, u"Thé vert"_s}));
    // 3 x 333.333 = 999.999, cut to 999.99
    EXPECT_EQ(column(invoice, "dbMontant"), (QStringList{u"1 000.00"_s, u"999.99"_s}));

    const ReportDocument note = RenderDeliveryNote(shop.dm->connection(), values("1500", "500", "A123"), identity);
    EXPECT_EQ(shownText(note, "lTitre"), u"BON DE LIVRAISON N° : 12/2024"_s);
    EXPECT_EQ(shownText(note, "lTotal"), u"<hidden>"_s) << "no total band";
    EXPECT_EQ(shownText(note, "lReglement"), u"<hidden>"_s) << "no payment line";
    // The note prints quantities with two decimals.
    EXPECT_EQ(column(note, "dbQte"), (QStringList{u"4.00"_s, u"3.00"_s}));

    // with TILO_SCREENSHOT_DIR set, both are also written as PDF
    const QString dir = qEnvironmentVariable("TILO_SCREENSHOT_DIR");
    // PDFs are written only when the variable is set, so a normal run leaves no files.
    if (!dir.isEmpty()) {
        EXPECT_TRUE(WritePdf(invoice, dir + u"/facture.pdf"_s));
        EXPECT_TRUE(WritePdf(note, dir + u"/bon_livraison.pdf"_s));
    }

    // a customer that does not exist prints an empty name and address
    TicketPrintValues nobody = values("1500", "500", "A123");
    nobody.idClient = 0;
    const ReportDocument anonymous = RenderTicketInvoice(shop.dm->connection(), nobody, identity);
    EXPECT_EQ(shownText(anonymous, "lClient"), u"Client : "_s);
}

TEST_F(TicketPrintouts, LineNumbersStartAgainAtEachRun)
{
    // One Report object runs twice over the same data source, and the dbNo counter restarts at 1
    // each time instead of going on to 3 and 4.
    Report report(TicketInvoiceLayout());
    const TableDataSource lines = LoadTicketPrintLines(shop.dm->connection(), 12);
    report.setDataSource(&lines);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(column(report.run(), "dbNo"), (QStringList{u"1"_s, u"2"_s}));
    }
}

TEST_F(TicketPrintouts, TheListPrintsEveryRowOfItsConditionWithItsSums)
{
    // 400 tickets of March for customer 7: 10.00 in notes and 2.50 by cheque each
    shop.db.exec(u"EXECUTE BLOCK AS DECLARE I INTEGER = 100; BEGIN WHILE (I < 500) DO BEGIN "
                 "INSERT INTO FENT_CS (ID_FACT, ID_CLIENT, DFACT, HFACT, MT_CHQ, MT_ESP) VALUES "
                 "(:I, '7', '2026-03-14', '10:00:00', 2.5, 10); I = I + 1; END END"_s);
    // With ticket 12 that makes 401 rows: notes 400 x 10 + 1 500 = 5 500, cheques 400 x 2.5 + 500
    // = 1 500, in all 7 000.
    DocumentListState march = InitialTicketListState(QDate(2026, 3, 14));
    march.from = QDate(2026, 3, 1);
    march.to = QDate(2026, 3, 31);
    DocumentList list(shop.dm->connection(), DocumentListKind::tickets(), march);
    DocumentListModel shown(list);
    shown.open();
    // The model has loaded only part of the rows, yet the printout holds all 401, so it reads the
    // list's whole condition rather than the rows on screen.
    ASSERT_LT(shown.rows().rowCount(), 401) << "the window holds only its first rows";

    const ReportDocument first = RenderTicketList(list, u"SUPERETTE EL BARAKA"_s);
    const QStringList numbers = column(first, "dbNo");
    EXPECT_EQ(numbers.size(), 401);
    EXPECT_EQ(numbers.first(), u"499"_s) << "the list's order, newest first";
    EXPECT_EQ(numbers.last(), u"12"_s);
    EXPECT_EQ(shownText(first, "lPeriode"), u"Période du 01/03/2026  au 31/03/2026"_s);
    EXPECT_EQ(shownText(first, "lSumEsp"), u"5 500.00"_s);
    EXPECT_EQ(shownText(first, "lSumChq"), u"1 500.00"_s);
    EXPECT_EQ(shownText(first, "lSumTot"), u"7 000.00"_s);
    EXPECT_EQ(column(first, "dbClient").first(), u"Amrani"_s);
    EXPECT_GT(first.pageCount(), 1);
    // the preview and then the printer run it again: the same sums
    const ReportDocument second = RenderTicketList(list, u"SUPERETTE EL BARAKA"_s);
    EXPECT_EQ(shownText(second, "lSumTot"), u"7 000.00"_s);
    EXPECT_EQ(column(second, "dbNo"), numbers);

    // an empty period prints its headers and zero sums
    DocumentListState empty = march;
    empty.from = empty.to = QDate(2026, 5, 1);
    DocumentList none(shop.dm->connection(), DocumentListKind::tickets(), empty);
    const ReportDocument blank = RenderTicketList(none, u"SUPERETTE EL BARAKA"_s);
    EXPECT_EQ(column(blank, "dbNo"), QStringList{});
    EXPECT_EQ(shownText(blank, "lTitre"), u"Listing des Tickets"_s);
    EXPECT_EQ(shownText(blank, "lSumTot"), u"0.00"_s);

    const QString dir = qEnvironmentVariable("TILO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(WritePdf(first, dir + u"/listing_tickets.pdf"_s, nullptr, 1, 1));
    }
}
