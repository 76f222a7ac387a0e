#pragma once
// Fonts of report controls. Sizes are character heights in report pixels,
// as the layouts give them; the REPORT table stores points instead.

#include <QFont>
#include <QString>

struct ReportFont {
    QString family; // empty: the report's base font
    int pixelSize = 13;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    static ReportFont pixels(const QString &family, int px, bool bold = false, bool italic = false,
                             bool underline = false);
    static ReportFont points(const QString &family, int pt, bool bold = false, bool italic = false,
                             bool underline = false);

    int pointSize() const;
    void setPointSize(int pt);

    // Style bits as the REPORT table keeps them: 1 bold, 2 italic, 4 underline, 8 strike-out.
    int styleBits() const;
    void setStyleBits(int bits);

    // The font to draw with: pixel sized, unhinted and unkerned so that a text
    // measures the same on the screen, in a PDF and on a printer.
    QFont toQFont() const;

    friend bool operator==(const ReportFont &, const ReportFont &) = default;
};

// Points <-> pixels at 96 per inch, rounded half away from zero both ways so
// that 11 px -> 8 pt -> 11 px.
int PointsToPixels(int pt);
int PixelsToPoints(int px);

// Maps the Windows fonts the layouts name (Arial, Times New Roman, Courier New,
// MS Sans Serif, Tahoma, Verdana...) to installed metric-compatible families.
// Idempotent; every report entry point calls it.
void InitReportFonts();
