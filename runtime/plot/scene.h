// SPDX-License-Identifier: MIT
// The whole picture of one frame, laid out in logical pixels with the origin at the top
// left: every decision about ranges, ticks, labels and placement is made here, with text
// measured by the back end; paint.h draws it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry.h"
#include "mapping.h"
#include "series.h"
#include "ticks.h"

namespace plot {

// The two faces text is set in: the labels' (style::kFontSize), and the title over a
// picture made for a document (style::kTitleFontSize, bold).
enum class Face { label, title };

// Text whose logical box (as measured in its face) has its top left corner at `box.x, box.y`.
struct Label {
    std::string text;
    Rect box;
    Face face = Face::label;
};

// Logical size of a line of text in one face, as the toolkit lays it out.
using MeasureText = std::function<Size(std::string_view text)>;

struct Scene {
    Size area;                          // everything drawn lies inside 0,0 .. area
    Rect plot;                          // the data area, style::kPlotInset inside the frame
    Rect frame;                         // the frame drawn around it
    Mapping x_map, y_map;
    Ticks x_ticks, y_ticks;
    AxisText x_text, y_text;            // every tick's label and each axis's offset, as written
    std::vector<Segment> grid;          // light lines at the ticks, inside the frame
    bool grid_shown = true;             // the user may turn the grid off; its lines stay laid out
    std::vector<Segment> axis_lines;    // frame and tick marks
    // The tick labels, each axis's offset and the axis names that fit: a label that would
    // leave the area or come within style::kLabelClearance of another is left out, and
    // with an axis's offset go its tick labels, which cannot be read without it.
    std::vector<Label> labels;

    Ranges shown() const { return {{x_map.data_lo, x_map.data_hi}, {y_map.data_lo, y_map.data_hi}}; }
};

// Lays out the frame for data of ranges `data` (those of the plottable points) in a drawing
// area of `area` logical pixels: axes, ticks, grid and labels. The curve and its markers
// are traced into it afterwards (curve.h, marks.h): a point is plottable when both of its
// coordinates are finite; the others are left out of the ranges and the curve, which is
// broken where they stand. A lone plottable sample between two others is no line: its
// marker alone shows it, on every painter.
//
// With no `shown` ranges the axes cover `data` and run out to the ticks around it (the
// full view); with them, the axes show exactly those ranges, with the ticks that fall
// inside, and the curve is clipped to them.
Scene build_scene(Ranges data, Size area, const MeasureText& measure, const std::optional<Ranges>& shown = std::nullopt);

// The same for `series`, whose ranges are found on the way.
Scene build_scene(const Series& series, Size area, const MeasureText& measure,
                  const std::optional<Ranges>& shown = std::nullopt);

// The smallest drawing area whose plot still shows a few ticks with their labels.
Size minimum_area(const MeasureText& measure);

// The scene of a picture made for a document: `screen`'s, as wide, moved down under a line
// that holds `title` (measured by `measure_title` in the title face). The title is centred
// over the plot, as matplotlib and gnuplot centre theirs, kept inside the margins, and cut
// short with an ellipsis where the picture is narrower; a title of which not one character
// fits, or an empty one, is left out with its line. It is the first of the labels, and
// the rest of the scene keeps its layout, style::kHeadingGap below it.
Scene titled_scene(const Scene& screen, std::string_view title, const MeasureText& measure_title);

// The longest start of `text` that ends where a character ends, with an ellipsis after it,
// whose width is at most `room`; nothing when not even one character fits.
std::optional<std::string> elided(std::string_view text, double room, const MeasureText& measure);

// A line of text in the middle of the plot, for a frame that could not be drawn in full.
Label plot_notice(const Scene& scene, std::string text, const MeasureText& measure);

}  // namespace plot
