// SPDX-License-Identifier: MIT
// The graph's interaction: view, chosen sample, drags; see view.h.
#include "view.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "layer.h"
#include "readout.h"
#include "style.h"
#include "view_ranges.h"

namespace plot {
namespace {

// Share of the view that Shift+arrow pans, and that a sample followed by the keyboard is
// kept inside the edge it came in at.
constexpr double kPanFraction = 0.1;
constexpr double kFollowMargin = 0.05;
// Wheel steps beyond this in one event zoom no further than the clamps allow anyway; the
// bound keeps the factor finite and non-zero.
constexpr double kMostSteps = 200;
// Views kept for Back; the oldest go first beyond this.
constexpr std::size_t kMostViews = 1000;

// A range as a view may show it: finite, ordered, no narrower than its values allow.
Range sane(Range r, Range fallback)
{
    if (std::isnan(r.lo) || std::isnan(r.hi)) return fallback;
    r.lo = std::clamp(r.lo, -DBL_MAX, DBL_MAX);
    r.hi = std::clamp(r.hi, -DBL_MAX, DBL_MAX);
    if (r.hi < r.lo) std::swap(r.lo, r.hi);
    return at_least_narrowest(r);
}

// `r` moved by `d`, stopping at the ends of the finite doubles so that its width holds.
Range shifted(Range r, double d)
{
    if (d > 0) d = std::min(d, DBL_MAX - r.hi);
    if (d < 0) d = std::max(d, -DBL_MAX - r.lo);
    if (!std::isfinite(d) || d == 0) return r;
    return {r.lo + d, r.hi + d};
}

// `r` zoomed by `factor` about `anchor`, which keeps its place; zooming in stops at the
// narrowest width the view allows.
Range zoomed(Range r, double anchor, double factor)
{
    anchor = std::clamp(anchor, r.lo, r.hi);
    double scale = 1 / factor;
    const double half = r.hi / 2 - r.lo / 2;
    const double narrowest_half = narrowest_width(r) / 2;
    if (factor > 1 && half * scale < narrowest_half) {
        scale = narrowest_half / half;
        if (scale >= 1) return r;
    }
    // In halves, so that zooming out towards +-DBL_MAX overflows to infinity at worst,
    // which sane() turns into the end of the doubles.
    return {(anchor / 2 - (anchor / 2 - r.lo / 2) * scale) * 2, (anchor / 2 + (r.hi / 2 - anchor / 2) * scale) * 2};
}

// The view along one axis moved just enough to hold `v` a share `margin` of it inside its edges.
Range following(Range r, double v, double margin_share = kFollowMargin)
{
    if (v >= r.lo && v <= r.hi) return r;
    const double margin = (r.hi / 2 - r.lo / 2) * 2 * margin_share;
    return v < r.lo ? shifted(r, (v / 2 - r.lo / 2) * 2 - margin) : shifted(r, (v / 2 - r.hi / 2) * 2 + margin);
}

Rect rect_between(Point a, Point b, const Rect& clip_to)
{
    const double left = std::clamp(std::min(a.x, b.x), clip_to.x, clip_to.right());
    const double right = std::clamp(std::max(a.x, b.x), clip_to.x, clip_to.right());
    const double top = std::clamp(std::min(a.y, b.y), clip_to.y, clip_to.bottom());
    const double bottom = std::clamp(std::max(a.y, b.y), clip_to.y, clip_to.bottom());
    return {left, top, right - left, bottom - top};
}

}  // namespace

View::View(const Series& series, MeasureText measure)
    : series_(series), index_(series_), measure_(std::move(measure))
{
}

Changes View::lay_out()
{
    // The old frame's marks go first: a long series' marks and the new frame need not fit in
    // memory side by side.
    marks_.reset();
    scene_ = build_scene(index_.data_ranges(), area_, measure_, shown_);
    scene_.grid_shown = grid_;
    ++generation_;
    away_ = data_away(index_, scene_);
    if (!rasterised(index_)) marks_.emplace(mark_all(index_, scene_));
    // The sample under a still pointer may be another one now.
    Changes c{.readout = false, .overlay = true, .view = true};
    if (pointer_ && !chosen_by_keyboard_) c |= pick(*pointer_);
    return c;
}

std::string menu_text(const MenuItem& item, char mark)
{
    return access_marked(tr(item.label), mark);
}

std::string menu_shortcut(const MenuItem& item)
{
    return item.has_shortcut() ? tr(item.shortcut) : std::string();
}

char access_key(std::string_view label)
{
    for (std::size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '_') continue;
        if (label[i + 1] != '_') return label[i + 1];
        ++i;
    }
    return 0;
}

