// SPDX-License-Identifier: MIT
// The graph as the user works it: what part of the data is shown, which sample is being
// read and how it was chosen, and the drag in progress. A back end translates its
// toolkit's events into the calls below and repaints what each answer says changed; every
// rule about what an event means is here, once, for both back ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "away.h"
#include "geometry.h"
#include "marks.h"
#include "scene.h"
#include "series.h"
#include "series_index.h"
#include "text.h"

namespace plot {

// What the readout says while no sample is chosen; it points to the menu, which holds
// everything else the graph can do. When some samples are not drawn, it says how many
// first ("Points: 97 of 100 shown, 3 not finite. Point at ...").
inline constexpr const char* kViewHint =
    tr_mark("Point at the curve or use the arrow keys; right-click for the menu.");

// One notch of the wheel (or one Ctrl+plus) zooms by this factor, as in other desktop programs.
inline constexpr double kZoomPerStep = 1.25;
// A press is a click, not a drag, until the pointer has moved this many pixels from it
// along x or along y, unless the back end gives the system's own (View::set_drag_threshold).
inline constexpr double kDragThreshold = 3;

enum class Button { left, right };

// Keys in the core's own names; a back end maps its key codes (and the keypad's) to these.
// Escape is the graph's only while a drag is in progress, which it cancels; otherwise it
// goes on to the dialog, which it closes.
enum class Key {
    left, right, up, down, page_up, page_down, home, end, plus, minus, zero, c, s, f10, menu, escape, l, m, g
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;  // only Alt+Left and Alt+Right are the graph's; other Alt keys go on
};

// What a back end must do for the user, beyond repainting.
// set_view: the Set view dialog (view_ranges.h), whose OK gives View::set_view its ranges;
// copy_view: view_ranges_text(shown()) on the clipboard as text.
enum class Command { none, copy_data, copy_image, save, reset_view, open_menu, set_view, copy_view };

// The context menu, in order, as desktop menus are: an access key in every label, the
// shortcut beside it, separators between groups. Choosing an entry is pressing its
// shortcut (View::menu_chosen), so the two never differ; an entry without a shortcut asks
// for its command alone. Labels and shortcuts are English, translated as they are shown
// (menu_text, menu_shortcut).
struct MenuItem {
    Command command;         // what the shortcut asks of the back end; none: the view's own
    const char* label;       // '_' before the access key; "__" is an underscore
    const char* shortcut;    // as shown in English, "Ctrl+Shift+C"; null for none
    Key key;                 // the shortcut, when there is one
    Modifiers mods;
    bool separated;          // a separator goes above the entry

    bool has_shortcut() const { return shortcut != nullptr; }
};
inline constexpr Modifiers kCtrlKey{.shift = false, .ctrl = true};
inline constexpr Modifiers kAltKey{.shift = false, .ctrl = false, .alt = true};
inline constexpr MenuItem kMenuItems[] = {
    // TRANSLATORS: each label's access key, after its '_', differs from the others'; the
    // shortcuts are written as the desktop's menus write them in your language (Windows
    // shows these, GTK its own): German "Strg+Umschalt+C".
    {Command::copy_data, tr_mark("_Copy data"), tr_mark("Ctrl+C"), Key::c, kCtrlKey, false},
    {Command::copy_image, tr_mark("Copy _image"), tr_mark("Ctrl+Shift+C"), Key::c, {.shift = true, .ctrl = true}, false},
    {Command::save, tr_mark("_Save as\u2026"), tr_mark("Ctrl+S"), Key::s, kCtrlKey, true},
    {Command::none, tr_mark("_Zoom in"), tr_mark("Ctrl++"), Key::plus, kCtrlKey, true},
    {Command::none, tr_mark("Zoom _out"), tr_mark("Ctrl+-"), Key::minus, kCtrlKey, false},
    {Command::reset_view, tr_mark("_Whole graph"), tr_mark("Ctrl+0"), Key::zero, kCtrlKey, false},
    // Ctrl+L as in a browser or a file chooser: type where to go.
    {Command::set_view, tr_mark("Set _view\u2026"), tr_mark("Ctrl+L"), Key::l, kCtrlKey, true},
    {Command::copy_view, tr_mark("Copy view _ranges"), nullptr, Key::l, {}, false},
    {Command::none, tr_mark("_Back"), tr_mark("Alt+Left"), Key::left, kAltKey, true},
    {Command::none, tr_mark("_Forward"), tr_mark("Alt+Right"), Key::right, kAltKey, false},
    {Command::none, tr_mark("Show _grid"), tr_mark("G"), Key::g, {}, true},
    {Command::none, tr_mark("_Mark sample"), tr_mark("M"), Key::m, {}, true},
    {Command::none, tr_mark("C_lear mark"), tr_mark("Shift+M"), Key::m, {.shift = true, .ctrl = false}, false},
};

// How an entry looks as the menu opens: greyed where choosing it would do nothing now
// (Back with no earlier view), and ticked or not where it turns something on and off.
struct MenuState {
    bool enabled = true;
    std::optional<bool> checked;  // nothing: a plain entry, never a check item
};

// An entry's label in the user's language for a toolkit that marks the access key by the
// character before it ('_' for GTK, '&' for Windows); that character elsewhere in the
// label is doubled.
std::string menu_text(const MenuItem& item, char mark);
// An entry's shortcut as the user's language writes it; empty for none.
std::string menu_shortcut(const MenuItem& item);
// The character of `label` (a MenuItem's, '_'-marked) that is its access key; 0 for none.
char access_key(std::string_view label);

// What an event changed, so that a back end repaints only that: the readout line, the
// overlay on the kept picture (the rings, the rubber band), or the picture itself (a new
// view or size: scene() was laid out anew; or the grid turned on or off).
struct Changes {
    bool readout = false;
    bool overlay = false;
    bool view = false;

