// Linear maps between data values and pixel positions along one axis.
#pragma once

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
        return (data_lo / 2 + t * (data_hi / 2 - data_lo / 2)) * 2;
    }
};

}  // namespace plot
