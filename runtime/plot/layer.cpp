// SPDX-License-Identifier: MIT
// The layer of a long series and the frame job; see layer.h.
#include "layer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "style.h"
#include "text.h"

namespace plot {
namespace {

// Fewer samples than this are not worth a thread of their own.
constexpr std::size_t kSamplesPerThread = 1 << 11;
constexpr unsigned kMostThreads = 16;

// Why drawing failed, in the words the plot and the report use.
std::string why_failed(const std::exception& e)
{
    return dynamic_cast<const std::bad_alloc*>(&e) != nullptr ? tr_mark("out of memory") : e.what();
}

}  // namespace

unsigned layer_threads(std::size_t samples)
{
    const unsigned machine = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t wanted = std::max<std::size_t>(1, samples / kSamplesPerThread);
    return static_cast<unsigned>(std::min<std::size_t>({machine, wanted, kMostThreads}));
}

std::optional<Layer> draw_layer(const SeriesIndex& index, const Scene& scene, double scale, unsigned threads,
                                const std::atomic<bool>& stop)
{
    const int width = device_pixels(scene.area.width, scale);
    const int height = device_pixels(scene.area.height, scale);
    const std::size_t mask_bytes = static_cast<std::size_t>(std::max(1, width)) * static_cast<std::size_t>(std::max(1, height));
    const auto parts = static_cast<unsigned>(
        std::clamp<std::size_t>(std::min<std::size_t>(threads, kLayerMemory / mask_bytes), 1, kMostThreads));

    Layer layer{Coverage(width, height), Marks(index, scene)};
    std::vector<Coverage> masks;
    masks.reserve(parts - 1);
    for (unsigned p = 1; p < parts; ++p) masks.emplace_back(width, height);

    std::exception_ptr failure;
    std::mutex failure_lock;
    std::atomic<bool> cut_short{false};
    const std::size_t n = index.size();
    const auto part = [&](unsigned p) {
        try {
            const std::size_t from = n * p / parts, to = n * (p + 1) / parts;
            Coverage& mask = p == 0 ? layer.mask : masks[p - 1];
            CoverageSink sink(mask, scale, style::kCurveWidth);
            // The first part's first segment starts at sample 0; the others' at their first.
            if (!trace_curve(index, scene, scale, Reduction::per_column, from, to, sink, &stop) ||
                !layer.marks.add(from, to, &stop))
                cut_short = true;
        } catch (...) {
            const std::lock_guard hold(failure_lock);
            failure = std::current_exception();
            cut_short = true;
        }
    };
    std::vector<std::thread> workers;
    for (unsigned p = 1; p < parts; ++p) {
        try {
            workers.emplace_back(part, p);
        } catch (const std::system_error&) {
            // No more threads to be had: this one does the rest.
            for (unsigned q = p; q < parts; ++q) part(q);
            break;
        }
    }
    part(0);
    for (std::thread& w : workers) w.join();
    if (failure) std::rethrow_exception(failure);
    if (cut_short || stop.load()) return std::nullopt;
    for (const Coverage& m : masks) layer.mask.merge(m);
    masks.clear();
    const double radius = style::kMarkerRadius * scale;
    for (const Point& dot : layer.marks.dots()) {
        if (stop.load(std::memory_order_relaxed)) return std::nullopt;
        layer.mask.disc({dot.x * scale, dot.y * scale}, radius);
    }
    return layer;
}

std::optional<Layer> draw_layer_threaded(const SeriesIndex& index, const Scene& scene, double scale,
                                         const std::atomic<bool>& stop)
{
    return draw_layer(index, scene, scale, layer_threads(index.size()), stop);
}

// A layer being drawn on a worker thread. The worker touches nothing of the toolkit's nor
// of the job's but this; when done it sets `done` and wakes the toolkit's thread, which
// joins it in collect().
struct FrameJob::Job {
    std::uint64_t generation = 0;
    double scale = 1;
    Scene scene;  // the layout it draws, copied: the view may lay out anew meanwhile
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::optional<Layer> layer;  // nothing when stopped or failed
    std::string failure;         // why it failed, when it did
    std::thread worker;
};

FrameJob::FrameJob(View& view, Wake wake, Report report, DrawLayer draw)
    : view_(view), wake_(std::move(wake)), report_(std::move(report)), draw_(std::move(draw))
{
}

FrameJob::~FrameJob()
{
    stop();
}

void FrameJob::stop()
{
    if (!job_) return;
    job_->stop = true;
    if (job_->worker.joinable()) job_->worker.join();
    job_.reset();
}

const Layer* FrameJob::current(double scale) const
{
    if (!layer_ || layer_generation_ != view_.generation() || layer_scale_ != scale) return nullptr;
    return &*layer_;
}

CurveArt FrameJob::screen_art(double scale)
{
    CurveArt art;
    art.scale = scale;
    const SeriesIndex& index = view_.index();
    if (!rasterised(index)) {
        art.index = &index;
        art.marks = view_.marks();
        return art;
    }
    if (!failure_.empty() && failed_generation_ == view_.generation()) {
        art.notice = data_failure(failure_);
        return art;
    }
    if (const Layer* layer = current(scale)) {
        art.mask = &layer->mask;
        art.mask_scale = scale;
        return art;
    }
    start(scale);
    if (!failure_.empty() && failed_generation_ == view_.generation()) {
        art.notice = data_failure(failure_);
        return art;
    }
    // The last layer, moved and stretched onto this layout while its own is drawn.
    const Scene& scene = view_.scene();
    const auto x = restretch(layer_x_, scene.x_map);
    const auto y = restretch(layer_y_, scene.y_map);
    if (layer_ && x && y) {
        art.mask = &layer_->mask;
        art.mask_scale = layer_scale_;
        art.placement = MaskPlacement{x->first, x->second, y->first, y->second, scene.plot};
    }
    return art;
}

void FrameJob::start(double scale)
{
    if (job_) {
        // One at a time: a stale one is told to stop, and its end starts the next.
        if (job_->generation != view_.generation() || job_->scale != scale) job_->stop = true;
        return;
    }
    auto job = std::make_unique<Job>();
    job->generation = view_.generation();
    job->scale = scale;
    job->scene = view_.scene();
    Job* j = job.get();
    const SeriesIndex* index = &view_.index();
    try {
        job->worker = std::thread([this, index, j] {
            try {
                j->layer = draw_(*index, j->scene, j->scale, j->stop);
            } catch (const std::exception& e) {
                j->failure = why_failed(e);
            }
            j->done = true;
            wake_();
        });
    } catch (const std::system_error& e) {
        report_(std::string("cannot draw the graph: ") + e.what());
        failure_ = tr_mark("no thread to draw it on");
        failed_generation_ = view_.generation();
        return;
    }
    job_ = std::move(job);
}

std::optional<Changes> FrameJob::collect()
{
    if (!job_ || !job_->done) return std::nullopt;  // a stopped job's wake, or an early one
    const std::unique_ptr<Job> done = std::move(job_);
    done->worker.join();
    Changes changes;
    if (!done->failure.empty()) {
        report_("cannot draw the graph's " + std::to_string(view_.index().size()) + " points: " + done->failure);
        failure_ = done->failure;
        failed_generation_ = done->generation;
    } else if (done->layer && done->generation == view_.generation()) {
        layer_generation_ = done->generation;
        layer_scale_ = done->scale;
        layer_x_ = done->scene.x_map;
        layer_y_ = done->scene.y_map;
        changes = view_.take_marks(done->generation, std::move(done->layer->marks));
        layer_ = std::move(done->layer);
    }
    return changes;
}

double document_raster_scale(Size area, double screen_scale)
{
    const double pixels = std::max(1.0, area.width * area.height);
    double scale = kDocumentRasterScale;
    while (scale > 1 && scale * scale * pixels > kLargestDocumentRaster) --scale;
    return std::max(scale, std::ceil(screen_scale));
}

PictureCurve::PictureCurve(const FrameJob& job, const Document& picture, double scale, Kind kind)
{
    const View& view = job.view();
    const SeriesIndex& index = view.index();
    const Scene& scene = picture.scene;
    // A document has no device pixels: its curve is reduced as at scale 1.
    art_.scale = kind == Kind::document ? 1 : scale;
    if (!rasterised(index) || (kind == Kind::document && index.mostly_ordered())) {
        marks_.emplace(mark_all(index, scene));
        art_.index = &index;
        art_.marks = &*marks_;
        return;
    }
    if (kind == Kind::document) scale = document_raster_scale(scene.area, scale);
    art_.mask_scale = scale;
    if (const Layer* layer = job.current(scale)) {
        art_.mask = &layer->mask;
        // The screen's layer covers the screen's area, which the picture has below its title.
        if (picture.drop != 0) {
            const Rect below{0, picture.drop, scene.area.width, scene.area.height - picture.drop};
            art_.placement = MaskPlacement{1, 0, 1, picture.drop, below};
        }
        return;
    }
    // Not drawn yet: drawn now, while the user waits for the picture.
    const std::atomic<bool> never{false};
    try {
        drawn_ = draw_layer_threaded(index, scene, scale, never);
    } catch (const std::exception& e) {
        art_.notice = data_failure(why_failed(e));
        return;
    }
    if (drawn_) art_.mask = &drawn_->mask;
}

}  // namespace plot
