// SPDX-License-Identifier: MIT
// Where the data went; see away.h.
#include "away.h"

#include <algorithm>
#include <cmath>

#include "style.h"
#include "text.h"
#include "view.h"

namespace plot {
namespace {

// `v` scaled to length 1. Pixel offsets of a sample far out of a deep view may be infinite:
// such a component counts as 1 (with its sign) beside finite ones.
Point unit(double dx, double dy)
{
    const double m = std::max(std::abs(dx), std::abs(dy));
    if (!std::isfinite(m)) {
        dx = std::isinf(dx) ? std::copysign(1.0, dx) : 0;
        dy = std::isinf(dy) ? std::copysign(1.0, dy) : 0;
    } else {
        dx /= m;
        dy /= m;
    }
    const double n = std::hypot(dx, dy);
    return {dx / n, dy / n};
}

// Whether a plottable sample lies in `r`, its ends included. Inside a stretch only the
// samples whose x is in view are read, found by bisection: a view of the end of a long
// series costs no pass over all of it.
bool any_in(const SeriesIndex& index, const Ranges& r)
{
    const Series& s = index.series();
    const auto in = [&](std::size_t i) {
        return s.x[i] >= r.x.lo && s.x[i] <= r.x.hi && s.y[i] >= r.y.lo && s.y[i] <= r.y.hi;
    };
    std::size_t next = 0;  // the first sample not looked at yet
    for (const Stretch& st : index.stretches()) {
        for (; next < st.begin; ++next)
            if (in(next)) return true;
        const auto [first, last] = inside_x(s, st, st.begin, st.end, r.x);
        for (std::size_t i = first; i < last; ++i)
            if (s.y[i] >= r.y.lo && s.y[i] <= r.y.hi) return true;
        next = std::max(next, st.end);
    }
    for (; next < s.size(); ++next)
        if (in(next)) return true;
    return false;
}

}  // namespace

std::optional<DataAway> data_away(const SeriesIndex& index, const Scene& scene)
{
    const Ranges r = scene.shown();
    if (any_in(index, r)) return std::nullopt;
    const Series& series = index.series();
    const Rect& p = scene.plot;
    // None in view: the nearest, in one pass over them all. Pixels per unit of data, in
    // halves as the mappings divide, so that a view near +-DBL_MAX does not overflow; the
    // samples are ranked by these, and only the one found is mapped exactly.
    const double per_x = p.width / (r.x.hi / 2 - r.x.lo / 2), per_y = p.height / (r.y.hi / 2 - r.y.lo / 2);
    std::optional<std::size_t> best;
    double best_distance = INFINITY;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const double x = series.x[i], y = series.y[i];
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        const double ox = x < r.x.lo ? (r.x.lo / 2 - x / 2) * per_x : x > r.x.hi ? (x / 2 - r.x.hi / 2) * per_x : 0;
        const double oy = y < r.y.lo ? (r.y.lo / 2 - y / 2) * per_y : y > r.y.hi ? (y / 2 - r.y.hi / 2) * per_y : 0;
        const double distance = ox * ox + oy * oy;
        if (distance < best_distance || !best) {
            best_distance = distance;
            best = i;
        }
    }
    if (!best) return std::nullopt;
    const double x = series.x[*best], y = series.y[*best];
    const double px = scene.x_map.data_to_pixel(x), py = scene.y_map.data_to_pixel(y);
    const Point edge{std::clamp(px, p.x, p.right()), std::clamp(py, p.y, p.bottom())};
    // The pixels of a sample just outside may round onto the edge: its side is the data's.
    double dx = px - edge.x, dy = py - edge.y;
    if (dx == 0 && !(x >= r.x.lo && x <= r.x.hi)) dx = x < r.x.lo ? -1 : 1;
    if (dy == 0 && !(y >= r.y.lo && y <= r.y.hi)) dy = y > r.y.hi ? -1 : 1;
    return DataAway{*best, edge, unit(dx, dy)};
}

std::vector<Segment> away_arrow(const DataAway& away, const Rect& plot)
{
    using namespace style;
    const double keep = std::min(kAwayLength, std::min(plot.width, plot.height) / 2);
    const double cx = plot.width > 2 * keep ? std::clamp(away.edge.x, plot.x + keep, plot.right() - keep)
                                            : plot.x + plot.width / 2;
    const double cy = plot.height > 2 * keep ? std::clamp(away.edge.y, plot.y + keep, plot.bottom() - keep)
                                             : plot.y + plot.height / 2;
    const Point d = away.toward;
    // Along the edge the arrow keeps clear of the corners; across it, its tip is kAwayInset
    // inside the edge the way points through.
    Point tip{d.x > 0 ? plot.right() - kAwayInset : d.x < 0 ? plot.x + kAwayInset : cx,
              d.y > 0 ? plot.bottom() - kAwayInset : d.y < 0 ? plot.y + kAwayInset : cy};
    // The tail and the head's two strokes, each stroke at 30 degrees to the shaft, from the tip.
    const double c = std::sqrt(3.0) / 2, s = 0.5;
    const Point ends[] = {{-d.x * kAwayLength, -d.y * kAwayLength},
                          {-kAwayHead * (d.x * c - d.y * s), -kAwayHead * (d.y * c + d.x * s)},
                          {-kAwayHead * (d.x * c + d.y * s), -kAwayHead * (d.y * c - d.x * s)}};
    // A way that points a hair off an axis (rounding in `toward`) puts the tip in a corner,
    // where a stroke of the head would stand out of the plot: the arrow moves in to fit.
    const auto fit = [](double at, double lo, double hi, double least, double most) {
        if (at + least < lo) return lo - least;
        if (at + most > hi) return hi - most;
        return at;
    };
    double least_x = 0, most_x = 0, least_y = 0, most_y = 0;
    for (const Point& e : ends) {
        least_x = std::min(least_x, e.x);
        most_x = std::max(most_x, e.x);
        least_y = std::min(least_y, e.y);
        most_y = std::max(most_y, e.y);
    }
    if (most_x - least_x <= plot.width) tip.x = fit(tip.x, plot.x, plot.right(), least_x, most_x);
    if (most_y - least_y <= plot.height) tip.y = fit(tip.y, plot.y, plot.bottom(), least_y, most_y);
    const auto from_tip = [&](Point e) { return Point{tip.x + e.x, tip.y + e.y}; };
    return {{from_tip(ends[0]), tip}, {from_tip(ends[1]), tip}, {from_tip(ends[2]), tip}};
}

std::string away_text()
{
    const auto whole = std::find_if(std::begin(kMenuItems), std::end(kMenuItems),
                                    [](const MenuItem& m) { return m.command == Command::reset_view; });
    // TRANSLATORS: shown in the middle of the graph when the view holds none of the points;
    // {shortcut} is the menu's shortcut for Whole graph, as your language writes it.
    return fill(tr("No points in view; {shortcut} shows the whole graph."), {{"shortcut", menu_shortcut(*whole)}});
}

}  // namespace plot
