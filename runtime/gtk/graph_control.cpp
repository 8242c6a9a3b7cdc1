// SPDX-License-Identifier: MIT
// The graph control: GTK events in the core's terms, the kept picture and its overlay;
// see graph_control.h.
#include "graph_control.h"

#include <gtk/gtk.h>

#include <atomic>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "backend.h"
#include "clipboard.h"
#include "context_menu.h"
#include "painter.h"
#include "picture.h"
#include "plot/file_type.h"
#include "plot/layer.h"
#include "plot/paint.h"
#include "plot/readout.h"
#include "plot/style.h"
#include "plot/table.h"
#include "plot/text.h"
#include "plot/view.h"
#include "plot/view_ranges.h"
#include "room.h"
#include "system_colours.h"
#include "view_dialog.h"

namespace backend {

struct GraphControl::State {
    State(const plot::Series& s, std::string t, GtkLabel* r);
    ~State();

    void apply(plot::Changes changes);
    void say(const std::string& text);
    void show_readout();
    void run(const plot::Outcome& outcome, const GdkEvent* trigger);
    Picture picture() const;
    void drop_picture();
    void make_picture();
    void paint(cairo_t* cr, const plot::CurveArt& art) const;
    void request_minimum_size();

    plot::Series series;
    std::string title;
    GtkLabel* readout;
    GtkWidget* area;
    PangoLayout* layout;
    std::string font;       // font_key(layout)
    plot::Palette colours;  // from the theme, read again when it changes
    plot::View view;
    // A long series' frame, drawn on a worker; its end comes back through `wake_source`,
    // an idle call that the worker adds and the main loop takes back if the graph goes first.
    plot::FrameJob frames;
    std::atomic<guint> wake_source{0};
    GtkWidget* menu = nullptr;
    cairo_surface_t* kept = nullptr;  // the laid-out scene as last painted, at the screen's scale
    guint wheel_idle = 0;             // the wheel's queued notches are zoomed by then

    // Copy data: the text is made on a thread of its own, so that the pop-up answers
    // meanwhile, and put on the clipboard with the picture taken when it was asked for.
    void start_copy(GdkPixbuf* image);
    void end_copy();
    void stop_copy();
    std::thread copier;
    std::atomic<bool> copy_stop{false};
    std::atomic<guint> copy_source{0};  // the copier's end, on the main loop
    GdkPixbuf* copy_image = nullptr;
    plot::TableText copy_text;
    std::string copy_failed;  // why the text could not be made
    std::string copy_notice;  // shown in the plot until the view changes or the next copy
};

namespace {

using State = GraphControl::State;

plot::Modifiers modifiers_of(guint state)
{
    return {.shift = (state & GDK_SHIFT_MASK) != 0,
            .ctrl = (state & GDK_CONTROL_MASK) != 0,
            .alt = (state & GDK_MOD1_MASK) != 0};
}

std::optional<plot::Key> key_of(guint keyval)
{
    using plot::Key;
    switch (gdk_keyval_to_lower(keyval)) {
    case GDK_KEY_Left: case GDK_KEY_KP_Left: return Key::left;
    case GDK_KEY_Right: case GDK_KEY_KP_Right: return Key::right;
    case GDK_KEY_Up: case GDK_KEY_KP_Up: return Key::up;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: return Key::down;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return Key::page_up;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return Key::page_down;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: return Key::home;
    case GDK_KEY_End: case GDK_KEY_KP_End: return Key::end;
    // Ctrl+= is Ctrl+plus without Shift on most layouts.
    case GDK_KEY_plus: case GDK_KEY_equal: case GDK_KEY_KP_Add: return Key::plus;
    case GDK_KEY_minus: case GDK_KEY_KP_Subtract: return Key::minus;
    case GDK_KEY_0: case GDK_KEY_KP_0: return Key::zero;
    case GDK_KEY_c: return Key::c;
    case GDK_KEY_s: return Key::s;
    case GDK_KEY_l: return Key::l;
    case GDK_KEY_m: return Key::m;
    case GDK_KEY_g: return Key::g;
    case GDK_KEY_F10: return Key::f10;
    case GDK_KEY_Menu: return Key::menu;
    case GDK_KEY_Escape: return Key::escape;
    default: return std::nullopt;
    }
}

std::optional<plot::Button> button_of(guint button)
{
    if (button == GDK_BUTTON_PRIMARY) return plot::Button::left;
    if (button == GDK_BUTTON_SECONDARY) return plot::Button::right;
    return std::nullopt;
}

gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    auto* s = static_cast<State*>(data);
    if (!s->view.laid_out()) return TRUE;
    if (s->kept == nullptr) s->make_picture();
    if (s->kept != nullptr) {
        cairo_set_source_surface(cr, s->kept, 0, 0);
        cairo_paint(cr);
    } else {
        // Not even the picture's own surface could be had: say so, on the window's.
        plot::CurveArt art;
        art.notice = plot::graph_failure(plot::tr_mark("out of memory"));
        s->paint(cr, art);
    }
    CairoCanvas canvas(cr, s->layout);
    plot::paint_overlay(canvas, s->view, s->colours);
    if (gtk_widget_has_visible_focus(widget)) plot::paint_focus(canvas, s->view.scene().area, s->colours);
    return TRUE;
}

void on_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer data)
{
    auto* s = static_cast<State*>(data);
    s->apply(s->view.resize({static_cast<double>(allocation->width), static_cast<double>(allocation->height)}));
}

