/*
 * Converts report font sizes between points and pixels at 96 per inch, and turns a ReportFont into
 * the QFont that every output draws with. Sizes are kept only as pixels: points(), pointSize() and
 * setPointSize() convert at the edges. Building a QFont first makes sure that InitReportFonts has
 * registered its family substitutions, which happens once per process.
 */
#include "report/report_font.h"

#include <QFont>
#include <QStringList>

#include <cstdlib>
#include <mutex>

namespace {
// Computes value * num / den in 64 bits so the product cannot overflow an int. It rounds half away
// from zero by rounding the magnitude and then restoring the sign, so negative sizes mirror
// positive ones. For example, 11 px to points: 792 + 48 = 840, and 840 / 96 = 8 pt. Back to
// pixels: 768 + 36 = 804, and 804 / 72 = 11 px. It expects a positive den; only 72 and 96 are
// passed here.
int mulDivRound(int value, int num, int den)
{
    const long long p = static_cast<long long>(value) * num;
    const long long q = (std::llabs(p) + den / 2) / den;
    return static_cast<int>(p < 0 ? -q : q);
}
} // namespace

int PointsToPixels(int pt)
{
    return mulDivRound(pt, 96, 72);
}
int PixelsToPoints(int px)
{
    return mulDivRound(px, 72, 96);
}

// Leaves strikeOut at its default false; only setStyleBits or a direct assignment sets it.
ReportFont ReportFont::pixels(const QString &family, int px, bool bold, bool italic, bool underline)
{
    ReportFont f;
    f.family = family;
    f.pixelSize = px;
    f.bold = bold;
    f.italic = italic;
    f.underline = underline;
    return f;
}

ReportFont ReportFont::points(const QString &family, int pt, bool bold, bool italic, bool underline)
{
    return pixels(family, PointsToPixels(pt), bold, italic, underline);
}

int ReportFont::pointSize() const
{
    return PixelsToPoints(pixelSize);
}
void ReportFont::setPointSize(int pt)
{
    pixelSize = PointsToPixels(pt);
}

int ReportFont::styleBits() const
{
    return (bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0) | (strikeOut ? 8 : 0);
}

// Bits above 8 are ignored, so styleBits() after setStyleBits(bits) returns only bits & 15.
void ReportFont::setStyleBits(int bits)
{
    bold = bits & 1;
    italic = bits & 2;
    underline = bits & 4;
    strikeOut = bits & 8;
}

// InitReportFonts runs before the QFont is built, so a Windows family name is already mapped to
// its substitutes when Qt resolves it.
QFont ReportFont::toQFont() const
{
    InitReportFonts();
    QFont f(family);
    // QFont does not accept a pixel size of zero or less, so such sizes are drawn at 1 px instead.
    f.setPixelSize(pixelSize > 0 ? pixelSize : 1);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void InitReportFonts()
{
    static std::once_flag once;
    // std::call_once registers the table exactly once, even when several threads render at the
    // same time; later callers wait until the first has finished.
    std::call_once(once, [] {
        struct Map {
            const char16_t *from;
            const char16_t *to;
        };
        // Liberation fonts share the metrics of the Windows core fonts; Verdana
        // and Tahoma are closest to DejaVu Sans and its condensed cut.
        static const Map maps[] = {
            {u"Arial", u"Liberation Sans"},
            {u"Helvetica", u"Liberation Sans"},
            {u"MS Sans Serif", u"Liberation Sans"},
            {u"Microsoft Sans Serif", u"Liberation Sans"},
            {u"Segoe UI", u"Liberation Sans"},
            {u"Calibri", u"Liberation Sans"},
            {u"Arial Narrow", u"Liberation Sans Narrow"},
            {u"Times New Roman", u"Liberation Serif"},
            {u"Times", u"Liberation Serif"},
            {u"MS Serif", u"Liberation Serif"},
            {u"Cambria", u"Liberation Serif"},
            {u"Courier New", u"Liberation Mono"},
            {u"Courier", u"Liberation Mono"},
            {u"Verdana", u"DejaVu Sans"},
            {u"Tahoma", u"DejaVu Sans Condensed"},
            {u"Georgia", u"DejaVu Serif"},
        };
        // Each name gets two candidates in order: its metric-matched family, then a general sans
        // family. Qt tries the second when the first is not installed.
        for (const Map &m : maps) {
            const QString from = QString::fromUtf16(m.from);
            QStringList subs;
            subs << QString::fromUtf16(m.to) << QStringLiteral("DejaVu Sans");
            QFont::insertSubstitutions(from, subs);
        }
    });
}
