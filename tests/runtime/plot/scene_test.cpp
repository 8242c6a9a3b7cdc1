// SPDX-License-Identifier: MIT
// Layout of a whole frame and the mapping between data and pixels.
#include "plot/scene.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "fixture.h"
#include "plot/curve.h"
#include "plot/marks.h"

namespace {

using fixture::Data;
using fixture::measure;
using fixture::parabola;
using fixture::place;
using fixture::trace;

bool inside(plot::Point p, plot::Size area)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && p.x >= 0 && p.y >= 0 && p.x <= area.width &&
           p.y <= area.height;
}

// Everything a painter gets is finite and on the drawing area.
void expect_paintable(const plot::SeriesIndex& index, const plot::Scene& s)
{
    for (const auto& seg : s.grid) EXPECT_TRUE(inside(seg.a, s.area) && inside(seg.b, s.area));
    for (const auto& seg : s.axis_lines) EXPECT_TRUE(std::isfinite(seg.a.x + seg.a.y + seg.b.x + seg.b.y));
    for (const auto reduction : {plot::Reduction::none, plot::Reduction::per_column})
        for (const auto& curve : trace(index, s, reduction))
            for (const plot::Point& p : curve) EXPECT_TRUE(inside(p, s.area));
    for (const plot::Point& dot : plot::mark_all(index, s).dots()) EXPECT_TRUE(inside(dot, s.area));
    for (const plot::Label& l : s.labels) EXPECT_TRUE(std::isfinite(l.box.x + l.box.y)) << l.text;
}

TEST(Scene, TheParabolaSpansZeroToOneAndMinusTenToZero)
{
    const Data d = parabola();
    const plot::SeriesIndex index(d.series());
    const plot::Scene s = plot::build_scene(d.series(), {640, 430}, measure);
    EXPECT_EQ(s.x_map.data_lo, 0);
    EXPECT_EQ(s.x_map.data_hi, 1);
    EXPECT_EQ(s.y_map.data_lo, -10);
    EXPECT_EQ(s.y_map.data_hi, 0);
    const auto curves = trace(index, s);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].size(), 100u);
    // A dot per sample: they lie several pixels apart.
    EXPECT_EQ(plot::mark_all(index, s).dots().size(), 100u);
    // Falling from the top left to the bottom right.
    EXPECT_NEAR(curves[0].front().x, s.plot.x, 0.5);
    EXPECT_NEAR(curves[0].front().y, s.plot.y, 0.5);
    EXPECT_GT(curves[0].back().y, s.plot.y + 0.95 * s.plot.height);
    expect_paintable(index, s);
}

TEST(Scene, DataToPixelAndBackIsWithinHalfAPixel)
{
    const Data d = parabola();
    for (plot::Size area : {plot::Size{640, 430}, plot::Size{200, 150}, plot::Size{1920, 1200}}) {
        const plot::Scene s = plot::build_scene(d.series(), area, measure);
        for (std::size_t i = 0; i < d.x.size(); ++i) {
            const double px = s.x_map.data_to_pixel(d.x[i]);
            const double py = s.y_map.data_to_pixel(d.y[i]);
            EXPECT_NEAR(s.x_map.data_to_pixel(s.x_map.pixel_to_data(px + 0.5)), px + 0.5, 1e-9);
            EXPECT_LE(std::abs(s.x_map.pixel_to_data(std::round(px)) - d.x[i]),
                      0.5 * (s.x_map.data_hi - s.x_map.data_lo) / s.plot.width + 1e-12);
            EXPECT_LE(std::abs(s.y_map.pixel_to_data(std::round(py)) - d.y[i]),
                      0.5 * (s.y_map.data_hi - s.y_map.data_lo) / s.plot.height + 1e-12);
        }
        // y grows upwards: the top edge is the largest value.
        EXPECT_EQ(s.y_map.pixel_to_data(s.plot.y), s.y_map.data_hi);
    }
}

TEST(Scene, TickLabelsDoNotTouchAndStayOnScreen)
{
    const Data d = parabola();
    for (double width : {160.0, 320.0, 640.0, 1280.0, 3000.0}) {
        const plot::Scene s = plot::build_scene(d.series(), {width, 400}, measure);
        std::vector<plot::Rect> x_labels;
        for (const plot::Label& l : s.labels)
            if (l.box.y > s.plot.bottom() && l.text != "x") x_labels.push_back(l.box);
        ASSERT_GE(x_labels.size(), 2u) << width;
        for (std::size_t i = 1; i < x_labels.size(); ++i)
            EXPECT_GT(x_labels[i].x, x_labels[i - 1].right()) << "x labels overlap at width " << width;
        for (const plot::Label& l : s.labels) {
            EXPECT_GE(l.box.x, 0) << l.text << " at width " << width;
            EXPECT_LE(l.box.right(), width) << l.text << " at width " << width;
        }
    }
}

