// SPDX-License-Identifier: MIT
// Cairo painter: strokes and fills what the plotting core laid out, and sets its labels
// with Pango. GTK's scale factor is in the cairo surface's device scale, so the graph is
// sharp at scale 2 without any work here.
#include "cairo_painter.h"

#include <gtk/gtk.h>

#include <cmath>

#include "plot/style.h"

namespace backend {
namespace {

void set_colour(cairo_t* cr, plot::Rgb c)
{
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// Every segment goes into one path with a single stroke, so all share the colour and width, and
// crossings are covered once. The line cap is whatever the caller set. An empty list strokes an
// empty path and draws nothing.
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

// Strokes traced polylines in batches: cairo keeps a path's every point and its stroker's
// every edge until the stroke, which for millions of segments runs out of memory.
class StrokedCurve final : public plot::CurveSink {
public:
    explicit StrokedCurve(cairo_t* cr) : cr_(cr) {}
    void begin(plot::Point at) override
    {
        // The break falls between two polylines here, so nothing has to be joined up again, unlike
        // in to().
        if (points_ >= kBatch) finish();
        cairo_move_to(cr_, at.x, at.y);
        last_ = at;
        ++points_;
    }
    void to(plot::Point at) override
    {
        // cairo_stroke clears the path and its current point, so the new batch restarts at the
        // last point; without that move a gap would show. After begin() and 4095 calls of to(),
        // points_ is 4096: the next to() strokes those, moves back to last_ and draws on from
        // there.
        if (points_ >= kBatch) {
            finish();
            cairo_move_to(cr_, last_.x, last_.y);
        }
        cairo_line_to(cr_, at.x, at.y);
        last_ = at;
        ++points_;
    }
    // Must also be called after the last point, as the destructor strokes nothing. Colour, width,
    // cap and join are read from the context at this moment.
    void finish()
    {
        cairo_stroke(cr_);
        points_ = 0;
    }

private:
    static constexpr std::size_t kBatch = 4096;
    cairo_t* cr_;
    std::size_t points_ = 0;
    plot::Point last_{0, 0};
};

// The label's box gives the top left corner of the text, which is where Pango starts a layout. The
// layout's previous text is replaced.
void show_label(cairo_t* cr, PangoLayout* layout, const plot::Label& label)
{
    pango_layout_set_text(layout, label.text.data(), static_cast<int>(label.text.size()));
    cairo_move_to(cr, label.box.x, label.box.y);
    pango_cairo_show_layout(cr, layout);
}

}  // namespace

PangoLayout* create_label_layout(GtkWidget* widget)
{
    using namespace plot::style;
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, nullptr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, kFontFamily);
    // Pango counts font sizes in 1/PANGO_SCALE of a point: a size of 9.5 becomes 9728.
    pango_font_description_set_size(font, static_cast<int>(kFontSize * PANGO_SCALE));
    pango_layout_set_font_description(layout, font);
    // The layout took its own copy of the description.
    pango_font_description_free(font);
    return layout;
}

std::string font_key(PangoLayout* layout)
{
    PangoContext* context = pango_layout_get_context(layout);
    char* font = pango_font_description_to_string(pango_context_get_font_description(context));
    std::string key = font;
    g_free(font);
    key += '|' + std::to_string(pango_cairo_context_get_resolution(context));
    if (const cairo_font_options_t* options = pango_cairo_context_get_font_options(context))
        key += '|' + std::to_string(cairo_font_options_hash(options));
    // This replaces the layout's text, so callers must set theirs again before drawing. The
    // extents below are in Pango units, finer than pixels, so small differences in width still
    // change the key.
    pango_layout_set_text(layout, "0123456789-.x", -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    key += '|' + std::to_string(logical.width) + 'x' + std::to_string(logical.height);
    return key;
}

plot::MeasureText measure_with(PangoLayout* const* layout)
{
    // The lambda holds the address of the caller's pointer and reads it on each call, so that
    // pointer variable must outlive the function.
    return [layout](std::string_view text) {
        pango_layout_set_text(*layout, text.data(), static_cast<int>(text.size()));
        PangoRectangle logical;
        pango_layout_get_pixel_extents(*layout, nullptr, &logical);
        return plot::Size{static_cast<double>(logical.width), static_cast<double>(logical.height)};
    };
}

void paint_scene(cairo_t* cr, PangoLayout* layout, const plot::Scene& scene, const plot::Palette& colours,
                 const CurveArt& art)
{
    using namespace plot::style;
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    set_colour(cr, colours.background);
    cairo_paint(cr);

    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    stroke_segments(cr, scene.grid, colours.grid, kGridWidth);
    // Square caps run half a line width past each end, which closes the corners where axis lines
    // meet.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    stroke_segments(cr, scene.axis_lines, colours.axis, kAxisWidth);

    set_colour(cr, colours.curve);
    if (art.mask != nullptr) {
        // The surface reads the mask's own bytes without a copy, so they must stay alive until it
        // is destroyed below.
        cairo_surface_t* mask = cairo_image_surface_create_for_data(
            const_cast<unsigned char*>(art.mask->data()), CAIRO_FORMAT_A8, art.mask->width(), art.mask->height(),
            art.mask->stride());
        // At mask_scale 2, a mask 1600 pixels wide covers 800 logical ones.
        cairo_surface_set_device_scale(mask, art.mask_scale, art.mask_scale);
        if (!art.mask_maps) {
            cairo_mask_surface(cr, mask, 0, 0);
        } else {
            const auto x = plot::restretch(art.mask_maps->first, scene.x_map);
            const auto y = plot::restretch(art.mask_maps->second, scene.y_map);
            // Each result is a factor and a shift: with 2 and -100, old position 150 lands at 200.
            // If either axis has none, the curve is left out of this picture.
            if (x && y) {
                cairo_save(cr);
                // Clipped before the transform, so the rectangle is in the new layout's
                // coordinates. The inner save and restore keep both away from the labels.
                cairo_rectangle(cr, scene.plot.x, scene.plot.y, scene.plot.width, scene.plot.height);
                cairo_clip(cr);
                cairo_matrix_t m;
                cairo_matrix_init(&m, x->first, 0, 0, y->first, x->second, y->second);
                cairo_transform(cr, &m);
                cairo_mask_surface(cr, mask, 0, 0);
                cairo_restore(cr);
            }
        }
        cairo_surface_destroy(mask);
    } else if (art.index != nullptr) {
        // Round caps also hide the seams where StrokedCurve ends one batch and starts the next.
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_width(cr, kCurveWidth);
        StrokedCurve curve(cr);
        plot::trace_curve(*art.index, scene, art.scale, plot::Reduction::per_column, curve);
        // Strokes the last, partly filled batch, and leaves no path for the dots to connect to.
        curve.finish();
        // Dot by dot: one fill of many overlapping dots costs cairo far more than many fills.
        if (art.marks != nullptr) {
            for (const plot::Point& dot : art.marks->dots()) {
                cairo_arc(cr, dot.x, dot.y, kMarkerRadius, 0, 2 * G_PI);
                cairo_fill(cr);
            }
        }
    }

    set_colour(cr, colours.text);
    for (const plot::Label& label : scene.labels) show_label(cr, layout, label);
    // Measured with the layout that then draws it, so the centred place fits the text.
    if (!art.notice.empty()) show_label(cr, layout, plot::plot_notice(scene, art.notice, measure_with(&layout)));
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
    // A band at x 10, 5 wide, gives an outline from 10.5 to 14.5, whose one-pixel stroke covers 10
    // to 15. Bands under a pixel are held at size 0 rather than turning negative.
    if (const auto band = view.rubber_band()) {
        // Half a pixel in, so that the one-pixel outline is sharp.
        cairo_rectangle(cr, band->x + 0.5, band->y + 0.5, std::max(0.0, band->width - 1), std::max(0.0, band->height - 1));
        cairo_set_source_rgba(cr, colours.curve.r, colours.curve.g, colours.curve.b, kBandFillAlpha);
        // Keeps the path for the outline; a plain fill would clear it.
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
    // A stroke is centred on its path: with an inset of 3 and a width of 2, the path lies at 4 and
    // the ring covers 3 to 5.
    const double inset = kFocusInset + kFocusWidth / 2;
    cairo_rectangle(cr, inset, inset, size.width - 2 * inset, size.height - 2 * inset);
    const double dash = kFocusDash;
    // One value serves for both dashes and gaps.
    cairo_set_dash(cr, &dash, 1, 0);
    cairo_set_line_width(cr, kFocusWidth);
    set_colour(cr, colours.focus);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace backend
