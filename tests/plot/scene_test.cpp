// SPDX-License-Identifier: MIT
// Layout of a whole frame and the mapping between data and pixels.
#include "plot/scene.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "fixture.h"

namespace {

using fixture::Data;
using fixture::measure;
using fixture::parabola;

bool inside(plot::Point p, plot::Size area)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && p.x >= 0 && p.y >= 0 && p.x <= area.width &&
           p.y <= area.height;
}

// Everything a painter gets is finite and on the drawing area.
void expect_paintable(const plot::Scene& s)
{
    for (const auto& seg : s.grid) EXPECT_TRUE(inside(seg.a, s.area) && inside(seg.b, s.area));
    for (const auto& seg : s.axis_lines) EXPECT_TRUE(std::isfinite(seg.a.x + seg.a.y + seg.b.x + seg.b.y));
    for (const auto& curve : s.curves)
        for (const plot::Point& p : curve) EXPECT_TRUE(inside(p, s.area));
    for (const plot::Marker& m : s.markers) EXPECT_TRUE(inside(m.at, s.area));
    for (const plot::Label& l : s.labels) EXPECT_TRUE(std::isfinite(l.box.x + l.box.y)) << l.text;
}

TEST(Scene, TheParabolaSpansZeroToOneAndMinusTenToZero)
{
    const Data d = parabola();
    const plot::Scene s = plot::build_scene(d.series(), {640, 430}, measure);
    EXPECT_EQ(s.x_map.data_lo, 0);
    EXPECT_EQ(s.x_map.data_hi, 1);
    EXPECT_EQ(s.y_map.data_lo, -10);
    EXPECT_EQ(s.y_map.data_hi, 0);
    ASSERT_EQ(s.curves.size(), 1u);
    EXPECT_EQ(s.curves[0].size(), 100u);
    EXPECT_EQ(s.markers.size(), 100u);
    // Falling from the top left to the bottom right.
    EXPECT_NEAR(s.curves[0].front().x, s.plot.x, 0.5);
    EXPECT_NEAR(s.curves[0].front().y, s.plot.y, 0.5);
    EXPECT_GT(s.curves[0].back().y, s.plot.y + 0.95 * s.plot.height);
    expect_paintable(s);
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

TEST(Scene, NonFinitePointsAreLeftOutAndBreakTheCurve)
{
    Data d = parabola();
    d.y[40] = NAN;
    d.x[60] = INFINITY;
    d.y[61] = -INFINITY;
    const plot::Scene s = plot::build_scene(d.series(), {640, 430}, measure);
    ASSERT_EQ(s.curves.size(), 3u);
    EXPECT_EQ(s.curves[0].size(), 40u);
    EXPECT_EQ(s.curves[1].size(), 19u);
    EXPECT_EQ(s.curves[2].size(), 38u);
    EXPECT_EQ(s.markers.size(), 97u);
    EXPECT_EQ(s.markers[40].index, 41u);
    EXPECT_EQ(s.y_map.data_lo, -10);
    EXPECT_EQ(s.x_map.data_hi, 1);
    expect_paintable(s);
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
        for (plot::Size area : {plot::Size{640, 430}, plot::Size{30, 20}, plot::Size{0, 0}}) {
            const plot::Scene s = plot::build_scene(d.series(), area, measure);
            EXPECT_LT(s.x_map.data_lo, s.x_map.data_hi);
            EXPECT_LT(s.y_map.data_lo, s.y_map.data_hi);
            EXPECT_GE(s.x_ticks.count(), 2);
            EXPECT_GE(s.y_ticks.count(), 2);
            if (area.width >= 100) expect_paintable(s);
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
    const plot::Scene sparse = plot::build_scene(parabola().series(), {640, 430}, measure);
    EXPECT_EQ(plot::marker_dots(sparse).size(), sparse.markers.size());

    Data dense;
    for (int i = 0; i < 1'000'000; ++i) {
        dense.x.push_back(i / 1e6);
        dense.y.push_back(-10 * dense.x.back() * dense.x.back());
    }
    const plot::Scene s = plot::build_scene(dense.series(), {640, 430}, measure);
    ASSERT_EQ(s.markers.size(), 1'000'000u);
    const std::vector<plot::Point> dots = plot::marker_dots(s);
    // The curve crosses the plot once: a few pixels per column at most.
    EXPECT_LT(dots.size(), 4 * 640u);
    // The first and last samples' pixels keep their dots.
    EXPECT_EQ(dots.front().x, s.markers.front().at.x);
    EXPECT_LT(std::abs(dots.back().x - s.markers.back().at.x), 1);
    EXPECT_LT(std::abs(dots.back().y - s.markers.back().at.y), 1);
}

}  // namespace
