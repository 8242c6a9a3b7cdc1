// SPDX-License-Identifier: MIT
// The SVG writer: what the painters draw, in the palette's colours, as well-formed text.
#include "plot/svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <regex>
#include <vector>
#include <string>
#include <utility>

#include "fixture.h"
#include "plot/marks.h"
#include "plot/style.h"
#include "plot/view.h"

namespace {

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

const plot::Palette kColours{{1, 1, 1}, {0, 0, 0}, {0.2, 0.2, 0.2}, {0.9, 0.9, 0.9}, {0, 0.36, 0.85}, {0, 0, 1}};

TEST(Svg, TheParabolaAsOneCurveWithADotPerSampleAndEveryLabel)
{
    const fixture::Data d = fixture::parabola();
    const plot::Scene s = plot::build_scene(d.series(), {640, 430}, fixture::measure);
    const std::string svg = plot::svg_document(plot::SeriesIndex(d.series()), s, kColours);

    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("width=\"640\" height=\"430\""), std::string::npos);
    EXPECT_EQ(count(svg, "<polyline"), 1u);
    EXPECT_EQ(count(svg, "<circle"), 100u);
    EXPECT_NE(svg.find("stroke=\"#005cd9\""), std::string::npos);  // the curve's colour
    EXPECT_NE(svg.find("fill=\"#ffffff\""), std::string::npos);    // the background
    for (const plot::Label& label : s.labels) EXPECT_NE(svg.find(">" + label.text + "</text>"), std::string::npos);
    EXPECT_EQ(count(svg, "<text"), s.labels.size());
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_EQ(svg.find("inf"), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

// A lone sample between gaps in the data is a dot and no line, as on the screen.
TEST(Svg, ALoneSampleIsADotWithoutACurve)
{
    fixture::Data d{{0, 1, 2}, {NAN, 5, NAN}};
    const plot::Scene s = plot::build_scene(d.series(), {300, 200}, fixture::measure);
    const std::string svg = plot::svg_document(plot::SeriesIndex(d.series()), s, kColours);
    EXPECT_EQ(count(svg, "<polyline"), 0u);
    EXPECT_EQ(count(svg, "<circle"), 1u);
}

// A long series makes a document of the screen's size: the curve reduced per column, a
// dot per occupied pixel.
TEST(Svg, AMillionSamplesMakeADocumentOfTheScreensSize)
{
    fixture::Data d;
    for (int i = 0; i < 1'000'000; ++i) {
        d.x.push_back(i / 1e6);
        d.y.push_back(std::sin(d.x.back() * 40));
    }
    const plot::Scene s = plot::build_scene(d.series(), {640, 430}, fixture::measure);
    const std::string svg = plot::svg_document(plot::SeriesIndex(d.series()), s, kColours);
    EXPECT_EQ(count(svg, "<polyline"), 1u);
    EXPECT_LT(count(svg, "<circle"), 10'000u);  // one per pixel that the curve crosses
    EXPECT_LT(svg.size(), std::size_t{2} << 20);
}

TEST(Svg, TextIsEscapedAndNumbersAreNeverNanNorNegativeZero)
{
    plot::Scene s{};
    s.area = {100, 50};
    s.labels.push_back({"a<b & \"c\">", {-0.001, NAN, 10, 12}});
    const std::string svg = plot::svg_document(plot::SeriesIndex(plot::Series{}), s, kColours);
    EXPECT_NE(svg.find(">a&lt;b &amp; &quot;c&quot;&gt;</text>"), std::string::npos);
    EXPECT_NE(svg.find("<text x=\"0\" y=\"0\""), std::string::npos);
    EXPECT_EQ(svg.find("nan"), std::string::npos);
}

}  // namespace

namespace {

TEST(Svg, Base64AsRfc4648WritesIt)
{
    for (const auto& [bytes, text] : std::initializer_list<std::pair<std::string, std::string>>{
             {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
             {"foobar", "Zm9vYmFy"}, {std::string("\0\xff\x10", 3), "AP8Q"}})
        EXPECT_EQ(plot::base64(bytes), text) << bytes;
}

TEST(Svg, ACurveGivenAsAPictureIsEmbeddedInPlaceOfItsLinesAndDots)
{
    const fixture::Data d = fixture::parabola();
    const plot::Scene s = plot::build_scene(d.series(), {640, 430}, fixture::measure);
    const plot::Coverage mask(640, 430);
    plot::CurveArt art;
    art.mask = &mask;
    const auto encode = [&](const plot::Coverage& m, plot::Rgb c) -> std::optional<std::string> {
        EXPECT_EQ(&m, &mask);
        EXPECT_EQ(c, kColours.curve);
        return "foobar";
    };
    const std::string svg = plot::svg_document(s, kColours, art, fixture::measure, encode).value();

    EXPECT_NE(svg.find("<image x=\"0\" y=\"0\" width=\"640\" height=\"430\" preserveAspectRatio=\"none\" "
                       "xlink:href=\"data:image/png;base64,Zm9vYmFy\"/>"),
              std::string::npos);
    EXPECT_NE(svg.find("xmlns:xlink=\"http://www.w3.org/1999/xlink\""), std::string::npos);
    EXPECT_EQ(count(svg, "<polyline"), 0u);
    EXPECT_EQ(count(svg, "<circle"), 0u);
    EXPECT_EQ(count(svg, "<text"), s.labels.size());  // the frame and labels stay text
}

// A document's SVG: the title alone in a group of the bold title face over the labels'
// groups, and the screen's mask, whose area is the screen's, moved down under it rather
// than stretched over the taller page.
TEST(Svg, ADocumentsTitleIsBoldTextAndTheScreensMaskIsMovedUnderIt)
{
    const fixture::Data d = fixture::parabola();
    const plot::Scene screen = plot::build_scene(d.series(), {640, 430}, fixture::measure);
    const plot::Document doc = plot::document_of(screen, "y tegen x", fixture::measure);
    const plot::Coverage mask(640, 430);
    plot::CurveArt art;
    art.mask = &mask;
    const plot::MaskPlacement under{1, 0, 1, doc.drop, {0, doc.drop, 640, 430}};
    art.placement = under;
    const std::string svg =
        plot::svg_document(doc.scene, doc.colours, art, fixture::measure, [](const plot::Coverage&, plot::Rgb) {
            return std::optional<std::string>("foobar");
        }).value();
    const std::string drop = std::to_string(static_cast<int>(doc.drop));
    EXPECT_NE(svg.find("width=\"640\" height=\"" + std::to_string(430 + static_cast<int>(doc.drop)) + "\""),
              std::string::npos);
    EXPECT_NE(svg.find("<image x=\"0\" y=\"0\" width=\"640\" height=\"430\" transform=\"matrix(1 0 0 1 0 " + drop +
                       ")\" preserveAspectRatio=\"none\""),
              std::string::npos)
        << svg.substr(0, 1500);
    const std::string title = " font-size=\"16\" font-weight=\"bold\" fill=\"#000000\">\n<text x=\"";
    ASSERT_EQ(count(svg, title), 1u);
    const std::size_t at = svg.find(title);
    const std::size_t end = svg.find("</g>", at);
    EXPECT_EQ(count(svg.substr(at, end - at), "<text"), 1u) << "the title's group holds the title alone";
    EXPECT_NE(svg.substr(at, end - at).find(">y tegen x</text>"), std::string::npos);
    EXPECT_EQ(count(svg, "font-weight"), 1u) << "the labels are not bold";
    EXPECT_EQ(count(svg, "<text"), doc.scene.labels.size());
}

// The numbers of every match of `pattern`'s first group in `svg`, split at commas, spaces
// and path letters.
std::vector<double> numbers_of(const std::string& svg, const std::string& pattern)
{
    std::vector<double> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it) {
        const std::string group = (*it)[1];
        const std::regex number(R"(-?[0-9]+(\.[0-9]+)?(e-?[0-9]+)?)");
        for (auto n = std::sregex_iterator(group.begin(), group.end(), number); n != std::sregex_iterator(); ++n)
            out.push_back(fixture::read_back((*n)[0]));
    }
    return out;
}

// Every coordinate in the document is the scene's, to the hundredth of a pixel it is
// written to: the grid and the axes, the curve, the dots, and each label's baseline, four
// fifths of its line down from the top of its box.
TEST(Svg, CoordinatesAndTextPositionsAreTheScenes)
{
    const fixture::Data d = fixture::parabola();
    const plot::SeriesIndex index(d.series());
    for (const std::optional<plot::Ranges> shown :
         {std::optional<plot::Ranges>{}, std::optional<plot::Ranges>{{{0.105, 0.777}, {-6.05, -0.25}}}}) {
        const plot::Scene s = plot::build_scene(d.series(), {641, 479}, fixture::measure, shown);
        const std::string svg = plot::svg_document(index, s, kColours);
        const auto expect_all = [](const std::vector<double>& got, const std::vector<double>& want, const char* what) {
            ASSERT_EQ(got.size(), want.size()) << what;
            for (std::size_t k = 0; k < want.size(); ++k)
                ASSERT_NEAR(got[k], want[k], 0.005 + 1e-9) << what << ", number " << k;
        };
        std::vector<double> lines;
        for (const auto* list : {&s.grid, &s.axis_lines})
            for (const plot::Segment& seg : *list) lines.insert(lines.end(), {seg.a.x, seg.a.y, seg.b.x, seg.b.y});
        expect_all(numbers_of(svg, R"re(<path [^>]* d="([^"]*)")re"), lines, "grid and axes");
        std::vector<double> curve;
        for (const auto& line : fixture::trace(index, s, plot::Reduction::per_column))
            for (const plot::Point& p : line) curve.insert(curve.end(), {p.x, p.y});
        expect_all(numbers_of(svg, R"re(<polyline [^>]* points="([^"]*)")re"), curve, "the curve");
        std::vector<double> dots;
        for (const plot::Point& p : plot::mark_all(index, s).dots()) dots.insert(dots.end(), {p.x, p.y});
        std::vector<double> centres = numbers_of(svg, R"re(<circle( cx="[^"]*" cy="[^"]*"))re");
        expect_all(centres, dots, "the dots");
        std::vector<double> text;
        for (const plot::Label& l : s.labels) text.insert(text.end(), {l.box.x, l.box.y + 0.8 * l.box.height});
        expect_all(numbers_of(svg, R"re(<text( x="[^"]*" y="[^"]*"))re"), text, "the labels");
    }
}

// Sample 35 (x = 0.35000000000000003) zoomed by Ctrl+plus as far as zooming goes: the grid
// line labelled "0.0" beside "+0.35" stands at 0.35, one ulp left of the sample, which at
// this depth is several pixels; the sample's marker is not on it.
TEST(Svg, AtTheDeepestViewTheGridLineOfALabelStandsAtItsDecimalNotOnTheSampleAnUlpAway)
{
    const fixture::Data d = fixture::parabola();
    plot::View view(d.series(), fixture::measure);
    view.resize({640, 430});
    view.key(plot::Key::home, {});
    for (int k = 0; k < 35; ++k) view.key(plot::Key::right, {});
    int presses = 0;
    while (view.key(plot::Key::plus, plot::kCtrlKey).changed.view && presses < 1000) ++presses;
    const plot::Scene s = view.scene();
    ASSERT_EQ(d.x[35], std::nextafter(0.35, 1.0));
    ASSERT_LE(s.x_map.data_hi - s.x_map.data_lo, 2 * plot::narrowest_width({d.x[35], d.x[35]}));

    EXPECT_EQ(s.x_text.suffix, "\u00d71e-15 +0.35");
    const auto zero = std::find(s.x_text.labels.begin(), s.x_text.labels.end(), "0.0");
    ASSERT_NE(zero, s.x_text.labels.end());
    const auto k = static_cast<std::size_t>(zero - s.x_text.labels.begin());
    EXPECT_EQ(s.x_ticks.value(s.x_ticks.first + static_cast<std::int64_t>(k)), 0.35);

    const plot::SeriesIndex index(d.series());
    const std::string svg = plot::svg_document(index, s, kColours);
    // The grid's vertical lines come first, one per x tick, as M x y L x y.
    const std::vector<double> grid = numbers_of(svg, R"re(<path [^>]* d="([^"]*)")re");
    ASSERT_GT(grid.size(), 4 * k + 2);
    const double line = grid[4 * k];
    EXPECT_EQ(grid[4 * k + 2], line);
    EXPECT_EQ(line, std::floor(s.x_map.data_to_pixel(0.35)) + 0.5);
    const std::vector<double> dots = numbers_of(svg, R"re(<circle( cx="[^"]*"))re");
    ASSERT_EQ(dots.size(), 1u) << "only sample 35 is in the view";
    EXPECT_NEAR(dots[0], s.x_map.data_to_pixel(d.x[35]), 0.005 + 1e-9);
    // One ulp of 0.35 across the view's pixels: the gap between the line and the marker.
    const double ulp = (d.x[35] - 0.35) / (s.x_map.data_hi - s.x_map.data_lo) * s.plot.width;
    EXPECT_GT(ulp, 5);
    EXPECT_NEAR(dots[0] - line, ulp, 1);
    EXPECT_GT(dots[0] - line, 4) << "the grid line of 0.35 is on the marker of 0.35000000000000003";
}

}  // namespace
