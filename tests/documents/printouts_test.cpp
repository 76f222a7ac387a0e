// The invoice and the delivery note of a ticket, read back as the texts of
// their rendered pages.

#include "documents/ticket_reports.h"
#include "documents_fixture.h"
#include "global/amount_words.h"
#include "report/report_print.h"

namespace {

using namespace Qt::StringLiterals;

QString shownText(const ReportDocument &doc, const char *control)
{
    for (const ReportPage &p : doc.pages)
        if (const TextItem *t = p.text(QString::fromUtf8(control)))
            return t->text;
    return u"<hidden>"_s;
}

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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ReportDocument doc =
            RenderTicketInvoice(shop.dm->connection(), values(c.esp, c.chq, c.ref, c.rem), identity);
        EXPECT_EQ(shownText(doc, "lReglement"), c.payment);
        EXPECT_EQ(shownText(doc, "lTotal"), c.total);
        EXPECT_EQ(shownText(doc, "lRemise"), c.discount);
        EXPECT_EQ(shownText(doc, "lLettres"), AmountInWords(*Money::parse(c.total)));
        EXPECT_EQ(shownText(doc, "lTitre"), u"FACTURE N° : 12/2024"_s);
    }
}

TEST_F(TicketPrintouts, HeaderLinesAndTheDeliveryNote)
{
    const ReportDocument invoice = RenderTicketInvoice(shop.dm->connection(), values("1500", "500", "A123"), identity);
    EXPECT_EQ(shownText(invoice, "lShopName"), u"SUPERETTE EL BARAKA"_s);
    EXPECT_EQ(shownText(invoice, "lAdr"), u"Adresse : 12, rue des Oliviers, Blida"_s);
    EXPECT_EQ(shownText(invoice, "lTel"), u"Tél. : 025 41 22 10"_s);
    EXPECT_EQ(shownText(invoice, "lRC"), u"RC 09/00-123456"_s);
    EXPECT_EQ(shownText(invoice, "lDate"), u"DATE : 10/03/2026"_s);
    EXPECT_EQ(shownText(invoice, "lClient"), u"Client : Amrani"_s);
    EXPECT_EQ(shownText(invoice, "lAdrClient"), u"3, rue des Oliviers"_s);
    EXPECT_EQ(column(invoice, "dbDesig"), (QStringList{u"Café moulu 250 g"_s, u"Thé vert"_s}));
    // 3 x 333.333 = 999.999, cut to 999.99
    EXPECT_EQ(column(invoice, "dbMontant"), (QStringList{u"1 000.00"_s, u"999.99"_s}));

    const ReportDocument note = RenderDeliveryNote(shop.dm->connection(), values("1500", "500", "A123"), identity);
    EXPECT_EQ(shownText(note, "lTitre"), u"BON DE LIVRAISON N° : 12/2024"_s);
    EXPECT_EQ(shownText(note, "lTotal"), u"<hidden>"_s) << "no total band";
    EXPECT_EQ(shownText(note, "lReglement"), u"<hidden>"_s) << "no payment line";
    EXPECT_EQ(column(note, "dbQte"), (QStringList{u"4.00"_s, u"3.00"_s}));

    // with TILO_SCREENSHOT_DIR set, both are also written as PDF
    const QString dir = qEnvironmentVariable("TILO_SCREENSHOT_DIR");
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
    Report report(TicketInvoiceLayout());
    const TableDataSource lines = LoadTicketPrintLines(shop.dm->connection(), 12);
    report.setDataSource(&lines);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(column(report.run(), "dbNo"), (QStringList{u"1"_s, u"2"_s}));
    }
}