// Inside the frame, where the data and its margin are.
bool View::in_plot(Point at) const
{
    const Rect& f = scene_.frame;
    return at.x >= f.x && at.x <= f.right() && at.y >= f.y && at.y <= f.bottom();
}

// The wheel takes the whole graph but its blank border: the plot's edges move when the tick
// labels change width, and a pointer resting near one must go on zooming.
bool View::under_wheel(Point at) const
{
    const double m = style::kMargin;
    return at.x >= m && at.x <= area_.width - m && at.y >= m && at.y <= area_.height - m;
}

void View::set_drag_threshold(double across, double down)
{
    // A system that says 0 (or a back end that scaled 1 device pixel down) would make every
    // press a drag at its first move event, which is what the threshold is there to stop.
    if (std::isfinite(across)) drag_threshold_.width = std::max(1.0, across);
    if (std::isfinite(down)) drag_threshold_.height = std::max(1.0, down);
}

Changes View::resize(Size area)
{
    if (laid_out() && area.width == area_.width && area.height == area_.height) return {};
    area_ = area;
    return lay_out();
}

Changes View::remeasure()
{
    if (!laid_out()) return {};
    return lay_out();
}

Changes View::show(Ranges ranges)
{
    const Ranges now = shown();
    ranges = {sane(ranges.x, now.x), sane(ranges.y, now.y)};
    if (ranges == now) return {};
    shown_ = ranges;
    return lay_out();
}

Changes View::reset()
{
    if (!shown_) return {};
    shown_.reset();
    Changes c = lay_out();
    record();
    return c;
}

// A finished gesture or key has left the view as it is now: kept as the newest view, in
// place of any ahead of the one it was made from. A drag's views are not, until it ends.
void View::record()
{
    if (drag_ != Drag::none || shown_ == history_[history_at_]) return;
    history_.resize(history_at_ + 1);
    history_.push_back(shown_);
    ++history_at_;
    if (history_.size() > kMostViews) {
        history_.erase(history_.begin());
        --history_at_;
    }
}

Changes View::go_to(std::size_t entry)
{
    history_at_ = entry;
    if (shown_ == history_[entry]) return {};
    shown_ = history_[entry];
    return lay_out();
}

Changes View::back()
{
    if (drag_ != Drag::none) return {};
    record();
    return history_at_ > 0 ? go_to(history_at_ - 1) : Changes{};
}

Changes View::forward()
{
    if (drag_ != Drag::none) return {};
    record();
    return history_at_ + 1 < history_.size() ? go_to(history_at_ + 1) : Changes{};
}

// M marks the sample read, or clears the mark when that is the marked one; Shift+M clears it.
Changes View::mark(bool clear)
{
    const Changes changed{.readout = true, .overlay = true, .view = false};
    if (clear || (chosen_ && chosen_ == mark_)) {
        if (!mark_) return {};
        mark_.reset();
        return changed;
    }
    if (!chosen_) return {};
    mark_ = chosen_;
    return changed;
}

// The grid's lines stay laid out: the picture is drawn again, the layout and the frame's
// layer are kept.
Changes View::toggle_grid()
{
    grid_ = !grid_;
    scene_.grid_shown = grid_;
    return {.readout = false, .overlay = false, .view = true};
}

std::optional<Point> View::place_in_view(std::size_t sample) const
{
    if (!laid_out()) return std::nullopt;
    const double x = series_.x[sample], y = series_.y[sample];
    const Ranges r = shown();
    if (!(x >= r.x.lo && x <= r.x.hi && y >= r.y.lo && y <= r.y.hi)) return std::nullopt;
    return Point{scene_.x_map.data_to_pixel(x), scene_.y_map.data_to_pixel(y)};
}

