/*
 * Runs a band layout against a data source and builds pages of positioned items. ReportRunState
 * holds everything one run needs: a copy of the layout that hooks may edit, the document being
 * built, the page geometry, the flow position (y, column) and a font cache. run() calls the start
 * hook, then startPage, then runGroupsAndDetails, then the summary bands, then finishPage(true).
 * Each band goes through prepare (band hook, then controls built relative to the band) and then
 * place (page-number controls built, items shifted onto the last page). ReportContext methods
 * reach into the same state, so hooks edit only that run's copy of the layout.
 */
#include "report/report_engine.h"

#include "report/barcode.h"
#include "report/report_units.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

constexpr double kFitTolerance = 0.01; // pixels: rounding of millimetre conversions

// The result of layoutText, with coordinates relative to the control's box.
struct LaidText {
    std::vector<TextLine> lines; // relative to the control's top-left corner
    double width = 0;            // widest line
    double height = 0;
};

// Splits on any line break ("\r\n", "\n", "\r").
QStringList paragraphs(const QString &text)
{
    // "\r\n" must be replaced before a lone '\r'; otherwise "a\r\nb" would become "a\n\nb" and
    // gain an empty paragraph. Empty text still yields one empty paragraph, and so one line.
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t.split(u'\n');
}

QString chopTrailingSpaces(QString s)
{
    // Only U+0020 is removed, not tabs. For example "ab  " becomes "ab".
    qsizetype end = s.size();
    while (end > 0 && s[end - 1] == u' ')
        --end;
    s.truncate(end);
    return s;
}

// Lines of a text in a box `width` wide, placed by the alignment: the first
// baseline one ascent below the top, each next one a font height lower.
LaidText layoutText(const QFont &font, const QString &text, double width, TextAlign align, bool wrap)
{
    const QFontMetricsF fm(font);
    LaidText out;
    std::vector<QString> lines;
    for (const QString &para : paragraphs(text)) {
        // A paragraph is kept whole when wrapping is off, the width is not positive, or the
        // paragraph already fits. Only longer paragraphs go through QTextLayout.
        if (!wrap || width <= 0 || fm.horizontalAdvance(para) <= width) {
            lines.push_back(para);
            continue;
        }
        QTextLayout tl(para, font);
        QTextOption opt;
        // Breaks at word boundaries, and inside a word only when the word alone is wider than the
        // box.
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl.setTextOption(opt);
        tl.beginLayout();
        for (QTextLine l = tl.createLine(); l.isValid(); l = tl.createLine()) {
            l.setLineWidth(width);
            // Trailing spaces are chopped so that the alignment below measures only the visible
            // text.
            lines.push_back(chopTrailingSpaces(para.mid(l.textStart(), l.textLength())));
        }
        tl.endLayout();
    }
    const double lineHeight = fm.height();
    double y = fm.ascent();
    for (const QString &line : lines) {
        const double adv = fm.horizontalAdvance(line);
        out.width = std::max(out.width, adv);
        double x = 0;
        if (align == TextAlign::Center)
            x = (width - adv) / 2;
        else if (align == TextAlign::Right)
            x = width - adv;
        out.lines.push_back({line, QPointF(x, y)});
        y += lineHeight;
    }
    // Counts every line, so an empty text is still one font height tall.
    out.height = lineHeight * static_cast<double>(lines.size());
    return out;
}

// Moves every stored coordinate of an item by d. All item kinds move their rect; text lines, image
// targets, bars and barcode captions are moved as well. Other kinds have only their rect moved.
void offsetItem(PageItem &item, QPointF d)
{
    std::visit(
        [d](auto &it) {
            using T = std::decay_t<decltype(it)>;
            it.rect.translate(d);
            if constexpr (std::is_same_v<T, TextItem>) {
                for (TextLine &l : it.lines)
                    l.baseline += d;
            } else if constexpr (std::is_same_v<T, ImageItem>) {
                it.target.translate(d);
            } else if constexpr (std::is_same_v<T, BarcodeItem>) {
                for (QRectF &b : it.bars)
                    b.translate(d);
                for (BarcodeText &t : it.texts)
                    t.baseline += d;
            }
        },
        item);
}

