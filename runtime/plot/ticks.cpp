// SPDX-License-Identifier: MIT
// Nice ranges, ticks and tick labels; see ticks.h.
#include "ticks.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace plot {
namespace {

// Below this width a range cannot be cut into steps whose powers of ten stay normal doubles.
constexpr double kNarrowestRange = 1e-280;
// Share of |centre| added on each side when a range has to be opened up.
constexpr double kWidenFraction = 0.1;
constexpr int kMostIntervals = 1000;
// Finest step relative to the values: 2^-50, at least four units in the last place, so
// that neighbouring ticks are always distinct doubles.
constexpr double kFinestStep = 0x1p-50;
// The narrowest view: this many units in the last place of its larger end, wide enough
// for a few ticks at the finest step.
constexpr double kNarrowestViewUlps = 64;
// An axis's offset must spare each label at least this many digits (matplotlib's
// axes.formatter.offset_threshold).
constexpr int kOffsetDigits = 4;
// Values from 10^-4 to below 10^6 are written plainly; beyond, in units of a power of ten
// (matplotlib's axes.formatter.limits).
constexpr int kLowestPlainPower = -5;
constexpr int kHighestPlainPower = 6;

// m x 10^k (m being 1, 2, 2.5 or 5) as the double nearest to it: read from its decimal
// text, which from_chars rounds correctly on every C library, where pow(10, k) is off by
// a few units in the last place on some (msvcrt). 0.2, not 2 x 0.1000000000000000055.
double scaled_power(double m, int k)
{
    char text[24];
    const bool quarter = m == 2.5;
    // Two digits at most, then 'e', then the exponent: the first part leaves room.
    char* end = std::to_chars(text, text + 8, quarter ? 25 : static_cast<int>(m)).ptr;
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, quarter ? k - 1 : k).ptr;
    double v = 0;
    const auto result = std::from_chars(text, end, v);
    if (result.ec == std::errc::result_out_of_range) return k > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return v;
}

std::string digits(std::uint64_t n)
{
    char text[24];
    return std::string(text, std::to_chars(text, text + sizeof text, n).ptr);
}

std::uint64_t magnitude_of(std::int64_t n)
{
    return n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
}

int digit_count(std::uint64_t n)
{
    int count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

// 10^q for q = 0 .. 19, the powers an unsigned 64-bit integer holds.
std::uint64_t power_of_ten(int q)
{
    std::uint64_t p = 1;
    for (int k = 0; k < q; ++k) p *= 10;
    return p;
}
constexpr int kLargestPowerOfTen = 19;

// n x 10^e with max(0, -e) decimals: "0.0", "-0.25", "120".
std::string fixed_text(std::int64_t n, int e)
{
    const std::string sign = n < 0 ? "-" : "";
    std::string d = digits(magnitude_of(n));
    if (e >= 0) return n == 0 ? "0" : sign + d + std::string(static_cast<std::size_t>(e), '0');
    const auto decimals = static_cast<std::size_t>(-e);
    if (d.size() <= decimals) d.insert(0, decimals + 1 - d.size(), '0');
    d.insert(d.size() - decimals, ".");
    return sign + d;
}

// n x 10^e as "2.5e7": no trailing zeros, no '+', no leading zeros in the exponent.
std::string scientific_text(std::int64_t n, int e)
{
    if (n == 0) return "0";
    const std::string sign = n < 0 ? "-" : "";
    std::string d = digits(magnitude_of(n));
    while (d.size() > 1 && d.back() == '0') {
        d.pop_back();
        ++e;
    }
    const int exponent = e + static_cast<int>(d.size()) - 1;
    if (d.size() > 1) d.insert(1, ".");
    char text[8];
    return sign + d + "e" + std::string(text, std::to_chars(text, text + sizeof text, exponent).ptr);
}

// Ticks of `t`'s step from the multiple at or below range.lo to the one at or above
// range.hi, less any multiple that overflows.
Ticks covering(Ticks t, Range range)
{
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

}  // namespace

double narrowest_width(Range range)
{
    const double magnitude = std::max(std::abs(range.lo), std::abs(range.hi));
    const double ulp = magnitude >= DBL_MIN ? std::ldexp(1.0, std::ilogb(magnitude) - (DBL_MANT_DIG - 1)) : 0.0;
    return std::max(kNarrowestViewUlps * ulp, 4 * kNarrowestRange);
}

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

    return covering(t, range);
}

Ticks coarser_ticks(const Ticks& ticks, Range range)
{
    range = widen_if_empty(range);
    const std::int64_t m = ticks.quarter ? 25 : tick_decimal(ticks, 1).n;
    Ticks next{0, ticks.exponent, false, 0, 0};
    if (m == 1) next.step = scaled_power(2.0, next.exponent);
    else if (m == 2) next = Ticks{scaled_power(2.5, next.exponent), next.exponent, true, 0, 0};
    else if (m == 25) next.step = scaled_power(5.0, next.exponent);
    else next = Ticks{scaled_power(1.0, next.exponent + 1), next.exponent + 1, false, 0, 0};
    if (!std::isfinite(next.step) || next.exponent > DBL_MAX_10_EXP) return ticks;
    return covering(next, range);
}