void on_scale_changed(GObject*, GParamSpec*, gpointer data)
{
    auto* s = static_cast<State*>(data);
    s->drop_picture();
    gtk_widget_queue_draw(s->area);
}

// Fonts, theme or screen changed: new colours, and text measures anew.
// GTK says so on every change of state too (the window taking the focus among them), when
// neither is new: the picture is kept unless it would look different.
void on_style_updated(GtkWidget* widget, gpointer data)
{
    auto* s = static_cast<State*>(data);
    const plot::Palette colours = theme_palette(widget);
    PangoLayout* layout = create_label_layout(widget);
    std::string key = font_key(layout);
    const bool same_text = key == s->font;
    if (colours == s->colours && same_text) {
        g_object_unref(layout);
        return;
    }
    s->colours = colours;
    s->drop_picture();
    gtk_widget_queue_draw(widget);
    g_object_unref(s->layout);
    s->layout = layout;
    s->font = std::move(key);
    if (!same_text) {
        s->apply(s->view.remeasure());
        s->request_minimum_size();
    }
}

gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer data)
{
    auto* s = static_cast<State*>(data);
    s->apply(s->view.pointer_moved({event->x, event->y}));
    return FALSE;
}

// A pointer that comes in and stops brings no motion event: read where it entered. The
// crossings of a grab (the menu's, as it opens and closes) are no moves of the pointer
// over the graph, and leave the sample read as it is.
gboolean on_enter(GtkWidget*, GdkEventCrossing* event, gpointer data)
{
    auto* s = static_cast<State*>(data);
    if (event->mode == GDK_CROSSING_NORMAL) s->apply(s->view.pointer_moved({event->x, event->y}));
    return FALSE;
}

gboolean on_leave(GtkWidget*, GdkEventCrossing* event, gpointer data)
{
    auto* s = static_cast<State*>(data);
    if (event->mode == GDK_CROSSING_NORMAL) s->apply(s->view.pointer_left());
    return FALSE;
}

gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    auto* s = static_cast<State*>(data);
    const auto button = button_of(event->button);
    if (!button) return FALSE;
    if (event->type == GDK_2BUTTON_PRESS) {
        s->apply(s->view.double_clicked(*button, {event->x, event->y}));
        return TRUE;
    }
    if (event->type != GDK_BUTTON_PRESS) return TRUE;
    gtk_widget_grab_focus(widget);
    // The desktop's drag threshold, read at each press so that a change of it counts.
    gint threshold = 0;
    g_object_get(gtk_widget_get_settings(widget), "gtk-dnd-drag-threshold", &threshold, nullptr);
    s->view.set_drag_threshold(threshold);
    s->run(s->view.pointer_pressed(*button, {event->x, event->y}, modifiers_of(event->state)), nullptr);
    return TRUE;
}

gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto* s = static_cast<State*>(data);
    const auto button = button_of(event->button);
    if (!button) return FALSE;
    s->run(s->view.pointer_released(*button, {event->x, event->y}), reinterpret_cast<GdkEvent*>(event));
    return TRUE;
}

gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer data)
{
    auto* s = static_cast<State*>(data);
    // Away from the user zooms in, sideways pans; a touchpad sends fractions of a notch,
    // both ways at once.
    double steps = 0, sideways = 0;
    switch (event->direction) {
    case GDK_SCROLL_UP: steps = 1; break;
    case GDK_SCROLL_DOWN: steps = -1; break;
    case GDK_SCROLL_LEFT: sideways = -1; break;
    case GDK_SCROLL_RIGHT: sideways = 1; break;
    case GDK_SCROLL_SMOOTH:
        steps = -event->delta_y;
        sideways = event->delta_x;
        break;
    default: return FALSE;
    }
    // Notches queue up while a large graph is laid out; the view takes them all at once,
    // after the events waiting now and before the next frame is drawn.
    if (steps != 0) s->apply(s->view.queue_wheel(steps, {event->x, event->y}, modifiers_of(event->state)));
    if (sideways != 0) s->apply(s->view.queue_sideways(sideways, {event->x, event->y}));
    if (s->wheel_idle == 0)
        s->wheel_idle = g_idle_add_full(G_PRIORITY_HIGH_IDLE, [](gpointer data) {
            auto* s = static_cast<State*>(data);
            s->wheel_idle = 0;
            s->apply(s->view.flush_wheel());
            return G_SOURCE_REMOVE;
        }, s, nullptr);
    return TRUE;
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* s = static_cast<State*>(data);
    const auto key = key_of(event->keyval);
    if (!key) return FALSE;
    const plot::Outcome outcome = s->view.key(*key, modifiers_of(event->state));
    s->run(outcome, nullptr);
    return outcome.handled;
}

// The dialog is going with the graph and its readout in it: a frame still being drawn is
// not wanted, and nothing may be shown any more.
void on_destroy(GtkWidget*, gpointer data)
{
    auto* s = static_cast<State*>(data);
    s->frames.stop();
    s->readout = nullptr;
}

// GTK's own binding for the Menu key and Shift+F10, and what assistive tools call.
gboolean on_popup_menu(GtkWidget*, gpointer data)
{
    auto* s = static_cast<State*>(data);
    s->run(s->view.key(plot::Key::menu, {}), nullptr);
    return TRUE;
}


// The worker's end, on the main loop: its layer is taken if it is still wanted, and the
// picture, which showed the frame alone or is stale, is made again (with a new job if
// need be). The worker is joined first, so its store of the source's id is done.
gboolean on_frame_done(gpointer data)
{
    auto* s = static_cast<State*>(data);
    const std::optional<plot::Changes> changes = s->frames.collect();
    s->wake_source = 0;
    if (changes) {
        s->apply(*changes);
        s->drop_picture();
        gtk_widget_queue_draw(s->area);
    }
    return G_SOURCE_REMOVE;
}

gboolean on_copy_done(gpointer data)
{
    auto* s = static_cast<State*>(data);
    s->end_copy();
    return G_SOURCE_REMOVE;
}

}  // namespace

GraphControl::State::State(const plot::Series& s, std::string t, GtkLabel* r)
    : series(s), title(std::move(t)), readout(r), area(gtk_drawing_area_new()),
      layout(create_label_layout(area)), colours(), view(series, measure_with(&layout)),
      frames(view, [this] { wake_source = g_idle_add_full(G_PRIORITY_DEFAULT, on_frame_done, this, nullptr); },
             report)
{
    g_object_ref_sink(area);
    style_as_view(area);
    colours = theme_palette(area);
    font = font_key(layout);
}

GraphControl::State::~State()
{
    g_signal_handlers_disconnect_by_data(area, this);
    stop_copy();
    frames.stop();
    if (wake_source != 0) g_source_remove(wake_source);
    if (wheel_idle != 0) g_source_remove(wheel_idle);
    if (menu != nullptr) {
        gtk_widget_destroy(menu);
        g_object_unref(menu);
    }
    drop_picture();
    g_object_unref(layout);
    g_object_unref(area);
}

