// SPDX-License-Identifier: MIT
// libFuzzer target for the plotting core: arbitrary doubles, sizes and tick counts go to
// nice_ticks, tick_label, build_scene, the mappings, the traced curve, the marks and the
// rasteriser, and arbitrary
// theme colours to make_palette, arbitrary events to plot::View, and arbitrary texts to
// the Set view dialog's reading; every property a painter or reader relies on is checked,
// and a broken one aborts with a message.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "plot/colours.h"
#include "plot/coverage.h"
#include "plot/curve.h"
#include "plot/marks.h"
#include "plot/readout.h"
#include "plot/scene.h"
#include "plot/ticks.h"
#include "plot/view.h"
#include "plot/view_ranges.h"

#include "plot/fixture.h"

namespace {

void check(bool ok, const char* what, double a = 0, double b = 0)
{
    if (ok) return;
    std::fprintf(stderr, "plot_fuzz: %s (%.17g, %.17g)\n", what, a, b);
    std::abort();
}

// Reads the input as a stream of values. A double is either one of the awkward values
// below, picked by a small tag byte, or eight raw bytes: NaNs, infinities and subnormals
// come both ways.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }

    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }

    double number()
    {
        static constexpr double kAwkward[] = {0.0, -0.0, 1, -1, 0.5, 1e-300, -1e300, DBL_MAX, -DBL_MAX,
                                              DBL_MIN, 5e-324, -5e-324, INFINITY, -INFINITY, NAN,
                                              0.1, 2.5, 1e7, 1e-5, 9.999999999999999e22, 1e308};
        constexpr std::size_t kCount = sizeof kAwkward / sizeof kAwkward[0];
        const std::uint8_t tag = byte();
        if (tag < kCount * 4) return kAwkward[tag % kCount] * (tag / kCount % 2 ? 1 : 1 + 0x1p-52 * (tag / kCount));
        double v = 0;
        std::uint8_t raw[8] = {};
        for (std::uint8_t& b : raw) b = byte();
        std::memcpy(&v, raw, sizeof v);
        return v;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

bool finite(plot::Point p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

void check_ticks(plot::Range range, int intervals)
{
    const plot::Ticks t = plot::nice_ticks(range, intervals);
    check(std::isfinite(t.step) && t.step > 0, "step not finite and positive", t.step);
    check(t.first <= t.last, "no tick", static_cast<double>(t.first), static_cast<double>(t.last));
    check(t.count() <= std::max(intervals, 1) + 3 || t.count() <= 1003, "far more ticks than asked for",
          static_cast<double>(t.count()), intervals);
    for (std::int64_t i = t.first; i < t.last; ++i)
        check(t.value(i) < t.value(i + 1), "ticks do not increase", t.value(i), t.value(i + 1));
    check(t.value(t.first) <= range.lo || !std::isfinite(t.value(t.first - 1)), "ticks start above the data",
          t.value(t.first), range.lo);
    check(t.value(t.last) >= range.hi || !std::isfinite(t.value(t.last + 1)), "ticks end below the data",
          t.value(t.last), range.hi);
    for (std::int64_t i = t.first; i <= t.last; ++i) {
        const std::string label = plot::tick_label(t, i);
        check(!label.empty(), "empty tick label", t.value(i));
        check(label != "-0", "tick label -0", t.value(i));
        char* end = nullptr;
        const double read = std::strtod(label.c_str(), &end);
        check(*end == '\0' && std::isfinite(read), "tick label does not read as a number", t.value(i));
        check(read != 0 || label.find_first_not_of("0.") == std::string::npos, "a zero tick label other than 0, 0.0, ...",
              t.value(i));
        // The label names its own multiple of the step, not a neighbour, and the tick stands
        // at the double nearest the decimal it writes.
        const double multiple = static_cast<double>(i) * t.step;
        check(std::abs(read - multiple) <= t.step / 2, "tick label off by half a step or more", multiple, read);
        check(read == t.value(i), "tick not at the decimal its label writes", t.value(i), read);
    }
}

void check_mapping(const plot::Mapping& m, double pixel_lo, double pixel_hi)
{
    check(std::isfinite(m.data_lo) && std::isfinite(m.data_hi) && m.data_lo < m.data_hi, "axis range not finite and wide",
          m.data_lo, m.data_hi);
    check(m.data_to_pixel(m.data_lo) == pixel_lo || std::abs(m.data_to_pixel(m.data_lo) - pixel_lo) < 1e-6,
          "axis start off its edge", m.data_to_pixel(m.data_lo), pixel_lo);
    check(std::abs(m.data_to_pixel(m.data_hi) - pixel_hi) < 1e-6, "axis end off its edge", m.data_to_pixel(m.data_hi),
          pixel_hi);
    for (double f : {0.0, 0.25, 0.5, 0.999, 1.0}) {
        const double p = pixel_lo + f * (pixel_hi - pixel_lo);
        const double v = m.pixel_to_data(p);
        const double back = m.data_to_pixel(v);
        // Within half a pixel, or within what doubles resolve where an axis spans only a
        // few units in the last place (1e300 with a spread of 1e286).
        const double ulp_in_pixels = std::abs(m.data_to_pixel(std::nextafter(v, INFINITY)) - back);
        check(std::isfinite(back) && std::abs(back - p) <= 0.5 + ulp_in_pixels, "pixel to data and back is off", p, back);
    }
}

fixture::Polylines trace_all(const plot::SeriesIndex& index, const plot::Scene& s, plot::Reduction reduction)
{
    fixture::Lines sink;
    check(plot::trace_curve(index, s, 1, reduction, sink), "trace stopped with no stop asked for");
    return sink.lines;
}

void check_scene(const plot::Series& series, plot::Size area, double char_width, double line_height, Input& in)
{
    const auto measure = [&](std::string_view text) {
        check(!text.empty(), "an empty label measured");
        return plot::Size{char_width * static_cast<double>(text.size()), line_height};
    };
    const plot::Scene s = plot::build_scene(series, area, measure);
    check(s.plot.width >= 1 && s.plot.height >= 1, "plot smaller than a pixel", s.plot.width, s.plot.height);
    // The whole view shows every plottable sample.
    for (std::size_t i = 0; i < series.size(); ++i)
        if (std::isfinite(series.x[i]) && std::isfinite(series.y[i]))
            check(series.x[i] >= s.x_map.data_lo && series.x[i] <= s.x_map.data_hi && series.y[i] >= s.y_map.data_lo &&
                      series.y[i] <= s.y_map.data_hi,
                  "a plottable sample outside the whole view", series.x[i], series.y[i]);
    check_mapping(s.x_map, s.plot.x, s.plot.right());
    check_mapping(s.y_map, s.plot.bottom(), s.plot.y);
    for (const auto* lines : {&s.grid, &s.axis_lines})
        for (const plot::Segment& seg : *lines) check(finite(seg.a) && finite(seg.b), "line not finite", seg.a.x, seg.a.y);
    for (const plot::Label& l : s.labels) {
        check(!l.text.empty() && l.text != "-0", "bad label");
        check(std::isfinite(l.box.x) && std::isfinite(l.box.y), "label box not finite", l.box.x, l.box.y);
    }
    const plot::SeriesIndex index(series);
    std::size_t plottable = 0;
    for (std::size_t i = 0; i < series.size(); ++i) plottable += std::isfinite(series.x[i]) && std::isfinite(series.y[i]);
    check(index.plottable() == plottable, "index counts the plottable samples", static_cast<double>(index.plottable()),
          static_cast<double>(plottable));
    const double slack = 1e-6 * (1 + s.plot.width + s.plot.height);
    const auto on_plot = [&](plot::Point q) {
        return finite(q) && q.x >= s.plot.x - slack && q.x <= s.plot.right() + slack && q.y >= s.plot.y - slack &&
               q.y <= s.plot.bottom() + slack;
    };
    // The full view clips nothing: every plottable sample with a plottable neighbour is a
    // point of a polyline. A lone plottable sample, between unplottable ones, is shown by
    // its marker alone.
    const auto polylines = trace_all(index, s, plot::Reduction::none);
    std::size_t on_curves = 0;
    for (const auto& curve : polylines) {
        check(curve.size() >= 2, "a polyline of fewer than two points", static_cast<double>(curve.size()));
        for (const plot::Point& p : curve) check(on_plot(p), "curve point off the plot", p.x, p.y);
        on_curves += curve.size();
    }
    std::size_t lone = 0;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const auto ok = [&](std::size_t j) { return std::isfinite(series.x[j]) && std::isfinite(series.y[j]); };
        lone += ok(i) && (i == 0 || !ok(i - 1)) && (i + 1 == series.size() || !ok(i + 1));
    }
    check(on_curves == plottable - lone, "curves hold every plottable sample with a neighbour",
          static_cast<double>(on_curves), static_cast<double>(plottable - lone));
    for (const auto& curve : trace_all(index, s, plot::Reduction::per_column))
        for (const plot::Point& p : curve) check(on_plot(p), "reduced curve point off the plot", p.x, p.y);

    const plot::Marks marks = plot::mark_all(index, s);
    const auto dots = marks.dots();
    check(dots.size() <= plottable && (dots.empty() == (plottable == 0)), "dots do not match the plottable samples",
          static_cast<double>(dots.size()), static_cast<double>(plottable));
    for (const plot::Point& d : dots) check(on_plot(d), "dot off the plot", d.x, d.y);

    // The pointer anywhere.
    for (int n = 0; n < 4 && !in.empty(); ++n) {
        const plot::Point at{in.number(), in.number()};
        const auto near = marks.nearest(at);
        check(!near || (*near < series.size() && std::isfinite(series.x[*near]) && std::isfinite(series.y[*near])),
              "nearest is no plottable sample", at.x, at.y);
        const bool inside = at.x >= s.plot.x && at.x <= s.plot.right() && at.y >= s.plot.y && at.y <= s.plot.bottom();
        check(near.has_value() || !inside || plottable == 0, "nothing found inside the plot", at.x, at.y);
        if (near) plot::readout_text(series, *near);
    }
    plot::describe(series);
}

// Whatever the user does with the pointer, wheel and keys, the view stays finite and
// ordered, and what it lays out stays on the plot with labels that name their ticks.
void check_view(const plot::Series& series, plot::Size area, double char_width, double line_height, Input& in)
{
    const auto measure = [&](std::string_view text) {
        return plot::Size{char_width * static_cast<double>(text.size()), line_height};
    };
    plot::View view(series, measure);
    view.resize(area);
    for (int n = 0; n < 24 && !in.empty(); ++n) {
        const plot::Rect& p = view.scene().plot;
        // Mostly on the plot, where the events do something; anywhere at all now and then.
        const std::uint8_t where = in.byte();
        const plot::Point at = where < 200 ? plot::Point{p.x + p.width * (where % 20) / 19.0, p.y + p.height * (where / 20) / 9.0}
                                           : plot::Point{in.number(), in.number()};
        const std::uint8_t what = in.byte();
        const plot::Modifiers mods{.shift = (what & 0x40) != 0, .ctrl = (what & 0x80) != 0};
        const auto button = (what & 0x20) ? plot::Button::right : plot::Button::left;
        switch (what % 8) {
        case 0: view.pointer_moved(at); break;
        case 1: view.pointer_pressed(button, at, mods); break;
        case 2: view.pointer_released(button, at); break;
        case 3: view.wheel((static_cast<int>(in.byte()) - 128) / 4.0, at, mods); break;
        case 4: view.key(static_cast<plot::Key>(in.byte() % 15), mods); break;
        case 5: view.double_clicked(button, at); break;
        case 6: view.pointer_left(); break;
        case 7: view.wheel(in.number(), at, mods); break;
        }
        const plot::Scene& s = view.scene();
        for (const plot::Range r : {view.shown().x, view.shown().y})
            check(std::isfinite(r.lo) && std::isfinite(r.hi) && r.lo < r.hi, "view not finite and wide", r.lo, r.hi);
        const double slack = 1e-6 * (1 + s.plot.width + s.plot.height);
        const auto on_plot = [&](plot::Point q) {
            return finite(q) && q.x >= s.plot.x - slack && q.x <= s.plot.right() + slack && q.y >= s.plot.y - slack &&
                   q.y <= s.plot.bottom() + slack;
        };
        for (const auto reduction : {plot::Reduction::none, plot::Reduction::per_column})
            for (const auto& curve : trace_all(view.index(), s, reduction))
                for (const plot::Point& q : curve) check(on_plot(q), "curve off the plot", q.x, q.y);
        check(view.marks() != nullptr, "a short series' marks are made with its layout");
        for (const plot::Point& d : view.marks()->dots()) check(on_plot(d), "dot off the plot", d.x, d.y);
        if (const auto ring = view.ring()) check(on_plot(*ring), "ring off the plot", ring->x, ring->y);
        for (const plot::Ticks& t : {s.x_ticks, s.y_ticks}) {
            for (std::int64_t i = t.first; i <= t.last; ++i) {
                const std::string label = plot::tick_label(t, i);
                const double read = std::strtod(label.c_str(), nullptr);
                const double multiple = static_cast<double>(i) * t.step;
                check(std::abs(read - multiple) <= t.step / 2, "zoomed tick label off its tick", multiple, read);
                check(read == t.value(i), "zoomed tick not at the decimal its label writes", t.value(i), read);
            }
        }
        view.readout();
        view.description();
    }
}

// What is typed into the Set view dialog: a view it takes is shown as those very doubles
// and copied as text that reads back to them; one it refuses says why, and one it widens
// is taken as the fields then say.
void check_view_entry(const plot::Series& series, Input& in)
{
    static constexpr char kTyped[] = "0123456789.-+eE, \tnaif";
    plot::ViewTexts texts;
    for (std::string& text : texts) {
        const std::uint8_t tag = in.byte();
        if (tag < 128) {
            text = plot::exact_text(in.number());
        } else {
            for (std::uint8_t n = tag % 24; n > 0 && !in.empty(); --n) text += kTyped[in.byte() % (sizeof kTyped - 1)];
        }
    }
    plot::ViewEntry entry = plot::read_view(texts);
    if (!entry.ranges && entry.texts) {
        check(!entry.message.empty(), "a widened view said nothing");
        entry = plot::read_view(*entry.texts);
        check(entry.ranges.has_value(), "the widened view's own fields were refused");
    }
    if (!entry.ranges) {
        check(!entry.message.empty() && entry.field < plot::kViewFields, "a refusal said nothing");
        return;
    }
    const plot::Ranges r = *entry.ranges;
    const auto bits = [](double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    plot::View view(series, fixture::measure);
    view.resize({640, 430});
    view.set_view(r);
    const plot::Ranges shown = view.shown();
    for (const auto& [want, got] : {std::pair{r.x.lo, shown.x.lo}, std::pair{r.x.hi, shown.x.hi},
                                    std::pair{r.y.lo, shown.y.lo}, std::pair{r.y.hi, shown.y.hi}})
        check(bits(want) == bits(got), "the view shown is not the view typed", want, got);
    // "x\tlo\thi\ny\tlo\thi\n": the four numbers between the tabs and line ends.
    const std::string copied = plot::view_ranges_text(shown);
    check(copied.rfind("x\t", 0) == 0 && copied.back() == '\n', "the copied view is not two lines");
    plot::ViewTexts numbers;
    std::size_t at = 2;
    for (std::size_t i = 0; i < plot::kViewFields; ++i) {
        const std::size_t end = copied.find(i % 2 == 0 ? '\t' : '\n', at);
        check(end != std::string::npos, "the copied view lacks a number");
        numbers[i] = copied.substr(at, end - at);
        at = end + (i == 1 ? 3 : 1);  // past "\ny\t" after x's end
    }
    const plot::ViewEntry again = plot::read_view(numbers);
    check(again.ranges.has_value(), "the copied view is refused");
    check(bits(again.ranges->x.lo) == bits(r.x.lo) && bits(again.ranges->x.hi) == bits(r.x.hi) &&
              bits(again.ranges->y.lo) == bits(r.y.lo) && bits(again.ranges->y.hi) == bits(r.y.hi),
          "the copied view does not read back");
}

// A longer series, with stretches in which x runs one way: the index finds them, and the
// curve reduced per column, traced in parts as worker threads trace it, draws the
// pixels of every sample within the reduction's bound.
void check_long(Input& in)
{
    const std::size_t n = plot::kShortestStretch + in.u16() % 3000;
    const double x0 = in.number(), dx = in.number(), dy = in.number();
    const std::size_t period = 1 + in.u16() % 1000;  // x turns back after this many samples
    std::vector<double> ys;
    const int values = 1 + in.byte() % 16;
    for (int k = 0; k < values; ++k) ys.push_back(in.number());
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double step = static_cast<double>((i / period) % 2 ? period - i % period : i % period);
        x[i] = x0 + dx * step;
        y[i] = ys[i % ys.size()] + dy * static_cast<double>(i);
    }
    const plot::Series series{x, y};
    const plot::SeriesIndex index(series);
    std::size_t last_end = 0;
    for (const plot::Stretch& st : index.stretches()) {
        check(st.end - st.begin >= plot::kShortestStretch && st.begin + 1 >= last_end && st.end <= n,
              "stretch too short or overlapping", static_cast<double>(st.begin), static_cast<double>(st.end));
        for (std::size_t i = st.begin; i < st.end; ++i) {
            check(std::isfinite(x[i]) && std::isfinite(y[i]), "stretch holds an unplottable sample", x[i], y[i]);
            if (i > st.begin) check(st.ascending ? x[i] >= x[i - 1] : x[i] <= x[i - 1], "stretch not monotonic", x[i - 1], x[i]);
        }
        last_end = st.end;
    }

    const plot::Size area{static_cast<double>(60 + in.byte() * 2), static_cast<double>(40 + in.byte())};
    const double scale = in.byte() % 2 ? 2 : 1;
    std::optional<plot::Ranges> shown;
    if (in.byte() % 2) {
        // A part of the data zoomed into, as a view might show it.
        const plot::Ranges r = index.data_ranges();
        const double a = std::abs(std::fmod(in.number(), 1.0)), b = std::abs(std::fmod(in.number(), 1.0));
        const auto part = [](plot::Range whole, double f0, double f1) {
            if (!(f0 == f0) || !(f1 == f1)) return whole;
            const double lo = whole.lo / 2 + (whole.hi / 2 - whole.lo / 2) * std::min(f0, f1);
            const double hi = whole.lo / 2 + (whole.hi / 2 - whole.lo / 2) * std::max(f0, f1);
            const plot::Range range{lo * 2, hi * 2};
            return range.lo < range.hi && std::isfinite(range.lo) && std::isfinite(range.hi) ? range : whole;
        };
        shown = plot::Ranges{part(r.x, a, b), part(r.y, b / 2, 1 - a / 2)};
    }
    const plot::Scene s = plot::build_scene(index.data_ranges(), area, fixture::measure, shown);
    plot::Coverage all = fixture::blank_mask(s, scale), reduced = fixture::blank_mask(s, scale);
    plot::CoverageSink all_sink(all, scale, 1.5), reduced_sink(reduced, scale, 1.5);
    check(plot::trace_curve(index, s, scale, plot::Reduction::none, all_sink), "trace stopped");
    const std::size_t parts = 1 + in.byte() % 5;
    for (std::size_t p = 0; p < parts; ++p)
        check(plot::trace_curve(index, s, scale, plot::Reduction::per_column, n * p / parts, n * (p + 1) / parts,
                                reduced_sink),
              "reduced trace stopped");
    const int most = fixture::compare(all, reduced).most;
    check(most <= 32, "the reduced curve's pixels differ from every sample's by more than an eighth", most);
}

}  // namespace

