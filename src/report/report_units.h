#pragma once
// Report geometry is in report pixels at 96 per inch (1 pixel = 0.2646 mm);
// paper sizes and margins are in millimetres.

#include <cmath>

inline constexpr double kReportDpi = 96.0;

inline constexpr double MmToPx(double mm)
{
    return mm * kReportDpi / 25.4;
}
inline constexpr double PxToMm(double px)
{
    return px * 25.4 / kReportDpi;
}
// Whole pixels, as a screen-pixel column of the REPORT table stores them.
inline int MmToWholePx(double mm)
{
    return static_cast<int>(std::lround(MmToPx(mm)));
}