// The window is never made so small that the plot cannot show its ticks and their labels.
void GraphControl::State::request_minimum_size()
{
    const plot::Size least = plot::minimum_area(measure_with(&layout));
    gtk_widget_set_size_request(area, static_cast<int>(least.width), static_cast<int>(least.height));
}

void GraphControl::State::drop_picture()
{
    if (kept != nullptr) cairo_surface_destroy(kept);
    kept = nullptr;
}

void GraphControl::State::paint(cairo_t* cr, const plot::CurveArt& art) const
{
    CairoCanvas canvas(cr, layout);
    plot::paint_scene(canvas, view.scene(), colours, art, measure_with(&layout));
}

// The picture for the current layout, kept until something it shows changes. A long
// series' curve is drawn on a worker: until it is done the picture shows what the frame
// job says (the last curve stretched, or the frame alone).
void GraphControl::State::make_picture()
{
    const int scale = gtk_widget_get_scale_factor(area);
    const plot::Size size = view.scene().area;
    plot::CurveArt art = frames.screen_art(scale);
    if (art.notice.empty()) art.notice = copy_notice;
    kept = gdk_window_create_similar_image_surface(gtk_widget_get_window(area), CAIRO_FORMAT_RGB24,
                                                   static_cast<int>(size.width) * scale,
                                                   static_cast<int>(size.height) * scale, scale);
    if (cairo_surface_status(kept) != CAIRO_STATUS_SUCCESS) {
        report(std::string("cannot draw the graph: ") + cairo_status_to_string(cairo_surface_status(kept)));
        drop_picture();
        return;
    }
    cairo_t* kc = cairo_create(kept);
    paint(kc, art);
    const cairo_status_t status = cairo_status(kc);
    cairo_destroy(kc);
    if (status != CAIRO_STATUS_SUCCESS) {
        // What could be drawn stays; the plot says what is missing.
        report(std::string("cannot draw the graph: ") + cairo_status_to_string(status));
        kc = cairo_create(kept);
        plot::CurveArt failed;
        failed.notice = plot::graph_failure(cairo_status_to_string(status));
        paint(kc, failed);
        cairo_destroy(kc);
    }
}

// A new sample read is told to screen readers through the chart's description, which
// then says that sample until the next one or the next view: Orca speaks a change of the
// focused object's description (object:property-change:accessible-description) as it
// comes, where the readout label's own change, away from the focus, goes unheard. Moving
// along with a step, the view's description is not told as well: the step is what was asked.
void GraphControl::State::apply(plot::Changes changes)
{
    if (changes.view) {
        copy_notice.clear();
        drop_picture();
    }
    const std::string said = changes.readout ? view.take_announcement() : std::string();
    if (!said.empty()) say(said);
    else if (changes.view) say(view.description());
    if (changes.view || changes.overlay) gtk_widget_queue_draw(area);
    // A new size may want the readout in more lines or fewer.
    if (changes.readout || changes.view) show_readout();
}

// What the focused chart's description says is what Orca speaks (see apply).
void GraphControl::State::say(const std::string& text)
{
    atk_object_set_description(gtk_widget_get_accessible(area), text.c_str());
}

// The readout in the lines the window's width gives it (plot::readout_lines), measured in
// the label's own font. The lines depend on the width alone, so the label keeps its height
// from sample to sample; GTK's ellipsis stays as a guard, with nothing left to cut.
void GraphControl::State::show_readout()
{
    if (readout == nullptr || !view.laid_out()) return;
    PangoLayout* label_layout = gtk_widget_create_pango_layout(GTK_WIDGET(readout), nullptr);
    const plot::MeasureText measure = measure_with(&label_layout);
    const double room = view.scene().area.width - 2 * plot::style::kMargin;
    const std::string text = plot::readout_lines(view.readout(), room, plot::readout_rows(room, measure), measure);
    g_object_unref(label_layout);
    const gchar* now = gtk_label_get_text(readout);
    if (now == nullptr || text != now) gtk_label_set_text(readout, text.c_str());
}