// Every marker, at the edge of the full view or of a zoomed one, the first one at the frame's
// corner included, is drawn whole and a pixel clear of the frame's line.
TEST(Scene, MarkersAtTheEdgeOfTheViewClearTheFrame)
{
    const Data d = parabola();
    const plot::SeriesIndex index(d.series());
    for (const std::optional<plot::Ranges> view :
         {std::optional<plot::Ranges>{}, std::optional<plot::Ranges>{plot::Ranges{{d.x[20], d.x[60]}, {d.y[60], d.y[20]}}}}) {
        for (plot::Size area : {plot::Size{640, 430}, plot::Size{277, 208}, plot::Size{1920, 1050}}) {
            const plot::Scene s = plot::build_scene(d.series(), area, measure, view);
            // The frame's lines are a pixel wide, on pixel centres.
            const double left = std::floor(s.frame.x) + 1, right = std::floor(s.frame.right());
            const double top = std::floor(s.frame.y) + 1, bottom = std::floor(s.frame.bottom());
            const auto dots = plot::mark_all(index, s).dots();
            ASSERT_FALSE(dots.empty());
            for (const plot::Point& dot : dots) {
                const double r = plot::style::kMarkerRadius;
                EXPECT_GE(dot.x - r, left + 1) << dot.x;
                EXPECT_LE(dot.x + r, right - 1) << dot.x;
                EXPECT_GE(dot.y - r, top + 1) << dot.y;
                EXPECT_LE(dot.y + r, bottom - 1) << dot.y;
            }
        }
    }
}

TEST(Scene, NonFinitePointsAreLeftOutAndBreakTheCurve)
{
    Data d = parabola();
    d.y[40] = NAN;
    d.x[60] = INFINITY;
    d.y[61] = -INFINITY;
    const plot::SeriesIndex index(d.series());
    const plot::Scene s = plot::build_scene(d.series(), {640, 430}, measure);
    for (const auto reduction : {plot::Reduction::none, plot::Reduction::per_column}) {
        const auto curves = trace(index, s, reduction);
        ASSERT_EQ(curves.size(), 3u);
        EXPECT_EQ(curves[0].size(), 40u);
        EXPECT_EQ(curves[1].size(), 19u);
        EXPECT_EQ(curves[2].size(), 38u);
        EXPECT_TRUE(fixture::same(curves[1].front(), place(s, d.series(), 41)));
    }
    const auto dots = plot::mark_all(index, s).dots();
    ASSERT_EQ(dots.size(), 97u);
    EXPECT_TRUE(fixture::same(dots[40], place(s, d.series(), 41)));
    EXPECT_EQ(index.plottable(), 97u);
    EXPECT_EQ(s.y_map.data_lo, -10);
    EXPECT_EQ(s.x_map.data_hi, 1);
    expect_paintable(index, s);
}

TEST(Scene, DegenerateDataStillGivesAGraph)
{
    const double nan = NAN, big = DBL_MAX;
    const std::vector<Data> cases{
        {{0.5}, {-2}},                                      // one point
        {{1, 1, 1}, {3, 3, 3}},                             // all equal
        {{nan, INFINITY}, {1, 2}},                          // nothing plottable
        {{-big, big, 0}, {big, -big, 5e-324}},              // the whole range of doubles
        {{0, 1e-310, 2e-310}, {-0.0, 0.0, -1e-320}},        // subnormals and signed zeros
    };
    for (const Data& d : cases) {
        const plot::SeriesIndex index(d.series());
        for (plot::Size area : {plot::Size{640, 430}, plot::Size{30, 20}, plot::Size{0, 0}}) {
            const plot::Scene s = plot::build_scene(d.series(), area, measure);
            // The whole view shows every plottable sample.
            for (std::size_t i = 0; i < d.x.size(); ++i)
                if (std::isfinite(d.x[i]) && std::isfinite(d.y[i])) {
                    EXPECT_TRUE(d.x[i] >= s.x_map.data_lo && d.x[i] <= s.x_map.data_hi) << d.x[i];
                    EXPECT_TRUE(d.y[i] >= s.y_map.data_lo && d.y[i] <= s.y_map.data_hi) << d.y[i];
                }
            EXPECT_LT(s.x_map.data_lo, s.x_map.data_hi);
            EXPECT_LT(s.y_map.data_lo, s.y_map.data_hi);
            EXPECT_GE(s.x_ticks.count(), 2);
            EXPECT_GE(s.y_ticks.count(), 2);
            if (area.width >= 100) expect_paintable(index, s);
        }
    }
}