// A band ready to be placed: its items relative to the band's top-left corner.
struct BandInstance {
    // The band being printed; it points into the run's copy of the layout.
    BandDef *band = nullptr;
    // The data row the band was prepared for, restored in place() while page-number controls are
    // built.
    int row = -1;
    double width = 0;
    double height = 0;
    std::vector<PageItem> items;
    // Page-number controls are skipped by prepare() and built in place(), once the band's page is
    // known. They never add to the band's height.
    std::vector<ReportControl *> pageDependent; // system data printed once the page is known
};

QString upper(const QString &s)
{
    // Hook keys are trimmed and upper-cased, so "detail " and "DETAIL" find the same hook.
    return s.trimmed().toUpper();
}

} // namespace

namespace {
// Ends a run whose page sink wants no more pages.
struct StopRun {};
} // namespace

// The whole state of one run. It is created fresh by each Report::run call and thrown away at the
// end of that call.
struct ReportRunState {
    const Report &report;
    ReportLayout work;
    ReportDocument doc;
    // When set, finishPage moves each page out to the sink, so doc.pages never holds more than the
    // page being built.
    const Report::PageSink *sink = nullptr; // set: each finished page goes there, none is kept
    QDateTime now;
    int row = -1;
    int pageNumber = 0;
    // layout of the current page, in pixels
    double pageHeightPx = 0;
    double topPx = 0, bottomPx = 0, leftPx = 0;
    double y = 0;
    // The sum of the page footers' design heights. Footers that stretch on the page are not
    // counted here.
    double footerReserve = 0;
    int column = 0;
    // The y where the body starts, below the headers and title. Each new column restarts at this
    // y.
    double columnTop = 0;
    // The deepest y reached by any column on this page. Full-width bands and the page end continue
    // from it.
    double lowestColumnEnd = 0;
    // A band is moved off only a page that already holds a body band. A band taller than the page
    // is therefore printed and overflows, instead of opening empty pages forever.
    bool pageHasBody = false;
    // Cache keyed by family, pixel size and style bits, so that equal ReportFonts share one QFont.
    QHash<QString, QFont> fonts;

    // The layout is copied here; hooks change `work`, never the Report's own layout.
    explicit ReportRunState(const Report &r) : report(r), work(r.layout_) {}

    const ReportDataSource *data() const { return report.data_; }
    int rowCount() const { return data() ? data()->rowCount() : 0; }

    QFont qfont(const ReportFont &f)
    {
        const QString key = QStringLiteral("%1|%2|%3").arg(f.family).arg(f.pixelSize).arg(f.styleBits());
        auto it = fonts.find(key);
        if (it == fonts.end())
            it = fonts.insert(key, f.toQFont());
        return *it;
    }

    const Report::BandHook *bandHook(const BandDef &b) const
    {
        auto it = report.bandHooks_.find(upper(b.name));
        return it == report.bandHooks_.end() ? nullptr : &it->second;
    }
    const Report::ControlHook *controlHook(const ReportControl &c) const
    {
        auto it = report.controlHooks_.find(upper(c.name));
        return it == report.controlHooks_.end() ? nullptr : &it->second;
    }

    std::vector<BandDef *> bandsOf(BandKind kind)
    {
        std::vector<BandDef *> out;
        // Returns only enabled bands, in layout order.
        for (BandDef &b : work.bands)
            if (b.kind == kind && b.enabled)
                out.push_back(&b);
        return out;
    }

    static bool isColumnBand(const BandDef &b)
    {
        // Only these bands flow in columns; every other band spans the full width.
        return b.kind == BandKind::Detail || b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter ||
               b.kind == BandKind::ColumnHeader;
    }

    // ---- controls --------------------------------------------------------

