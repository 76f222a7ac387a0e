/*
 * Builds A4 report layouts as data and renders them. The invoice and delivery note of one till
 * ticket share a title band (shop, title, customer, column titles) and a detail band over the
 * ticket's lines, while the ticket list has its own page header, detail and summary bands. Each
 * render function first reads its rows into a TableDataSource, then creates a Report from the
 * layout and points it at the data. It fills label texts by control name in an onReportStart
 * callback and then calls run(). The ticket list also adds up notes and cheque amounts in band
 * callbacks that share one counter through a shared_ptr.
 */
#include "documents/ticket_reports.h"

#include "db/firebird/fb.h"
#include "documents/document_list.h"
#include "global/amount_words.h"
#include "global/regional.h"
#include "global/text_helpers.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The size is in pixels; every control in these layouts takes its font from here.
ReportFont arial(int px, bool bold = false)
{
    return ReportFont::pixels(u"Arial"_s, px, bold);
}

// Band names that link layout controls to the callbacks that target them; the list layout reuses D
// and S, and its page header uses the same text as H.
const QString H = u"bdEntete"_s, D = u"bdDetail"_s, S = u"bdResume"_s, F = u"bdPied"_s;

// The shop's particulars, the document's title lines and the column titles;
// the payment line on the invoice only.
void header(ReportLayout &l, bool invoice)
{
    l.page.widthMm = 210;
    l.page.heightMm = 297;
    l.page.topMm = l.page.bottomMm = l.page.leftMm = l.page.rightMm = 10;
    l.baseFont = arial(13);
    // The invoice's title band is 24 taller to hold lReglement at 262. The column strip sits 26
    // above the band's bottom: 330 − 26 = 304 on the invoice and 306 − 26 = 280 on the delivery
    // note.
    const double height = invoice ? 330 : 306;
    l.addBand(H, BandKind::Title, height);
    l.addLabel(H, u"lShopName"_s, {3, 4, 460, 22}, {}, arial(18, true));
    const char16_t *shopLines[] = {u"lActivite", u"lCapital", u"lRC",  u"lRIB", u"lMF",
                                   u"lAI",       u"lAdr",     u"lTel", u"lFax"};
    // The nine shop lines land at 30, 47, …, 166 (30 + 8 × 17); the last ends at 182, above lTitre
    // at 190.
    double top = 30;
    for (const char16_t *name : shopLines) {
        l.addLabel(H, QString::fromUtf16(name), {3, top, 460, 16}, {}, arial(12));
        top += 17;
    }
    l.addLabel(H, u"lTitre"_s, {3, 190, 712, 26}, {}, arial(20, true), TextAlign::Center);
    l.addLabel(H, u"lDate"_s, {3, 222, 300, 18}, {}, arial(13, true));
    l.addLabel(H, u"lClient"_s, {360, 222, 355, 18}, {}, arial(13, true));
    l.addLabel(H, u"lAdrClient"_s, {360, 241, 355, 18}, {}, arial(12));
    if (invoice)
        l.addLabel(H, u"lReglement"_s, {3, 262, 700, 18}, {}, arial(13));
    const double strip = height - 26;
    ReportControl &shape = l.addShape(H, u"shpTitres"_s, {1, strip, 716, 22}, ShapeKind::Rectangle);
    shape.brushColor = QColor(230, 230, 230);
    const struct {
        const char16_t *name, *text;
        double left, width;
        TextAlign align;
    } heads[] = {{u"lNo", u"No", 4, 34, TextAlign::Center},
                 {u"lDesig", u"Désignation", 44, 326, TextAlign::Left},
                 {u"lQte", u"Quantité", 374, 96, TextAlign::Right},
                 {u"lPU", u"Px Unit. TTC", 474, 110, TextAlign::Right},
                 {u"lTotalTTC", u"Total TTC", 588, 124, TextAlign::Right}};
    // The title lefts and widths repeat those of the detail controls below, so each title sits
    // over its column of values.
    for (const auto &h : heads)
        l.addLabel(H, QString::fromUtf16(h.name), {h.left, strip + 3, h.width, 16}, QString::fromUtf16(h.text),
                   arial(12, true), h.align);

    // One detail band is printed per data row; dbNo takes the running line number from the engine,
    // and the other fields are bound by the column names LoadTicketPrintLines declares.
    l.addBand(D, BandKind::Detail, 21);
    l.addSysData(D, u"dbNo"_s, {4, 3, 34, 16}, SysDataKind::DetailNumber, {}, arial(12), TextAlign::Center);
    l.addDataText(D, u"dbDesig"_s, {44, 3, 326, 16}, u"DESIG"_s, {}, arial(12));
    l.addDataText(D, u"dbQte"_s, {374, 3, 96, 16}, u"QTE"_s, {}, arial(12), TextAlign::Right);
    l.addDataText(D, u"dbPU"_s, {474, 3, 110, 16}, u"P_UNIT"_s, {}, arial(12), TextAlign::Right);
    l.addDataText(D, u"dbMontant"_s, {588, 3, 124, 16}, u"MONTANT"_s, {}, arial(12), TextAlign::Right);
}

