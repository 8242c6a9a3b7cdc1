// SPDX-License-Identifier: MIT
// Where the data went when none of it is in view: which sample is nearest, the way to it,
// and the arrow at the plot's edge.
#include "plot/away.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "fixture.h"
#include "plot/style.h"

namespace {

using plot::Point;
using plot::Ranges;
using namespace plot::style;

constexpr plot::Size kArea{640, 430};

TEST(DataAway, TheNearestSampleAndTheWayToItFromEachSide)
{
    // The parabola's x runs 0 .. 0.99 and its y 0 .. -9.8.
    const fixture::Data d = fixture::parabola();
    struct Case {
        const char* what;
        Ranges shown;
        std::optional<std::size_t> sample;  // nothing: a point is in view; through a corner, any
        double tx, ty;                      // the way, y down
    };
    const std::vector<Case> cases{
        {"all of it left of the view", {{2, 3}, {-10, 1}}, 99, -1, 0},
        {"right of it", {{-3, -2}, {-10, 1}}, 0, 1, 0},
        {"above it", {{0, 1}, {-30, -20}}, 99, 0, -1},
        {"below it", {{0, 1}, {5, 6}}, 0, 0, 1},
        {"left and below: through the corner", {{2, 3}, {5, 6}}, 0, NAN, NAN},
        {"right and above", {{-3, -2}, {-30, -20}}, 0, NAN, NAN},
        {"in view", {{0.2, 0.3}, {-1, 0}}, std::nullopt, 0, 0},
        {"only on the view's left end", {{0.99, 2}, {-10, 1}}, std::nullopt, 0, 0},
        {"only on its top end", {{0, 1}, {-30, -9.801}}, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const plot::Scene scene = plot::build_scene(d.series(), kArea, fixture::measure, c.shown);
        const auto away = plot::data_away(plot::SeriesIndex(d.series()), scene);
        if (!c.sample) {
            EXPECT_FALSE(away);
            continue;
        }
        ASSERT_TRUE(away);
        const plot::Rect& p = scene.plot;
        if (std::isnan(c.tx)) {
            // The way from the corner, along the line to the sample nearest it.
            const Point at = fixture::place(scene, d.series(), away->sample);
            const Point corner{at.x < p.x ? p.x : p.right(), at.y < p.y ? p.y : p.bottom()};
            for (std::size_t i = 0; i < d.x.size(); ++i) {
                const Point q = fixture::place(scene, d.series(), i);
                EXPECT_GE(std::hypot(q.x - corner.x, q.y - corner.y), std::hypot(at.x - corner.x, at.y - corner.y)) << i;
            }
            EXPECT_TRUE(fixture::same(away->edge, corner));
            const double n = std::hypot(at.x - corner.x, at.y - corner.y);
            EXPECT_NEAR(away->toward.x, (at.x - corner.x) / n, 1e-12);
            EXPECT_NEAR(away->toward.y, (at.y - corner.y) / n, 1e-12);
            continue;
        }
        const Point at = fixture::place(scene, d.series(), *c.sample);
        EXPECT_EQ(away->sample, *c.sample);
        EXPECT_EQ(away->toward.x, c.tx);
        EXPECT_EQ(away->toward.y, c.ty);
        // Straight across from the sample, on the edge it lies beyond.
        EXPECT_EQ(away->edge.x, c.tx < 0 ? p.x : c.tx > 0 ? p.right() : at.x);
        EXPECT_EQ(away->edge.y, c.ty < 0 ? p.y : c.ty > 0 ? p.bottom() : at.y);
    }
}

TEST(DataAway, NoPlottableSampleAndSamplesBeyondTheDoubles)
{
    const fixture::Data none{{NAN, 1}, {0, INFINITY}};
    const plot::Scene scene = plot::build_scene(none.series(), kArea, fixture::measure, Ranges{{0, 1}, {0, 1}});
    EXPECT_FALSE(plot::data_away(plot::SeriesIndex(none.series()), scene)) << "nothing plottable, nowhere to point";

    // A deep view next to 0 and a sample at 1e300: its pixel is infinitely far, its way is not.
    const fixture::Data far{{1e300}, {0.5e-300}};
    const plot::Scene deep = plot::build_scene(far.series(), kArea, fixture::measure, Ranges{{0, 1e-300}, {0, 1e-300}});
    const auto away = plot::data_away(plot::SeriesIndex(far.series()), deep);
    ASSERT_TRUE(away);
    EXPECT_EQ(away->toward.x, 1);
    EXPECT_EQ(away->toward.y, 0);
}

// In view is judged over every sample: inside the long monotonic stretches the index
// bisects, between them, and in a series in no order at all.
TEST(DataAway, ASampleInViewIsFoundInStretchesAndBetweenThem)
{
    fixture::Data d;
    for (int i = 0; i < 200; ++i) d.x.push_back(i), d.y.push_back(i);              // a stretch
    for (const double v : {5000.0, -70.0, 4000.0, 4500.0}) d.x.push_back(v), d.y.push_back(0);  // no order
    for (int i = 0; i < 200; ++i) d.x.push_back(300 - i), d.y.push_back(-i);       // a falling stretch
    const plot::SeriesIndex index(d.series());
    ASSERT_EQ(index.stretches().size(), 2u);
    struct Case {
        const char* what;
        Ranges shown;
        bool in_view;
    };
    for (const Case& c : std::vector<Case>{
             {"in the rising stretch", {{150, 150.5}, {149, 151}}, true},
             {"its x in view, its y not", {{150, 150.5}, {10, 20}}, false},
             {"one sample between the stretches", {{4400, 4600}, {-1, 1}}, true},
             {"the falling stretch's last", {{101, 101}, {-199, -199}}, true},
             {"nothing there", {{1000, 2000}, {-1, 1}}, false},
         }) {
        SCOPED_TRACE(c.what);
        const plot::Scene scene = plot::build_scene(d.series(), kArea, fixture::measure, c.shown);
        EXPECT_EQ(!plot::data_away(index, scene), c.in_view);
        // As a series in no order, with no stretch to bisect.
        fixture::Data shuffled = d;
        std::swap(shuffled.x[10], shuffled.x[300]);
        std::swap(shuffled.y[10], shuffled.y[300]);
        for (std::size_t i = 0; i + 1 < shuffled.x.size(); i += 2) {
            std::swap(shuffled.x[i], shuffled.x[shuffled.x.size() - 1 - i]);
            std::swap(shuffled.y[i], shuffled.y[shuffled.y.size() - 1 - i]);
        }
        const plot::SeriesIndex none(shuffled.series());
        EXPECT_EQ(!plot::data_away(none, scene), c.in_view) << "in no order";
    }
}

// The arrow lies inside the plot, its tip kAwayInset inside the edge the way goes through,
// kept as far from the corners as it is long, its head symmetric about its shaft.
TEST(DataAway, TheArrowPointsTheWayFromInsideTheEdge)
{
    const plot::Rect p{60, 20, 560, 370};
    const double h = kAwayHead * std::sqrt(3.0) / 2, half = kAwayHead / 2;
    struct Case {
        const char* what;
        Point edge, toward;
        Point tip;
    };
    const std::vector<Case> cases{
        {"right", {p.right(), 200}, {1, 0}, {p.right() - kAwayInset, 200}},
        {"left, near the top corner", {p.x, p.y + 3}, {-1, 0}, {p.x + kAwayInset, p.y + kAwayLength}},
        {"up", {300, p.y}, {0, -1}, {300, p.y + kAwayInset}},
        {"down, in the right corner", {p.right(), p.bottom()}, {0, 1}, {p.right() - kAwayLength, p.bottom() - kAwayInset}},
        {"up and right", {p.right(), p.y}, {std::sqrt(0.5), -std::sqrt(0.5)},
         {p.right() - kAwayInset, p.y + kAwayInset}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto lines = plot::away_arrow({0, c.edge, c.toward}, p);
        ASSERT_EQ(lines.size(), 3u);
        for (const plot::Segment& s : lines) {
            EXPECT_TRUE(fixture::same(s.b, c.tip)) << "every stroke ends at the tip";
            EXPECT_GE(s.a.x, p.x);
            EXPECT_LE(s.a.x, p.right());
            EXPECT_GE(s.a.y, p.y);
            EXPECT_LE(s.a.y, p.bottom());
        }
        const Point d = c.toward;
        EXPECT_NEAR(lines[0].a.x, c.tip.x - d.x * kAwayLength, 1e-9);
        EXPECT_NEAR(lines[0].a.y, c.tip.y - d.y * kAwayLength, 1e-9);
        // Each stroke of the head kAwayHead long, 30 degrees off the shaft, one either side.
        for (const plot::Segment& s : {lines[1], lines[2]}) {
            const double along = -((s.a.x - c.tip.x) * d.x + (s.a.y - c.tip.y) * d.y);
            const double across = (s.a.x - c.tip.x) * -d.y + (s.a.y - c.tip.y) * d.x;
            EXPECT_NEAR(along, h, 1e-9);
            EXPECT_NEAR(std::abs(across), half, 1e-9);
        }
        const double a1 = (lines[1].a.x - c.tip.x) * -d.y + (lines[1].a.y - c.tip.y) * d.x;
        const double a2 = (lines[2].a.x - c.tip.x) * -d.y + (lines[2].a.y - c.tip.y) * d.x;
        EXPECT_LT(a1 * a2, 0) << "the head's strokes lie on either side of the shaft";
    }
    // A way a hair off an axis, from rounding (found by the fuzz target: straight down from
    // the bottom-left corner, x -1.5e-17): the tip goes to the corner, and the arrow moves
    // in just so far that the head's outer stroke ends on the plot's edge.
    struct Off {
        Point edge, toward;
        Point tip;
    };
    for (const Off& c : {Off{{p.x, p.bottom()}, {-1.5413872883481205e-17, 1}, {p.x + half, p.bottom() - kAwayInset}},
                         Off{{p.right(), p.y}, {1, -1e-17}, {p.right() - kAwayInset, p.y + half}},
                         Off{{p.right(), p.bottom()}, {1e-16, 1}, {p.right() - half, p.bottom() - kAwayInset}}}) {
        const auto lines = plot::away_arrow({0, c.edge, c.toward}, p);
        ASSERT_EQ(lines.size(), 3u);
        for (const plot::Segment& s : lines) {
            EXPECT_NEAR(s.b.x, c.tip.x, 1e-9);
            EXPECT_NEAR(s.b.y, c.tip.y, 1e-9);
            EXPECT_TRUE(s.a.x >= p.x && s.a.x <= p.right() && s.a.y >= p.y && s.a.y <= p.bottom())
                << s.a.x << ", " << s.a.y << " toward " << c.toward.x << ", " << c.toward.y;
        }
    }
    // Where the plot is narrower than the arrow's head, the arrow keeps its place.
    const plot::Rect thin{60, 20, 5, 370};
    EXPECT_TRUE(fixture::same(plot::away_arrow({0, {62, thin.bottom()}, {0, 1}}, thin)[0].b, Point{62.5, 386}));
}

}  // namespace