    QString controlText(const ReportControl &c) const
    {
        switch (c.kind) {
        case ControlKind::Label:
            return c.text;
        case ControlKind::DataText:
            // Data fields print an empty string when there is no data source or no current row
            // (-1).
            return data() && row >= 0 ? ReportValueText(data()->value(row, c.field), c.mask) : QString();
        case ControlKind::Barcode:
            if (!c.field.isEmpty())
                return data() && row >= 0 ? ReportValueText(data()->value(row, c.field)) : QString();
            return c.text;
        case ControlKind::SysData:
            switch (c.sysData) {
            case SysDataKind::PageNumber:
                // The page number is the one current at the moment of the call, which is why
                // prepare() defers these controls to place().
                return c.text + QString::number(pageNumber);
            case SysDataKind::Date:
                return c.text + ReportValueText(now.date());
            case SysDataKind::Time:
                return c.text + ReportValueText(now.time());
            case SysDataKind::DateTime:
                return c.text + ReportValueText(now);
            case SysDataKind::ReportTitle:
                return c.text + work.title;
            case SysDataKind::DetailNumber:
                // Rows are 0-based, so row 0 prints "1".
                return c.text + QString::number(row + 1);
            }
            break;
        case ControlKind::Shape:
        case ControlKind::Image:
            break;
        }
        return {};
    }

    // Builds the item of one control (relative to its band); returns the
    // height the band needs for it when it stretches, else 0.
    double buildControl(ReportControl &c, const BandDef &band, std::vector<PageItem> &items)
    {
        QString text = controlText(c);
        // The hook receives the text computed above and may replace it or clear print. A skipped
        // control adds no item and needs no height.
        if (const Report::ControlHook *hook = controlHook(c)) {
            ControlEvent ev(*this, c, text);
            (*hook)(ev);
            if (!ev.print)
                return 0;
            text = ev.text;
        }
        if (!c.visible) // a hook may hide its own control
            return 0;
        QRectF rect = c.rect();
        switch (c.kind) {
        case ControlKind::Label:
        case ControlKind::DataText:
        case ControlKind::SysData: {
            const ReportFont rf = work.resolvedFont(c);
            const QFont f = qfont(rf);
            // An auto-sized box takes its width from the text, so it is never wrapped.
            const bool wrap = c.wordWrap && !c.autoSize;
            LaidText laid = layoutText(f, text, rect.width(), c.alignment, wrap);
            // Example: left 10, width 100, text width 40. Right gives left 70; Center gives left
            // 40. The second layout places the lines against the new width.
            if (c.autoSize && !c.wordWrap) {
                // the box follows the text, anchored on its aligned edge
                const double w = laid.width;
                if (c.alignment == TextAlign::Right)
                    rect.setLeft(rect.right() - w);
                else if (c.alignment == TextAlign::Center)
                    rect.setLeft(rect.left() + (rect.width() - w) / 2);
                rect.setWidth(w);
                laid = layoutText(f, text, w, c.alignment, false);
            }
            double needed = 0;
            // Stretching only grows the box. The height needed is measured from the band's top:
            // top 5 plus text 30 in a 20-high box gives 35.
            if (c.autoStretch && laid.height > rect.height()) {
                rect.setHeight(laid.height);
                needed = rect.bottom();
            }
            TextItem t;
            t.control = c.name;
            t.band = band.name;
            t.rect = rect;
            t.text = text;
            t.font = rf;
            t.color = c.textColor;
            // For a transparent control an invalid QColor means no background is drawn.
            t.background = c.transparent ? QColor() : c.background;
            t.alignment = c.alignment;
            // Baselines were relative to the control's box; here they become relative to the band.
            for (TextLine &l : laid.lines)
                l.baseline += rect.topLeft();
            t.lines = std::move(laid.lines);
            items.emplace_back(std::move(t));
            return needed;
        }
        case ControlKind::Shape: {
            ShapeItem s;
            s.control = c.name;
            s.band = band.name;
            s.shape = c.shape;
            s.rect = rect;
            s.penWidth = c.penWidth;
            s.penColor = c.penColor;
            s.brushColor = c.brushColor;
            items.emplace_back(std::move(s));
            return 0;
        }
        case ControlKind::Image: {
            ImageItem i;
            i.control = c.name;
            i.band = band.name;
            i.rect = rect;
            i.image = c.image;
            // A stretched or empty image fills the box. Otherwise the image keeps its own size,
            // either at the top-left or centred; centring can place it outside the box when the
            // image is larger.
            if (c.stretch || c.image.isNull()) {
                i.target = rect;
            } else {
                // one picture pixel per report pixel
                const QSizeF natural = c.image.size();
                QPointF at = rect.topLeft();
                if (c.center)
                    at += QPointF((rect.width() - natural.width()) / 2, (rect.height() - natural.height()) / 2);
                i.target = QRectF(at, natural);
            }
            items.emplace_back(std::move(i));
            return 0;
        }
        case ControlKind::Barcode: {
            BarcodeItem b;
            b.control = c.name;
            b.band = band.name;
            b.rect = rect;
            b.type = c.barcode;
            b.data = text;
            const BarcodeGraphic g = EncodeBarcode(c.barcode, text, c.showText);
            // A failed encoding with a message records it on the item and in the document's errors
            // as "name : message". A failure without a message leaves the item with no bars.
            if (g.ok) {
                b.encoded = g.encoded;
                PlaceBarcode(g, rect, c.moduleWidth, &b.bars, &b.texts);
            } else if (!g.error.isEmpty()) {
                b.error = g.error;
                doc.errors << c.name + QStringLiteral(" : ") + g.error;
            }
            items.emplace_back(std::move(b));
            return 0;
        }
        }
        return 0;
    }

