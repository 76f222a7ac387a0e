#pragma once
// A report layout is data: the page set-up, the bands in printing order and
// the named controls placed in them. Positions and sizes are report pixels
// (96 per inch) relative to the band; the page is in millimetres.

#include "report/report_font.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

enum class BandKind {
    Title,        // once, at the top of the first page
    PageHeader,   // top of every page (of the first only with firstPageHeader)
    ColumnHeader, // top of every column
    GroupHeader,  // before the first row of each group (groupField changes)
    Detail,       // once per data row
    GroupFooter,  // after the last row of a group
    Summary,      // once, after the last row
    PageFooter,   // bottom of every page (of the last only with lastPageFooter)
};

enum class ControlKind {
    Label,    // fixed text
    DataText, // a field of the current row, through a display mask
    SysData,  // text + page number, date, time...
    Shape,
    Image,
    Barcode,
};

enum class TextAlign { Left, Center, Right };
enum class ShapeKind { Rectangle, RoundRect, Ellipse, HorLine, VertLine, TopAndBottom, LeftAndRight };
enum class SysDataKind { PageNumber, Date, Time, DateTime, ReportTitle, DetailNumber };
enum class BarcodeType { Ean13, Gs1_128 };

struct BandFrame {
    bool top = false;
    bool bottom = false;
    bool left = false;
    bool right = false;
    double width = 1;
    QColor color = Qt::black;
};

struct BandDef {
    QString name;
    BandKind kind = BandKind::Detail;
    double height = 0;   // pixels
    bool enabled = true; // a disabled band never prints
    QColor color;        // invalid: no fill
    BandFrame frame;
    QString groupField;  // group header: a change of this field starts a group
    QString groupFooter; // group header: name of its footer band, if any
};

struct ReportControl {
    QString name;
    ControlKind kind = ControlKind::Label;
    QString band;
    double left = 0, top = 0, width = 0, height = 0; // pixels, inside the band
    bool visible = true;

    // texts (Label, DataText, SysData)
    QString text; // label caption; SysData prefix; barcode data
    QString field;
    QString mask;
    SysDataKind sysData = SysDataKind::PageNumber;
    ReportFont font;
    QColor textColor = Qt::black;
    QColor background = Qt::white;
    bool transparent = true;
    TextAlign alignment = TextAlign::Left;
    bool wordWrap = false;
    bool autoSize = false;    // single line: the width follows the text
    bool autoStretch = false; // wrapped text taller than the control stretches it and its band

    // shapes
    ShapeKind shape = ShapeKind::Rectangle;
    double penWidth = 1;
    QColor penColor = Qt::black;
    QColor brushColor; // invalid: no fill

    // images
    QImage image;
    bool stretch = false;
    bool center = false;

    // barcodes
    BarcodeType barcode = BarcodeType::Ean13;
    double moduleWidth = 0; // pixels per module; 0 fits the bars to the width
    bool showText = false;  // digits under the bars

    bool isText() const
    {
        return kind == ControlKind::Label || kind == ControlKind::DataText || kind == ControlKind::SysData;
    }
    QRectF rect() const { return {left, top, width, height}; }
    void setRect(double l, double t, double w, double h)
    {
        left = l;
        top = t;
        width = w;
        height = h;
    }
};

struct PageLengthRange {
    double minMm = 0;
    double maxMm = 297;
    double extraMm = 0; // added below the last band
};

struct PageSetup {
    double widthMm = 210;
    double heightMm = 297;
    double topMm = 0, bottomMm = 0, leftMm = 0, rightMm = 0;
    int columns = 1;
    double columnSpacingMm = 0;
    bool firstPageHeader = true;
    bool lastPageFooter = true;
    // Set: a report that fits on one page gets a page exactly as long as its
    // content (bands after their hooks and stretching, margins, extraMm),
    // kept within the range; a longer one runs over pages of maxMm.
    std::optional<PageLengthRange> lengthFromContent;
};

class ReportLayout {
public:
    QString name;  // component name ("RptTicket"); its upper case keys the REPORT rows
    QString title; // "Ticket de Caisse"
    PageSetup page;
    ReportFont baseFont = ReportFont::pixels(QStringLiteral("Verdana"), 13);
    std::vector<BandDef> bands;
    std::vector<ReportControl> controls;

    // Lookups by name, case-insensitive; null when absent.
    BandDef *band(const QString &bandName);
    const BandDef *band(const QString &bandName) const;
    ReportControl *control(const QString &controlName);
    const ReportControl *control(const QString &controlName) const;
    // Lookups that throw std::invalid_argument naming what is missing.
    BandDef &bandRef(const QString &bandName);
    ReportControl &controlRef(const QString &controlName);

    // Builders: each returns the new element for further settings.
    BandDef &addBand(const QString &bandName, BandKind kind, double height);
    ReportControl &addLabel(const QString &band, const QString &controlName, QRectF rect, const QString &text,
                            const ReportFont &font = {}, TextAlign align = TextAlign::Left);
    ReportControl &addDataText(const QString &band, const QString &controlName, QRectF rect, const QString &field,
                               const QString &mask = {}, const ReportFont &font = {},
                               TextAlign align = TextAlign::Left);
    ReportControl &addSysData(const QString &band, const QString &controlName, QRectF rect, SysDataKind what,
                              const QString &prefix = {}, const ReportFont &font = {},
                              TextAlign align = TextAlign::Left);
    ReportControl &addShape(const QString &band, const QString &controlName, QRectF rect, ShapeKind shape,
                            double penWidth = 1);
    ReportControl &addImage(const QString &band, const QString &controlName, QRectF rect, const QImage &image = {},
                            bool stretch = true);
    ReportControl &addBarcode(const QString &band, const QString &controlName, QRectF rect, BarcodeType type,
                              double moduleWidth = 0);

    // Font of a text control with an empty family: the base font.
    ReportFont resolvedFont(const ReportControl &c) const;
    // Controls of one band in stacking order.
    std::vector<const ReportControl *> controlsOf(const QString &band) const;

    // Printable width of a band in pixels (page width less side margins, or a column).
    double bandWidth(const BandDef &band) const;

private:
    ReportControl &addControl(const QString &band, const QString &controlName, ControlKind kind, QRectF rect);
};
