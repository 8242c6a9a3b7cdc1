// SPDX-License-Identifier: MIT
// The graph's interaction, driven by sequences of events as a back end sends them.
#include "plot/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "plot/layer.h"
#include "plot/readout.h"

namespace {

using fixture::Data;
using fixture::measure;
using fixture::parabola;
using fixture::read_back;
using plot::Button;
using plot::Changes;
using plot::Command;
using plot::Key;
using plot::Modifiers;
using plot::Point;
using plot::View;

constexpr plot::Size kArea{640, 430};
constexpr Modifiers kNone{};
constexpr Modifiers kShift{.shift = true, .ctrl = false};
constexpr Modifiers kCtrl{.shift = false, .ctrl = true};
constexpr Modifiers kAlt{.shift = false, .ctrl = false, .alt = true};
constexpr Changes kNothing{};
constexpr Changes kReadout{.readout = true, .overlay = true, .view = false};
constexpr Changes kOverlay{.readout = false, .overlay = true, .view = false};

double width(plot::Range r)
{
    return r.hi - r.lo;
}

Point marker(const View& v, std::size_t sample)
{
    const plot::Series& s = v.index().series();
    const plot::Ranges r = v.shown();
    if (!(s.x[sample] >= r.x.lo && s.x[sample] <= r.x.hi && s.y[sample] >= r.y.lo && s.y[sample] <= r.y.hi))
        ADD_FAILURE() << "sample " << sample << " has no marker in view";
    return fixture::place(v.scene(), s, sample);
}

Point plot_centre(const View& v)
{
    const plot::Rect& p = v.scene().plot;
    return {p.x + p.width / 2, p.y + p.height / 2};
}

bool sound(plot::Range r)
{
    return std::isfinite(r.lo) && std::isfinite(r.hi) && r.lo < r.hi;
}

// Each step sends one event and says what must have changed and which sample is then read.
struct Step {
    const char* what;
    std::function<Changes(View&)> event;
    Changes changed;
    std::optional<std::size_t> chosen;
};

void run(View& v, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const Changes c = s.event(v);
        EXPECT_EQ(c.readout, s.changed.readout);
        EXPECT_EQ(c.overlay, s.changed.overlay);
        EXPECT_EQ(c.view, s.changed.view);
        EXPECT_EQ(v.chosen(), s.chosen);
    }
}

std::function<Changes(View&)> move_to(std::size_t sample, double dx = 0.4)
{
    return [=](View& v) {
        const Point at = marker(v, sample);
        return v.pointer_moved({at.x + dx, at.y - 0.4});
    };
}

std::function<Changes(View&)> press(Key k, Modifiers m = kNone)
{
    return [=](View& v) { return v.key(k, m).changed; };
}

TEST(ViewReadout, PointerAndKeyboardChooseTheSampleRead)
{
    const Data d = parabola();
    View v(d.series(), measure);
    EXPECT_EQ(v.readout(), plot::kViewHint);
    Data gaps = parabola();
    gaps.x[3] = gaps.y[40] = NAN;
    gaps.y[77] = -INFINITY;
    EXPECT_EQ(View(gaps.series(), measure).readout(),
              std::string("Points: 97 of 100 shown, 3 not finite. ") + plot::kViewHint);
    run(v, {
        {"before layout nothing is picked", [](View& w) { return w.pointer_moved({1, 1}); }, kNothing, {}},
        {"first layout", [](View& w) { return w.resize(kArea); }, {.readout = false, .overlay = true, .view = true}, {}},
        {"pointer over 35", move_to(35), kReadout, 35},
        {"a small move over the same sample", move_to(35, 0.1), kNothing, 35},
        {"pointer left the graph", [](View& w) { return w.pointer_left(); }, kReadout, {}},
        {"Right with nothing chosen starts at the first", press(Key::right), kReadout, 0},
        {"Up steps on like Right", press(Key::up), kReadout, 1},
        {"Down steps back like Left", press(Key::down), kReadout, 0},
        {"Page Up: ten on", press(Key::page_up), kReadout, 10},
        {"a keyboard choice outlasts the pointer leaving", [](View& w) { return w.pointer_left(); }, kNothing, 10},
        {"outside the plot too",
         [](View& w) { return w.pointer_moved({w.scene().plot.x - 30, w.scene().plot.y}); }, kNothing, 10},
        {"the pointer takes over again", move_to(57), kReadout, 57},
        {"and then leaving clears", [](View& w) { return w.pointer_left(); }, kReadout, {}},
        {"Page Down with nothing chosen starts at the last", press(Key::page_down), kReadout, 99},
        {"End stays", press(Key::end), kNothing, 99},
        {"Home", press(Key::home), kReadout, 0},
        {"Left at the first stays", press(Key::left), kNothing, 0},
    });
    EXPECT_EQ(v.readout(), "0   x = 0   y = -0");
    ASSERT_TRUE(v.ring());
    EXPECT_NEAR(v.ring()->x, marker(v, 0).x, 1e-9);
}

TEST(ViewReadout, KeyboardStepsOverSamplesThatCannotBePlotted)
{
    Data d = parabola();
    d.y[3] = NAN;
    d.x[4] = INFINITY;
    d.y[0] = NAN;
    View v(d.series(), measure);
    v.resize(kArea);
    run(v, {
        {"the first plottable", press(Key::home), kReadout, 1},
        {"", press(Key::right), kReadout, 2},
        {"over 3 and 4", press(Key::right), kReadout, 5},
        {"back over them", press(Key::left), kReadout, 2},
        {"ten plottable samples on", press(Key::page_up), kReadout, 14},
        {"ten plottable samples back", press(Key::page_down), kReadout, 2},
        {"ten back stops at the first plottable", press(Key::page_down), kReadout, 1},
    });
}