    // ---- bands -----------------------------------------------------------

    std::optional<BandInstance> prepare(BandDef &band)
    {
        if (!band.enabled)
            return std::nullopt;
        if (const Report::BandHook *hook = bandHook(band)) {
            BandEvent ev(*this, band);
            (*hook)(ev);
            if (!ev.print)
                return std::nullopt;
        }
        // Checked again because the band hook may have disabled this band through thisBand().
        if (!band.enabled)
            return std::nullopt;
        BandInstance inst;
        inst.band = &band;
        inst.row = row;
        inst.width = work.bandWidth(band);
        // Starts from the design height and grows with the controls that stretch.
        double needed = band.height;
        std::vector<PageItem> controls;
        for (ReportControl &c : work.controls) {
            // Controls are matched to the band by name, ignoring case. Hidden controls are skipped
            // before any hook runs.
            if (c.band.compare(band.name, Qt::CaseInsensitive) != 0 || !c.visible)
                continue;
            if (c.kind == ControlKind::SysData && c.sysData == SysDataKind::PageNumber) {
                inst.pageDependent.push_back(&c);
                continue;
            }
            needed = std::max(needed, buildControl(c, band, controls));
        }
        inst.height = needed;
        // The fill goes in first, so the controls are drawn over it.
        if (band.color.isValid()) {
            ShapeItem fill;
            fill.control = band.name;
            fill.band = band.name;
            fill.rect = QRectF(0, 0, inst.width, inst.height);
            fill.penWidth = 0;
            fill.brushColor = band.color;
            inst.items.emplace_back(std::move(fill));
        }
        for (PageItem &it : controls)
            inst.items.push_back(std::move(it));
        const BandFrame &fr = band.frame;
        auto frameLine = [&](ShapeKind k, QRectF r) {
            ShapeItem s;
            s.control = band.name;
            s.band = band.name;
            s.shape = k;
            s.rect = r;
            s.penWidth = fr.width;
            s.penColor = fr.color;
            inst.items.emplace_back(std::move(s));
        };
        if (fr.top)
            frameLine(ShapeKind::HorLine, QRectF(0, 0, inst.width, fr.width));
        if (fr.bottom)
            frameLine(ShapeKind::HorLine, QRectF(0, inst.height - fr.width, inst.width, fr.width));
        if (fr.left)
            frameLine(ShapeKind::VertLine, QRectF(0, 0, fr.width, inst.height));
        if (fr.right)
            frameLine(ShapeKind::VertLine, QRectF(inst.width - fr.width, 0, fr.width, inst.height));
        return inst;
    }

