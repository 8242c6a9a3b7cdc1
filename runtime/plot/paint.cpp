// SPDX-License-Identifier: MIT
// The paint order; see paint.h.
#include "paint.h"

#include <algorithm>

#include "coverage.h"
#include "curve.h"
#include "style.h"
#include "text.h"
#include "view.h"

namespace plot {
namespace {

// The traced curve handed on to the canvas.
class CanvasCurve final : public CurveSink {
public:
    explicit CanvasCurve(Canvas& canvas) : canvas_(canvas) {}
    // move_to draws nothing, so a piece begun here is not joined to the one before it.
    void begin(Point at) override { canvas_.move_to(at); }
    void to(Point at) override { canvas_.line_to(at); }

private:
    Canvas& canvas_;
};

}  // namespace

// `why` is itself looked up as a message before it goes into the sentence. A string_view need not
// end in a null character, hence the std::string, which lives until the whole expression is done.
std::string graph_failure(std::string_view why)
{
    return fill(tr("The graph could not be drawn: {reason}"), {{"reason", tr(std::string(why).c_str())}});
}

std::string data_failure(std::string_view why)
{
    return fill(tr("The data could not be drawn: {reason}"), {{"reason", tr(std::string(why).c_str())}});
}

std::string copy_failure(std::string_view why)
{
    return fill(tr("The data could not be copied: {reason}"), {{"reason", tr(std::string(why).c_str())}});
}

Document document_of(const Scene& screen, std::string_view title, const MeasureText& measure_title)
{
    Document d{titled_scene(screen, title, measure_title), 0, light_palette()};
    // Known only once the titled scene is laid out, hence the 0 above: with the screen's plot at y
    // = 20 and the titled one at 44, the drop is 24.
    d.drop = d.scene.plot.y - screen.plot.y;
    return d;
}

void paint_scene(Canvas& canvas, const Scene& scene, const Palette& colours, const CurveArt& art,
                 const MeasureText& measure)
{
    using namespace style;
    canvas.clear(colours.background);
    if (scene.grid_shown) canvas.lines(scene.grid, colours.grid, kGridWidth, LineCap::butt);
    canvas.lines(scene.axis_lines, colours.axis, kAxisWidth, LineCap::square);

    // A mask wins over an index when both are set. It holds the dots as well as the curve, so no
    // discs are drawn in this branch.
    if (art.mask != nullptr) {
        canvas.mask(*art.mask, art.mask_scale, colours.curve, art.placement ? &*art.placement : nullptr);
    } else if (art.index != nullptr) {
        canvas.begin_curve(colours.curve, kCurveWidth);
        CanvasCurve curve(canvas);
        trace_curve(*art.index, scene, art.scale, Reduction::per_column, curve);
        canvas.end_curve();
        // After end_curve(), so that the dots are no part of the path and lie over its line.
        if (art.marks != nullptr) canvas.discs(art.marks->dots(), kMarkerRadius, colours.curve);
    }

    for (const Label& label : scene.labels) canvas.text(label, colours.text);
    // Not tied to the branches above: a notice may go over a stretched mask or a bare frame.
    if (!art.notice.empty()) canvas.text(plot_notice(scene, art.notice, measure), colours.text);
}

void paint_overlay(Canvas& canvas, const View& view, const Palette& colours)
{
    using namespace style;
    // The mark's ring, wider and in the frame's colour, stays apart from the one being read
    // when both are on the same sample.
    if (const auto mark = view.mark_ring()) canvas.circle(*mark, kMarkRingRadius, kMarkRingWidth, colours.axis);
    if (const auto ring = view.ring()) canvas.circle(*ring, kHighlightRadius, kHighlightWidth, colours.curve);
    if (const auto band = view.rubber_band()) {
        // Half a pixel in, so that the one-pixel outline is sharp.
        const Rect inset{band->x + 0.5, band->y + 0.5, std::max(0.0, band->width - 1), std::max(0.0, band->height - 1)};
        // With x = 10 and a width of 50 the outline's middle runs from 10.5 to 59.5, covering
        // pixels 10 to 59. A band under a pixel wide gets width 0, not a negative one.
        canvas.band(inset, colours.curve, kBandFillAlpha, kBandWidth);
    }
    if (const auto& away = view.away()) {
        canvas.lines(away_arrow(*away, view.scene().plot), colours.curve, kAwayWidth, LineCap::square);
        if (const auto hint = view.away_hint()) canvas.text(*hint, colours.text);
    }
}

void paint_focus(Canvas& canvas, Size area, const Palette& colours)
{
    using namespace style;
    // The ring's middle, so that its outer edge is kFocusInset from the area's.
    const double inset = kFocusInset + kFocusWidth / 2;
    // The inset comes off both sides: at 2.5, an area 100 wide gets a ring whose middle runs from
    // 2.5 to 97.5.
    canvas.dashed_rect({inset, inset, area.width - 2 * inset, area.height - 2 * inset}, kFocusWidth, kFocusDash,
                       colours.focus);
}

}  // namespace plot