void footer(ReportLayout &l)
{
    // The centred page number repeats on each page of all three printouts.
    l.addBand(F, BandKind::PageFooter, 26);
    l.addSysData(F, u"lPage"_s, {300, 6, 118, 16}, SysDataKind::PageNumber, {}, arial(12), TextAlign::Center);
}

// Texts are set by control name, so each name must match one added in header(). The title joins
// the given prefix, the ticket number and the business year with a slash, for example "FACTURE N°
// : 57/" followed by the year.
void fillHeader(ReportContext &ctx, const ShopIdentity &shop, const QString &title, const TicketPrintValues &v,
                const QString &customer, const QString &address)
{
    ctx.setText(u"lShopName"_s, shop.shopName.trimmed());
    ctx.setText(u"lActivite"_s, shop.activite.trimmed());
    ctx.setText(u"lCapital"_s, shop.capital.trimmed());
    ctx.setText(u"lRC"_s, shop.rc.trimmed());
    ctx.setText(u"lRIB"_s, shop.rib.trimmed());
    ctx.setText(u"lMF"_s, shop.mf.trimmed());
    ctx.setText(u"lAI"_s, shop.ai.trimmed());
    ctx.setText(u"lAdr"_s, u"Adresse : "_s + shop.adr.trimmed() + u", "_s + shop.ville.trimmed());
    ctx.setText(u"lTel"_s, u"Tél. : "_s + shop.tel.trimmed());
    ctx.setText(u"lFax"_s, u"Fax  : "_s + shop.fax.trimmed());
    ctx.setText(u"lTitre"_s, title + QString::number(v.idFact) + u'/' + QString::number(v.businessYear));
    ctx.setText(u"lDate"_s, u"DATE : "_s + v.dateText);
    ctx.setText(u"lClient"_s, u"Client : "_s + customer);
    ctx.setText(u"lAdrClient"_s, address);
}

struct Customer {
    QString name, address;
};

// Returns an empty Customer when no row matches, for example when idClient is 0; the statement is
// closed only after a fetched row.
Customer readCustomer(fb::Connection &db, int idClient)
{
    auto st = db.prepare(u"SELECT NOM, ADR FROM FCL WHERE ID_CLIENT=:ID_CLIENT"_s);
    st->setInt(u"ID_CLIENT"_s, idClient);
    Customer c;
    if (st->executeAndFetch()) {
        c = {st->getString(0).trimmed(), st->getString(1).trimmed()};
        st->close();
    }
    return c;
}

} // namespace

