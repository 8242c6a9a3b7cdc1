// SPDX-License-Identifier: MIT
// Exact numbers as text: the readout line of a sample and the description of the data
// for screen readers, each number written so that it reads back as the same double.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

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
// "35 − 20:   Δx = 0.15   Δy = -0.825   Δy/Δx = -5.5   35   x = 0.35 ...   mark 20   x = 0.2 ...".
// The measure goes first, as the line is cut at its end in a narrow window. With no sample
// read, or the mark itself, the mark alone and how to measure from it.
std::string measure_text(const Series& series, std::size_t mark, std::optional<std::size_t> sample);

// How many samples are drawn when some are not: "97 of 100 shown, 3 not finite", or "none
// shown, 3 not finite". A sample is drawn when both its values are finite.
std::string not_shown(const SeriesIndex& index);

// "XY graph of 100 points; x from 0 to 0.99; y from -9.801 to -0"; when some samples
// cannot be drawn, "XY graph of 100 points, 97 of 100 shown, 3 not finite; x from ...".
std::string describe(const Series& series);
// The same from the index, without another pass over the samples.
std::string describe(const SeriesIndex& index);

}  // namespace plot
