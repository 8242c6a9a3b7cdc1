// SPDX-License-Identifier: MIT
// The labels of whole frames, as a property over many views, sizes and fonts: none leaves
// the area or comes near another, every tick label differs from its neighbours, with its
// axis's offset it reads back exactly as its tick's multiple of the step, and the tick, its
// grid line and its label stand at the double nearest the decimal it writes.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fixture.h"
#include "plot/scene.h"
#include "plot/style.h"
#include "plot/ticks.h"
#include "plot/view.h"

namespace {

using fixture::Data;
using fixture::parabola;
using plot::Key;
using plot::Point;
using plot::Size;

__extension__ typedef __int128 Wide;

// n x 10^e, read from text such as "-12.50" or "3.5e-8" with nothing but digits, one
// sign, one point and one exponent; nothing when the text is anything else.
struct Exact {
    Wide n;
    int e;
};

std::optional<Exact> parse_decimal(std::string_view text)
{
    Exact d{0, 0};
    bool negative = false, point = false, any = false;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    for (; i < text.size() && text[i] != 'e'; ++i) {
        if (text[i] == '.' && !point) {
            point = true;
            continue;
        }
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        d.n = d.n * 10 + (text[i] - '0');
        if (point) --d.e;
        any = true;
    }
    if (!any) return std::nullopt;
    if (i < text.size()) {
        const std::string exponent(text.substr(i + 1));
        if (exponent.empty() || exponent.find_first_not_of("-0123456789") != std::string::npos) return std::nullopt;
        d.e += std::stoi(exponent);
    }
    if (negative) d.n = -d.n;
    return d;
}

bool same_value(Exact a, Exact b)
{
    const auto strip = [](Exact d) {
        while (d.n != 0 && d.n % 10 == 0) {
            d.n /= 10;
            ++d.e;
        }
        if (d.n == 0) d.e = 0;
        return d;
    };
    a = strip(a);
    b = strip(b);
    return a.n == b.n && a.e == b.e;
}

Exact sum(Exact a, Exact b)
{
    if (b.n == 0) return a;
    if (a.n == 0) return b;
    while (a.e > b.e) a.n *= 10, --a.e;
    while (b.e > a.e) b.n *= 10, --b.e;
    return {a.n + b.n, a.e};
}

// The double nearest n x 10^e, as a correctly rounding reader takes the decimal's text;
// infinite when it overflows, zero when it underflows.
double nearest_double(Exact d)
{
    std::string text = d.n < 0 ? "-" : "";
    Wide n = d.n < 0 ? -d.n : d.n;
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
        n /= 10;
    } while (n != 0);
    text += digits + "e" + std::to_string(d.e);
    double v = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), v);
    if (result.ec == std::errc::result_out_of_range) v = d.e > 0 ? HUGE_VAL : 0.0;
    return d.n < 0 ? -std::abs(v) : v;
}

// A label as a person writes a plain number: no sign on zero, no leading zeros, digits on
// both sides of a point ("0", "-2.5", "120"; never "-0", "00", "05", ".5" or "1.").
bool plainly_written(std::string_view text)
{
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    if (whole.empty() || whole.find_first_not_of("0123456789") != std::string_view::npos) return false;
    if (whole.size() > 1 && whole.front() == '0') return false;
    if (point != std::string_view::npos) {
        const std::string_view fraction = text.substr(point + 1);
        if (fraction.empty() || fraction.find_first_not_of("0123456789") != std::string_view::npos) return false;
    }
    return true;
}

// The step as the decimal its double reads back as shortest: 2.5e-15, never 2.
Exact decimal_of_step(double step)
{
    char text[32];
    std::string written(text, std::to_chars(text, text + sizeof text, step).ptr);
    if (const std::size_t plus = written.find("e+"); plus != std::string::npos) written.erase(plus + 1, 1);
    return parse_decimal(written).value();
}

// "×1e-12 +0.35": the power and the offset it says.
struct Suffix {
    int power = 0;
    Exact offset{0, 0};
};

