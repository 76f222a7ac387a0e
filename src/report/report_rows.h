#pragma once
// A layout saved in the table REPORT: one row per control, keyed by the layout
// key (the layout name in upper case) and the control name in upper case.
// Positions and sizes are screen pixels, the same units as the layout.
// The database access lives with the callers; this is the row shape and the
// conversion both ways.

#include "report/report_layout.h"

#include <QString>

#include <optional>
#include <vector>

struct ReportRow {
    QString reportName; // REPORTNAME CHAR(60)
    QString compName;   // COMPNAME CHAR(40)
    std::optional<int> pLeft, pTop, pHeight, pWidth;
    std::optional<QString> fName;                          // FNAME CHAR(40)
    std::optional<int> fSize;                              // points
    std::optional<int> fStyle;                             // 1 bold, 2 italic, 4 underline, 8 strike-out
    std::optional<QString> transparent;                    // "T" / "F"
    std::optional<int> tMargin, lMargin, rMargin, bMargin; // page margins, pixels
    std::optional<QString> caption;                        // CHAR(200)
    std::optional<int> visible;                            // 1 / 0
    std::optional<QString> alignment;                      // "L", "C", "R"
    std::optional<QString> wordWrap;                       // "T" / "F"

    friend bool operator==(const ReportRow &, const ReportRow &) = default;
};

// REPORTNAME of a layout: its name in upper case ("RPTTICKET").
QString ReportLayoutKey(const ReportLayout &layout);

enum class ReportRowColumns {
    Layout, // REPORTNAME, COMPNAME, positions, margins, FNAME, FSIZE: what the layout editor stores
    All,    // also FSTYLE, TRANSPARENT, CAPTION, VISIBLE, ALIGNMENT, WORDWRAP
};

// One row per control of every band, in band order. Positions and sizes of 1
// or less are written as 1; FNAME/FSIZE only for text controls (FSIZE in
// points); CAPTION only for labels, truncated to the column's 200 characters.
std::vector<ReportRow> LayoutToReportRows(const ReportLayout &layout, ReportRowColumns columns = ReportRowColumns::All);

struct ApplyRowsResult {
    int applied = 0;
    QStringList unknownControls; // rows naming no control of the layout
};

// Gives each control of the layout the saved values of its row (rows of
// another REPORTNAME are ignored; NULL columns leave the built-in value; a
// left or top of 1, written for 1 or less, leaves a built-in 0 as it is).
// Margins come from the first row that has them. A control without a row
// keeps its built-in place.
ApplyRowsResult ApplyReportRows(ReportLayout &layout, const std::vector<ReportRow> &rows);

// Fonts a saved layout may give a text, in points.
inline constexpr int kMinRowFontPoints = 4;
inline constexpr int kMaxRowFontPoints = 72;
// A position of 0 is stored as 1: an element may stand a pixel further.
inline constexpr double kBandOverhangPx = 1;

// What would make the saved rows of a layout print badly, in French; empty
// when they fit. Every element the rows name must keep a size of at least one
// pixel and stay on the paper and inside its band (margins included; as far
// as its built-in place overhangs it, and a pixel more), and a text's font
// must be 4 to 72 points. Rows naming no element, or of another layout, are
// left out.
QString ReportRowsFault(const ReportLayout &builtIn, const std::vector<ReportRow> &rows);
