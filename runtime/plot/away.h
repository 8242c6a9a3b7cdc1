// SPDX-License-Identifier: MIT
// Where the data went when none of it is in view: the plottable sample nearest the plot,
// an arrow at the plot's edge that points the way to it, and the line that says how to
// get back. The view finds it with each layout; the overlay draws it (paint.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "geometry.h"
#include "scene.h"
#include "series.h"
#include "series_index.h"

namespace plot {

struct DataAway {
    std::size_t sample;  // the plottable sample nearest the plot, on screen
    Point edge;          // the point of the plot nearest to it, on the plot's edge
    Point toward;        // the way from `edge` to the sample: a unit vector, y down
};

// Nothing while a plottable sample of `index`'s series lies in the view of `scene` (its
// ends included, as the ring and the markers judge it), or when none is plottable. Of two
// samples as near, the earlier. The series is read through only while none is in view.
std::optional<DataAway> data_away(const SeriesIndex& index, const Scene& scene);

// The arrow's lines, inside `plot`: its tip style::kAwayInset inside `away.edge`, along
// the edge no nearer a corner than the arrow is long, its shaft and head behind the tip.
std::vector<Segment> away_arrow(const DataAway& away, const Rect& plot);

// "No points in view; Ctrl+0 shows the whole graph.", in the user's language.
std::string away_text();

}  // namespace plot
