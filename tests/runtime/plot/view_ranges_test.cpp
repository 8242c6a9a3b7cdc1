// SPDX-License-Identifier: MIT
// The view as four numbers: what the Set view dialog reads from its fields, what it says
// of a wrong one, and the text Copy view ranges puts on the clipboard.
#include "plot/view_ranges.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "fixture.h"
#include "plot/ticks.h"
#include "plot/view.h"

namespace {

using plot::Range;
using plot::Ranges;
using plot::ViewTexts;

bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same_bits(Ranges a, Ranges b)
{
    return same_bits(a.x.lo, b.x.lo) && same_bits(a.x.hi, b.x.hi) && same_bits(a.y.lo, b.y.lo) &&
           same_bits(a.y.hi, b.y.hi);
}

const double kTiny = std::nextafter(0.0, 1.0);

// Each text as typed, and the double it is, or the words its refusal must hold.
TEST(ViewRanges, NumbersAreReadOneWayAndEveryRefusalSaysWhy)
{
    struct Case {
        const char* text;
        double value;       // when read
        const char* words;  // when refused: part of the message
    };
    const char* kRefused = nullptr;
    const std::string beyond = "1" + std::string(400, '0'), near_zero = "-0." + std::string(400, '0') + "1";
    const std::vector<Case> cases{
        {"0.1", 0.1, kRefused},
        {"1e-3", 0.001, kRefused},
        {"-2.5E+2", -250, kRefused},
        {"-0", -0.0, kRefused},
        {"+1", 1, kRefused},
        {".5", 0.5, kRefused},
        {"5.", 5, kRefused},
        {"  0.35000000000000003\t ", 0.35000000000000003, kRefused},
        {"0.1000000000000000055511151231257827", 0.1, kRefused},
        {"-1.7976931348623157e308", -DBL_MAX, kRefused},
        {"5e-324", kTiny, kRefused},
        {"1,5", 0, "has a comma"},
        {"1,000.5", 0, "has a comma"},
        {"nan", 0, "must be a finite number"},
        {"inf", 0, "must be a finite number"},
        {"-Infinity", 0, "must be a finite number"},
        {"1e309", 0, "is too large"},
        {"-1e400", 0, "is too large"},
        {beyond.c_str(), 0, "is too large"},
        {"1e-400", 0, "is too close to 0"},
        {near_zero.c_str(), 0, "is too close to 0"},
        {"", 0, "Write a number in"},
        {"  \t", 0, "Write a number in"},
        {"abc", 0, "is not a number"},
        {"1e", 0, "is not a number"},
        {"0x10", 0, "is not a number"},
        {"+-1", 0, "is not a number"},
        {"--1", 0, "is not a number"},
        {"1 000", 0, "is not a number"},
        {"1.2.3", 0, "is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        std::string why;
        const auto value = plot::read_number(c.text, plot::kViewFieldLabels[plot::kXTo], why);
        if (c.words == kRefused) {
            ASSERT_TRUE(value.has_value()) << why;
            EXPECT_TRUE(same_bits(*value, c.value)) << *value;
            EXPECT_EQ(why, "");
        } else {
            EXPECT_FALSE(value.has_value());
            EXPECT_NE(why.find(c.words), std::string::npos) << why;
            EXPECT_NE(why.find("\u201cx to\u201d"), std::string::npos) << "the field is not named: " << why;
        }
    }
}

// What the dialog starts with reads back as the very view shown, whatever its doubles.
TEST(ViewRanges, TheFieldsOfAnyViewReadBackAsThatView)
{
    const std::vector<Ranges> views{
        {{0, 0.99}, {-9.801, -0.0}},
        {{-0.0, 0.35000000000000003}, {-3.0000000000000004, 1e-300}},
        {{-DBL_MAX, DBL_MAX}, {-1, 1}},
        {{1e22, 1.0000000000001e22}, {-DBL_MAX, -1e308}},
    };
    for (const Ranges& r : views) {
        const ViewTexts texts = plot::view_texts(r);
        const plot::ViewEntry entry = plot::read_view(texts);
        ASSERT_TRUE(entry.ranges.has_value()) << texts[0] << " " << entry.message;
        EXPECT_TRUE(same_bits(*entry.ranges, r)) << texts[0] << " .. " << texts[3];
        EXPECT_EQ(entry.message, "");
        EXPECT_FALSE(entry.texts.has_value());
    }
    EXPECT_EQ(plot::view_texts({{-0.0, 0.35000000000000003}, {-9.801, 1e-300}}),
              (ViewTexts{"-0", "0.35000000000000003", "-9.801", "1e-300"}));
}

TEST(ViewRanges, AWrongFieldOrAnEmptyRangeIsRefusedWithItsField)
{
    struct Case {
        ViewTexts texts;
        plot::ViewField field;
        const char* words;
    };
    const std::vector<Case> cases{
        {{"0", "1", "1,5", "2"}, plot::kYFrom, "\u201cy from\u201d has a comma"},
        // The first wrong field, in the dialog's order, is the one told.
        {{"0", "x", "nan", "2"}, plot::kXTo, "\u201cx to\u201d is not a number"},
        {{"1", "0", "0", "1"}, plot::kXFrom, "\u201cx from\u201d must be less than \u201cx to\u201d"},
        {{"0", "1", "2", "2"}, plot::kYFrom, "\u201cy from\u201d must be less than \u201cy to\u201d"},
        // -0 is not less than 0.
        {{"-0", "0", "0", "1"}, plot::kXFrom, "must be less than"},
        {{"0", "1e-400", "0", "1"}, plot::kXTo, "too close to 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const plot::ViewEntry entry = plot::read_view(c.texts);
        EXPECT_FALSE(entry.ranges.has_value());
        EXPECT_EQ(entry.field, c.field);
        EXPECT_NE(entry.message.find(c.words), std::string::npos) << entry.message;
        EXPECT_FALSE(entry.texts.has_value()) << "the fields are changed";
    }
}

// A range narrower than the graph shows is opened up to the narrowest view about its middle
// and put back in the fields; those fields are then taken as they are, and the view
// shows exactly them.
TEST(ViewRanges, ARangeTooNarrowIsWidenedInTheFieldsAndThenShownAsTheySay)
{
    struct Case {
        ViewTexts texts;
        bool x_narrow, y_narrow;
    };
    const std::vector<Case> cases{
        {{"0.35", "0.35000000000000003", "-10", "0"}, true, false},
        {{"0", "1", "-1.2250000000000003", "-1.2250000000000001"}, false, true},
        {{"0", "5e-324", "1e-300", "1.0000000000000002e-300"}, true, true},
        // Opened up past 1, where the narrowest view is twice as wide: once more.
        {{"0.9999999999999998", "0.9999999999999999", "0", "1"}, true, false},
        // At the end of the doubles it stays inside them.
        {{"1.7976931348623155e308", "1.7976931348623157e308", "0", "1"}, true, false},
        {{"-1.7976931348623157e308", "-1.7976931348623155e308", "0", "1"}, true, false},
    };
    const fixture::Data d = fixture::parabola();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts[0] + " " + c.texts[2]);
        const plot::ViewEntry first = plot::read_view(c.texts);
        ASSERT_FALSE(first.ranges.has_value());
        ASSERT_TRUE(first.texts.has_value()) << first.message;
        EXPECT_EQ(first.field, c.x_narrow ? plot::kXFrom : plot::kYFrom);
        const char* says = c.x_narrow && c.y_narrow ? "Both ranges are narrower"
                           : c.x_narrow            ? "The range of x is narrower"
                                                   : "The range of y is narrower";
        EXPECT_NE(first.message.find(says), std::string::npos) << first.message;
        const ViewTexts& widened = *first.texts;
        for (std::size_t i = 0; i < plot::kViewFields; ++i) {
            const bool narrow = i < 2 ? c.x_narrow : c.y_narrow;
            if (!narrow) {
                EXPECT_EQ(widened[i], c.texts[i]) << "a field of the axis that was wide enough changed";
            }
        }

        const plot::ViewEntry second = plot::read_view(widened);
        ASSERT_TRUE(second.ranges.has_value()) << second.message;
        const Ranges r = *second.ranges;
        for (const auto& [range, narrow, from] : {std::tuple{r.x, c.x_narrow, 0}, std::tuple{r.y, c.y_narrow, 2}}) {
            if (!narrow) continue;
            std::string why;
            const double lo = *plot::read_number(c.texts[from], plot::kViewFieldLabels[0], why);
            const double hi = *plot::read_number(c.texts[from + 1], plot::kViewFieldLabels[0], why);
            EXPECT_TRUE(std::isfinite(range.lo) && std::isfinite(range.hi));
            EXPECT_GE(range.hi / 2 - range.lo / 2, plot::narrowest_width(range) / 2) << "not wide enough";
            // No wider than it must be, and over what was typed unless the doubles end.
            EXPECT_LE(range.hi / 2 - range.lo / 2, plot::narrowest_width(range)) << "wider than the narrowest";
            EXPECT_TRUE(range.lo <= lo && hi <= range.hi) << range.lo << " .. " << range.hi;
        }
        plot::View v(d.series(), fixture::measure);
        v.resize({640, 430});
        EXPECT_TRUE(v.set_view(r).view);
        EXPECT_TRUE(same_bits(v.shown(), r)) << "the view is not the fields' numbers";
    }
}

// The view set from the dialog is those doubles to the bit, -0 and all, and the copied
// ranges say so.
TEST(ViewRanges, TheViewSetIsTheTypedDoublesAndItsCopyReadsThem)
{
    const fixture::Data d = fixture::parabola();
    plot::View v(d.series(), fixture::measure);
    v.resize({640, 430});
    const Ranges full = v.shown();
    // The full view's own numbers leave the view as it is.
    EXPECT_FALSE(v.set_view(*plot::read_view(plot::view_texts(full)).ranges).any());
    EXPECT_TRUE(v.full_view());

    const plot::ViewEntry typed = plot::read_view({"1e-1", " 0.35000000000000003", "-3.0000000000000004", "-0"});
    ASSERT_TRUE(typed.ranges.has_value()) << typed.message;
    EXPECT_TRUE(v.set_view(*typed.ranges).view);
    EXPECT_TRUE(same_bits(v.shown(), {{0.1, 0.35000000000000003}, {-3.0000000000000004, -0.0}}));
    EXPECT_EQ(plot::view_ranges_text(v.shown()), "x\t0.1\t0.35000000000000003\ny\t-3.0000000000000004\t-0\n");
    // From 0 to -0 at the top: another view, though the two compare equal.
    EXPECT_TRUE(v.set_view({{0.1, 0.35000000000000003}, {-3.0000000000000004, 0.0}}).view);
    EXPECT_FALSE(std::signbit(v.shown().y.hi));

    EXPECT_EQ(plot::view_ranges_text({{-DBL_MAX, kTiny}, {-2.2250738585072014e-308, 1e22}}),
              "x\t-1.7976931348623157e+308\t5e-324\ny\t-2.2250738585072014e-308\t1e+22\n");
}

TEST(ViewRanges, CtrlLAndTheMenuAskForTheDialogAndTheCopy)
{
    const fixture::Data d = fixture::parabola();
    plot::View v(d.series(), fixture::measure);
    v.resize({640, 430});
    EXPECT_EQ(v.key(plot::Key::l, {.shift = false, .ctrl = true}).command, plot::Command::set_view);
    EXPECT_FALSE(v.key(plot::Key::l, {}).handled) << "a plain L is not the graph's";
    int found = 0;
    for (const plot::MenuItem& item : plot::kMenuItems) {
        if (item.command != plot::Command::set_view && item.command != plot::Command::copy_view) continue;
        ++found;
        const plot::Outcome o = v.menu_chosen(item);
        EXPECT_TRUE(o.handled);
        EXPECT_EQ(o.command, item.command);
        EXPECT_FALSE(o.changed.view);
    }
    EXPECT_EQ(found, 2);
}

}  // namespace
