// SPDX-License-Identifier: MIT
// Layout of one frame; see scene.h.
#include "scene.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "curve.h"
#include "style.h"

namespace plot {
namespace {

// Puts a one-pixel line on a pixel's centre so that it stays sharp; at an integer scale
// factor the same holds for the device pixels.
double snap(double p)
{
    return std::floor(p) + 0.5;
}

int intervals_for(double length, double spacing)
{
    return std::max(1, static_cast<int>(length / spacing));
}

struct Axis {
    Ticks ticks;
    Mapping map;
    std::vector<std::string> labels;  // one per tick, from ticks.first on
    double widest = 0;                // widest label
};

// Ticks for `range` along `length` pixels, and the axis range they span. In the full view
// the axis runs from the first tick to the last; only where a covering tick would
// overflow does it end at the data instead. A view chosen by the user is shown exactly,
// with the ticks inside it.
Axis make_axis(Range range, bool exact, int intervals, const MeasureText& measure)
{
    Axis a;
    a.ticks = nice_ticks(range, intervals);
    if (exact) {
        // A step chosen for the width may leave one tick inside, or none: then finer ones,
        // so that the view always shows at least two labelled values.
        for (int n = intervals;; n *= 2) {
            a.ticks = nice_ticks(range, n);
            while (a.ticks.first <= a.ticks.last && a.ticks.value(a.ticks.first) < range.lo) ++a.ticks.first;
            while (a.ticks.last >= a.ticks.first && a.ticks.value(a.ticks.last) > range.hi) --a.ticks.last;
            if (a.ticks.count() >= 2 || n >= 1000) break;
        }
        a.map.data_lo = range.lo;
        a.map.data_hi = range.hi;
    } else {
        range = widen_if_empty(range);
        a.map.data_lo = std::min(a.ticks.value(a.ticks.first), range.lo);
        a.map.data_hi = std::max(a.ticks.value(a.ticks.last), range.hi);
    }
    for (std::int64_t i = a.ticks.first; i <= a.ticks.last; ++i) {
        a.labels.push_back(tick_label(a.ticks, i));
        a.widest = std::max(a.widest, measure(a.labels.back()).width);
    }
    return a;
}

}  // namespace

Scene build_scene(const Series& series, Size area, const MeasureText& measure, const std::optional<Ranges>& shown)
{
    return build_scene(SeriesIndex(series).data_ranges(), area, measure, shown);
}

Scene build_scene(Ranges full, Size area, const MeasureText& measure, const std::optional<Ranges>& shown)
{
    using namespace style;
    const Ranges data = shown.value_or(full);
    const bool exact = shown.has_value();
    const double text_height = measure("0").height;
    const Size x_name = measure("x");
    const Size y_name = measure("y");

    Scene scene;
    scene.area = area;

    // Vertical extent first: it depends only on the height of a line of text.
    const double top = kMargin + text_height / 2;
    const double bottom = area.height - kMargin - x_name.height - kTitleGap - text_height - kLabelGap -
                          kTickLength;
    const double plot_height = std::max(1.0, bottom - top);
    Axis y = make_axis(data.y, exact, intervals_for(plot_height, kMinTickSpacingY), measure);

    // The y labels' width fixes the left edge; x ticks are then chosen so that their
    // labels do not run into each other, and the right edge leaves room for half the last.
    const double left = kMargin + y_name.width + kTitleGap + y.widest + kLabelGap + kTickLength;
    double right = area.width - kMargin;
    double spacing = kMinTickSpacingX;
    Axis x;
    for (int attempt = 0; attempt < 4; ++attempt) {
        x = make_axis(data.x, exact, intervals_for(std::max(1.0, right - left), spacing), measure);
        right = area.width - kMargin - (x.labels.empty() ? 0 : measure(x.labels.back()).width / 2);
        const double pitch = std::max(1.0, right - left) / static_cast<double>(std::max<std::int64_t>(1, x.ticks.count() - 1));
        if (pitch >= x.widest + kMinLabelSpacing) break;
        spacing = x.widest + kMinLabelSpacing;
    }

    scene.plot = Rect{left, top, std::max(1.0, right - left), plot_height};
    const Rect& p = scene.plot;
    x.map.pixel_lo = p.x;
    x.map.pixel_hi = p.right();
    y.map.pixel_lo = p.bottom();
    y.map.pixel_hi = p.y;
    scene.x_map = x.map;
    scene.y_map = y.map;
    scene.x_ticks = x.ticks;
    scene.y_ticks = y.ticks;

    const double frame_l = snap(p.x), frame_r = snap(p.right()), frame_t = snap(p.y), frame_b = snap(p.bottom());
    for (std::int64_t i = x.ticks.first; i <= x.ticks.last; ++i) {
        const double px = snap(x.map.data_to_pixel(x.ticks.value(i)));
        scene.grid.push_back({{px, frame_t}, {px, frame_b}});
        scene.axis_lines.push_back({{px, frame_b}, {px, frame_b + kTickLength}});
        const std::string& text = x.labels[static_cast<std::size_t>(i - x.ticks.first)];
        const Size s = measure(text);
        scene.labels.push_back({text, {px - s.width / 2, p.bottom() + kTickLength + kLabelGap, s.width, s.height}});
    }
    for (std::int64_t i = y.ticks.first; i <= y.ticks.last; ++i) {
        const double py = snap(y.map.data_to_pixel(y.ticks.value(i)));
        scene.grid.push_back({{frame_l, py}, {frame_r, py}});
        scene.axis_lines.push_back({{frame_l - kTickLength, py}, {frame_l, py}});
        const std::string& text = y.labels[static_cast<std::size_t>(i - y.ticks.first)];
        const Size s = measure(text);
        scene.labels.push_back({text, {p.x - kTickLength - kLabelGap - s.width, py - s.height / 2, s.width, s.height}});
    }
    scene.axis_lines.push_back({{frame_l, frame_t}, {frame_r, frame_t}});
    scene.axis_lines.push_back({{frame_r, frame_t}, {frame_r, frame_b}});
    scene.axis_lines.push_back({{frame_r, frame_b}, {frame_l, frame_b}});
    scene.axis_lines.push_back({{frame_l, frame_b}, {frame_l, frame_t}});

    scene.labels.push_back({"x", {p.x + p.width / 2 - x_name.width / 2,
                                  p.bottom() + kTickLength + kLabelGap + text_height + kTitleGap, x_name.width,
                                  x_name.height}});
    scene.labels.push_back({"y", {kMargin, p.y + p.height / 2 - y_name.height / 2, y_name.width, y_name.height}});

    return scene;
}

Label plot_notice(const Scene& scene, std::string text, const MeasureText& measure)
{
    const Size s = measure(text);
    const Rect& p = scene.plot;
    return {std::move(text), {p.x + p.width / 2 - s.width / 2, p.y + p.height / 2 - s.height / 2, s.width, s.height}};
}

}  // namespace plot
