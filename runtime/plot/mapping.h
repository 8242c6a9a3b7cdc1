// SPDX-License-Identifier: MIT
// Linear maps between data values and pixel positions along one axis.
#pragma once

#include <algorithm>
#include <cfloat>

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

}  // namespace plot