// The data under the pointer stays under it while the wheel zooms.
TEST(ViewZoom, WheelZoomsAboutThePointerByAQuarterPerNotch)
{
    const Data d = parabola();
    struct Case {
        const char* what;
        double steps;
        Modifiers mods;
        double x_factor, y_factor;
    };
    const std::vector<Case> cases{
        {"one notch in", 1, kNone, 1.25, 1.25},
        {"three notches out", -3, kNone, 1 / 1.953125, 1 / 1.953125},
        {"Shift: x alone", 2, kShift, 1.5625, 1},
        {"Ctrl: y alone", 1, kCtrl, 1, 1.25},
        {"half a notch from a touchpad", 0.5, kNone, std::sqrt(1.25), std::sqrt(1.25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        View v(d.series(), measure);
        v.resize(kArea);
        const plot::Ranges before = v.shown();
        const Point at = marker(v, 30);
        const double x_at = v.scene().x_map.pixel_to_data(at.x), y_at = v.scene().y_map.pixel_to_data(at.y);
        const Changes changed = v.wheel(c.steps, at, c.mods);
        EXPECT_TRUE(changed.view);
        EXPECT_FALSE(v.full_view());
        EXPECT_NEAR(width(before.x) / width(v.shown().x), c.x_factor, 1e-12);
        EXPECT_NEAR(width(before.y) / width(v.shown().y), c.y_factor, 1e-12);
        // A zoomed axis keeps the data under the pointer; the other keeps its range to the
        // bit, though the new labels move the plot's edge under it.
        if (c.x_factor != 1) {
            EXPECT_NEAR(v.scene().x_map.data_to_pixel(x_at), at.x, 1e-6);
        } else {
            EXPECT_TRUE(v.shown().x == before.x);
        }
        if (c.y_factor != 1) {
            EXPECT_NEAR(v.scene().y_map.data_to_pixel(y_at), at.y, 1e-6);
        } else {
            EXPECT_TRUE(v.shown().y == before.y);
        }
        // The pointer still reads the sample under it.
        if (c.x_factor != 1 && c.y_factor != 1) {
            EXPECT_EQ(v.chosen(), 30u);
        }
    }
}

// Ctrl keeps x and Shift keeps y: notch after notch, in and out, at the plot's corners
// and middle, where the other axis' labels change width and move the plot's edges.
TEST(ViewZoom, TheAxisAModifierKeepsStaysToTheBit)
{
    const Data d = parabola();
    for (const Modifiers mods : {kCtrl, kShift}) {
        SCOPED_TRACE(mods.ctrl ? "Ctrl" : "Shift");
        View v(d.series(), measure);
        v.resize(kArea);
        const plot::Rect p = v.scene().plot;
        const plot::Ranges before = v.shown();
        for (const Point at : {plot_centre(v), Point{p.x + 3, p.y + 3}, Point{p.right() - 3, p.bottom() - 3}}) {
            for (const double notch : {1.0, 1.0, 3.0, 0.5, -2.0, 17.0, -25.0, 40.0}) {
                v.wheel(notch, at, mods);
                if (mods.ctrl) {
                    ASSERT_TRUE(v.shown().x == before.x) << v.shown().x.lo << " " << v.shown().x.hi;
                } else {
                    ASSERT_TRUE(v.shown().y == before.y) << v.shown().y.lo << " " << v.shown().y.hi;
                }
            }
        }
    }
}

// Zoomed in as far as it goes, an axis keeps its range to the bit while the other axis
// zooms on (a unit in the last place is several pixels there), and once both are at
// their narrowest nothing moves: about the middle, about a sample read, about the pointer.
TEST(ViewZoom, AtTheNarrowestViewZoomingInMovesNothing)
{
    const Data d = parabola();
    struct Case {
        const char* what;
        std::optional<std::size_t> read;  // chosen by the keyboard first
        bool wheel;
    };
    for (const Case& c : std::vector<Case>{{"Ctrl+plus about the middle", std::nullopt, false},
                                           {"Ctrl+plus about sample 10", 10, false},
                                           {"Ctrl+plus about sample 60", 60, false},
                                           {"Ctrl+plus about sample 99", 99, false},
                                           {"the wheel about the pointer", std::nullopt, true}}) {
        SCOPED_TRACE(c.what);
        View v(d.series(), measure);
        v.resize(kArea);
        if (c.read) {
            v.key(Key::home, kNone);
            for (std::size_t k = 0; k < *c.read; ++k) v.key(Key::right, kNone);
        }
        const Point at{plot_centre(v).x + 37, plot_centre(v).y - 21};
        const auto zoom_in = [&] { return c.wheel ? v.wheel(1, at, kNone) : v.key(Key::plus, kCtrl).changed; };
        std::optional<plot::Range> x_floor, y_floor;
        int presses = 0, still = 0;
        for (; presses < 400 && still < 5; ++presses) {
            const plot::Ranges was = v.shown();
            if (!zoom_in().view) ++still;
            const plot::Ranges now = v.shown();
            if (x_floor) {
                ASSERT_TRUE(now.x == *x_floor) << "press " << presses << " moved x by " << now.x.lo - x_floor->lo;
            } else if (!(width(now.x) < width(was.x))) {
                x_floor = now.x;
            }
            if (y_floor) {
                ASSERT_TRUE(now.y == *y_floor) << "press " << presses << " moved y by " << now.y.lo - y_floor->lo;
            } else if (!(width(now.y) < width(was.y))) {
                y_floor = now.y;
            }
            if (c.read) {
                ASSERT_TRUE(v.ring()) << "the sample read left the view at press " << presses;
            }
        }
        EXPECT_EQ(still, 5) << "the zoom never reached its floor";
    }
}

// A wheel zoom that starts on a sample's marker (within its ring) is about the sample:
// forty-two notches, one by one or in one storm, and it is still in view, where it was.
// Off every marker, the zoom is about the data under the pointer.
TEST(ViewZoom, AWheelZoomOnAMarkerKeepsItsSampleInView)
{
    const Data d = parabola();
    struct Case {
        const char* what;
        std::size_t sample;
        double dx, dy;  // the pointer off the marker
        Modifiers mods;
        bool storm;
    };
    const std::vector<Case> cases{
        {"on sample 30", 30, 0, 0, kNone, false},
        {"4, 3 px off sample 30", 30, 4, 3, kNone, false},
        {"5.9 px off sample 70, in one storm", 70, 0, 5.9, kNone, true},
        {"3 px off sample 0 in the corner", 0, 3, 3, kNone, false},
        {"3 px off sample 99, Ctrl", 99, -3, -1, kCtrl, false},
        {"4 px off sample 50, Shift, in one storm", 50, 4, 0, kShift, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        View v(d.series(), measure);
        v.resize(kArea);
        const plot::Scene before = v.scene();
        const Point on = marker(v, c.sample);
        const Point at{on.x + c.dx, on.y + c.dy};
        v.pointer_moved(at);
        // The sample the pointer reads: its marker is the one the pointer is on.
        ASSERT_TRUE(v.chosen());
        const std::size_t sample = *v.chosen();
        if (c.storm) {
            for (int k = 0; k < 42; ++k) v.queue_wheel(1, at, c.mods);
            v.flush_wheel();
        } else {
            for (int k = 0; k < 42; ++k) v.wheel(1, at, c.mods);
        }
        const plot::Ranges r = v.shown();
        ASSERT_TRUE(d.x[sample] >= r.x.lo && d.x[sample] <= r.x.hi && d.y[sample] >= r.y.lo && d.y[sample] <= r.y.hi)
            << "sample " << sample << " left the view";
        EXPECT_FALSE(v.away());
        // Inside, where it was. Near the corner the labels move the plot's edge past it and
        // back, and it stays in view where the edge left it. An axis a modifier keeps is not
        // held to the pixel either: the other axis' labels move it.
        const Point was_read = fixture::place(before, d.series(), sample);
        const Point now = marker(v, sample);
        if (c.sample == 0) continue;
        if (!c.mods.ctrl) {
            EXPECT_NEAR(now.x, was_read.x, 1e-3);
        }
        if (!c.mods.shift) {
            EXPECT_NEAR(now.y, was_read.y, 1e-3);
        }
    }
    // Off every marker: about the data under the pointer, which stays under it.
    View v(d.series(), measure);
    v.resize(kArea);
    const Point at{marker(v, 50).x, marker(v, 50).y - 40};
    const double x_at = v.scene().x_map.pixel_to_data(at.x), y_at = v.scene().y_map.pixel_to_data(at.y);
    for (int k = 0; k < 5; ++k) v.wheel(1, at, kNone);
    EXPECT_NEAR(v.scene().x_map.data_to_pixel(x_at), at.x, 1e-6);
    EXPECT_NEAR(v.scene().y_map.data_to_pixel(y_at), at.y, 1e-6);
}

// While no point is in view the view says where the data went and how to get back; the
// hint goes with the first point back in view.
TEST(ViewAway, OnlyWhileNoPointIsInView)
{
    const Data d = parabola();
    View v(d.series(), measure);
    v.resize(kArea);
    EXPECT_FALSE(v.away());
    EXPECT_FALSE(v.away_hint());
    v.wheel(3, plot_centre(v), kNone);
    EXPECT_FALSE(v.away()) << "zoomed in on the curve";
    v.key(Key::zero, kCtrl);
    for (int k = 0; k < 11; ++k) v.key(Key::right, kShift);
    ASSERT_TRUE(v.away()) << "panned 1.1 widths right of the data";
    EXPECT_EQ(v.away()->toward.x, -1);
    EXPECT_EQ(v.away()->sample, 99u);
    ASSERT_TRUE(v.away_hint());
    EXPECT_EQ(v.away_hint()->text, "No points in view; Ctrl+0 shows the whole graph.");
    const plot::Rect& p = v.scene().plot;
    EXPECT_NEAR(v.away_hint()->box.x + v.away_hint()->box.width / 2, p.x + p.width / 2, 1e-9);
    EXPECT_NEAR(v.away_hint()->box.y + v.away_hint()->box.height / 2, p.y + p.height / 2, 1e-9);
    for (int k = 0; k < 2; ++k) v.key(Key::left, kShift);
    EXPECT_FALSE(v.away()) << "sample 99 is back in view";
    for (int k = 0; k < 2; ++k) v.key(Key::right, kShift);
    EXPECT_TRUE(v.key(Key::zero, kCtrl).changed.overlay);
    EXPECT_FALSE(v.away_hint());
}

TEST(ViewZoom, DoubleClickAndCtrlZeroBringBackTheFullView)
{
    const Data d = parabola();
    View v(d.series(), measure);
    v.resize(kArea);
    const plot::Ranges full = v.shown();
    std::vector<std::string> first_labels;
    for (const auto& l : v.scene().labels) first_labels.push_back(l.text);

    for (const auto& back : std::vector<std::function<Changes(View&)>>{
             [](View& w) { return w.double_clicked(Button::left, plot_centre(w)); },
             [](View& w) { return w.key(Key::zero, kCtrl).changed; },
             [](View& w) { return w.reset(); }}) {
        v.wheel(4, plot_centre(v), kNone);
        std::vector<std::string> zoomed_labels;
        for (const auto& l : v.scene().labels) zoomed_labels.push_back(l.text);
        EXPECT_NE(zoomed_labels, first_labels);
        EXPECT_TRUE(back(v).view);
        EXPECT_TRUE(v.full_view());
        EXPECT_TRUE(v.shown() == full);
        std::vector<std::string> labels;
        for (const auto& l : v.scene().labels) labels.push_back(l.text);
        EXPECT_EQ(labels, first_labels);
        EXPECT_FALSE(back(v).any()) << "a second reset changes nothing";
    }
    EXPECT_FALSE(v.double_clicked(Button::right, plot_centre(v)).any());
    // Outside the plot the wheel does nothing.
    EXPECT_FALSE(v.wheel(1, {2, 2}, kNone).any());
}

// Hundreds of notches at once, at data of every extreme: the view stays finite, no
// narrower than a few dozen ulps, and its tick labels distinct.
TEST(ViewZoom, StormsOfNotchesStayWithinTheDoubles)
{
    const double big = DBL_MAX, tiny = 5e-324;
    std::vector<Data> cases{parabola(), {{-big, big}, {big, -big}}, {{0, tiny, 2 * tiny}, {tiny, 0, -tiny}},
                            {{1e300, 1e300}, {-1, -1}}};
    Data with_nan = parabola();
    with_nan.y[50] = NAN;
    cases.push_back(with_nan);
    for (const Data& d : cases) {
        View v(d.series(), measure);
        v.resize(kArea);
        for (int round = 0; round < 2; ++round) {
            for (double steps : {1000.0, 1e300, -1000.0, -double(INFINITY), double(NAN), 1000.0}) {
                for (Point at : {plot_centre(v), Point{v.scene().plot.x, v.scene().plot.y},
                                 Point{v.scene().plot.right(), v.scene().plot.bottom()}}) {
                    v.wheel(steps, at, kNone);
                    for (int notch = 0; notch < 50; ++notch) v.wheel(steps > 0 ? 1 : -1, at, kNone);
                    const plot::Ranges r = v.shown();
                    ASSERT_TRUE(sound(r.x) && sound(r.y)) << r.x.lo << " " << r.x.hi << " " << r.y.lo << " " << r.y.hi;
                    EXPECT_GE(r.x.hi / 2 - r.x.lo / 2, plot::narrowest_width(r.x) / 2 * (1 - 1e-9));
                    for (const plot::Ticks& t : {v.scene().x_ticks, v.scene().y_ticks}) {
                        EXPECT_GE(t.count(), 2) << r.x.lo << " " << r.x.hi << " " << r.y.lo << " " << r.y.hi;
                        std::set<std::string> labels;
                        for (std::int64_t i = t.first; i <= t.last; ++i) {
                            const std::string l = plot::tick_label(t, i);
                            EXPECT_TRUE(labels.insert(l).second) << l;
                            EXPECT_EQ(l.find_first_of("?ni"), std::string::npos) << l;  // no "?", nan or inf
                        }
                    }
                    for (const auto& curve : fixture::trace(v.index(), v.scene(), plot::Reduction::per_column))
                        for (const Point& p : curve) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
                }
            }
            v.key(Key::left, kShift);  // and once more after a pan
        }
    }
}

TEST(ViewPan, LeftDragMovesTheDataWithThePointer)
{
    const Data d = parabola();
    View v(d.series(), measure);
    v.resize(kArea);
    const Point from = marker(v, 40);
    const double x_at = d.x[40], y_at = d.y[40];
    EXPECT_TRUE(v.pointer_pressed(Button::left, from, kNone).handled);
    for (int k = 1; k <= 10; ++k) v.pointer_moved({from.x + 7.3 * k, from.y + 3.1 * k});
    const Point to{from.x + 73, from.y + 31};
    EXPECT_FALSE(v.pointer_released(Button::left, to).changed.view);
    EXPECT_NEAR(v.scene().x_map.data_to_pixel(x_at), to.x, 1e-6);
    EXPECT_NEAR(v.scene().y_map.data_to_pixel(y_at), to.y, 1e-6);
    EXPECT_FALSE(v.rubber_band());

    // A click that does not move changes nothing.
    View still(d.series(), measure);
    still.resize(kArea);
    still.pointer_pressed(Button::left, plot_centre(still), kNone);
    const plot::Outcome o = still.pointer_released(Button::left, plot_centre(still));
    EXPECT_FALSE(o.changed.view);
    EXPECT_EQ(o.command, Command::none);
    EXPECT_TRUE(still.full_view());
}

TEST(ViewPan, ShiftArrowsPanATenth)
{
    const Data d = parabola();
    struct Case {
        Key key;
        double dx, dy;  // in widths of the view
    };
    for (const Case& c : std::vector<Case>{{Key::right, 0.1, 0}, {Key::left, -0.1, 0}, {Key::up, 0, 0.1}, {Key::down, 0, -0.1}}) {
        View v(d.series(), measure);
        v.resize(kArea);
        const plot::Ranges before = v.shown();
        const plot::Outcome o = v.key(c.key, kShift);
        EXPECT_TRUE(o.handled && o.changed.view);
        EXPECT_NEAR(v.shown().x.lo - before.x.lo, c.dx * width(before.x), 1e-12);
        EXPECT_NEAR(v.shown().y.lo - before.y.lo, c.dy * width(before.y), 1e-12);
        EXPECT_NEAR(width(v.shown().x), width(before.x), 1e-12);
        EXPECT_EQ(v.chosen(), std::nullopt) << "panning chooses no sample";
    }
}

TEST(ViewBand, RightOrShiftLeftDragZoomsToTheRectangleAndARightClickOpensTheMenu)
{
    const Data d = parabola();
    for (const auto& [button, mods] : std::vector<std::pair<Button, Modifiers>>{{Button::right, kNone}, {Button::left, kShift}}) {
        View v(d.series(), measure);
        v.resize(kArea);
        const Point a = marker(v, 20), b = marker(v, 60);
        v.pointer_pressed(button, a, mods);
        EXPECT_FALSE(v.rubber_band()) << "no rectangle before the pointer moves";
        EXPECT_TRUE(v.pointer_moved({b.x, b.y}).overlay);
        ASSERT_TRUE(v.rubber_band());
        EXPECT_NEAR(v.rubber_band()->width, b.x - a.x, 1e-9);
        const plot::Outcome o = v.pointer_released(button, b);
        EXPECT_TRUE(o.changed.view && o.changed.overlay);
        EXPECT_EQ(o.command, Command::none);
        EXPECT_FALSE(v.rubber_band());
        // Samples 20 and 60 now sit in the corners.
        EXPECT_NEAR(v.shown().x.lo, d.x[20], 0.02);
        EXPECT_NEAR(v.shown().x.hi, d.x[60], 0.02);
        EXPECT_NEAR(v.shown().y.hi, d.y[20], 0.05);
        EXPECT_NEAR(v.shown().y.lo, d.y[60], 0.05);
    }
    View v(d.series(), measure);
    v.resize(kArea);
    const Point at{plot_centre(v).x + 1, plot_centre(v).y};
    v.pointer_pressed(Button::right, at, kNone);
    v.pointer_moved({at.x + 1, at.y + 1});
    const plot::Outcome o = v.pointer_released(Button::right, {at.x + 1, at.y + 1});
    EXPECT_EQ(o.command, Command::open_menu);
    EXPECT_EQ(o.at.x, at.x + 1);
    EXPECT_TRUE(v.full_view());
}

TEST(ViewKeys, CtrlPlusAndMinusZoomAboutTheChosenSampleOrTheMiddle)
{
    const Data d = parabola();
    View v(d.series(), measure);
    v.resize(kArea);
    v.key(Key::home, kNone);
    for (int k = 0; k < 70; ++k) v.key(Key::right, kNone);
    const Point before = marker(v, 70);
    const plot::Ranges full = v.shown();
    EXPECT_TRUE(v.key(Key::plus, kCtrl).changed.view);
    EXPECT_NEAR(width(full.x) / width(v.shown().x), 1.25, 1e-12);
    EXPECT_NEAR(marker(v, 70).x, before.x, 1e-6);
    EXPECT_NEAR(marker(v, 70).y, before.y, 1e-6);
    EXPECT_TRUE(v.key(Key::minus, kCtrl).changed.view);
    EXPECT_NEAR(width(v.shown().x), width(full.x), 1e-12);

    View middle(d.series(), measure);
    middle.resize(kArea);
    middle.key(Key::plus, kCtrl);
    // About the middle of the plot, give or take the labels' change of width.
    EXPECT_NEAR(middle.shown().x.lo / 2 + middle.shown().x.hi / 2, 0.5, 0.01);
    EXPECT_NEAR(middle.shown().y.lo / 2 + middle.shown().y.hi / 2, -5, 0.1);
}

// The pointer just off the plot's left edge, inside its slack, reads a sample; Ctrl+plus
// zooms about it, and the new labels may widen and move the edge from under the pointer,
// which then reads nothing: the zoom still keeps the sample it was about in view (found by
// the fuzz target: this read the chosen sample after the new layout had cleared it).
TEST(ViewKeys, CtrlPlusKeepsItsSampleWhenTheNewLayoutLeavesThePointerOffThePlot)
{
    const Data d = parabola();
    for (const Key key : {Key::plus, Key::minus}) {
        View v(d.series(), measure);
        v.resize(kArea);
        bool cleared = false;
        for (int k = 0; k < 40; ++k) {
            const plot::Rect& p = v.scene().plot;
            v.pointer_moved({p.x - plot::style::kPickSlack + 0.25, p.y + p.height * 0.3});
            const std::optional<std::size_t> was = v.chosen();
            if (!was || !v.ring()) continue;
            v.key(key, kCtrl);
            cleared |= !v.chosen();
            const plot::Ranges r = v.shown();
            ASSERT_TRUE(d.x[*was] >= r.x.lo && d.x[*was] <= r.x.hi && d.y[*was] >= r.y.lo && d.y[*was] <= r.y.hi)
                << "sample " << *was << " left the view at press " << k + 1;
        }
        EXPECT_TRUE(cleared) << "no layout moved the plot's edge from under the pointer";
    }
}

TEST(ViewKeys, SteppingMovesTheViewAlong)
{
    const Data d = parabola();
    View v(d.series(), measure);
    v.resize(kArea);
    v.key(Key::home, kNone);
    for (int k = 0; k < 12; ++k) v.key(Key::plus, kCtrl);  // about sample 0, about 15x
    for (std::size_t i = 1; i < 100; ++i) {
        const plot::Outcome o = v.key(i % 2 ? Key::right : Key::up, kNone);
        ASSERT_EQ(v.chosen(), i);
        ASSERT_TRUE(v.ring()) << "sample " << i << " left the view";
        EXPECT_TRUE(o.changed.readout);
    }
    EXPECT_FALSE(v.full_view());
    // Home jumps back to the first sample, and the view, as wide as it was, goes with it.
    const double zoomed = width(v.shown().x);
    ASSERT_GT(v.shown().x.lo, 0.5);
    v.key(Key::home, kNone);
    EXPECT_EQ(v.chosen(), 0u);
    EXPECT_TRUE(v.ring());
    EXPECT_LE(v.shown().x.lo, 0);
    EXPECT_NEAR(width(v.shown().x), zoomed, 1e-12);
}

TEST(ViewKeys, CommandsAndKeysThatAreNotTheGraphs)
{
    const Data d = parabola();
    View v(d.series(), measure);
    v.resize(kArea);
    struct Case {
        Key key;
        Modifiers mods;
        bool handled;
        Command command;
    };
    const std::vector<Case> cases{
        {Key::c, kCtrl, true, Command::copy_data},
        {Key::c, {.shift = true, .ctrl = true}, true, Command::copy_image},
        {Key::s, kCtrl, true, Command::save},
        {Key::l, kCtrl, true, Command::set_view},
        {Key::menu, kNone, true, Command::open_menu},
        {Key::f10, kShift, true, Command::open_menu},
        {Key::f10, kNone, false, Command::none},
        {Key::c, kNone, false, Command::none},
        {Key::plus, kNone, false, Command::none},
        {Key::left, kCtrl, false, Command::none},
        // Alt+Left and Alt+Right walk the views; the other Alt keys are the dialog's.
        {Key::left, kAlt, true, Command::none},
        {Key::up, kAlt, false, Command::none},
        {Key::m, kAlt, false, Command::none},
        {Key::left, {.shift = true, .ctrl = false, .alt = true}, false, Command::none},
        {Key::g, kShift, false, Command::none},
    };
    for (const Case& c : cases) {
        const plot::Outcome o = v.key(c.key, c.mods);
        EXPECT_EQ(o.handled, c.handled) << static_cast<int>(c.key);
        EXPECT_EQ(o.command, c.command) << static_cast<int>(c.key);
    }
    // The menu opens at the ring when a sample is read, else in the middle.
    EXPECT_EQ(v.key(Key::menu, kNone).at.x, plot_centre(v).x);
    v.key(Key::end, kNone);
    EXPECT_EQ(v.key(Key::menu, kNone).at.x, v.ring()->x);
}

// The shortcut a menu entry shows is a key that does what the entry does.
TEST(ViewKeys, EachMenuEntrysShortcutDoesWhatTheEntryDoes)
{
    const Data d = parabola();
    for (const plot::MenuItem& item : plot::kMenuItems) {
        SCOPED_TRACE(item.label);
        if (!item.has_shortcut()) continue;
        std::string shortcut = item.shortcut;
        Modifiers mods;
        for (const auto& [prefix, flag] :
             {std::pair{"Ctrl+", &mods.ctrl}, std::pair{"Shift+", &mods.shift}, std::pair{"Alt+", &mods.alt}})
            if (const auto at = shortcut.find(prefix); at != std::string::npos) {
                *flag = true;
                shortcut.erase(at, std::string(prefix).size());
            }
        const std::map<std::string, Key> keys{{"C", Key::c},          {"S", Key::s},     {"0", Key::zero},
                                              {"+", Key::plus},       {"-", Key::minus}, {"L", Key::l},
                                              {"Left", Key::left},    {"Right", Key::right}, {"M", Key::m},
                                              {"G", Key::g}};
        ASSERT_EQ(keys.count(shortcut), 1u) << item.shortcut;
        View by_key(d.series(), measure), by_menu(d.series(), measure);
        for (View* v : {&by_key, &by_menu}) {
            v->resize(kArea);
            v->key(Key::plus, kCtrl);
        }
        const plot::Outcome pressed = by_key.key(keys.at(shortcut), mods);
        const plot::Outcome chosen = by_menu.menu_chosen(item);
        EXPECT_TRUE(pressed.handled);
        EXPECT_EQ(pressed.command, chosen.command);
        EXPECT_EQ(pressed.changed.view, chosen.changed.view);
        EXPECT_TRUE(by_key.shown() == by_menu.shown());
        EXPECT_EQ(by_key.grid_shown(), by_menu.grid_shown());
    }
}

TEST(ViewDescription, SaysWhichPartIsShown)
{
    const Data d = parabola();
    View v(d.series(), measure);
    v.resize(kArea);
    EXPECT_EQ(v.description(), "XY graph of 100 points; x from 0 to 0.99; y from -9.801 to -0");
    v.key(Key::right, kShift);
    EXPECT_EQ(v.description(),
              "XY graph of 100 points; x from 0 to 0.99; y from -9.801 to -0; showing x from 0.1 to 1.1 and y from -10 to 0");
}

// What a screen reader is told, asked after every event as a back end asks: the readout of
// each new sample read, once, and nothing for an event that leaves it, or for a sample just said.
TEST(ViewDescription, EachNewSampleReadIsAnnouncedOnceAsTheReadoutSaysIt)
{
    Data d = parabola();
    d.y[3] = NAN;
    View v(d.series(), measure);
    const auto at = [](double x, double y) {
        return [=](View& w) { return w.pointer_moved({x, y}); };
    };
    struct Said {
        const char* what;
        std::function<Changes(View&)> event;
        const char* heard;  // "" for nothing
    };
    const std::vector<Said> steps = {
        {"first layout", [](View& w) { return w.resize(kArea); }, ""},
        {"the pointer where it rests as the window opens, over 34: read, not said", move_to(34), ""},
        {"the toolkit's motion at the same place", move_to(34), ""},
        {"pointer over 35", move_to(35), "35   x = 0.35000000000000003   y = -1.2250000000000003"},
        {"a small move over the same sample", move_to(35, 0.1), ""},
        {"pointer left: nothing read, nothing said", [](View& w) { return w.pointer_left(); }, ""},
        {"back on the sample said last", move_to(35), ""},
        {"the next one", move_to(36), "36   x = 0.36   y = -1.2959999999999998"},
        {"the keyboard goes on from it", press(Key::right), "37   x = 0.37   y = -1.369"},
        {"and back", press(Key::left), "36   x = 0.36   y = -1.2959999999999998"},
        {"Home", press(Key::home), "0   x = 0   y = -0"},
        {"Left at the first moves nothing", press(Key::left), ""},
        {"Right twice: over 3, which has no y", [](View& w) {
             Changes c = w.key(Key::right, kNone).changed;
             c |= w.key(Key::right, kNone).changed;
             return c;
         }, "2   x = 0.02   y = -0.004"},
        {"", press(Key::right), "4   x = 0.04   y = -0.016"},
        {"End", press(Key::end), "99   x = 0.99   y = -9.801"},
        {"End again", press(Key::end), ""},
        {"Page Down: ten back", press(Key::page_down), "89   x = 0.89   y = -7.921"},
        {"a zoom about it reads the same sample", press(Key::plus, kCtrl), ""},
        {"the pointer out of the plot keeps the keyboard's", at(1, 1), ""},
        {"Page Up", press(Key::page_up), "99   x = 0.99   y = -9.801"},
    };
    for (const Said& s : steps) {
        SCOPED_TRACE(s.what);
        const Changes c = s.event(v);
        const std::string heard = v.take_announcement();
        EXPECT_EQ(heard, s.heard);
        if (!heard.empty()) {
            EXPECT_TRUE(c.readout) << "said without a change of the readout";
            EXPECT_EQ(heard, v.readout());
        }
        EXPECT_EQ(v.take_announcement(), "") << "said twice";
    }
}

// Until the user moves, what is heard is the description: a pointer resting over a sample
// as the window opens shows its readout, and the first key or move away says the readout.
TEST(ViewDescription, APointerRestingAsTheWindowOpensIsNotSaid)
{
    const Data d = parabola();
    struct Case {
        const char* what;
        std::function<Changes(View&)> event;
        const char* heard;
    };
    const std::vector<Case> cases = {
        {"a key", press(Key::right), "36   x = 0.36   y = -1.2959999999999998"},
        {"Home", press(Key::home), "0   x = 0   y = -0"},
        {"a move to the next sample", move_to(36), "36   x = 0.36   y = -1.2959999999999998"},
        {"a move over the same sample", move_to(35, 1), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        View v(d.series(), measure);
        v.resize(kArea);
        const Changes rested = move_to(35)(v);
        EXPECT_TRUE(rested.readout);
        EXPECT_EQ(v.readout(), "35   x = 0.35000000000000003   y = -1.2250000000000003") << "the readout shows it";
        EXPECT_EQ(v.take_announcement(), "") << "a screen reader hears the description first";
        c.event(v);
        EXPECT_EQ(v.take_announcement(), c.heard);
    }
}

// Copies and saves are told as they are done; the readout after one is told again.
TEST(ViewDescription, CopiesAndSavesAreAnnounced)
{
    const Data d = parabola();
    View v(d.series(), measure);
    v.resize(kArea);
    v.key(Key::home, kNone);
    EXPECT_EQ(v.take_announcement(), "0   x = 0   y = -0");
    EXPECT_EQ(v.done_announcement(Command::copy_data), "Data copied");
    EXPECT_EQ(v.done_announcement(Command::copy_image), "Image copied");
    EXPECT_EQ(v.done_announcement(Command::save, "y tegen x.svg"), "Saved y tegen x.svg");
    EXPECT_EQ(v.done_announcement(Command::open_menu), "");
    EXPECT_EQ(v.take_announcement(), "0   x = 0   y = -0") << "after a copy, the sample is news again";
}

// The description writes a view's ends as the axes show them: after zooming in and out no
// end carries rounding noise in 17 digits, and a deep view still tells its two ends apart.
TEST(ViewDescription, ViewEndsInTheFewestDigitsThatTellThemApart)
{
    const Data d = parabola();
    // Every number in `text` after "showing", as written.
    const auto ends = [](const std::string& text) {
        std::vector<std::string> found;
        const std::size_t from = text.find("showing");
        if (from == std::string::npos) return found;
        std::istringstream words(text.substr(from));
        for (std::string w; words >> w;) {
            if (w.find_first_of("0123456789") == std::string::npos) continue;
            while (!w.empty() && (w.back() == ';' || w.back() == ',')) w.pop_back();
            found.push_back(w);
        }
        return found;
    };
    const auto significant = [](const std::string& number) {
        std::size_t count = 0;
        bool leading = true;
        for (char c : number.substr(0, number.find('e'))) {
            if (c < '0' || c > '9') continue;
            if (c != '0') leading = false;
            if (!leading) ++count;
        }
        return count;
    };
    struct Zoom {
        const char* what;
        int notches;        // in, then out again by as many
        double ax, ay;      // where, as a share of the plot
        Modifiers mods;
    };
    for (const Zoom z : {Zoom{"one notch at the middle", 1, 0.5, 0.5, kNone},
                         Zoom{"seven at a corner", 7, 0.13, 0.91, kNone},
                         Zoom{"twenty off centre", 20, 0.71, 0.29, kNone},
                         Zoom{"x alone", 5, 0.33, 0.5, kShift},
                         Zoom{"y alone", 9, 0.5, 0.77, kCtrl}}) {
        SCOPED_TRACE(z.what);
        View v(d.series(), measure);
        v.resize(kArea);
        const plot::Rect& p = v.scene().plot;
        const Point at{p.x + p.width * z.ax, p.y + p.height * z.ay};
        for (int i = 0; i < z.notches; ++i) v.wheel(1, at, z.mods);
        for (int i = 0; i < z.notches; ++i) v.wheel(-1, at, z.mods);
        ASSERT_FALSE(v.full_view());
        const std::vector<std::string> numbers = ends(v.description());
        ASSERT_EQ(numbers.size(), 4u) << v.description();
        for (const std::string& n : numbers) EXPECT_LT(significant(n), 15u) << n << " in " << v.description();
        for (const std::string& n : numbers) EXPECT_NE(n, "-0") << v.description();
    }
    // Ctrl+plus then Ctrl+minus about the middle: near the full view, in the axes' digits.
    View v(d.series(), measure);
    v.resize(kArea);
    v.key(Key::plus, kCtrl);
    v.key(Key::minus, kCtrl);
    EXPECT_EQ(ends(v.description()).size(), 4u);
    for (const std::string& n : ends(v.description())) EXPECT_LT(significant(n), 6u) << v.description();
    // Deep views, down to the narrowest: the two ends differ and read back within a
    // thousandth of the view's width of the real ends.
    for (int notches : {40, 120, 400}) {
        SCOPED_TRACE(notches);
        View deep(d.series(), measure);
        deep.resize(kArea);
        deep.wheel(notches, marker(deep, 35), kNone);
        const plot::Ranges r = deep.shown();
        const std::vector<std::string> numbers = ends(deep.description());
        ASSERT_EQ(numbers.size(), 4u) << deep.description();
        EXPECT_NE(numbers[0], numbers[1]) << deep.description();
        EXPECT_NE(numbers[2], numbers[3]) << deep.description();
        const double values[] = {r.x.lo, r.x.hi, r.y.lo, r.y.hi};
        const double widths[] = {width(r.x), width(r.x), width(r.y), width(r.y)};
        for (int i = 0; i < 4; ++i)
            EXPECT_LE(std::abs(std::strtod(numbers[i].c_str(), nullptr) - values[i]), widths[i] / 1000)
                << numbers[i] << " for " << values[i];
    }
}

// A deep view, however narrow the clamps allow, still has ticks whose labels differ and
// read back as the values they mark.
TEST(ViewTicks, LabelsStayDistinctAndExactAtDeepZoom)
{
    const Data d = parabola();
    struct Case {
        double centre, width;
    };
    const std::vector<Case> cases{{0.35, 1e-12},  {0.35, 0},   {-5, 1e-13}, {1e6, 0}, {0, 1e-270},
                                  {1e300, 0},     {-9.801, 0}, {0.99, 1e-9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "around " << c.centre << ", width " << c.width);
        plot::Range r{c.centre - c.width / 2, c.centre + c.width / 2};
        const double narrowest = plot::narrowest_width(r);
        if (c.width < narrowest) r = {c.centre - narrowest / 2, c.centre + narrowest / 2};
        const plot::Scene s = plot::build_scene(d.series(), kArea, measure, plot::Ranges{r, r});
        EXPECT_EQ(s.x_map.data_lo, r.lo);
        EXPECT_EQ(s.x_map.data_hi, r.hi);
        for (const plot::Ticks& t : {s.x_ticks, s.y_ticks}) {
            ASSERT_GE(t.count(), 2);
            std::set<std::string> seen;
            for (std::int64_t i = t.first; i <= t.last; ++i) {
                const std::string label = plot::tick_label(t, i);
                EXPECT_TRUE(seen.insert(label).second) << "repeated " << label;
                const double back = read_back(label);
                EXPECT_LT(std::abs(back - t.value(i)), t.step / 4) << label;
                EXPECT_GE(t.value(i), r.lo);
                EXPECT_LE(t.value(i), r.hi);
            }
        }
    }
    // The ask: 1e-12 around 0.35, labels that tell the ticks apart in plain decimals.
    const plot::Scene s = plot::build_scene(d.series(), kArea, measure, plot::Ranges{{0.35 - 5e-13, 0.35 + 5e-13}, {-1, 0}});
    bool named = false;
    for (std::int64_t i = s.x_ticks.first; i <= s.x_ticks.last; ++i) {
        const std::string label = plot::tick_label(s.x_ticks, i);
        EXPECT_EQ(label.find('e'), std::string::npos) << label;
        named = named || label.rfind("0.3500000000000", 0) == 0;
    }
    EXPECT_TRUE(named) << "0.35 is a tick, written out";
}

TEST(ViewScene, ClippedCurvesStayOnThePlot)
{
    const double big = DBL_MAX;
    const Data d{{-big, 0.3, 0.36, 0.4, big, 0.35}, {big, -1.2, -1.3, -1.6, -big, -1.225}};
    const plot::SeriesIndex index(d.series());
    for (const plot::Ranges view : {plot::Ranges{{0.34, 0.37}, {-1.3, -1.1}},
                                    plot::Ranges{{0.35 - 1e-13, 0.35 + 1e-13}, {-1.225 - 1e-13, -1.225 + 1e-13}},
                                    plot::Ranges{{5, 6}, {5, 6}}}) {
        const plot::Scene s = plot::build_scene(d.series(), kArea, measure, view);
        const fixture::Polylines curves = fixture::trace(index, s);
        for (const auto& curve : curves) EXPECT_GE(curve.size(), 2u);
        EXPECT_EQ(fixture::off_plot(curves, s, 1e-6), 0u);
        // Only the samples inside the view have markers: 2 and 5, where they are in it.
        const plot::Marks marks = plot::mark_all(index, s);
        for (const Point& dot : marks.dots())
            EXPECT_TRUE(fixture::same(dot, fixture::place(s, d.series(), 2)) ||
                        fixture::same(dot, fixture::place(s, d.series(), 5)));
        if (const auto found = marks.nearest({s.plot.x + s.plot.width / 2, s.plot.y + s.plot.height / 2})) {
            EXPECT_TRUE(*found == 2 || *found == 5) << *found;
        }
    }
    // In the full view nothing is clipped: every sample is a point of the one curve.
    const Data p = parabola();
    const plot::SeriesIndex parabola_index(p.series());
    const plot::Scene full = plot::build_scene(p.series(), kArea, measure);
    const auto curves = fixture::trace(parabola_index, full);
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_EQ(curves[0].size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) EXPECT_TRUE(fixture::same(curves[0][i], fixture::place(full, p.series(), i)));
    // A lone sample is its marker alone, for every painter.
    const Data lone{{0, 1, 2}, {0, NAN, 2}};
    const plot::SeriesIndex lone_index(lone.series());
    const plot::Scene lone_scene = plot::build_scene(lone.series(), kArea, measure);
    EXPECT_TRUE(fixture::trace(lone_index, lone_scene).empty());
    EXPECT_EQ(plot::mark_all(lone_index, lone_scene).dots().size(), 2u);
}

// A long series is drawn away from the toolkit's thread: until its marks arrive for the
// frame on screen, the pointer reads nothing; a frame drawn for an older layout is ignored.
TEST(ViewMarks, ALongSeriesReadsFromTheMarksOfTheCurrentFrame)
{
    Data d;
    for (int i = 0; i < 30'000; ++i) {
        d.x.push_back(i / 30'000.0);
        d.y.push_back(-10 * d.x.back() * d.x.back());
    }
    View v(d.series(), measure);
    ASSERT_TRUE(plot::rasterised(v.index()));
    v.resize(kArea);
    EXPECT_EQ(v.marks(), nullptr);
    const std::uint64_t first = v.generation();
    const plot::Scene first_scene = v.scene();
    const Point at = marker(v, 12'000);
    EXPECT_FALSE(v.pointer_moved(at).readout) << "nothing to read before the marks arrive";
    EXPECT_EQ(v.chosen(), std::nullopt);

    // The window grew before the frame was drawn: that frame's marks are stale.
    v.resize({kArea.width + 10, kArea.height});
    EXPECT_GT(v.generation(), first);
    EXPECT_FALSE(v.take_marks(first, plot::mark_all(v.index(), first_scene)).any());
    EXPECT_EQ(v.marks(), nullptr);

    // The current frame's marks: the still pointer reads the sample under it.
    const Point now = marker(v, 12'000);
    v.pointer_moved(now);
    const Changes c = v.take_marks(v.generation(), plot::mark_all(v.index(), v.scene()));
    EXPECT_TRUE(c.readout);
    ASSERT_NE(v.marks(), nullptr);
    ASSERT_TRUE(v.chosen());
    const Point read = marker(v, *v.chosen());
    EXPECT_LE(std::hypot(read.x - now.x, read.y - now.y), 1.5) << *v.chosen();
    // A new layout drops them again until its own frame is drawn.
    v.key(Key::plus, kCtrl);
    EXPECT_EQ(v.marks(), nullptr);
}

}  // namespace

namespace {

// Escape is the graph's only during a drag: it cancels it, and the view is as before.
TEST(ViewGestures, EscapeCancelsADragAndOtherwiseGoesOnToTheDialog)
{
    const Data d = parabola();
    View v(d.series(), measure);
    v.resize(kArea);
    EXPECT_FALSE(v.key(Key::escape, kNone).handled) << "with no drag, Escape closes the pop-up";
    for (const auto& [button, mods] : std::vector<std::pair<Button, Modifiers>>{
             {Button::left, kNone}, {Button::right, kNone}, {Button::left, kShift}}) {
        v.key(Key::right, kShift);  // a view of the user's own, kept through the cancelled drag
        const plot::Ranges before = v.shown();
        const Point from = marker(v, 40);
        v.pointer_pressed(button, from, mods);
        v.pointer_moved({from.x + 60, from.y + 40});
        const plot::Outcome o = v.key(Key::escape, kNone);
        EXPECT_TRUE(o.handled);
        EXPECT_FALSE(v.rubber_band());
        EXPECT_TRUE(v.shown() == before);
        const plot::Outcome released = v.pointer_released(button, {from.x + 60, from.y + 40});
        EXPECT_FALSE(released.changed.view) << "the release after a cancelled drag zooms nothing";
        EXPECT_EQ(released.command, Command::none) << "nor opens the menu";
        EXPECT_TRUE(v.shown() == before);
        EXPECT_FALSE(v.key(Key::escape, kNone).handled) << "a second Escape closes";
    }
    // A pan from the full view goes back to the full view itself.
    View full(d.series(), measure);
    full.resize(kArea);
    full.pointer_pressed(Button::left, plot_centre(full), kNone);
    full.pointer_moved({plot_centre(full).x + 50, plot_centre(full).y});
    EXPECT_FALSE(full.full_view());
    EXPECT_TRUE(full.key(Key::escape, kNone).changed.view);
    EXPECT_TRUE(full.full_view());
}

// Home, then Ctrl+plus twenty times: sample 0 keeps its pixel, or where the labels have
// moved the plot's edge past it, goes to the edge; it never leaves the view.
TEST(ViewGestures, KeyboardZoomKeepsTheSampleReadInView)
{
    const Data d = parabola();
    for (const plot::Size area : {kArea, plot::Size{300, 220}, plot::Size{1920, 1050}}) {
        SCOPED_TRACE(testing::Message() << area.width << " x " << area.height);
        View v(d.series(), measure);
        v.resize(area);
        v.key(Key::home, kNone);
        for (int k = 0; k < 20; ++k) {
            const Point was = *v.ring();
            v.key(Key::plus, kCtrl);
            ASSERT_TRUE(v.ring()) << "sample 0 left the view at press " << k + 1;
            const plot::Rect& p = v.scene().plot;
            EXPECT_NEAR(v.ring()->x, std::clamp(was.x, p.x, p.right()), 1.01) << k;
            EXPECT_NEAR(v.ring()->y, std::clamp(was.y, p.y, p.bottom()), 1.01) << k;
        }
        EXPECT_EQ(v.chosen(), 0u);
        // Sample 60, inside: the same pixel at every press.
        v.key(Key::zero, kCtrl);
        for (int k = 0; k < 60; ++k) v.key(Key::right, kNone);
        const Point at = *v.ring();
        for (int k = 0; k < 20; ++k) {
            v.key(Key::plus, kCtrl);
            ASSERT_TRUE(v.ring());
            EXPECT_NEAR(v.ring()->x, at.x, 1e-3) << k;
            EXPECT_NEAR(v.ring()->y, at.y, 1e-3) << k;
        }
    }
}

TEST(ViewGestures, APointerComingBackWhereItRestedLeavesTheKeyboardsSample)
{
    const Data d = parabola();
    View v(d.series(), measure);
    v.resize(kArea);
    const Point resting{marker(v, 30).x + 0.4, marker(v, 30).y};
    run(v, {
        {"the pointer rests on 30", [&](View& w) { return w.pointer_moved(resting); }, kReadout, 30},
        {"the keyboard takes over", press(Key::page_up), kReadout, 40},
        {"a menu opens over the pointer", [](View& w) { return w.pointer_left(); }, kNothing, 40},
        {"and closes: the pointer is back where it was", [&](View& w) { return w.pointer_moved(resting); }, kNothing, 40},
        {"a move of a pixel is the pointer's again", [&](View& w) { return w.pointer_moved({resting.x + 1, resting.y}); },
         kReadout, 30},
    });
}

// A press, one move and its release, with either button, from the plot's middle or from
// the frame's bottom or right line (inside the plot, inclusive): nothing moves until the
// pointer has gone the threshold along x or along y, and then the drag starts from the
// press. Thresholds as the systems give them: GTK's one for both axes, Windows' two, and
// values under a pixel, which count as one.
TEST(ViewGestures, NothingMovesBeforeTheSystemsDragThreshold)
{
    const Data d = parabola();
    enum class From { middle, bottom_line, right_line };
    struct Case {
        const char* what;
        Button button;
        double across, down;  // as the back end hands them over
        double kept_x, kept_y;  // as the view keeps them
        From from;
        double dx, dy;
        bool drag;
    };
    const auto rows = [](const char* what, Button b, double across, double down, double kx, double ky, From from) {
        // Threshold - 1 and threshold along x, then along y; inwards from a frame line.
        const double sx = from == From::right_line ? -1 : 1, sy = from == From::bottom_line ? -1 : 1;
        return std::vector<Case>{{what, b, across, down, kx, ky, from, sx * (kx - 1), 0, false},
                                 {what, b, across, down, kx, ky, from, sx * kx, 0, true},
                                 {what, b, across, down, kx, ky, from, 0, sy * (ky - 1), false},
                                 {what, b, across, down, kx, ky, from, 0, sy * ky, true}};
    };
    std::vector<Case> cases;
    for (const Button b : {Button::left, Button::right}) {
        for (const auto& more : {rows("GTK's 8", b, 8, 8, 8, 8, From::middle),
                                 rows("Windows' 4 across, 9 down", b, 4, 9, 4, 9, From::middle),
                                 rows("from the frame's bottom line", b, 8, 8, 8, 8, From::bottom_line),
                                 rows("from the frame's right line", b, 8, 8, 8, 8, From::right_line),
                                 rows("0 counts as 1", b, 0, 0, 1, 1, From::middle),
                                 rows("0.4 (1 device pixel at 250 %) counts as 1", b, 0.4, 0.4, 1, 1, From::middle),
                                 rows("not a number: the default", b, NAN, NAN, plot::kDragThreshold,
                                      plot::kDragThreshold, From::middle)})
            cases.insert(cases.end(), more.begin(), more.end());
        // Half a pixel short of the threshold is still a click.
        cases.push_back({"8, half a pixel short", b, 8, 8, 8, 8, From::middle, 7.5, 0, false});
        cases.push_back({"8, diagonally short on both axes", b, 8, 8, 8, 8, From::middle, 7, 7, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << (c.button == Button::left ? ", left" : ", right") << " by "
                                        << c.dx << ", " << c.dy);
        View v(d.series(), measure);
        v.resize(kArea);
        v.set_drag_threshold(c.across, c.down);
        const plot::Rect& f = v.scene().frame;
        const Point centre = plot_centre(v);
        const Point at = c.from == From::bottom_line ? Point{centre.x, f.bottom()}
                         : c.from == From::right_line ? Point{f.right(), centre.y}
                                                       : centre;
        const double x_at = v.scene().x_map.pixel_to_data(at.x), y_at = v.scene().y_map.pixel_to_data(at.y);
        const plot::Ranges before = v.shown();
        const Point to{at.x + c.dx, at.y + c.dy};
        v.pointer_pressed(c.button, at, kNone);
        const Changes moved = v.pointer_moved(to);
        if (!c.drag) {
            EXPECT_FALSE(moved.view);
            EXPECT_FALSE(v.rubber_band());
            EXPECT_TRUE(v.shown() == before);
            const plot::Outcome o = v.pointer_released(c.button, to);
            EXPECT_FALSE(o.changed.view);
            EXPECT_EQ(o.command, c.button == Button::right ? Command::open_menu : Command::none);
            EXPECT_TRUE(v.full_view());
            continue;
        }
        if (c.button == Button::left) {
            EXPECT_TRUE(moved.view);
            // The data under the press is under the pointer: the pan counts from the press.
            EXPECT_NEAR(v.scene().x_map.data_to_pixel(x_at), to.x, 1e-6);
            EXPECT_NEAR(v.scene().y_map.data_to_pixel(y_at), to.y, 1e-6);
            EXPECT_EQ(v.pointer_released(c.button, to).command, Command::none);
        } else {
            EXPECT_TRUE(moved.overlay);
            ASSERT_TRUE(v.rubber_band());
            const plot::Outcome o = v.pointer_released(c.button, to);
            EXPECT_EQ(o.command, Command::none) << "a drag opens no menu";
            // From the middle, a rectangle as wide as the threshold zooms x alone; as tall,
            // y alone. From the frame it is cut to the plot, a few pixels short.
            if (c.from != From::middle) continue;
            EXPECT_TRUE(o.changed.view);
            EXPECT_EQ(v.shown().x == before.x, c.dx == 0);
            EXPECT_EQ(v.shown().y == before.y, c.dy == 0);
        }
        EXPECT_FALSE(v.full_view());
    }
}

// Under the threshold the pointer may wander and come back: a wobble is a click. Past it,
// coming back within the threshold does not stop the pan.
TEST(ViewGestures, AWobbleIsAClickAndADragOnceBegunGoesOn)
{
    const Data d = parabola();
    View v(d.series(), measure);
    v.resize(kArea);
    v.set_drag_threshold(8);
    const Point at = plot_centre(v);
    const double x_at = v.scene().x_map.pixel_to_data(at.x);
    const std::vector<std::string> labels = [&] {
        std::vector<std::string> l;
        for (const auto& label : v.scene().labels) l.push_back(label.text);
        return l;
    }();
    v.pointer_pressed(Button::left, at, kNone);
    for (const Point p : {Point{at.x + 1, at.y}, Point{at.x + 4, at.y + 3}, Point{at.x - 7, at.y - 7}, at})
        EXPECT_FALSE(v.pointer_moved(p).view);
    EXPECT_FALSE(v.pointer_released(Button::left, {at.x + 4, at.y + 3}).changed.view);
    EXPECT_TRUE(v.full_view());
    std::vector<std::string> after;
    for (const auto& label : v.scene().labels) after.push_back(label.text);
    EXPECT_EQ(after, labels) << "the whole view's labels, -10 and 1.0 among them, all stay";

    v.pointer_pressed(Button::left, at, kNone);
    EXPECT_TRUE(v.pointer_moved({at.x + 20, at.y}).view);
    EXPECT_TRUE(v.pointer_moved({at.x + 2, at.y}).view);
    EXPECT_NEAR(v.scene().x_map.data_to_pixel(x_at), at.x + 2, 1e-6) << "the data under the press follows the pointer";
}

TEST(ViewGestures, HorizontalScrollingPansX)
{
    const Data d = parabola();
    View v(d.series(), measure);
    v.resize(kArea);
    const plot::Ranges before = v.shown();
    EXPECT_TRUE(v.scroll_sideways(1, plot_centre(v)).view);
    EXPECT_NEAR(v.shown().x.lo - before.x.lo, 0.1 * width(before.x), 1e-12) << "right shows what lies right";
    EXPECT_TRUE(v.shown().y == before.y);
    EXPECT_NEAR(width(v.shown().x), width(before.x), 1e-12);
    // Queued with the wheel's notches: a touchpad's fractions, both ways at once.
    v.queue_sideways(-0.5, plot_centre(v));
    v.queue_sideways(-1.5, plot_centre(v));
    EXPECT_TRUE(v.wheel_queued());
    EXPECT_TRUE(v.flush_wheel().view);
    EXPECT_NEAR(v.shown().x.lo - before.x.lo, -0.1 * width(before.x), 1e-12);
    EXPECT_FALSE(v.scroll_sideways(1, {2, 2}).any()) << "not from the blank border";
}

// Each step is one event; after it the view must be the one named, a name first seen
// naming the view that step made, and Back and Forward possible or not.
struct HistoryStep {
    const char* what;
    std::function<void(View&)> event;
    const char* view;
    bool back, forward;
};

void walk(View& v, const std::vector<HistoryStep>& steps)
{
    std::map<std::string, plot::Ranges> seen;
    for (const HistoryStep& s : steps) {
        SCOPED_TRACE(s.what);
        const plot::Ranges before = v.shown();
        s.event(v);
        const auto known = seen.find(s.view);
        if (known != seen.end()) {
            EXPECT_TRUE(v.shown() == known->second) << "not the view " << s.view;
        } else {
            EXPECT_FALSE(v.shown() == before) << "no new view";
            seen.emplace(s.view, v.shown());
        }
        EXPECT_EQ(v.can_go_back(), s.back);
        EXPECT_EQ(v.can_go_forward(), s.forward);
    }
}

std::function<void(View&)> drag(Button button, Modifiers mods, Point by)
{
    return [=](View& v) {
        const Point from = plot_centre(v);
        v.pointer_pressed(button, from, mods);
        for (int k = 1; k <= 4; ++k) v.pointer_moved({from.x + by.x * k / 4, from.y + by.y * k / 4});
        v.pointer_released(button, {from.x + by.x, from.y + by.y});
    };
}

const plot::MenuItem& entry(const char* label)
{
    for (const plot::MenuItem& item : plot::kMenuItems)
        if (std::string(item.label) == label) return item;
    ADD_FAILURE() << "no entry " << label;
    return plot::kMenuItems[0];
}

TEST(ViewHistory, BackAndForwardWalkTheFinishedViews)
{
    const Data d = parabola();
    View v(d.series(), measure);
    const auto key = [](Key k, Modifiers m) { return [=](View& w) { w.key(k, m); }; };
    walk(v, {
        {"the whole graph is the first view", [](View& w) { w.resize(kArea); }, "whole", false, false},
        {"a burst of three queued notches is one view",
         [](View& w) {
             for (int k = 0; k < 3; ++k) w.queue_wheel(1, plot_centre(w), kNone);
             w.flush_wheel();
         },
         "wheel", true, false},
        {"Alt+Left goes back over the whole burst", key(Key::left, kAlt), "whole", false, true},
        {"Back at the first view stays", key(Key::left, kAlt), "whole", false, true},
        {"Alt+Right", key(Key::right, kAlt), "wheel", true, false},
        {"Forward at the newest stays", key(Key::right, kAlt), "wheel", true, false},
        {"Ctrl+plus", key(Key::plus, kCtrl), "key", true, false},
        {"a pan drag is one view, however many moves", drag(Button::left, kNone, {80, 30}), "pan", true, false},
        {"Shift+Up after it", key(Key::up, kShift), "pan up", true, false},
        {"back to where the drag left the view", key(Key::left, kAlt), "pan", true, true},
        {"back", key(Key::left, kAlt), "key", true, true},
        {"and back", key(Key::left, kAlt), "wheel", true, true},
        {"a click that does not move keeps the views ahead",
         [](View& w) {
             w.pointer_pressed(Button::left, plot_centre(w), kNone);
             w.pointer_released(Button::left, plot_centre(w));
         },
         "wheel", true, true},
        {"a pan cancelled by Escape too",
         [](View& w) {
             const Point from = plot_centre(w);
             w.pointer_pressed(Button::left, from, kNone);
             w.pointer_moved({from.x + 50, from.y});
             w.key(Key::escape, kNone);
             w.pointer_released(Button::left, {from.x + 50, from.y});
         },
         "wheel", true, true},
        {"a band zoom after going back drops the views ahead", drag(Button::right, kNone, {120, 80}), "band", true,
         false},
        {"Ctrl+minus after it", key(Key::minus, kCtrl), "band out", true, false},
        {"back to the band's view", key(Key::left, kAlt), "band", true, true},
        {"so back is where the band was drawn", key(Key::left, kAlt), "wheel", true, true},
        {"Forward from the menu", [](View& w) { w.menu_chosen(entry("_Forward")); }, "band", true, true},
        {"Shift+Right pans", key(Key::right, kShift), "shift", true, false},
        {"Ctrl+0 is a view of its own", key(Key::zero, kCtrl), "whole", true, false},
        {"Back from the menu", [](View& w) { w.menu_chosen(entry("_Back")); }, "shift", true, true},
        {"a double click, as Ctrl+0", [](View& w) { w.double_clicked(Button::left, plot_centre(w)); }, "whole", true,
         false},
        {"a wheel notch not queued", [](View& w) { w.wheel(-1, plot_centre(w), kNone); }, "out", true, false},
        {"the grid is no view", key(Key::g, kNone), "out", true, false},
        {"back", key(Key::left, kAlt), "whole", true, true},
        {"back", key(Key::left, kAlt), "shift", true, true},
        {"a view set by its numbers drops the ones ahead",
         [](View& w) { w.set_view({{0.1, 0.2}, {-1, 0}}); }, "typed", true, false},
        {"and back from it", key(Key::left, kAlt), "shift", true, true},
    });
    // Going back lays out exactly the earlier picture: the same ticks and labels.
    View fresh(d.series(), measure);
    fresh.resize(kArea);
    v.key(Key::zero, kCtrl);
    v.key(Key::left, kAlt);
    v.key(Key::left, kAlt);
    while (v.can_go_back()) v.key(Key::left, kAlt);
    ASSERT_TRUE(v.full_view());
    ASSERT_EQ(v.scene().labels.size(), fresh.scene().labels.size());
    for (std::size_t i = 0; i < v.scene().labels.size(); ++i)
        EXPECT_EQ(v.scene().labels[i].text, fresh.scene().labels[i].text);
}

TEST(ViewHistory, BackDuringADragWaitsForItsEnd)
{
    const Data d = parabola();
    View v(d.series(), measure);
    v.resize(kArea);
    const Point from = plot_centre(v);
    v.pointer_pressed(Button::left, from, kNone);
    v.pointer_moved({from.x + 60, from.y});
    const plot::Ranges dragged = v.shown();
    EXPECT_TRUE(v.can_go_back());
    const plot::Outcome o = v.key(Key::left, kAlt);
    EXPECT_TRUE(o.handled);
    EXPECT_FALSE(o.changed.view);
    EXPECT_TRUE(v.shown() == dragged);
    v.pointer_released(Button::left, {from.x + 60, from.y});
    EXPECT_TRUE(v.key(Key::left, kAlt).changed.view);
    EXPECT_TRUE(v.full_view());
}

TEST(ViewMeasure, MKeyMarksTheSampleReadAndTheReadoutMeasuresFromIt)
{
    const Data d = parabola();
    View v(d.series(), measure);
    v.resize(kArea);
    EXPECT_FALSE(v.key(Key::m, kNone).changed.any()) << "nothing read, nothing marked";
    EXPECT_FALSE(v.marked());
    run(v, {
        {"pointer over 20", move_to(20), kReadout, 20},
        {"M marks it", press(Key::m), kReadout, 20},
        {"the pointer on 35 measures from 20", move_to(35), kReadout, 35},
    });
    EXPECT_EQ(v.marked(), 20u);
    EXPECT_EQ(v.readout(), plot::measure_text(d.series(), 20, 35));
    EXPECT_EQ(v.readout(), "\u0394x = 0.15000000000000002   \u0394y = -0.8250000000000003   \u0394y/\u0394x = -5.500000000000001 "
                           "(from mark 20: x = 0.2, y = -0.4; to 35: x = 0.35000000000000003, y = -1.2250000000000003)");
    EXPECT_EQ(v.take_announcement(), v.readout()) << "screen readers hear the measure too";
    ASSERT_TRUE(v.mark_ring());
    EXPECT_TRUE(fixture::same(*v.mark_ring(), marker(v, 20)));

    run(v, {
        {"the pointer leaves: the mark alone", [](View& w) { return w.pointer_left(); }, kReadout, {}},
        {"Shift+M clears it", press(Key::m, kShift), kReadout, {}},
        {"and again does nothing", press(Key::m, kShift), kNothing, {}},
        {"End reads 99", press(Key::end), kReadout, 99},
        {"M marks it", press(Key::m), kReadout, 99},
        {"M on the marked sample clears the mark", press(Key::m), kReadout, 99},
        {"M marks it again", press(Key::m), kReadout, 99},
        {"Left reads 98", press(Key::left), kReadout, 98},
        {"M there moves the mark", press(Key::m), kReadout, 98},
    });
    EXPECT_EQ(v.marked(), 98u);
    EXPECT_EQ(v.readout(), "mark 98   x = 0.98   y = -9.604000000000001   (the marked sample: M again clears the mark)");
    // Out of view the mark keeps measuring, but has no ring.
    v.key(Key::home, kNone);
    v.key(Key::plus, kCtrl);
    v.key(Key::plus, kCtrl);
    EXPECT_TRUE(v.ring());
    EXPECT_FALSE(v.mark_ring());
    EXPECT_EQ(v.readout(), plot::measure_text(d.series(), 98, 0));
}

TEST(ViewMenu, EntriesAreGreyedOrTickedAsTheViewIs)
{
    const Data d = parabola();
    View v(d.series(), measure);
    v.resize(kArea);
    const auto enabled = [&](const char* label) { return v.menu_state(entry(label)).enabled; };
    EXPECT_FALSE(enabled("_Back"));
    EXPECT_FALSE(enabled("_Forward"));
    EXPECT_FALSE(enabled("_Mark sample")) << "no sample read";
    EXPECT_FALSE(enabled("C_lear mark"));
    EXPECT_TRUE(enabled("_Whole graph"));
    EXPECT_EQ(v.menu_state(entry("Show _grid")).checked, true);
    EXPECT_FALSE(v.menu_state(entry("_Back")).checked) << "a plain entry";
    v.key(Key::plus, kCtrl);
    EXPECT_TRUE(enabled("_Back"));
    v.key(Key::left, kAlt);
    EXPECT_FALSE(enabled("_Back"));
    EXPECT_TRUE(enabled("_Forward"));
    v.key(Key::home, kNone);
    EXPECT_TRUE(enabled("_Mark sample"));
    v.key(Key::m, kNone);
    EXPECT_FALSE(enabled("_Mark sample")) << "that sample is the mark";
    EXPECT_TRUE(enabled("C_lear mark"));
    v.menu_chosen(entry("Show _grid"));
    EXPECT_EQ(v.menu_state(entry("Show _grid")).checked, false);
    EXPECT_FALSE(v.scene().grid_shown);
}

TEST(ViewMenu, EntriesHaveAccessKeysSeparatorsAndDoWhatTheirShortcutsDo)
{
    std::set<char> keys;
    for (const plot::MenuItem& item : plot::kMenuItems) {
        const char access = plot::access_key(item.label);
        ASSERT_NE(access, 0) << item.label;
        EXPECT_TRUE(keys.insert(static_cast<char>(std::tolower(access))).second)
            << "two entries share the access key of " << item.label;
    }
    EXPECT_EQ(plot::menu_text(plot::kMenuItems[1], '_'), "Copy _image");
    EXPECT_EQ(plot::menu_text(plot::kMenuItems[1], '&'), "Copy &image");
    EXPECT_EQ(plot::menu_shortcut(plot::kMenuItems[1]), "Ctrl+Shift+C");
    // A literal mark character is doubled, "__" is an underscore, and a last '_' marks nothing.
    const struct {
        const char* label;
        char mark;
        const char* text;
        char access;
    } cases[] = {
        {"A&_b", '&', "A&&&b", 'b'}, {"A&_b", '_', "A&_b", 'b'}, {"x__y _z", '&', "x_y &z", 'z'},
        {"x__y _z", '_', "x__y _z", 'z'}, {"plain_", '&', "plain_", 0}, {"__", '&', "_", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plot::menu_text({Command::none, c.label, "", Key::c, kNone, false}, c.mark), c.text) << c.label;
        EXPECT_EQ(plot::access_key(c.label), c.access) << c.label;
    }
    std::size_t separated = 0;
    for (const plot::MenuItem& item : plot::kMenuItems) separated += item.separated;
    EXPECT_GE(separated, 1u);
    EXPECT_FALSE(plot::kMenuItems[0].separated) << "no separator above the first entry";

    const Data d = parabola();
    for (const plot::MenuItem& item : plot::kMenuItems) {
        SCOPED_TRACE(item.label);
        View by_menu(d.series(), measure), by_keys(d.series(), measure);
        for (View* v : {&by_menu, &by_keys}) {
            v->resize(kArea);
            v->wheel(2, plot_centre(*v), kNone);
        }
        const plot::Outcome m = by_menu.menu_chosen(item);
        // Whole graph is the view's own; its command is for a back end that runs it itself.
        EXPECT_EQ(m.command, item.command == Command::reset_view ? Command::none : item.command);
        // An entry without a shortcut is its command alone.
        if (!item.has_shortcut()) {
            EXPECT_TRUE(by_menu.shown() == by_keys.shown());
            continue;
        }
        const plot::Outcome k = by_keys.key(item.key, item.mods);
        EXPECT_EQ(m.command, k.command);
        EXPECT_TRUE(by_menu.shown() == by_keys.shown());
    }
    View v(d.series(), measure);
    v.resize(kArea);
    const plot::Ranges full = v.shown();
    v.menu_chosen(plot::kMenuItems[3]);
    EXPECT_NEAR(width(full.x) / width(v.shown().x), 1.25, 1e-12) << "Zoom in";
    v.menu_chosen(plot::kMenuItems[4]);
    v.menu_chosen(plot::kMenuItems[4]);
    EXPECT_NEAR(width(full.x) / width(v.shown().x), 1 / 1.25, 1e-12) << "Zoom out";
    v.menu_chosen(plot::kMenuItems[5]);
    EXPECT_TRUE(v.full_view()) << "Whole graph";
}

}  // namespace
