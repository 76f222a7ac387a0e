/*
 * Converts a report layout to and from rows of the REPORT table, and checks saved rows before they
 * are used. LayoutToReportRows walks each band's controls and writes one row per control, clamping
 * places to at least one pixel and turning millimetre margins into whole pixels. ApplyReportRows
 * reads such rows back into a layout, and a NULL column keeps the built-in value. ReportRowsFault
 * checks one layout's rows column by column, then applies them to a copy of the built-in layout to
 * see that each control still fits its band. Rows are matched to a layout by its trimmed,
 * upper-case name.
 */
#include "report/report_rows.h"

#include "report/report_units.h"

#include <algorithm>
#include <cmath>

namespace {

// Captions are cut to this many characters before they are stored.
constexpr qsizetype kCaptionLength = 200;
// Font family names are cut to this many characters for FNAME.
constexpr qsizetype kFontNameLength = 40;

// Rounds to the nearest whole pixel and clamps the result to 1..32767. For example, 0 or -3.4 is
// stored as 1, and 40000 as 32767. Rows therefore never carry a zero or negative place, and
// ApplyReportRows has to undo this for left and top.
int atLeastOne(double px)
{
    // ID_SMALLINT columns
    const long v = std::lround(px);
    return v <= 1 ? 1 : static_cast<int>(std::min(v, 32767L));
}

QString flag(bool b)
{
    // The one-letter text that the T/F columns hold.
    return b ? QStringLiteral("T") : QStringLiteral("F");
}

// Reads a T/F column leniently: case and surrounding blanks are ignored. T, 1, Y or O mean true;
// F, 0 or N mean false. NULL, blank or any other text gives nullopt, so the caller keeps the
// built-in value.
std::optional<bool> readFlag(const std::optional<QString> &v)
{
    if (!v)
        return std::nullopt;
    const QString t = v->trimmed().toUpper();
    if (t.isEmpty())
        return std::nullopt;
    if (t == u"T" || t == u"1" || t == u"Y" || t == u"O")
        return true;
    if (t == u"F" || t == u"0" || t == u"N")
        return false;
    return std::nullopt;
}

QString alignCode(TextAlign a)
{
    // Left breaks out to the return after the switch, so it comes out as L like any value outside
    // the three cases.
    switch (a) {
    case TextAlign::Center:
        return QStringLiteral("C");
    case TextAlign::Right:
        return QStringLiteral("R");
    case TextAlign::Left:
        break;
    }
    return QStringLiteral("L");
}

std::optional<TextAlign> readAlign(const std::optional<QString> &v)
{
    if (!v)
        return std::nullopt;
    // An empty text needs no special case here: it matches none of L, C or R and gives nullopt.
    const QString t = v->trimmed().toUpper();
    if (t == u"L")
        return TextAlign::Left;
    if (t == u"C")
        return TextAlign::Center;
    if (t == u"R")
        return TextAlign::Right;
    return std::nullopt;
}

} // namespace

QString ReportLayoutKey(const ReportLayout &layout)
{
    return layout.name.trimmed().toUpper();
}

std::vector<ReportRow> LayoutToReportRows(const ReportLayout &layout, ReportRowColumns columns)
{
    const QString key = ReportLayoutKey(layout);
    std::vector<ReportRow> rows;
    const PageSetup &pg = layout.page;
    for (const BandDef &band : layout.bands) {
        for (const ReportControl *c : layout.controlsOf(band.name)) {
            ReportRow r;
            r.reportName = key;
            r.compName = c->name.toUpper();
            r.pLeft = atLeastOne(c->left);
            r.pTop = atLeastOne(c->top);
            r.pHeight = atLeastOne(c->height);
            r.pWidth = atLeastOne(c->width);
            // Each row repeats the page margins, so ApplyReportRows can take them from whichever
            // row comes first.
            r.tMargin = MmToWholePx(pg.topMm);
            r.lMargin = MmToWholePx(pg.leftMm);
            r.rMargin = MmToWholePx(pg.rightMm);
            r.bMargin = MmToWholePx(pg.bottomMm);
            // Only text controls get FNAME and FSIZE; for the others both stay NULL. The font
            // comes from layout.resolvedFont rather than c->font, whose family ApplyReportRows
            // allows to be empty.
            if (c->isText()) {
                const ReportFont f = layout.resolvedFont(*c);
                r.fName = f.family.left(kFontNameLength);
                r.fSize = f.pointSize();
            }
            // In Layout mode the style, visibility, transparency, alignment, word-wrap and caption
            // columns stay NULL, so applying such rows keeps the built-in values of these.
            if (columns == ReportRowColumns::All) {
                r.visible = c->visible ? 1 : 0;
                r.transparent = flag(c->transparent);
                if (c->isText()) {
                    r.fStyle = layout.resolvedFont(*c).styleBits();
                    r.alignment = alignCode(c->alignment);
                    r.wordWrap = flag(c->wordWrap);
                }
                if (c->kind == ControlKind::Label)
                    r.caption = c->text.left(kCaptionLength);
            }
            rows.push_back(std::move(r));
        }
    }
    return rows;
}

