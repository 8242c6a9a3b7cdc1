// SPDX-License-Identifier: MIT
// Linear maps between data values and pixel positions along one axis.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <utility>

namespace plot {

// Maps [data_lo, data_hi] onto [pixel_lo, pixel_hi]. For a y axis pixel_lo is the bottom
// edge (the larger pixel coordinate), which is the one place where y is flipped.
struct Mapping {
    double data_lo, data_hi;
    double pixel_lo, pixel_hi;

    double data_to_pixel(double v) const
    {
        // Divided first so that ranges near +-DBL_MAX do not overflow.
        const double t = (v / 2 - data_lo / 2) / (data_hi / 2 - data_lo / 2);
        return pixel_lo + t * (pixel_hi - pixel_lo);
    }
    double pixel_to_data(double p) const
    {
        const double t = (p - pixel_lo) / (pixel_hi - pixel_lo);
        // Rounding may take the far end of an axis ending at DBL_MAX past it, to infinity.
        return std::clamp((data_lo / 2 + t * (data_hi / 2 - data_lo / 2)) * 2, -DBL_MAX, DBL_MAX);
    }
};

// Where a picture drawn with map `from` goes when shown with map `to`, along one axis: the
// pixel p of `from` is the pixel a * p + b of `to`. Nothing when the two are too far apart
// for a stretched picture to mean anything.
inline std::optional<std::pair<double, double>> restretch(const Mapping& from, const Mapping& to)
{
    const double data_per_pixel = (from.data_hi / 2 - from.data_lo / 2) / (from.pixel_hi - from.pixel_lo);
    const double pixels_per_data = (to.pixel_hi - to.pixel_lo) / (to.data_hi / 2 - to.data_lo / 2);
    const double a = data_per_pixel * pixels_per_data;
    const double b = to.data_to_pixel(from.pixel_to_data(0));
    if (!std::isfinite(a) || !std::isfinite(b) || std::abs(a) < 1e-3 || std::abs(a) > 1e3) return std::nullopt;
    return std::pair{a, b};
}

}  // namespace plot
