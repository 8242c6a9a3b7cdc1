// SPDX-License-Identifier: MIT
// The curve of a long series, drawn as cheaply as its picture allows.
//
// A series is looked at once, when the pop-up opens (SeriesIndex): its ranges, and the
// stretches in which x runs one way. A frame then traces only what it can show: inside such
// a stretch the samples off the view are skipped by bisection, and those sharing a narrow
// column of the screen are reduced to the four that decide its pixels (first, last, lowest
// and highest: the M4 reduction), which draws the picture of every sample. Samples in no
// order are traced one segment at a time, clipped to the view, without being stored.
#pragma once

#include <atomic>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "scene.h"
#include "series.h"

namespace plot {

// Samples [begin, end) in which every sample is plottable and x never decreases, or never
// increases.
struct Stretch {
    std::size_t begin, end;
    bool ascending;
};

// Stretches shorter than this are traced sample by sample: reducing them saves nothing,
// and a series in no order would otherwise need one stretch every few samples.
inline constexpr std::size_t kShortestStretch = 64;

// What a frame needs to know about a series, found in one pass: its ranges and its long
// monotonic stretches. Its memory is one Stretch per kShortestStretch samples at most.
class SeriesIndex {
public:
    // `series` must outlive the index.
    explicit SeriesIndex(const Series& series);

    const Series& series() const { return series_; }
    std::size_t size() const { return series_.size(); }
    // Ranges of the plottable points, or the unit square when there are none.
    Ranges data_ranges() const { return ranges_; }
    std::size_t plottable() const { return plottable_; }
    // In sample order; one that follows another begins at the other's last sample.
    std::span<const Stretch> stretches() const { return stretches_; }
    // Whether nine in ten samples or more lie in stretches: then the reduced curve is a few
    // points per column, however long the series.
    bool mostly_ordered() const { return mostly_ordered_; }

private:
    Series series_;
    Ranges ranges_{};
    std::size_t plottable_ = 0;
    std::vector<Stretch> stretches_;
    bool mostly_ordered_ = true;
};

// Samples [first, last) of samples [lo, hi) of stretch `st` whose x lies inside `x`,
// found by bisection.
std::pair<std::size_t, std::size_t> inside_x(const Series& s, const Stretch& st, std::size_t lo, std::size_t hi,
                                             const Range& x);

// Receives the traced curve: polylines in logical pixels, each begun with begin().
class CurveSink {
public:
    virtual void begin(Point at) = 0;
    virtual void to(Point at) = 0;

protected:
    ~CurveSink() = default;
};

enum class Reduction { per_column, none };

// Columns this wide, in device pixels, are reduced to four samples each. A column's
// reduced polyline lies within this distance of its every sample's, so an antialiased
// stroke's coverage changes by at most this share of a pixel anywhere.
inline constexpr double kReductionColumn = 1.0 / 8;

// Traces the curve of `scene` over the segments that end at samples [from, to) (segment i
// joins samples i - 1 and i), as build_scene lays it out: consecutive plottable samples
// joined, broken where a sample is not plottable, clipped to the ranges shown. `scale` is
// device pixels per logical pixel, for the width of a reduced column. Returns false, with
// the curve traced only in part, when `stop` was set on the way.
bool trace_curve(const SeriesIndex& index, const Scene& scene, double scale, Reduction reduction, std::size_t from,
                 std::size_t to, CurveSink& sink, const std::atomic<bool>* stop = nullptr);

// The whole curve.
inline bool trace_curve(const SeriesIndex& index, const Scene& scene, double scale, Reduction reduction,
                        CurveSink& sink, const std::atomic<bool>* stop = nullptr)
{
    return trace_curve(index, scene, scale, reduction, 0, index.size(), sink, stop);
}

}  // namespace plot
