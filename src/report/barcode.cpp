/*
 * Turns digits into an EAN-13 or GS1-128 symbol through zint and returns its bars and texts in
 * module units. EncodeBarcode validates the code, prepares zint's input, encodes to vector output
 * and converts every rectangle and string. PlaceBarcode scales that result into a pixel rectangle,
 * stretching the bars to fill the height above a text band, and BarcodeTextFont gives the font
 * both the band size and the drawing use.
 */
#include "report/barcode.h"

#include <zint.h>

#include <QByteArray>
#include <QFontMetricsF>

#include <algorithm>
#include <memory>

namespace {

// zint's vector output draws one module as this many units.
constexpr double kUnitsPerModule = 2.0;

// An empty string counts as not all digits.
bool allDigits(const QString &s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Lets unique_ptr free the zint symbol on every return, including each fail().
struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

} // namespace

BarcodeGraphic EncodeBarcode(BarcodeType type, const QString &data, bool showText)
{
    BarcodeGraphic g;
    const QString code = data.trimmed();
    if (code.isEmpty())
        return g;
    const QString kindName = type == BarcodeType::Ean13 ? QStringLiteral("EAN-13") : QStringLiteral("GS1-128");
    // Writes the type, trimmed code and reason into g.error and returns g with ok still false.
    auto fail = [&](const QString &why) {
        g.error = QStringLiteral("Code à barres %1 impossible pour « %2 » : %3").arg(kindName, code, why);
        return g;
    };
    if (!allDigits(code))
        return fail(QStringLiteral("le code doit être numérique."));

    std::unique_ptr<zint_symbol, SymbolDeleter> sym(ZBarcode_Create());
    if (!sym)
        return fail(QStringLiteral("mémoire insuffisante."));
    QByteArray input;
    QString plainText; // what prints under the bars, when zint's own text is not wanted
    if (type == BarcodeType::Ean13) {
        // For example, "12345" goes to zint as 000000012345, twelve digits to which zint adds the
        // check digit; 12 or 13 digits pass unchanged.
        if (code.size() > 13)
            return fail(QStringLiteral("13 chiffres au plus."));
        // zint reads fewer than 9 digits as EAN-8 or an add-on; a ticket
        // number must stay an EAN-13.
        input = code.rightJustified(code.size() < 12 ? 12 : code.size(), u'0').toLatin1();
        sym->symbology = BARCODE_EANX;
        sym->input_mode = DATA_MODE;
        // Without text, the quiet zones are dropped as well.
        if (!showText)
            sym->output_options |= BARCODE_NO_QUIET_ZONES;
    } else {
        if (code.size() < 3)
            return fail(QStringLiteral("3 chiffres au moins."));
        // FNC1 then the digits: the first two act as the application identifier.
        input = (u'[' + code.left(2) + u']' + code.mid(2)).toLatin1();
        // For example, 0112345 becomes [01]12345, so at least three digits give an identifier and
        // some data.
        sym->symbology = BARCODE_GS1_128;
        // GS1NOCHECK_MODE keeps zint from validating the identifier and its data.
        sym->input_mode = GS1_MODE | GS1NOCHECK_MODE;
        sym->output_options |= BARCODE_NO_QUIET_ZONES;
        // plainText makes the printed text the plain digits instead of zint's own human-readable
        // text.
        plainText = code;
    }
    sym->show_hrt = showText ? 1 : 0;

    int rc = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char *>(input.constData()),
                             static_cast<int>(input.size()));
    // zint codes below ZINT_ERROR are warnings, and encoding goes on.
    if (rc >= ZINT_ERROR)
        return fail(QString::fromUtf8(sym->errtxt));
    // Vector output at rotation 0 gives rectangles and strings in zint units, which are divided by
    // kUnitsPerModule below.
    rc = ZBarcode_Buffer_Vector(sym.get(), 0);
    if (rc >= ZINT_ERROR || !sym->vector)
        return fail(QString::fromUtf8(sym->errtxt));

    g.ok = true;
    g.modules = sym->width;
    // For EAN-13, zint's text carries the digits with their check digit; GS1-128 keeps the trimmed
    // code.
    g.encoded = type == BarcodeType::Ean13 ? QString::fromLatin1(reinterpret_cast<const char *>(sym->text)) : code;
    const zint_vector *v = sym->vector;
    g.width = v->width / kUnitsPerModule;
    g.height = v->height / kUnitsPerModule;
    for (const zint_vector_rect *r = v->rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7) // a coloured or white box, not a bar
            continue;
        g.bars.emplace_back(r->x / kUnitsPerModule, r->y / kUnitsPerModule, r->width / kUnitsPerModule,
                            r->height / kUnitsPerModule);
    }
    for (const zint_vector_string *s = v->strings; s; s = s->next) {
        BarcodeGraphic::Text t;
        t.text =
            plainText.isEmpty() ? QString::fromUtf8(reinterpret_cast<const char *>(s->text), s->length) : plainText;
        t.x = s->x / kUnitsPerModule;
        t.y = s->y / kUnitsPerModule;
        t.size = s->fsize / kUnitsPerModule;
        t.halign = s->halign;
        g.texts.push_back(t);
    }
    return g;
}

void PlaceBarcode(const BarcodeGraphic &g, const QRectF &rect, double moduleWidth, std::vector<QRectF> *bars,
                  std::vector<BarcodeText> *texts)
{
    if (!g.ok || g.width <= 0 || g.height <= 0)
        return;
    // sx is pixels per module, either given or the rect width over the symbol width; a symbol 100
    // modules wide in 200 pixels gives 2.
    const double sx = moduleWidth > 0 ? moduleWidth : rect.width() / g.width;
    // The lowest bar edge is the height the bars are stretched to.
    double barsBottom = 0;
    for (const QRectF &b : g.bars)
        barsBottom = std::max(barsBottom, b.bottom());
    double textSize = 0;
    for (const auto &t : g.texts)
        textSize = std::max(textSize, t.size);
    // Digits keep the symbol's proportions but never take more than a third of the height.
    const int textPx = g.texts.empty() ? 0 : std::max(1, qRound(std::min(textSize * sx, rect.height() / 3.0)));
    // The band is 10% taller than the text; with textPx 10, the bars get rect.height() minus 11.
    const double textBand = textPx * 1.1;
    // sy scales the bars apart from sx so that they fill the height above the band.
    const double sy = barsBottom > 0 ? (rect.height() - textBand) / barsBottom : 0.0;
    for (const QRectF &b : g.bars)
        bars->emplace_back(rect.left() + b.left() * sx, rect.top() + b.top() * sy, b.width() * sx, b.height() * sy);
    // Bars are always appended, but texts only when a list is given and the symbol has any.
    if (!texts || g.texts.empty())
        return;
    const QFontMetricsF fm(BarcodeTextFont(textPx));
    for (const auto &t : g.texts) {
        const double w = fm.horizontalAdvance(t.text);
        const double anchor = rect.left() + t.x * sx;
        // halign 1 anchors the left edge, 2 the right edge, and anything else the centre.
        const double x = t.halign == 1 ? anchor : t.halign == 2 ? anchor - w : anchor - w / 2;
        // The baseline sits one descent above the bottom so that descenders stay inside the rect;
        // zint's y is not used.
        texts->push_back({t.text, QPointF(x, rect.bottom() - fm.descent()), static_cast<double>(textPx)});
    }
}

QFont BarcodeTextFont(int pixelSize)
{
    // The same font sizes the band in PlaceBarcode and draws the digits.
    return ReportFont::pixels(QStringLiteral("Arial"), pixelSize).toQFont();
}
