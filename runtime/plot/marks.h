// SPDX-License-Identifier: MIT
// The markers of a frame: one dot per occupied pixel, and the index the pointer reads
// samples from.
//
// Every plottable sample inside the view has a marker at its place on screen. Data denser
// than the screen puts many in one pixel, where a single dot shows them all; the grid below
// keeps, for each logical pixel of the plot, the first sample whose marker rounds to it.
// Its memory is four bytes a pixel, however many samples there are. Square buckets of
// pixels, a few thousand of them at any size, say which hold a marker at all, so that the
// pointer's look-up steps over empty space a bucket at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "series_index.h"
#include "scene.h"

namespace plot {

class Marks {
public:
    // No marks yet, for `index`'s series in the plot of `scene`; `index` must outlive them.
    Marks(const SeriesIndex& index, const Scene& scene);

    // Marks samples [from, to) that lie inside the view; the earlier sample keeps a pixel.
    // Threads may mark parts of the series at once. Returns false, having marked only some,
    // when `stop` was set on the way.
    bool add(std::size_t from, std::size_t to, const std::atomic<bool>* stop = nullptr);

    // The sample whose marker is nearest to `at`, of those that keep a pixel, or nothing
    // when `at` is outside the plot (give or take style::kPickSlack) or nothing is marked.
    // Of two at the same distance the earlier sample wins.
    std::optional<std::size_t> nearest(Point at) const;

    // Where the dots go, in logical pixels: at the place of each pixel's sample, in sample
    // order.
    std::vector<Point> dots() const;

private:
    void mark(std::size_t sample);
    Point place(std::size_t sample) const;

    const SeriesIndex* index_;
    Mapping x_map_, y_map_;
    Ranges view_{};
    Rect plot_{};
    long left_ = 0, top_ = 0;  // the grid's first column and row, in logical pixels
    long columns_ = 0, rows_ = 0;
    std::vector<std::uint32_t> first_;  // per pixel, row by row; kNone where none
    long side_ = 1;                     // a bucket's side, in pixels
    long bucket_columns_ = 0, bucket_rows_ = 0;
    std::vector<std::uint8_t> occupied_;  // per bucket, row by row: 1 where a pixel is kept

    static constexpr std::uint32_t kNone = 0xffffffffu;
};

// All marks of `scene`, the whole series marked in one pass.
Marks mark_all(const SeriesIndex& index, const Scene& scene);

}  // namespace plot
