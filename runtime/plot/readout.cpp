// SPDX-License-Identifier: MIT
// Numbers as text; see readout.h.
#include "readout.h"

#include <charconv>
#include <cmath>

#include "style.h"
#include "text.h"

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

std::string not_shown(const SeriesIndex& index)
{
    const std::size_t n = index.size(), shown = index.plottable();
    const std::string hidden = std::to_string(n - shown);
    if (shown == 0) return fill(tr("none shown, {hidden} not finite"), {{"hidden", hidden}});
    return fill(tr("{shown} of {count} shown, {hidden} not finite"),
                {{"shown", std::to_string(shown)}, {"count", std::to_string(n)}, {"hidden", hidden}});
}

std::string describe(const Series& series)
{
    return describe(SeriesIndex(series));
}

std::string describe(const SeriesIndex& index)
{
    const std::size_t n = index.size();
    std::string text =
        fill(tr_n("XY graph of {count} point", "XY graph of {count} points", n), {{"count", std::to_string(n)}});
    if (index.plottable() < n) text += ", " + not_shown(index);
    if (index.plottable() == 0) return text;
    const Ranges r = index.data_ranges();
    return text + fill(tr("; x from {x_lo} to {x_hi}; y from {y_lo} to {y_hi}"),
                       {{"x_lo", exact_text(r.x.lo)},
                        {"x_hi", exact_text(r.x.hi)},
                        {"y_lo", exact_text(r.y.lo)},
                        {"y_hi", exact_text(r.y.hi)}});
}

}  // namespace plot
