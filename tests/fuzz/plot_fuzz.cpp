// SPDX-License-Identifier: MIT
// libFuzzer target for the plotting core: arbitrary doubles, sizes and tick counts go to
// nice_ticks, tick_label, build_scene, the mappings, the traced curve, the marks and the
// rasteriser, and arbitrary theme colours to make_palette, and arbitrary texts to the Set
// view dialog's reading; and a view of a small series (awkward values, duplicates, samples
// in no order) gets a sequence of the user's events (resizes, the pointer, both buttons,
// the wheel, keys, the menu, a view set, the frame job's marks). Every property a painter
// or reader relies on is checked, and a broken one aborts with a message.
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
#include "plot/layer.h"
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

    std::uint16_t u16()
    {
        const std::uint8_t low = byte();
        return static_cast<std::uint16_t>(low | byte() << 8);
    }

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

// What must hold of a view after any event.
void check_view_state(const plot::View& view, const plot::Series& series, const plot::MeasureText& measure,
                      std::uint64_t& checked_layout)
{
    const plot::Scene& s = view.scene();
    for (const plot::Range r : {view.shown().x, view.shown().y})
        check(std::isfinite(r.lo) && std::isfinite(r.hi) && r.lo < r.hi, "view not finite and wide", r.lo, r.hi);
    if (const auto c = view.chosen())
        check(*c < series.size() && std::isfinite(series.x[*c]) && std::isfinite(series.y[*c]),
              "the chosen sample is no plottable sample", static_cast<double>(*c));
    check(!view.readout().empty(), "an empty readout");
    check(!view.description().empty(), "an empty description");
    if (!view.laid_out()) return;
    // The readout as a back end sets it under the plot, in the rows its width allows.
    const double room = view.scene().area.width;
    const int rows = plot::readout_rows(room, measure);
    const std::string lines = plot::readout_lines(view.readout(), room, rows, measure);
    check(rows >= 1 && static_cast<int>(std::count(lines.begin(), lines.end(), '\n')) == rows - 1,
          "readout not in the rows it asked for", rows);
    const plot::Size smallest = plot::minimum_area(measure);
    const plot::Size area = s.area;
    const double slack = 1e-6 * (1 + s.plot.width + s.plot.height);
    const auto in_area = [&](plot::Point q) {
        return finite(q) && q.x >= -slack && q.x <= area.width + slack && q.y >= -slack && q.y <= area.height + slack;
    };
    const auto on_plot = [&](plot::Point q) {
        return finite(q) && q.x >= s.plot.x - slack && q.x <= s.plot.right() + slack && q.y >= s.plot.y - slack &&
               q.y <= s.plot.bottom() + slack;
    };
    const auto rect_in = [&](const plot::Rect& r, const auto& inside) {
        return r.width >= 0 && r.height >= 0 && inside(plot::Point{r.x, r.y}) && inside(plot::Point{r.right(), r.bottom()});
    };
    // A window is never made smaller than the smallest area; in one that is, the plot
    // keeps a pixel and the frame may stand out of it.
    const bool fits = area.width >= smallest.width && area.height >= smallest.height;
    check(!fits || (rect_in(s.plot, in_area) && rect_in(s.frame, in_area)), "plot or frame outside the area",
          area.width, area.height);
    for (const auto* lines : {&s.grid, &s.axis_lines})
        for (const plot::Segment& seg : *lines)
            check(!fits || (in_area(seg.a) && in_area(seg.b)), "a line outside the area", seg.a.x, seg.a.y);
    for (const plot::Label& l : s.labels) {
        check(!l.text.empty() && l.text != "-0", "bad label");
        check(rect_in(l.box, in_area), "a label outside the area", l.box.x, l.box.y);
    }
    for (const auto reduction : {plot::Reduction::none, plot::Reduction::per_column})
        for (const auto& curve : trace_all(view.index(), s, reduction))
            for (const plot::Point& q : curve) check(on_plot(q), "curve off the plot", q.x, q.y);
    check(view.marks() != nullptr || plot::rasterised(view.index()), "a short series' marks are made with its layout");
    // The dots walk the whole grid: once a layout (and once its marks came).
    const std::uint64_t layout = view.generation() * 2 + (view.marks() != nullptr);
    if (view.marks() && layout != checked_layout)
        for (const plot::Point& d : view.marks()->dots()) check(on_plot(d), "dot off the plot", d.x, d.y);
    checked_layout = layout;
    if (const auto& away = view.away(); away && fits)
        for (const plot::Segment& seg : plot::away_arrow(*away, s.plot))
            check(on_plot(seg.a) && on_plot(seg.b), "the arrow to the data off the plot", seg.a.x, seg.a.y);
    if (const auto ring = view.ring()) check(on_plot(*ring), "ring off the plot", ring->x, ring->y);
    if (const auto band = view.rubber_band()) check(rect_in(*band, on_plot), "rubber band off the plot", band->x, band->y);
    if (const auto hint = view.away_hint()) check(!hint->text.empty(), "an empty hint");
    for (const plot::Ticks& t : {s.x_ticks, s.y_ticks}) {
        for (std::int64_t i = t.first; i <= t.last; ++i) {
            const std::string label = plot::tick_label(t, i);
            const double read = std::strtod(label.c_str(), nullptr);
            const double multiple = static_cast<double>(i) * t.step;
            check(std::abs(read - multiple) <= t.step / 2, "zoomed tick label off its tick", multiple, read);
            check(read == t.value(i), "zoomed tick not at the decimal its label writes", t.value(i), read);
        }
    }
}