// Rows are applied in order, so when two rows name the same control, the later one wins for each
// column it sets.
ApplyRowsResult ApplyReportRows(ReportLayout &layout, const std::vector<ReportRow> &rows)
{
    ApplyRowsResult result;
    const QString key = ReportLayoutKey(layout);
    bool marginsDone = false;
    for (const ReportRow &r : rows) {
        if (r.reportName.trimmed().toUpper() != key)
            continue;
        // Margins are taken only from a row that has all four, and only once. A row with some
        // margins NULL does not block a later complete row. Margins are read before the control
        // lookup, so a row naming an unknown control can still supply them.
        if (!marginsDone && r.tMargin && r.lMargin && r.rMargin && r.bMargin) {
            layout.page.topMm = PxToMm(*r.tMargin);
            layout.page.leftMm = PxToMm(*r.lMargin);
            layout.page.rightMm = PxToMm(*r.rMargin);
            layout.page.bottomMm = PxToMm(*r.bMargin);
            marginsDone = true;
        }
        ReportControl *c = layout.control(r.compName.trimmed());
        if (!c) {
            result.unknownControls << r.compName.trimmed();
            continue;
        }
        ++result.applied;
        // a place of 1 was stored for 1 or less: an element built at 0 stays there
        if (r.pLeft)
            c->left = *r.pLeft == 1 && c->left < 1 ? c->left : *r.pLeft;
        if (r.pTop)
            c->top = *r.pTop == 1 && c->top < 1 ? c->top : *r.pTop;
        if (r.pHeight)
            c->height = *r.pHeight;
        if (r.pWidth)
            c->width = *r.pWidth;
        if (c->isText()) {
            // Only a non-blank name, a positive size or any style value counts as a font change. A
            // size of 0 or a blank name changes nothing.
            const bool fontTouched =
                (r.fName && !r.fName->trimmed().isEmpty()) || (r.fSize && *r.fSize > 0) || r.fStyle.has_value();
            // Copying baseFont first means the font fields absent from the row keep the base
            // font's values instead of those of an empty font.
            if (fontTouched && c->font.family.isEmpty())
                c->font = layout.baseFont; // the control gets its own font from now on
            if (r.fName && !r.fName->trimmed().isEmpty())
                c->font.family = r.fName->trimmed();
            if (r.fSize && *r.fSize > 0)
                c->font.setPointSize(*r.fSize);
            if (r.fStyle)
                c->font.setStyleBits(*r.fStyle);
            if (const auto a = readAlign(r.alignment))
                c->alignment = *a;
            if (const auto w = readFlag(r.wordWrap))
                c->wordWrap = *w;
        }
        // Transparency and visibility apply to every kind of control, not only to text.
        if (const auto t = readFlag(r.transparent))
            c->transparent = *t;
        if (r.visible)
            c->visible = *r.visible != 0;
        if (r.caption && c->kind == ControlKind::Label)
            c->text = *r.caption; // VARCHAR: trailing blanks of a caption are meant
    }
    return result;
}

// Returns the first fault found. Sizes, margins and font sizes of every row are checked before any
// placement, so a size fault in a late row is reported ahead of a placement fault in an early row.
QString ReportRowsFault(const ReportLayout &builtIn, const std::vector<ReportRow> &rows)
{
    const QString key = ReportLayoutKey(builtIn);
    std::vector<const ReportRow *> mine;
    // Rows of another layout, and rows naming no control of builtIn, are dropped here and so never
    // produce a message.
    for (const ReportRow &r : rows)
        if (r.reportName.trimmed().toUpper() == key && builtIn.control(r.compName.trimmed()))
            mine.push_back(&r);
    for (const ReportRow *r : mine) {
        // Messages use the control's own name from the layout, not the row's upper-case COMPNAME.
        const QString name = builtIn.control(r->compName.trimmed())->name;
        // A NULL width or height is not checked, because it keeps the built-in size. Example:
        // WIDTH 0 gives "name : taille nulle".
        if ((r->pWidth && *r->pWidth < 1) || (r->pHeight && *r->pHeight < 1))
            return QStringLiteral("%1 : taille nulle").arg(name);
        for (const std::optional<int> &m : {r->tMargin, r->lMargin, r->rMargin, r->bMargin})
            if (m && *m < 0)
                return QStringLiteral("%1 : marge négative").arg(name);
        // Font sizes are checked only on text controls, and a NULL size passes.
        if (builtIn.control(name)->isText() && r->fSize &&
            (*r->fSize < kMinRowFontPoints || *r->fSize > kMaxRowFontPoints))
            return QStringLiteral("%1 : police de %2 points").arg(name).arg(*r->fSize);
    }
    // the places once applied: margins change the room of every band
    ReportLayout applied = builtIn;
    // The selected rows are copied into a vector for ApplyReportRows. Applying them to the copy
    // `applied` leaves builtIn untouched, so it still gives each control's built-in place below.
    std::vector<ReportRow> ownRows;
    ownRows.reserve(mine.size());
    for (const ReportRow *r : mine)
        ownRows.push_back(*r);
    ApplyReportRows(applied, ownRows);
    for (const ReportRow *r : mine) {
        const ReportControl &c = *applied.control(r->compName.trimmed());
        const BandDef *band = applied.band(c.band);
        // A control whose band is not found gets no placement check.
        if (!band)
            continue;
        const ReportControl &built = *builtIn.control(c.name);
        // The right limit is the band width under the applied margins, or the built-in right edge
        // if that already overhangs it, plus kBandOverhangPx. Example: band width 700 and a
        // control built at left 690, width 20 give a limit of 711. An applied left of 691 passes;
        // 692 fails.
        const double right = std::max(applied.bandWidth(*band), built.left + built.width) + kBandOverhangPx;
        const double bottom = std::max(band->height, built.top + built.height) + kBandOverhangPx;
        // A negative left or top fails outright; the built-in overhang only widens the right and
        // bottom limits.
        if (c.left < 0 || c.top < 0 || c.left + c.width > right || c.top + c.height > bottom)
            return QStringLiteral("%1 : hors du papier ou de sa bande").arg(c.name);
    }
    return {};
}