std::optional<Point> View::mark_ring() const
{
    return mark_ ? place_in_view(*mark_) : std::nullopt;
}

MenuState View::menu_state(const MenuItem& item) const
{
    MenuState state;
    if (item.mods.alt && item.key == Key::left) state.enabled = can_go_back();
    if (item.mods.alt && item.key == Key::right) state.enabled = can_go_forward();
    if (item.key == Key::g) state.checked = grid_;
    if (item.key == Key::m)
        state.enabled = item.mods.shift ? mark_.has_value() : chosen_.has_value() && chosen_ != mark_;
    return state;
}

// Unlike show(), to which 0 and -0 are the same view, the view becomes the very doubles typed.
Changes View::set_view(Ranges ranges)
{
    const Ranges now = shown();
    ranges = {sane(ranges.x, now.x), sane(ranges.y, now.y)};
    const auto same = [](double a, double b) { return a == b && std::signbit(a) == std::signbit(b); };
    if (same(ranges.x.lo, now.x.lo) && same(ranges.x.hi, now.x.hi) && same(ranges.y.lo, now.y.lo) &&
        same(ranges.y.hi, now.y.hi))
        return {};
    shown_ = ranges;
    Changes c = lay_out();
    record();
    return c;
}

Changes View::choose(std::optional<std::size_t> sample, bool by_keyboard)
{
    chosen_by_keyboard_ = sample && by_keyboard;
    if (sample == chosen_) return {};
    chosen_ = sample;
    return {.readout = true, .overlay = true, .view = false};
}

Changes View::take_marks(std::uint64_t generation, Marks marks)
{
    if (generation != generation_) return {};
    marks_.emplace(std::move(marks));
    if (pointer_ && !chosen_by_keyboard_ && drag_ == Drag::none) return pick(*pointer_);
    return {};
}

Changes View::pick(Point at)
{
    if (!laid_out() || !marks_) return {};
    if (const auto m = marks_->nearest(at)) return choose(*m, false);
    if (!chosen_by_keyboard_) return choose(std::nullopt, false);
    return {};
}

Changes View::pointer_moved(Point at)
{
    // A pointer that comes back in where it went out (a menu or dialog closing over a
    // pointer at rest) has not moved: it does not take over from the keyboard.
    const bool moved = !left_at_ || left_at_->x != at.x || left_at_->y != at.y;
    left_at_.reset();
    // The first place heard of is where the pointer rests as the window opens.
    if (!resting_) resting_ = at;
    else if (resting_->x != at.x || resting_->y != at.y) user_moved_ = true;
    pointer_ = at;
    if (!laid_out()) return {};
    Changes c;
    if (drag_ != Drag::none) {
        drag_to_ = at;
        // As the systems judge a drag: by how far the pointer went along either axis.
        if (std::abs(at.x - drag_from_.x) >= drag_threshold_.width ||
            std::abs(at.y - drag_from_.y) >= drag_threshold_.height)
            drag_moved_ = true;
        if (drag_ == Drag::pan && drag_moved_) {
            // Relative to where the drag began, so that many small moves add no error.
            const Rect& p = scene_.plot;
            const double fx = -(at.x - drag_from_.x) / p.width;
            const double fy = (at.y - drag_from_.y) / p.height;
            const Range x = shifted(drag_start_.x, (drag_start_.x.hi / 2 - drag_start_.x.lo / 2) * 2 * fx);
            const Range y = shifted(drag_start_.y, (drag_start_.y.hi / 2 - drag_start_.y.lo / 2) * 2 * fy);
            c |= show({x, y});
            keep_at(drag_held_.x, drag_held_.y, at, false, c);
        } else if (drag_moved_) {
            c.overlay = true;
        }
    }
    if (moved || !chosen_by_keyboard_) c |= pick(at);
    return c;
}

Changes View::pointer_left()
{
    if (pointer_) left_at_ = pointer_;
    pointer_.reset();
    if (drag_ != Drag::none || chosen_by_keyboard_) return {};
    return choose(std::nullopt, false);
}

