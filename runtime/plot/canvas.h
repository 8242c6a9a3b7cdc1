// SPDX-License-Identifier: MIT
// What the core draws on. The paint order (paint.h) walks a frame and calls these; cairo,
// GDI+ and the SVG writer each implement them, and decide nothing of their own: which
// lines, in which order, stroked or from a mask, and where the overlay goes are all the
// core's. Coordinates are logical pixels with pixel centres at .5, so that a one-pixel
// line along y = 10.5 covers one row; a back end scales to its device pixels.
#pragma once

#include <span>

#include "geometry.h"
#include "scene.h"
#include "style.h"

namespace plot {

class Coverage;

enum class LineCap { butt, square };

// Where a mask drawn for an earlier layout goes on this one: its logical point p goes to
// (x_scale * p.x + x_offset, y_scale * p.y + y_offset), and only what falls inside `clip`
// (the plot) is shown.
struct MaskPlacement {
    double x_scale, x_offset;
    double y_scale, y_offset;
    Rect clip;
};

class Canvas {
public:
    // The whole area in `colour`.
    virtual void clear(Rgb colour) = 0;
    // Straight lines of one colour and width, each on its own.
    virtual void lines(std::span<const Segment> segments, Rgb colour, double width, LineCap cap) = 0;

    // The curve: polylines of `width` with round caps and joins, each begun by move_to,
    // drawn as one stroke would draw them. A canvas may stroke them a batch at a time,
    // where its library cannot hold a long path at once.
    virtual void begin_curve(Rgb colour, double width) = 0;
    virtual void move_to(Point at) = 0;
    virtual void line_to(Point at) = 0;
    virtual void end_curve() = 0;
    // Filled circles.
    virtual void discs(std::span<const Point> centres, double radius, Rgb colour) = 0;
    // A coverage mask of the whole area in device pixels at `scale` per logical pixel,
    // painted through in `colour`; with `placement`, moved and stretched as it says.
    virtual void mask(const Coverage& mask, double scale, Rgb colour, const MaskPlacement* placement) = 0;

    // One line of text in the face `label.face` says (style.h), its measured box's top
    // left at `label.box`'s.
    virtual void text(const Label& label, Rgb colour) = 0;

    // The overlay: a circle's outline; a rectangle filled with `colour` at `fill_alpha`
    // and outlined in it; a dashed outline (dashes and gaps of `dash`).
    virtual void circle(Point centre, double radius, double width, Rgb colour) = 0;
    virtual void band(Rect r, Rgb colour, double fill_alpha, double width) = 0;
    virtual void dashed_rect(Rect r, double width, double dash, Rgb colour) = 0;

protected:
    ~Canvas() = default;
};

}  // namespace plot