    bool any() const { return readout || overlay || view; }
    Changes& operator|=(Changes o)
    {
        readout |= o.readout;
        overlay |= o.overlay;
        view |= o.view;
        return *this;
    }
    friend bool operator==(Changes, Changes) = default;
};

// An event's answer: what changed, whether the event was the graph's (a key that is not
// goes on to the dialog: Enter, Escape), and what the back end should do, where.
struct Outcome {
    Changes changed;
    bool handled = false;
    Command command = Command::none;
    Point at{0, 0};  // where a menu opens
};

class View {
public:
    // `series` and what `measure` uses must outlive the view.
    View(const Series& series, MeasureText measure);

    // The drawing area is `area` logical pixels; nothing is laid out before the first call.
    Changes resize(Size area);
    Changes pointer_moved(Point at);
    Changes pointer_left();
    Outcome pointer_pressed(Button button, Point at, Modifiers mods);
    Outcome pointer_released(Button button, Point at);
    Changes double_clicked(Button button, Point at);
    // `steps` notches away from the user (or their fraction, from a touchpad) zoom in.
    Changes wheel(double steps, Point at, Modifiers mods);
    // The same, queued: the back end flushes the queue once the events waiting now are
    // handled, or before it paints, so that a storm of notches is one zoom and one frame.
    // Notches with other modifiers than those queued flush the queue first, and so do a
    // press and a key, which are handled after the notches that came before them.
    Changes queue_wheel(double steps, Point at, Modifiers mods);
    Changes flush_wheel();
    bool wheel_queued() const { return wheel_steps_ != 0 || sideways_steps_ != 0; }
    Outcome key(Key key, Modifiers mods);
    // An entry chosen from the menu: its shortcut pressed.
    Outcome menu_chosen(const MenuItem& item);
    // Horizontal scrolling, `steps` notches to the right (or their fraction, from a
    // touchpad): pans x by a tenth of the view a notch. Queued like the wheel.
    Changes scroll_sideways(double steps, Point at);
    Changes queue_sideways(double steps, Point at);
    // The distances a press must move, along x or along y, to become a drag: the system's,
    // from the back end. Until then nothing moves; then the drag starts from the press.
    // Less than a pixel counts as one; a threshold that is not a number is ignored.
    void set_drag_threshold(double across, double down);
    void set_drag_threshold(double pixels) { set_drag_threshold(pixels, pixels); }
    // Back to the full view: double-click, Ctrl+0, the menu's Reset view.
    Changes reset();
    // The view typed into the Set view dialog, as read_view (view_ranges.h) accepted it:
    // shown as exactly these doubles.
    Changes set_view(Ranges ranges);
    // Text is measured differently now (font, theme or screen changed): lays out anew.
    Changes remeasure();

    // The views shown, as a browser keeps the pages: the whole graph first, then each view
    // a finished gesture or key left (a zoom, a pan, a band, Ctrl+0). Back and forward
    // (Alt+Left, Alt+Right) walk them; a new view after going back drops those ahead.
    Changes back();
    Changes forward();
    // A view not kept yet (a drag's) counts as the newest: back goes to the one before it.
    bool can_go_back() const { return history_at_ > 0 || shown_ != history_[history_at_]; }
    bool can_go_forward() const { return history_at_ + 1 < history_.size() && shown_ == history_[history_at_]; }

    // The measure: a sample marked (M) that the readout measures the sample read from.
    std::optional<std::size_t> marked() const { return mark_; }
    // Where the mark's ring goes, when the marked sample is in view.
    std::optional<Point> mark_ring() const;
    // The grid behind the data, on or off (G); ticks and labels stay either way.
    bool grid_shown() const { return grid_; }

    // What the menu shows for `item` now.
    MenuState menu_state(const MenuItem& item) const;

    // The picture as laid out for the current size and view.
    const Scene& scene() const { return scene_; }
    // Counts the layouts: a frame drawn for one generation is stale in the next.
    std::uint64_t generation() const { return generation_; }
    const SeriesIndex& index() const { return index_; }

