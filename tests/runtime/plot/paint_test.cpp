// SPDX-License-Identifier: MIT
// The one paint order, recorded off a canvas: what is drawn, in which colour and width,
// where, and in which order; the overlay's geometry and the focus ring's.
#include "plot/paint.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "plot/coverage.h"
#include "plot/marks.h"
#include "plot/style.h"
#include "plot/view.h"

namespace {

using plot::Point;
using plot::Rgb;

// Every call, in order: what it was, its colour and width, and its points.
struct Call {
    // The defaults let the recorder write a call as short as {"end"}. Text, face, rect, mask and
    // placement are not arguments, so a method that needs them builds a named Call and fills them
    // in before storing it.
    Call(std::string w, Rgb c = {}, double wide = 0, std::vector<Point> p = {})
        : what(std::move(w)), colour(c), width(wide), points(std::move(p))
    {
    }
    std::string what;
    Rgb colour;
    double width;
    std::vector<Point> points;
    // Holds a label's text, but also the band's alpha and the dash length, written with
    // std::to_string. A test has to pass its expected number through std::to_string too, which
    // rounds to six decimals.
    std::string text;
    plot::Face face = plot::Face::label;
    plot::Rect rect{};
    // Only the addresses of the mask and its placement are kept, so a test can check that the very
    // object it passed arrived. Both must outlive the recording if they are to be read through it.
    const plot::Coverage* mask = nullptr;
    const plot::MaskPlacement* placement = nullptr;
};

// Stands in for a real canvas: each drawing call becomes one entry in calls, in order, except
// line_to, which lengthens the entry before it. Numbers without a field of their own share one:
// width also holds a disc radius or a mask scale.
class Recording final : public plot::Canvas {
public:
    std::vector<Call> calls;
    // Runs of the same kind shrink to one name, so clear, text, text, text gives just clear, text.
    // That keeps the expected lists independent of how many labels there are; where the number of
    // calls matters, a test looks at calls itself.
    std::vector<std::string> kinds() const
    {
        std::vector<std::string> k;
        for (const Call& c : calls)
            if (k.empty() || k.back() != c.what) k.push_back(c.what);
        return k;
    }
    // A missing kind is reported as a failure without ending the test, and the first call is
    // returned so that the reference still refers to something. This needs at least one recorded
    // call, and the reference holds only until calls grows again.
    const Call& first(const std::string& what) const
    {
        for (const Call& c : calls)
            if (c.what == what) return c;
        ADD_FAILURE() << "no " << what;
        return calls.front();
    }

