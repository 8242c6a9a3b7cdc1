// SPDX-License-Identifier: MIT
// The points handed to the pop-up, viewed in place: point i is (x[i], y[i]).
#pragma once

#include <cmath>
#include <cstddef>
#include <span>

namespace plot {

struct Series {
    std::span<const double> x;
    std::span<const double> y;

    std::size_t size() const { return x.size(); }
    // A point is plotted when both of its coordinates are finite.
    bool plottable(std::size_t i) const { return std::isfinite(x[i]) && std::isfinite(y[i]); }
};

}  // namespace plot