std::optional<Suffix> parse_suffix(const std::string& text)
{
    Suffix s;
    std::size_t at = 0;
    const std::string times = "\u00d71e";
    if (text.compare(0, times.size(), times) == 0) {
        const std::size_t end = text.find(' ');
        const auto power = parse_decimal("1e" + text.substr(times.size(), end - times.size()));
        if (!power || power->n != 1) return std::nullopt;
        s.power = power->e;
        at = end == std::string::npos ? text.size() : end + 1;
    }
    if (at < text.size()) {
        if (text[at] != '+' && text[at] != '-') return std::nullopt;
        const auto offset = parse_decimal(std::string_view(text).substr(at));
        if (!offset) return std::nullopt;
        s.offset = *offset;
    }
    return s;
}

// Text of a fixed pitch, in two sizes of font; "×" is one character.
struct Font {
    double pitch, line;
    Size operator()(std::string_view text) const
    {
        double characters = 0;
        for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return {pitch * characters, line};
    }
};
constexpr Font kSmall{7, 13}, kLarge{11, 21};

bool apart(const plot::Rect& a, const plot::Rect& b, double gap)
{
    return a.right() + gap <= b.x || b.right() + gap <= a.x || a.bottom() + gap <= b.y || b.bottom() + gap <= a.y;
}

struct Shown {
    std::size_t x_ticks = 0, y_ticks = 0;  // tick labels drawn on each axis
};

