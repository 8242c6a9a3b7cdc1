// SPDX-License-Identifier: MIT
// The GDI+ painter, and the canvas it draws the core's paint order on; see painter.h.
// Labels are measured with MeasureString for the plotting core. The core works in logical pixels; the Graphics is scaled by the
// window's DPI / 96, so pens, text and positions grow with it. A long series' curve comes
// as a coverage mask in device pixels, drawn 1:1 as a premultiplied ARGB bitmap.
#include "painter.h"

#include <windows.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "backend.h"
#include "plot/style.h"
#include "plot/text.h"
#include "utf.h"

namespace backend {

namespace gp = Gdiplus;

struct GdiplusPainter::Font {
    std::unique_ptr<gp::FontFamily> family;  // null when the system has no usable face
    std::unique_ptr<gp::Font> font;
    std::unique_ptr<gp::Font> title;  // a document's title: larger, and bold where the face has it
};

namespace {

bool usable(const gp::FontFamily& family)
{
    return family.GetLastStatus() == gp::Ok && family.IsAvailable() &&
           family.IsStyleAvailable(gp::FontStyleRegular);
}

std::unique_ptr<gp::FontFamily> clone_if_usable(const gp::FontFamily* family)
{
    if (family == nullptr || !usable(*family)) return nullptr;
    return std::unique_ptr<gp::FontFamily>(family->Clone());
}

std::unique_ptr<gp::FontFamily> first_usable(std::span<const char* const> names)
{
    for (const char* name : names) {
        auto family = std::make_unique<gp::FontFamily>(widen(name).c_str());
        if (usable(*family)) return family;
    }
    return nullptr;
}

// The order of plot/style.h: text must show even where none of the named faces exist.
std::unique_ptr<gp::FontFamily> pick_family()
{
    if (auto family = first_usable(plot::style::kWindowsFontFamilies)) return family;
    if (auto family = clone_if_usable(gp::FontFamily::GenericSansSerif())) return family;
    if (auto family = first_usable(plot::style::kWindowsLastFontFamilies)) return family;

    gp::InstalledFontCollection installed;
    const INT count = installed.GetFamilyCount();
    if (count <= 0) return nullptr;
    std::unique_ptr<gp::FontFamily[]> families(new gp::FontFamily[count]);
    INT found = 0;
    if (installed.GetFamilies(count, families.get(), &found) != gp::Ok) return nullptr;
    for (INT i = 0; i < found; ++i) {
        if (auto family = clone_if_usable(&families[i])) return family;
    }
    return nullptr;
}

// Whether the system smooths its own text with ClearType.
bool system_uses_cleartype()
{
    BOOL smoothing = FALSE;
    UINT type = 0;
    return ::SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &smoothing, 0) && smoothing &&
           ::SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &type, 0) && type == FE_FONTSMOOTHINGCLEARTYPE;
}

// How the labels are set. ClearType is made for the subpixels of the screen it is drawn
// for: a picture for a file or the clipboard may be shown on any screen, scaled or
// printed, so its text is greyscale, grid-fitted as the screen's is, so that labels take
// the width the layout measured for them in either. Without ClearType, antialiased.
gp::TextRenderingHint text_hint(bool cleartype, bool on_screen)
{
    if (!cleartype) return gp::TextRenderingHintAntiAlias;
    return on_screen ? gp::TextRenderingHintClearTypeGridFit : gp::TextRenderingHintAntiAliasGridFit;
}

gp::Color colour(plot::Rgb c)
{
    const auto byte = [](double v) { return static_cast<BYTE>(std::lround(v * 255)); };
    return gp::Color(255, byte(c.r), byte(c.g), byte(c.b));
}

gp::PointF point(plot::Point p)
{
    return gp::PointF(static_cast<gp::REAL>(p.x), static_cast<gp::REAL>(p.y));
}

