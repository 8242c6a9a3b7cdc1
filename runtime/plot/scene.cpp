// SPDX-License-Identifier: MIT
// Layout of one frame; see scene.h.
#include "scene.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "curve.h"
#include "style.h"

namespace plot {
namespace {

// Puts a one-pixel line on a pixel's centre so that it stays sharp; at an integer scale
// factor the same holds for the device pixels.
double snap(double p)
{
    return std::floor(p) + 0.5;
}

static_assert(style::kPlotInset >= style::kMarkerRadius + style::kAxisWidth + 1,
              "a marker at the edge of the view clears the frame, snapped to its pixel");

// The fewest pixels of plot the minimum area leaves: three steps of ticks each way.
constexpr double kMinPlotWidth = 3 * style::kMinTickSpacingX;
constexpr double kMinPlotHeight = 3 * style::kMinTickSpacingY;
// A typical y label, and about the longest offset an axis may have, for the minimum width.
constexpr const char* kTypicalLabel = "-10.0";
constexpr const char* kLongSuffix = "\u00d71e-300 -1.234567890123456e-300";
// Bounds on the search for a step.
constexpr int kMostRefinements = 10;
constexpr int kMostCoarsenings = 64;

struct Axis {
    Ticks ticks;
    Mapping map;
    AxisText text;
    double widest = 0;   // widest tick label
    double tallest = 0;  // tallest tick label
};

// The axis of `t`'s step over `range`. In the full view the axis runs from the first tick
// to the last; only where a covering tick would overflow does it end at the data instead.
// A view chosen by the user is shown exactly, with the ticks inside it.
Axis axis_of(const Ticks& t, Range range, bool exact, const MeasureText& measure)
{
    Axis a;
    if (exact) {
        a.ticks = ticks_inside(t, range);
        a.map.data_lo = range.lo;
        a.map.data_hi = range.hi;
    } else {
        range = widen_if_empty(range);
        a.ticks = t;
        a.map.data_lo = std::min(t.value(t.first), range.lo);
        a.map.data_hi = std::max(t.value(t.last), range.hi);
    }
    a.text = axis_text(a.ticks);
    for (const std::string& label : a.text.labels) {
        const Size s = measure(label);
        a.widest = std::max(a.widest, s.width);
        a.tallest = std::max(a.tallest, s.height);
    }
    return a;
}

// Ticks for `range` along `length` pixels: the finest step whose labels, as measured, stand
// their size and a gap apart at the pixels they are drawn at, no closer than the fewest
// pixels between ticks and no more than kMostTickIntervals of them. A view chosen by the
// user keeps at least two ticks inside it where any step gives two; if their labels cannot
// then stand apart, some are left out when they are placed.
Axis make_axis(Range range, bool exact, double length, bool vertical, const MeasureText& measure)
{
    using namespace style;
    const double spacing = vertical ? kMinTickSpacingY : kMinTickSpacingX;
    int n = std::clamp(static_cast<int>(length / spacing), 1, kMostTickIntervals);
    Ticks t = nice_ticks(range, n);
    if (exact) {
        for (int k = 0; k < kMostRefinements && ticks_inside(t, range).count() < 2; ++k) t = nice_ticks(range, n *= 2);
    }
    std::optional<Axis> finer;
    for (int k = 0; k < kMostCoarsenings; ++k) {
        Axis a = axis_of(t, range, exact, measure);
        if (exact && a.ticks.count() < 2 && finer) return *finer;
        // In halves, so that an axis spanning the whole of the doubles does not overflow.
        const double pitch = (t.step / 2) / (a.map.data_hi / 2 - a.map.data_lo / 2) * length;
        const double needed = std::max(spacing, vertical ? a.tallest + kMinLabelSpacingY : a.widest + kMinLabelSpacing);
        if ((pitch >= needed && a.ticks.count() - 1 <= kMostTickIntervals) || (!exact && a.ticks.count() <= 2)) return a;
        const Ticks next = coarser_ticks(t, range);
        if (next.step == t.step) return a;
        finer = std::move(a);
        t = next;
    }
    return *finer;
}

bool apart(const Rect& a, const Rect& b, double gap)
{
    return a.right() + gap <= b.x || b.right() + gap <= a.x || a.bottom() + gap <= b.y || b.bottom() + gap <= a.y;
}

// Keeps the labels that fit, in order of importance, as scene.h says.
class Placer {
public:
    explicit Placer(Size area) : area_(area) {}

