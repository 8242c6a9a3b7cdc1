// SPDX-License-Identifier: MIT
// The graph on Windows, drawn with GDI+: the painter keeps the picture of the scene and
// puts it on the window with its overlay; it replays the core's paint order on a canvas
// of its own (painter.cpp), and measures text with GDI+ too.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "plot/colours.h"
#include "plot/coverage.h"
#include "plot/paint.h"
#include "plot/scene.h"
#include "plot/view.h"

// windows.h declares HDC as HDC__* (STRICT, mingw-w64's default).
struct HDC__;
namespace Gdiplus {
class Bitmap;
class Font;
class Graphics;
}  // namespace Gdiplus

namespace backend {

// A coverage mask in colour `c`, its coverage as alpha, premultiplied: 0xAARRGGBB pixels,
// row by row, as GDI+'s PixelFormat32bppPARGB keeps them.
std::vector<std::uint32_t> premultiplied(const plot::Coverage& mask, plot::Rgb c);

// Paints the graph of one window. It picks the label font once, when it is made, since
// looking a font family up by name walks the system's fonts, and reads then whether the
// system sets text with ClearType. GDI+ must be running for
// as long as a painter exists.
class GdiplusPainter {
public:
    GdiplusPainter();
    ~GdiplusPainter();
    GdiplusPainter(const GdiplusPainter&) = delete;
    GdiplusPainter& operator=(const GdiplusPainter&) = delete;

    // Measures a line of label text in logical pixels, for plot::View's layout. Valid for
    // as long as the painter.
    plot::MeasureText measure() const;
    // The same in the title face (plot::Face::title).
    plot::MeasureText measure_title() const;

    // Draws the view's scene over `width` x `height` device pixels of `dc`, at `scale`
    // device pixels per logical pixel, with the view's overlay over it and the focus ring
    // if `focus` is set. The scene is drawn once into a kept bitmap, with its curve from
    // `art`, and again only after drop_picture() or when the size, scale or colours
    // change; each paint copies that bitmap into a back buffer, draws the overlay there
    // and copies the buffer to `dc` in one go.
    void paint(HDC__* dc, int width, int height, double scale, const plot::View& view, const plot::Palette& colours,
               bool focus, const plot::CurveArt& art);
    // Whether paint() with these would only copy the kept bitmap, and so not look at its art.
    bool has_picture(int width, int height, double scale, const plot::Palette& colours) const;
    // The scene was laid out anew (a new view), or its curve is ready: the kept bitmap no
    // longer shows it.
    void drop_picture() { drawn_.valid = false; }

    // The scene alone, at `scale`, as a bitmap of its own: for the clipboard and for files.
    std::unique_ptr<Gdiplus::Bitmap> picture(const plot::Scene& scene, double scale, const plot::Palette& colours,
                                             const plot::CurveArt& art) const;

private:
    struct Font;
    plot::MeasureText measure_in(const Gdiplus::Font* font) const;
    class Buffer;
    // `on_screen`: for the window, whose screen ClearType's subpixels are made for.
    void draw_picture(Gdiplus::Graphics& g, int width, int height, const plot::Scene& scene, double scale,
                      const plot::Palette& colours, const plot::CurveArt& art, bool on_screen) const;
    // What the kept bitmap shows.
    struct Drawn {
        int width = 0;
        int height = 0;
        double scale = 0;
        plot::Palette colours{};
        bool valid = false;
        bool operator==(const Drawn&) const = default;
    };
    std::unique_ptr<Font> font_;
    std::unique_ptr<Gdiplus::Bitmap> measure_bitmap_;
    std::unique_ptr<Gdiplus::Graphics> measure_graphics_;
    std::unique_ptr<Buffer> kept_;   // the scene
    std::unique_ptr<Buffer> frame_;  // the scene with its overlay, as it goes to the window
    Drawn drawn_;
    // The system sets its text with ClearType (as it was when the painter was made): so do
    // the labels on the screen, and their measure.
    bool cleartype_;
};

}  // namespace backend