    // What the pointer reads from. A short series is marked with every layout; a long
    // one's marks come with its layer from the frame job (layer.h), and until they do no
    // sample is under the pointer.
    const Marks* marks() const { return marks_ ? &*marks_ : nullptr; }
    Changes take_marks(std::uint64_t generation, Marks marks);
    bool laid_out() const { return area_.width > 0 || area_.height > 0; }
    Ranges shown() const { return scene_.shown(); }
    bool full_view() const { return !shown_.has_value(); }

    std::optional<std::size_t> chosen() const { return chosen_; }
    // Where the ring goes: the chosen sample's marker, when it is in view.
    std::optional<Point> ring() const;
    // The rectangle of a zoom drag in progress, inside the plot.
    std::optional<Rect> rubber_band() const;
    // Where the data went while no point is in view (away.h), and the line in the middle
    // of the plot that says how to get back; nothing while a point is in view.
    const std::optional<DataAway>& away() const { return away_; }
    std::optional<Label> away_hint() const;

    std::string readout() const;
    // For screen readers: the data, and which part of it is shown when that is not all.
    std::string description() const;
    // What a screen reader should say now that the sample read may have changed: the
    // readout, once for each sample read in turn, so that stepping is heard as it is seen.
    // Empty when there is nothing new to say: no sample is read, or the readout is the
    // one said last (the pointer left a sample and came back to it). A back end asks
    // after every change of the readout and passes on what it gets, as it gets it.
    // The sample under the pointer where it rests as the window opens is shown, not said:
    // the first thing heard is the description. Sayings start with the pointer's first
    // move away from that place, a press or a key.
    std::string take_announcement();
    // What a screen reader should say once `command` is done: "Data copied", "Image
    // copied", "Saved <file_name>" (save); empty for any other command. Passed on as
    // take_announcement's are; the readout said after it is said again, even if it was
    // the one said last.
    std::string done_announcement(Command command, std::string_view file_name = {});

private:
    enum class Drag { none, pan, band };

    Changes lay_out();
    Outcome key_now(Key key, Modifiers mods);
    Changes show(Ranges ranges);
    Changes choose(std::optional<std::size_t> sample, bool by_keyboard);
    Changes pick(Point at);
    Changes follow(std::size_t sample);
    Changes step(Key key);
    Changes zoom_about(double x, double y, double factor, bool zoom_x, bool zoom_y, bool inside);
    Changes keep_in_view(std::size_t sample);
    std::optional<std::size_t> on_marker(Point at) const;
    Changes pan(double x_fraction, double y_fraction);
    void keep_at(double x, double y, Point at, bool inside, Changes& c, bool along_x = true, bool along_y = true);
    bool in_plot(Point at) const;
    bool under_wheel(Point at) const;
    Changes cancel_drag();
    Changes wheel_now(double steps, Point at, Modifiers mods);
    Changes sideways_now(double steps, Point at);
    void record();
    Changes go_to(std::size_t entry);
    Changes mark(bool clear);
    Changes toggle_grid();
    std::optional<Point> place_in_view(std::size_t sample) const;

    Series series_;
    SeriesIndex index_;
    MeasureText measure_;
    Size area_{0, 0};
    std::optional<Ranges> shown_;  // nothing: the full view
    Scene scene_;
    std::uint64_t generation_ = 0;
    std::optional<Marks> marks_;
    std::optional<DataAway> away_;
    std::optional<std::size_t> chosen_;
    bool chosen_by_keyboard_ = false;  // such a choice outlasts the pointer leaving
    std::optional<Point> pointer_;
    std::optional<Point> left_at_;  // where the pointer went out, until it comes back
    std::string announced_;         // the readout said last to screen readers
    std::optional<Point> resting_;  // where the pointer was first heard of
    bool user_moved_ = false;       // it has moved away from there, or a key was pressed

    Drag drag_ = Drag::none;
    Button drag_button_ = Button::left;
    Point drag_from_{0, 0}, drag_to_{0, 0};
    bool drag_moved_ = false;
    Size drag_threshold_{kDragThreshold, kDragThreshold};
    Ranges drag_start_{};  // the view when a pan began
    std::optional<Ranges> drag_start_shown_;  // and as kept, for a drag that is cancelled
    Point drag_held_{0, 0};  // the data under the pointer then, which a pan keeps under it

    double wheel_steps_ = 0;  // notches queued, not yet zoomed by
    Point wheel_at_{0, 0};
    Modifiers wheel_mods_{};
    std::optional<std::size_t> wheel_about_;  // the sample a wheel zoom began on
    Point wheel_about_at_{0, 0};              // the pointer then
    std::uint64_t wheel_generation_ = 0;      // the layout that zoom left
    double sideways_steps_ = 0;
    Point sideways_at_{0, 0};

    std::vector<std::optional<Ranges>> history_{std::nullopt};  // as shown_ keeps each view
    std::size_t history_at_ = 0;                                 // the entry shown now
    std::optional<std::size_t> mark_;
    bool grid_ = true;
};

}  // namespace plot
