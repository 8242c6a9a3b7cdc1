// Draws a laid-out graph with cairo, measuring text with Pango.
#pragma once

#include <cstddef>
#include <optional>

#include "plot/colours.h"
#include "plot/scene.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _cairo cairo_t;

namespace backend {

// Paints `series` over the whole allocation of `widget` in `colours`, with a ring around
// the marker of sample `highlight` if it has one and a focus ring when the keyboard is
// on it, and returns the scene it drew.
plot::Scene paint_graph(GtkWidget* widget, cairo_t* cr, const plot::Series& series,
                        std::optional<std::size_t> highlight, const plot::Palette& colours);

}  // namespace backend
