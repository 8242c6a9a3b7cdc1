// SPDX-License-Identifier: MIT
// The sample under the pointer, keyboard steps, and the texts of the readout.
#include "plot/readout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture.h"
#include "plot/marks.h"
#include "plot/style.h"
#include "plot/view.h"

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
        {0, 1, "\u0394x = 0.19999999999999998   \u0394y = -0.30000000000000004   \u0394y/\u0394x = -1.5000000000000004"},
        {1, 0, "\u0394x = -0.19999999999999998   \u0394y = 0.30000000000000004   \u0394y/\u0394x = -1.5000000000000004"},
        {1, 2, "\u0394x = 0   \u0394y = -0.7   no slope, as \u0394x is 0"},
        {3, 4, "\u0394x = 7   \u0394y = 0   \u0394y/\u0394x = 0"},
        {4, 3, "\u0394x = -7   \u0394y = 0   \u0394y/\u0394x = -0"},
        {5, 2, "\u0394x = 0.3   \u0394y = -0   \u0394y/\u0394x = -0"},
    };
    for (const auto& c : cases) {
        const std::string expected = std::string(c.measure) + " (from mark " + std::to_string(c.mark) +
                                     ": x = " + plot::exact_text(d.x[c.mark]) + ", y = " + plot::exact_text(d.y[c.mark]) +
                                     "; to " + std::to_string(c.sample) + ": x = " + plot::exact_text(d.x[c.sample]) +
                                     ", y = " + plot::exact_text(d.y[c.sample]) + ")";
        EXPECT_EQ(plot::measure_text(d.series(), c.mark, c.sample), expected);
    }
    // In two lines, Δx and Δy on the first, the slope and the two samples on the second.
    const std::string text = plot::measure_text(d.series(), 0, 1);
    const std::size_t gap = text.find("   \u0394y/\u0394x");
    ASSERT_NE(gap, std::string::npos);
    EXPECT_EQ(plot::readout_lines(text, 1000, 2, measure), text.substr(0, gap) + "\n" + text.substr(gap + 3));
    EXPECT_EQ(plot::measure_text(d.series(), 1, std::nullopt),
              "mark 1   x = 0.3   y = 0.7   Measure: point at a sample; Shift+M clears the mark.");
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

// The readout under a window of the least width: in two lines of which none is wider than
// the line, y whole on the second, and at the usual width in one, as written.
TEST(Readout, NarrowWindowsWrapTheReadoutAndKeepTheWholeY)
{
    using plot::style::kMargin;
    const Data d = parabola();
    const Data extreme{{-2.2250738585072014e-308}, {-2.2250738585072014e-308}};
    const double narrow = plot::minimum_area(measure).width - 2 * kMargin;
    const double usual = plot::style::kWindowWidth - 2 * kMargin;
    EXPECT_EQ(plot::readout_rows(narrow, measure), 2);
    EXPECT_EQ(plot::readout_rows(usual, measure), 1);
    EXPECT_EQ(plot::readout_rows(measure(plot::kLongestReadout).width, measure), 1) << "a line as wide as the longest";
    EXPECT_EQ(plot::readout_rows(measure(plot::kLongestReadout).width - 1, measure), 2);
    struct Case {
        std::string text;
        double room;
        std::string lines;
    };
    const std::string hint = plot::kViewHint;
    const std::vector<Case> cases = {
        {plot::readout_text(d.series(), 35), narrow, "35   x = 0.35000000000000003\ny = -1.2250000000000003"},
        {plot::readout_text(d.series(), 0), narrow, "0   x = 0\ny = -0"},
        {plot::readout_text(extreme.series(), 0), narrow, "0   x = -2.2250738585072014e-308\ny = -2.2250738585072014e-308"},
        {plot::readout_text(d.series(), 35), usual, plot::readout_text(d.series(), 35)},
        {hint, usual, hint},
        // Between words, as many as fit; nothing left out.
        {hint, narrow, "Point at the curve or use the arrow\nkeys; right-click for the menu."},
        // Narrower than the window allows: x is cut short before y is.
        {plot::readout_text(d.series(), 35), 23 * 7, "35   x = 0.350000000\u2026\ny = -1.2250000000000003"},
        {hint, 20 * 7, "Point at the curve\nor use the arrow\u2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.room));
        const std::string lines = plot::readout_lines(c.text, c.room, plot::readout_rows(c.room, measure), measure);
        EXPECT_EQ(lines, c.lines);
        std::size_t from = 0;
        for (std::size_t end = 0; end != std::string::npos; from = end + 1) {
            end = lines.find('\n', from);
            EXPECT_LE(measure(lines.substr(from, end == std::string::npos ? end : end - from)).width, c.room);
        }
    }
    // The height never depends on the text: two lines even where one would do.
    EXPECT_EQ(plot::readout_lines("35", narrow, 2, measure), "35\n");
}

TEST(Readout, ViewEndsAreWrittenInTheDigitsTheWidthNeeds)
{
    struct Case {
        double v, width;
        const char* text;
    };
    for (const Case c : {Case{0.35000000000000003, 1, "0.35"},
                         Case{-9.8879238130678e-17, 0.99, "0"},
                         Case{-9.8879238130678e-17, 1e-15, "-9.9e-17"},
                         Case{-0.0, 10, "0"},
                         Case{0.12345678, 0.44, "0.1235"},
                         Case{1234567.25, 10, "1234567.25"},
                         Case{1234567.25, 1000, "1234567"},
                         Case{100000, 1e6, "100000"},
                         Case{-9.801000000000002, 10.2, "-9.8"},
                         Case{0.35000000000000003, 1e-15, "0.35000000000000003"},
                         Case{0.35000000000000003, 5.5e-17, "0.35000000000000003"},
                         Case{1e-300, 1e-302, "1e-300"}}) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(plot::view_end_text(c.v, c.width), c.text);
    }
}

}  // namespace