// Whatever a theme says, the graph gets colours a painter can use, and its text, curve
// and focus ring stand out on its background.
void check_palette(Input& in)
{
    plot::ThemeColours theme;
    const auto colour = [&in]() -> std::optional<plot::Rgba> {
        if (in.byte() % 4 == 0) return std::nullopt;
        const double r = in.number(), g = in.number(), b = in.number(), a = in.number();
        return plot::Rgba{r, g, b, a};
    };
    theme.background = colour();
    theme.text = colour();
    theme.grid = colour();
    theme.accent = colour();
    theme.high_contrast = in.byte() % 2;
    const plot::Palette p = plot::make_palette(theme);
    for (const plot::Rgb& c : {p.background, p.text, p.axis, p.grid, p.curve, p.focus})
        for (double v : {c.r, c.g, c.b}) check(v >= 0 && v <= 1, "colour component out of range", v);
    for (const plot::Rgb& c : {p.text, p.curve, p.focus})
        check(plot::contrast_ratio(c, p.background) >= plot::kMinContrast, "too little contrast",
              plot::contrast_ratio(c, p.background));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    const int intervals = static_cast<int>(in.byte()) - 8;  // a few below 1 too
    const double a = in.number(), b = in.number();
    if (std::isfinite(a) && std::isfinite(b)) check_ticks({std::min(a, b), std::max(a, b)}, intervals);

    // A drawing area as a toolkit allocates one, text as a font sets it.
    const plot::Size area{static_cast<double>(in.u16() % 8192), static_cast<double>(in.u16() % 8192)};
    const double char_width = 1 + in.byte() % 16, line_height = 1 + in.byte() % 40;
    const std::size_t count = in.byte() % 64;
    std::vector<double> x, y;
    for (std::size_t i = 0; i < count && !in.empty(); ++i) {
        x.push_back(in.number());
        y.push_back(in.number());
    }
    check_scene({x, y}, area, char_width, line_height, in);
    check_palette(in);
    check_view({x, y}, area, char_width, line_height, in);
    check_view_entry({x, y}, in);
    // The same bytes read once more as a long series, so that short inputs reach it too.
    Input again(data, size);
    check_long(again);
    return 0;
}