    void place(BandInstance &inst, double x, double top)
    {
        // Requires a page to exist, which startPage() guarantees before any band is placed.
        ReportPage &pg = doc.pages.back();
        // Page-number controls are built with the row the band was prepared for; the run's row is
        // then restored.
        const int savedRow = row;
        row = inst.row;
        for (ReportControl *c : inst.pageDependent)
            buildControl(*c, *inst.band, inst.items);
        row = savedRow;
        const QPointF d(x, top);
        for (PageItem &it : inst.items) {
            offsetItem(it, d);
            pg.items.push_back(std::move(it));
        }
        inst.items.clear();
    }

    double columnX(int col) const
    {
        // A default detail band gives the column width. Column n starts at leftPx + n × (column
        // width + column spacing).
        BandDef probe;
        probe.kind = BandKind::Detail;
        return leftPx + col * (work.bandWidth(probe) + MmToPx(work.page.columnSpacingMm));
    }

    // The lowest y a body band may reach: page height minus the bottom margin and the reserved
    // footer height.
    double bottomLimit() const { return pageHeightPx - bottomPx - footerReserve; }

    // Prints a band where the flow stands, moving to a new column or page when it does not fit.
    void print(BandDef &band)
    {
        std::optional<BandInstance> inst = prepare(band);
        if (!inst)
            return;
        const bool columnBand = isColumnBand(band) && work.page.columns > 1;
        // A full-width band that follows columns goes below the deepest column and resets the flow
        // to column 0.
        if (!columnBand && column > 0) {
            // full-width bands continue under the deepest column
            y = std::max(y, lowestColumnEnd);
            column = 0;
        }
        if (y + inst->height > bottomLimit() + kFitTolerance && pageHasBody) {
            // Example with 2 columns: when column 0 is full the flow goes to column 1 at columnTop
            // and repeats the column headers there. When column 1 is full a new page is started.
            if (columnBand && column + 1 < work.page.columns) {
                lowestColumnEnd = std::max(lowestColumnEnd, y);
                ++column;
                y = columnTop;
                printColumnHeaders();
            } else {
                finishPage(false);
                startPage();
                if (columnBand)
                    column = 0;
            }
        }
        place(*inst, columnBand ? columnX(column) : leftPx, y);
        y += inst->height;
        lowestColumnEnd = std::max(lowestColumnEnd, y);
        pageHasBody = true;
    }

    void printColumnHeaders()
    {
        // Column headers are placed without any fit check. The column given is the current one
        // when there is more than one column.
        for (BandDef *b : bandsOf(BandKind::ColumnHeader)) {
            std::optional<BandInstance> inst = prepare(*b);
            if (!inst)
                continue;
            place(*inst, work.page.columns > 1 ? columnX(column) : leftPx, y);
            y += inst->height;
        }
    }

    void startPage()
    {
        ++pageNumber;
        ReportPage pg;
        pg.number = pageNumber;
        pg.widthMm = work.page.widthMm;
        // A page whose length follows its content starts at the range's maximum length. finishPage
        // may shorten it afterwards.
        pg.heightMm = work.page.lengthFromContent ? work.page.lengthFromContent->maxMm : work.page.heightMm;
        doc.pages.push_back(std::move(pg));
        pageHeightPx = MmToPx(doc.pages.back().heightMm);
        topPx = MmToPx(work.page.topMm);
        bottomPx = MmToPx(work.page.bottomMm);
        leftPx = MmToPx(work.page.leftMm);
        footerReserve = 0;
        for (BandDef *b : bandsOf(BandKind::PageFooter))
            footerReserve += b->height;
        y = topPx;
        column = 0;
        lowestColumnEnd = y;
        pageHasBody = false;
        // The page header prints on page 1 only when firstPageHeader is set. The title prints on
        // page 1 only, below the header.
        if (pageNumber > 1 || work.page.firstPageHeader)
            for (BandDef *b : bandsOf(BandKind::PageHeader))
                placeFixed(*b);
        if (pageNumber == 1)
            for (BandDef *b : bandsOf(BandKind::Title))
                placeFixed(*b);
        columnTop = y;
        printColumnHeaders();
        // Reset after the column headers, so that the body's deepest point starts below them.
        lowestColumnEnd = y;
    }

