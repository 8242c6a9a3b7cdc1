// Draws a laid-out graph with cairo, measuring text with Pango.
#pragma once

#include "plot/series.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _cairo cairo_t;

namespace backend {

// Paints `series` over the whole allocation of `widget`.
void paint_graph(GtkWidget* widget, cairo_t* cr, const plot::Series& series);

}  // namespace backend
