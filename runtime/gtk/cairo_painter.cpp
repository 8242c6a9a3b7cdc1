// Cairo painter: measures labels with a Pango layout, asks the plotting core for the
// scene, and strokes it. Sizes are logical pixels; GTK's scale factor is already in the
// cairo context's device scale, so the graph is sharp at scale 2 without any work here.
#include "cairo_painter.h"

#include <gtk/gtk.h>

#include "plot/readout.h"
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

plot::Scene paint_graph(GtkWidget* widget, cairo_t* cr, const plot::Series& series,
                        std::optional<std::size_t> highlight, const plot::Palette& colours)
{
    using namespace plot::style;
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, nullptr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, kFontFamily);
    pango_font_description_set_size(font, static_cast<int>(kFontSize * PANGO_SCALE));
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);

    const auto measure = [layout](std::string_view text) {
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        return plot::Size{static_cast<double>(logical.width), static_cast<double>(logical.height)};
    };
    const plot::Size area{static_cast<double>(gtk_widget_get_allocated_width(widget)),
                          static_cast<double>(gtk_widget_get_allocated_height(widget))};
    const plot::Scene scene = plot::build_scene(series, area, measure);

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
    if (const auto m = highlight ? plot::marker_of_sample(scene, *highlight) : std::nullopt) {
        cairo_arc(cr, scene.markers[*m].at.x, scene.markers[*m].at.y, kHighlightRadius, 0, 2 * G_PI);
        cairo_set_line_width(cr, kHighlightWidth);
        cairo_stroke(cr);
    }

    set_colour(cr, colours.text);
    for (const plot::Label& label : scene.labels) {
        pango_layout_set_text(layout, label.text.data(), static_cast<int>(label.text.size()));
        cairo_move_to(cr, label.box.x, label.box.y);
        pango_cairo_show_layout(cr, layout);
    }
    g_object_unref(layout);

    // Our own ring rather than gtk_render_focus: themes draw that faintly (Adwaita: the text
    // colour at 30 %), which leaves too little contrast to see.
    if (gtk_widget_has_visible_focus(widget)) {
        const double inset = kFocusInset + kFocusWidth / 2;
        cairo_rectangle(cr, inset, inset, area.width - 2 * inset, area.height - 2 * inset);
        const double dash = kFocusDash;
        cairo_set_dash(cr, &dash, 1, 0);
        cairo_set_line_width(cr, kFocusWidth);
        set_colour(cr, colours.focus);
        cairo_stroke(cr);
    }
    return scene;
}

}  // namespace backend
