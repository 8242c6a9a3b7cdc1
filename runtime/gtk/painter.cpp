// SPDX-License-Identifier: MIT
// The cairo canvas; see painter.h.
#include "painter.h"

#include <gtk/gtk.h>

#include <cmath>

#include "plot/coverage.h"
#include "plot/style.h"

namespace backend {
namespace {

// The colour stays the context's source until the next call, and fills, strokes, masks and text
// all draw with it.
void set_colour(cairo_t* cr, plot::Rgb c)
{
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// A copy of `layout`, in the label font, set in the title face: the same family, larger
// and bold. g_object_unref it.
PangoLayout* title_layout(PangoLayout* layout)
{
    PangoLayout* title = pango_layout_copy(layout);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, plot::style::kFontFamily);
    // Pango counts sizes in 1/PANGO_SCALE of a point: with a scale of 1024, size 12 becomes 12288.
    pango_font_description_set_size(font, static_cast<int>(plot::style::kTitleFontSize * PANGO_SCALE));
    pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(title, font);
    pango_font_description_free(font);
    return title;
}

plot::Size pixel_size(PangoLayout* layout, std::string_view text)
{
    // The view need not end in a NUL, so its length goes along. Measuring replaces the layout's
    // text, which is why text() sets its own before drawing.
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    return plot::Size{static_cast<double>(logical.width), static_cast<double>(logical.height)};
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

std::string font_key(PangoLayout* layout)
{
    PangoContext* context = pango_layout_get_context(layout);
    char* font = pango_font_description_to_string(pango_context_get_font_description(context));
    std::string key = font;
    g_free(font);
    // A change of resolution or font options alters the text without altering the font's name, so
    // both go into the key.
    key += '|' + std::to_string(pango_cairo_context_get_resolution(context));
    if (const cairo_font_options_t* options = pango_cairo_context_get_font_options(context))
        key += '|' + std::to_string(cairo_font_options_hash(options));
    // This sample stays behind as the layout's text. Its extents are taken in Pango units, not
    // pixels, so that a difference of less than a pixel still gives another key.
    pango_layout_set_text(layout, "0123456789-.x", -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    key += '|' + std::to_string(logical.width) + 'x' + std::to_string(logical.height);
    return key;
}

plot::MeasureText measure_with(PangoLayout* const* layout)
{
    // The caller's pointer is read again at each call, so a replaced layout is picked up; the
    // pointer variable itself must outlive the function.
    return [layout](std::string_view text) { return pixel_size(*layout, text); };
}

plot::MeasureText measure_title_with(PangoLayout* const* layout)
{
    return [layout](std::string_view text) {
        // A fresh copy each time follows a replaced layout and leaves the label layout's own text
        // alone.
        PangoLayout* title = title_layout(*layout);
        const plot::Size size = pixel_size(title, text);
        g_object_unref(title);
        return size;
    };
}

// Both pointers are borrowed without a reference, so the context and the layout must outlive the
// canvas.
CairoCanvas::CairoCanvas(cairo_t* cr, PangoLayout* layout) : cr_(cr), layout_(layout)
{
    cairo_save(cr_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
}

CairoCanvas::~CairoCanvas()
{
    cairo_restore(cr_);
}

void CairoCanvas::clear(plot::Rgb colour)
{
    set_colour(cr_, colour);
    cairo_paint(cr_);
}

void CairoCanvas::lines(std::span<const plot::Segment> segments, plot::Rgb colour, double width, plot::LineCap cap)
{
    cairo_set_line_cap(cr_, cap == plot::LineCap::butt ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_SQUARE);
    for (const plot::Segment& s : segments) {
        cairo_move_to(cr_, s.a.x, s.a.y);
        cairo_line_to(cr_, s.b.x, s.b.y);
    }
    set_colour(cr_, colour);
    cairo_set_line_width(cr_, width);
    cairo_stroke(cr_);
}

void CairoCanvas::begin_curve(plot::Rgb colour, double width)
{
    // Every batch of the curve is stroked with this state, so no other drawing may come between
    // here and end_curve().
    set_colour(cr_, colour);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr_, width);
    points_ = 0;
}

void CairoCanvas::move_to(plot::Point at)
{
    if (points_ >= kBatch) stroke_batch();
    cairo_move_to(cr_, at.x, at.y);
    last_ = at;
    ++points_;
}

// A batch goes on from the last point of the one before, so that the line is unbroken.
void CairoCanvas::line_to(plot::Point at)
{
    // One move and 4095 lines fill a batch of 4096. The next line strokes them, goes back to the
    // 4096th point and draws on from there.
    if (points_ >= kBatch) {
        stroke_batch();
        cairo_move_to(cr_, last_.x, last_.y);
    }
    cairo_line_to(cr_, at.x, at.y);
    last_ = at;
    ++points_;
}

void CairoCanvas::end_curve()
{
    stroke_batch();
}

void CairoCanvas::stroke_batch()
{
    // Stroking clears the path and its current point, so line_to() has to move back to the last
    // point.
    cairo_stroke(cr_);
    points_ = 0;
}

// Dot by dot: one fill of many overlapping dots costs cairo far more than many fills.
void CairoCanvas::discs(std::span<const plot::Point> centres, double radius, plot::Rgb colour)
{
    set_colour(cr_, colour);
    for (const plot::Point& dot : centres) {
        cairo_arc(cr_, dot.x, dot.y, radius, 0, 2 * G_PI);
        cairo_fill(cr_);
    }
}

void CairoCanvas::mask(const plot::Coverage& mask, double scale, plot::Rgb colour, const plot::MaskPlacement* placement)
{
    set_colour(cr_, colour);
    // The surface uses the mask's own bytes, one of coverage per pixel, so the mask must live
    // until the surface is destroyed below.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(mask.data()), CAIRO_FORMAT_A8, mask.width(), mask.height(), mask.stride());
    // At scale 2, a mask 200 pixels wide covers 100 logical pixels.
    cairo_surface_set_device_scale(surface, scale, scale);
    if (placement == nullptr) {
        cairo_mask_surface(cr_, surface, 0, 0);
    } else {
        cairo_save(cr_);
        const plot::Rect& clip = placement->clip;
        // Clipped before the transform, so the rectangle is in the canvas's coordinates, not the
        // mask's.
        cairo_rectangle(cr_, clip.x, clip.y, clip.width, clip.height);
        cairo_clip(cr_);
        cairo_matrix_t m;
        // A mask position x lands at x * x_scale + x_offset: with scale 2 and offset -30, 50 goes
        // to 70.
        cairo_matrix_init(&m, placement->x_scale, 0, 0, placement->y_scale, placement->x_offset, placement->y_offset);
        cairo_transform(cr_, &m);
        cairo_mask_surface(cr_, surface, 0, 0);
        cairo_restore(cr_);
    }
    cairo_surface_destroy(surface);
}

void CairoCanvas::text(const plot::Label& label, plot::Rgb colour)
{
    set_colour(cr_, colour);
    PangoLayout* layout = label.face == plot::Face::title ? title_layout(layout_) : layout_;
    pango_layout_set_text(layout, label.text.data(), static_cast<int>(label.text.size()));
    // Pango puts the layout's top left corner, not its baseline, at this point.
    cairo_move_to(cr_, label.box.x, label.box.y);
    pango_cairo_show_layout(cr_, layout);
    // Only the title's copy is ours to release.
    if (layout != layout_) g_object_unref(layout);
}

void CairoCanvas::circle(plot::Point centre, double radius, double width, plot::Rgb colour)
{
    set_colour(cr_, colour);
    // An arc is joined by a line to any current point, and text() leaves one; a new sub-path
    // prevents that.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, centre.x, centre.y, radius, 0, 2 * G_PI);
    cairo_set_line_width(cr_, width);
    cairo_stroke(cr_);
}

void CairoCanvas::band(plot::Rect r, plot::Rgb colour, double fill_alpha, double width)
{
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    cairo_set_source_rgba(cr_, colour.r, colour.g, colour.b, fill_alpha);
    // The path is kept for the outline, which is centred on the edge and so reaches half its width
    // outside the rectangle.
    cairo_fill_preserve(cr_);
    set_colour(cr_, colour);
    cairo_set_line_width(cr_, width);
    cairo_stroke(cr_);
}

// Our own ring rather than gtk_render_focus: themes draw that faintly (Adwaita: the text
// colour at 30 %), which leaves too little contrast to see.
void CairoCanvas::dashed_rect(plot::Rect r, double width, double dash, plot::Rgb colour)
{
    // The dash pattern belongs to the saved state; without the restore, later lines would be
    // dashed too.
    cairo_save(cr_);
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    // A single length serves for dashes and gaps alike: 4 gives 4 on, 4 off.
    cairo_set_dash(cr_, &dash, 1, 0);
    cairo_set_line_width(cr_, width);
    set_colour(cr_, colour);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

}  // namespace backend
