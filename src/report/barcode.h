#pragma once
// Barcodes through zint: EAN-13 and GS1-128 (EAN-128, code set C). The bars
// come back as rectangles so that every output (screen, PDF, printer) draws
// them sharp at its own resolution.

#include "report/report_layout.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

struct BarcodeText {
    QString text;
    QPointF baseline; // left end of the baseline
    double pixelSize = 0;
};

struct BarcodeGraphic {
    bool ok = false;
    QString error;   // French, with zint's reason; empty when ok
    QString encoded; // what the bars carry: the 13 digits with the check digit, or the GS1-128 digits
    int modules = 0; // symbol width in modules
    // In module units (one unit = one module wide), origin at the symbol's top-left.
    double width = 0, height = 0;
    std::vector<QRectF> bars;
    struct Text {
        QString text;
        double x = 0, y = 0; // anchor and baseline
        double size = 0;     // font size
        int halign = 0;      // 0 centre, 1 left, 2 right
    };
    std::vector<Text> texts;
};

// EAN-13: digits only; fewer than 12 are completed with leading zeros, 12 get
// their check digit, 13 must carry the right one. GS1-128: digits only, at
// least 3 (the symbol starts with FNC1 and runs in code set C). Empty data
// gives no symbol and no error. Never throws.
BarcodeGraphic EncodeBarcode(BarcodeType type, const QString &data, bool showText);

// Places a symbol in `rect` (report pixels): `moduleWidth` pixels per module
// from the left edge, or the whole width when 0; the height filled, the
// digits under the bars when the symbol has them.
// Font of the digits under the bars.
QFont BarcodeTextFont(int pixelSize);

void PlaceBarcode(const BarcodeGraphic &g, const QRectF &rect, double moduleWidth, std::vector<QRectF> *bars,
                  std::vector<BarcodeText> *texts);
