// SPDX-License-Identifier: MIT
// Draws a laid-out graph with cairo, setting text with Pango: the kept picture, and the
// ring and rubber band painted over it.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "plot/colours.h"
#include "plot/coverage.h"
#include "plot/curve.h"
#include "plot/marks.h"
#include "plot/scene.h"
#include "plot/view.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _PangoLayout PangoLayout;
typedef struct _cairo cairo_t;

namespace backend {

// A Pango layout in the graph's label font, for `widget`'s screen. g_object_unref it.
PangoLayout* create_label_layout(GtkWidget* widget);

// What decides how `layout`'s text looks on its screen: its context's font, resolution and
// font options, and the width of digits as set. Equal keys measure and draw text alike.
std::string font_key(PangoLayout* layout);

// Measures text as `*layout` sets it; the layout may be replaced while the function lives.
plot::MeasureText measure_with(PangoLayout* const* layout);

// What a scene's curve and markers are drawn from.
struct CurveArt {
    const plot::SeriesIndex* index = nullptr;  // the series, for tracing its curve as paths
    const plot::Marks* marks = nullptr;        // its dots, with the paths
    const plot::Coverage* mask = nullptr;      // or the run-time's raster of both, at `mask_scale`
    int mask_scale = 1;
    // Set when the mask was drawn for an earlier layout, laid out with these maps: it is
    // shown moved and stretched onto this one, inside the plot, until its own is drawn.
    std::optional<std::pair<plot::Mapping, plot::Mapping>> mask_maps;
    double scale = 1;    // device pixels per logical pixel, for the curve's reduction
    std::string notice;  // a line in the middle of the plot, when the curve is not all there
};

// Paints the whole of `scene` in `colours`: background, grid, frame, curve, markers and
// labels. Used for the screen and for saved and copied pictures alike. Sizes are logical
// pixels; a scale factor belongs in the cairo surface's device scale. A long curve is
// stroked a few thousand points at a time, so that cairo never holds all of it.
void paint_scene(cairo_t* cr, PangoLayout* layout, const plot::Scene& scene, const plot::Palette& colours,
                 const CurveArt& art);

// Paints what goes over the kept picture: the ring around the sample read and the
// rectangle of a zoom drag.
void paint_overlay(cairo_t* cr, const plot::View& view, const plot::Palette& colours);

// Paints the focus ring just inside an area of `size`.
void paint_focus(cairo_t* cr, plot::Size size, const plot::Palette& colours);

}  // namespace backend
