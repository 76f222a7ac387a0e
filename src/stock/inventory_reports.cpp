/*
 * Builds the two A4 inventory layouts as data and fills them from rows held in memory: the general
 * inventory has one line per InventoryRow, the detailed one has one line per StockEvent of a
 * DetailedStatement. Each Render function copies its rows into a TableDataSource whose column
 * names match the layout's data fields, sets the heading labels by name in an onReportStart hook,
 * and runs the report to a ReportDocument. Quantities are turned to text here, so the report
 * prints them as strings.
 */
#include "stock/inventory_reports.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

ReportFont arial(int px, bool bold = false)
{
    return ReportFont::pixels(u"Arial"_s, px, bold);
}

// Margins are 10 mm on every side except the right one, which the caller gives; the base font is
// 13-pixel Arial.
void a4(ReportLayout &l, double rightMm)
{
    l.page.widthMm = 210;
    l.page.heightMm = 297;
    l.page.topMm = l.page.bottomMm = l.page.leftMm = 10;
    l.page.rightMm = rightMm;
    l.baseFont = arial(13);
}

QString day(const QDate &d)
{
    return d.toString(u"dd/MM/yyyy"_s);
}

} // namespace

QString WholeQuantityText(Money q)
{
    if (q.isZero())
        return {};
    // Dividing the raw value by the raw value of one unit gives whole units; per the header, 12.75
    // prints as 12 and -3.5 as -3.
    return QString::number(q.raw() / Money::fromUnits(1).raw());
}

QString DetailQuantityText(Money q)
{
    // Unlike the window's grid, which shows " - " and two decimals, the printout uses a bare "-"
    // and toShortString.
    return q.isZero() ? u"-"_s : q.toShortString();
}

ReportLayout InventoryLayout()
{
    ReportLayout l;
    l.name = u"TfrmRptInvent"_s;
    l.title = u"Inventaire Général"_s;
    a4(l, 5);
    // Controls are attached to bands by these names, so each one must match its addBand call.
    const QString H = u"bdEntete"_s, D = u"bdDetail"_s, F = u"bdPied"_s;
    l.addBand(H, BandKind::PageHeader, 110);
    // lShop and lblMois start empty; RenderInventory fills them by these names.
    l.addLabel(H, u"lShop"_s, {3, 6, 400, 18}, {}, arial(13, true));
    l.addLabel(H, u"lTitre"_s, {248, 27, 296, 22}, u"Inventaire Général"_s, arial(16, true), TextAlign::Center);
    l.addLabel(H, u"lblMois"_s, {248, 52, 296, 18}, {}, arial(12), TextAlign::Center);
    // A grey strip behind the column heads.
    ReportControl &strip = l.addShape(H, u"shpTitres"_s, {1, 86, 732, 22}, ShapeKind::Rectangle);
    strip.brushColor = QColor(230, 230, 230);
    const struct {
        const char16_t *name, *text;
        double left, width;
        TextAlign align;
    } heads[] = {{u"lNo", u"No", 2, 30, TextAlign::Center},
                 {u"lCode", u"Code", 43, 58, TextAlign::Center},
                 {u"lLibelle", u"Libellé", 109, 243, TextAlign::Left},
                 {u"lInit", u"Stock Initial", 355, 75, TextAlign::Right},
                 {u"lEntrees", u"Entrées", 433, 85, TextAlign::Right},
                 {u"lSorties", u"Sorties", 521, 85, TextAlign::Right},
                 {u"lFinal", u"Stock Final", 617, 112, TextAlign::Right}};
    // Each head sits over its detail field; Stock Final (617, width 112) and dbFinal (612, width
    // 117) both end at 729.
    for (const auto &h : heads)
        l.addLabel(H, QString::fromUtf16(h.name), {h.left, 89, h.width, 16}, QString::fromUtf16(h.text),
                   arial(11, true), h.align);

    l.addBand(D, BandKind::Detail, 22);
    l.addSysData(D, u"dbNo"_s, {2, 3, 30, 16}, SysDataKind::DetailNumber, {}, arial(12), TextAlign::Center);
    // Field names must match the TableDataSource columns in RenderInventory.
    l.addDataText(D, u"dbIdArt"_s, {43, 3, 58, 16}, u"ID_ART"_s, {}, arial(12));
    l.addDataText(D, u"dbDesig"_s, {109, 3, 243, 16}, u"DESIG"_s, {}, arial(12));
    l.addDataText(D, u"dbInit"_s, {355, 3, 75, 16}, u"INIT"_s, {}, arial(12), TextAlign::Right);
    l.addDataText(D, u"dbEntrees"_s, {433, 3, 85, 16}, u"ENTREES"_s, {}, arial(12), TextAlign::Right);
    l.addDataText(D, u"dbSorties"_s, {521, 3, 85, 16}, u"SORTIES"_s, {}, arial(12), TextAlign::Right);
    l.addDataText(D, u"dbFinal"_s, {612, 3, 117, 16}, u"FINAL"_s, {}, arial(13, true), TextAlign::Right);

    l.addBand(F, BandKind::PageFooter, 26);
    l.addSysData(F, u"lPage"_s, {270, 6, 100, 16}, SysDataKind::PageNumber, {}, arial(12), TextAlign::Center);
    return l;
}