// Only whether each amount is zero matters: notes 10 with cheque 0 gives "ESPECES", and both zero
// give an empty text, so the invoice prints "REGLEMENT : " alone.
QString PaymentText(Money notes, Money cheque, const QString &chequeRef)
{
    const bool n = !notes.isZero(), c = !cheque.isZero();
    if (n && !c)
        return u"ESPECES"_s;
    if (n && c)
        return u"ESPECES + CHEQUE N° : "_s + chequeRef.trimmed();
    if (c)
        return u"CHEQUE N° : "_s + chequeRef.trimmed();
    return {};
}

ReportLayout TicketInvoiceLayout()
{
    ReportLayout l;
    l.name = u"TfrmRptFact"_s;
    l.title = u"Facture"_s;
    header(l, true);
    // The summary band follows the last detail row and holds the discount, the total to pay and
    // the amount in words.
    l.addBand(S, BandKind::Summary, 120);
    l.addShape(S, u"shpTotal"_s, {1, 2, 716, 1}, ShapeKind::HorLine);
    l.addLabel(S, u"lRemiseTitre"_s, {374, 8, 210, 18}, u"Mt Remise : "_s, arial(13), TextAlign::Right);
    l.addLabel(S, u"lRemise"_s, {588, 8, 124, 18}, {}, arial(13), TextAlign::Right);
    l.addLabel(S, u"lTotalTitre"_s, {374, 30, 210, 20}, u"Total à payer"_s, arial(15, true), TextAlign::Right);
    l.addLabel(S, u"lTotal"_s, {588, 30, 124, 20}, {}, arial(15, true), TextAlign::Right);
    l.addLabel(S, u"lArrete"_s, {3, 62, 712, 18}, u"Arrêtée la présente facture à la somme de :"_s, arial(13));
    l.addLabel(S, u"lLettres"_s, {3, 82, 712, 34}, {}, arial(13, true));
    footer(l);
    return l;
}

ReportLayout DeliveryNoteLayout()
{
    ReportLayout l;
    l.name = u"TfrmRptBL"_s;
    l.title = u"Bon de Livraison"_s;
    // No summary band here, so the delivery note shows no payment, discount or total.
    header(l, false);
    footer(l);
    return l;
}

// The LEFT JOIN keeps a line whose article row is missing. The rows come in NUM then ID_ART order,
// and the values are added in the order of the constructor's column names.
TableDataSource LoadTicketPrintLines(fb::Connection &db, int idFact)
{
    TableDataSource data({u"DESIG"_s, u"QTE"_s, u"P_UNIT"_s, u"MONTANT"_s});
    auto st = db.prepare(u"SELECT A.DESIG, D.QTE, D.P_UNIT FROM FDET_CS D LEFT JOIN FART A ON A.ID_ART = D.ID_ART "
                         "WHERE D.ID_FACT=:ID_FACT ORDER BY D.NUM, D.ID_ART"_s);
    st->setInt(u"ID_FACT"_s, idFact);
    st->execute();
    while (st->next()) {
        const Money q = st->getMoney(1), pu = st->getMoney(2);
        // Each amount is truncated on its own: 3 × 1.255 = 3.765 prints as 3.76.
        data.addRow({st->getString(0).trimmed(), q.format(2), pu.format(2), TruncateDecimals(2, q * pu).format(2)});
    }
    return data;
}

