/*
 * Builds and prints the vendor listing report. VendorListingLayout lays out a 210 by 297 mm page
 * with a title header, one detail band per vendor and a page-number footer. LoadVendorListing
 * reads the vendors into a table whose fields are the names in kColumns. RenderVendorListing joins
 * the two, fills the status line with the shop name and shades every other row.
 */
#include "users/vendor_listing.h"

#include "db/firebird/fb.h"
#include "global/colors.h"
#include "users/vendors.h"

namespace {

const QString kHeader = QStringLiteral("bdEntete");
const QString kDetail = QStringLiteral("bdDetail");
const QString kFooter = QStringLiteral("bdPied");
constexpr qint64 kShade = 15066597;

struct Column {
    const char16_t *field;
    const char16_t *title;
    double left, width; // report pixels
};
// Each column's title and detail text sit 3 pixels inside its left edge and are 3 narrower, so
// Prénom at 236 and 200 wide prints from 239 over 197, and 6 pixels separate one column's end from
// the next one's start.
const Column kColumns[] = {
    {u"NOM", u"Nom", 0, 230},        {u"PRENOM", u"Prénom", 236, 200},    {u"USER_ID", u"Code Vendeur", 442, 130},
    {u"BLOQUE", u"Bloqué", 578, 60}, {u"CONNECTE", u"Connecté", 644, 70},
};

ReportFont arial(int px, bool bold = false)
{
    return ReportFont::pixels(QStringLiteral("Arial"), px, bold);
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("Oui") : QStringLiteral("Non");
}

} // namespace

ReportLayout VendorListingLayout()
{
    ReportLayout l;
    l.name = QStringLiteral("ListingVendeurs");
    l.title = QStringLiteral("Listing des Vendeurs");
    l.page.widthMm = 210;
    l.page.heightMm = 297;
    l.page.topMm = l.page.bottomMm = l.page.leftMm = l.page.rightMm = 10;
    l.baseFont = arial(12);

    // The header band's width places the title, status line, title box and page number, so they
    // follow the page size and margins.
    const double width = l.bandWidth(l.addBand(kHeader, BandKind::PageHeader, 104));
    l.addLabel(kHeader, QStringLiteral("lTitre"), {0, 4, width, 28}, l.title, arial(21, true), TextAlign::Center);
    l.addLabel(kHeader, QStringLiteral("lStatut"), {0, 42, width, 20}, {}, arial(15, true));
    l.addShape(kHeader, QStringLiteral("shpTitres"), {0, 76, width, 26}, ShapeKind::Rectangle);
    for (const Column &c : kColumns)
        l.addLabel(kHeader, QStringLiteral("lTitre_") + QString::fromUtf16(c.field), {c.left + 3, 80, c.width - 3, 18},
                   QString::fromUtf16(c.title), arial(12, true));

    l.addBand(kDetail, BandKind::Detail, 20);
    for (const Column &c : kColumns)
        l.addDataText(kDetail, QStringLiteral("db") + QString::fromUtf16(c.field), {c.left + 3, 2, c.width - 3, 16},
                      QString::fromUtf16(c.field), {}, arial(12));

    BandDef &footer = l.addBand(kFooter, BandKind::PageFooter, 26);
    footer.frame.top = true;
    l.addSysData(kFooter, QStringLiteral("lPage"), {width - 160, 6, 160, 16}, SysDataKind::PageNumber,
                 QStringLiteral("Page : "), arial(12), TextAlign::Right);
    return l;
}

TableDataSource LoadVendorListing(fb::Connection &db)
{
    QStringList fields;
    // The table's field names are the ones the detail texts read, and each row below must push its
    // values in this same column order.
    for (const Column &c : kColumns)
        fields << QString::fromUtf16(c.field);
    TableDataSource rows(fields);
    fb::ReadTransaction tr(db);
    auto q = tr.prepare(kVendorListSql + QStringLiteral(" ORDER BY ") + kVendorListOrder);
    q->execute();
    while (q->next()) {
        std::vector<ReportValue> row;
        row.emplace_back(q->getString(QStringLiteral("NOM")).trimmed());
        row.emplace_back(q->getString(QStringLiteral("PRENOM")).trimmed());
        row.emplace_back(q->getString(QStringLiteral("USER_ID")).trimmed());
        // Only a value of 1 reads as "Oui", and any other value prints "Non".
        row.emplace_back(yesNo(q->getInt(QStringLiteral("IS_BLOQUED")) == 1));
        row.emplace_back(yesNo(q->getInt(QStringLiteral("LOGGED_ON")) == 1));
        rows.addRow(std::move(row));
    }
    return rows;
}

ReportDocument RenderVendorListing(fb::Connection &db, const QString &shopName)
{
    const TableDataSource rows = LoadVendorListing(db);
    Report r(VendorListingLayout());
    // The report is given the address of rows, which is declared before the report and so outlives
    // it.
    r.setDataSource(&rows);
    r.onReportStart([shopName](ReportContext &ctx) { ctx.setText(QStringLiteral("lStatut"), shopName); });
    r.beforePrint(kDetail,
                  [](BandEvent &e) { e.thisBand().color = e.row() % 2 == 0 ? QColor(Qt::white) : FromTColor(kShade); });
    return r.run();
}