    void clear(Rgb c) override { calls.push_back({"clear", c}); }
    void lines(std::span<const plot::Segment> s, Rgb c, double w, plot::LineCap cap) override
    {
        // The cap becomes part of the name, which is how the tests tell the grid (butt) from the
        // frame and tick marks (square), both drawn through this one method.
        Call call{cap == plot::LineCap::butt ? "lines butt" : "lines square", c, w};
        // Each segment adds its two ends, a before b, so three segments give six points. The tests
        // therefore expect twice the number of lines, and points[1] is the end of the first line.
        for (const plot::Segment& seg : s) call.points.insert(call.points.end(), {seg.a, seg.b});
        calls.push_back(call);
    }
    void begin_curve(Rgb c, double w) override { calls.push_back({"curve", c, w}); }
    void move_to(Point at) override { calls.push_back({"move", {}, 0, {at}}); }
    // The point joins the last recorded call, so it must come after move_to with nothing recorded
    // in between. A polyline of n points thus ends up as a single "move" entry with n points, its
    // colour and width being in the "curve" entry before it.
    void line_to(Point at) override { calls.back().points.push_back(at); }
    void end_curve() override { calls.push_back({"end"}); }
    void discs(std::span<const Point> centres, double radius, Rgb c) override
    {
        calls.push_back({"discs", c, radius, {centres.begin(), centres.end()}});
    }
    void mask(const plot::Coverage& m, double scale, Rgb c, const plot::MaskPlacement* p) override
    {
        Call call{"mask", c, scale};
        call.mask = &m;
        call.placement = p;
        calls.push_back(call);
    }
    void text(const plot::Label& label, Rgb c) override
    {
        Call call{"text", c};
        call.text = label.text;
        call.face = label.face;
        call.rect = label.box;
        calls.push_back(call);
    }
    void circle(Point centre, double radius, double width, Rgb c) override
    {
        Call call{"circle", c, width, {centre}};
        // The radius is kept as the square around the circle: radius 5 at (20, 30) gives a rect at
        // (15, 25), 10 wide and high. The tests compare rect.width with twice the radius, while
        // width holds the stroke.
        call.rect = {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius};
        calls.push_back(call);
    }
    void band(plot::Rect r, Rgb c, double alpha, double width) override
    {
        Call call{"band", c, width};
        call.rect = r;
        call.text = std::to_string(alpha);
        calls.push_back(call);
    }
    void dashed_rect(plot::Rect r, double width, double dash, Rgb c) override
    {
        Call call{"dashed", c, width};
        call.rect = r;
        call.text = std::to_string(dash);
        calls.push_back(call);
    }
};

// No two of the six colours are alike, so a part painted in another part's colour fails its
// comparison.
const plot::Palette kColours{{1, 1, 1}, {0, 0, 0}, {0.2, 0.2, 0.2}, {0.9, 0.9, 0.9}, {0, 0.36, 0.85}, {1, 0, 0}};

TEST(PaintScene, BackgroundGridFrameCurveDotsThenLabelsInTheirColoursAndWidths)
{
    using namespace plot::style;
    const fixture::Data d = fixture::parabola();
    const plot::SeriesIndex index(d.series());
    const plot::Scene s = plot::build_scene(d.series(), {640, 430}, fixture::measure);
    const plot::Marks marks = plot::mark_all(index, s);
    // With an index and marks but no mask, the curve is traced as a line and the dots are drawn as
    // discs.
    plot::CurveArt art;
    art.index = &index;
    art.marks = &marks;
    Recording r;
    plot::paint_scene(r, s, kColours, art, fixture::measure);

    EXPECT_EQ(r.kinds(), (std::vector<std::string>{"clear", "lines butt", "lines square", "curve", "move", "end",
                                                   "discs", "text"}));
    EXPECT_EQ(r.first("clear").colour, kColours.background);
    const Call& grid = r.first("lines butt");
    EXPECT_EQ(grid.colour, kColours.grid);
    EXPECT_EQ(grid.width, kGridWidth);
    EXPECT_EQ(grid.points.size(), 2 * s.grid.size());
    const Call& frame = r.first("lines square");
    EXPECT_EQ(frame.colour, kColours.axis);
    EXPECT_EQ(frame.points.size(), 2 * s.axis_lines.size());
    EXPECT_EQ(r.first("curve").colour, kColours.curve);
    EXPECT_EQ(r.first("curve").width, kCurveWidth);
    // One polyline through every sample, as traced; a dot on each.
    const auto traced = fixture::trace(index, s);
    ASSERT_EQ(traced.size(), 1u);
    const Call& line = r.first("move");
    ASSERT_EQ(line.points.size(), traced[0].size());
    for (std::size_t i = 0; i < traced[0].size(); ++i) EXPECT_TRUE(fixture::same(line.points[i], traced[0][i]));
    const Call& dots = r.first("discs");
    EXPECT_EQ(dots.colour, kColours.curve);
    EXPECT_EQ(dots.width, kMarkerRadius);
    // The marks hold one dot per occupied pixel, so a hundred discs for a hundred samples also
    // means that no two samples share a pixel at this size.
    EXPECT_EQ(dots.points.size(), 100u);
    std::size_t texts = 0;
    for (const Call& c : r.calls) {
        if (c.what != "text") continue;
        // Stops the test at a surplus text before labels is read past its end; the count after the
        // loop catches a text too few.
        ASSERT_LT(texts, s.labels.size());
        EXPECT_EQ(c.text, s.labels[texts].text);
        EXPECT_EQ(c.rect.x, s.labels[texts].box.x);
        EXPECT_EQ(c.colour, kColours.text);
        ++texts;
    }
    EXPECT_EQ(texts, s.labels.size());
}

// With the grid turned off (G) its lines are not drawn; the frame and tick marks are, the
// same as with it, and so are the labels.
TEST(PaintScene, TheGridOffLeavesTheFrameTicksAndLabels)
{
    const fixture::Data d = fixture::parabola();
    plot::View v(d.series(), fixture::measure);
    v.resize({640, 430});
    // Without index, marks or mask nothing is drawn for the data, so the two recordings can differ
    // only in what G changes.
    const plot::CurveArt art;
    Recording on;
    plot::paint_scene(on, v.scene(), kColours, art, fixture::measure);
    EXPECT_TRUE(v.key(plot::Key::g, {}).changed.view);
    Recording off;
    plot::paint_scene(off, v.scene(), kColours, art, fixture::measure);
    EXPECT_EQ(off.kinds(), (std::vector<std::string>{"clear", "lines square", "text"}));
    EXPECT_EQ(on.kinds(), (std::vector<std::string>{"clear", "lines butt", "lines square", "text"}));
    // Two points a line, so at least six grid lines were there to be turned off.
    EXPECT_GE(on.first("lines butt").points.size(), 2u * 6);
    const Call& frame_on = on.first("lines square");
    const Call& frame_off = off.first("lines square");
    // Four sides and a tick mark at every tick.
    EXPECT_EQ(frame_off.points.size(), 2 * (4 + v.scene().x_ticks.count() + v.scene().y_ticks.count()));
    ASSERT_EQ(frame_off.points.size(), frame_on.points.size());
    for (std::size_t i = 0; i < frame_on.points.size(); ++i)
        EXPECT_TRUE(fixture::same(frame_on.points[i], frame_off.points[i]));
    // The whole grid is one call to lines, and when it is off that call is left out rather than
    // made with no segments.
    EXPECT_EQ(off.calls.size(), on.calls.size() - 1);
    // A document made from the screen's scene leaves it out too; G again brings it back.
    Recording copy;
    // The document has a title among its labels, which adds a text call; comparing kinds rather
    // than calls lets that extra text merge with the others.
    plot::paint_scene(copy, plot::document_of(v.scene(), "t", fixture::measure).scene, kColours, art, fixture::measure);
    EXPECT_EQ(copy.kinds(), off.kinds());
    v.key(plot::Key::g, {});
    Recording again;
    plot::paint_scene(again, v.scene(), kColours, art, fixture::measure);
    EXPECT_EQ(again.kinds(), on.kinds());
}

// A mask replaces both the curve and its dots; a notice comes last, centred on the plot.
TEST(PaintScene, AMaskInPlaceOfTheCurveAndANoticeLast)
{
    const fixture::Data d = fixture::parabola();
    const plot::Scene s = plot::build_scene(d.series(), {640, 430}, fixture::measure);
    // The mask has mask_scale times the pixels of the scene each way: 2 x 640 = 1280 and 2 x 430 =
    // 860.
    const plot::Coverage mask(1280, 860);
    plot::CurveArt art;
    art.mask = &mask;
    art.mask_scale = 2;
    art.placement = plot::MaskPlacement{1.5, -3, 0.5, 7, s.plot};
    art.notice = plot::data_failure("out of memory");
    Recording r;
    plot::paint_scene(r, s, kColours, art, fixture::measure);

    EXPECT_EQ(r.kinds(), (std::vector<std::string>{"clear", "lines butt", "lines square", "mask", "text"}));
    const Call& m = r.first("mask");
    EXPECT_EQ(m.mask, &mask);
    EXPECT_EQ(m.width, 2);
    EXPECT_EQ(m.colour, kColours.curve);
    ASSERT_NE(m.placement, nullptr);
    EXPECT_EQ(m.placement->x_scale, 1.5);
    EXPECT_EQ(m.placement->y_offset, 7);
    // The notice is a text like the labels, so kinds cannot show that it comes last; the last call
    // itself does.
    const Call& notice = r.calls.back();
    EXPECT_EQ(notice.text, "The data could not be drawn: out of memory");
    EXPECT_NEAR(notice.rect.x + notice.rect.width / 2, s.plot.x + s.plot.width / 2, 0.5);
    EXPECT_NEAR(notice.rect.y + notice.rect.height / 2, s.plot.y + s.plot.height / 2, 0.5);
    EXPECT_EQ(plot::graph_failure("a system error"), "The graph could not be drawn: a system error");
}

// The ring around the chosen sample's marker; a zoom drag's rectangle half a pixel inside
// the band the view reports; the focus ring's middle half its width inside its inset.
// A document is painted in the same order, in its light colours, its title among the
// labels in the title face.
TEST(PaintScene, ADocumentInTheLightColoursWithItsTitleInTheTitleFace)
{
    const fixture::Data d = fixture::parabola();
    const plot::Scene screen = plot::build_scene(d.series(), {640, 480}, fixture::measure);
    const plot::Document doc = plot::document_of(screen, "y tegen x", fixture::measure);
    Recording canvas;
    plot::paint_scene(canvas, doc.scene, doc.colours, {}, fixture::measure);
    EXPECT_EQ(canvas.first("clear").colour, plot::style::kBackground);
    std::vector<const Call*> texts;
    for (const Call& c : canvas.calls)
        if (c.what == "text") texts.push_back(&c);
    ASSERT_EQ(texts.size(), doc.scene.labels.size());
    EXPECT_EQ(texts.front()->text, "y tegen x");
    EXPECT_EQ(texts.front()->face, plot::Face::title);
    EXPECT_EQ(texts.front()->rect.y, plot::style::kMargin);
    for (const Call* t : texts) {
        EXPECT_EQ(t->colour, plot::style::kText);
        // Compares addresses, not contents, so only the title's own entry is exempt from the label
        // face.
        if (t != texts.front()) {
            EXPECT_EQ(t->face, plot::Face::label) << t->text;
        }
    }
}

TEST(PaintOverlay, AnArrowAndAHintWhileNoPointIsInView)
{
    using namespace plot::style;
    const fixture::Data d = fixture::parabola();
    plot::View v(d.series(), fixture::measure);
    v.resize({640, 430});
    // Enough steps upwards to leave every sample outside the view; the assertion after it makes
    // sure of that before away() is dereferenced.
    for (int k = 0; k < 15; ++k) v.key(plot::Key::up, {.shift = true, .ctrl = false});
    ASSERT_TRUE(v.away());
    Recording r;
    plot::paint_overlay(r, v, kColours);
    EXPECT_EQ(r.kinds(), (std::vector<std::string>{"lines square", "text"}));
    const Call& arrow = r.first("lines square");
    EXPECT_EQ(arrow.colour, kColours.curve);
    EXPECT_EQ(arrow.width, kAwayWidth);
    const auto lines = plot::away_arrow(*v.away(), v.scene().plot);
    ASSERT_EQ(arrow.points.size(), 2 * lines.size());
    EXPECT_TRUE(fixture::same(arrow.points[1], lines[0].b));
    // Pixel rows count downwards, so an arrow towards data below ends near the plot's bottom, at
    // the larger y.
    EXPECT_EQ(lines[0].b.y, v.scene().plot.bottom() - kAwayInset) << "the data lies below";
    const Call& hint = r.first("text");
    EXPECT_EQ(hint.text, v.away_hint()->text);
    EXPECT_EQ(hint.colour, kColours.text);
}

TEST(PaintOverlay, RingBandAndFocusWhereTheViewSays)
{
    using namespace plot::style;
    const fixture::Data d = fixture::parabola();
    plot::View v(d.series(), fixture::measure);
    v.resize({640, 430});
    Recording none;
    plot::paint_overlay(none, v, kColours);
    EXPECT_TRUE(none.calls.empty()) << "nothing chosen, no drag: no overlay";

    // Home chooses a sample, which gives the ring; the right-button press and move then give the
    // band, so that one painting shows both and their order.
    v.key(plot::Key::home, {});
    const plot::Rect& p = v.scene().plot;
    const Point from{p.x + 100, p.y + 50}, to{p.x + 300, p.y + 150};
    v.pointer_pressed(plot::Button::right, from, {});
    v.pointer_moved(to);
    ASSERT_TRUE(v.rubber_band());
    Recording r;
    plot::paint_overlay(r, v, kColours);
    EXPECT_EQ(r.kinds(), (std::vector<std::string>{"circle", "band"}));
    const Call& ring = r.first("circle");
    EXPECT_TRUE(fixture::same(ring.points[0], *v.ring()));
    EXPECT_EQ(ring.rect.width, 2 * kHighlightRadius);
    EXPECT_EQ(ring.width, kHighlightWidth);
    EXPECT_EQ(ring.colour, kColours.curve);
    const Call& band = r.first("band");
    const plot::Rect b = *v.rubber_band();
    // Half a pixel in on all four sides: a band from x = 150 and 200 wide is drawn from 150.5 and
    // 199 wide, ending at 349.5 instead of 350.
    EXPECT_EQ(band.rect.x, b.x + 0.5);
    EXPECT_EQ(band.rect.y, b.y + 0.5);
    EXPECT_EQ(band.rect.width, b.width - 1);
    EXPECT_EQ(band.rect.height, b.height - 1);
    EXPECT_EQ(band.text, std::to_string(kBandFillAlpha));
    EXPECT_EQ(band.width, kBandWidth);

    // The marked sample's ring: wider, in the frame's colour, under the one being read.
    v.pointer_released(plot::Button::right, from);
    v.key(plot::Key::escape, {});
    v.key(plot::Key::m, {});
    // Moves the reading on from the sample M marked, so that the two rings stand in different
    // places and can be told apart.
    v.key(plot::Key::right, {});
    Recording marked;
    plot::paint_overlay(marked, v, kColours);
    // Exactly two circles, the mark's first: what is painted later lies on top, so the ring being
    // read covers the mark's where they overlap.
    ASSERT_EQ(marked.calls.size(), 2u);
    const Call& mark = marked.calls[0];
    ASSERT_TRUE(v.mark_ring());
    EXPECT_TRUE(fixture::same(mark.points[0], *v.mark_ring()));
    EXPECT_EQ(mark.rect.width, 2 * kMarkRingRadius);
    EXPECT_EQ(mark.width, kMarkRingWidth);
    EXPECT_EQ(mark.colour, kColours.axis);
    EXPECT_TRUE(fixture::same(marked.calls[1].points[0], *v.ring()));
    EXPECT_FALSE(fixture::same(*v.ring(), *v.mark_ring()));

    Recording f;
    plot::paint_focus(f, {640, 430}, kColours);
    ASSERT_EQ(f.calls.size(), 1u);
    EXPECT_EQ(f.calls[0].rect.x, 1.5);
    EXPECT_EQ(f.calls[0].rect.y, 1.5);
    // The inset of 1.5 comes off both sides: 640 - 3 = 637, and 430 - 3 = 427 for the height.
    EXPECT_EQ(f.calls[0].rect.width, 637);
    EXPECT_EQ(f.calls[0].rect.height, 427);
    EXPECT_EQ(f.calls[0].colour, kColours.focus);
    EXPECT_EQ(f.calls[0].text, std::to_string(kFocusDash));
}

}  // namespace
