// SPDX-License-Identifier: MIT
// A long series' layer, and the frame job's rules: one job at a time for the current
// layout, stale ones stopped, the last layer stretched meanwhile, a failure said until the
// view changes, and which curve a copy or a document gets.
#include "plot/layer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

using fixture::Data;
using plot::Point;

Data long_walk(std::size_t n)
{
    std::mt19937_64 random(2);
    std::normal_distribution<double> step;
    Data d;
    double y = 0;
    for (std::size_t i = 0; i < n; ++i) {
        d.x.push_back(i % 2 == 0 && i % 1000 < 500 ? std::uniform_real_distribution<double>(0, 1)(random) : i / double(n));
        d.y.push_back(y += step(random));
    }
    return d;
}

TEST(DrawLayer, TheSameMaskAndMarksOnOneThreadOrEight)
{
    const Data d = long_walk(400'000);
    const plot::SeriesIndex index(d.series());
    ASSERT_TRUE(plot::rasterised(index));
    const std::atomic<bool> stop{false};
    for (const double scale : {1.0, 2.0}) {
        const plot::Scene s = plot::build_scene(d.series(), {640, 480}, fixture::measure);
        const auto one = plot::draw_layer(index, s, scale, 1, stop);
        const auto eight = plot::draw_layer(index, s, scale, 8, stop);
        ASSERT_TRUE(one && eight);
        EXPECT_EQ(one->mask.width(), static_cast<int>(640 * scale));
        EXPECT_EQ(one->mask.height(), static_cast<int>(480 * scale));
        EXPECT_TRUE(fixture::identical(one->mask, eight->mask)) << "at scale " << scale;
        const auto a = one->marks.dots(), b = eight->marks.dots();
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) ASSERT_TRUE(fixture::same(a[k], b[k]));
        // The layer is the curve and the dots: every dot's centre is fully covered.
        for (const Point& dot : a) EXPECT_EQ(one->mask.at(int(dot.x * scale), int(dot.y * scale)), 255);
    }
}

