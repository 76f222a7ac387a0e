/*
 * Implements the lookups and builders of ReportLayout. Lookups scan bands or controls linearly,
 * compare names without regard to case and return the first match. Builders append to these
 * std::vector members and return a reference to the new last element. A later add can reallocate
 * the vector, which invalidates references and pointers obtained earlier, so finish configuring
 * one element before adding the next. Controls belong to a band only through its name string,
 * which controlsOf matches at query time.
 */
#include "report/report_layout.h"

#include "report/report_units.h"

#include <stdexcept>

namespace {
// The return type is a pointer to the element type, const when Vec is const, so one body serves
// both the const and non-const overloads. When two elements share a name, the first one in vector
// order wins.
template <typename Vec> auto findByName(Vec &v, const QString &name) -> decltype(&v.front())
{
    for (auto &e : v)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}
} // namespace

BandDef *ReportLayout::band(const QString &bandName)
{
    return findByName(bands, bandName);
}
const BandDef *ReportLayout::band(const QString &bandName) const
{
    return findByName(bands, bandName);
}
ReportControl *ReportLayout::control(const QString &controlName)
{
    return findByName(controls, controlName);
}
const ReportControl *ReportLayout::control(const QString &controlName) const
{
    return findByName(controls, controlName);
}

BandDef &ReportLayout::bandRef(const QString &bandName)
{
    if (BandDef *b = band(bandName))
        return *b;
    // The message names the layout and the missing band and is converted with toStdString for
    // std::invalid_argument.
    throw std::invalid_argument(QStringLiteral("Bande inconnue dans %1 : %2").arg(name, bandName).toStdString());
}

ReportControl &ReportLayout::controlRef(const QString &controlName)
{
    if (ReportControl *c = control(controlName))
        return *c;
    throw std::invalid_argument(QStringLiteral("Elément inconnu dans %1 : %2").arg(name, controlName).toStdString());
}

// Duplicate names are not rejected. A second band with an existing name is printed by whatever
// walks bands, but band() and bandRef() never find it.
BandDef &ReportLayout::addBand(const QString &bandName, BandKind kind, double height)
{
    BandDef b;
    b.name = bandName;
    b.kind = kind;
    b.height = height;
    bands.push_back(b);
    return bands.back();
}

// The band name is stored without checking that such a band exists. A control whose band matches
// no BandDef is simply listed for that name by controlsOf.
ReportControl &ReportLayout::addControl(const QString &band, const QString &controlName, ControlKind kind, QRectF rect)
{
    ReportControl c;
    c.name = controlName;
    c.kind = kind;
    c.band = band;
    c.setRect(rect.left(), rect.top(), rect.width(), rect.height());
    controls.push_back(c);
    return controls.back();
}

ReportControl &ReportLayout::addLabel(const QString &band, const QString &controlName, QRectF rect, const QString &text,
                                      const ReportFont &font, TextAlign align)
{
    ReportControl &c = addControl(band, controlName, ControlKind::Label, rect);
    c.text = text;
    c.font = font;
    c.alignment = align;
    // Labels wrap by default, while data texts and system data stay on one line unless wordWrap is
    // set afterwards.
    c.wordWrap = true;
    return c;
}

ReportControl &ReportLayout::addDataText(const QString &band, const QString &controlName, QRectF rect,
                                         const QString &field, const QString &mask, const ReportFont &font,
                                         TextAlign align)
{
    ReportControl &c = addControl(band, controlName, ControlKind::DataText, rect);
    c.field = field;
    c.mask = mask;
    c.font = font;
    c.alignment = align;
    return c;
}

ReportControl &ReportLayout::addSysData(const QString &band, const QString &controlName, QRectF rect, SysDataKind what,
                                        const QString &prefix, const ReportFont &font, TextAlign align)
{
    ReportControl &c = addControl(band, controlName, ControlKind::SysData, rect);
    c.sysData = what;
    c.text = prefix;
    c.font = font;
    c.alignment = align;
    return c;
}

ReportControl &ReportLayout::addShape(const QString &band, const QString &controlName, QRectF rect, ShapeKind shape,
                                      double penWidth)
{
    ReportControl &c = addControl(band, controlName, ControlKind::Shape, rect);
    c.shape = shape;
    c.penWidth = penWidth;
    return c;
}

ReportControl &ReportLayout::addImage(const QString &band, const QString &controlName, QRectF rect, const QImage &image,
                                      bool stretch)
{
    ReportControl &c = addControl(band, controlName, ControlKind::Image, rect);
    c.image = image;
    c.stretch = stretch;
    return c;
}

ReportControl &ReportLayout::addBarcode(const QString &band, const QString &controlName, QRectF rect, BarcodeType type,
                                        double moduleWidth)
{
    ReportControl &c = addControl(band, controlName, ControlKind::Barcode, rect);
    c.barcode = type;
    c.moduleWidth = moduleWidth;
    return c;
}

// The choice is all or nothing: a control with an empty family takes the base font's size and
// style too, and its own pixelSize and style flags are ignored.
ReportFont ReportLayout::resolvedFont(const ReportControl &c) const
{
    return c.font.family.isEmpty() ? baseFont : c.font;
}

// The order is insertion order in controls, which is the stacking order; later controls draw over
// earlier ones.
std::vector<const ReportControl *> ReportLayout::controlsOf(const QString &bandName) const
{
    std::vector<const ReportControl *> out;
    for (const ReportControl &c : controls)
        if (c.band.compare(bandName, Qt::CaseInsensitive) == 0)
            out.push_back(&c);
    return out;
}

// Only detail, group and column-header bands are split into columns. Title, page header and
// footer, and summary bands always span the full printable width.
double ReportLayout::bandWidth(const BandDef &b) const
{
    const double printable = MmToPx(page.widthMm - page.leftMm - page.rightMm);
    const bool columnBand = b.kind == BandKind::Detail || b.kind == BandKind::GroupHeader ||
                            b.kind == BandKind::GroupFooter || b.kind == BandKind::ColumnHeader;
    if (!columnBand || page.columns <= 1)
        return printable;
    const int n = page.columns;
    // Spacing is removed once between each pair of columns. For example, a 190 mm printable width
    // with 2 columns and 10 mm spacing leaves (190 − 10) / 2 = 90 mm each, converted to pixels.
    return (printable - MmToPx(page.columnSpacingMm) * (n - 1)) / n;
}
