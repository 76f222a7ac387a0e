#pragma once
// The rendered pages of a report: what was drawn where, in report pixels
// from the top-left corner of the paper. The same pages paint on the screen,
// into a PDF and on a printer, and tests read their texts and positions.

#include "report/barcode.h"
#include "report/report_layout.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <variant>
#include <vector>

class QPainter;

struct TextLine {
    QString text;
    QPointF baseline; // left end of the baseline
};

struct TextItem {
    QString control;
    QString band;
    QRectF rect;  // the control's box; drawing is clipped to it
    QString text; // the whole text, as printed
    std::vector<TextLine> lines;
    ReportFont font;
    QColor color;
    QColor background; // invalid: transparent
    TextAlign alignment = TextAlign::Left;
};

struct ShapeItem {
    QString control; // a band's own fill and frame carry the band's name
    QString band;
    ShapeKind shape = ShapeKind::Rectangle;
    QRectF rect;
    double penWidth = 1; // 0: no outline
    QColor penColor;
    QColor brushColor; // invalid: no fill
};

struct ImageItem {
    QString control;
    QString band;
    QRectF rect;   // the control's box (clip)
    QRectF target; // where the picture goes
    QImage image;
};

struct BarcodeItem {
    QString control;
    QString band;
    QRectF rect;
    BarcodeType type = BarcodeType::Ean13;
    QString data;    // as given
    QString encoded; // as carried by the bars (EAN-13 with its check digit)
    std::vector<QRectF> bars;
    std::vector<BarcodeText> texts;
    QString error; // set when the data could not be encoded: nothing is drawn
};

using PageItem = std::variant<TextItem, ShapeItem, ImageItem, BarcodeItem>;

struct ReportPage {
    int number = 1;
    double widthMm = 0;
    double heightMm = 0;
    std::vector<PageItem> items;

    QSizeF sizePx() const;
    std::vector<const TextItem *> texts() const;
    // The first text item of a control on this page, or null.
    const TextItem *text(const QString &control) const;
    // Every text item of a control on this page, in drawing order.
    std::vector<const TextItem *> textsOf(const QString &control) const;
    const BarcodeItem *barcode(const QString &control) const;
    // The page's texts in reading order (top to bottom, then left to right).
    QStringList readingOrder() const;
};

struct ReportDocument {
    QString title;
    std::vector<ReportPage> pages;
    QStringList errors; // controls that could not print (bad barcode data...)
    // Paper length the last page's content needs: margins, bands as printed
    // (after hooks and stretching) and page footer, in millimetres.
    double contentLengthMm = 0;

    int pageCount() const { return static_cast<int>(pages.size()); }
    const ReportPage &page(int number) const { return pages.at(static_cast<size_t>(number - 1)); }
};

// Paints one page with its top-left corner at the painter's origin, `scale`
// device pixels per report pixel. Paints the paper white first.
void PaintPage(QPainter &painter, const ReportPage &page, double scale);
// The page as a picture (preview), `scale` device pixels per report pixel.
QImage RenderPageImage(const ReportPage &page, double scale);
// Writes pages [from, to] (1-based, 0 for all) to a PDF file, each on paper of
// its own size. Returns false with `error` set when the file cannot be written.
bool WritePdf(const ReportDocument &doc, const QString &path, QString *error = nullptr, int from = 0, int to = 0);

// Pages handed over one after another, so that a long document never sits
// whole in memory: a stream calls the visitor for each page in order and
// stops when it returns false.
using PageVisitor = std::function<bool(const ReportPage &page)>;
using PageStream = std::function<void(const PageVisitor &each)>;
// The pages of `pages` to a PDF file, each on paper of its own size.
bool WritePdf(const QString &title, const PageStream &pages, const QString &path, QString *error = nullptr);
