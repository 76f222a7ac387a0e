/*
 * Queries the drawn items of a ReportPage and paints pages onto a QPainter, into a QImage or into
 * a PDF file. PaintPage is the single painting path: it walks page.items in order, so later items
 * cover earlier ones, and hands each variant alternative to a helper that saves and restores the
 * painter state so clips do not leak. The image and PDF outputs only choose a scale from report
 * pixels to device units. The document overload of WritePdf turns a page range into a PageStream,
 * and the stream overload pulls pages one at a time, giving each its own paper.
 */
#include "report/report_page.h"

#include "report/report_units.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

QSizeF ReportPage::sizePx() const
{
    return {MmToPx(widthMm), MmToPx(heightMm)};
}

// The returned pointers point into items and stay valid only while the page's item vector is not
// changed.
std::vector<const TextItem *> ReportPage::texts() const
{
    std::vector<const TextItem *> out;
    for (const PageItem &it : items)
        if (const auto *t = std::get_if<TextItem>(&it))
            out.push_back(t);
    return out;
}

const TextItem *ReportPage::text(const QString &control) const
{
    for (const PageItem &it : items)
        if (const auto *t = std::get_if<TextItem>(&it); t && t->control.compare(control, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

std::vector<const TextItem *> ReportPage::textsOf(const QString &control) const
{
    std::vector<const TextItem *> out;
    for (const PageItem &it : items)
        if (const auto *t = std::get_if<TextItem>(&it); t && t->control.compare(control, Qt::CaseInsensitive) == 0)
            out.push_back(t);
    return out;
}

const BarcodeItem *ReportPage::barcode(const QString &control) const
{
    for (const PageItem &it : items)
        if (const auto *b = std::get_if<BarcodeItem>(&it); b && b->control.compare(control, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

// The stable sort keeps drawing order for texts with the same top-left corner. Tops are compared
// exactly, so a text at top 10.5 and left 0 follows one at top 10.0 and left 50, even though both
// sit on the same visual line.
QStringList ReportPage::readingOrder() const
{
    std::vector<const TextItem *> t = texts();
    std::stable_sort(t.begin(), t.end(), [](const TextItem *a, const TextItem *b) {
        if (a->rect.top() != b->rect.top())
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList out;
    for (const TextItem *i : t)
        out << i->text;
    return out;
}

namespace {

void paintShape(QPainter &p, const ShapeItem &s)
{
    const bool outline = s.penWidth > 0;
    // A flat cap and miter join keep line ends and corners from extending past their end points.
    QPen pen = outline ? QPen(s.penColor, s.penWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin) : QPen(Qt::NoPen);
    const QBrush brush = s.brushColor.isValid() ? QBrush(s.brushColor) : QBrush(Qt::NoBrush);
    const QRectF r = s.rect;
    // Insetting by half the pen keeps strokes inside the box. For example, a 100×20 box with a 2
    // px pen is stroked along 1,1 to 99,19.
    const double half = outline ? s.penWidth / 2 : 0;
    // Outlines stay inside the control's box.
    const QRectF inner = r.adjusted(half, half, -half, -half);
    p.setPen(pen);
    p.setBrush(brush);
    switch (s.shape) {
    case ShapeKind::Rectangle:
        p.drawRect(inner);
        break;
    case ShapeKind::RoundRect: {
        // The radius is taken from the outer box, so a 100×20 round rectangle gets 5 px corners.
        const double radius = std::min(r.width(), r.height()) / 4;
        p.drawRoundedRect(inner, radius, radius);
        break;
    }
    case ShapeKind::Ellipse:
        p.drawEllipse(inner);
        break;
    // Single lines run along the outer box's full length, centred across it; the half-pen inset
    // does not apply to them.
    case ShapeKind::HorLine: {
        const double y = r.top() + r.height() / 2;
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        break;
    }
    case ShapeKind::VertLine: {
        const double x = r.left() + r.width() / 2;
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        break;
    }
    // The fill covers the whole box, and the two lines then sit half a pen inside its top and
    // bottom edges while spanning its full width.
    case ShapeKind::TopAndBottom:
        if (brush.style() != Qt::NoBrush)
            p.fillRect(r, brush);
        p.drawLine(QPointF(r.left(), inner.top()), QPointF(r.right(), inner.top()));
        p.drawLine(QPointF(r.left(), inner.bottom()), QPointF(r.right(), inner.bottom()));
        break;
    case ShapeKind::LeftAndRight:
        if (brush.style() != Qt::NoBrush)
            p.fillRect(r, brush);
        p.drawLine(QPointF(inner.left(), r.top()), QPointF(inner.left(), r.bottom()));
        p.drawLine(QPointF(inner.right(), r.top()), QPointF(inner.right(), r.bottom()));
        break;
    }
}

// Lines are drawn at baselines computed when the page was laid out; nothing is measured here. The
// font must therefore come from the same toQFont used for measuring, or text would shift within
// its box. The clip is intersected with any clip already set on the painter.
void paintText(QPainter &p, const TextItem &t)
{
    if (t.background.isValid())
        p.fillRect(t.rect, t.background);
    p.save();
    p.setClipRect(t.rect, Qt::IntersectClip);
    p.setFont(t.font.toQFont());
    p.setPen(t.color);
    for (const TextLine &l : t.lines)
        p.drawText(l.baseline, l.text);
    p.restore();
}

// A null image draws nothing. The target may be larger than the box, and the clip trims whatever
// overflows it.
void paintImage(QPainter &p, const ImageItem &i)
{
    if (i.image.isNull())
        return;
    p.save();
    p.setClipRect(i.rect, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(i.target, i.image);
    p.restore();
}

void paintBarcode(QPainter &p, const BarcodeItem &b)
{
    p.save();
    // Bars are filled with no pen, so each covers exactly its rectangle and adjacent bars neither
    // grow nor overlap.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const QRectF &bar : b.bars)
        p.drawRect(bar);
    if (!b.texts.empty()) {
        p.setPen(Qt::black);
        for (const BarcodeText &t : b.texts) {
            // Digit sizes are rounded to whole pixels because BarcodeTextFont takes an int.
            p.setFont(BarcodeTextFont(qRound(t.pixelSize)));
            p.drawText(t.baseline, t.text);
        }
    }
    p.restore();
}

} // namespace

void PaintPage(QPainter &painter, const ReportPage &page, double scale)
{
    painter.save();
    // The scale is applied first, so the white fill and every item use report pixels.
    painter.scale(scale, scale);
    painter.fillRect(QRectF(QPointF(0, 0), page.sizePx()), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PageItem &item : page.items) {
        if (const auto *t = std::get_if<TextItem>(&item))
            paintText(painter, *t);
        else if (const auto *s = std::get_if<ShapeItem>(&item))
            paintShape(painter, *s);
        else if (const auto *i = std::get_if<ImageItem>(&item))
            paintImage(painter, *i);
        else if (const auto *b = std::get_if<BarcodeItem>(&item)) {
            // bars must not blur into each other on a raster
            painter.setRenderHint(QPainter::Antialiasing, false);
            paintBarcode(painter, *b);
            // Antialiasing is restored after each barcode because later text, shapes and images
            // rely on it.
            painter.setRenderHint(QPainter::Antialiasing, true);
        }
    }
    painter.restore();
}

QImage RenderPageImage(const ReportPage &page, double scale)
{
    const QSizeF s = page.sizePx() * scale;
    // The size is rounded up and kept at least 1×1, so a page of zero size still gives a valid
    // image. For example, 100.2 px at scale 2 becomes 201 px.
    QImage img(std::max(1, qCeil(s.width())), std::max(1, qCeil(s.height())), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    PaintPage(p, page, scale);
    return img;
}

bool WritePdf(const ReportDocument &doc, const QString &path, QString *error, int from, int to)
{
    if (doc.pages.empty()) {
        if (error)
            *error = QStringLiteral("Le document n'a aucune page.");
        return false;
    }
    // Out-of-range bounds are folded in before checking. For a 5-page document, from 4 and to 9
    // give pages 4 to 5, while from 7 and to 0 give 7 > 5 and fail.
    if (from <= 0)
        from = 1;
    if (to <= 0 || to > doc.pageCount())
        to = doc.pageCount();
    if (from > to) {
        if (error)
            *error = QStringLiteral("Aucune page à imprimer.");
        return false;
    }
    return WritePdf(
        doc.title,
        [&](const PageVisitor &each) {
            // Pages go out in order, and the loop stops as soon as the visitor returns false.
            for (int n = from; n <= to; ++n)
                if (!each(doc.page(n)))
                    return;
        },
        path, error);
}

bool WritePdf(const QString &title, const PageStream &pages, const QString &path, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    {
        // QPdfWriter reports nothing when it cannot open its file: check first.
        QFile probe(path);
        // Opening WriteOnly creates the file or empties an existing one, which surfaces the
        // system's error text before QPdfWriter would fail silently.
        if (!probe.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("Impossible d'écrire le fichier %1 : %2").arg(path, probe.errorString()));
    }
    QPdfWriter writer(path);
    writer.setCreator(QStringLiteral("Tilo"));
    writer.setTitle(title);
    constexpr int kResolution = 1200;
    writer.setResolution(kResolution);
    // QPageSize takes the portrait dimensions; a wide paper is a landscape layout.
    auto pageLayout = [](const ReportPage &pg) {
        const bool wide = pg.widthMm > pg.heightMm;
        // Paper is described in portrait. For example, 297×210 mm becomes a 210×297 mm page in
        // landscape orientation, so each page keeps its own width and height.
        const QSizeF portrait = wide ? QSizeF(pg.heightMm, pg.widthMm) : QSizeF(pg.widthMm, pg.heightMm);
        return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                           wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                           QPageLayout::Millimeter);
    };
    QPainter painter;
    // kResolution device units per inch divided by report pixels per inch gives the device units
    // per report pixel used by every PaintPage call.
    const double scale = kResolution / kReportDpi;
    int written = 0;
    bool failed = false;
    pages([&](const ReportPage &pg) {
        // The first layout must be set before begin(), because begin() opens the first PDF page.
        // Later pages set their layout before newPage() so the new page takes it.
        if (written == 0) {
            writer.setPageLayout(pageLayout(pg));
            if (!painter.begin(&writer)) {
                failed = true;
                return false;
            }
        } else {
            writer.setPageLayout(pageLayout(pg));
            writer.newPage();
        }
        PaintPage(painter, pg, scale);
        ++written;
        return true;
    });
    // A begin() failure stops the stream on its first page, so the painter was never started and
    // needs no end().
    if (failed)
        return fail(QStringLiteral("Impossible de créer le fichier PDF %1.").arg(path));
    if (written == 0)
        return fail(QStringLiteral("Le document n'a aucune page."));
    // end() completes and closes the PDF, so a write failure at this point is still reported.
    if (!painter.end())
        return fail(QStringLiteral("L'écriture du fichier PDF %1 a échoué.").arg(path));
    return true;
}