ReportDocument RenderInventory(const std::vector<InventoryRow> &rows, const QString &shopName, const QDate &to)
{
    TableDataSource data({u"ID_ART"_s, u"DESIG"_s, u"INIT"_s, u"ENTREES"_s, u"SORTIES"_s, u"FINAL"_s});
    // All four quantities go through WholeQuantityText, so zero prints blank and fractions are
    // dropped; final() comes from ArticleStock.
    for (const InventoryRow &r : rows)
        data.addRow({qint64(r.idArt), r.desig, WholeQuantityText(r.stock.opening), WholeQuantityText(r.stock.entries),
                     WholeQuantityText(r.stock.exits), WholeQuantityText(r.stock.final())});
    Report report(InventoryLayout());
    // The report keeps a pointer to this local table, so run() has to finish before the function
    // returns, as it does here.
    report.setDataSource(&data);
    const QString month = u"Au "_s + day(to);
    // shopName and month are captured by value, so the hook needs nothing from the caller.
    report.onReportStart([shopName, month](ReportContext &ctx) {
        ctx.setText(u"lShop"_s, shopName);
        ctx.setText(u"lblMois"_s, month);
    });
    return report.run();
}

ReportLayout InventoryDetailLayout()
{
    ReportLayout l;
    l.name = u"TFrmrptInventDet"_s;
    l.title = u"Inventaire détaillé"_s;
    // A 10 mm right margin here, against 5 mm for the general inventory.
    a4(l, 10);
    const QString T = u"bdTitre"_s, D = u"bdDetail"_s, S = u"bdResume"_s, F = u"bdPied"_s;
    l.addBand(T, BandKind::Title, 124);
    l.addLabel(T, u"lShop"_s, {3, 6, 400, 18}, {}, arial(13, true));
    l.addLabel(T, u"lTitre"_s, {211, 27, 296, 22}, u"Inventaire détaillé"_s, arial(16, true), TextAlign::Center);
    l.addLabel(T, u"lPeriode"_s, {161, 52, 396, 18}, {}, arial(12), TextAlign::Center);
    l.addLabel(T, u"lProduit"_s, {8, 84, 700, 18}, {}, arial(13, true));
    ReportControl &strip = l.addShape(T, u"shpTitres"_s, {1, 102, 717, 21}, ShapeKind::Rectangle);
    strip.brushColor = QColor(242, 242, 242);
    const struct {
        const char16_t *name, *text;
        double left, width;
        TextAlign align;
    } heads[] = {{u"lNo", u"No", 7, 40, TextAlign::Left},
                 {u"lDate", u"Date ", 58, 80, TextAlign::Left},
                 {u"lPiece", u"No Pièce", 147, 90, TextAlign::Left},
                 {u"lLibelle", u"Libellé", 245, 250, TextAlign::Left},
                 {u"lEntrees", u"Entrées", 502, 100, TextAlign::Right},
                 {u"lSorties", u"Sorties", 606, 100, TextAlign::Right}};
    for (const auto &h : heads)
        l.addLabel(T, QString::fromUtf16(h.name), {h.left, 105, h.width, 16}, QString::fromUtf16(h.text),
                   arial(11, true), h.align);

    l.addBand(D, BandKind::Detail, 22);
    l.addSysData(D, u"dbNo"_s, {7, 3, 38, 16}, SysDataKind::DetailNumber, {}, arial(12), TextAlign::Center);
    // DATE_INV receives the QDate itself, not day()'s text.
    l.addDataText(D, u"dbDate"_s, {58, 3, 80, 16}, u"DATE_INV"_s, {}, arial(12), TextAlign::Center);
    l.addDataText(D, u"dbPiece"_s, {147, 3, 95, 16}, u"NO_PIECE"_s, {}, arial(12));
    l.addDataText(D, u"dbLibelle"_s, {245, 3, 250, 16}, u"LIBELLE"_s, {}, arial(12));
    l.addDataText(D, u"dbEntree"_s, {502, 3, 100, 16}, u"QT_DB"_s, {}, arial(12), TextAlign::Right);
    l.addDataText(D, u"dbSortie"_s, {606, 3, 100, 16}, u"QT_CR"_s, {}, arial(12), TextAlign::Right);

    l.addBand(S, BandKind::Summary, 32);
    // Filled with the final stock computed in RenderInventoryDetail.
    l.addLabel(S, u"lStockFinal"_s, {348, 8, 357, 18}, {}, arial(13, true), TextAlign::Right);

    l.addBand(F, BandKind::PageFooter, 26);
    l.addSysData(F, u"lPage"_s, {270, 6, 100, 16}, SysDataKind::PageNumber, {}, arial(12), TextAlign::Center);
    return l;
}

