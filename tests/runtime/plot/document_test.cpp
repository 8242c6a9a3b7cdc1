// SPDX-License-Identifier: MIT
// The picture made for a document: the screen's scene under a line with the title, the
// title centred over the plot, cut short or left out where the picture is narrow, and the
// light palette whatever the screen's.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fixture.h"
#include "plot/colours.h"
#include "plot/paint.h"
#include "plot/scene.h"
#include "plot/style.h"

namespace {

using plot::Face;
using plot::Label;
using plot::Rect;
using plot::Scene;
using plot::style::kHeadingGap;
using plot::style::kMargin;

// The title face as a wider fixed-pitch face than the labels' would set it: 9 px a
// character (not a byte) and 16 px a line.
plot::Size measure_title(std::string_view text)
{
    double characters = 0;
    for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return {9 * characters, 16};
}

// "y tegen x": nine characters, 81 px in the title face.
constexpr double kTitleWidth = 81;

Scene screen_scene(plot::Size area, const std::optional<plot::Ranges>& shown = std::nullopt)
{
    return plot::build_scene(fixture::parabola().series(), area, fixture::measure, shown);
}

// The screen's topmost ink: the frame's line, on the pixel its top edge is in, or a label.
double top_ink(const Scene& s)
{
    double top = std::floor(s.frame.y);
    for (const Label& l : s.labels)
        if (l.face == Face::label) top = std::min(top, l.box.y);
    return top;
}

void expect_moved(const Scene& screen, const Scene& doc, double drop)
{
    EXPECT_EQ(doc.area.width, screen.area.width);
    EXPECT_EQ(doc.area.height, screen.area.height + drop);
    EXPECT_EQ(doc.plot.x, screen.plot.x);
    EXPECT_EQ(doc.plot.y, screen.plot.y + drop);
    EXPECT_EQ(doc.plot.width, screen.plot.width);
    EXPECT_EQ(doc.plot.height, screen.plot.height);
    EXPECT_EQ(doc.frame.y, screen.frame.y + drop);
    ASSERT_EQ(doc.grid.size(), screen.grid.size());
    for (std::size_t i = 0; i < doc.grid.size(); ++i) {
        EXPECT_EQ(doc.grid[i].a.x, screen.grid[i].a.x);
        EXPECT_EQ(doc.grid[i].b.y, screen.grid[i].b.y + drop);
    }
    ASSERT_EQ(doc.axis_lines.size(), screen.axis_lines.size());
    for (std::size_t i = 0; i < doc.axis_lines.size(); ++i) EXPECT_EQ(doc.axis_lines[i].a.y, screen.axis_lines[i].a.y + drop);
    for (const double y : {-9.801, -5.0, 0.0})
        EXPECT_NEAR(doc.y_map.data_to_pixel(y), screen.y_map.data_to_pixel(y) + drop, 1e-9);
    EXPECT_EQ(doc.x_map.data_to_pixel(0.5), screen.x_map.data_to_pixel(0.5));
}

// Each size, in the whole view and in one so deep that the y axis writes an offset above
// the plot: a line of the title's height and the heading gap, no more, is added above the
// screen's picture; the title is at the top margin, centred over the plot, and clear of
// every label and of the frame; everything else keeps its place relative to the plot.
TEST(Document, TheTitleHasALineOfItsOwnAboveThePlot)
{
    const plot::Ranges deep{{0.35, 0.35 + 1e-13}, {-1.2250000000000003 - 1e-13, -1.2250000000000003}};
    for (const plot::Size area : {plot::Size{640, 480}, plot::Size{300, 200}, plot::Size{200, 150}, plot::Size{1920, 1080}}) {
        for (const bool zoomed : {false, true}) {
            SCOPED_TRACE(std::to_string(area.width) + "x" + std::to_string(area.height) + (zoomed ? " deep" : " whole"));
            const Scene screen = screen_scene(area, zoomed ? std::optional(deep) : std::nullopt);
            if (zoomed) {
                ASSERT_FALSE(screen.y_text.suffix.empty()) << "the y axis writes its offset above the plot";
            }
            const plot::Document doc = plot::document_of(screen, "y tegen x", measure_title);

            ASSERT_EQ(doc.scene.labels.size(), screen.labels.size() + 1);
            const Label& title = doc.scene.labels.front();
            EXPECT_EQ(title.face, Face::title);
            EXPECT_EQ(title.text, "y tegen x");
            EXPECT_EQ(title.box.width, kTitleWidth);
            EXPECT_EQ(title.box.height, 16);
            EXPECT_EQ(title.box.y, kMargin);
            EXPECT_GE(title.box.x, kMargin);
            EXPECT_LE(title.box.right(), area.width - kMargin);
            EXPECT_EQ(title.box.x + title.box.width / 2, doc.scene.plot.x + doc.scene.plot.width / 2) << "centred over the plot";

            // The least whole number of pixels that puts the heading gap under the title.
            EXPECT_EQ(doc.drop, std::round(doc.drop));
            const double gap = top_ink(doc.scene) - title.box.bottom();
            EXPECT_GE(gap, kHeadingGap);
            EXPECT_LT(gap, kHeadingGap + 1);
            EXPECT_EQ(top_ink(doc.scene), top_ink(screen) + doc.drop);

            expect_moved(screen, doc.scene, doc.drop);
            for (std::size_t i = 0; i < screen.labels.size(); ++i) {
                const Label& was = screen.labels[i];
                const Label& is = doc.scene.labels[i + 1];
                EXPECT_EQ(is.face, Face::label);
                EXPECT_EQ(is.text, was.text);
                EXPECT_EQ(is.box.x, was.box.x);
                EXPECT_EQ(is.box.y, was.box.y + doc.drop);
                EXPECT_TRUE(is.box.y >= title.box.bottom() + kHeadingGap) << is.text;
            }
        }
    }
}

// Narrow pictures: the title at the margins, cut short after whole characters and the
// spaces before the cut, or, where not one character and the ellipsis fit, left out with
// its line. The room between the margins is 28 px less than the picture's width.
TEST(Document, ANarrowPictureCutsTheTitleShortOrLeavesItOut)
{
    struct Case {
        const char* title;
        double room;
        const char* shown;  // nullptr: left out
    };
    const Case cases[] = {
        {"y tegen x", kTitleWidth, "y tegen x"},
        {"y tegen x", kTitleWidth - 1, "y tegen\u2026"},  // seven characters and the ellipsis: 72 px
        {"y tegen x", 27, "y\u2026"},                    // "y " and the ellipsis, less the space
        {"y tegen x", 18, "y\u2026"},
        {"y tegen x", 17, nullptr},
        {"Gr\u00f6\u00dfe gegen Zeit", 40, "Gr\u00f6\u2026"},  // never half a character
        {"", 500, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " in " + std::to_string(c.room) + " px");
        const plot::Size area{c.room + 2 * kMargin, 300};
        const Scene screen = screen_scene(area);
        const plot::Document doc = plot::document_of(screen, c.title, measure_title);
        if (c.shown == nullptr) {
            EXPECT_EQ(doc.drop, 0);
            EXPECT_EQ(doc.scene.labels.size(), screen.labels.size());
            for (const Label& l : doc.scene.labels) EXPECT_EQ(l.face, Face::label);
            expect_moved(screen, doc.scene, 0);
            continue;
        }
        const Label& title = doc.scene.labels.front();
        EXPECT_EQ(title.face, Face::title);
        EXPECT_EQ(title.text, c.shown);
        EXPECT_EQ(title.box.width, measure_title(c.shown).width);
        EXPECT_GE(title.box.x, kMargin);
        EXPECT_LE(title.box.right(), area.width - kMargin);
        EXPECT_GT(doc.drop, 0);
    }
}

// A picture that leaves the window is light whatever the screen shows: document_of takes
// no palette of the screen's, dark or high contrast, and gives the graph's own light one.
TEST(Document, ThePaletteIsTheLightOne)
{
    const plot::Document doc = plot::document_of(screen_scene({640, 480}), "y tegen x", measure_title);
    EXPECT_EQ(doc.colours, plot::light_palette());
    EXPECT_EQ(doc.colours.background, (plot::Rgb{1, 1, 1}));
    EXPECT_EQ(doc.colours.text, (plot::Rgb{0, 0, 0}));
}

}  // namespace
