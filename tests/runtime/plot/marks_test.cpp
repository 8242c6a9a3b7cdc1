// SPDX-License-Identifier: MIT
// The marks grid: one dot per occupied pixel, and the sample nearest the pointer.
#include "plot/marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "fixture.h"
#include "plot/style.h"

namespace {

using fixture::Data;
using fixture::measure;
using fixture::place;
using plot::Point;

// Samples in no order, some of them in the same pixels, some outside the view.
Data scattered(std::size_t n, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> u(0, 1);
    Data d;
    for (std::size_t i = 0; i < n; ++i) {
        d.x.push_back(std::round(u(random) * 300) / 300);
        d.y.push_back(u(random) * u(random));
    }
    d.x[7] = NAN;
    return d;
}

// For each pixel the first sample there, as the grid should keep it.
std::vector<std::size_t> first_per_pixel(const Data& d, const plot::Scene& s)
{
    const plot::Ranges r = s.shown();
    std::vector<std::size_t> kept;
    std::set<std::pair<long, long>> taken;
    for (std::size_t i = 0; i < d.x.size(); ++i) {
        if (!(d.x[i] >= r.x.lo && d.x[i] <= r.x.hi && d.y[i] >= r.y.lo && d.y[i] <= r.y.hi)) continue;
        const Point p = place(s, d.series(), i);
        if (taken.insert({std::lround(p.x), std::lround(p.y)}).second) kept.push_back(i);
    }
    return kept;
}

// The nearest of `kept` to `at` by a look at every one, the earlier winning a tie.
std::optional<std::size_t> nearest_of_all(const Data& d, const plot::Scene& s, const std::vector<std::size_t>& kept,
                                          Point at)
{
    std::optional<std::size_t> best;
    double best_d = INFINITY;
    for (const std::size_t i : kept) {
        const Point p = place(s, d.series(), i);
        const double dist = (p.x - at.x) * (p.x - at.x) + (p.y - at.y) * (p.y - at.y);
        if (dist < best_d || (dist == best_d && i < *best)) {
            best_d = dist;
            best = i;
        }
    }
    return best;
}

TEST(Marks, OneDotPerOccupiedPixelInSampleOrder)
{
    const Data d = scattered(5000, 1);
    const plot::SeriesIndex index(d.series());
    for (const std::optional<plot::Ranges> shown :
         {std::optional<plot::Ranges>{}, std::optional<plot::Ranges>{{{0.2, 0.6}, {0.1, 0.5}}}}) {
        const plot::Scene s = plot::build_scene(d.series(), {400, 300}, measure, shown);
        const std::vector<std::size_t> kept = first_per_pixel(d, s);
        const std::vector<Point> dots = plot::mark_all(index, s).dots();
        ASSERT_EQ(dots.size(), kept.size());
        for (std::size_t k = 0; k < kept.size(); ++k)
            ASSERT_TRUE(fixture::same(dots[k], place(s, d.series(), kept[k]))) << "dot " << k;
    }
}

// The rings of cells find what a search of every kept sample finds, the earlier of two
// at the same distance included.
TEST(Marks, NearestIsTheNearestKeptSampleEarlierWinningTies)
{
    const Data d = scattered(3000, 2);
    const plot::SeriesIndex index(d.series());
    const plot::Scene s = plot::build_scene(d.series(), {400, 300}, measure, plot::Ranges{{0.1, 0.9}, {0, 0.7}});
    const plot::Marks marks = plot::mark_all(index, s);
    const std::vector<std::size_t> kept = first_per_pixel(d, s);
    std::mt19937_64 random(9);
    const double slack = plot::style::kPickSlack;
    std::uniform_real_distribution<double> across(s.plot.x - slack, s.plot.right() + slack);
    std::uniform_real_distribution<double> down(s.plot.y - slack, s.plot.bottom() + slack);
    for (int k = 0; k < 5000; ++k) {
        // Now and then exactly on a sample or halfway between two.
        Point at{across(random), down(random)};
        if (k % 10 == 1) at = place(s, d.series(), kept[k % kept.size()]);
        if (k % 10 == 2) {
            const Point a = place(s, d.series(), kept[k % kept.size()]), b = place(s, d.series(), kept[(k + 1) % kept.size()]);
            at = {(a.x + b.x) / 2, (a.y + b.y) / 2};
        }
        ASSERT_EQ(marks.nearest(at), nearest_of_all(d, s, kept, at)) << "at " << at.x << ", " << at.y;
        if (k % 10 == 1) {
            ASSERT_EQ(marks.nearest(at), kept[k % kept.size()]);
        }
    }
    // Exact ties, the pointer as far from two markers (the one between them not finite):
    // the earlier sample wins, wherever it stands, left or right, above or below the other.
    struct Tie {
        const char* what;
        Data data;
    };
    for (const Tie& tie : {Tie{"earlier on the left", {{0, NAN, 2}, {0, 0, 0}}},
                           Tie{"earlier on the right", {{2, NAN, 0}, {0, 0, 0}}},
                           Tie{"earlier below", {{1, NAN, 1}, {0, 1, 2}}},
                           Tie{"earlier above", {{1, NAN, 1}, {2, 1, 0}}},
                           Tie{"across a diagonal", {{2, NAN, 0}, {2, 1, 0}}}}) {
        SCOPED_TRACE(tie.what);
        const plot::SeriesIndex tie_index(tie.data.series());
        const plot::Scene t = plot::build_scene(tie.data.series(), {400, 300}, measure);
        const Point a = place(t, tie.data.series(), 0), b = place(t, tie.data.series(), 2);
        const Point mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
        const auto from_mid = [&](Point p) { return (p.x - mid.x) * (p.x - mid.x) + (p.y - mid.y) * (p.y - mid.y); };
        ASSERT_EQ(from_mid(a), from_mid(b)) << "no exact tie to test";
        EXPECT_EQ(plot::mark_all(tie_index, t).nearest(mid), 0u);
    }
    // Two samples in the same place: the earlier keeps it.
    const Data twice{{0, 1, 1, 2}, {0, 1, 1, 0}};
    const plot::SeriesIndex twice_index(twice.series());
    const plot::Scene t = plot::build_scene(twice.series(), {400, 300}, measure);
    EXPECT_EQ(plot::mark_all(twice_index, t).nearest(place(t, twice.series(), 2)), 1u);
}

// The look-up goes by single pixels near the pointer and by buckets of pixels further out;
// whichever finds it, the answer is the one a look at every kept sample gives, in plots up
// to 8K, with buckets cut short at the grid's right and bottom, for markers sparse or
// dense, all in one pixel, along the plot's edges or in two far clusters.
TEST(Marks, NearestByBucketsIsTheNearestOfAllAtAnySize)
{
    const plot::Ranges unit{{0, 1}, {0, 1}};
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> u(0, 1);
    Data one_pixel, edges, clusters;
    for (int i = 0; i < 40; ++i) {
        one_pixel.x.push_back(0.37 + 1e-7 * i);
        one_pixel.y.push_back(0.61 - 1e-7 * (i % 3));
        const double t = u(random);
        const double side_x[] = {0, 1, t, t}, side_y[] = {t, t, 0, 1};
        edges.x.push_back(side_x[i % 4]);
        edges.y.push_back(side_y[i % 4]);
        clusters.x.push_back(i % 2 == 0 ? 0.01 * u(random) : 1 - 0.01 * u(random));
        clusters.y.push_back(i % 2 == 0 ? 0.01 * u(random) : 1 - 0.01 * u(random));
    }
    edges.x.insert(edges.x.end(), {0, 0, 1, 1});
    edges.y.insert(edges.y.end(), {0, 1, 0, 1});
    struct Case {
        const char* what;
        Data data;
        plot::Size area;
        std::optional<plot::Ranges> shown;
    };
    const Case cases[] = {
        {"the parabola at 8K", fixture::parabola(), {7680, 4320}, std::nullopt},
        {"sparse at 8K", scattered(60, 5), {7680, 4320}, unit},
        {"sparse, a ragged 4K", scattered(200, 6), {3839.5, 2161.3}, unit},
        {"dense", scattered(40'000, 7), {640, 480}, unit},
        {"dense at 4K", scattered(40'000, 8), {3840, 2160}, unit},
        {"all in one pixel", one_pixel, {3840, 2160}, unit},
        {"along the edges", edges, {7681.7, 4319.2}, unit},
        {"two far clusters", clusters, {7680, 4320}, unit},
        {"one sample", Data{{0.5}, {0.5}}, {1000.5, 700.5}, unit},
    };
    const double slack = plot::style::kPickSlack;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const plot::SeriesIndex index(c.data.series());
        const plot::Scene s = plot::build_scene(c.data.series(), c.area, measure, c.shown);
        const plot::Marks marks = plot::mark_all(index, s);
        const std::vector<std::size_t> kept = first_per_pixel(c.data, s);
        ASSERT_FALSE(kept.empty());
        const plot::Rect& p = s.plot;
        std::uniform_real_distribution<double> across(p.x - slack, p.right() + slack);
        std::uniform_real_distribution<double> down(p.y - slack, p.bottom() + slack);
        for (int k = 0; k < 1500; ++k) {
            Point at{across(random), down(random)};
            // Now and then at a corner of the plot with its slack, on a marker, or halfway
            // between two markers, where ties are.
            if (k % 10 == 1) at = {k % 20 < 10 ? p.x - slack : p.right() + slack, k % 40 < 20 ? p.y - slack : p.bottom() + slack};
            if (k % 10 == 2) at = place(s, c.data.series(), kept[k % kept.size()]);
            if (k % 10 == 3) {
                const Point a = place(s, c.data.series(), kept[k % kept.size()]);
                const Point b = place(s, c.data.series(), kept[(k * 7 + 1) % kept.size()]);
                at = {(a.x + b.x) / 2, (a.y + b.y) / 2};
            }
            ASSERT_EQ(marks.nearest(at), nearest_of_all(c.data, s, kept, at)) << "at " << at.x << ", " << at.y;
        }
    }
    // Exact ties thousands of pixels from the pointer: the earlier sample wins either way round.
    for (const Data& tie : {Data{{0, NAN, 1}, {0.5, 0, 0.5}}, Data{{1, NAN, 0}, {0.5, 0, 0.5}},
                            Data{{0.5, NAN, 0.5}, {0, 0, 1}}, Data{{0.5, NAN, 0.5}, {1, 0, 0}}}) {
        const plot::SeriesIndex tie_index(tie.series());
        const plot::Scene t = plot::build_scene(tie.series(), {7680, 4320}, measure, unit);
        const Point a = place(t, tie.series(), 0), b = place(t, tie.series(), 2);
        const Point mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
        const auto from_mid = [&](Point q) { return (q.x - mid.x) * (q.x - mid.x) + (q.y - mid.y) * (q.y - mid.y); };
        ASSERT_EQ(from_mid(a), from_mid(b)) << "no exact tie to test";
        ASSERT_GT(from_mid(a), 1000.0 * 1000.0);
        EXPECT_EQ(plot::mark_all(tie_index, t).nearest(mid), 0u) << a.x << ", " << a.y << " and " << b.x << ", " << b.y;
    }
}

TEST(Marks, NothingOutsideThePlotAndItsSlackNorWhenNothingIsMarked)
{
    const Data d = fixture::parabola();
    const plot::SeriesIndex index(d.series());
    const plot::Scene s = plot::build_scene(d.series(), {640, 480}, measure);
    const plot::Marks marks = plot::mark_all(index, s);
    const double slack = plot::style::kPickSlack;
    const plot::Rect& p = s.plot;
    EXPECT_EQ(marks.nearest({p.x - slack + 0.01, p.y}), 0u);
    EXPECT_EQ(marks.nearest({p.right(), p.bottom() + slack - 0.01}), 99u);
    for (const Point outside : {Point{p.x - slack - 0.01, p.y}, Point{p.right() + slack + 0.01, p.bottom()},
                                Point{p.x, p.y - slack - 0.01}, Point{p.x, p.bottom() + slack + 0.01},
                                Point{NAN, p.y}, Point{INFINITY, INFINITY}})
        EXPECT_FALSE(marks.nearest(outside)) << outside.x << ", " << outside.y;
    // A view with no sample in it.
    const plot::Scene empty = plot::build_scene(d.series(), {640, 480}, measure, plot::Ranges{{5, 6}, {5, 6}});
    const plot::Marks none = plot::mark_all(index, empty);
    EXPECT_TRUE(none.dots().empty());
    EXPECT_FALSE(none.nearest({empty.plot.x + 10, empty.plot.y + 10}));
}

// Worker threads mark parts of one series at once, each part with a monotonic stretch or
// none: the grid is the one a single pass makes.
TEST(Marks, PartsMarkedByThreadsAtOnceMakeTheGridOfOnePass)
{
    Data d = scattered(200'000, 3);
    // A long sorted stretch in the middle, for the bisection.
    for (std::size_t i = 50'000; i < 150'000; ++i) {
        d.x[i] = double(i - 50'000) / 1e5;
        d.y[i] = 0.5 + 0.4 * std::sin(double(i) / 1e3);
    }
    const plot::SeriesIndex index(d.series());
    ASSERT_FALSE(index.stretches().empty());
    const plot::Scene s = plot::build_scene(d.series(), {640, 480}, measure, plot::Ranges{{0.25, 0.75}, {0.1, 0.9}});
    const plot::Marks one = plot::mark_all(index, s);
    for (const std::size_t parts : {2u, 5u, 16u}) {
        plot::Marks many(index, s);
        std::vector<std::thread> threads;
        for (std::size_t p = 0; p < parts; ++p)
            threads.emplace_back([&, p] { many.add(d.x.size() * p / parts, d.x.size() * (p + 1) / parts); });
        for (std::thread& t : threads) t.join();
        const auto a = one.dots(), b = many.dots();
        ASSERT_EQ(a.size(), b.size()) << parts;
        for (std::size_t k = 0; k < a.size(); ++k) ASSERT_TRUE(fixture::same(a[k], b[k])) << parts << ", dot " << k;
        for (const Point at : {Point{s.plot.x + 3, s.plot.y + 4}, Point{s.plot.x + 200.3, s.plot.y + 100.6}})
            EXPECT_EQ(one.nearest(at), many.nearest(at));
    }
}

TEST(Marks, AStopRequestEndsAddWithFalse)
{
    const Data d = scattered(300'000, 4);
    const plot::SeriesIndex index(d.series());
    const plot::Scene s = plot::build_scene(d.series(), {640, 480}, measure);
    plot::Marks marks(index, s);
    std::atomic<bool> stop{true};
    EXPECT_FALSE(marks.add(0, d.x.size(), &stop));
    stop = false;
    EXPECT_TRUE(marks.add(0, d.x.size(), &stop));
}

// Markers on the plot's four edges and one pixel inside each keep pixels of their own, at
// plot edges on whole pixels and between them: the grid reaches the last column and row.
TEST(Marks, TheEdgesPixelsAndTheirNeighboursEachKeepTheirMarker)
{
    for (const plot::Size area : {plot::Size{640, 480}, plot::Size{641.5, 479.25}, plot::Size{303.7, 211.3}}) {
        const Data frame{{0, 1}, {0, 1}};
        const plot::Scene s = plot::build_scene(frame.series(), area, measure, plot::Ranges{{0, 1}, {0, 1}});
        const plot::Rect& p = s.plot;
        const auto x_at = [&](double px) { return s.x_map.pixel_to_data(px); };
        const auto y_at = [&](double py) { return s.y_map.pixel_to_data(py); };
        const double mid_x = x_at(p.x + p.width / 2), mid_y = y_at(p.y + p.height / 2);
        // Pairs a pixel apart: at the right edge, the bottom, the left and the top.
        const Data d{{1, x_at(p.right() - 1), 0, x_at(p.x + 1), mid_x, mid_x, mid_x, mid_x},
                     {mid_y, mid_y, mid_y, mid_y, 0, y_at(p.bottom() - 1), 1, y_at(p.y + 1)}};
        const plot::SeriesIndex index(d.series());
        const plot::Marks marks = plot::mark_all(index, s);
        const std::vector<Point> dots = marks.dots();
        ASSERT_EQ(dots.size(), d.x.size()) << "at " << area.width << " x " << area.height;
        for (std::size_t i = 0; i < d.x.size(); ++i) {
            EXPECT_TRUE(fixture::same(dots[i], place(s, d.series(), i))) << i;
            EXPECT_EQ(marks.nearest(place(s, d.series(), i)), i) << i << " at " << area.width << " x " << area.height;
        }
    }
}

}  // namespace
