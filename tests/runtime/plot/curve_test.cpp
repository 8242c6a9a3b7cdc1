// SPDX-License-Identifier: MIT
// Indexing a series and tracing its curve, reduced per column or sample by sample.
#include "plot/curve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "curve_pixels.h"
#include "fixture.h"

namespace {

using fixture::Data;
using fixture::measure;
using plot::Reduction;
using plot::Stretch;

using fixture::generated;

double zero(std::size_t)
{
    return 0;
}

TEST(SeriesIndex, FindsTheLongStretchesInWhichXRunsOneWay)
{
    struct Case {
        const char* what;
        Data data;
        std::vector<Stretch> stretches;
    };
    Data gap = generated(300, [](std::size_t i) { return double(i); }, zero);
    gap.y[70] = NAN;
    gap.x[150] = INFINITY;
    Data short_runs = generated(200, [](std::size_t i) { return double(i % 50); }, zero);
    const std::vector<Case> cases{
        {"ascending", generated(100, [](std::size_t i) { return i / 100.0; }, zero), {{0, 100, true}}},
        {"descending", generated(100, [](std::size_t i) { return -double(i); }, zero), {{0, 100, false}}},
        // The turning sample 99 ends one stretch and begins the next.
        {"up, down, up", generated(300, [](std::size_t i) { return i < 100 ? i : (i < 200 ? 198.0 - i : i - 200.0); }, zero),
         {{0, 100, true}, {99, 200, false}, {199, 300, true}}},
        {"all x equal", generated(100, [](std::size_t) { return 5.0; }, zero), {{0, 100, true}}},
        {"equal, then falling", generated(100, [](std::size_t i) { return i < 10 ? 5.0 : 5.0 - i; }, zero),
         {{0, 100, false}}},
        {"rising with level steps", generated(100, [](std::size_t i) { return double(i / 3); }, zero), {{0, 100, true}}},
        {"broken where not plottable", gap, {{0, 70, true}, {71, 150, true}, {151, 300, true}}},
        // Runs of 50 are too short to be worth reducing; the first run of 64 is.
        {"short runs are not kept", short_runs, {}},
        {"63 and then 64", generated(128, [](std::size_t i) { return i < 63 ? double(i) : 100.0 - i; }, zero),
         {{62, 128, false}}},
        {"a zigzag of 10 samples", generated(1000, [](std::size_t i) { return double(i % 10); }, zero), {}},
        // Runs of exactly the shortest length are kept, one shorter are not; two of 64 share
        // their turning sample, and a gap that leaves 64 on one side and 63 on the other.
        {"exactly 64", generated(64, [](std::size_t i) { return double(i); }, zero), {{0, 64, true}}},
        {"exactly 63", generated(63, [](std::size_t i) { return double(i); }, zero), {}},
        {"64 up, then 64 down from the turn", generated(127, [](std::size_t i) { return i < 64 ? i : 126.0 - i; }, zero),
         {{0, 64, true}, {63, 127, false}}},
        {"64, a gap, 63", generated(128, [](std::size_t i) { return i == 64 ? NAN : double(i); }, zero), {{0, 64, true}}},
        {"empty", Data{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const plot::SeriesIndex index(c.data.series());
        const auto got = index.stretches();
        ASSERT_EQ(got.size(), c.stretches.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].begin, c.stretches[k].begin) << k;
            EXPECT_EQ(got[k].end, c.stretches[k].end) << k;
            EXPECT_EQ(got[k].ascending, c.stretches[k].ascending) << k;
        }
    }
}

TEST(SeriesIndex, RangesAndPlottableCountLeaveOutWhatCannotBePlotted)
{
    const Data d{{3, NAN, -2, 7, 1, INFINITY}, {0.5, 1e9, -4, 2, -INFINITY, 1e9}};
    const plot::SeriesIndex index(d.series());
    EXPECT_EQ(index.size(), 6u);
    EXPECT_EQ(index.plottable(), 3u);
    EXPECT_TRUE(index.data_ranges() == (plot::Ranges{{-2, 7}, {-4, 2}}));
    for (const Data& none : {Data{}, Data{{NAN, 1}, {1, -INFINITY}}}) {
        const plot::SeriesIndex empty(none.series());
        EXPECT_EQ(empty.plottable(), 0u);
        EXPECT_TRUE(empty.data_ranges() == (plot::Ranges{{0, 1}, {0, 1}}));
    }
}

// Where no column holds more than four samples, the reduction keeps them all: the
// program's own 100 samples look exactly as they always have.
TEST(TraceCurve, ReducingSparseDataChangesNoPoint)
{
    std::vector<Data> cases{fixture::parabola(),
                            generated(2000, [](std::size_t i) { return i / 2000.0; }, [](std::size_t i) { return std::sin(i / 50.0); })};
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const plot::SeriesIndex index(cases[k].series());
        ASSERT_FALSE(index.stretches().empty());
        for (const plot::Size area : {plot::Size{640, 480}, plot::Size{1000, 700}})
            for (const double scale : {1.0, 2.0}) {
                const plot::Scene s = plot::build_scene(cases[k].series(), area, measure);
                const auto all = fixture::trace(index, s, Reduction::none, scale);
                const auto reduced = fixture::trace(index, s, Reduction::per_column, scale);
                ASSERT_EQ(all.size(), 1u);
                ASSERT_EQ(all[0].size(), cases[k].x.size());
                ASSERT_EQ(reduced.size(), 1u);
                ASSERT_EQ(reduced[0].size(), all[0].size()) << k << " at " << area.width << " x" << scale;
                for (std::size_t i = 0; i < all[0].size(); ++i)
                    ASSERT_TRUE(fixture::same(all[0][i], reduced[0][i])) << k << ", point " << i;
            }
    }
}