Outcome View::pointer_pressed(Button button, Point at, Modifiers mods)
{
    Outcome o{.changed = flush_wheel(), .handled = true};
    pointer_ = at;
    user_moved_ = true;
    if (!laid_out()) return o;
    // A left press starts a pan or, with Shift, a zoom rectangle, in the plot only; a right
    // press may become a rectangle or, released where it was, the menu.
    if (button == Button::left && !in_plot(at)) return o;
    drag_ = (button == Button::left && !mods.shift) ? Drag::pan : Drag::band;
    drag_button_ = button;
    drag_from_ = drag_to_ = at;
    drag_moved_ = false;
    drag_start_ = shown();
    drag_start_shown_ = shown_;
    drag_held_ = {scene_.x_map.pixel_to_data(at.x), scene_.y_map.pixel_to_data(at.y)};
    return o;
}

Outcome View::pointer_released(Button button, Point at)
{
    Outcome o{.changed = {}, .handled = true};
    if (drag_ == Drag::none || button != drag_button_) return o;
    const Drag was = drag_;
    drag_ = Drag::none;
    drag_to_ = at;
    if (was == Drag::band && drag_moved_) {
        o.changed.overlay = true;
        const Rect r = rect_between(drag_from_, drag_to_, scene_.plot);
        // An axis the rectangle hardly spans keeps its range: a flat rectangle zooms x alone.
        Ranges to = shown();
        if (r.width >= drag_threshold_.width) to.x = {scene_.x_map.pixel_to_data(r.x), scene_.x_map.pixel_to_data(r.right())};
        if (r.height >= drag_threshold_.height)
            to.y = {scene_.y_map.pixel_to_data(r.bottom()), scene_.y_map.pixel_to_data(r.y)};
        o.changed |= show(to);
    } else if (!drag_moved_ && button == Button::right) {
        o.command = Command::open_menu;
        o.at = at;
    }
    record();
    return o;
}

Changes View::double_clicked(Button button, Point at)
{
    pointer_ = at;
    if (button != Button::left) return {};
    const bool had_band = drag_ == Drag::band && drag_moved_;
    drag_ = Drag::none;
    Changes c = reset();
    c.overlay = c.overlay || had_band;
    return c;
}

Changes View::wheel(double steps, Point at, Modifiers mods)
{
    const Changes c = wheel_now(steps, at, mods);
    record();
    return c;
}

Changes View::scroll_sideways(double steps, Point at)
{
    const Changes c = sideways_now(steps, at);
    record();
    return c;
}

Changes View::wheel_now(double steps, Point at, Modifiers mods)
{
    pointer_ = at;
    if (!laid_out() || !under_wheel(at) || !std::isfinite(steps) || steps == 0) return {};
    const double factor = std::pow(kZoomPerStep, std::clamp(steps, -kMostSteps, kMostSteps));
    // Shift zooms x alone and Ctrl y alone, about the data under the pointer, or at the
    // plot's edge nearest to it.
    const Rect& p = scene_.plot;
    // A zoom that starts on a sample's marker is about the sample itself, which stays where
    // it is: the pointer's few pixels off it would grow with every notch until the sample
    // had left the view. The notches that follow, with the pointer still and the view as
    // the last left it, go on about that sample, though new labels may have moved the
    // plot's edge, and the sample with it, away from under the pointer.
    const bool going_on = wheel_about_ && wheel_generation_ == generation_ && wheel_about_at_.x == at.x &&
                          wheel_about_at_.y == at.y;
    if (!going_on) {
        wheel_about_ = on_marker(at);
        wheel_about_at_ = at;
    }
    if (wheel_about_) {
        const std::size_t on = *wheel_about_;
        Changes c = zoom_about(series_.x[on], series_.y[on], factor, !mods.ctrl, !mods.shift, true);
        c |= keep_in_view(on);
        wheel_generation_ = generation_;
        return c;
    }
    const Point to{std::clamp(at.x, p.x, p.right()), std::clamp(at.y, p.y, p.bottom())};
    return zoom_about(scene_.x_map.pixel_to_data(to.x), scene_.y_map.pixel_to_data(to.y), factor, !mods.ctrl,
                      !mods.shift, true);
}

