// SPDX-License-Identifier: MIT
// The frame job: how a long series' curve and markers get drawn without holding up the
// toolkit, and what every picture of the graph draws its curve from meanwhile.
//
// A short series is traced as paths by the canvas, at once. A long one (rasterised()) is
// rasterised by the core on worker threads into a Layer: one job at a time, for the
// current layout and scale; a job for a stale layout is told to stop, and its end starts
// the next. Until the current layout's layer is there, the screen shows the last layer
// moved and stretched onto the new view. A layer that could not be drawn is said so in the
// plot, until the view changes. A copy or a saved file gets the screen's layer when it is
// current, or one drawn there and then; a document (SVG, PDF) of a series mostly in order
// gets its reduced curve as paths instead, which stay sharp at any zoom.
//
// A back end lends the job only a way back onto its own thread (`wake`, which calls
// collect() there: g_idle_add, PostMessage) and a way to write a line (`report`).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "coverage.h"
#include "marks.h"
#include "paint.h"
#include "scene.h"
#include "series_index.h"
#include "view.h"

namespace plot {

// Above this many samples a frame's curve and markers are rasterised by the core, on
// worker threads, rather than stroked by the canvas' drawing library; the program's own
// 100 samples are drawn as paths. The bounds are low because a library's stroke of one
// path costs it more than linear time in the crossings of its segments: cairo takes a
// second for 10^4 samples in no order, and 0.1 s for 10^3, where the core's rasteriser
// takes a few milliseconds.
inline constexpr std::size_t kLargestVectorSeries = 1'000;
inline constexpr std::size_t kLargestVectorSeriesInNoOrder = 100;

inline bool rasterised(const SeriesIndex& index)
{
    return index.size() > kLargestVectorSeries ||
           (index.size() > kLargestVectorSeriesInNoOrder && !index.mostly_ordered());
}

// A frame's curve and markers, drawn away from the toolkit's thread.
struct Layer {
    Coverage mask;  // the curve and its dots, the scene's whole area at `scale`
    Marks marks;    // what the pointer reads
};

// Draws the curve and markers of `scene` at `scale` device pixels per logical pixel, the
// samples split among up to `threads` threads, each with a mask of its own (as many as fit
// in kLayerMemory). Nothing when `stop` was set on the way: the frame is no longer wanted.
// Throws std::bad_alloc when memory for it ran out.
std::optional<Layer> draw_layer(const SeriesIndex& index, const Scene& scene, double scale, unsigned threads,
                                const std::atomic<bool>& stop);

inline constexpr std::size_t kLayerMemory = std::size_t{64} << 20;

// Threads worth using for a frame of `samples` samples on this machine.
unsigned layer_threads(std::size_t samples);

// What a layer is drawn with: draw_layer itself, or a stand-in in tests.
using DrawLayer = std::function<std::optional<Layer>(const SeriesIndex& index, const Scene& scene, double scale,
                                                     const std::atomic<bool>& stop)>;

// draw_layer on as many threads as layer_threads() says.
std::optional<Layer> draw_layer_threaded(const SeriesIndex& index, const Scene& scene, double scale,
                                         const std::atomic<bool>& stop);

// One graph's frame job. Lives on the toolkit's thread, beside the view it draws for.
class FrameJob {
public:
    // Called on a worker's thread as its job ends; it must see to it that collect() is
    // called on the toolkit's thread soon after.
    using Wake = std::function<void()>;
    // Writes one line for the user, as the back end's report() does.
    using Report = std::function<void(std::string_view)>;

    // `view` must outlive the job.
    FrameJob(View& view, Wake wake, Report report, DrawLayer draw = draw_layer_threaded);
    // Stops the job, as stop() does.
    ~FrameJob();
    FrameJob(const FrameJob&) = delete;
    FrameJob& operator=(const FrameJob&) = delete;

    const View& view() const { return view_; }

    // What the screen's picture of the current layout at `scale` draws its curve from.
    // For a long series whose layer is not drawn yet, starts a job for it (or tells a stale
    // one to stop); meanwhile the last layer, stretched, or the frame alone.
    CurveArt screen_art(double scale);

    // A job has ended: takes its layer if it was drawn for the current layout, and hands
    // its marks to the view. Nothing when no job had ended; else what that changed of the
    // view, and the screen's picture must be made again (its curve is there now, or it
    // failed, or another job is to start).
    std::optional<Changes> collect();

    // The layer of the current layout at `scale`, when it is drawn.
    const Layer* current(double scale) const;
    // Whether a job is drawing now.
    bool busy() const { return job_ != nullptr; }

    // The job stops and its thread is joined; wake() is not called any more.
    void stop();

private:
    struct Job;
    void start(double scale);

    View& view_;
    Wake wake_;
    Report report_;
    DrawLayer draw_;
    std::unique_ptr<Job> job_;

    std::optional<Layer> layer_;  // the last one drawn for a current layout
    std::uint64_t layer_generation_ = 0;
    double layer_scale_ = 0;
    Mapping layer_x_{}, layer_y_{};  // the maps it was drawn with
    // Why the layer of layout `failed_generation_` could not be drawn.
    std::string failure_;
    std::uint64_t failed_generation_ = 0;
};

// A vector document's raster of its curve (a long series in no order, in an SVG or PDF)
// is drawn for paper, at this many device pixels per logical pixel: a PDF places a logical
// pixel at a point, 1/72 in, so 5 gives 360 dpi, above the 300 a print wants (an SVG read
// at 96 pixels an inch gets 480). Fewer, down to the screen's, for an area so large that
// its raster would pass kLargestDocumentRaster pixels.
inline constexpr int kDocumentRasterScale = 5;
inline constexpr double kLargestDocumentRaster = 64e6;

// The device pixels per logical pixel of a document's raster of `area`, where the screen
// has `screen_scale`: a whole number.
double document_raster_scale(Size area, double screen_scale);

// The curve of a picture made away from the screen, a copy or a saved file, for the layout
// of `picture`, with what was drawn for it. A bitmap of a long series gets the screen's
// layer where it is current (moved down with the scene), or one drawn now while the user
// waits; a vector document gets its own, at document_raster_scale, unless the series runs
// mostly in order: then its curve is paths, reduced per column as on the screen. `picture`
// must outlive the curve.
class PictureCurve {
public:
    enum class Kind { bitmap, document };
    PictureCurve(const FrameJob& job, const Document& picture, double scale, Kind kind);
    PictureCurve(const PictureCurve&) = delete;
    PictureCurve& operator=(const PictureCurve&) = delete;

    const CurveArt& art() const { return art_; }

private:
    std::optional<Marks> marks_;
    std::optional<Layer> drawn_;
    CurveArt art_;
};

}  // namespace plot