// Everything said at the top, for one scene; counts the tick labels drawn into `shown`.
void expect_sound_labels(const plot::Scene& s, Shown& shown)
{
    using namespace plot::style;
    const double tolerance = 1e-9;
    for (std::size_t i = 0; i < s.labels.size(); ++i) {
        const plot::Rect& b = s.labels[i].box;
        EXPECT_TRUE(b.x >= -tolerance && b.y >= -tolerance && b.right() <= s.area.width + tolerance &&
                    b.bottom() <= s.area.height + tolerance)
            << "'" << s.labels[i].text << "' leaves the area";
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_TRUE(apart(b, s.labels[j].box, kLabelClearance - tolerance))
                << "'" << s.labels[i].text << "' runs into '" << s.labels[j].text << "'";
    }
    struct Along {
        const plot::Ticks& ticks;
        const plot::AxisText& text;
        const plot::Mapping& map;
        bool vertical;
        std::size_t& count;
        std::size_t grid_from;  // this axis's first grid line and tick mark
    };
    const std::size_t x_count = static_cast<std::size_t>(std::max<std::int64_t>(0, s.x_ticks.count()));
    ASSERT_EQ(s.grid.size(), x_count + static_cast<std::size_t>(std::max<std::int64_t>(0, s.y_ticks.count())));
    ASSERT_EQ(s.axis_lines.size(), s.grid.size() + 4) << "a tick mark per grid line, and the frame";
    // What each label with its axis's offset and power writes, as the double nearest it.
    std::vector<std::vector<double>> written_at(2);
    for (const Along a : {Along{s.x_ticks, s.x_text, s.x_map, false, shown.x_ticks, 0},
                          Along{s.y_ticks, s.y_text, s.y_map, true, shown.y_ticks, x_count}}) {
        EXPECT_EQ(static_cast<std::int64_t>(a.text.labels.size()), std::max<std::int64_t>(0, a.ticks.count()));
        const std::set<std::string> distinct(a.text.labels.begin(), a.text.labels.end());
        EXPECT_EQ(distinct.size(), a.text.labels.size()) << "two ticks of one axis have the same label";
        const auto suffix = parse_suffix(a.text.suffix);
        ASSERT_TRUE(suffix) << "'" << a.text.suffix << "'";
        EXPECT_EQ(suffix->power, a.text.power) << a.text.suffix;
        EXPECT_TRUE(same_value(suffix->offset, {a.text.offset.n, a.text.offset.e})) << a.text.suffix;
        // Every tick, drawn or not: its label, read with the offset and power, is its own
        // multiple of the step, and the tick, its grid line and tick mark stand at the
        // double nearest that decimal (so a sample and a tick are as many pixels apart as
        // their doubles map to).
        const Exact step = decimal_of_step(a.ticks.step);
        std::vector<double>& at = written_at[a.vertical];
        for (std::size_t k = 0; k < a.text.labels.size(); ++k) {
            const std::string& label = a.text.labels[k];
            const std::int64_t tick = a.ticks.first + static_cast<std::int64_t>(k);
            EXPECT_TRUE(plainly_written(label)) << "'" << label << "'";
            const auto read = parse_decimal(label);
            ASSERT_TRUE(read) << "'" << label << "'";
            const Exact value = sum({read->n, read->e + suffix->power}, suffix->offset);
            EXPECT_TRUE(same_value(value, {step.n * tick, step.e}))
                << "'" << label << "' with '" << a.text.suffix << "' is not " << tick << " steps of " << a.ticks.step;
            at.push_back(nearest_double(value));
            EXPECT_EQ(a.ticks.value(tick), at.back())
                << std::setprecision(17) << "tick '" << label << "' with '" << a.text.suffix << "' stands at "
                << a.ticks.value(tick) << ", not at " << at.back();
            const double pixel = std::floor(a.map.data_to_pixel(at.back())) + 0.5;
            const plot::Segment& grid = s.grid[a.grid_from + k];
            const plot::Segment& mark = s.axis_lines[a.grid_from + k];
            const std::array<double, 4> across = a.vertical ? std::array{grid.a.y, grid.b.y, mark.a.y, mark.b.y}
                                                            : std::array{grid.a.x, grid.b.x, mark.a.x, mark.b.x};
            for (const double p : across)
                EXPECT_EQ(p, pixel) << "the grid line or tick mark of '" << label << "' with '" << a.text.suffix << "'";
        }
        bool suffix_shown = a.text.suffix.empty();
        for (const plot::Label& l : s.labels) {
            suffix_shown = suffix_shown || l.text == a.text.suffix;
            const bool on_row = a.vertical ? std::abs(l.box.right() - (s.frame.x - kTickLength - kLabelGap)) < tolerance
                                           : std::abs(l.box.y - (s.frame.bottom() + kTickLength + kLabelGap)) < tolerance;
            // The axes' names are no tick labels, wherever a small area puts them.
            if (!on_row || l.text == "x" || l.text == "y") continue;
            const auto k = std::find(a.text.labels.begin(), a.text.labels.end(), l.text) - a.text.labels.begin();
            ASSERT_LT(static_cast<std::size_t>(k), a.text.labels.size()) << "'" << l.text << "' is no tick's label";
            ++a.count;
            const std::int64_t tick = a.ticks.first + k;
            // At the decimal it writes, and reading back as its tick's.
            const double centre = a.vertical ? l.box.y + l.box.height / 2 : l.box.x + l.box.width / 2;
            EXPECT_NEAR(centre, std::floor(a.map.data_to_pixel(at[static_cast<std::size_t>(k)])) + 0.5, 1e-6) << l.text;
            const auto written = parse_decimal(l.text);
            ASSERT_TRUE(written) << "'" << l.text << "'";
            const plot::Decimal truth = plot::tick_decimal(a.ticks, tick);
            EXPECT_TRUE(same_value(sum({written->n, written->e + suffix->power}, suffix->offset), {truth.n, truth.e}))
                << "'" << l.text << "' with '" << a.text.suffix << "' is not tick " << tick;
        }
        if (a.count > 0) {
            EXPECT_TRUE(suffix_shown) << "tick labels without their offset '" << a.text.suffix << "'";
        }
    }
    EXPECT_LE(s.y_ticks.count() - 1, kMostTickIntervals);
    EXPECT_LE(s.x_ticks.count() - 1, kMostTickIntervals);
}

std::string described(const plot::Scene& s)
{
    std::string text = "area " + std::to_string(s.area.width) + " x " + std::to_string(s.area.height) + ", x " +
                       plot::tick_label(s.x_ticks, s.x_ticks.first) + " step " + std::to_string(s.x_ticks.step) +
                       ", y " + plot::tick_label(s.y_ticks, s.y_ticks.first) + " step " +
                       std::to_string(s.y_ticks.step) + ":";
    for (const plot::Label& l : s.labels) text += " [" + l.text + "]";
    text += "; x labels";
    for (const std::string& l : s.x_text.labels) text += " " + l;
    text += "; x suffix " + s.x_text.suffix + "; y suffix " + s.y_text.suffix + "; y labels";
    for (const std::string& l : s.y_text.labels) text += " " + l;
    return text;
}