// Found by tests/fuzz: an axis from -1e308 to DBL_MAX read its far end back as infinity.
TEST(Scene, PixelToDataStaysFiniteAtAnAxisEndingAtDblMax)
{
    const plot::Mapping m{-1e308, DBL_MAX, 0, 1};
    EXPECT_EQ(m.pixel_to_data(1), DBL_MAX);
    EXPECT_EQ(m.pixel_to_data(0), -1e308);
}

// A million samples on a 640 px wide plot used to reach the painter as a million
// overlapping dots, which cairo took minutes to fill: the window froze.
TEST(Scene, DotsAreOnePerPixelHoweverDenseTheData)
{
    Data dense;
    for (int i = 0; i < 1'000'000; ++i) {
        dense.x.push_back(i / 1e6);
        dense.y.push_back(-10 * dense.x.back() * dense.x.back());
    }
    const plot::SeriesIndex index(dense.series());
    const plot::Scene s = plot::build_scene(dense.series(), {640, 430}, measure);
    const std::vector<plot::Point> dots = plot::mark_all(index, s).dots();
    // The curve crosses the plot once: a few pixels per column at most.
    EXPECT_LT(dots.size(), 4 * 640u);
    // The first sample's pixel keeps its dot, and the last pixel has one.
    EXPECT_TRUE(fixture::same(dots.front(), place(s, dense.series(), 0)));
    const plot::Point last = place(s, dense.series(), 999'999);
    EXPECT_LT(std::abs(dots.back().x - last.x), 1);
    EXPECT_LT(std::abs(dots.back().y - last.y), 1);
}

TEST(Scene, ANoticeIsCentredOnThePlot)
{
    const plot::Scene s = plot::build_scene(parabola().series(), {640, 430}, measure);
    const plot::Label notice = plot::plot_notice(s, "Not enough memory", measure);
    EXPECT_EQ(notice.text, "Not enough memory");
    EXPECT_DOUBLE_EQ(notice.box.x + notice.box.width / 2, s.plot.x + s.plot.width / 2);
    EXPECT_DOUBLE_EQ(notice.box.y + notice.box.height / 2, s.plot.y + s.plot.height / 2);
}

// The plot's margins and its lines' snapping, which do not depend on what the labels say:
// with text 13 px high, the frame starts half a line below the 14 px margin and ends above
// the margin, the x axis' name (13), the gap to it (8), a line of labels (13), the gap to
// them (4) and the ticks (5); the data's area is 5 px inside the frame. Lines sit on pixel
// centres: floor(p) + 0.5.
TEST(Scene, MarginsAndPixelSnappingOfThePlotArea)
{
    struct Case {
        plot::Size area;
        double top, bottom;          // the plot's edges
        double frame_top, frame_bottom;  // its frame's lines
    };
    const std::vector<Case> cases{
        {{640, 480}, 25.5, 418, 20.5, 423.5},
        {{641, 479.5}, 25.5, 417.5, 20.5, 422.5},
        {{200, 150.75}, 25.5, 88.75, 20.5, 93.5},
        {{1920, 1200}, 25.5, 1138, 20.5, 1143.5},
    };
    const Data d = parabola();
    for (const Case& c : cases)
        for (const std::optional<plot::Ranges> shown : {std::optional<plot::Ranges>{},
                                                        std::optional<plot::Ranges>{{{0.105, 0.495}, {-3.3, -0.7}}}}) {
            SCOPED_TRACE(std::to_string(c.area.width) + " x " + std::to_string(c.area.height) +
                         (shown ? ", zoomed" : ", whole"));
            const plot::Scene s = plot::build_scene(d.series(), c.area, measure, shown);
            const plot::Rect& p = s.plot;
            EXPECT_EQ(p.y, c.top);
            EXPECT_EQ(p.bottom(), c.bottom);
            // The axes' names on the margins: "y" at the left, "x" on the bottom one.
            const auto name = [&](const char* text) {
                for (const plot::Label& l : s.labels)
                    if (l.text == text) return l.box;
                ADD_FAILURE() << "no label " << text;
                return plot::Rect{};
            };
            EXPECT_EQ(name("y").x, 14);
            EXPECT_EQ(name("x").bottom(), c.area.height - 14);
            // Room on the left for the name, its gap, the widest y label, its gap and the
            // ticks; on the right the margin at least.
            double widest_y = 0;
            for (const plot::Label& l : s.labels)
                if (l.box.right() <= p.x && l.text != "y") widest_y = std::max(widest_y, l.box.width);
            EXPECT_GT(widest_y, 0);
            EXPECT_GE(p.x, 14 + 7 + 8 + widest_y + 4 + 5 + 5);
            EXPECT_LE(p.right(), c.area.width - 14 - 5);
            // The frame 5 px outside the data on pixel centres, the ticks 5 px long pointing
            // out of it.
            const double left = std::floor(p.x - 5) + 0.5, right = std::floor(p.right() + 5) + 0.5;
            ASSERT_GE(s.axis_lines.size(), 4u);
            const auto frame = std::vector<plot::Segment>(s.axis_lines.end() - 4, s.axis_lines.end());
            const std::vector<plot::Segment> want{{{left, c.frame_top}, {right, c.frame_top}},
                                                  {{right, c.frame_top}, {right, c.frame_bottom}},
                                                  {{right, c.frame_bottom}, {left, c.frame_bottom}},
                                                  {{left, c.frame_bottom}, {left, c.frame_top}}};
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_TRUE(fixture::same(frame[k].a, want[k].a) && fixture::same(frame[k].b, want[k].b)) << "frame line " << k;
            const std::size_t x_count = static_cast<std::size_t>(s.x_ticks.count());
            const std::size_t y_count = static_cast<std::size_t>(s.y_ticks.count());
            ASSERT_EQ(s.grid.size(), x_count + y_count);
            ASSERT_EQ(s.axis_lines.size(), x_count + y_count + 4);
            for (std::size_t k = 0; k < x_count; ++k) {
                const double px = std::floor(s.x_map.data_to_pixel(s.x_ticks.value(s.x_ticks.first + std::int64_t(k)))) + 0.5;
                const plot::Segment& grid = s.grid[k];
                const plot::Segment& tick = s.axis_lines[k];
                EXPECT_TRUE(fixture::same(grid.a, {px, c.frame_top}) && fixture::same(grid.b, {px, c.frame_bottom})) << k;
                EXPECT_TRUE(fixture::same(tick.a, {px, c.frame_bottom}) && fixture::same(tick.b, {px, c.frame_bottom + 5})) << k;
            }
            for (std::size_t k = 0; k < y_count; ++k) {
                const double py = std::floor(s.y_map.data_to_pixel(s.y_ticks.value(s.y_ticks.first + std::int64_t(k)))) + 0.5;
                const plot::Segment& grid = s.grid[x_count + k];
                const plot::Segment& tick = s.axis_lines[x_count + k];
                EXPECT_TRUE(fixture::same(grid.a, {left, py}) && fixture::same(grid.b, {right, py})) << k;
                EXPECT_TRUE(fixture::same(tick.a, {left - 5, py}) && fixture::same(tick.b, {left, py})) << k;
            }
        }
}

// However wide the window, an axis keeps to its ten intervals: a 4K or 8K screen gets the
// steps of any large window, not a tick every 60 px.
TEST(Scene, VeryLargeWindowsKeepTheirTicksApart)
{
    const Data d = parabola();
    for (const double width : {3840.0, 3841.0, 7680.0}) {
        const plot::Scene s = plot::build_scene(d.series(), {width, 2160}, measure);
        EXPECT_EQ(s.x_ticks.step, 0.1) << width;
        EXPECT_EQ(s.x_ticks.count(), 11) << width;
        EXPECT_EQ(s.y_ticks.step, 1) << width;
        EXPECT_EQ(s.y_ticks.count(), 11) << width;
    }
}

// At the least size, with an offset on the x axis, the axis's name stays, beside the offset.
TEST(Scene, TheAxisNameStaysBesideItsOffsetAtTheLeastSize)
{
    const Data d = parabola();
    const plot::Size least = plot::minimum_area(measure);
    struct Case {
        const char* what;
        plot::Range x;
    };
    for (const Case c : {Case{"deep at sample 35", {0.35, 0.35 + 4e-15}},
                         Case{"far from zero", {123456.789, 123456.79}},
                         Case{"a long offset", {-1.2345678901234567e-200, -1.2345678901234567e-200 + 4e-215}}}) {
        SCOPED_TRACE(c.what);
        const plot::Scene s = plot::build_scene(d.series(), least, measure, plot::Ranges{c.x, {-2, -1}});
        ASSERT_FALSE(s.x_text.suffix.empty());
        const plot::Label* name = nullptr;
        const plot::Label* offset = nullptr;
        for (const plot::Label& l : s.labels) {
            if (l.text == "x") name = &l;
            if (l.text == s.x_text.suffix) offset = &l;
        }
        ASSERT_NE(offset, nullptr) << s.x_text.suffix;
        ASSERT_NE(name, nullptr) << "the name went with " << s.x_text.suffix;
        const plot::Rect& a = name->box;
        const plot::Rect& b = offset->box;
        EXPECT_TRUE(a.right() + plot::style::kLabelClearance <= b.x || b.right() + plot::style::kLabelClearance <= a.x)
            << "the name runs into the offset";
        EXPECT_GE(a.x, 0);
        EXPECT_LE(b.right(), least.width);
    }
}

}  // namespace