TEST(DrawLayer, NothingWhenStopped)
{
    const Data d = long_walk(100'000);
    const plot::SeriesIndex index(d.series());
    const plot::Scene s = plot::build_scene(d.series(), {640, 480}, fixture::measure);
    const std::atomic<bool> stop{true};
    for (const unsigned threads : {1u, 4u}) EXPECT_FALSE(plot::draw_layer(index, s, 1, threads, stop));
}

// y = -10 x^2 over n samples in order, or shuffled.
Data parabola_of(std::size_t n, bool shuffled)
{
    Data d;
    for (std::size_t i = 0; i < n; ++i) {
        d.x.push_back(static_cast<double>(i) / static_cast<double>(n));
        d.y.push_back(-10 * d.x.back() * d.x.back());
    }
    if (shuffled) {
        std::mt19937_64 random(3);
        for (std::size_t i = n; i > 1; --i) {
            const std::size_t j = std::uniform_int_distribution<std::size_t>(0, i - 1)(random);
            std::swap(d.x[i - 1], d.x[j]);
            std::swap(d.y[i - 1], d.y[j]);
        }
    }
    return d;
}

// A stand-in for draw_layer that draws only once the test lets it (or gives up when told
// to stop), and a wake that the test can wait for, as a back end's main loop would.
class Harness {
public:
    std::optional<plot::Layer> draw(const plot::SeriesIndex& index, const plot::Scene& scene, double scale,
                                    const std::atomic<bool>& stop)
    {
        {
            std::unique_lock hold(lock_);
            ++started_;
            changed_.notify_all();
            while (!(released_ > 0 || stop.load())) changed_.wait_for(hold, std::chrono::milliseconds(1));
            if (stop.load()) return std::nullopt;
            --released_;
        }
        if (failure_) failure_();
        return plot::draw_layer(index, scene, scale, 1, stop);
    }
    void release()
    {
        const std::lock_guard hold(lock_);
        ++released_;
        changed_.notify_all();
    }
    void fail_with(std::function<void()> f) { failure_ = std::move(f); }
    void wake()
    {
        const std::lock_guard hold(lock_);
        ++wakes_;
        changed_.notify_all();
    }
    // Waits for the next wake, as a main loop would, then collects.
    std::optional<plot::Changes> collect(plot::FrameJob& job)
    {
        {
            std::unique_lock hold(lock_);
            EXPECT_TRUE(changed_.wait_for(hold, std::chrono::seconds(30), [&] { return wakes_ > 0; }))
                << "the job never woke the main loop";
            --wakes_;
        }
        return job.collect();
    }
    // Jobs begun so far, once at least `n` have.
    int started(int n)
    {
        std::unique_lock hold(lock_);
        EXPECT_TRUE(changed_.wait_for(hold, std::chrono::seconds(30), [&] { return started_ >= n; }))
            << "no job began";
        return started_;
    }

    std::vector<std::string> reports;

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    int released_ = 0, wakes_ = 0, started_ = 0;
    std::function<void()> failure_;
};

plot::FrameJob job_for(plot::View& view, Harness& h)
{
    return plot::FrameJob(
        view, [&h] { h.wake(); }, [&h](std::string_view line) { h.reports.emplace_back(line); },
        [&h](const plot::SeriesIndex& index, const plot::Scene& scene, double scale, const std::atomic<bool>& stop) {
            return h.draw(index, scene, scale, stop);
        });
}

constexpr plot::Size kArea{640, 430};

TEST(FrameJob, AShortSeriesIsTracedAtOnceWithoutAJob)
{
    const Data d = fixture::parabola();
    plot::View view(d.series(), fixture::measure);
    view.resize(kArea);
    Harness h;
    plot::FrameJob job = job_for(view, h);
    const plot::CurveArt art = job.screen_art(1);
    EXPECT_EQ(art.index, &view.index());
    EXPECT_EQ(art.marks, view.marks());
    EXPECT_EQ(art.mask, nullptr);
    EXPECT_FALSE(job.busy());
    EXPECT_EQ(h.started(0), 0);
}

// One job at a time, for the current layout: a stale one is stopped and drops its layer,
// the current one's layer is shown and its marks handed to the view; a new layout shows
// the last layer moved onto it until its own is drawn.
TEST(FrameJob, OneJobForTheCurrentLayoutAndTheLastLayerStretchedMeanwhile)
{
    const Data d = parabola_of(5'000, false);
    plot::View view(d.series(), fixture::measure);
    ASSERT_TRUE(plot::rasterised(view.index()));
    view.resize(kArea);
    Harness h;
    plot::FrameJob job = job_for(view, h);

    plot::CurveArt art = job.screen_art(1);
    EXPECT_EQ(art.mask, nullptr) << "nothing drawn yet: the frame alone";
    EXPECT_TRUE(art.notice.empty());
    EXPECT_TRUE(job.busy());
    job.screen_art(1);
    EXPECT_EQ(h.started(1), 1) << "a second paint of the same layout starts no second job";

    // The window grows before the layer is drawn: the job is stale, told to stop, and its
    // end brings nothing.
    view.resize({kArea.width + 40, kArea.height});
    job.screen_art(1);
    ASSERT_TRUE(h.collect(job).has_value());
    EXPECT_EQ(job.current(1), nullptr);
    EXPECT_EQ(view.marks(), nullptr);

    // The next paint starts the current layout's job, and its layer is kept.
    job.screen_art(1);
    EXPECT_EQ(h.started(2), 2);
    h.release();
    ASSERT_TRUE(h.collect(job).has_value());
    ASSERT_NE(job.current(1), nullptr);
    EXPECT_EQ(job.current(2), nullptr) << "a layer is of one scale";
    EXPECT_NE(view.marks(), nullptr) << "the pointer reads the new layer's marks";
    art = job.screen_art(1);
    EXPECT_EQ(art.mask, &job.current(1)->mask);
    EXPECT_FALSE(art.placement);
    EXPECT_FALSE(job.busy());
    EXPECT_FALSE(job.collect()) << "a wake with no job ended collects nothing";

    // Zoomed in: the last layer, moved so that each data point lands where the new view
    // puts it, clipped to the plot.
    const plot::Scene before = view.scene();
    view.key(plot::Key::plus, {.shift = false, .ctrl = true});
    art = job.screen_art(1);
    ASSERT_NE(art.mask, nullptr);
    ASSERT_TRUE(art.placement);
    const plot::Scene& now = view.scene();
    EXPECT_EQ(art.placement->clip.x, now.plot.x);
    EXPECT_EQ(art.placement->clip.width, now.plot.width);
    EXPECT_EQ(art.placement->clip.height, now.plot.height);
    for (const std::size_t i : {2'000u, 2'500u, 3'000u}) {
        const double x = d.x[i], y = d.y[i];
        EXPECT_NEAR(art.placement->x_scale * before.x_map.data_to_pixel(x) + art.placement->x_offset,
                    now.x_map.data_to_pixel(x), 1e-6);
        EXPECT_NEAR(art.placement->y_scale * before.y_map.data_to_pixel(y) + art.placement->y_offset,
                    now.y_map.data_to_pixel(y), 1e-6);
    }
    EXPECT_GT(art.placement->x_scale, 1.2);
    EXPECT_TRUE(job.busy());
    h.release();
    ASSERT_TRUE(h.collect(job).has_value());
    EXPECT_NE(job.current(1), nullptr);

    // The screen's scale changes (another monitor): the layer of the old scale is shown in
    // place, at its own scale, until one of the new scale is drawn.
    art = job.screen_art(2);
    ASSERT_NE(art.mask, nullptr);
    EXPECT_EQ(art.mask, &job.current(1)->mask);
    EXPECT_EQ(art.mask_scale, 1);
    ASSERT_TRUE(art.placement);
    EXPECT_NEAR(art.placement->x_scale, 1, 1e-12);
    EXPECT_NEAR(art.placement->x_offset, 0, 1e-9);
    EXPECT_NEAR(art.placement->y_scale, 1, 1e-12);
    EXPECT_NEAR(art.placement->y_offset, 0, 1e-9);
    EXPECT_TRUE(job.busy());
    h.release();
    ASSERT_TRUE(h.collect(job).has_value());
    EXPECT_NE(job.current(2), nullptr);
    EXPECT_TRUE(h.reports.empty());
}

// Any exception from drawing is told the same way, once on stderr and in the plot, and no
// job is started again for that layout; a new view tries again.
TEST(FrameJob, AFailureIsSaidUntilTheViewChanges)
{
    struct Case {
        std::function<void()> fail;
        const char* notice;
        const char* report;
    };
    const Case cases[] = {
        {[] { throw std::bad_alloc(); }, "The data could not be drawn: out of memory",
         "cannot draw the graph's 5000 points: out of memory"},
        {[] { throw std::runtime_error("no luck"); }, "The data could not be drawn: no luck",
         "cannot draw the graph's 5000 points: no luck"},
    };
    const Data d = parabola_of(5'000, false);
    for (const Case& c : cases) {
        plot::View view(d.series(), fixture::measure);
        view.resize(kArea);
        Harness h;
        h.fail_with(c.fail);
        plot::FrameJob job = job_for(view, h);
        job.screen_art(1);
        h.release();
        ASSERT_TRUE(h.collect(job).has_value());
        EXPECT_EQ(h.reports, std::vector<std::string>{c.report});
        const plot::CurveArt art = job.screen_art(1);
        EXPECT_EQ(art.notice, c.notice);
        EXPECT_EQ(art.mask, nullptr);
        EXPECT_FALSE(job.busy()) << "no second try at the same layout";

        h.fail_with({});
        view.resize({kArea.width, kArea.height + 20});
        EXPECT_TRUE(job.screen_art(1).notice.empty()) << "another view may fit where the last did not";
        EXPECT_TRUE(job.busy());
        h.release();
        ASSERT_TRUE(h.collect(job).has_value());
        EXPECT_NE(job.current(1), nullptr);
    }
}

// A copy or a file: a bitmap gets the screen's layer where it is current, or one drawn for
// it; a document gets paths where the series runs mostly in order, the raster otherwise;
// a short series is paths everywhere.
TEST(PictureCurve, WhichCurveEachPictureGets)
{
    using Kind = plot::PictureCurve::Kind;
    enum class Gets { paths, mask };
    struct Case {
        std::size_t samples;
        bool shuffled;
        Kind kind;
        Gets gets;
    };
    const Case cases[] = {
        {100, false, Kind::bitmap, Gets::paths},   {100, true, Kind::document, Gets::paths},
        {5'000, false, Kind::bitmap, Gets::mask},  {5'000, false, Kind::document, Gets::paths},
        {5'000, true, Kind::bitmap, Gets::mask},   {5'000, true, Kind::document, Gets::mask},
        {200, true, Kind::document, Gets::mask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.samples) + (c.shuffled ? " shuffled, " : " in order, ") +
                     (c.kind == Kind::bitmap ? "bitmap" : "document"));
        const Data d = parabola_of(c.samples, c.shuffled);
        plot::View view(d.series(), fixture::measure);
        view.resize(kArea);
        Harness h;
        plot::FrameJob job = job_for(view, h);
        const plot::Document doc = plot::document_of(view.scene(), "y tegen x", fixture::measure);
        ASSERT_GT(doc.drop, 0);
        const plot::PictureCurve before(job, doc, 2, c.kind);
        const plot::CurveArt& art = before.art();
        EXPECT_EQ(art.scale, c.kind == Kind::document ? 1 : 2);
        EXPECT_TRUE(art.notice.empty());
        if (c.gets == Gets::paths) {
            EXPECT_EQ(art.index, &view.index());
            ASSERT_NE(art.marks, nullptr);
            EXPECT_EQ(art.mask, nullptr);
            // The dots where the picture's scene puts the samples, under the title.
            const std::vector<plot::Point> dots = art.marks->dots();
            ASSERT_FALSE(dots.empty());
            EXPECT_TRUE(fixture::same(dots.front(), fixture::place(doc.scene, d.series(), 0)));
            continue;
        }
        // Not drawn on the screen yet: drawn for the picture's layout, at the screen's scale
        // for a bitmap and at five for a document, which prints it at 360 dpi.
        const int scale = c.kind == Kind::document ? 5 : 2;
        ASSERT_NE(art.mask, nullptr);
        EXPECT_EQ(art.index, nullptr);
        EXPECT_EQ(art.mask_scale, scale);
        EXPECT_EQ(art.mask->width(), scale * 640);
        EXPECT_EQ(art.mask->height(), scale * (kArea.height + doc.drop));
        EXPECT_FALSE(art.placement);
        // Drawn on the screen: a document still gets its own, at its own scale; a bitmap the
        // screen's, moved down by whole pixels under the title.
        job.screen_art(2);
        h.release();
        ASSERT_TRUE(h.collect(job).has_value());
        ASSERT_NE(job.current(2), nullptr);
        const plot::PictureCurve after(job, doc, 2, c.kind);
        if (c.kind == Kind::document) {
            EXPECT_NE(after.art().mask, &job.current(2)->mask);
            ASSERT_NE(after.art().mask, nullptr);
            EXPECT_EQ(after.art().mask_scale, 5);
            EXPECT_EQ(after.art().mask->width(), 5 * 640);
            EXPECT_FALSE(after.art().placement);
            continue;
        }
        EXPECT_EQ(after.art().mask, &job.current(2)->mask);
        ASSERT_TRUE(after.art().placement);
        const plot::MaskPlacement& moved = *after.art().placement;
        EXPECT_EQ(moved.x_scale, 1);
        EXPECT_EQ(moved.x_offset, 0);
        EXPECT_EQ(moved.y_scale, 1);
        EXPECT_EQ(moved.y_offset, doc.drop);
        EXPECT_EQ(moved.clip.y, doc.drop);
        EXPECT_EQ(moved.clip.height, kArea.height);
        EXPECT_EQ(moved.clip.width, kArea.width);
        // The screen's mask, moved, is the one drawn for the picture (to a step of coverage,
        // as the curve's coordinates round differently a few pixels down).
        const plot::Coverage& screen = job.current(2)->mask;
        const auto drop = static_cast<int>(2 * doc.drop);
        int inked = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x) {
                const int on_screen = screen.data()[y * screen.stride() + x];
                inked += on_screen > 0;
                ASSERT_LE(std::abs(on_screen - art.mask->data()[(y + drop) * art.mask->stride() + x]), 1) << x << "," << y;
            }
        EXPECT_GT(inked, 1000);
    }
}

// A document's raster is drawn at five device pixels per logical pixel, fewer for an area
// too large for kLargestDocumentRaster, and never fewer than the screen's.
TEST(PictureCurve, ADocumentsRasterIsDrawnForPrint)
{
    struct Case {
        plot::Size area;
        double screen;
        double scale;
    };
    const Case cases[] = {
        {{640, 480}, 1, 5},     {{640, 480}, 2, 5},     {{640, 480}, 1.5, 5}, {{1, 1}, 1, 5}, {{0, 0}, 1, 5},
        {{2560, 1000}, 1, 5},  // 64 million pixels at five: the most there may be
        {{2561, 1000}, 1, 4},   {{3840, 2160}, 1, 2},   {{3840, 2160}, 3, 3},
        {{20000, 20000}, 1, 1}, {{20000, 20000}, 1.5, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plot::document_raster_scale(c.area, c.screen), c.scale)
            << c.area.width << "x" << c.area.height << " at " << c.screen;
}

}  // namespace
