// SPDX-License-Identifier: MIT
// The look of the graph, in one place. Lengths are in logical pixels (device pixels at
// scale 1); colours are sRGB components from 0 to 1.
#pragma once

namespace plot {

struct Rgb {
    double r, g, b;
    bool operator==(const Rgb&) const = default;
};

namespace style {

inline constexpr int kWindowWidth = 640;           // initial size of the pop-up
inline constexpr int kWindowHeight = 480;
inline constexpr double kMargin = 14;              // blank border around everything
inline constexpr double kTickLength = 5;           // tick marks, pointing out of the plot
inline constexpr double kLabelGap = 4;             // between a tick mark and its label
inline constexpr double kTitleGap = 8;             // between tick labels and axis name
inline constexpr double kMinLabelSpacing = 16;     // free space between neighbouring x labels
inline constexpr double kMinLabelSpacingY = 8;     // and between neighbouring y labels
inline constexpr double kLabelClearance = 4;       // the least space between any two labels drawn
inline constexpr double kMinTickSpacingX = 60;     // fewest pixels between x ticks
inline constexpr double kMinTickSpacingY = 40;     // fewest pixels between y ticks
inline constexpr int kMostTickIntervals = 10;      // however long the axis: a maximised window too
inline constexpr double kPlotInset = 5;            // between the data's edge and the frame: markers
                                                   // at the edge of the view are drawn whole
inline constexpr double kAxisWidth = 1;            // plot frame and tick marks
inline constexpr double kGridWidth = 1;
inline constexpr double kCurveWidth = 1.5;
inline constexpr double kMarkerRadius = 2.5;       // filled dot on each sample
inline constexpr double kHighlightRadius = 6;      // ring around the sample being read
inline constexpr double kHighlightWidth = 2;
inline constexpr double kMarkRingRadius = 9;       // ring around the marked sample, outside the other
inline constexpr double kMarkRingWidth = 1.5;
inline constexpr double kBandWidth = 1;           // outline of a zoom drag's rectangle
inline constexpr double kBandFillAlpha = 0.12;     // its fill: the curve's colour, faint
inline constexpr double kAwayLength = 28;          // the arrow at the plot's edge when no point is in view
inline constexpr double kAwayHead = 9;             // its head's strokes
inline constexpr double kAwayWidth = 2;
inline constexpr double kAwayInset = 4;            // between its tip and the plot's edge
inline constexpr double kPickSlack = 8;            // the pointer this far outside the plot still picks
inline constexpr double kFontSize = 10;            // points, for labels and axis names
inline constexpr double kTitleFontSize = 12;       // points, bold: the title over a copied or saved picture
inline constexpr double kHeadingGap = 8;           // between that title and the graph under it
inline constexpr const char* kFontFamily = "Sans"; // the toolkit's own sans-serif face
// Windows: the first of these that is installed; failing all, GDI+'s generic sans-serif,
// then the first of kWindowsLastFontFamilies, then any face the system has at all.
inline constexpr const char* kWindowsFontFamilies[] = {
    "Segoe UI",  // Windows Vista and later
    "Tahoma",    // Windows XP; wine's own stand-in for the dialog font
};
// A bare wine prefix has none of the above, nor a generic sans-serif: it sees the host's
// fonts, in no set order, symbol and math faces among them.
inline constexpr const char* kWindowsLastFontFamilies[] = {
    "Arial",            // metric twin of the usual Windows faces
    "Liberation Sans",  // Arial's free counterpart, on most Linux hosts
    "DejaVu Sans",      // fontconfig's own default sans-serif
};

// The graph's own light colours; colours.h makes the desktop's colours into a palette
// like these, and falls back on them when a theme's cannot be read.
inline constexpr Rgb kBackground{1.0, 1.0, 1.0};
inline constexpr Rgb kAxis{0.15, 0.15, 0.15};      // frame, tick marks
inline constexpr Rgb kGrid{0.88, 0.88, 0.88};      // light, behind the data
inline constexpr Rgb kText{0.0, 0.0, 0.0};
inline constexpr Rgb kCurve{0.0, 0.36, 0.85};      // strong blue: stands out from black and gray
inline constexpr Rgb kCurveOnDark{0.45, 0.7, 1.0}; // light blue, for dark backgrounds
inline constexpr double kFocusWidth = 1;           // the dashed ring round the focused graph
inline constexpr double kFocusDash = 2;            // its dashes and gaps
inline constexpr double kFocusInset = 1;           // between the graph's edge and the ring

}  // namespace style
}  // namespace plot
