// Nice ranges, ticks and tick labels; see ticks.h.
#include "ticks.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

namespace plot {
namespace {

// Below this width a range cannot be cut into steps whose powers of ten stay normal doubles.
constexpr double kNarrowestRange = 1e-280;
// Share of |centre| added on each side when a range has to be opened up.
constexpr double kWidenFraction = 0.1;
constexpr int kMostIntervals = 1000;
// Finest step relative to the values: 2^-48, a few dozen units in the last place.
constexpr double kFinestStep = 0x1p-48;

// m x 10^k as the double nearest to it: powers of ten up to 10^22 are exact, so dividing
// by one gives 0.2 rather than 2 x 0.1000000000000000055.
double scaled_power(double m, int k)
{
    return k >= 0 ? m * std::pow(10.0, k) : m / std::pow(10.0, -k);
}

}  // namespace

Range widen_if_empty(Range range)
{
    // Halves first, so that the width of [-DBL_MAX, DBL_MAX] does not overflow.
    const double half_width = range.hi / 2 - range.lo / 2;
    if (half_width >= kNarrowestRange) return range;
    const double centre = range.lo / 2 + range.hi / 2;
    const double delta =
        std::abs(centre) >= kNarrowestRange / kWidenFraction ? std::abs(centre) * kWidenFraction
                                                              : 1.0;
    return Range{std::max(centre - delta, -DBL_MAX), std::min(centre + delta, DBL_MAX)};
}

Ticks nice_ticks(Range range, int max_intervals)
{
    range = widen_if_empty(range);
    const int n = std::clamp(max_intervals, 1, kMostIntervals);
    // No step finer than doubles can tell apart at this magnitude, or neighbouring ticks
    // would round to the same value.
    const double magnitude = std::max(std::abs(range.lo), std::abs(range.hi));
    // With one interval the width of a range spanning more than DBL_MAX overflows; no
    // step can be larger than DBL_MAX anyway, and log10 below needs a finite value.
    const double raw = std::min(std::max(range.hi / n - range.lo / n, magnitude * kFinestStep), DBL_MAX);

    // The smallest {1, 2, 2.5, 5} x 10^k that is at least raw; log10 may be off by one
    // near powers of ten, so the decades on either side are tried too.
    const int k0 = static_cast<int>(std::floor(std::log10(raw)));
    Ticks t{std::numeric_limits<double>::infinity(), 0, false, 0, 0};
    for (int k = k0 - 1; k <= k0 + 1; ++k) {
        for (double m : {1.0, 2.0, 2.5, 5.0}) {
            const double step = scaled_power(m, k);
            if (step >= raw && step < t.step) t = Ticks{step, k, m == 2.5, 0, 0};
        }
    }
    if (!std::isfinite(t.step)) t = Ticks{scaled_power(1.0, DBL_MAX_10_EXP), DBL_MAX_10_EXP, false, 0, 0};

    t.first = static_cast<std::int64_t>(std::floor(range.lo / t.step));
    t.last = static_cast<std::int64_t>(std::ceil(range.hi / t.step));
    // The quotients are rounded; step outwards until the ticks really cover the range,
    // then back inwards past any multiple that overflows.
    while (t.value(t.first) > range.lo) --t.first;
    while (t.value(t.last) < range.hi) ++t.last;
    while (!std::isfinite(t.value(t.first))) ++t.first;
    while (!std::isfinite(t.value(t.last))) --t.last;
    return t;
}

std::string tick_label(const Ticks& ticks, std::int64_t i)
{
    if (i == 0) return "0";
    const double v = ticks.value(i);
    // A step of 2.5 x 10^k is 25 x 10^(k-1): its labels need the digit one place further.
    const int last_digit = ticks.quarter ? ticks.exponent - 1 : ticks.exponent;
    const double largest = std::max(std::abs(ticks.value(ticks.first)), std::abs(ticks.value(ticks.last)));

    // std::to_chars rather than printf: it ignores the locale, so the labels read 0.2 as
    // the readout does, and not 0,2 as printf would in German or Dutch.
    char text[64];
    if (largest < 1e7 && ticks.exponent > -5) {
        const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, std::max(0, -last_digit));
        if (end.ec == std::errc{}) return std::string(text, end.ptr);
    }

    const int own_exponent = static_cast<int>(std::floor(std::log10(std::abs(v))));
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific,
                                   std::max(0, own_exponent - last_digit));
    // More digits than the buffer holds cannot happen for steps the core makes; should it,
    // the shortest exact form is at most 24 characters.
    if (end.ec != std::errc{}) return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
    // Tidy "2.50e+07" into "2.5e7": no trailing zeros, no '+', no leading zeros.
    std::string s(text, end.ptr);
    const std::size_t e = s.find('e');
    std::string mantissa = s.substr(0, e);
    if (mantissa.find('.') != std::string::npos) {
        mantissa.erase(mantissa.find_last_not_of('0') + 1);
        if (mantissa.back() == '.') mantissa.pop_back();
    }
    const int exponent = std::stoi(s.substr(e + 1));
    return mantissa + "e" + std::to_string(exponent);
}

}  // namespace plot