std::optional<std::size_t> View::on_marker(Point at) const
{
    if (!marks_) return std::nullopt;
    const auto m = marks_->nearest(at);
    if (!m) return std::nullopt;
    const double dx = scene_.x_map.data_to_pixel(series_.x[*m]) - at.x;
    const double dy = scene_.y_map.data_to_pixel(series_.y[*m]) - at.y;
    // Within the ring the view draws round a sample read.
    if (!(std::hypot(dx, dy) <= style::kHighlightRadius)) return std::nullopt;
    return m;
}

Changes View::keep_in_view(std::size_t sample)
{
    // Rounding may still leave the sample a hair outside after a zoom about it: a pixel in.
    const double x = series_.x[sample], y = series_.y[sample];
    const Ranges now = shown();
    if (x >= now.x.lo && x <= now.x.hi && y >= now.y.lo && y <= now.y.hi) return {};
    return show({following(now.x, x, 1 / std::max(1.0, scene_.plot.width)),
                 following(now.y, y, 1 / std::max(1.0, scene_.plot.height))});
}

Changes View::sideways_now(double steps, Point at)
{
    pointer_ = at;
    if (!laid_out() || !under_wheel(at) || !std::isfinite(steps) || steps == 0) return {};
    return pan(std::clamp(steps, -kMostSteps, kMostSteps) * kPanFraction, 0);
}

Changes View::queue_sideways(double steps, Point at)
{
    sideways_steps_ += steps;
    sideways_at_ = at;
    return {};
}

Changes View::queue_wheel(double steps, Point at, Modifiers mods)
{
    Changes c;
    if (wheel_queued() && (mods.shift != wheel_mods_.shift || mods.ctrl != wheel_mods_.ctrl)) c = flush_wheel();
    wheel_steps_ += steps;
    wheel_at_ = at;
    wheel_mods_ = mods;
    return c;
}

Changes View::flush_wheel()
{
    const double steps = wheel_steps_, sideways = sideways_steps_;
    wheel_steps_ = sideways_steps_ = 0;
    // The burst is one view to go back from, however many notches it held.
    Changes c = steps != 0 ? wheel_now(steps, wheel_at_, wheel_mods_) : Changes{};
    if (sideways != 0) c |= sideways_now(sideways, sideways_at_);
    record();
    return c;
}

Changes View::zoom_about(double x, double y, double factor, bool zoom_x, bool zoom_y, bool inside)
{
    const Point at{scene_.x_map.data_to_pixel(x), scene_.y_map.data_to_pixel(y)};
    const Ranges was = shown();
    Ranges r = was;
    if (zoom_x) r.x = zoomed(r.x, x, factor);
    if (zoom_y) r.y = zoomed(r.y, y, factor);
    Changes c = show(r);
    // An axis that is not zoomed, or is at its narrowest already, keeps its range to the
    // bit, even where the other axis' new labels move the plot's edges: at the narrowest a
    // unit in the last place is several pixels, and holding (x, y) to a fraction of a
    // pixel would move the view by that much at every press.
    keep_at(x, y, at, inside, c, !(r.x == was.x), !(r.y == was.y));
    return c;
}

void View::keep_at(double x, double y, Point at, bool inside, Changes& c, bool along_x, bool along_y)
{
    // New tick labels may be wider or narrower and move the plot's edges: shift the view
    // until (x, y) is back at `at` on screen, as the user expects of a zoom about a point
    // or of data held by a drag. With `inside`, (x, y) stays in view: where the plot's
    // edge has moved past `at`, it goes to the edge instead. Only the axes named move.
    for (int pass = 0; pass < 3 && c.view; ++pass) {
        const Rect& p = scene_.plot;
        const Point to = inside ? Point{std::clamp(at.x, p.x, p.right()), std::clamp(at.y, p.y, p.bottom())} : at;
        const double dx = along_x ? scene_.x_map.data_to_pixel(x) - to.x : 0;
        const double dy = along_y ? scene_.y_map.data_to_pixel(y) - to.y : 0;
        if (!(std::abs(dx) >= 1e-3 || std::abs(dy) >= 1e-3)) break;
        const Ranges now = shown();
        c |= show({shifted(now.x, (now.x.hi / 2 - now.x.lo / 2) * 2 * (dx / p.width)),
                   shifted(now.y, (now.y.hi / 2 - now.y.lo / 2) * 2 * (-dy / p.height))});
    }
}

