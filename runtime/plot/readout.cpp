// SPDX-License-Identifier: MIT
// Numbers as text; see readout.h.
#include "readout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "style.h"
#include "text.h"

namespace plot {

// Turns samples, differences, view ends and whole series into text for the user, and fits a
// readout into the rows there is room for. Sample values go through exact_text, whose to_chars
// call without a precision gives the shortest digits that read back as the same double; view ends
// are rounded to what the view's width can tell apart. The readout texts part their fields with
// three spaces, and readout_lines breaks at the last such gap, so the wording and the line
// breaking have to change together.
std::string exact_text(double v)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, v);
    return std::string(text, result.ptr);
}

// `sample` must be an index into the series; it is not checked. In two rows "7   x = 1.5   y = 2"
// breaks before the y.
std::string readout_text(const Series& series, std::size_t sample)
{
    return std::to_string(sample) + "   x = " + exact_text(series.x[sample]) + "   y = " + exact_text(series.y[sample]);
}

std::string measure_text(const Series& series, std::size_t mark, std::optional<std::size_t> sample)
{
    const std::string marked = fill(tr("mark {mark}   x = {x}   y = {y}"), {{"mark", std::to_string(mark)},
                                                                           {"x", exact_text(series.x[mark])},
                                                                           {"y", exact_text(series.y[mark])}});
    if (!sample) return marked + "   " + tr("Measure: point at a sample; Shift+M clears the mark.");
    if (*sample == mark) return marked + "   " + tr("(the marked sample: M again clears the mark)");
    const std::size_t i = *sample;
    // Sample less mark: from (1, 10) to (3, 4) gives Δx = 2, Δy = -6 and a slope of -3.
    const double dx = series.x[i] - series.x[mark];
    const double dy = series.y[i] - series.y[mark];
    const std::string x = exact_text(dx), y = exact_text(dy);
    const std::string measure =
        dx == 0 ? fill(tr("\u0394x = {dx}   \u0394y = {dy}   no slope, as \u0394x is 0"), {{"dx", x}, {"dy", y}})
                : fill(tr("\u0394x = {dx}   \u0394y = {dy}   \u0394y/\u0394x = {slope}"),
                       {{"dx", x}, {"dy", y}, {"slope", exact_text(dy / dx)}});
    // The two samples after the slope, in brackets with no field gap in them: in two lines
    // (readout_lines) Δx and Δy then have the first, the slope and the samples the second.
    // TRANSLATORS: from the mark to the sample read: the differences are the latter's
    // values less the former's.
    const std::string both = fill(tr("(from mark {mark}: x = {mark_x}, y = {mark_y}; to {sample}: x = {x}, y = {y})"),
                                  {{"mark", std::to_string(mark)},
                                   {"mark_x", exact_text(series.x[mark])},
                                   {"mark_y", exact_text(series.y[mark])},
                                   {"sample", std::to_string(i)},
                                   {"x", exact_text(series.x[i])},
                                   {"y", exact_text(series.y[i])}});
    return measure + " " + both;
}

namespace {

// The same three spaces as in the texts above; were they to differ, readout_lines would wrap those
// texts by words instead.
constexpr std::string_view kFieldGap = "   ";

// `text` whole where it fits in `room`, else cut short; empty when nothing of it fits.
std::string fitted(std::string_view text, double room, const MeasureText& measure)
{
    if (text.empty() || measure(text).width <= room) return std::string(text);
    return elided(text, room, measure).value_or(std::string());
}

}  // namespace

// Goes by the longest readout, not the current one, so the number of rows depends on the room
// alone and stays put as the pointer moves between samples.
int readout_rows(double room, const MeasureText& measure)
{
    return measure(kLongestReadout).width <= room ? 1 : 2;
}