// A value for a series the view is given: one of the awkward doubles, a small number on a
// grid of eighths (so that short inputs make duplicates, ties and samples in no order),
// or raw bytes.
double sample_value(Input& in)
{
    const std::uint8_t tag = in.byte();
    if (tag < 64) return static_cast<double>(tag) / 8 - 2;
    if (tag < 128) return static_cast<double>(tag - 64) / 2 - 8;
    return in.number();
}

// A series for the view: up to 63 samples decoded one by one, or a longer one (past what
// is drawn as paths, so that its marks come as a frame job's do) that repeats a few
// decoded samples with a drift.
void decode_series(Input& in, std::vector<double>& x, std::vector<double>& y)
{
    const std::uint8_t count = in.byte();
    if (count < 192) {
        for (std::size_t i = 0; i < count % 64u && !in.empty(); ++i) {
            x.push_back(sample_value(in));
            y.push_back(sample_value(in));
        }
        return;
    }
    const std::size_t n = plot::kLargestVectorSeriesInNoOrder + 1 + (count - 192u) * 40u;
    const int values = 1 + in.byte() % 8;
    std::vector<double> xs, ys;
    for (int k = 0; k < values; ++k) {
        xs.push_back(sample_value(in));
        ys.push_back(sample_value(in));
    }
    const double drift = sample_value(in);
    for (std::size_t i = 0; i < n; ++i) {
        x.push_back(xs[i % xs.size()] + drift * static_cast<double>(i / xs.size()));
        y.push_back(ys[(i * 7) % ys.size()]);
    }
}

plot::Size decode_area(Input& in)
{
    // Up to 1600 x 1200, zero included: a window before its first allocation.
    const double width = in.u16() % 1601;
    const double quarters = in.byte() % 4;
    return {width + quarters * 0.25, static_cast<double>(in.u16() % 1201)};
}