Changes View::pan(double x_fraction, double y_fraction)
{
    const Ranges r = shown();
    return show({shifted(r.x, (r.x.hi / 2 - r.x.lo / 2) * 2 * x_fraction),
                 shifted(r.y, (r.y.hi / 2 - r.y.lo / 2) * 2 * y_fraction)});
}

Changes View::follow(std::size_t sample)
{
    const Ranges r = shown();
    return show({following(r.x, series_.x[sample]), following(r.y, series_.y[sample])});
}

Changes View::step(Key key)
{
    const std::size_t n = series_.size();
    const auto first_from = [&](std::size_t i) -> std::optional<std::size_t> {
        for (; i < n; ++i)
            if (series_.plottable(i)) return i;
        return std::nullopt;
    };
    const auto last_from = [&](std::size_t i) -> std::optional<std::size_t> {
        for (std::size_t j = i + 1; j-- > 0;)
            if (series_.plottable(j)) return j;
        return std::nullopt;
    };
    if (n == 0) return {};
    const bool backwards = key == Key::left || key == Key::down || key == Key::page_down || key == Key::end;
    std::optional<std::size_t> to;
    if (!chosen_ || key == Key::home || key == Key::end) {
        // With nothing chosen yet every move starts at an end.
        to = backwards ? last_from(n - 1) : first_from(0);
    } else {
        const int count = (key == Key::page_up || key == Key::page_down) ? 10 : 1;
        to = chosen_;
        for (int k = 0; k < count; ++k) {
            const auto next = backwards ? (*to == 0 ? std::nullopt : last_from(*to - 1)) : first_from(*to + 1);
            if (!next) break;
            to = next;
        }
    }
    if (!to) return {};
    Changes c = choose(*to, true);
    c |= follow(*to);
    return c;
}

Outcome View::key(Key key, Modifiers mods)
{
    const Changes wheeled = flush_wheel();
    user_moved_ = true;
    Outcome o = key_now(key, mods);
    o.changed |= wheeled;
    record();
    return o;
}

Outcome View::menu_chosen(const MenuItem& item)
{
    if (!item.has_shortcut()) return {.changed = flush_wheel(), .handled = true, .command = item.command};
    return key(item.key, item.mods);
}

Changes View::cancel_drag()
{
    const Drag was = drag_;
    drag_ = Drag::none;
    Changes c;
    if (was == Drag::band && drag_moved_) c.overlay = true;
    if (was == Drag::pan && shown_ != drag_start_shown_) {
        shown_ = drag_start_shown_;
        c |= lay_out();
    }
    return c;
}

Outcome View::key_now(Key key, Modifiers mods)
{
    Outcome o{.changed = {}, .handled = true};
    const auto menu_at = [&] {
        o.command = Command::open_menu;
        const auto r = ring();
        o.at = r ? *r : Point{scene_.plot.x + scene_.plot.width / 2, scene_.plot.y + scene_.plot.height / 2};
    };
    if (!laid_out() && !(mods.ctrl && (key == Key::c || key == Key::s))) {
        o.handled = false;
        return o;
    }
    if (mods.alt) {
        // Alt+Left and Alt+Right walk the views, as a browser's pages; the other Alt keys are
        // the dialog's access keys and the system's.
        if (mods.ctrl || mods.shift || (key != Key::left && key != Key::right)) {
            o.handled = false;
            return o;
        }
        o.changed = key == Key::left ? back() : forward();
        return o;
    }
    if (mods.ctrl) {
        switch (key) {
        case Key::zero: o.changed = reset(); return o;
        case Key::plus:
        case Key::minus: {
            const Ranges r = shown();
            double x = r.x.lo / 2 + r.x.hi / 2, y = r.y.lo / 2 + r.y.hi / 2;
            // The sample zoomed about is kept, not the one chosen after the zoom: the new
            // layout may move the plot's edge from under the pointer, which then reads none.
            const std::optional<std::size_t> about = ring() ? chosen_ : std::nullopt;
            if (about) {
                x = series_.x[*about];
                y = series_.y[*about];
            }
            o.changed = zoom_about(x, y, key == Key::plus ? kZoomPerStep : 1 / kZoomPerStep, true, true, true);
            if (about) o.changed |= keep_in_view(*about);
            return o;
        }
        case Key::c: o.command = mods.shift ? Command::copy_image : Command::copy_data; return o;
        case Key::s: o.command = Command::save; return o;
        case Key::l: o.command = Command::set_view; return o;
        default: o.handled = false; return o;
        }
    }
    switch (key) {
    case Key::escape:
        if (drag_ == Drag::none) o.handled = false;
        else o.changed = cancel_drag();
        return o;
    case Key::menu: menu_at(); return o;
    case Key::f10:
        if (mods.shift) menu_at();
        else o.handled = false;
        return o;
    case Key::left:
    case Key::right:
    case Key::up:
    case Key::down:
        if (mods.shift) {
            const double sign = (key == Key::left || key == Key::down) ? -1 : 1;
            const bool along_x = key == Key::left || key == Key::right;
            o.changed = pan(along_x ? sign * kPanFraction : 0, along_x ? 0 : sign * kPanFraction);
            return o;
        }
        o.changed = step(key);
        return o;
    case Key::page_up:
    case Key::page_down:
    case Key::home:
    case Key::end: o.changed = step(key); return o;
    case Key::m: o.changed = mark(mods.shift); return o;
    case Key::g:
        if (mods.shift) o.handled = false;
        else o.changed = toggle_grid();
        return o;
    default: o.handled = false; return o;
    }
}