// The mask's pixels in colour `c`, its coverage as alpha, premultiplied, as 0xAARRGGBB.
std::vector<std::uint32_t> coloured(const plot::Coverage& mask, gp::Color c)
{
    const int width = mask.width(), height = mask.height();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(std::max(0, width)) * static_cast<std::size_t>(std::max(0, height)));
    const auto times = [](unsigned channel, unsigned coverage) { return (channel * coverage + 127) / 255; };
    std::uint32_t* out = pixels.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, ++out) {
            const unsigned a = mask.at(x, y);
            // 0xAARRGGBB, which is B, G, R, A in memory.
            *out = a == 0 ? 0
                          : (std::uint32_t{a} << 24) | (times(c.GetR(), a) << 16) | (times(c.GetG(), a) << 8) |
                                times(c.GetB(), a);
        }
    }
    return pixels;
}

std::string status_text(gp::Status status)
{
    switch (status) {
    case gp::OutOfMemory: return plot::tr_mark("out of memory");
    case gp::InvalidParameter: return plot::tr_mark("an invalid parameter");
    case gp::GenericError: return plot::tr_mark("a generic error");
    case gp::ObjectBusy: return plot::tr_mark("an object in use");
    case gp::NotImplemented: return plot::tr_mark("not implemented");
    case gp::Win32Error: return plot::tr_mark("a system error");
    default: return "GDI+ status " + std::to_string(static_cast<int>(status));
    }
}

// The first failure of a run of drawing calls, or Ok.
class FirstFailure {
public:
    void operator+=(gp::Status status)
    {
        if (status_ == gp::Ok) status_ = status;
    }
    gp::Status status() const { return status_; }

private:
    gp::Status status_ = gp::Ok;
};

// The core's paint order replayed on a Graphics of `width` x `height` device pixels, in
// logical pixels at `scale` device pixels each. GDI+ sets pixels differently in each of
// its modes, and each surface of the graph has its own. The Graphics' state is as it was
// once the canvas goes. No text is drawn without a font (the system has none); a title is
// set in `title_font`.
class GdiplusCanvas final : public plot::Canvas {
public:
    enum class Surface {
        picture,  // the kept picture: antialiased, pixel centres at .5 as cairo's, text as `text` says
        overlay,  // the ring, the band and the way back over its copy: antialiased, GDI+'s own pixel offset
        focus,    // the focus ring: whole device pixels with no antialiasing, as Windows draws its own
    };

    GdiplusCanvas(gp::Graphics& g, double scale, int width, int height, Surface surface, const gp::Font* font,
                  const gp::Font* title_font = nullptr, gp::TextRenderingHint text = gp::TextRenderingHintAntiAlias)
        : g_(g), scale_(scale), width_(width), height_(height), font_(font), title_font_(title_font), state_(g.Save())
    {
        g_.ScaleTransform(static_cast<gp::REAL>(scale), static_cast<gp::REAL>(scale));
        if (surface == Surface::picture) {
            // Pixel centres at .5, as in cairo: the core puts one-pixel lines there to keep them sharp.
            g_.SetPixelOffsetMode(gp::PixelOffsetModeHalf);
        }
        if (surface != Surface::focus) g_.SetTextRenderingHint(text);
        if (surface != Surface::focus) g_.SetSmoothingMode(gp::SmoothingModeAntiAlias);
    }
    ~GdiplusCanvas() { g_.Restore(state_); }
    GdiplusCanvas(const GdiplusCanvas&) = delete;
    GdiplusCanvas& operator=(const GdiplusCanvas&) = delete;

    // The first call that failed, or Ok.
    gp::Status status() const { return outcome_.status(); }

    void clear(plot::Rgb c) override { outcome_ += g_.Clear(colour(c)); }

    void lines(std::span<const plot::Segment> segments, plot::Rgb c, double width, plot::LineCap cap) override
    {
        gp::Pen pen(colour(c), static_cast<gp::REAL>(width));
        outcome_ += pen.GetLastStatus();
        const gp::LineCap ends = cap == plot::LineCap::butt ? gp::LineCapFlat : gp::LineCapSquare;
        pen.SetLineCap(ends, ends, gp::DashCapFlat);
        for (const plot::Segment& s : segments) outcome_ += g_.DrawLine(&pen, point(s.a), point(s.b));
    }