// Whatever the user does with the pointer, wheel and keys, and whenever the frame job's
// marks come, the view stays finite and ordered, reads a sample of the series, says
// something, and lays everything out inside its area, on the plot where it belongs, with
// labels that name their ticks.
void check_events(Input& in)
{
    const double char_width = 1 + in.byte() % 12, line_height = 1 + in.byte() % 24;
    const auto measure = [&](std::string_view text) {
        return plot::Size{char_width * static_cast<double>(text.size()), line_height};
    };
    std::vector<double> x, y;
    const plot::Size first = decode_area(in);
    decode_series(in, x, y);
    const plot::Series series{x, y};
    plot::View view(series, measure);
    view.resize(first);
    std::uint64_t checked_layout = ~std::uint64_t{0};
    for (int n = 0; n < 64 && !in.empty(); ++n) {
        const plot::Rect& p = view.scene().plot;
        const std::uint8_t what = in.byte();
        // Mostly on the plot, where the events do something; anywhere at all now and then.
        const std::uint8_t where = in.byte();
        const plot::Point at = where < 220 ? plot::Point{p.x - 10 + (p.width + 20) * (where % 22) / 21.0,
                                                         p.y - 10 + (p.height + 20) * (where / 22) / 9.0}
                                           : plot::Point{in.number(), in.number()};
        const std::uint8_t flags = in.byte();
        const plot::Modifiers mods{.shift = (flags & 1) != 0, .ctrl = (flags & 2) != 0};
        const auto button = (flags & 4) ? plot::Button::right : plot::Button::left;
        const double steps = (flags & 8) ? in.number() : (static_cast<int>(flags >> 4) - 8) / 2.0;
        std::optional<plot::Outcome> outcome;
        switch (what % 23) {
        case 0: view.resize(decode_area(in)); break;
        case 1:
        case 2: view.pointer_moved(at); break;
        case 3: outcome = view.pointer_pressed(button, at, mods); break;
        case 4: outcome = view.pointer_released(button, at); break;
        case 5: view.double_clicked(button, at); break;
        case 6: view.wheel(steps, at, mods); break;
        case 7: view.queue_wheel(steps, at, mods); break;
        case 8: view.flush_wheel(); break;
        case 9: view.scroll_sideways(steps, at); break;
        case 10: view.queue_sideways(steps, at); break;
        case 11:
        case 12: outcome = view.key(static_cast<plot::Key>(flags % (static_cast<int>(plot::Key::l) + 1)), mods); break;
        case 13: outcome = view.menu_chosen(plot::kMenuItems[flags % std::size(plot::kMenuItems)]); break;
        case 14: view.pointer_left(); break;
        case 15: view.set_drag_threshold(in.number(), in.number()); break;
        case 16: (flags & 1) ? view.reset() : view.remeasure(); break;
        case 17:
            // The frame job's marks, for this layout or (stale) for the one before.
            view.take_marks(view.generation() - (flags & 1), plot::mark_all(view.index(), view.scene()));
            break;
        case 18: view.take_announcement(); break;
        case 19:
            view.done_announcement(static_cast<plot::Command>(flags % (static_cast<int>(plot::Command::copy_view) + 1)),
                                   "name.png");
            break;
        case 20:
            if (view.laid_out() && view.scene().area.width >= plot::minimum_area(measure).width &&
                view.scene().area.height >= plot::minimum_area(measure).height) {
                // The picture as saved or copied, under a title of a length from the input.
                const plot::Scene titled =
                    plot::titled_scene(view.scene(), std::string(flags % 64, (flags & 1) ? 'y' : ' ') + "\u00e9", measure);
                for (const plot::Label& l : titled.labels)
                    check(l.box.x >= 0 && l.box.right() <= titled.area.width + 1e-6 && l.box.y >= 0 &&
                              l.box.bottom() <= titled.area.height + 1e-6,
                          "a titled picture's label outside it", l.box.right() - titled.area.width,
                          l.box.bottom() - titled.area.height);
            }
            break;
        case 22: {
            // A view typed into the Set view dialog, taken as it reads.
            const double x0 = in.number(), x1 = in.number(), y0 = in.number(), y1 = in.number();
            if (const plot::ViewEntry entry = plot::read_view({plot::exact_text(x0), plot::exact_text(x1),
                                                               plot::exact_text(y0), plot::exact_text(y1)});
                entry.ranges)
                view.set_view(*entry.ranges);
            break;
        }
        case 21:
            for (const plot::MenuItem& item : plot::kMenuItems) {
                const char key = plot::access_key(item.label);
                check(key != 0 && plot::menu_text(item, '&').find('&') != std::string::npos &&
                          plot::menu_shortcut(item).empty() == (item.shortcut == nullptr),
                      "a menu entry without its access key, or its shortcut not as given");
            }
            break;
        }
        if (outcome) {
            check(static_cast<int>(outcome->command) >= 0 &&
                      static_cast<int>(outcome->command) <= static_cast<int>(plot::Command::copy_view),
                  "unknown command");
            if (outcome->command == plot::Command::open_menu) check(finite(outcome->at), "menu opens nowhere");
        }
        check_view_state(view, series, measure, checked_layout);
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
    // The first byte says what the rest is: mostly a view and the user's events, where
    // most of the rules are, otherwise numbers for the layout, the palette and a long series.
    if (in.byte() % 4 != 0) {
        check_events(in);
        return 0;
    }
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
    check_view_entry({x, y}, in);
    // The same bytes after the first read once more as a long series, so that short inputs
    // reach it too.
    const std::size_t skip = std::min<std::size_t>(size, 1);
    Input again(data + skip, size - skip);
    check_long(again);
    return 0;
}