std::optional<Point> View::ring() const
{
    if (!chosen_ || !laid_out()) return std::nullopt;
    const double x = series_.x[*chosen_], y = series_.y[*chosen_];
    const Ranges r = shown();
    if (!(x >= r.x.lo && x <= r.x.hi && y >= r.y.lo && y <= r.y.hi)) return std::nullopt;
    return Point{scene_.x_map.data_to_pixel(x), scene_.y_map.data_to_pixel(y)};
}

std::optional<Rect> View::rubber_band() const
{
    if (drag_ != Drag::band || !drag_moved_) return std::nullopt;
    return rect_between(drag_from_, drag_to_, scene_.plot);
}

std::optional<Label> View::away_hint() const
{
    if (!away_) return std::nullopt;
    return plot_notice(scene_, away_text(), measure_);
}

std::string View::readout() const
{
    if (mark_) return measure_text(series_, *mark_, chosen_);
    if (chosen_) return readout_text(series_, *chosen_);
    // The count goes first: the line is cut at its end when the window is narrow.
    if (index_.plottable() < index_.size())
        return fill(tr("Points: {counts}."), {{"counts", not_shown(index_)}}) + " " + tr(kViewHint);
    return tr(kViewHint);
}

std::string View::take_announcement()
{
    if (!chosen_) return {};
    std::string text = mark_ ? measure_text(series_, *mark_, chosen_) : readout_text(series_, *chosen_);
    if (text == announced_) return {};
    announced_ = text;
    // Under a pointer at rest since the window opened: shown, and left as though said.
    if (!user_moved_) return {};
    return text;
}

std::string View::done_announcement(Command command, std::string_view file_name)
{
    // The readout said next is news again: this came between.
    announced_.clear();
    switch (command) {
    case Command::copy_data: return tr("Data copied");
    case Command::copy_image: return tr("Image copied");
    case Command::save: return fill(tr("Saved {file}"), {{"file", file_name}});
    default: return {};
    }
}

std::string View::description() const
{
    std::string text = describe(index_);
    if (full_view() || !laid_out()) return text;
    const Ranges r = shown();
    // The view's ends as a person reads them off the axes, not to the last bit.
    const double x_width = r.x.hi / 2 - r.x.lo / 2, y_width = r.y.hi / 2 - r.y.lo / 2;
    return text + fill(tr("; showing x from {x_lo} to {x_hi} and y from {y_lo} to {y_hi}"),
                       {{"x_lo", view_end_text(r.x.lo, x_width * 2)},
                        {"x_hi", view_end_text(r.x.hi, x_width * 2)},
                        {"y_lo", view_end_text(r.y.lo, y_width * 2)},
                        {"y_hi", view_end_text(r.y.hi, y_width * 2)}});
}

}  // namespace plot