// Lines and customer are read before the report is built, and the callback captures everything by
// value. lines is a local, and it stays valid because run() is called before the function returns.
ReportDocument RenderTicketInvoice(fb::Connection &db, const TicketPrintValues &v, const ShopIdentity &shop)
{
    const TableDataSource lines = LoadTicketPrintLines(db, v.idFact);
    const Customer customer = readCustomer(db, v.idClient);
    Report report(TicketInvoiceLayout());
    report.setDataSource(&lines);
    // The total is what was paid, not the sum of the printed lines: 100 notes + 20 cheque − 5
    // discount gives 115.
    const Money toPay = v.mtEsp + v.mtChq - v.mtRem;
    const QString payment = u"REGLEMENT : "_s + PaymentText(v.mtEsp, v.mtChq, v.noChq);
    report.onReportStart([=](ReportContext &ctx) {
        fillHeader(ctx, shop, u"FACTURE N° : "_s, v, customer.name, customer.address);
        ctx.setText(u"lReglement"_s, payment);
        ctx.setText(u"lTotal"_s, toPay.format(2));
        ctx.setText(u"lLettres"_s, AmountInWords(toPay));
        // The discount amount is always filled in, but its title and value are shown only when it
        // is non-zero.
        const bool discount = !v.mtRem.isZero();
        ctx.setText(u"lRemise"_s, v.mtRem.format(2));
        ctx.setVisible(u"lRemiseTitre"_s, discount);
        ctx.setVisible(u"lRemise"_s, discount);
    });
    return report.run();
}

// Uses the same reads and header as the invoice, with only the title prefix changed.
ReportDocument RenderDeliveryNote(fb::Connection &db, const TicketPrintValues &v, const ShopIdentity &shop)
{
    const TableDataSource lines = LoadTicketPrintLines(db, v.idFact);
    const Customer customer = readCustomer(db, v.idClient);
    Report report(DeliveryNoteLayout());
    report.setDataSource(&lines);
    report.onReportStart([=](ReportContext &ctx) {
        fillHeader(ctx, shop, u"BON DE LIVRAISON N° : "_s, v, customer.name, customer.address);
    });
    return report.run();
}

ReportLayout TicketListLayout()
{
    ReportLayout l;
    l.name = u"TfrmrptListFact"_s;
    l.title = u"Listing des Tickets"_s;
    l.page.widthMm = 210;
    l.page.heightMm = 297;
    l.page.topMm = l.page.bottomMm = l.page.leftMm = l.page.rightMm = 10;
    l.baseFont = arial(13);
    const QString P = u"bdEntete"_s;
    // A PageHeader band, unlike the Title band in header(), so the shop, period and column titles
    // repeat on every page.
    l.addBand(P, BandKind::PageHeader, 104);
    l.addLabel(P, u"lShop"_s, {3, 6, 400, 18}, {}, arial(13, true));
    l.addLabel(P, u"lTitre"_s, {210, 27, 296, 22}, u"Listing des Tickets"_s, arial(16, true), TextAlign::Center);
    l.addLabel(P, u"lPeriode"_s, {160, 52, 396, 18}, {}, arial(12), TextAlign::Center);
    ReportControl &strip = l.addShape(P, u"shpTitres"_s, {1, 80, 716, 22}, ShapeKind::Rectangle);
    strip.brushColor = QColor(230, 230, 230);
    const struct {
        const char16_t *name, *text;
        double left, width;
        TextAlign align;
    } heads[] = {
        {u"lDate", u"Date ", 4, 84, TextAlign::Left},         {u"lNo", u"No Facture", 92, 90, TextAlign::Right},
        {u"lClient", u"Client", 196, 170, TextAlign::Left},   {u"lEsp", u"Mt Espèces", 370, 110, TextAlign::Right},
        {u"lChq", u"Mt Chèques", 484, 110, TextAlign::Right}, {u"lTot", u"Total TTC", 598, 114, TextAlign::Right}};
    for (const auto &h : heads)
        l.addLabel(P, QString::fromUtf16(h.name), {h.left, 83, h.width, 16}, QString::fromUtf16(h.text),
                   arial(11, true), h.align);

    // MT_ESP and MT_CHQ have no control; they carry the raw Money values the band callbacks add
    // up.
    l.addBand(D, BandKind::Detail, 19);
    l.addDataText(D, u"dbDate"_s, {4, 2, 84, 15}, u"DFACT"_s, {}, arial(11));
    l.addDataText(D, u"dbNo"_s, {92, 2, 90, 15}, u"ID_FACT"_s, {}, arial(11), TextAlign::Right);
    l.addDataText(D, u"dbClient"_s, {196, 2, 170, 15}, u"NOM"_s, {}, arial(11));
    l.addDataText(D, u"dbEsp"_s, {370, 2, 110, 15}, u"ESP"_s, {}, arial(11), TextAlign::Right);
    l.addDataText(D, u"dbChq"_s, {484, 2, 110, 15}, u"CHQ"_s, {}, arial(11), TextAlign::Right);
    l.addDataText(D, u"dbTot"_s, {598, 2, 114, 15}, u"TOT"_s, {}, arial(11), TextAlign::Right);

    l.addBand(S, BandKind::Summary, 34);
    l.addShape(S, u"shpTotaux"_s, {1, 2, 716, 1}, ShapeKind::HorLine);
    l.addLabel(S, u"lTotaux"_s, {196, 9, 170, 18}, u"TOTAUX : "_s, arial(13, true), TextAlign::Right);
    l.addLabel(S, u"lSumEsp"_s, {370, 9, 110, 18}, {}, arial(12, true), TextAlign::Right);
    l.addLabel(S, u"lSumChq"_s, {484, 9, 110, 18}, {}, arial(12, true), TextAlign::Right);
    l.addLabel(S, u"lSumTot"_s, {598, 9, 114, 18}, {}, arial(12, true), TextAlign::Right);
    footer(l);
    return l;
}

