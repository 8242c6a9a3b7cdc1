// Draws a laid-out graph with GDI+, measuring its text with GDI+ too.
#pragma once

#include <memory>

#include "plot/series.h"

// windows.h declares HDC as HDC__* (STRICT, mingw-w64's default).
struct HDC__;

namespace backend {

// Paints the graph of one window. It picks the label font once, when it is made, since
// looking a font family up by name walks the system's fonts. GDI+ must be running for
// as long as a painter exists.
class GdiplusPainter {
public:
    GdiplusPainter();
    ~GdiplusPainter();
    GdiplusPainter(const GdiplusPainter&) = delete;
    GdiplusPainter& operator=(const GdiplusPainter&) = delete;

    // Fills `width` x `height` device pixels of `dc` with the background and draws the
    // graph of `series` in the top `graph_height` of them, at `scale` device pixels per
    // logical pixel. It is drawn in a back buffer and copied to `dc` in one go.
    void paint(HDC__* dc, int width, int height, int graph_height, double scale, const plot::Series& series);

private:
    struct Font;
    std::unique_ptr<Font> font_;
};

}  // namespace backend
