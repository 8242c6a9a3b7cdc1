// SPDX-License-Identifier: MIT
// One marker per occupied pixel, and the pointer's look-up; see marks.h.
#include "marks.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "style.h"

namespace plot {
namespace {

constexpr std::size_t kStopCheckEvery = 1 << 16;
// Buckets have a side of at least this many pixels, doubled until there are no more than
// kMaxBuckets of them: the look-up's walk over empty buckets then costs the same at any
// window size.
constexpr long kMinSide = 8;
constexpr long kMaxBuckets = 1 << 14;
// Rings of single pixels the look-up tries before it goes by buckets: where markers are
// dense, the nearest is found within a few.
constexpr long kNearRings = 8;

long floor_div(long a, long b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

Marks::Marks(const SeriesIndex& index, const Scene& scene)
    : index_(&index), x_map_(scene.x_map), y_map_(scene.y_map), view_(scene.shown()), plot_(scene.plot)
{
    left_ = static_cast<long>(std::floor(plot_.x));
    top_ = static_cast<long>(std::floor(plot_.y));
    columns_ = static_cast<long>(std::ceil(plot_.right())) - left_ + 1;
    rows_ = static_cast<long>(std::ceil(plot_.bottom())) - top_ + 1;
    first_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), kNone);
    side_ = kMinSide;
    const auto buckets = [&](long side) { return ((columns_ + side - 1) / side) * ((rows_ + side - 1) / side); };
    while (buckets(side_) > kMaxBuckets) side_ *= 2;
    bucket_columns_ = (columns_ + side_ - 1) / side_;
    bucket_rows_ = (rows_ + side_ - 1) / side_;
    occupied_.assign(static_cast<std::size_t>(bucket_columns_) * static_cast<std::size_t>(bucket_rows_), 0);
}

Point Marks::place(std::size_t sample) const
{
    const Series& s = index_->series();
    return {x_map_.data_to_pixel(s.x[sample]), y_map_.data_to_pixel(s.y[sample])};
}

void Marks::mark(std::size_t sample)
{
    const Point at = place(sample);
    // Markers lie inside the plot; rounding at its edges may put one a pixel past the grid.
    const long column = std::clamp(std::lround(at.x) - left_, 0L, columns_ - 1);
    const long row = std::clamp(std::lround(at.y) - top_, 0L, rows_ - 1);
    std::atomic_ref<std::uint32_t> cell(first_[static_cast<std::size_t>(row * columns_ + column)]);
    const auto mine = static_cast<std::uint32_t>(sample);
    std::uint32_t held = cell.load(std::memory_order_relaxed);
    // Whoever takes an empty pixel saw it empty here first: the flag is set before the
    // look-up (after every add has returned) reads it.
    if (held == kNone)
        std::atomic_ref<std::uint8_t>(occupied_[static_cast<std::size_t>((row / side_) * bucket_columns_ + column / side_)])
            .store(1, std::memory_order_relaxed);
    while (mine < held && !cell.compare_exchange_weak(held, mine, std::memory_order_relaxed)) {
    }
}

bool Marks::add(std::size_t from, std::size_t to, const std::atomic<bool>* stop)
{
    const Series& s = index_->series();
    to = std::min(to, s.size());
    const auto stopped = [&] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
    // Samples [a, b): each looked at.
    const auto each = [&](std::size_t a, std::size_t b) {
        for (std::size_t i = a; i < b; ++i) {
            if ((i & (kStopCheckEvery - 1)) == 0 && stopped()) return false;
            if (s.plottable(i) && s.x[i] >= view_.x.lo && s.x[i] <= view_.x.hi && s.y[i] >= view_.y.lo &&
                s.y[i] <= view_.y.hi)
                mark(i);
        }
        return true;
    };
    // Inside a monotonic stretch only the samples with x in view are looked at.
    std::size_t i = from;
    for (const Stretch& st : index_->stretches()) {
        if (st.end <= i) continue;
        if (st.begin >= to) break;
        if (!each(i, std::max(i, st.begin))) return false;
        const std::size_t lo = std::max(i, st.begin), hi = std::min(to, st.end);
        const auto [a, z] = inside_x(s, st, lo, hi, view_.x);
        if (a < z && !each(a, z)) return false;
        i = hi;
    }
    return each(i, std::max(i, to)) && !stopped();
}

std::optional<std::size_t> Marks::nearest(Point at) const
{
    // Samples sit on the plot's edges too, so the pointer may stray a little past them.
    const double slack = style::kPickSlack;
    if (!(at.x >= plot_.x - slack && at.x <= plot_.right() + slack && at.y >= plot_.y - slack &&
          at.y <= plot_.bottom() + slack))
        return std::nullopt;
    const long cx = std::lround(at.x) - left_, cy = std::lround(at.y) - top_;
    std::optional<std::size_t> best;
    double best_distance = INFINITY;
    const auto consider = [&](long column, long row) {
        if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
        const std::uint32_t sample = first_[static_cast<std::size_t>(row * columns_ + column)];
        if (sample == kNone) return;
        const Point p = place(sample);
        const double d = (p.x - at.x) * (p.x - at.x) + (p.y - at.y) * (p.y - at.y);
        if (d < best_distance || (d == best_distance && sample < *best)) {
            best_distance = d;
            best = sample;
        }
    };
    // Rings of cells ever further out. A marker lies within half a pixel of its cell's
    // centre, as the pointer does of its own, so a cell r rings out holds nothing nearer
    // than r - 1: once the best is nearer than that, no further ring can beat it.
    const long reach = std::max({cx, cy, columns_ - 1 - cx, rows_ - 1 - cy});
    for (long r = 0; r <= std::min(reach, kNearRings); ++r) {
        if (best && static_cast<double>(r - 1) * static_cast<double>(r - 1) > best_distance) return best;
        if (r == 0) {
            consider(cx, cy);
            continue;
        }
        for (long k = -r; k <= r; ++k) {
            consider(cx + k, cy - r);
            consider(cx + k, cy + r);
        }
        for (long k = -r + 1; k <= r - 1; ++k) {
            consider(cx - r, cy + k);
            consider(cx + r, cy + k);
        }
    }
    if (reach <= kNearRings) return best;
    // Further out, rings of buckets, every pixel of an occupied one looked at (those
    // looked at already again, which changes nothing). A bucket r rings out begins at
    // least (r - 1) * side + 1 pixels from the pointer's along x or y, so it holds nothing
    // nearer than (r - 1) * side; the bound is taken a pixel short of that, which leaves
    // room for a marker rounded onto the grid's edge.
    const long bx = floor_div(cx, side_), by = floor_div(cy, side_);
    const auto bucket = [&](long column, long row) {
        if (column < 0 || row < 0 || column >= bucket_columns_ || row >= bucket_rows_) return;
        if (occupied_[static_cast<std::size_t>(row * bucket_columns_ + column)] == 0) return;
        const long x0 = column * side_, y0 = row * side_;
        const long x1 = std::min(x0 + side_, columns_), y1 = std::min(y0 + side_, rows_);
        for (long y = y0; y < y1; ++y)
            for (long x = x0; x < x1; ++x) consider(x, y);
    };
    const long bucket_reach = std::max({bx, by, bucket_columns_ - 1 - bx, bucket_rows_ - 1 - by});
    for (long r = 0; r <= bucket_reach; ++r) {
        const double bound = static_cast<double>((r - 1) * side_ - 1);
        if (best && bound > 0 && bound * bound > best_distance) break;
        if (r == 0) {
            bucket(bx, by);
            continue;
        }
        for (long k = -r; k <= r; ++k) {
            bucket(bx + k, by - r);
            bucket(bx + k, by + r);
        }
        for (long k = -r + 1; k <= r - 1; ++k) {
            bucket(bx - r, by + k);
            bucket(bx + r, by + k);
        }
    }
    return best;
}

std::vector<Point> Marks::dots() const
{
    // Only the occupied buckets are looked into.
    std::vector<std::uint32_t> samples;
    for (long row = 0; row < bucket_rows_; ++row)
        for (long column = 0; column < bucket_columns_; ++column) {
            if (occupied_[static_cast<std::size_t>(row * bucket_columns_ + column)] == 0) continue;
            const long x0 = column * side_, x1 = std::min(x0 + side_, columns_);
            for (long y = row * side_; y < std::min((row + 1) * side_, rows_); ++y)
                for (long x = x0; x < x1; ++x) {
                    const std::uint32_t sample = first_[static_cast<std::size_t>(y * columns_ + x)];
                    if (sample != kNone) samples.push_back(sample);
                }
        }
    std::sort(samples.begin(), samples.end());
    std::vector<Point> dots;
    dots.reserve(samples.size());
    for (const std::uint32_t sample : samples) dots.push_back(place(sample));
    return dots;
}

Marks mark_all(const SeriesIndex& index, const Scene& scene)
{
    Marks marks(index, scene);
    marks.add(0, index.size());
    return marks;
}

}  // namespace plot