// The result has exactly max(rows, 1) lines, blank ones at the end where the text needs fewer, so
// its height does not change with the text.
std::string readout_lines(std::string_view text, double room, int rows, const MeasureText& measure)
{
    std::vector<std::string> lines;
    const std::size_t last_gap = text.rfind(kFieldGap);
    if (rows <= 1) {
        lines.push_back(fitted(text, room, measure));
    } else if (last_gap != std::string_view::npos) {
        lines.push_back(fitted(text.substr(0, last_gap), room, measure));
        lines.push_back(fitted(text.substr(last_gap + kFieldGap.size()), room, measure));
    } else {
        // Words, as many as fit on each line; the last line takes the rest.
        std::string_view rest = text;
        while (!rest.empty() && static_cast<int>(lines.size()) < rows - 1) {
            std::size_t end = rest.find(' ');
            // One word left, or a rest that fits whole: the line after the loop takes it.
            if (end == std::string_view::npos || measure(rest).width <= room) break;
            // Moves `end` on to the last space before which the text still fits. With room for 10
            // equal characters, "the quick brown fox" goes from 3 to 9 and stops at 15: "the
            // quick", then "brown fox".
            for (std::size_t next = rest.find(' ', end + 1);; next = rest.find(' ', next + 1)) {
                if (next == std::string_view::npos || measure(rest.substr(0, next)).width > room) break;
                end = next;
            }
            // Even the first word is too wide, so the rest is left to be cut short below.
            if (measure(rest.substr(0, end)).width > room) break;
            lines.emplace_back(rest.substr(0, end));
            rest.remove_prefix(end + 1);
        }
        lines.push_back(fitted(rest, room, measure));
    }
    std::string out = lines.front();
    for (std::size_t i = 1; i < static_cast<std::size_t>(std::max(rows, 1)); ++i) {
        out += '\n';
        if (i < lines.size()) out += lines[i];
    }
    return out;
}

std::string view_end_text(double v, double width)
{
    if (!std::isfinite(v) || !(width > 0) || !std::isfinite(width)) return exact_text(v);
    // The place of the last digit kept: a thousandth of the width, to the power of ten below.
    const int last = static_cast<int>(std::floor(std::log10(width / 1000)));
    // Less than half a unit of the last place rounds to nothing. This also keeps a zero from the
    // logarithm below.
    if (std::abs(v) < 0.5 * std::pow(10.0, last)) return "0";
    // Significant digits from the leading one to the last place. For v = 1.23456 and a width of 5,
    // `last` is -3 and this is 4, which gives "1.235".
    const int digits = static_cast<int>(std::floor(std::log10(std::abs(v)))) - last + 1;
    // 17 significant digits tell any double from its neighbours, so rounding would drop nothing.
    if (digits >= 17) return exact_text(v);
    // Without an exponent where a person writes none: "100000", "0.0012".
    char text[64];
    const double size = std::abs(v);
    std::string rounded;
    // These bounds keep the text within the buffer: a sign, 16 digits, a point and 20 decimals at
    // most. A positive `last` means no decimals, but whole digits all stay: 1234567 in a width of
    // 5e6 is not rounded to thousands.
    if (size >= 1e-4 && size < 1e16 && -last <= 20) {
        const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, std::max(0, -last));
        rounded.assign(text, result.ptr);
        // Only behind a point may zeros go, or "100" would become "1". "2.500" becomes "2.5", and
        // "3.000" loses its point too.
        if (rounded.find('.') != std::string::npos) {
            while (rounded.back() == '0') rounded.pop_back();
            if (rounded.back() == '.') rounded.pop_back();
        }
    } else {
        const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::general, std::max(digits, 1));
        rounded.assign(text, result.ptr);
    }
    // A negative value right at the half can pass the test above and still round to zero, as -0.5
    // does with no decimals.
    if (rounded == "-0") return "0";
    return rounded;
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
    // The index is built for this one call; a caller that has one already saves that work with the
    // other overload.
    return describe(SeriesIndex(series));
}

std::string describe(const SeriesIndex& index)
{
    const std::size_t n = index.size();
    std::string text =
        fill(tr_n("XY graph of {count} point", "XY graph of {count} points", n), {{"count", std::to_string(n)}});
    if (index.plottable() < n) text += ", " + not_shown(index);
    // Without a plottable sample there are no ranges to tell. An empty series ends here too, with
    // no word of hidden samples.
    if (index.plottable() == 0) return text;
    const Ranges r = index.data_ranges();
    return text + fill(tr("; x from {x_lo} to {x_hi}; y from {y_lo} to {y_hi}"),
                       {{"x_lo", exact_text(r.x.lo)},
                        {"x_hi", exact_text(r.x.hi)},
                        {"y_lo", exact_text(r.y.lo)},
                        {"y_hi", exact_text(r.y.hi)}});
}

}  // namespace plot
