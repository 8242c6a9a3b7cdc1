// SPDX-License-Identifier: MIT
// Samples under the pointer and in the readout; see readout.h.
#include "readout.h"

#include <charconv>
#include <cmath>

#include "style.h"

namespace plot {

std::string exact_text(double v)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, v);
    return std::string(text, result.ptr);
}

std::string readout_text(const Series& series, std::size_t sample)
{
    return std::to_string(sample) + "   x = " + exact_text(series.x[sample]) + "   y = " + exact_text(series.y[sample]);
}

std::string describe(const Series& series)
{
    std::string text = "XY graph of " + std::to_string(series.size()) + (series.size() == 1 ? " point" : " points");
    std::optional<Range> x, y;
    std::size_t plotted = 0;
    for (std::size_t i = 0; i < series.size(); ++i) {
        if (!std::isfinite(series.x[i]) || !std::isfinite(series.y[i])) continue;
        ++plotted;
        // Plain comparisons keep the first of equal values, so the sign of a zero shows.
        const auto grow = [](std::optional<Range>& r, double v) {
            if (!r) r = Range{v, v};
            if (v < r->lo) r->lo = v;
            if (v > r->hi) r->hi = v;
        };
        grow(x, series.x[i]);
        grow(y, series.y[i]);
    }
    if (!x) return text + "; none of them can be plotted";
    if (plotted < series.size()) text += ", " + std::to_string(plotted) + " of them plotted";
    return text + "; x from " + exact_text(x->lo) + " to " + exact_text(x->hi) + "; y from " + exact_text(y->lo) +
           " to " + exact_text(y->hi);
}

}  // namespace plot

namespace plot {

std::string describe(const SeriesIndex& index)
{
    const std::size_t n = index.size();
    std::string text = "XY graph of " + std::to_string(n) + (n == 1 ? " point" : " points");
    if (index.plottable() == 0) return text + "; none of them can be plotted";
    if (index.plottable() < n) text += ", " + std::to_string(index.plottable()) + " of them plotted";
    const Ranges r = index.data_ranges();
    return text + "; x from " + exact_text(r.x.lo) + " to " + exact_text(r.x.hi) + "; y from " + exact_text(r.y.lo) +
           " to " + exact_text(r.y.hi);
}

}  // namespace plot
