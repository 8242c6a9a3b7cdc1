// SPDX-License-Identifier: MIT
// The one paint order of the graph, for the screen, the clipboard and saved files alike:
// background, grid, frame, curve (stroked, or through a mask), markers, labels (with a
// document's title) and a notice; then, on the screen only, the overlay and the focus ring. Every text the user
// reads about a frame that could not be drawn is worded here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "canvas.h"
#include "colours.h"
#include "marks.h"
#include "scene.h"
#include "series_index.h"

namespace plot {

class Coverage;
class View;

// What a frame's curve and markers are drawn from (layer.h chooses): the series traced as
// paths with its dots, or a mask that the core rasterised, or neither (the frame alone).
struct CurveArt {
    const SeriesIndex* index = nullptr;  // trace the curve as paths
    const Marks* marks = nullptr;        // and its dots
    const Coverage* mask = nullptr;      // or paint through the run-time's raster of both
    double mask_scale = 1;               // the mask's device pixels per logical pixel
    // Set when the mask was drawn for an earlier layout: where it goes on this one.
    std::optional<MaskPlacement> placement;
    double scale = 1;    // device pixels per logical pixel, for the curve's reduction
    std::string notice;  // a line in the middle of the plot, when the curve is not all there
};

// "The graph could not be drawn: <why>": nothing of the picture could be drawn in full.
std::string graph_failure(std::string_view why);
// "The data could not be drawn: <why>": the frame is there, its curve is not.
std::string data_failure(std::string_view why);
// "The data could not be copied: <why>": the graph is there, the copy is not.
std::string copy_failure(std::string_view why);

// A picture of the graph that leaves the window, copied or saved: made for a page, so it
// carries the caller's title over the plot (titled_scene) and is in the light palette
// whatever the screen's theme, dark or high contrast. The screen keeps its own.
struct Document {
    Scene scene;
    double drop = 0;  // how far down the screen's scene was moved to make room for the title
    Palette colours;
};

Document document_of(const Scene& screen, std::string_view title, const MeasureText& measure_title);

// The picture of `scene` in `colours`, its curve from `art`. `measure` places the notice.
void paint_scene(Canvas& canvas, const Scene& scene, const Palette& colours, const CurveArt& art,
                 const MeasureText& measure);

// What goes over the screen's picture: the rings around the marked sample and the one
// being read, the rectangle of a zoom drag in progress, and while no point is in view, the
// arrow at the plot's edge towards the data with the line that says how to get back.
void paint_overlay(Canvas& canvas, const View& view, const Palette& colours);

// The dashed ring just inside an area of `area` that shows the graph has the keyboard.
void paint_focus(Canvas& canvas, Size area, const Palette& colours);

}  // namespace plot
