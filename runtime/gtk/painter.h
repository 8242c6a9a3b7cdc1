// SPDX-License-Identifier: MIT
// The canvas on Linux: the core's paint order replayed with cairo, its text set with
// Pango, for the screen and for saved and copied pictures alike.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "plot/canvas.h"
#include "plot/scene.h"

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

// The same in the title face (plot::Face::title), for a layout in the label font.
plot::MeasureText measure_title_with(PangoLayout* const* layout);

// Draws on `cr` in logical pixels: a scale factor belongs in the cairo surface's device
// scale, so the graph is sharp at scale 2 without any work here. Text is set in `layout`,
// a title in a copy of it in the title face.
// The cairo state is as it was once the canvas goes.
class CairoCanvas final : public plot::Canvas {
public:
    CairoCanvas(cairo_t* cr, PangoLayout* layout);
    ~CairoCanvas();
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    void clear(plot::Rgb colour) override;
    void lines(std::span<const plot::Segment> segments, plot::Rgb colour, double width, plot::LineCap cap) override;
    void begin_curve(plot::Rgb colour, double width) override;
    void move_to(plot::Point at) override;
    void line_to(plot::Point at) override;
    void end_curve() override;
    void discs(std::span<const plot::Point> centres, double radius, plot::Rgb colour) override;
    void mask(const plot::Coverage& mask, double scale, plot::Rgb colour, const plot::MaskPlacement* placement) override;
    void text(const plot::Label& label, plot::Rgb colour) override;
    void circle(plot::Point centre, double radius, double width, plot::Rgb colour) override;
    void band(plot::Rect r, plot::Rgb colour, double fill_alpha, double width) override;
    void dashed_rect(plot::Rect r, double width, double dash, plot::Rgb colour) override;

    // cairo keeps a path's every point and its stroker's every edge until the stroke,
    // which for millions of segments runs out of memory: a curve is stroked in batches of
    // this many points.
    static constexpr std::size_t kBatch = 4096;

private:
    void stroke_batch();

    cairo_t* cr_;
    PangoLayout* layout_;
    std::size_t points_ = 0;  // in the curve's batch being built
    plot::Point last_{0, 0};
};

}  // namespace backend