    // GDI+ widens a whole polyline into one path before it fills it, which for millions of
    // points would be far too much: the curve goes to DrawLines a batch at a time.
    void begin_curve(plot::Rgb c, double width) override
    {
        curve_pen_ = std::make_unique<gp::Pen>(colour(c), static_cast<gp::REAL>(width));
        outcome_ += curve_pen_->GetLastStatus();
        curve_pen_->SetLineCap(gp::LineCapRound, gp::LineCapRound, gp::DashCapRound);
        curve_pen_->SetLineJoin(gp::LineJoinRound);
        points_.reserve(kCurveBatch);
    }
    void move_to(plot::Point at) override
    {
        draw_batch();
        points_.push_back(point(at));
    }
    // A batch goes on from the last point of the one before, so that the line is unbroken.
    void line_to(plot::Point at) override
    {
        if (points_.size() >= kCurveBatch) {
            const gp::PointF last = points_.back();
            draw_batch();
            points_.push_back(last);
        }
        points_.push_back(point(at));
    }
    void end_curve() override
    {
        draw_batch();
        curve_pen_.reset();
    }

    void discs(std::span<const plot::Point> centres, double radius, plot::Rgb c) override
    {
        gp::SolidBrush brush(colour(c));
        const auto diameter = static_cast<gp::REAL>(2 * radius);
        for (const plot::Point& at : centres) {
            outcome_ += g_.FillEllipse(&brush, static_cast<gp::REAL>(at.x - radius),
                                       static_cast<gp::REAL>(at.y - radius), diameter, diameter);
        }
    }

