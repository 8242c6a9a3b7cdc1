// SPDX-License-Identifier: MIT
// A laid-out scene as an SVG document, for back ends whose drawing library writes no SVG
// of its own (GDI+).
#pragma once

#include <string>
#include <string_view>

#include "colours.h"
#include "curve.h"
#include "scene.h"

namespace plot {

// The whole scene in `colours`, in the painters' order and look: background, grid, axes,
// curves, marker dots, labels. One SVG user unit is one logical pixel. Labels are set in
// the sans-serif faces of style.h; a reader without them substitutes its own. The curve is
// `index`'s series, reduced per column as on the screen, so that a long series makes a
// document of the screen's size rather than of the series'.
//
// A long series in no order would make that one polyline per few samples: its curve comes
// instead as `curve_png`, a PNG of the curve and its dots over the whole area (transparent
// elsewhere), as the screen shows it, embedded as an image.
std::string svg_document(const SeriesIndex& index, const Scene& scene, const Palette& colours,
                         std::string_view curve_png = {});

// `bytes` in base64 (RFC 4648), with padding and no line breaks.
std::string base64(std::string_view bytes);

}  // namespace plot
