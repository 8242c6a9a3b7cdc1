// SPDX-License-Identifier: MIT
// Axis ranges and "nice" tick marks after Heckbert, "Nice numbers for graph labels"
// (Graphics Gems, 1990): steps of {1, 2, 2.5, 5} x 10^k, ticks at integer multiples of the
// step that cover the data, so 0 is a tick whenever the range spans it. A tick stands at
// the double nearest the decimal its label writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry.h"

namespace plot {

// The same range, opened up around its centre when it is empty or too narrow to divide
// into ticks (all values equal, or a spread of a few subnormals).
Range widen_if_empty(Range range);

// The narrowest range about `range`'s values that a view may show: a few dozen units in
// the last place of its larger end, and never so narrow that the ticks would widen it.
double narrowest_width(Range range);

struct Ticks {
    double step;            // distance between ticks, {1, 2, 2.5, 5} x 10^exponent
    int exponent;           // decimal exponent of step
    bool quarter;           // the step's mantissa is 2.5, which needs one more decimal
    std::int64_t first;     // tick i names i x step, for i = first .. last
    std::int64_t last;

    // Where tick i stands: the double nearest the decimal i x step (tick_decimal), which
    // its label writes; not i * step rounded in doubles, which may be an ulp or two away,
    // a visible distance at the deepest views. An overflowing decimal is infinite.
    double value(std::int64_t i) const;
    std::int64_t count() const { return last - first + 1; }
};

// Ticks for `range` with at most `max_intervals` steps between the first and last tick
// (at least 1). The ticks cover the range, except where a covering tick would not be a
// finite double; then the last representable multiple of the step is used.
Ticks nice_ticks(Range range, int max_intervals);

// The ticks of the next coarser step after `ticks`' (1, 2, 2.5, 5, 10, 20, ...), covering
// `range` as nice_ticks does. `ticks` itself when no coarser step is a finite double.
Ticks coarser_ticks(const Ticks& ticks, Range range);

// `ticks` without those outside `range`; none left when first > last.
Ticks ticks_inside(Ticks ticks, Range range);

// Tick i names the decimal n x 10^e exactly: these two integers, from which every label
// is written.
struct Decimal {
    std::int64_t n;
    int e;
};
Decimal tick_decimal(const Ticks& ticks, std::int64_t i);

// A tick value written as a person writes it: as many decimals as the step needs, the same
// for every tick of the step (0.0, 0.2, ... 1.0; never "-0"), and an exponent only for
// very large or very small magnitudes. At any depth of zoom neighbouring labels differ and
// read back as the ticks they name.
std::string tick_label(const Ticks& ticks, std::int64_t i);

// The labels of an axis as it shows them, after matplotlib's ScalarFormatter: where the
// ticks share many leading digits, their common part is an offset written once at the
// axis end, and where the values are very large or small (or the offset leaves a very
// small spread), a power of ten is too; each tick label keeps only the digits that change,
// with as many decimals as the step needs, the same on every label. Tick i reads
// label x 10^power + offset, exactly, as decimals.
struct AxisText {
    std::vector<std::string> labels;  // one per tick, from ticks.first on
    std::string suffix;               // "" or, e.g., "×1e-12 +0.35", written once at the axis end
    int power = 0;                    // the labels are in units of 10^power
    Decimal offset{0, 0};             // added to label x 10^power
};
AxisText axis_text(const Ticks& ticks);

}  // namespace plot
