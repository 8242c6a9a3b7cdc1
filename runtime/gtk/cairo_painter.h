// SPDX-License-Identifier: MIT
// Draws a laid-out graph with cairo, setting text with Pango: the kept picture, and the
// ring and rubber band painted over it.
#pragma once

#include "plot/colours.h"
#include "plot/scene.h"
#include "plot/view.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _PangoLayout PangoLayout;
typedef struct _cairo cairo_t;

namespace backend {

// A Pango layout in the graph's label font, for `widget`'s screen. g_object_unref it.
PangoLayout* create_label_layout(GtkWidget* widget);

// Measures text as `*layout` sets it; the layout may be replaced while the function lives.
plot::MeasureText measure_with(PangoLayout* const* layout);

// Paints the whole of `scene` in `colours`: background, grid, frame, curve, markers and
// labels. Used for the screen and for saved and copied pictures alike. Sizes are logical
// pixels; a scale factor belongs in the cairo surface's device scale.
void paint_scene(cairo_t* cr, PangoLayout* layout, const plot::Scene& scene, const plot::Palette& colours);

// Paints what goes over the kept picture: the ring around the sample read and the
// rectangle of a zoom drag.
void paint_overlay(cairo_t* cr, const plot::View& view, const plot::Palette& colours);

// Paints the focus ring just inside an area of `size`.
void paint_focus(cairo_t* cr, plot::Size size, const plot::Palette& colours);

}  // namespace backend
