/*
 * Builds the printed party listing from the kind's data: PartyListingLayout lays out an A4 page
 * with a header (title, status line, framed column captions), a detail band with one data text per
 * listing column and a footer with the page number. LoadPartyListing fills a TableDataSource whose
 * fields are those same columns, so each data text finds its value by field name.
 * PartyListingReport joins the two, puts the shop name in the status label when the report starts
 * and shades alternate detail lines. RenderPartyListing chains loading and reporting.
 */
#include "parties/party_listing.h"

#include "db/firebird/fb.h"
#include "global/colors.h"

namespace {

const QString kHeader = QStringLiteral("bdEntete");
const QString kDetail = QStringLiteral("bdDetail");
const QString kFooter = QStringLiteral("bdPied");

ReportFont arial(int px, bool bold = false)
{
    return ReportFont::pixels(QStringLiteral("Arial"), px, bold);
}

} // namespace

ReportLayout PartyListingLayout(const PartyKind &kind)
{
    ReportLayout l;
    l.name = kind.listingName;
    l.title = kind.listingTitle;
    l.page.widthMm = 210;
    l.page.heightMm = 297;
    l.page.topMm = l.page.bottomMm = l.page.leftMm = l.page.rightMm = 10;
    l.baseFont = arial(12);

    // bandWidth gives the usable width of the header band, which the title, the status label and
    // the caption frame each span.
    const double width = l.bandWidth(l.addBand(kHeader, BandKind::PageHeader, 104));
    l.addLabel(kHeader, QStringLiteral("lTitre"), {0, 4, width, 28}, kind.listingTitle, arial(21, true),
               TextAlign::Center);
    l.addLabel(kHeader, QStringLiteral("lStatut"), {0, 42, width, 20}, {}, arial(15, true));
    l.addShape(kHeader, QStringLiteral("shpTitres"), {0, 76, width, 26}, ShapeKind::Rectangle);
    // Captions start 3 units inside each column's left edge and lose those 3 from its width, the
    // same inset as the detail texts, so each caption lines up over its values.
    for (const PartyListingColumn &c : kind.listingColumns)
        l.addLabel(kHeader, QStringLiteral("lTitre_") + c.field, {c.left + 3, 80, c.width - 3, 18}, c.title,
                   arial(12, true));

    l.addBand(kDetail, BandKind::Detail, 20);
    for (const PartyListingColumn &c : kind.listingColumns)
        l.addDataText(kDetail, QStringLiteral("db") + c.field, {c.left + 3, 2, c.width - 3, 16}, c.field, {},
                      arial(12));

    BandDef &footer = l.addBand(kFooter, BandKind::PageFooter, 26);
    footer.frame.top = true;
    l.addSysData(kFooter, QStringLiteral("lPage"), {width - 160, 6, 160, 16}, SysDataKind::PageNumber,
                 QStringLiteral("Page : "), arial(12), TextAlign::Right);
    return l;
}

TableDataSource LoadPartyListing(fb::Connection &db, const PartyKind &kind)
{
    QStringList fields;
    for (const PartyListingColumn &c : kind.listingColumns)
        fields << c.field;
    TableDataSource rows(fields);
    fb::ReadTransaction tr(db);
    auto q = tr.prepare(kind.listingSql);
    q->execute();
    while (q->next()) {
        std::vector<ReportValue> row;
        row.reserve(size_t(fields.size()));
        for (const QString &f : fields) {
            // A NULL becomes an empty value; only the id column is read as an integer, every other
            // field as text.
            if (q->isNull(f))
                row.emplace_back();
            else if (f == kind.idColumn)
                row.emplace_back(q->getInt(f));
            else
                row.emplace_back(q->getString(f));
        }
        rows.addRow(std::move(row));
    }
    return rows;
}

Report PartyListingReport(const PartyKind &kind, const QString &shopName, const TableDataSource &rows)
{
    Report r(PartyListingLayout(kind));
    r.setDataSource(&rows);
    r.onReportStart([shopName](ReportContext &ctx) { ctx.setText(QStringLiteral("lStatut"), shopName); });
    r.beforePrint(kDetail, [](BandEvent &e) {
        // Rows count from zero: rows 0, 2 and 4 print on white, rows 1, 3 and 5 on the listing
        // shade.
        e.thisBand().color = e.row() % 2 == 0 ? QColor(Qt::white) : FromTColor(kListingShade);
    });
    return r;
}

ReportDocument RenderPartyListing(fb::Connection &db, const PartyKind &kind, const QString &shopName)
{
    // The rows live in a local that outlasts run(), since the report is given only their address.
    const TableDataSource rows = LoadPartyListing(db, kind);
    return PartyListingReport(kind, shopName, rows).run();
}