    // Page headers and titles: at the top, no fitting.
    void placeFixed(BandDef &b)
    {
        std::optional<BandInstance> inst = prepare(b);
        if (!inst)
            return;
        place(*inst, leftPx, y);
        y += inst->height;
    }

    void finishPage(bool last)
    {
        ReportPage &pg = doc.pages.back();
        // The content ends at the lower of the current flow position and the deepest column.
        const double contentEnd = std::max(y, lowestColumnEnd);
        std::vector<BandInstance> footers;
        double footerHeight = 0;
        // Footers are prepared only now, so their page-number controls see this page. On the last
        // page they print only when lastPageFooter is set.
        if (!last || work.page.lastPageFooter) {
            for (BandDef *b : bandsOf(BandKind::PageFooter)) {
                std::optional<BandInstance> inst = prepare(*b);
                if (!inst)
                    continue;
                footerHeight += inst->height;
                footers.push_back(std::move(*inst));
            }
        }
        const double neededMm = PxToMm(contentEnd + footerHeight + bottomPx);
        if (last) {
            const PageLengthRange *range = work.page.lengthFromContent ? &*work.page.lengthFromContent : nullptr;
            doc.contentLengthMm = neededMm + (range ? range->extraMm : 0.0);
            if (range && pageNumber == 1) {
                // Only a single-page run is resized. Example: 80 mm needed + 5 mm extra = 85 mm,
                // with min 100 and max 300, gives a height of 100 mm. A max below min yields min.
                pg.heightMm = std::clamp(doc.contentLengthMm, range->minMm, std::max(range->minMm, range->maxMm));
                pageHeightPx = MmToPx(pg.heightMm);
            }
        }
        // Footers stack upward from the bottom margin using their prepared heights. pageHeightPx
        // has already been updated, so footers sit at the bottom of a shortened page.
        double fy = pageHeightPx - bottomPx - footerHeight;
        for (BandInstance &f : footers) {
            place(f, leftPx, fy);
            fy += f.height;
        }
        if (sink) {
            ReportPage done = std::move(doc.pages.back());
            doc.pages.pop_back();
            // Throwing unwinds the whole run; only Report::run(sink) catches StopRun.
            if (!(*sink)(std::move(done)))
                throw StopRun{};
        }
    }

    // ---- the run ------------------------------------------------------------

    void runGroupsAndDetails()
    {
        // Group headers in layout order are nested from outer to inner; keys[g] holds group g's
        // current value.
        std::vector<BandDef *> groups = bandsOf(BandKind::GroupHeader);
        std::vector<BandDef *> details = bandsOf(BandKind::Detail);
        std::vector<std::optional<QString>> keys(groups.size());
        auto footerOf = [&](BandDef *header) -> BandDef * {
            return header->groupFooter.isEmpty() ? nullptr : work.band(header->groupFooter);
        };
        const int n = rowCount();
        for (int r = 0; r < n; ++r) {
            // Keys start unset, so row 0 counts as a change at group 0. A change at group g also
            // restarts every group inside it.
            size_t changed = groups.size();
            for (size_t g = 0; g < groups.size(); ++g) {
                const QString k = ReportValueText(data()->value(r, groups[g]->groupField));
                if (!keys[g] || *keys[g] != k) {
                    changed = g;
                    break;
                }
            }
            if (changed < groups.size()) {
                if (r > 0) {
                    row = r - 1;
                    // Footers of the groups that closed print innermost first, with the previous
                    // row. Example for groups A and B with keys (1,x) then (1,y): row 1 prints B's
                    // footer with row 0, then B's header.
                    for (size_t g = groups.size(); g-- > changed;)
                        if (BandDef *f = footerOf(groups[g]))
                            print(*f);
                }
                row = r;
                for (size_t g = changed; g < groups.size(); ++g) {
                    // Keys are compared as display text, so two values that print the same text
                    // count as one group.
                    keys[g] = ReportValueText(data()->value(r, groups[g]->groupField));
                    print(*groups[g]);
                }
            }
            row = r;
            for (BandDef *d : details)
                print(*d);
        }
        // With no rows no group band prints at all. Otherwise every footer closes on the last row,
        // innermost first.
        if (n > 0) {
            row = n - 1;
            for (size_t g = groups.size(); g-- > 0;)
                if (BandDef *f = footerOf(groups[g]))
                    print(*f);
        }
    }