// A random view: a centre of any magnitude and sign, a width from a few ulps to wider than
// the centre itself.
plot::Range random_range(std::mt19937_64& random)
{
    std::uniform_real_distribution<double> unit(0, 1);
    const double centres[] = {0, 0.35, -9.801, 0.35000000000000003, -1.2250000000000003, 1, -1, 1e6, 0.999999};
    double centre = centres[random() % std::size(centres)];
    if (random() % 3 == 0) centre = (random() % 2 ? 1 : -1) * std::pow(10.0, -300 + 600 * unit(random));
    const double magnitude = centre == 0 ? std::pow(10.0, -300 + 600 * unit(random)) : std::abs(centre);
    const double width = magnitude * std::pow(10.0, -17 + 18 * unit(random));
    plot::Range r{centre - width / 2, centre + width / 2};
    const double narrowest = plot::narrowest_width(r);
    if (!(r.hi - r.lo >= narrowest)) r = {centre - narrowest / 2, centre + narrowest / 2};
    return r;
}

TEST(Labels, NeverCollideLeaveTheAreaOrMisreadOverManyViewsAndSizes)
{
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> unit(0, 1);
    const Data d = parabola();
    const plot::SeriesIndex index(d.series());
    std::size_t deep = 0, deepest = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const Font font = trial % 3 == 0 ? kLarge : kSmall;
        const Size least = plot::minimum_area(font);
        // A quarter of them smaller than the window may be made, down to nothing.
        const bool small = trial % 4 == 0;
        const Size area = small ? Size{std::floor(least.width * unit(random)), std::floor(least.height * unit(random))}
                                : Size{std::floor(least.width + 2400 * unit(random)),
                                       std::floor(least.height + 1400 * unit(random))};
        std::optional<plot::Ranges> view;
        if (trial % 10 != 0) view = plot::Ranges{random_range(random), random_range(random)};
        const plot::Scene s = plot::build_scene(index.data_ranges(), area, font, view);
        SCOPED_TRACE(described(s));
        Shown shown;
        expect_sound_labels(s, shown);
        if (!small) {
            // A window of at least the least size reads both axes, and ticks stand as far
            // apart as their labels need, rather than have labels left out between them
            // (but for two, which a view keeps however close).
            EXPECT_GE(shown.x_ticks, 2u);
            EXPECT_GE(shown.y_ticks, 2u);
            double widest = 0, tallest = 0;
            for (const std::string& l : s.x_text.labels) widest = std::max(widest, font(l).width);
            for (const std::string& l : s.y_text.labels) tallest = std::max(tallest, font(l).height);
            const double x_pitch = s.x_ticks.step / (s.x_map.data_hi / 2 - s.x_map.data_lo / 2) / 2 * s.plot.width;
            const double y_pitch = s.y_ticks.step / (s.y_map.data_hi / 2 - s.y_map.data_lo / 2) / 2 * s.plot.height;
            if (s.x_ticks.count() > 2) {
                EXPECT_GE(x_pitch, widest + plot::style::kMinLabelSpacing);
            }
            if (s.y_ticks.count() > 2) {
                EXPECT_GE(y_pitch, tallest + plot::style::kMinLabelSpacingY);
            }
        }
        deep += !s.x_text.suffix.empty();
        deepest += view && view->x.hi - view->x.lo <= plot::narrowest_width(view->x) * (1 + 1e-9);
        if (testing::Test::HasFailure()) return;
    }
    EXPECT_GT(deep, 500u) << "few views needed an offset or a power of ten";
    EXPECT_GT(deepest, 300u) << "few views were as narrow as a view may be";
}