    bool fits(const Rect& box) const
    {
        if (!(box.x >= 0 && box.y >= 0 && box.right() <= area_.width && box.bottom() <= area_.height)) return false;
        for (const Label& l : kept_)
            if (!apart(l.box, box, style::kLabelClearance)) return false;
        return true;
    }
    bool place(std::string text, const Rect& box)
    {
        if (!fits(box)) return false;
        kept_.push_back({std::move(text), box});
        return true;
    }
    std::vector<Label> take() { return std::move(kept_); }

private:
    Size area_;
    std::vector<Label> kept_;
};

}  // namespace

Size minimum_area(const MeasureText& measure)
{
    using namespace style;
    const double text_height = measure("0").height;
    const double width = 2 * kMargin + measure("y").width + kTitleGap + measure(kTypicalLabel).width + kLabelGap +
                         kTickLength + 2 * kPlotInset + kMinPlotWidth;
    const double height = 2 * kMargin + text_height / 2 + 2 * kPlotInset + kTickLength + kLabelGap + text_height +
                          kTitleGap + measure("x").height + kMinPlotHeight;
    // The longest offset has the axis's name beside it.
    const double offset_row = 2 * kMargin + measure("x").width + kTitleGap + measure(kLongSuffix).width;
    return {std::ceil(std::max(width, offset_row)), std::ceil(height)};
}

Scene build_scene(const Series& series, Size area, const MeasureText& measure, const std::optional<Ranges>& shown)
{
    return build_scene(SeriesIndex(series).data_ranges(), area, measure, shown);
}

Scene build_scene(Ranges full, Size area, const MeasureText& measure, const std::optional<Ranges>& shown)
{
    using namespace style;
    const Ranges data = shown.value_or(full);
    const bool exact = shown.has_value();
    const double text_height = measure("0").height;
    const Size x_name = measure("x");
    const Size y_name = measure("y");

    Scene scene;
    scene.area = area;

    // Vertical extent first: it depends only on the height of a line of text, and on
    // whether the y axis has an offset to write above the plot.
    const double bottom =
        area.height - kMargin - x_name.height - kTitleGap - text_height - kLabelGap - kTickLength - kPlotInset;
    double top = kMargin + text_height / 2 + kPlotInset;
    Axis y = make_axis(data.y, exact, std::max(1.0, bottom - top), true, measure);
    if (!y.text.suffix.empty()) {
        top = kMargin + text_height + kLabelGap + text_height / 2;
        y = make_axis(data.y, exact, std::max(1.0, bottom - top), true, measure);
    }
    const double plot_height = std::max(1.0, bottom - top);

    // The y labels' width fixes the left edge; the right edge leaves room for half the
    // last x label, whose width depends on the ticks that the width allows.
    const double left = kMargin + y_name.width + kTitleGap + y.widest + kLabelGap + kTickLength + kPlotInset;
    double right = area.width - kMargin - kPlotInset;
    // The ticks are those chosen for the plot's final width; should the last label still
    // not fit, it is left out.
    Axis x;
    for (int pass = 0; pass < 3; ++pass) {
        x = make_axis(data.x, exact, std::max(1.0, right - left), false, measure);
        const double half_last = x.text.labels.empty() ? 0 : measure(x.text.labels.back()).width / 2;
        const double fitting = area.width - kMargin - std::max(kPlotInset, half_last);
        if (fitting >= right || pass == 2) break;
        right = fitting;
    }

    scene.plot = Rect{left, top, std::max(1.0, right - left), plot_height};
    const Rect& p = scene.plot;
    scene.frame = Rect{p.x - kPlotInset, p.y - kPlotInset, p.width + 2 * kPlotInset, p.height + 2 * kPlotInset};
    const Rect& f = scene.frame;
    x.map.pixel_lo = p.x;
    x.map.pixel_hi = p.right();
    y.map.pixel_lo = p.bottom();
    y.map.pixel_hi = p.y;
    scene.x_map = x.map;
    scene.y_map = y.map;
    scene.x_ticks = x.ticks;
    scene.y_ticks = y.ticks;

    const double frame_l = snap(f.x), frame_r = snap(f.right()), frame_t = snap(f.y), frame_b = snap(f.bottom());
    std::vector<Label> x_labels, y_labels;
    for (std::int64_t i = x.ticks.first; i <= x.ticks.last; ++i) {
        const double px = snap(x.map.data_to_pixel(x.ticks.value(i)));
        scene.grid.push_back({{px, frame_t}, {px, frame_b}});
        scene.axis_lines.push_back({{px, frame_b}, {px, frame_b + kTickLength}});
        const std::string& text = x.text.labels[static_cast<std::size_t>(i - x.ticks.first)];
        const Size s = measure(text);
        x_labels.push_back({text, {px - s.width / 2, f.bottom() + kTickLength + kLabelGap, s.width, s.height}});
    }
    for (std::int64_t i = y.ticks.first; i <= y.ticks.last; ++i) {
        const double py = snap(y.map.data_to_pixel(y.ticks.value(i)));
        scene.grid.push_back({{frame_l, py}, {frame_r, py}});
        scene.axis_lines.push_back({{frame_l - kTickLength, py}, {frame_l, py}});
        const std::string& text = y.text.labels[static_cast<std::size_t>(i - y.ticks.first)];
        const Size s = measure(text);
        y_labels.push_back({text, {f.x - kTickLength - kLabelGap - s.width, py - s.height / 2, s.width, s.height}});
    }
    scene.axis_lines.push_back({{frame_l, frame_t}, {frame_r, frame_t}});
    scene.axis_lines.push_back({{frame_r, frame_t}, {frame_r, frame_b}});
    scene.axis_lines.push_back({{frame_r, frame_b}, {frame_l, frame_b}});
    scene.axis_lines.push_back({{frame_l, frame_b}, {frame_l, frame_t}});

    // The offsets first, at the end of each axis as matplotlib writes them: the x axis's
    // at the right under its labels, the y axis's at the top above the frame. Then the
    // tick labels, from the first on, and last the axis names.
    const double name_row = f.bottom() + kTickLength + kLabelGap + text_height + kTitleGap;
    Placer placer(area);
    bool x_readable = true, y_readable = true;
    std::optional<Rect> x_suffix;
    if (!x.text.suffix.empty()) {
        const Size s = measure(x.text.suffix);
        x_suffix = Rect{area.width - kMargin - s.width, name_row, s.width, s.height};
        x_readable = placer.place(x.text.suffix, *x_suffix);
        if (!x_readable) x_suffix.reset();
    }
    if (!y.text.suffix.empty()) {
        const Size s = measure(y.text.suffix);
        // Over the frame's left edge, or further left where a long one would leave the area.
        const double at = std::max(0.0, std::min(f.x, area.width - kMargin - s.width));
        y_readable = placer.place(y.text.suffix, {at, f.y - kLabelGap - s.height, s.width, s.height});
    }
    if (x_readable)
        for (Label& l : x_labels) placer.place(std::move(l.text), l.box);
    if (y_readable)
        for (Label& l : y_labels) placer.place(std::move(l.text), l.box);
    // The x axis's name under the middle of the plot, or, where the offset is in the way,
    // just before the offset on the same line: "x  ×1e-15 +0.35".
    if (!placer.place("x", {p.x + p.width / 2 - x_name.width / 2, name_row, x_name.width, x_name.height}) && x_suffix)
        placer.place("x", {x_suffix->x - kTitleGap - x_name.width, name_row, x_name.width, x_name.height});
    placer.place("y", {kMargin, p.y + p.height / 2 - y_name.height / 2, y_name.width, y_name.height});
    scene.labels = placer.take();
    scene.x_text = std::move(x.text);
    scene.y_text = std::move(y.text);
    return scene;
}

// Widths grow with the characters kept, so the search halves.
std::optional<std::string> elided(std::string_view text, double room, const MeasureText& measure)
{
    static constexpr std::string_view kEllipsis = "\u2026";
    std::vector<std::size_t> ends;  // where each character ends, in bytes
    for (std::size_t i = 1; i <= text.size(); ++i)
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) ends.push_back(i);
    // The first `count` characters, without the spaces they end in, and the ellipsis.
    const auto cut = [&](std::size_t count) {
        std::string_view kept = text.substr(0, ends[count - 1]);
        while (!kept.empty() && kept.back() == ' ') kept.remove_suffix(1);
        return kept.empty() ? std::string() : std::string(kept) + std::string(kEllipsis);
    };
    const auto fits = [&](std::size_t count) {
        const std::string t = cut(count);
        return !t.empty() && measure(t).width <= room;
    };
    std::size_t lo = 0, hi = ends.size();  // the most characters that fit is in [lo, hi]
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo + 1) / 2;
        if (fits(mid)) lo = mid;
        else hi = mid - 1;
    }
    if (lo == 0) return std::nullopt;
    return cut(lo);
}