    void run()
    {
        InitReportFonts();
        doc.title = work.title;
        // The time is fixed once, so every date and time control in this run prints the same
        // moment.
        now = report.now_.isValid() ? report.now_ : QDateTime::currentDateTime();
        // The start hook runs before the first page, so changes it makes to the page setup apply
        // from page 1.
        if (report.start_) {
            ReportContext ctx(*this);
            report.start_(ctx);
        }
        startPage();
        runGroupsAndDetails();
        // Summary bands see the last row, or -1 when there are no rows.
        row = rowCount() - 1;
        for (BandDef *b : bandsOf(BandKind::Summary))
            print(*b);
        finishPage(true);
    }
};

// ---- ReportContext ------------------------------------------------------------

ReportLayout &ReportContext::layout()
{
    return s_->work;
}
PageSetup &ReportContext::page()
{
    return s_->work.page;
}
ReportControl &ReportContext::control(const QString &name)
{
    return s_->work.controlRef(name);
}
BandDef &ReportContext::band(const QString &name)
{
    return s_->work.bandRef(name);
}
void ReportContext::setText(const QString &c, const QString &text)
{
    // The change stays in the run's copy for every later band of this run.
    control(c).text = text;
}
void ReportContext::setVisible(const QString &c, bool visible)
{
    control(c).visible = visible;
}
void ReportContext::moveTo(const QString &c, double left, double top)
{
    ReportControl &ctl = control(c);
    ctl.left = left;
    ctl.top = top;
}
int ReportContext::row() const
{
    return s_->row;
}
int ReportContext::rowCount() const
{
    return s_->rowCount();
}
int ReportContext::pageNumber() const
{
    return s_->pageNumber;
}
QDateTime ReportContext::now() const
{
    return s_->now;
}
ReportValue ReportContext::value(const QString &field) const
{
    // Returns an empty value outside the data rows, for example in the start hook where row is -1.
    if (!s_->data() || s_->row < 0 || s_->row >= s_->rowCount())
        return {};
    return s_->data()->value(s_->row, field);
}
Money ReportContext::money(const QString &field) const
{
    return ReportValueMoney(value(field));
}
QString ReportContext::string(const QString &field) const
{
    return ReportValueText(value(field));
}

// ---- Report -----------------------------------------------------------------

Report::Report(ReportLayout layout) : layout_(std::move(layout))
{
}

void Report::beforePrint(const QString &band, BandHook hook)
{
    // Stored under the trimmed upper-case name; a second hook for the same name replaces the
    // first.
    bandHooks_[upper(band)] = std::move(hook);
}
void Report::onPrint(const QString &control, ControlHook hook)
{
    controlHooks_[upper(control)] = std::move(hook);
}

ReportDocument Report::run() const
{
    // Each call builds a fresh state from layout_, which is why run() is const and prints the same
    // pages every time.
    ReportRunState state(*this);
    state.run();
    return std::move(state.doc);
}

ReportDocument Report::run(const PageSink &sink) const
{
    ReportRunState state(*this);
    state.sink = &sink;
    // A sink returning false ends the run here; every finished page was already handed over, so
    // the document carries no pages.
    try {
        state.run();
    } catch (const StopRun &) {
    }
    return std::move(state.doc);
}