// Ticks as the layout picks them; their labels as the axis writes them.
TEST(Labels, EqualDecimalsAndAnOffsetOnceAtTheAxisEnd)
{
    struct Case {
        plot::Ticks ticks;
        std::vector<std::string> labels;
        std::string suffix;
    };
    const std::vector<Case> cases{
        {{0.2, -1, false, 0, 5}, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}, ""},
        {{2.5, 0, true, -4, 0}, {"-10.0", "-7.5", "-5.0", "-2.5", "0.0"}, ""},
        {{5e7, 7, false, 2, 6}, {"1.0", "1.5", "2.0", "2.5", "3.0"}, "\u00d71e8"},
        {{1e-6, -6, false, 0, 4}, {"0", "1", "2", "3", "4"}, "\u00d71e-6"},
        // Four or more leading digits in common go into the offset, a small spread into a power.
        {{0.001, -3, false, 1000001, 1000004}, {"0.001", "0.002", "0.003", "0.004"}, "+1000"},
        {{1e-13, -13, false, 3499999999998, 3500000000002}, {"-2", "-1", "0", "1", "2"}, "\u00d71e-13 +0.35"},
        {{1e-12, -12, false, -9801000000002, -9800999999998}, {"-2", "-1", "0", "1", "2"}, "\u00d71e-12 -9.801"},
        // Straddling a power of ten: the offset is the power itself.
        {{1e-7, -7, false, 9999998, 10000002}, {"-2", "-1", "0", "1", "2"}, "\u00d71e-7 +1"},
        // Three digits in common are not worth an offset.
        {{0.1, -1, false, 1001, 1004}, {"100.1", "100.2", "100.3", "100.4"}, ""},
        // Ticks of both signs have none.
        {{0.5, -1, false, -1, 1}, {"-0.5", "0.0", "0.5"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ticks.first << " .. " << c.ticks.last << " x " << c.ticks.step);
        const plot::AxisText text = plot::axis_text(c.ticks);
        EXPECT_EQ(text.labels, c.labels);
        EXPECT_EQ(text.suffix, c.suffix);
    }
}

// The two deepest views a person reaches, where labels most easily run together: sample 35
// zoomed by Ctrl+plus as far as zooming goes, and 300 notches of the wheel near the origin;
// in a small window, the usual one and a maximised one.
TEST(Labels, StayApartAtTheDeepestViews)
{
    const Data d = parabola();
    for (const Size area : {Size{640, 430}, Size{200, 150}, Size{1920, 1050}}) {
        SCOPED_TRACE(testing::Message() << area.width << " x " << area.height);
        // Sound labels, and in a window of the usual size or larger two ticks on each axis.
        const auto expect_deep_labels = [&area](const plot::Scene& scene) {
            SCOPED_TRACE(described(scene));
            Shown shown;
            expect_sound_labels(scene, shown);
            if (area.width >= 640) {
                EXPECT_GE(shown.x_ticks, 2u);
                EXPECT_GE(shown.y_ticks, 2u);
            }
        };
        plot::View keys(d.series(), fixture::measure);
        keys.resize(area);
        keys.key(Key::home, {});
        for (int k = 0; k < 35; ++k) keys.key(Key::right, {});
        int presses = 0;
        while (keys.key(Key::plus, plot::kCtrlKey).changed.view && presses < 1000) ++presses;
        EXPECT_LT(presses, 1000);
        EXPECT_LE(keys.shown().x.hi - keys.shown().x.lo, 2 * plot::narrowest_width(keys.shown().x));
        EXPECT_TRUE(keys.ring()) << "sample 35 left the view";
        expect_deep_labels(keys.scene());

        plot::View wheel(d.series(), fixture::measure);
        wheel.resize(area);
        const Point origin = fixture::place(wheel.scene(), d.series(), 0);
        const Point at{origin.x + 20, origin.y + 20};
        for (int notch = 0; notch < 300; ++notch) wheel.wheel(1, at, {});
        EXPECT_LT(wheel.shown().x.hi - wheel.shown().x.lo, 1e-12) << "the wheel stopped zooming";
        expect_deep_labels(wheel.scene());
    }
}

}  // namespace
