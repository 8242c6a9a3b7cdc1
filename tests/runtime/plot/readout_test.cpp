// SPDX-License-Identifier: MIT
// The sample under the pointer, keyboard steps, and the texts of the readout.
#include "plot/readout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fixture.h"
#include "plot/marks.h"

namespace {

using fixture::Data;
using fixture::measure;
using fixture::parabola;

std::size_t sample_at(const plot::Marks& marks, plot::Point p)
{
    const auto m = marks.nearest(p);
    EXPECT_TRUE(m.has_value());
    return m.value_or(9999);
}

TEST(Nearest, FindsTheSampleUnderThePointerAtAnySize)
{
    const Data d = parabola();
    const plot::SeriesIndex index(d.series());
    for (plot::Size area : {plot::Size{640, 430}, plot::Size{300, 200}, plot::Size{1900, 1100}}) {
        const plot::Scene s = plot::build_scene(d.series(), area, measure);
        const plot::Marks marks = plot::mark_all(index, s);
        for (std::size_t i : {0u, 1u, 35u, 57u, 98u, 99u}) {
            const plot::Point at = fixture::place(s, d.series(), i);
            EXPECT_EQ(sample_at(marks, {at.x + 0.4, at.y - 0.4}), i) << "at width " << area.width;
        }
        // Beyond the ends, inside the plot, the end samples are nearest.
        EXPECT_EQ(sample_at(marks, {s.plot.x, s.plot.bottom()}), 0u);
        EXPECT_EQ(sample_at(marks, {s.plot.right(), s.plot.bottom()}), 99u);
        // Outside the plot there is no sample under the pointer.
        EXPECT_FALSE(marks.nearest({s.plot.x - 12, s.plot.y + 10}));
        EXPECT_FALSE(marks.nearest({s.plot.x + 10, s.plot.bottom() + 12}));
    }
}

TEST(Nearest, TiesGoToTheEarlierSampleAndNonFiniteSamplesAreSkipped)
{
    Data d{{0, 1, 2}, {0, 0, 0}};
    plot::SeriesIndex index(d.series());
    plot::Scene s = plot::build_scene(d.series(), {640, 430}, measure);
    const plot::Point first = fixture::place(s, d.series(), 0), second = fixture::place(s, d.series(), 1);
    EXPECT_EQ(sample_at(plot::mark_all(index, s), {(first.x + second.x) / 2, first.y}), 0u);

    d = parabola();
    d.y[50] = NAN;
    d.x[51] = INFINITY;
    const plot::SeriesIndex gaps(d.series());
    s = plot::build_scene(d.series(), {640, 430}, measure);
    const plot::Point between{s.x_map.data_to_pixel(0.505), s.y_map.data_to_pixel(-2.55)};
    const std::size_t found = sample_at(plot::mark_all(gaps, s), between);
    EXPECT_TRUE(found == 49 || found == 52) << found;
}

TEST(Readout, ShowsTheExactValues)
{
    const Data d = parabola();
    EXPECT_EQ(plot::readout_text(d.series(), 35), "35   x = 0.35000000000000003   y = -1.2250000000000003");
    EXPECT_EQ(plot::readout_text(d.series(), 0), "0   x = 0   y = -0");
    EXPECT_EQ(plot::readout_text(d.series(), 7), "7   x = 0.07   y = -0.04900000000000001");
    EXPECT_EQ(plot::exact_text(NAN), "nan");
    EXPECT_EQ(plot::exact_text(5e-324), "5e-324");
}

// The measure from a marked sample: the differences and the slope as the doubles they are,
// the sample read less the marked one, with the mark's and the sample's own values after.
TEST(Readout, MeasuresFromTheMarkExactly)
{
    const Data d{{0.1, 0.3, 0.3, -2, 5, 0}, {1, 0.7, -0.0, 4, 4, 0}};
    const struct {
        std::size_t mark, sample;
        const char* measure;
    } cases[] = {
        // Neither difference is the decimal one would write, nor the slope their quotient's.
        {0, 1, "1 − 0:   Δx = 0.19999999999999998   Δy = -0.30000000000000004   Δy/Δx = -1.5000000000000004"},
        {1, 0, "0 − 1:   Δx = -0.19999999999999998   Δy = 0.30000000000000004   Δy/Δx = -1.5000000000000004"},
        {1, 2, "2 − 1:   Δx = 0   Δy = -0.7   no slope, as Δx is 0"},
        {3, 4, "4 − 3:   Δx = 7   Δy = 0   Δy/Δx = 0"},
        {4, 3, "3 − 4:   Δx = -7   Δy = 0   Δy/Δx = -0"},
        {5, 2, "2 − 5:   Δx = 0.3   Δy = -0   Δy/Δx = -0"},
    };
    for (const auto& c : cases) {
        const std::string expected = std::string(c.measure) + "   " + plot::readout_text(d.series(), c.sample) +
                                     "   mark " + std::to_string(c.mark) + "   x = " + plot::exact_text(d.x[c.mark]) +
                                     "   y = " + plot::exact_text(d.y[c.mark]);
        EXPECT_EQ(plot::measure_text(d.series(), c.mark, c.sample), expected);
    }
    EXPECT_EQ(plot::measure_text(d.series(), 1, std::nullopt),
              "mark 1   x = 0.3   y = 0.7   Point at a sample to measure it from the mark; Shift+M clears the mark.");
    EXPECT_EQ(plot::measure_text(d.series(), 2, 2), "mark 2   x = 0.3   y = -0   (the marked sample: M again clears the mark)");
}

TEST(Readout, DescribesTheGraphForScreenReaders)
{
    Data d = parabola();
    EXPECT_EQ(plot::describe(d.series()), "XY graph of 100 points; x from 0 to 0.99; y from -9.801 to -0");
    // Three samples not drawn, a NaN and an infinity in either coordinate: counted once each.
    d.y[0] = NAN;
    d.x[50] = INFINITY;
    d.x[99] = -INFINITY;
    d.y[99] = NAN;
    EXPECT_EQ(plot::describe(d.series()),
              "XY graph of 100 points, 97 of 100 shown, 3 not finite; x from 0.01 to 0.98; y from -9.604000000000001 to -0.001");
    const Data none{{NAN}, {1}};
    EXPECT_EQ(plot::describe(none.series()), "XY graph of 1 point, none shown, 1 not finite");
    // Zeros are written with the sign of the first of them in the data, at both ends.
    EXPECT_EQ(plot::describe(Data{{0.0, -0.0}, {-0.0, 0.0}}.series()), "XY graph of 2 points; x from 0 to 0; y from -0 to -0");
    EXPECT_EQ(plot::describe(Data{{-0.0, -0.0}, {0.0, 0.0}}.series()), "XY graph of 2 points; x from -0 to -0; y from 0 to 0");
    EXPECT_EQ(plot::describe(Data{}.series()), "XY graph of 0 points");
}

}  // namespace
