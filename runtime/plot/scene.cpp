// SPDX-License-Identifier: MIT
// Layout of one frame; see scene.h.
#include "scene.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>
#include <utility>

#include "style.h"

namespace plot {
namespace {

bool plottable(const Series& s, std::size_t i)
{
    return std::isfinite(s.x[i]) && std::isfinite(s.y[i]);
}

// Ranges of the plottable points, or the unit square when there are none.
Ranges data_ranges(const Series& s)
{
    std::optional<Ranges> r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!plottable(s, i)) continue;
        if (!r) {
            r = Ranges{{s.x[i], s.x[i]}, {s.y[i], s.y[i]}};
            continue;
        }
        r->x = {std::min(r->x.lo, s.x[i]), std::max(r->x.hi, s.x[i])};
        r->y = {std::min(r->y.lo, s.y[i]), std::max(r->y.hi, s.y[i])};
    }
    return r.value_or(Ranges{{0, 1}, {0, 1}});
}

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

bool inside(const Ranges& r, double x, double y)
{
    return x >= r.x.lo && x <= r.x.hi && y >= r.y.lo && y <= r.y.hi;
}

// A point of a segment clipped to a view: where it crosses an edge, or an end of its own.
struct Cut {
    double t;  // along the segment, 0 at its start and 1 at its end
    int edge;  // 0, 1: x = lo, hi; 2, 3: y = lo, hi; -1: the segment's own end
};

// The part of the segment from (x0, y0) to (x1, y1) inside `r` (Liang and Barsky), or
// nothing. Differences are taken of halves so that segments across the whole range of
// doubles do not overflow.
std::optional<std::pair<Cut, Cut>> clip(const Ranges& r, double x0, double y0, double x1, double y1)
{
    const double dx = x1 / 2 - x0 / 2, dy = y1 / 2 - y0 / 2;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 / 2 - r.x.lo / 2, r.x.hi / 2 - x0 / 2, y0 / 2 - r.y.lo / 2, r.y.hi / 2 - y0 / 2};
    Cut in{0, -1}, out{1, -1};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return std::nullopt;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0 && t > in.t) in = {t, k};
        if (p[k] > 0 && t < out.t) out = {t, k};
    }
    if (in.t > out.t) return std::nullopt;
    return std::pair{in, out};
}

// The point of `cut` on the segment, inside `r`. Where it crosses an edge, that edge's
// coordinate is exact and the other is measured from the nearer end, so that a long
// segment crossing a deep view keeps its place there.
std::pair<double, double> cut_point(const Ranges& r, Cut cut, double x0, double y0, double x1, double y1)
{
    double x = cut.t < 0.5 ? x0 : x1, y = cut.t < 0.5 ? y0 : y1;
    if (cut.edge == 0 || cut.edge == 1) {
        const double edge = cut.edge == 0 ? r.x.lo : r.x.hi;
        const bool from_start = std::abs(edge / 2 - x0 / 2) < std::abs(edge / 2 - x1 / 2);
        const double slope = (y1 / 2 - y0 / 2) / (x1 / 2 - x0 / 2);
        y = from_start ? y0 + (edge - x0) * slope : y1 + (edge - x1) * slope;
        x = edge;
    } else if (cut.edge == 2 || cut.edge == 3) {
        const double edge = cut.edge == 2 ? r.y.lo : r.y.hi;
        const bool from_start = std::abs(edge / 2 - y0 / 2) < std::abs(edge / 2 - y1 / 2);
        const double slope = (x1 / 2 - x0 / 2) / (y1 / 2 - y0 / 2);
        x = from_start ? x0 + (edge - y0) * slope : x1 + (edge - y1) * slope;
        y = edge;
    }
    // Rounding near the ends of the doubles may still leave the view by a little.
    if (std::isnan(x)) x = r.x.lo;
    if (std::isnan(y)) y = r.y.lo;
    return {std::clamp(x, r.x.lo, r.x.hi), std::clamp(y, r.y.lo, r.y.hi)};
}

}  // namespace

Scene build_scene(const Series& series, Size area, const MeasureText& measure, const std::optional<Ranges>& shown)
{
    using namespace style;
    const Ranges data = shown.value_or(data_ranges(series));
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

    // Consecutive plottable samples are joined, clipped to the ranges shown; in the full
    // view nothing is clipped and every point is the sample's own.
    const Ranges view = scene.shown();
    const auto pixel = [&](double dx, double dy) { return Point{x.map.data_to_pixel(dx), y.map.data_to_pixel(dy)}; };
    std::vector<Point> run;
    const auto end_run = [&] {
        if (run.size() >= 2) scene.curves.push_back(std::move(run));
        run.clear();
    };
    for (std::size_t i = 0; i < series.size(); ++i) {
        if (!plottable(series, i)) {
            end_run();
            continue;
        }
        const double xi = series.x[i], yi = series.y[i];
        if (inside(view, xi, yi)) scene.markers.push_back({i, pixel(xi, yi)});
        if (i == 0 || !plottable(series, i - 1)) continue;
        const double xp = series.x[i - 1], yp = series.y[i - 1];
        const auto cut = clip(view, xp, yp, xi, yi);
        if (!cut) {
            end_run();
            continue;
        }
        const auto [in, out] = *cut;
        // An end the clip keeps although it lies outside: the segment only grazes the view
        // within rounding of a long segment's parameter, and is not drawn.
        if ((in.edge < 0 && !inside(view, xp, yp)) || (out.edge < 0 && !inside(view, xi, yi))) {
            end_run();
            continue;
        }
        const auto at = [&](Cut c) {
            const auto [cx, cy] = cut_point(view, c, xp, yp, xi, yi);
            return pixel(cx, cy);
        };
        // A segment that starts at the last one's end carries its run on.
        if (in.edge >= 0 || run.empty()) {
            end_run();
            run.push_back(in.edge >= 0 ? at(in) : pixel(xp, yp));
        }
        run.push_back(out.edge >= 0 ? at(out) : pixel(xi, yi));
        if (out.edge >= 0) end_run();
    }
    end_run();
    return scene;
}

std::vector<Point> marker_dots(const Scene& scene)
{
    std::vector<Point> dots;
    std::unordered_set<std::uint64_t> taken;
    for (const Marker& m : scene.markers) {
        // Markers lie inside the area, whose sides are far below 2^32 pixels.
        const auto column = static_cast<std::uint32_t>(std::lround(std::max(0.0, m.at.x)));
        const auto row = static_cast<std::uint32_t>(std::lround(std::max(0.0, m.at.y)));
        if (taken.insert(std::uint64_t{column} << 32 | row).second) dots.push_back(m.at);
    }
    return dots;
}

}  // namespace plot