// The picture for a copy or a file: the view as the window shows it, under the title and
// in the light palette (plot::document_of); a bitmap's curve as on the screen, a
// document's as the frame job gives documents.
Picture GraphControl::State::picture() const
{
    auto document = std::make_shared<const plot::Document>(plot::document_of(view.scene(), title, measure_title_with(&layout)));
    const plot::Size size = document->scene.area;
    const int scale = gtk_widget_get_scale_factor(area);
    return {size.width, size.height, scale, [this, scale, document](cairo_t* cr) {
                const bool bitmap = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
                const plot::PictureCurve curve(frames, *document, scale,
                                               bitmap ? plot::PictureCurve::Kind::bitmap : plot::PictureCurve::Kind::document);
                CairoCanvas canvas(cr, layout);
                plot::paint_scene(canvas, document->scene, document->colours, curve.art(), measure_with(&layout));
            }};
}

void GraphControl::State::run(const plot::Outcome& outcome, const GdkEvent* trigger)
{
    apply(outcome.changed);
    switch (outcome.command) {
    case plot::Command::none:
    case plot::Command::reset_view:  // the view's own, done already
        break;
    case plot::Command::copy_data:
    case plot::Command::copy_image: {
        if (!copy_notice.empty()) {
            copy_notice.clear();
            drop_picture();
            gtk_widget_queue_draw(area);
        }
        GdkPixbuf* image = picture_pixbuf(picture());
        if (outcome.command == plot::Command::copy_data) {
            start_copy(image);
        } else {
            stop_copy();
            if (copy_to_clipboard(area, std::string(), image)) say(view.done_announcement(outcome.command));
        }
        if (image != nullptr) g_object_unref(image);
        break;
    }
    case plot::Command::save:
        // The dialog's threads and files are GLib's, which ends the process without them.
        if (std::string why; !room_for(kSaveDialogThreads, kSaveDialogFiles, why)) {
            report("cannot open the save dialog: " + why);
            break;
        }
        if (const auto saved = save_picture_as(GTK_WINDOW(gtk_widget_get_toplevel(area)), picture(),
                                               plot::proposed_file_name(title)))
            say(view.done_announcement(outcome.command, *saved));
        break;
    case plot::Command::open_menu: open_context_menu(menu, area, trigger, outcome.at, view); break;
    case plot::Command::set_view:
        if (const auto ranges = ask_view(GTK_WINDOW(gtk_widget_get_toplevel(area)), view.shown()))
            apply(view.set_view(*ranges));
        break;
    case plot::Command::copy_view: {
        // In place of a data copy under way, which would otherwise land on top of it.
        stop_copy();
        const char* why = copy_to_clipboard(area, plot::view_ranges_text(view.shown()), nullptr)
                              ? nullptr
                              : plot::tr_mark("the clipboard could not be had");
        if (why != nullptr) report(std::string("cannot copy the view ranges: ") + why);
        const std::string notice = why != nullptr ? plot::view_copy_failure(why) : std::string();
        if (notice != copy_notice) {
            copy_notice = notice;
            drop_picture();
            gtk_widget_queue_draw(area);
        }
        break;
    }
    }
}

// The copier makes the text in one allocation of its size, then checks that a paste's
// copy of it fits as well: GTK hands each request over in a GtkSelectionData of its own,
// and GLib ends the process when that copy cannot be had.
void GraphControl::State::start_copy(GdkPixbuf* image)
{
    stop_copy();
    copy_stop = false;
    copy_image = image != nullptr ? GDK_PIXBUF(g_object_ref(image)) : nullptr;
    const auto work = [this] {
        try {
            copy_text = plot::data_table(series, kLongestClipboardText, plot::layer_threads(series.size()), copy_stop);
            if (copy_text.made) {
                gpointer room = g_try_malloc(copy_text.size + 1);
                if (room == nullptr) throw std::bad_alloc();
                g_free(room);
            }
        } catch (const std::bad_alloc&) {
            plot::release(copy_text);
            copy_failed = plot::tr_mark("out of memory");
        }
        copy_source = g_idle_add_full(G_PRIORITY_DEFAULT, on_copy_done, this, nullptr);
    };
    try {
        copier = std::thread(work);
    } catch (const std::system_error&) {
        copy_failed = plot::tr_mark("out of memory for a thread to make it on");
        copy_source = g_idle_add_full(G_PRIORITY_DEFAULT, on_copy_done, this, nullptr);
    }
}