    // A premultiplied ARGB bitmap in the curve's colour, as GDI+ keeps them. Where it fits,
    // one of its pixels goes to one device pixel whatever the scale of the rest; moved, or
    // made at another scale, it is stretched smoothly. In device pixels a logical point p
    // goes to scale * (a * p + b), and the mask's pixel q is the logical point q / mask_scale.
    void mask(const plot::Coverage& mask, double mask_scale, plot::Rgb c, const plot::MaskPlacement* placement) override
    {
        const int width = mask.width(), height = mask.height();
        if (width <= 0 || height <= 0) return;
        std::vector<std::uint32_t> pixels;
        try {
            pixels = coloured(mask, colour(c));
        } catch (const std::bad_alloc&) {
            outcome_ += gp::OutOfMemory;
            return;
        }
        gp::Bitmap bitmap(width, height, width * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels.data()));
        if (bitmap.GetLastStatus() != gp::Ok) {
            outcome_ += bitmap.GetLastStatus();
            return;
        }
        const gp::GraphicsState state = g_.Save();
        g_.ResetTransform();
        g_.SetCompositingMode(gp::CompositingModeSourceOver);
        g_.SetInterpolationMode(gp::InterpolationModeNearestNeighbor);
        g_.SetPixelOffsetMode(gp::PixelOffsetModeHalf);
        if (placement != nullptr || mask_scale != scale_) {
            const plot::MaskPlacement where = placement != nullptr ? *placement : plot::MaskPlacement{1, 0, 1, 0, {}};
            const auto s = static_cast<gp::REAL>(scale_);
            if (placement != nullptr) {
                const plot::Rect& clip = where.clip;
                g_.SetClip(gp::RectF(static_cast<gp::REAL>(clip.x) * s, static_cast<gp::REAL>(clip.y) * s,
                                     static_cast<gp::REAL>(clip.width) * s, static_cast<gp::REAL>(clip.height) * s));
            }
            const double stretch = scale_ / mask_scale;
            const gp::Matrix m(static_cast<gp::REAL>(where.x_scale * stretch), 0, 0,
                               static_cast<gp::REAL>(where.y_scale * stretch),
                               static_cast<gp::REAL>(where.x_offset) * s, static_cast<gp::REAL>(where.y_offset) * s);
            g_.SetTransform(&m);
            // A move by whole device pixels (a picture's curve under its title) keeps each
            // pixel as it is.
            const auto whole = [](double v) { return v == std::round(v); };
            const bool moved_only = where.x_scale * stretch == 1 && where.y_scale * stretch == 1 &&
                                    whole(where.x_offset * scale_) && whole(where.y_offset * scale_);
            if (!moved_only) g_.SetInterpolationMode(gp::InterpolationModeBilinear);
        }
        outcome_ += g_.DrawImage(&bitmap, gp::Rect(0, 0, width, height), 0, 0, width, height, gp::UnitPixel);
        g_.Restore(state);
    }

    void text(const plot::Label& label, plot::Rgb c) override
    {
        const gp::Font* font = label.face == plot::Face::title ? title_font_ : font_;
        if (font == nullptr) return;
        gp::SolidBrush brush(colour(c));
        const std::wstring text = widen(label.text);
        outcome_ += g_.DrawString(text.c_str(), static_cast<INT>(text.size()), font, point({label.box.x, label.box.y}),
                                  gp::StringFormat::GenericTypographic(), &brush);
    }

    void circle(plot::Point centre, double radius, double width, plot::Rgb c) override
    {
        gp::Pen pen(colour(c), static_cast<gp::REAL>(width));
        outcome_ += g_.DrawEllipse(&pen, static_cast<gp::REAL>(centre.x - radius),
                                   static_cast<gp::REAL>(centre.y - radius), static_cast<gp::REAL>(2 * radius),
                                   static_cast<gp::REAL>(2 * radius));
    }

    void band(plot::Rect r, plot::Rgb c, double fill_alpha, double width) override
    {
        const gp::Color outline = colour(c);
        gp::SolidBrush fill(gp::Color(static_cast<BYTE>(std::lround(fill_alpha * 255)), outline.GetR(),
                                      outline.GetG(), outline.GetB()));
        const gp::RectF box(static_cast<gp::REAL>(r.x), static_cast<gp::REAL>(r.y), static_cast<gp::REAL>(r.width),
                            static_cast<gp::REAL>(r.height));
        outcome_ += g_.FillRectangle(&fill, box);
        gp::Pen pen(outline, static_cast<gp::REAL>(width));
        outcome_ += g_.DrawRectangle(&pen, box);
    }

    // In whole device pixels, so that the ring is crisp at any scale: the pen as wide as
    // `width` rounds to, the ring's outer edge as far in as `r`'s rounds to, on every side
    // alike, as the ring lies in its area. A GDI+ dash is a multiple of the pen's width.
    // Not DrawFocusRect: that inverts the pixels, and a middle grey inverts to much the same.
    void dashed_rect(plot::Rect r, double width, double dash, plot::Rgb c) override
    {
        const auto pen_width = static_cast<gp::REAL>(std::max(1.0, std::round(width * scale_)));
        gp::Pen pen(colour(c), pen_width);
        outcome_ += pen.GetLastStatus();
        const gp::REAL dashes[] = {static_cast<gp::REAL>(dash / width), static_cast<gp::REAL>(dash / width)};
        pen.SetDashPattern(dashes, 2);
        const auto inset_x = static_cast<INT>(std::lround((r.x - width / 2) * scale_));
        const auto inset_y = static_cast<INT>(std::lround((r.y - width / 2) * scale_));
        const gp::GraphicsState state = g_.Save();
        g_.ResetTransform();
        outcome_ += g_.DrawRectangle(&pen, inset_x, inset_y, width_ - 2 * inset_x - 1, height_ - 2 * inset_y - 1);
        g_.Restore(state);
    }

private:
    static constexpr std::size_t kCurveBatch = 4096;

    // A polyline of one point is no line: a lone sample is its marker alone.
    void draw_batch()
    {
        if (points_.size() >= 2)
            outcome_ += g_.DrawLines(curve_pen_.get(), points_.data(), static_cast<INT>(points_.size()));
        points_.clear();
    }

    gp::Graphics& g_;
    double scale_;
    int width_, height_;
    const gp::Font* font_;
    const gp::Font* title_font_;
    gp::GraphicsState state_;
    std::unique_ptr<gp::Pen> curve_pen_;  // between begin_curve and end_curve
    std::vector<gp::PointF> points_;      // of the curve, not drawn yet
    FirstFailure outcome_;
};

}  // namespace

std::vector<std::uint32_t> premultiplied(const plot::Coverage& mask, plot::Rgb c)
{
    return coloured(mask, colour(c));
}

