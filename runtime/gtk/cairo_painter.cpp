// SPDX-License-Identifier: MIT
// Cairo painter: strokes and fills what the plotting core laid out, and sets its labels
// with Pango. GTK's scale factor is in the cairo surface's device scale, so the graph is
// sharp at scale 2 without any work here.
#include "cairo_painter.h"

#include <gtk/gtk.h>

#include "plot/style.h"

namespace backend {
namespace {

void set_colour(cairo_t* cr, plot::Rgb c)
{
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

void stroke_segments(cairo_t* cr, const std::vector<plot::Segment>& segments, plot::Rgb colour, double width)
{
    for (const plot::Segment& s : segments) {
        cairo_move_to(cr, s.a.x, s.a.y);
        cairo_line_to(cr, s.b.x, s.b.y);
    }
    set_colour(cr, colour);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

}  // namespace

PangoLayout* create_label_layout(GtkWidget* widget)
{
    using namespace plot::style;
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, nullptr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, kFontFamily);
    pango_font_description_set_size(font, static_cast<int>(kFontSize * PANGO_SCALE));
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    return layout;
}

plot::MeasureText measure_with(PangoLayout* const* layout)
{
    return [layout](std::string_view text) {
        pango_layout_set_text(*layout, text.data(), static_cast<int>(text.size()));
        PangoRectangle logical;
        pango_layout_get_pixel_extents(*layout, nullptr, &logical);
        return plot::Size{static_cast<double>(logical.width), static_cast<double>(logical.height)};
    };
}

void paint_scene(cairo_t* cr, PangoLayout* layout, const plot::Scene& scene, const plot::Palette& colours)
{
    using namespace plot::style;
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    set_colour(cr, colours.background);
    cairo_paint(cr);

    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    stroke_segments(cr, scene.grid, colours.grid, kGridWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    stroke_segments(cr, scene.axis_lines, colours.axis, kAxisWidth);

    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const auto& curve : scene.curves) {
        cairo_move_to(cr, curve.front().x, curve.front().y);
        for (const plot::Point& p : curve) cairo_line_to(cr, p.x, p.y);
    }
    set_colour(cr, colours.curve);
    cairo_set_line_width(cr, kCurveWidth);
    cairo_stroke(cr);
    // Dot by dot: one fill of many overlapping dots costs cairo far more than many fills.
    for (const plot::Point& dot : plot::marker_dots(scene)) {
        cairo_arc(cr, dot.x, dot.y, kMarkerRadius, 0, 2 * G_PI);
        cairo_fill(cr);
    }

    set_colour(cr, colours.text);
    for (const plot::Label& label : scene.labels) {
        pango_layout_set_text(layout, label.text.data(), static_cast<int>(label.text.size()));
        cairo_move_to(cr, label.box.x, label.box.y);
        pango_cairo_show_layout(cr, layout);
    }
    cairo_restore(cr);
}

void paint_overlay(cairo_t* cr, const plot::View& view, const plot::Palette& colours)
{
    using namespace plot::style;
    cairo_save(cr);
    if (const auto ring = view.ring()) {
        set_colour(cr, colours.curve);
        cairo_arc(cr, ring->x, ring->y, kHighlightRadius, 0, 2 * G_PI);
        cairo_set_line_width(cr, kHighlightWidth);
        cairo_stroke(cr);
    }
    if (const auto band = view.rubber_band()) {
        // Half a pixel in, so that the one-pixel outline is sharp.
        cairo_rectangle(cr, band->x + 0.5, band->y + 0.5, std::max(0.0, band->width - 1), std::max(0.0, band->height - 1));
        cairo_set_source_rgba(cr, colours.curve.r, colours.curve.g, colours.curve.b, kBandFillAlpha);
        cairo_fill_preserve(cr);
        set_colour(cr, colours.curve);
        cairo_set_line_width(cr, kBandWidth);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// Our own ring rather than gtk_render_focus: themes draw that faintly (Adwaita: the text
// colour at 30 %), which leaves too little contrast to see.
void paint_focus(cairo_t* cr, plot::Size size, const plot::Palette& colours)
{
    using namespace plot::style;
    cairo_save(cr);
    const double inset = kFocusInset + kFocusWidth / 2;
    cairo_rectangle(cr, inset, inset, size.width - 2 * inset, size.height - 2 * inset);
    const double dash = kFocusDash;
    cairo_set_dash(cr, &dash, 1, 0);
    cairo_set_line_width(cr, kFocusWidth);
    set_colour(cr, colours.focus);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace backend
