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

std::string measure_text(const Series& series, std::size_t mark, std::optional<std::size_t> sample)
{
    const std::string marked = fill(tr("mark {mark}   x = {x}   y = {y}"), {{"mark", std::to_string(mark)},
                                                                           {"x", exact_text(series.x[mark])},
                                                                           {"y", exact_text(series.y[mark])}});
    if (!sample) return marked + "   " + tr("Point at a sample to measure it from the mark; Shift+M clears the mark.");
    if (*sample == mark) return marked + "   " + tr("(the marked sample: M again clears the mark)");
    const std::size_t i = *sample;
    const double dx = series.x[i] - series.x[mark];
    const double dy = series.y[i] - series.y[mark];
    const std::string n = std::to_string(i), m = std::to_string(mark), x = exact_text(dx), y = exact_text(dy);
    // TRANSLATORS: "{sample} − {mark}" says which way the differences go: the sample read
    // less the marked one.
    const std::string measure =
        dx == 0 ? fill(tr("{sample} \u2212 {mark}:   \u0394x = {dx}   \u0394y = {dy}   no slope, as \u0394x is 0"),
                       {{"sample", n}, {"mark", m}, {"dx", x}, {"dy", y}})
                : fill(tr("{sample} \u2212 {mark}:   \u0394x = {dx}   \u0394y = {dy}   \u0394y/\u0394x = {slope}"),
                       {{"sample", n}, {"mark", m}, {"dx", x}, {"dy", y}, {"slope", exact_text(dy / dx)}});
    return measure + "   " + readout_text(series, i) + "   " + marked;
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
