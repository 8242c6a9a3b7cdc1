// SPDX-License-Identifier: MIT
// Tracing a series' curve; see curve.h.
#include "curve.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace plot {
namespace {

// How many samples pass between two looks at a stop request: a segment across the plot
// costs a few microseconds to draw, and a stop must be answered within a frame or two.
constexpr std::size_t kStopCheckEvery = 1 << 10;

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

// Joins samples into polylines for a sink, clipped to the view; a polyline goes on for as
// long as each segment starts where the last one ended.
class Tracer {
public:
    Tracer(const Series& s, const Scene& scene, CurveSink& sink)
        : s_(s), view_(scene.shown()), x_map_(scene.x_map), y_map_(scene.y_map), sink_(sink)
    {
    }

    // The segment from sample a to sample b, both plottable.
    void segment(std::size_t a, std::size_t b)
    {
        const double xp = s_.x[a], yp = s_.y[a], xi = s_.x[b], yi = s_.y[b];
        const auto cut = clip_from_nearer_end(xp, yp, xi, yi);
        if (!cut) {
            open_ = false;
            return;
        }
        const auto [in, out] = *cut;
        // An end the clip keeps although it lies outside: the segment only grazes the view
        // within rounding of a long segment's parameter, and is not drawn.
        if ((in.edge < 0 && !inside(view_, xp, yp)) || (out.edge < 0 && !inside(view_, xi, yi))) {
            open_ = false;
            return;
        }
        const auto at = [&](Cut c) {
            const auto [cx, cy] = cut_point(view_, c, xp, yp, xi, yi);
            return pixel(cx, cy);
        };
        if (in.edge >= 0 || !open_) sink_.begin(in.edge >= 0 ? at(in) : pixel(xp, yp));
        sink_.to(out.edge >= 0 ? at(out) : pixel(xi, yi));
        open_ = out.edge < 0;
    }
    void break_line() { open_ = false; }

    const Ranges& view() const { return view_; }
    const Mapping& x_map() const { return x_map_; }

private:
    Point pixel(double x, double y) const { return {x_map_.data_to_pixel(x), y_map_.data_to_pixel(y)}; }

    // The clip with its parameter measured from the end nearer the view, where the doubles
    // are finest: just below t = 1 they are 2^-53 apart, so a segment from a sample 1e300
    // away, clipped from that sample, would find both of its crossings at t = 1, its own
    // far end, and not be drawn.
    std::optional<std::pair<Cut, Cut>> clip_from_nearer_end(double x0, double y0, double x1, double y1) const
    {
        const auto off = [this](double x, double y) {
            const double cx = view_.x.lo / 2 + view_.x.hi / 2, cy = view_.y.lo / 2 + view_.y.hi / 2;
            return std::max(std::abs(x / 2 - cx / 2) / (view_.x.hi / 2 - view_.x.lo / 2),
                            std::abs(y / 2 - cy / 2) / (view_.y.hi / 2 - view_.y.lo / 2));
        };
        if (!(off(x1, y1) < off(x0, y0))) return clip(view_, x0, y0, x1, y1);
        const auto back = clip(view_, x1, y1, x0, y0);
        if (!back) return std::nullopt;
        return std::pair{Cut{1 - back->second.t, back->second.edge}, Cut{1 - back->first.t, back->first.edge}};
    }

    const Series& s_;
    Ranges view_;
    Mapping x_map_, y_map_;
    CurveSink& sink_;
    bool open_ = false;
};

// Samples [lo, hi] of a monotonic stretch that can touch the view: those with x inside it,
// and one on either side for the segments that cross its edges. Empty when lo > hi.
std::pair<std::size_t, std::size_t> in_view(const Series& s, const Stretch& st, std::size_t lo, std::size_t hi,
                                            const Range& x)
{
    const auto [first, last] = inside_x(s, st, lo, hi + 1, x);
    // [first, last) lie inside; widen by one each way, within [lo, hi].
    const std::size_t from = first > lo ? first - 1 : lo;
    const std::size_t to = std::min(hi, last);
    return {from, to};
}

}  // namespace

bool trace_curve(const SeriesIndex& index, const Scene& scene, double scale, Reduction reduction, std::size_t from,
                 std::size_t to, CurveSink& sink, const std::atomic<bool>* stop)
{
    const Series& s = index.series();
    to = std::min(to, s.size());
    Tracer tracer(s, scene, sink);
    const auto stopped = [&] { return stop != nullptr && stop->load(std::memory_order_relaxed); };

    // Segments [a, b) one by one, where nothing is known of their order.
    const auto each = [&](std::size_t a, std::size_t b) {
        for (std::size_t i = a; i < b; ++i) {
            if ((i & (kStopCheckEvery - 1)) == 0 && stopped()) return false;
            if (s.plottable(i) && s.plottable(i - 1)) tracer.segment(i - 1, i);
            else tracer.break_line();
        }
        return true;
    };

    // Samples [lo, hi] of a monotonic stretch, reduced per column: of the samples whose
    // pixels fall into one column, the first, the lowest, the highest and the last, in
    // sample order. Where a column holds four or fewer, every sample is kept.
    const double columns_per_pixel = scale / kReductionColumn;
    const auto reduced = [&](const Stretch& st, std::size_t lo, std::size_t hi) {
        const auto [a, z] = in_view(s, st, lo, hi, tracer.view().x);
        if (a >= z) {
            tracer.break_line();
            return true;
        }
        std::optional<std::size_t> previous;  // the last sample traced
        const auto visit = [&](std::size_t i) {
            if (previous && *previous != i) tracer.segment(*previous, i);
            previous = i;
        };
        double column = 0;
        std::size_t first = a, last = a, low = a, high = a;
        const auto flush = [&] {
            std::size_t kept[4] = {first, low, high, last};
            std::sort(kept, kept + 4);
            for (std::size_t k : kept) visit(k);
        };
        for (std::size_t i = a; i <= z; ++i) {
            if (((i - a) & (kStopCheckEvery - 1)) == 0 && i != a && stopped()) return false;
            const double c = std::floor(tracer.x_map().data_to_pixel(s.x[i]) * columns_per_pixel);
            if (i == a || c != column) {
                if (i != a) flush();
                column = c;
                first = last = low = high = i;
                continue;
            }
            last = i;
            if (s.y[i] < s.y[low]) low = i;
            if (s.y[i] > s.y[high]) high = i;
        }
        flush();
        return true;
    };

    const auto stretches = index.stretches();
    // The first stretch that holds a segment at or after `from`: segment i lies in stretch
    // [b, e) when b < i < e.
    std::size_t next = static_cast<std::size_t>(
        std::upper_bound(stretches.begin(), stretches.end(), from,
                         [](std::size_t i, const Stretch& st) { return i < st.end; }) -
        stretches.begin());
    std::size_t i = std::max<std::size_t>(from, 1);
    while (i < to) {
        if (next == stretches.size() || i <= stretches[next].begin || reduction == Reduction::none) {
            const std::size_t until =
                (next == stretches.size() || reduction == Reduction::none) ? to
                                                                           : std::min(to, stretches[next].begin + 1);
            if (!each(i, until)) return false;
            i = until;
            continue;
        }
        const Stretch& st = stretches[next];
        const std::size_t end = std::min(to, st.end);
        if (!reduced(st, i - 1, end - 1)) return false;
        i = end;
        ++next;
    }
    return !stopped();
}

}  // namespace plot