namespace {

void move_down(Segment& s, double by)
{
    s.a.y += by;
    s.b.y += by;
}

}  // namespace

Scene titled_scene(const Scene& screen, std::string_view title, const MeasureText& measure_title)
{
    using namespace style;
    Scene scene = screen;
    if (title.empty()) return scene;
    const double room = screen.area.width - 2 * kMargin;
    Size size = measure_title(title);
    std::string text(title);
    if (size.width > room) {
        std::optional<std::string> shorter = elided(title, room, measure_title);
        if (!shorter) return scene;
        text = std::move(*shorter);
        size = measure_title(text);
    }
    // The screen's topmost ink: the frame's line, or a label above it (the y axis's offset,
    // half its top tick label).
    double top = std::floor(screen.frame.y);
    for (const Label& l : screen.labels) top = std::min(top, l.box.y);
    const double drop = std::max(0.0, std::ceil(kMargin + size.height + kHeadingGap - top));

    scene.area.height += drop;
    scene.plot.y += drop;
    scene.frame.y += drop;
    scene.y_map.pixel_lo += drop;
    scene.y_map.pixel_hi += drop;
    for (Segment& s : scene.grid) move_down(s, drop);
    for (Segment& s : scene.axis_lines) move_down(s, drop);
    for (Label& l : scene.labels) l.box.y += drop;
    const Rect& p = scene.plot;
    const double x = std::clamp(p.x + p.width / 2 - size.width / 2, kMargin, scene.area.width - kMargin - size.width);
    scene.labels.insert(scene.labels.begin(), Label{std::move(text), {x, kMargin, size.width, size.height}, Face::title});
    return scene;
}

Label plot_notice(const Scene& scene, std::string text, const MeasureText& measure)
{
    const Size s = measure(text);
    const Rect& p = scene.plot;
    return {std::move(text), {p.x + p.width / 2 - s.width / 2, p.y + p.height / 2 - s.height / 2, s.width, s.height}};
}

}  // namespace plot