ReportDocument RenderInventoryDetail(const DetailedStatement &statement, int idArt, const QString &desig,
                                     const QDate &from, const QDate &to, const QString &shopName)
{
    TableDataSource data({u"DATE_INV"_s, u"NO_PIECE"_s, u"LIBELLE"_s, u"QT_DB"_s, u"QT_CR"_s});
    // The printed final stock is in − out over these rows; statement.totalIn, totalOut and final()
    // are not read here.
    Money in, out; // the report's own sums, over the rows it prints
    for (const StockEvent &e : statement.rows) {
        data.addRow({e.date, e.piece, e.label, DetailQuantityText(e.in), DetailQuantityText(e.out)});
        in += e.in;
        out += e.out;
    }
    Report report(InventoryDetailLayout());
    report.setDataSource(&data);
    const QString product = QString::number(idArt) + u" : "_s + desig;
    const QString period = u"Période du "_s + day(from) + u"  au "_s + day(to);
    // For example, entries of 10 and 4 and one exit of 3 give 14 − 3 = 11, formatted with two
    // decimals.
    const QString final = u"Stock final :   "_s + (in - out).format(2);
    report.onReportStart([=](ReportContext &ctx) {
        ctx.setText(u"lShop"_s, shopName);
        ctx.setText(u"lProduit"_s, product);
        ctx.setText(u"lPeriode"_s, period);
        ctx.setText(u"lStockFinal"_s, final);
    });
    // The callback keeps its own shared copy of the pieces, indexed by row, so it does not depend
    // on the statement's lifetime.
    const auto pieces = std::make_shared<QStringList>();
    for (const StockEvent &e : statement.rows)
        *pieces << e.piece;
    report.beforePrint(u"bdDetail"_s, [pieces](BandEvent &e) {
        // The row index is bounds-checked. Only pieces starting with 'S' turn grey; every other
        // row, 'H' included, is set to white.
        const bool movement = e.row() >= 0 && e.row() < pieces->size() && pieces->at(e.row()).startsWith(u'S');
        e.thisBand().color = movement ? QColor(245, 245, 245) : QColor(Qt::white);
    });
    return report.run();
}