ReportDocument RenderTicketList(DocumentList &list, const QString &shopName)
{
    list.partyName(QString()); // the names, read once before the rows
    TableDataSource data({u"DFACT"_s, u"ID_FACT"_s, u"NOM"_s, u"ESP"_s, u"CHQ"_s, u"TOT"_s, u"MT_ESP"_s, u"MT_CHQ"_s});
    {
        // The read transaction is scoped to this block and ends before the report runs. The list's
        // own select is wrapped as a derived table with its ORDER BY and parameters, giving the
        // same condition and order as the list window.
        fb::Connection &db = list.query().connection();
        fb::ReadTransaction tx(db);
        auto st = tx.prepare(u"SELECT DFACT, ID_FACT, ID_CLIENT, MT_ESP, MT_CHQ FROM ("_s + list.select() +
                             u") ORDER BY "_s + list.orderBy());
        st->bind(list.params());
        st->execute(tx);
        while (st->next()) {
            const Money esp = st->getMoney(3), chq = st->getMoney(4);
            // Each row holds the display texts plus the raw amounts; TOT is notes + cheque, so
            // 12.50 + 7.50 gives 20.00.
            data.addRow({FormatDate(st->getDate(0)), st->getInt(1), list.partyName(st->getString(2)), esp.format(2),
                         chq.format(2), (esp + chq).format(2), esp, chq});
        }
    }
    Report report(TicketListLayout());
    report.setDataSource(&data);
    const DocumentListState &state = list.state();
    const QString period = u"Période du "_s + FormatDate(state.from) + u"  au "_s + FormatDate(state.to);
    struct Sums {
        Money esp, chq;
    };
    // The three callbacks copy the pointer and share one Sums. onReportStart resets it, so a
    // second run starts from zero.
    const auto sums = std::make_shared<Sums>();
    report.onReportStart([=](ReportContext &ctx) {
        *sums = {};
        ctx.setText(u"lShop"_s, shopName);
        ctx.setText(u"lPeriode"_s, period);
    });
    // Detail rows add their raw amounts and the summary band prints them, which relies on the
    // summary band printing after the last detail row.
    report.beforePrint(D, [sums](BandEvent &e) {
        sums->esp += e.money(u"MT_ESP"_s);
        sums->chq += e.money(u"MT_CHQ"_s);
    });
    report.beforePrint(S, [sums](BandEvent &e) {
        e.setText(u"lSumEsp"_s, sums->esp.format(2));
        e.setText(u"lSumChq"_s, sums->chq.format(2));
        e.setText(u"lSumTot"_s, (sums->esp + sums->chq).format(2));
    });
    return report.run();
}