double Ticks::value(std::int64_t i) const
{
    // Read from the decimal's text "n e e", which from_chars rounds correctly, as it does
    // the steps (scaled_power).
    const Decimal d = tick_decimal(*this, i);
    char text[48];
    char* end = std::to_chars(text, text + 24, d.n).ptr;
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, d.e).ptr;
    double v = 0;
    const auto result = std::from_chars(text, end, v);
    if (result.ec == std::errc::result_out_of_range) {
        const double size = d.e > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return d.n < 0 ? -size : size;
    }
    return v;
}

Ticks ticks_inside(Ticks t, Range range)
{
    while (t.first <= t.last && t.value(t.first) < range.lo) ++t.first;
    while (t.last >= t.first && t.value(t.last) > range.hi) --t.last;
    return t;
}

Decimal tick_decimal(const Ticks& ticks, std::int64_t i)
{
    // Tick i names i x m x 10^e exactly, m being 1, 2 or 5, or 25 with e one lower.
    const std::int64_t m = ticks.quarter ? 25 : std::llround(ticks.step / scaled_power(1.0, ticks.exponent));
    const int e = ticks.quarter ? ticks.exponent - 1 : ticks.exponent;
    std::int64_t n = 0;
    // |i| stays below 2^52 for the finest step, so this cannot overflow; but be sure.
    if (__builtin_mul_overflow(i, m, &n)) n = i < 0 ? INT64_MIN : INT64_MAX;
    return {n, e};
}

std::string tick_label(const Ticks& ticks, std::int64_t i)
{
    // Written from the integers, so that the label is the decimal the tick stands for at
    // any depth of zoom, and it never passes through the C library's locale.
    const Decimal d = tick_decimal(ticks, i);
    const double largest = std::max(std::abs(ticks.value(ticks.first)), std::abs(ticks.value(ticks.last)));
    if (largest < 1e7 && (ticks.exponent > -5 || largest >= 1e-3)) return fixed_text(d.n, d.e);
    return scientific_text(d.n, d.e);
}

AxisText axis_text(const Ticks& ticks)
{
    AxisText text;
    if (ticks.count() <= 0) return text;
    const Decimal lo = tick_decimal(ticks, ticks.first), hi = tick_decimal(ticks, ticks.last);
    const int e = lo.e;

    // The offset, as matplotlib finds it: the ticks' common leading digits, used when all
    // ticks have one sign and it saves at least kOffsetDigits digits of each label.
    std::int64_t offset = 0;
    if (ticks.count() >= 2 && (lo.n > 0 || hi.n < 0)) {
        const std::uint64_t a = std::min(magnitude_of(lo.n), magnitude_of(hi.n));
        const std::uint64_t b = std::max(magnitude_of(lo.n), magnitude_of(hi.n));
        const auto above = [](std::uint64_t v, int q) { return q >= kLargestPowerOfTen + 1 ? 0 : v / power_of_ten(q); };
        // The lowest digit from which a and b agree.
        int q = 0;
        while (above(a, q) != above(b, q)) ++q;
        // Straddling a multiple of a large power of ten (0.9999 .. 1.0001): the lowest digit
        // from which they are at most one apart.
        if (q <= kLargestPowerOfTen && static_cast<long double>(b - a) * 100 <= static_cast<long double>(power_of_ten(q))) {
            q = 0;
            while (above(b, q) - above(a, q) > 1) ++q;
        }
        const std::uint64_t top = above(b, q);
        if (top >= power_of_ten(kOffsetDigits - 1)) {
            const auto common = static_cast<std::int64_t>(top * power_of_ten(q));
            offset = lo.n > 0 ? common : -common;
        }
    }

    // A power of ten where the values (or their spread beside an offset) are very large or
    // very small.
    const std::uint64_t size = offset != 0 ? static_cast<std::uint64_t>(hi.n - lo.n)
                                           : std::max(magnitude_of(lo.n), magnitude_of(hi.n));
    int power = size == 0 ? 0 : e + digit_count(size) - 1;
    if (power > kLowestPlainPower && power < kHighestPlainPower) power = 0;

    for (std::int64_t i = ticks.first; i <= ticks.last; ++i)
        text.labels.push_back(fixed_text(tick_decimal(ticks, i).n - offset, e - power));
    text.power = power;
    text.offset = {offset, e};
    if (power != 0) {
        char exponent[8];
        text.suffix = "\u00d71e" + std::string(exponent, std::to_chars(exponent, exponent + sizeof exponent, power).ptr);
    }
    if (offset != 0) {
        std::int64_t n = offset;
        int ne = e;
        while (n % 10 == 0) {
            n /= 10;
            ++ne;
        }
        const int magnitude = ne + digit_count(magnitude_of(n)) - 1;
        const std::string written =
            magnitude > kLowestPlainPower && magnitude < kHighestPlainPower ? fixed_text(n, ne) : scientific_text(n, ne);
        if (!text.suffix.empty()) text.suffix += " ";
        text.suffix += (n > 0 ? "+" : "") + written;
    }
    return text;
}

}  // namespace plot
