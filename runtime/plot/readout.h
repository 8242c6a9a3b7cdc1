// SPDX-License-Identifier: MIT
// Exact numbers as text: the readout line of a sample and the description of the data
// for screen readers, each number written so that it reads back as the same double.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "scene.h"
#include "series.h"
#include "series_index.h"

namespace plot {

// The shortest text that reads back as the same double: "0.35000000000000003", "-0".
std::string exact_text(double v);

// "35   x = 0.35000000000000003   y = -1.2250000000000003" for sample 35.
std::string readout_text(const Series& series, std::size_t sample);

// The readout with a sample marked: the measure from `mark` to `sample`, then both samples.
// Δx and Δy are the sample's values less the mark's, and the slope Δy/Δx, each computed
// in doubles and written as readout_text writes values:
// "Δx = 0.15   Δy = -0.825   Δy/Δx = -5.5 (from mark 20: x = 0.2, y = -0.4; to 35: x = 0.35, y = ...)".
// The measure goes first, as one line is cut at its end in a narrow window; in two lines
// (readout_lines) Δx and Δy are the first, the slope and the samples the second. With no
// sample read, or the mark itself, the mark's fields and then how to measure from it.
std::string measure_text(const Series& series, std::size_t mark, std::optional<std::size_t> sample);

// The longest readout a sample can have: an index of seven digits (ten million samples)
// and two numbers of 17 digits with sign, point and exponent. A line as wide as this holds
// every readout of a series that long.
inline constexpr const char* kLongestReadout =
    "9999999   x = -2.2250738585072014e-308   y = -2.2250738585072014e-308";

// How many lines the readout takes in a line `room` wide: one where every readout fits
// on it, else two. It depends on the width alone, so that the line under the graph keeps
// its height as the pointer goes from sample to sample.
int readout_rows(double room, const MeasureText& measure);

// The readout `text` in `rows` lines joined by '\n' (the last empty where the text needs
// fewer), none wider than `room`. In one line, the text cut short with an ellipsis where
// it must be. In more, a sample's readout puts its last field (y) on the last line, the
// fields before it (index and x) on the first, so that y is always whole and always in
// the same place; a text without fields (the hint) is wrapped between words, the last
// line cut short where the rest does not fit.
std::string readout_lines(std::string_view text, double room, int rows, const MeasureText& measure);

// `v`, an end of a view `width` wide, rounded to a thousandth of the width (about a pixel)
// and written in the digits that leaves: "0.35" rather than "0.35000000000000003", and "0"
// for a value that close to zero. Two ends a width apart stay apart. Where the rounding
// would keep 17 digits or more (a view a few ulps wide), the exact text.
std::string view_end_text(double v, double width);

// How many samples are drawn when some are not: "97 of 100 shown, 3 not finite", or "none
// shown, 3 not finite". A sample is drawn when both its values are finite.
std::string not_shown(const SeriesIndex& index);

// "XY graph of 100 points; x from 0 to 0.99; y from -9.801 to -0"; when some samples
// cannot be drawn, "XY graph of 100 points, 97 of 100 shown, 3 not finite; x from ...".
std::string describe(const Series& series);
// The same from the index, without another pass over the samples.
std::string describe(const SeriesIndex& index);

}  // namespace plot
