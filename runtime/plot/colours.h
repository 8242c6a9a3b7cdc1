// SPDX-License-Identifier: MIT
// The graph's colours from the desktop's: contrast after WCAG 2.x, a curve colour that
// stands out on any background, and the rules that keep a graph readable whatever a
// theme says. Each back end reads its desktop's colours into ThemeColours; this turns
// them into the Palette it paints with.
#pragma once

#include <optional>

#include "style.h"

namespace plot {

// A theme's colour as the toolkit gives it: sRGB components and opacity, 0 to 1.
struct Rgba {
    double r, g, b, a;
};

struct Palette {
    Rgb background;  // the plot, and on Windows the window around it
    Rgb text;        // labels and axis names
    Rgb axis;        // frame and tick marks
    Rgb grid;
    Rgb curve;       // the curve, its markers and the ring around the chosen sample
    Rgb focus;       // the keyboard focus indication, drawn on the background
    bool operator==(const Palette&) const = default;
};

// What a desktop says about its colours. Anything may be missing.
struct ThemeColours {
    std::optional<Rgba> background;  // of a view, such as a list or a text area
    std::optional<Rgba> text;        // on that background
    // Used in high-contrast mode only, where the graph takes every colour from the theme:
    std::optional<Rgba> grid;        // lines that are not data (GTK: borders; Windows: grey text)
    std::optional<Rgba> accent;      // the data (GTK, Windows: the selection's colour)
    bool high_contrast = false;
};

// WCAG 2.x's smallest contrast for graphics and large text, and what the graph keeps
// between its background and its text, curve and focus indication.
inline constexpr double kMinContrast = 3.0;

// Relative luminance of an sRGB colour, 0 for black to 1 for white (WCAG 2.x).
double relative_luminance(Rgb c);

// (L1 + 0.05) / (L2 + 0.05) with L1 the lighter: 1 for equal colours, 21 for black on white.
double contrast_ratio(Rgb a, Rgb b);

// The strong colour for the curve on `background`: the blue of light themes, or a light
// blue on dark ones, whichever stands out more; black or white where neither reaches
// kMinContrast.
Rgb curve_colour(Rgb background);

// The graph's own light colours, for light themes and as the fallback for unusable ones.
Palette light_palette();

// The palette for `theme`. A colour that is not fully opaque is taken as drawn over the
// light background (the text over the theme's background). When either of the theme's
// background and text is missing or they have less than kMinContrast, the light palette.
// In high contrast the frame is the text's colour, the grid the theme's if it can be
// seen (else the text's), the curve the accent if it has kMinContrast (else the text's).
Palette make_palette(const ThemeColours& theme);

}  // namespace plot