// The copier has ended (joined first, so its store of the source's id is done): its text
// goes on the clipboard, or the plot says why there is none.
void GraphControl::State::end_copy()
{
    if (copier.joinable()) copier.join();
    copy_source = 0;
    std::string why = std::move(copy_failed);
    copy_failed.clear();
    if (why.empty() && !copy_text.made && !copy_stop) why = plot::too_large_for_clipboard(copy_text.size, kLongestClipboardText);
    if (why.empty() && copy_text.made && !copy_to_clipboard(area, std::move(copy_text.text), copy_image))
        why = plot::tr_mark("the clipboard could not be had");
    const bool copied = why.empty() && copy_text.made;
    plot::release(copy_text);
    if (copy_image != nullptr) g_object_unref(copy_image);
    copy_image = nullptr;
    if (copied) say(view.done_announcement(plot::Command::copy_data));
    if (why.empty()) return;
    report("cannot copy the data: " + why);
    copy_notice = plot::copy_failure(why);
    drop_picture();
    gtk_widget_queue_draw(area);
}

// A copy under way is not wanted: the copier stops at its next look and is joined.
void GraphControl::State::stop_copy()
{
    copy_stop = true;
    if (copier.joinable()) copier.join();
    if (copy_source != 0) g_source_remove(copy_source);
    copy_source = 0;
    plot::release(copy_text);
    copy_failed.clear();
    if (copy_image != nullptr) g_object_unref(copy_image);
    copy_image = nullptr;
}

void GraphControl::finish_copy()
{
    State* s = state_.get();
    if (!s->copier.joinable() && s->copy_source == 0) return;
    if (s->copier.joinable()) s->copier.join();
    if (s->copy_source != 0) g_source_remove(s->copy_source);
    s->end_copy();
}

void GraphControl::abandon_copy()
{
    state_->stop_copy();
}

GraphControl::GraphControl(const plot::Series& series, std::string title, GtkLabel* readout)
    : state_(std::make_unique<State>(series, std::move(title), readout))
{
    State* s = state_.get();
    GtkWidget* area = s->area;
    gtk_widget_set_hexpand(area, TRUE);
    gtk_widget_set_vexpand(area, TRUE);
    gtk_widget_set_can_focus(area, TRUE);
    gtk_widget_add_events(area, GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                                    GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK |
                                    GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK);
    AtkObject* accessible = gtk_widget_get_accessible(area);
    atk_object_set_role(accessible, ATK_ROLE_CHART);
    atk_object_set_name(accessible, s->title.c_str());
    atk_object_set_description(accessible, s->view.description().c_str());
    gtk_label_set_text(readout, s->view.readout().c_str());

    s->request_minimum_size();
    s->menu = create_context_menu(
        area, [s](const plot::MenuItem& item) { s->run(s->view.menu_chosen(item), nullptr); }, s->view);
    g_object_ref_sink(s->menu);
    g_signal_connect(area, "draw", G_CALLBACK(on_draw), s);
    g_signal_connect(area, "size-allocate", G_CALLBACK(on_size_allocate), s);
    g_signal_connect(area, "notify::scale-factor", G_CALLBACK(on_scale_changed), s);
    g_signal_connect(area, "style-updated", G_CALLBACK(on_style_updated), s);
    g_signal_connect(area, "motion-notify-event", G_CALLBACK(on_motion), s);
    g_signal_connect(area, "enter-notify-event", G_CALLBACK(on_enter), s);
    g_signal_connect(area, "leave-notify-event", G_CALLBACK(on_leave), s);
    g_signal_connect(area, "button-press-event", G_CALLBACK(on_button_press), s);
    g_signal_connect(area, "button-release-event", G_CALLBACK(on_button_release), s);
    g_signal_connect(area, "scroll-event", G_CALLBACK(on_scroll), s);
    g_signal_connect(area, "key-press-event", G_CALLBACK(on_key_press), s);
    g_signal_connect(area, "popup-menu", G_CALLBACK(on_popup_menu), s);
    g_signal_connect(area, "destroy", G_CALLBACK(on_destroy), s);
}

GraphControl::~GraphControl() = default;

GtkWidget* GraphControl::widget() const
{
    return state_->area;
}

}  // namespace backend