// The segments of a long series are split among threads: traced in parts, they are the
// segments of one trace, in the same order.
TEST(TraceCurve, TracingInPartsGivesTheSegmentsOfOneTrace)
{
    std::mt19937_64 random(7);
    std::normal_distribution<double> step;
    double walk = 0;
    Data d = generated(50'000, [&](std::size_t) { return std::uniform_real_distribution<double>(0, 1)(random); },
                       [&](std::size_t) { return walk += step(random); });
    d.y[1234] = NAN;
    const plot::SeriesIndex index(d.series());
    const plot::Scene s = plot::build_scene(d.series(), {640, 480}, measure);
    const auto segments = [](const fixture::Polylines& lines) {
        std::vector<std::pair<plot::Point, plot::Point>> out;
        for (const auto& line : lines)
            for (std::size_t i = 1; i < line.size(); ++i) out.push_back({line[i - 1], line[i]});
        return out;
    };
    const auto whole = segments(fixture::trace(index, s));
    ASSERT_EQ(whole.size(), 50'000u - 1 - 2);
    for (const std::size_t parts : {2u, 3u, 7u, 64u}) {
        fixture::Lines sink;
        for (std::size_t p = 0; p < parts; ++p)
            EXPECT_TRUE(plot::trace_curve(index, s, 1, Reduction::none, d.x.size() * p / parts,
                                          d.x.size() * (p + 1) / parts, sink));
        const auto split = segments(sink.lines);
        ASSERT_EQ(split.size(), whole.size()) << parts;
        for (std::size_t i = 0; i < whole.size(); ++i)
            ASSERT_TRUE(fixture::same(split[i].first, whole[i].first) && fixture::same(split[i].second, whole[i].second))
                << parts << " parts, segment " << i;
    }
}

TEST(TraceCurve, AMillionSortedSamplesReduceToFourPointsPerColumn)
{
    std::mt19937_64 random(3);
    std::normal_distribution<double> noise;
    const Data d = generated(1'000'000, [](std::size_t i) { return i / 1e6; },
                             [&](std::size_t i) { return std::sin(i / 1e5) + 0.1 * noise(random); });
    const plot::SeriesIndex index(d.series());
    for (const double scale : {1.0, 2.0}) {
        const plot::Scene s = plot::build_scene(d.series(), {640, 480}, measure);
        const auto lines = fixture::trace(index, s, Reduction::per_column, scale);
        const double columns = std::ceil(s.plot.width * scale / plot::kReductionColumn) + 1;
        EXPECT_EQ(lines.size(), 1u);
        EXPECT_LE(fixture::points_in(lines), 4 * columns) << "at scale " << scale;
        EXPECT_GT(fixture::points_in(lines), 2 * columns) << "at scale " << scale;
    }
}

// Where the line from sample i to sample i + 1 crosses x = edge, or y = edge, in pixels.
plot::Point crossing_x(const Data& d, const plot::Scene& s, std::size_t i, double edge)
{
    const double y = d.y[i] + (edge - d.x[i]) * (d.y[i + 1] - d.y[i]) / (d.x[i + 1] - d.x[i]);
    return {s.x_map.data_to_pixel(edge), s.y_map.data_to_pixel(y)};
}
plot::Point crossing_y(const Data& d, const plot::Scene& s, std::size_t i, double edge)
{
    const double x = d.x[i] + (edge - d.y[i]) * (d.x[i + 1] - d.x[i]) / (d.y[i + 1] - d.y[i]);
    return {s.x_map.data_to_pixel(x), s.y_map.data_to_pixel(edge)};
}

// A zoomed view whose edges fall between samples: the curve runs on to the plot's very
// edges, along the exact line between the samples on either side of each edge, and no
// point of it lies off the plot. The reduced trace must take the sample beyond each edge.
TEST(TraceCurve, AZoomedViewsCurveReachesItsEdgesOnTheClippedLine)
{
    const Data up = fixture::parabola();
    Data down;  // the same samples with x falling
    for (std::size_t i = up.x.size(); i-- > 0;) {
        down.x.push_back(up.x[i]);
        down.y.push_back(up.y[i]);
    }
    const auto reversed = [](std::size_t i) { return 98 - i; };  // segment i of `up` in `down`
    struct Edge {
        bool along_x;     // the edge is an x value (else a y value)
        double value;
        std::size_t segment;  // of `up`: the samples on either side are this one and the next
    };
    struct Case {
        const char* what;
        plot::Ranges view;
        Edge first, last;  // where the curve of `up` enters and leaves
    };
    const std::vector<Case> cases{
        // The view of 0.105 .. 0.495: both x edges halfway between samples.
        {"x edges", {{0.105, 0.495}, {-10, 0.5}}, {true, 0.105, 10}, {true, 0.495, 49}},
        {"x edges just past samples", {{0.2000001, 0.8999999}, {-10, 0.5}}, {true, 0.2000001, 20}, {true, 0.8999999, 89}},
        // The curve enters at the top edge and leaves at the bottom one.
        {"y edges", {{-0.5, 1.5}, {-6.05, -0.25}}, {false, -0.25, 15}, {false, -6.05, 77}},
        {"x edge then y edge", {{0.333, 2}, {-6.05, 0}}, {true, 0.333, 33}, {false, -6.05, 77}},
    };
    for (const Case& c : cases)
        for (const bool falling : {false, true})
            for (const Reduction reduction : {Reduction::none, Reduction::per_column})
                for (const double scale : {1.0, 2.0}) {
                    SCOPED_TRACE(std::string(c.what) + (falling ? ", x falling" : ", x rising") +
                                 (reduction == Reduction::none ? ", every sample" : ", reduced") + " at scale " +
                                 std::to_string(scale));
                    const Data& d = falling ? down : up;
                    const plot::SeriesIndex index(d.series());
                    ASSERT_EQ(index.stretches().size(), 1u);
                    const plot::Scene s = plot::build_scene(d.series(), {641, 479}, measure, c.view);
                    const auto lines = fixture::trace(index, s, reduction, scale);
                    ASSERT_EQ(lines.size(), 1u);
                    EXPECT_EQ(fixture::off_plot(lines, s), 0u);
                    const auto at = [&](const Edge& e) {
                        const std::size_t i = falling ? reversed(e.segment) : e.segment;
                        return e.along_x ? crossing_x(d, s, i, e.value) : crossing_y(d, s, i, e.value);
                    };
                    const plot::Point enter = at(falling ? c.last : c.first), leave = at(falling ? c.first : c.last);
                    EXPECT_NEAR(lines[0].front().x, enter.x, 1e-6);
                    EXPECT_NEAR(lines[0].front().y, enter.y, 1e-6);
                    EXPECT_NEAR(lines[0].back().x, leave.x, 1e-6);
                    EXPECT_NEAR(lines[0].back().y, leave.y, 1e-6);
                    // In between, every sample of the view in its place.
                    const std::size_t first_in = (falling ? reversed(c.last.segment) : c.first.segment) + 1;
                    ASSERT_EQ(lines[0].size(), (c.last.segment - c.first.segment) + 2);
                    for (std::size_t k = 1; k + 1 < lines[0].size(); ++k)
                        ASSERT_TRUE(fixture::same(lines[0][k], fixture::place(s, d.series(), first_in + k - 1))) << k;
                }
    // Dense data, reduced many samples a column: still no point off the plot.
    const Data dense = generated(200'000, [](std::size_t i) { return i / 2e5; }, [](std::size_t i) { return std::sin(i / 3e3); });
    const plot::SeriesIndex index(dense.series());
    const plot::Scene s = plot::build_scene(dense.series(), {640, 480}, measure, plot::Ranges{{0.30000125, 0.35000125}, {-1.1, 1.1}});
    for (const Reduction reduction : {Reduction::none, Reduction::per_column}) {
        const auto lines = fixture::trace(index, s, reduction);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(fixture::off_plot(lines, s), 0u);
        EXPECT_DOUBLE_EQ(lines.front().front().x, s.plot.x);
        EXPECT_DOUBLE_EQ(lines.back().back().x, s.plot.right());
    }
}

// A segment from a sample very far away enters a zoomed view on its own line: the point
// where it crosses an edge is measured from its nearer end, so that neither the far end's
// size nor a view a few dozen ulps wide moves it off the line y = x. Rising and falling.
TEST(TraceCurve, ASegmentFromFarAwayCrossesAZoomedViewOnItsLine)
{
    const double w = plot::narrowest_width({0.35, 0.35});
    const plot::Range deepest{0.35 - w / 2, 0.35 + w / 2};
    for (const double far : {1e15, 1e300, DBL_MAX})
        for (const plot::Range x : {plot::Range{0.2, 0.4}, deepest})
            for (const bool falling : {false, true}) {
                SCOPED_TRACE(testing::Message() << "from " << -far << " into " << x.lo << " .. " << x.hi
                                                << (falling ? ", x falling" : ", x rising"));
                Data d{{-far, 0.5}, {-far, 0.5}};
                if (falling) {
                    std::swap(d.x[0], d.x[1]);
                    std::swap(d.y[0], d.y[1]);
                }
                const plot::SeriesIndex index(d.series());
                // Taller than wide, so the line crosses the x edges.
                const plot::Range y{x.lo - (x.hi - x.lo), x.hi + (x.hi - x.lo)};
                const plot::Scene s = plot::build_scene(d.series(), {640, 480}, measure, plot::Ranges{x, y});
                for (const Reduction reduction : {Reduction::none, Reduction::per_column}) {
                    const auto lines = fixture::trace(index, s, reduction);
                    ASSERT_EQ(lines.size(), 1u);
                    ASSERT_EQ(lines[0].size(), 2u);
                    const plot::Point lo{s.x_map.data_to_pixel(x.lo), s.y_map.data_to_pixel(x.lo)};
                    const plot::Point hi{s.x_map.data_to_pixel(x.hi), s.y_map.data_to_pixel(x.hi)};
                    const plot::Point first = falling ? hi : lo, last = falling ? lo : hi;
                    EXPECT_NEAR(lines[0].front().x, first.x, 1e-6);
                    EXPECT_NEAR(lines[0].front().y, first.y, 1e-6);
                    EXPECT_NEAR(lines[0].back().x, last.x, 1e-6);
                    EXPECT_NEAR(lines[0].back().y, last.y, 1e-6);
                }
            }
}

// A segment that lies along an axis outside the view is not drawn, not even where it
// spans the view in the other direction (clamped, it would run along the plot's edge).
TEST(TraceCurve, AxisParallelSegmentsOutsideTheViewAreNotDrawn)
{
    const plot::Ranges view{{0.2, 0.8}, {0, 1}};
    const std::vector<std::pair<const char*, Data>> cases{
        {"level, above", generated(100, [](std::size_t i) { return i / 99.0; }, [](std::size_t) { return 5.0; })},
        {"level, below", generated(100, [](std::size_t i) { return i / 99.0; }, [](std::size_t) { return -5.0; })},
        {"upright, left", generated(100, [](std::size_t) { return -1.0; }, [](std::size_t i) { return i / 99.0 * 3 - 1; })},
        {"upright, right", generated(100, [](std::size_t) { return 2.0; }, [](std::size_t i) { return i / 99.0 * 3 - 1; })},
        {"two level samples, above", Data{{-1, 2}, {1.5, 1.5}}},
        {"two upright samples, left", Data{{0.1, 0.1}, {-1, 2}}},
    };
    for (const auto& [what, d] : cases) {
        const plot::SeriesIndex index(d.series());
        const plot::Scene s = plot::build_scene(d.series(), {640, 480}, measure, view);
        for (const Reduction reduction : {Reduction::none, Reduction::per_column})
            EXPECT_TRUE(fixture::trace(index, s, reduction).empty()) << what;
    }
}

TEST(TraceCurve, AStopRequestEndsTheTraceWithFalse)
{
    const Data sorted = generated(300'000, [](std::size_t i) { return double(i); }, [](std::size_t i) { return std::sin(i / 1e3); });
    std::mt19937_64 random(5);
    const Data shuffled = generated(300'000, [&](std::size_t) { return std::uniform_real_distribution<double>(0, 1)(random); },
                                    [&](std::size_t) { return std::uniform_real_distribution<double>(0, 1)(random); });
    std::atomic<bool> stop{false};
    for (const Data* d : {&sorted, &shuffled}) {
        const plot::SeriesIndex index(d->series());
        const plot::Scene s = plot::build_scene(d->series(), {640, 480}, measure);
        for (const Reduction reduction : {Reduction::none, Reduction::per_column}) {
            fixture::Lines sink;
            stop = false;
            EXPECT_TRUE(plot::trace_curve(index, s, 1, reduction, sink, &stop));
            stop = true;
            fixture::Lines stopped;
            EXPECT_FALSE(plot::trace_curve(index, s, 1, reduction, stopped, &stop));
            EXPECT_LT(fixture::points_in(stopped.lines), fixture::points_in(sink.lines));
        }
    }
}

// The core's rasteriser draws the reduced curve with the pixels of every sample, traced
// whole or in parts as the worker threads trace it: the columns at the parts' ends are cut
// in two, which keeps more samples, not fewer.
TEST(CurveImage, ReducedDrawingGivesThePixelsOfEverySample)
{
    const auto alpha = [](const plot::Coverage& mask) {
        fixture::Alpha a{mask.width(), mask.height(), {}};
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x) a.level.push_back(mask.at(x, y));
        return a;
    };
    const auto whole = [&](const plot::SeriesIndex& index, const plot::Scene& s, double scale, Reduction reduction) {
        return alpha(fixture::rasterise(index, s, scale, reduction));
    };
    const auto in_parts = [&](const plot::SeriesIndex& index, const plot::Scene& s, double scale, Reduction reduction) {
        plot::Coverage mask = fixture::blank_mask(s, scale);
        plot::CoverageSink sink(mask, scale, plot::style::kCurveWidth);
        const std::size_t n = index.size();
        for (std::size_t p = 0; p < 5; ++p) plot::trace_curve(index, s, scale, reduction, n * p / 5, n * (p + 1) / 5, sink);
        return alpha(mask);
    };
    fixture::expect_pixels_of_every_sample("the core", whole, {{"reduced", whole}, {"reduced in 5 parts", in_parts}},
                                           1'000'000, {{200, 150}, {640, 480}, {1000, 700}});
}

}  // namespace
