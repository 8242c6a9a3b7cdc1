// SPDX-License-Identifier: MIT
// The view as four numbers; see view_ranges.h.
#include "view_ranges.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <system_error>

#include "readout.h"
#include "ticks.h"

namespace plot {
namespace {

// A range opened up to the narrowest view may reach a larger binade, whose narrowest view
// is wider again: a few rounds find a range that stays as it is.
constexpr int kWideningRounds = 8;

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// For a number from_chars found out of range: whether it is too large, rather than too
// close to 0. The decimal exponent of its leading digit is enough to tell, and is found
// from the digits before the point, the zeros after it and the exponent's sign.
bool beyond_largest(std::string_view text)
{
    std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
    long digits_before = 0, zeros_after = 0;
    bool nonzero = false, point = false;
    for (; i < text.size() && (is_digit(text[i]) || text[i] == '.'); ++i) {
        if (text[i] == '.') {
            point = true;
        } else if (!point) {
            nonzero = nonzero || text[i] != '0';
            if (nonzero) ++digits_before;
        } else if (!nonzero) {
            if (text[i] == '0') ++zeros_after;
            else nonzero = true;
        }
    }
    const long lead = digits_before > 0 ? digits_before : -zeros_after;
    if (i + 1 >= text.size()) return lead > 0;
    // An exponent so long that it does not fit a long is far beyond either end.
    const bool negative = text[i + 1] == '-';
    std::size_t from = i + 1 + (text[i + 1] == '-' || text[i + 1] == '+' ? 1 : 0);
    long exponent = 0;
    const auto read = std::from_chars(text.data() + from, text.data() + text.size(), exponent);
    if (read.ec == std::errc::result_out_of_range) return !negative;
    if (negative) exponent = -exponent;
    return lead + exponent > 0;
}

std::string named(const char* message, const char* label)
{
    return fill(tr(message), {{"field", tr(label)}});
}

bool same_bits(Range a, Range b)
{
    return std::signbit(a.lo) == std::signbit(b.lo) && std::signbit(a.hi) == std::signbit(b.hi) && a == b;
}

}  // namespace

ViewTexts view_texts(Ranges shown)
{
    return {exact_text(shown.x.lo), exact_text(shown.x.hi), exact_text(shown.y.lo), exact_text(shown.y.hi)};
}

std::optional<double> read_number(std::string_view text, const char* label, std::string& why)
{
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    if (text.empty()) {
        why = named(tr_mark("Write a number in \u201c{field}\u201d."), label);
        return std::nullopt;
    }
    // from_chars reads a '-' but no '+', and no space: "+-1" and "+ 1" are no numbers.
    std::string_view number = text;
    if (number.front() == '+') number.remove_prefix(1);
    double value = 0;
    const char* end = number.data() + number.size();
    const auto read = number.empty() || (number.front() == '-' && text.front() == '+')
                          ? std::from_chars_result{number.data(), std::errc::invalid_argument}
                          : std::from_chars(number.data(), end, value, std::chars_format::general);
    if (read.ec == std::errc() && read.ptr == end) {
        if (std::isfinite(value)) return value;
        why = named(tr_mark("\u201c{field}\u201d must be a finite number."), label);
    } else if (read.ec == std::errc::result_out_of_range && read.ptr == end) {
        why = beyond_largest(number)
                  ? named(tr_mark("\u201c{field}\u201d is too large: no double is beyond \u00b11.7976931348623157e308."), label)
                  : named(tr_mark("\u201c{field}\u201d is too close to 0: write 0, or a number from 5e-324 on."), label);
    } else if (text.find(',') != std::string_view::npos) {
        why = named(tr_mark("\u201c{field}\u201d has a comma: write the decimal point as a point (1.5), "
                            "and no separators between thousands."),
                    label);
    } else {
        why = named(tr_mark("\u201c{field}\u201d is not a number: write one as 0.25, -3 or 1.5e-6."), label);
    }
    return std::nullopt;
}

Range at_least_narrowest(Range r)
{
    const double narrowest = narrowest_width(r);
    // In halves, so that the width of [-DBL_MAX, DBL_MAX] does not overflow.
    if (r.hi / 2 - r.lo / 2 < narrowest / 2) {
        const double centre = r.lo / 2 + r.hi / 2;
        r.lo = centre - narrowest / 2;
        r.hi = centre + narrowest / 2;
        if (r.hi > DBL_MAX) r = {DBL_MAX - narrowest, DBL_MAX};
        if (r.lo < -DBL_MAX) r = {-DBL_MAX, -DBL_MAX + narrowest};
    }
    return r;
}

ViewEntry read_view(const ViewTexts& texts)
{
    ViewEntry entry;
    double values[kViewFields];
    for (std::size_t i = 0; i < kViewFields; ++i) {
        const auto value = read_number(texts[i], kViewFieldLabels[i], entry.message);
        if (!value) {
            entry.field = static_cast<ViewField>(i);
            return entry;
        }
        values[i] = *value;
    }
    for (const ViewField from : {kXFrom, kYFrom}) {
        if (values[from] < values[from + 1]) continue;
        entry.field = from;
        entry.message = fill(tr("\u201c{from}\u201d must be less than \u201c{to}\u201d."),
                             {{"from", tr(kViewFieldLabels[from])}, {"to", tr(kViewFieldLabels[from + 1])}});
        return entry;
    }
    const Ranges typed{{values[kXFrom], values[kXTo]}, {values[kYFrom], values[kYTo]}};
    Ranges widened = typed;
    for (Range* r : {&widened.x, &widened.y})
        for (int round = 0; round < kWideningRounds; ++round) {
            const Range wider = at_least_narrowest(*r);
            if (same_bits(wider, *r)) break;
            *r = wider;
        }
    const bool x_narrow = !same_bits(widened.x, typed.x), y_narrow = !same_bits(widened.y, typed.y);
    if (!x_narrow && !y_narrow) {
        entry.ranges = typed;
        return entry;
    }
    entry.field = x_narrow ? kXFrom : kYFrom;
    entry.texts = view_texts(widened);
    entry.message = x_narrow && y_narrow
                        ? tr("Both ranges are narrower than the graph can show at these values: the fields now "
                             "hold the narrowest views about their middles, which OK shows.")
                        : fill(tr("The range of {axis} is narrower than the graph can show at these values: the "
                                  "fields now hold the narrowest view about its middle, which OK shows."),
                               {{"axis", x_narrow ? "x" : "y"}});
    return entry;
}

std::string view_ranges_text(Ranges shown)
{
    return "x\t" + exact_text(shown.x.lo) + "\t" + exact_text(shown.x.hi) + "\ny\t" + exact_text(shown.y.lo) + "\t" +
           exact_text(shown.y.hi) + "\n";
}

std::string view_copy_failure(std::string_view why)
{
    return fill(tr("The view ranges could not be copied: {reason}"), {{"reason", tr(std::string(why).c_str())}});
}

}  // namespace plot
