// SPDX-License-Identifier: MIT
// Nice ticks and their labels.
#include "plot/ticks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "plot/view_ranges.h"

namespace {

std::vector<std::string> labels(const plot::Ticks& t)
{
    std::vector<std::string> out;
    for (std::int64_t i = t.first; i <= t.last; ++i) out.push_back(plot::tick_label(t, i));
    return out;
}

// Ticks increase, are finite, cover the (widened) range and keep to the interval budget.
void expect_sound(plot::Range r, int intervals)
{
    SCOPED_TRACE(testing::Message() << "range " << r.lo << " .. " << r.hi << ", " << intervals << " intervals");
    const plot::Ticks t = plot::nice_ticks(r, intervals);
    const plot::Range w = plot::widen_if_empty(r);
    ASSERT_GT(t.step, 0);
    ASSERT_TRUE(std::isfinite(t.step));
    ASSERT_LE(t.first, t.last);
    EXPECT_LE(t.count() - 1, std::max(intervals, 1) + 2);
    for (std::int64_t i = t.first; i <= t.last; ++i) EXPECT_TRUE(std::isfinite(t.value(i)));
    for (std::int64_t i = t.first + 1; i <= t.last; ++i) EXPECT_LT(t.value(i - 1), t.value(i));
    // Only a tick that would overflow may leave the data uncovered.
    if (std::isfinite(t.value(t.first - 1))) {
        EXPECT_LE(t.value(t.first), w.lo);
    }
    if (std::isfinite(t.value(t.last + 1))) {
        EXPECT_GE(t.value(t.last), w.hi);
    }
}

TEST(NiceTicks, StepsAreOneTwoTwoAndAHalfOrFiveTimesAPowerOfTen)
{
    struct Case {
        plot::Range range;
        int intervals;
        double step;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases{
        {{0, 0.99}, 8, 0.2, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
        {{-9.801, -0.0}, 8, 2, {"-10", "-8", "-6", "-4", "-2", "0"}},
        {{-9.801, -0.0}, 4, 2.5, {"-10.0", "-7.5", "-5.0", "-2.5", "0.0"}},
        {{0, 0.99}, 4, 0.25, {"0.00", "0.25", "0.50", "0.75", "1.00"}},
        {{0.1, 0.3}, 2, 0.1, {"0.1", "0.2", "0.3"}},
        {{-3, 7}, 10, 1, {"-3", "-2", "-1", "0", "1", "2", "3", "4", "5", "6", "7"}},
        {{0, 100}, 4, 25, {"0", "25", "50", "75", "100"}},
        {{1e8, 3e8}, 4, 5e7, {"1e8", "1.5e8", "2e8", "2.5e8", "3e8"}},
        {{0, 4e-6}, 4, 1e-6, {"0", "1e-6", "2e-6", "3e-6", "4e-6"}},
    };
    for (const Case& c : cases) {
        const plot::Ticks t = plot::nice_ticks(c.range, c.intervals);
        EXPECT_DOUBLE_EQ(t.step, c.step) << c.range.lo << " .. " << c.range.hi;
        EXPECT_EQ(labels(t), c.labels) << c.range.lo << " .. " << c.range.hi;
        expect_sound(c.range, c.intervals);
    }
}

// Zero has the decimals of its neighbours, and no sign.
TEST(NiceTicks, ZeroIsATickAndPrintsWithTheStepsDecimals)
{
    const plot::Ticks t = plot::nice_ticks({-0.3, 0.7}, 10);
    ASSERT_LE(t.first, 0);
    ASSERT_GE(t.last, 0);
    EXPECT_EQ(plot::tick_label(t, 0), "0.0");
    // Tick i is i x step, never a running sum: 3 x 0.1 labels as "0.3".
    EXPECT_EQ(plot::tick_label(t, 3), "0.3");
    for (const std::string& s : labels(t)) {
        EXPECT_NE(s, "-0");
        EXPECT_EQ(s.find('e'), std::string::npos) << s;
        EXPECT_LE(s.size(), 4u) << s;
    }
}

// Locales that write 0,2, by this C library's names for them; CTest runs this test through
// tests/require, which fails it naming the package when they are not installed.
#ifdef _WIN32
constexpr const char* kCommaLocales[] = {"German_Germany.1252", "Dutch_Netherlands.1252"};
#else
constexpr const char* kCommaLocales[] = {"de_DE.UTF-8", "nl_NL.UTF-8"};
#endif

// Under a locale that writes 0,2 the labels still read as the readout does, and a
// locale that is not installed changes nothing either.
TEST(TickLabels, ReadTheSameInEveryLocale)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::vector<const char*> locales(std::begin(kCommaLocales), std::end(kCommaLocales));
    locales.push_back("xx_NOWHERE.UTF-8");
    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        const bool comma = locale != locales.back();
        const bool installed = std::setlocale(LC_ALL, locale) != nullptr;
        ASSERT_EQ(installed, comma) << "locale " << locale << (comma ? " is not installed" : " should not exist");
        if (comma) {
            EXPECT_STREQ(std::localeconv()->decimal_point, ",") << "not a locale that writes 0,2";
        }
        EXPECT_EQ(labels(plot::nice_ticks({0, 0.99}, 8)), (std::vector<std::string>{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}));
        EXPECT_EQ(labels(plot::nice_ticks({1e8, 3e8}, 4)),
                  (std::vector<std::string>{"1e8", "1.5e8", "2e8", "2.5e8", "3e8"}));
        // And a view typed in the Set view dialog, and its copy, are read and written so too.
        const plot::ViewEntry right = plot::read_view({"0.25", "5e-1", "-1", "1"});
        ASSERT_TRUE(right.ranges.has_value()) << right.message;
        EXPECT_EQ(plot::view_ranges_text(*right.ranges), "x\t0.25\t0.5\ny\t-1\t1\n");
        EXPECT_FALSE(plot::read_view({"0,25", "0.5", "-1", "1"}).ranges.has_value());
        std::setlocale(LC_ALL, before.c_str());
    }
}

TEST(NiceTicks, DegenerateAndExtremeRangesStaySound)
{
    const double tiny = std::nextafter(0.0, 1.0);
    const std::vector<plot::Range> ranges{
        {5, 5}, {0, 0}, {-0.0, -0.0}, {-9.801, -9.801}, {tiny, tiny}, {-tiny, tiny},
        {1, std::nextafter(1.0, 2.0)}, {1e300, 1e300}, {-DBL_MAX, DBL_MAX}, {DBL_MAX, DBL_MAX},
        {-DBL_MAX, -DBL_MAX}, {0, DBL_MAX}, {DBL_MIN, 1}, {-1e-300, 1e-300}};
    for (const plot::Range& r : ranges)
        for (int intervals : {1, 2, 7, 1000, 0, -3}) expect_sound(r, intervals);
}

TEST(NiceTicks, EmptyRangesOpenUpAroundTheirValue)
{
    // A tenth of the value either way, exactly as the doubles round it.
    struct Case {
        double value, lo, hi;
    };
    for (const Case& c : {Case{5, 4.5, 5.5}, Case{-2, -2.2000000000000002, -1.8}, Case{1e6, 900000, 1100000},
                          Case{-9.801, -10.7811, -8.8209}}) {
        const plot::Range w = plot::widen_if_empty({c.value, c.value});
        EXPECT_EQ(w.lo, c.lo) << c.value;
        EXPECT_EQ(w.hi, c.hi) << c.value;
    }
    const plot::Range zero = plot::widen_if_empty({0, 0});
    EXPECT_EQ(zero.lo, -1);
    EXPECT_EQ(zero.hi, 1);
    const plot::Range wide = plot::widen_if_empty({0, 0.99});
    EXPECT_EQ(wide.lo, 0);
    EXPECT_EQ(wide.hi, 0.99);
}

// Around a million, where whole numbers give way to powers of ten: each decade's labels, as
// a tick is written on its own and as an axis writes them with its power once at its end.
TEST(TickLabels, AroundAMillion)
{
    struct Case {
        plot::Range range;
        std::vector<std::string> each, axis;
        const char* suffix;
    };
    const std::vector<std::string> tenths{"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"};
    const std::vector<Case> cases{
        {{1e5, 1e6},
         {"100000", "200000", "300000", "400000", "500000", "600000", "700000", "800000", "900000", "1000000"},
         tenths, "\u00d71e6"},
        {{1e6, 1e7}, {"1e6", "2e6", "3e6", "4e6", "5e6", "6e6", "7e6", "8e6", "9e6", "1e7"}, tenths, "\u00d71e7"},
        {{1.5e6, 1.6e6},
         {"1500000", "1520000", "1540000", "1560000", "1580000", "1600000"},
         {"1.50", "1.52", "1.54", "1.56", "1.58", "1.60"}, "\u00d71e6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.range.lo << " .. " << c.range.hi);
        const plot::Ticks t = plot::nice_ticks(c.range, 9);
        EXPECT_EQ(labels(t), c.each);
        const plot::AxisText a = plot::axis_text(t);
        EXPECT_EQ(a.labels, c.axis);
        EXPECT_EQ(a.suffix, c.suffix);
    }
}

}  // namespace

namespace {

// Zero and the next decade for each step from 1 to a million, as a tick is written on its
// own and as an axis writes it: "0" with the step's decimals, never "00" or "-0", and the
// decade at exactly its value.
TEST(TickLabels, ZeroAndTheNextDecadeForStepsFromOneToAMillion)
{
    struct Case {
        double step;
        int exponent;
        bool quarter;
        std::int64_t decade;  // the tick at the next power of ten
        const char *zero, *ten, *axis_zero, *axis_ten, *suffix;
    };
    const Case cases[] = {
        {1, 0, false, 10, "0", "10", "0", "10", ""},
        {2, 0, false, 5, "0", "10", "0", "10", ""},
        {2.5, 0, true, 4, "0.0", "10.0", "0.0", "10.0", ""},
        {5, 0, false, 2, "0", "10", "0", "10", ""},
        {10, 1, false, 10, "0", "100", "0", "100", ""},
        {20, 1, false, 5, "0", "100", "0", "100", ""},
        {25, 1, true, 4, "0", "100", "0", "100", ""},
        {50, 1, false, 2, "0", "100", "0", "100", ""},
        {100, 2, false, 10, "0", "1000", "0", "1000", ""},
        {250, 2, true, 4, "0", "1000", "0", "1000", ""},
        {1000, 3, false, 10, "0", "10000", "0", "10000", ""},
        {2500, 3, true, 4, "0", "10000", "0", "10000", ""},
        {1e4, 4, false, 10, "0", "100000", "0", "100000", ""},
        {1e5, 5, false, 10, "0", "1000000", "0.0", "1.0", "\u00d71e6"},
        {2.5e5, 5, true, 4, "0", "1000000", "0.00", "1.00", "\u00d71e6"},
        {1e6, 6, false, 10, "0", "1e7", "0.0", "1.0", "\u00d71e7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step);
        const plot::Ticks t{c.step, c.exponent, c.quarter, -1, c.decade};
        EXPECT_EQ(plot::tick_label(t, 0), c.zero);
        EXPECT_EQ(plot::tick_label(t, c.decade), c.ten);
        const plot::AxisText a = plot::axis_text(t);
        ASSERT_EQ(a.labels.size(), static_cast<std::size_t>(c.decade + 2));
        EXPECT_EQ(a.labels[1], c.axis_zero);
        EXPECT_EQ(a.labels.back(), c.axis_ten);
        EXPECT_EQ(a.suffix, c.suffix);
        EXPECT_EQ(t.value(-1), -c.step);
        EXPECT_EQ(t.value(0), 0.0);
        EXPECT_FALSE(std::signbit(t.value(0)));
        EXPECT_EQ(t.value(c.decade), c.step * static_cast<double>(c.decade));
    }
}

// Where a tick stands: the double nearest the decimal it names, which i * step rounded in
// doubles misses by an ulp (3 x 0.1 = 0.30000000000000004; 700000000000000 x 5e-16 =
// 0.35000000000000003, the x of the parabola's sample 35); and infinite past DBL_MAX.
TEST(NiceTicks, ATickStandsAtTheDoubleNearestItsDecimal)
{
    struct Case {
        plot::Ticks ticks;
        std::int64_t i;
        double at;
    };
    const Case cases[] = {
        {{0.1, -1, false, 0, 3}, 3, 0.3},
        {{5e-16, -16, false, 0, 700000000000000}, 700000000000000, 0.35},
        {{1e-15, -15, false, 0, 1}, 349990000001994, 0.349990000001994},
        {{2.5e-16, -16, true, 0, 4}, -1400000000000000, -0.35},
        {{1e300, 300, false, 0, 1}, 179, 1.79e302},
        {{1e308, 308, false, 0, 1}, 2, HUGE_VAL},
        {{1e308, 308, false, 0, 1}, -2, -HUGE_VAL},
        {{1e-300, -300, false, 0, 1}, -7, -7e-300},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.ticks.value(c.i), c.at) << c.i << " x " << c.ticks.step;
    }
    EXPECT_NE(3 * 0.1, 0.3);
    EXPECT_NE(700000000000000 * 5e-16, 0.35);
    EXPECT_NE(-1400000000000000 * 2.5e-16, -0.35);
}

}  // namespace