// A memory DC holding a bitmap as large as the window's client area.
class GdiplusPainter::Buffer {
public:
    Buffer(HDC target, int width, int height)
        : width_(width), height_(height), dc_(::CreateCompatibleDC(target)),
          bitmap_(::CreateCompatibleBitmap(target, width, height))
    {
        if (dc_ != nullptr && bitmap_ != nullptr) old_ = ::SelectObject(dc_, bitmap_);
    }
    ~Buffer()
    {
        if (old_ != nullptr) ::SelectObject(dc_, old_);
        if (bitmap_ != nullptr) ::DeleteObject(bitmap_);
        if (dc_ != nullptr) ::DeleteDC(dc_);
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    bool ok() const { return old_ != nullptr; }
    bool fits(int width, int height) const { return width == width_ && height == height_; }
    HDC dc() const { return dc_; }

private:
    int width_;
    int height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_ = nullptr;
};

GdiplusPainter::GdiplusPainter()
    : font_(std::make_unique<Font>()), measure_bitmap_(std::make_unique<gp::Bitmap>(1, 1, PixelFormat32bppRGB)),
      cleartype_(system_uses_cleartype())
{
    if (measure_bitmap_->GetLastStatus() == gp::Ok) {
        measure_graphics_ = std::make_unique<gp::Graphics>(measure_bitmap_.get());
        measure_graphics_->SetTextRenderingHint(text_hint(cleartype_, true));
    }
    font_->family = pick_family();
    if (font_->family == nullptr) {
        report("no font is installed; the graph is drawn without its labels");
        return;
    }
    // In pixels, not points: the Graphics' own DPI does not then enter into it, only
    // the scale we set. kFontSize points at 96 DPI.
    font_->font = std::make_unique<gp::Font>(font_->family.get(),
                                             static_cast<gp::REAL>(plot::style::kFontSize * 96 / 72),
                                             gp::FontStyleRegular, gp::UnitPixel);
    if (font_->font->GetLastStatus() != gp::Ok) font_->font.reset();
    const gp::FontStyle title_style =
        font_->family->IsStyleAvailable(gp::FontStyleBold) ? gp::FontStyleBold : gp::FontStyleRegular;
    font_->title = std::make_unique<gp::Font>(font_->family.get(),
                                              static_cast<gp::REAL>(plot::style::kTitleFontSize * 96 / 72),
                                              title_style, gp::UnitPixel);
    if (font_->title->GetLastStatus() != gp::Ok) font_->title.reset();
}

GdiplusPainter::~GdiplusPainter() = default;

plot::MeasureText GdiplusPainter::measure() const
{
    return measure_in(font_->font.get());
}

plot::MeasureText GdiplusPainter::measure_title() const
{
    return measure_in(font_->title.get());
}

plot::MeasureText GdiplusPainter::measure_in(const gp::Font* font) const
{
    return [this, font](std::string_view text) {
        if (font == nullptr || text.empty() || measure_graphics_ == nullptr) return plot::Size{0, 0};
        const std::wstring wide = widen(text);
        gp::RectF box;
        measure_graphics_->MeasureString(wide.c_str(), static_cast<INT>(wide.size()), font, gp::PointF(0, 0),
                                         gp::StringFormat::GenericTypographic(), &box);
        return plot::Size{box.Width, box.Height};
    };
}

// The scene with `art`'s curve; when GDI+ fails on the way, the frame alone with a line
// that says so, and one line on stderr.
void GdiplusPainter::draw_picture(gp::Graphics& g, int width, int height, const plot::Scene& scene, double scale,
                                  const plot::Palette& colours, const plot::CurveArt& art, bool on_screen) const
{
    using Surface = GdiplusCanvas::Surface;
    const gp::TextRenderingHint text = text_hint(cleartype_, on_screen);
    std::string why;
    {
        GdiplusCanvas canvas(g, scale, width, height, Surface::picture, font_->font.get(), font_->title.get(), text);
        plot::paint_scene(canvas, scene, colours, art, measure());
        if (canvas.status() == gp::Ok) return;
        why = status_text(canvas.status());
    }
    report("cannot draw the graph: " + why);
    plot::CurveArt failed;
    failed.notice = plot::graph_failure(why);
    GdiplusCanvas canvas(g, scale, width, height, Surface::picture, font_->font.get(), font_->title.get(), text);
    plot::paint_scene(canvas, scene, colours, failed, measure());
}

bool GdiplusPainter::has_picture(int width, int height, double scale, const plot::Palette& colours) const
{
    return kept_ != nullptr && drawn_ == Drawn{width, height, scale, colours, true};
}

void GdiplusPainter::paint(HDC dc, int width, int height, double scale, const plot::View& view,
                           const plot::Palette& colours, bool focus, const plot::CurveArt& art)
{
    using Surface = GdiplusCanvas::Surface;
    const int buffer_width = std::max(1, width);
    const int buffer_height = std::max(1, height);
    const Drawn wanted{width, height, scale, colours, true};
    if (kept_ == nullptr || wanted != drawn_) {
        if (kept_ == nullptr || !kept_->fits(buffer_width, buffer_height)) {
            kept_.reset();
            frame_.reset();
            kept_ = std::make_unique<Buffer>(dc, buffer_width, buffer_height);
            frame_ = std::make_unique<Buffer>(dc, buffer_width, buffer_height);
        }
        if (!kept_->ok() || !frame_->ok()) {
            kept_.reset();
            frame_.reset();
            drawn_ = {};
            // No bitmap to keep the picture in: the frame straight on the window, saying so.
            report("cannot draw the graph: no memory for its bitmaps");
            gp::Graphics g(dc);
            plot::CurveArt failed;
            failed.notice = plot::graph_failure(plot::tr_mark("out of memory"));
            GdiplusCanvas canvas(g, scale, width, height, Surface::picture, font_->font.get(), font_->title.get(),
                                 text_hint(cleartype_, true));
            plot::paint_scene(canvas, view.scene(), colours, failed, measure());
            return;
        }
        {
            gp::Graphics g(kept_->dc());
            if (g.GetLastStatus() == gp::Ok) {
                draw_picture(g, buffer_width, buffer_height, view.scene(), scale, colours, art, true);
            } else {
                // No GDI+ on the bitmap at all: its background at least, never a black window.
                report("cannot draw the graph: " + status_text(g.GetLastStatus()));
                const COLORREF background = colour(colours.background).ToCOLORREF();
                const HBRUSH brush = ::CreateSolidBrush(background);
                const RECT all{0, 0, buffer_width, buffer_height};
                ::FillRect(kept_->dc(), &all, brush != nullptr ? brush : static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
                if (brush != nullptr) ::DeleteObject(brush);
            }
        }
        drawn_ = wanted;
    }
    ::BitBlt(frame_->dc(), 0, 0, buffer_width, buffer_height, kept_->dc(), 0, 0, SRCCOPY);
    {
        gp::Graphics g(frame_->dc());
        // In the labels' face: the line that says how to get back when no point is in view.
        GdiplusCanvas canvas(g, scale, buffer_width, buffer_height, Surface::overlay, font_->font.get(), nullptr,
                             text_hint(cleartype_, true));
        plot::paint_overlay(canvas, view, colours);
    }
    if (focus) {
        gp::Graphics g(frame_->dc());
        GdiplusCanvas canvas(g, scale, width, height, Surface::focus, nullptr);
        plot::paint_focus(canvas, view.scene().area, colours);
    }
    ::BitBlt(dc, 0, 0, buffer_width, buffer_height, frame_->dc(), 0, 0, SRCCOPY);
}

std::unique_ptr<gp::Bitmap> GdiplusPainter::picture(const plot::Scene& scene, double scale,
                                                    const plot::Palette& colours, const plot::CurveArt& art) const
{
    const int width = std::max(1, static_cast<int>(std::lround(scene.area.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(scene.area.height * scale)));
    auto bitmap = std::make_unique<gp::Bitmap>(width, height, PixelFormat32bppRGB);
    if (bitmap->GetLastStatus() != gp::Ok) return nullptr;
    gp::Graphics g(bitmap.get());
    if (g.GetLastStatus() != gp::Ok) return nullptr;
    draw_picture(g, width, height, scene, scale, colours, art, false);
    return bitmap;
}

}  // namespace backend
