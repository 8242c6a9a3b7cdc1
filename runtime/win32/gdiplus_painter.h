// SPDX-License-Identifier: MIT
// Draws a laid-out graph with GDI+, measuring its text with GDI+ too.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "plot/colours.h"
#include "plot/scene.h"

// windows.h declares HDC as HDC__* (STRICT, mingw-w64's default).
struct HDC__;

namespace backend {

// The graph's colours from the system colours as they are now: the window's background
// and text (COLOR_WINDOW, COLOR_WINDOWTEXT); in high-contrast mode (SPI_GETHIGHCONTRAST)
// grey text and the selection (COLOR_GRAYTEXT, COLOR_HIGHLIGHT) for the grid and the
// curve, and nothing of the graph's own, as Windows' own controls do.
plot::Palette system_palette();

// Paints the graph of one window. It picks the label font once, when it is made, since
// looking a font family up by name walks the system's fonts. GDI+ must be running for
// as long as a painter exists.
class GdiplusPainter {
public:
    GdiplusPainter();
    ~GdiplusPainter();
    GdiplusPainter(const GdiplusPainter&) = delete;
    GdiplusPainter& operator=(const GdiplusPainter&) = delete;

    // Draws the graph of `series` over `width` x `height` device pixels of `dc`, at `scale`
    // device pixels per logical pixel, in the system's colours, with a ring around the
    // marker of sample `highlight` if it has one and a focus rectangle if `focus` is set,
    // and returns the scene it drew. It is drawn in a back buffer and copied to `dc` in one
    // go. The buffer is kept: while the size, scale, series (the same object, taken to hold
    // the same data), highlight and colours stay as they were, painting again only copies
    // it and draws the focus rectangle.
    const plot::Scene& paint(HDC__* dc, int width, int height, double scale, const plot::Series& series,
                             std::optional<std::size_t> highlight, bool focus);

private:
    struct Font;
    class Buffer;
    // What the kept buffer shows.
    struct Drawn {
        int width = 0;
        int height = 0;
        double scale = 0;
        const plot::Series* series = nullptr;
        std::optional<std::size_t> highlight;
        plot::Palette colours{};
        bool operator==(const Drawn&) const = default;
    };
    std::unique_ptr<Font> font_;
    std::unique_ptr<Buffer> buffer_;
    Drawn drawn_;
    plot::Scene scene_;
};

}  // namespace backend
