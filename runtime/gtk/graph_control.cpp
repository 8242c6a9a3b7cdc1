// SPDX-License-Identifier: MIT
// The graph control: GTK events in the core's terms, the kept picture and its overlay;
// see graph_control.h.
#include "graph_control.h"

#include <gtk/gtk.h>

#include <atomic>
#include <memory>
#include <new>
#include <optional>
#include <thread>

#include "cairo_painter.h"
#include "clipboard.h"
#include "context_menu.h"
#include "gtk_theme.h"
#include "picture.h"
#include "plot/view.h"

namespace backend {

// A long series' frame being drawn on a worker thread. The worker owns nothing of the
// toolkit; when done it hands the job back to the main loop, which takes the layer if the
// control still wants it.
struct LayerJob {
    GraphControl::State* owner;
    std::uint64_t generation;
    int scale;
    plot::Scene scene;  // the layout it draws, copied: the view may lay out anew meanwhile
    std::atomic<bool> stop{false};
    std::optional<plot::Layer> layer;
    bool out_of_memory = false;
    std::thread worker;
    guint done_source = 0;  // the main loop's call back to the owner; set by the worker last
};

struct GraphControl::State {
    State(const plot::Series& s, std::string t, GtkLabel* r);
    ~State();

    void apply(plot::Changes changes);
    void run(const plot::Outcome& outcome, const GdkEvent* trigger);
    Picture picture() const;
    void drop_picture();
    void make_picture();
    void start_layer(int scale);
    void layer_done();
    void stop_job();
    CurveArt art(int scale) const;

    plot::Series series;
    std::string title;
    GtkLabel* readout;
    GtkWidget* area;
    PangoLayout* layout;
    std::string font;       // font_key(layout)
    plot::Palette colours;  // from the theme, read again when it changes
    plot::View view;
    GtkWidget* menu = nullptr;
    cairo_surface_t* kept = nullptr;  // the laid-out scene as last painted, at the screen's scale

    // For a long series: the frame's layer once drawn, and the job drawing one.
    std::optional<plot::Layer> layer;
    std::uint64_t layer_generation = 0;
    int layer_scale = 0;
    plot::Mapping layer_x{}, layer_y{};  // the maps it was drawn with
    bool layer_failed = false;  // memory for it ran out: the frame says so
    std::unique_ptr<LayerJob> job;

    // Wheel notches not yet handed to the view: a storm of them is one zoom.
    void flush_wheel();
    double wheel_steps = 0;
    plot::Point wheel_at{0, 0};
    plot::Modifiers wheel_mods{};
    guint wheel_idle = 0;
};

namespace {

using State = GraphControl::State;

plot::Modifiers modifiers_of(guint state)
{
    return {.shift = (state & GDK_SHIFT_MASK) != 0, .ctrl = (state & GDK_CONTROL_MASK) != 0};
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
    case GDK_KEY_F10: return Key::f10;
    case GDK_KEY_Menu: return Key::menu;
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
        plot::Palette colours = s->colours;
        CurveArt art;
        art.notice = "The graph could not be drawn: out of memory";
        paint_scene(cr, s->layout, s->view.scene(), colours, art);
    }
    paint_overlay(cr, s->view, s->colours);
    if (gtk_widget_has_visible_focus(widget)) paint_focus(cr, s->view.scene().area, s->colours);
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
    if (!same_text) s->apply(s->view.remeasure());
}

gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer data)
{
    auto* s = static_cast<State*>(data);
    s->apply(s->view.pointer_moved({event->x, event->y}));
    return FALSE;
}

// A pointer that comes in and stops brings no motion event: read where it entered.
gboolean on_enter(GtkWidget*, GdkEventCrossing* event, gpointer data)
{
    auto* s = static_cast<State*>(data);
    s->apply(s->view.pointer_moved({event->x, event->y}));
    return FALSE;
}

gboolean on_leave(GtkWidget*, GdkEventCrossing*, gpointer data)
{
    auto* s = static_cast<State*>(data);
    s->apply(s->view.pointer_left());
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
    // Away from the user zooms in; a touchpad sends fractions of a notch.
    double steps = 0;
    switch (event->direction) {
    case GDK_SCROLL_UP: steps = 1; break;
    case GDK_SCROLL_DOWN: steps = -1; break;
    case GDK_SCROLL_SMOOTH: steps = -event->delta_y; break;
    default: return FALSE;
    }
    // Notches queue up while a large graph is laid out; the view takes them all at once,
    // after the events waiting now and before the next frame is drawn.
    const plot::Modifiers mods = modifiers_of(event->state);
    if (s->wheel_idle != 0 && (mods.shift != s->wheel_mods.shift || mods.ctrl != s->wheel_mods.ctrl)) s->flush_wheel();
    s->wheel_steps += steps;
    s->wheel_at = {event->x, event->y};
    s->wheel_mods = mods;
    if (s->wheel_idle == 0)
        s->wheel_idle = g_idle_add_full(G_PRIORITY_HIGH_IDLE, [](gpointer data) {
            static_cast<State*>(data)->wheel_idle = 0;
            static_cast<State*>(data)->flush_wheel();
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
    s->stop_job();
    s->readout = nullptr;
}

// GTK's own binding for the Menu key and Shift+F10, and what assistive tools call.
gboolean on_popup_menu(GtkWidget*, gpointer data)
{
    auto* s = static_cast<State*>(data);
    s->run(s->view.key(plot::Key::menu, {}), nullptr);
    return TRUE;
}

}  // namespace

GraphControl::State::State(const plot::Series& s, std::string t, GtkLabel* r)
    : series(s), title(std::move(t)), readout(r), area(gtk_drawing_area_new()),
      layout(create_label_layout(area)), colours(), view(series, measure_with(&layout))
{
    g_object_ref_sink(area);
    style_as_view(area);
    colours = theme_palette(area);
    font = font_key(layout);
}

GraphControl::State::~State()
{
    g_signal_handlers_disconnect_by_data(area, this);
    stop_job();
    if (wheel_idle != 0) g_source_remove(wheel_idle);
    if (menu != nullptr) {
        gtk_widget_destroy(menu);
        g_object_unref(menu);
    }
    drop_picture();
    g_object_unref(layout);
    g_object_unref(area);
}

void GraphControl::State::flush_wheel()
{
    if (wheel_idle != 0) g_source_remove(wheel_idle);
    wheel_idle = 0;
    const double steps = wheel_steps;
    wheel_steps = 0;
    if (steps != 0) apply(view.wheel(steps, wheel_at, wheel_mods));
}

void GraphControl::State::drop_picture()
{
    if (kept != nullptr) cairo_surface_destroy(kept);
    kept = nullptr;
}

CurveArt GraphControl::State::art(int scale) const
{
    CurveArt a;
    a.scale = scale;
    if (!plot::rasterised(view.index())) {
        a.index = &view.index();
        a.marks = view.marks();
    } else if (layer && layer_generation == view.generation()) {
        a.mask = &layer->mask;
        a.mask_scale = layer_scale;
    } else if (layer && !layer_failed) {
        // The last layout's, stretched onto this one while its own is drawn.
        a.mask = &layer->mask;
        a.mask_scale = layer_scale;
        a.mask_maps = std::pair{layer_x, layer_y};
    } else if (layer_failed) {
        a.notice = "The data could not be drawn: out of memory";
    }
    return a;
}

// The picture for the current layout, kept until something it shows changes. A long
// series' curve is drawn on a worker: until it is done the picture shows the frame alone.
void GraphControl::State::make_picture()
{
    const int scale = gtk_widget_get_scale_factor(area);
    const plot::Size size = view.scene().area;
    const bool rasterised = plot::rasterised(view.index());
    if (rasterised && !layer_failed && !(layer && layer_generation == view.generation() && layer_scale == scale))
        start_layer(scale);
    kept = gdk_window_create_similar_image_surface(gtk_widget_get_window(area), CAIRO_FORMAT_RGB24,
                                                   static_cast<int>(size.width) * scale,
                                                   static_cast<int>(size.height) * scale, scale);
    if (cairo_surface_status(kept) != CAIRO_STATUS_SUCCESS) {
        g_printerr("plorvik: cannot draw the graph: %s\n", cairo_status_to_string(cairo_surface_status(kept)));
        drop_picture();
        return;
    }
    cairo_t* kc = cairo_create(kept);
    paint_scene(kc, layout, view.scene(), colours, art(scale));
    const cairo_status_t status = cairo_status(kc);
    cairo_destroy(kc);
    if (status != CAIRO_STATUS_SUCCESS) {
        // What could be drawn stays; the plot says what is missing.
        g_printerr("plorvik: cannot draw the graph: %s\n", cairo_status_to_string(status));
        kc = cairo_create(kept);
        CurveArt failed;
        failed.notice = std::string("The graph could not be drawn: ") + cairo_status_to_string(status);
        paint_scene(kc, layout, view.scene(), colours, failed);
        cairo_destroy(kc);
    }
}

void GraphControl::State::start_layer(int scale)
{
    if (job) {
        // One at a time: a stale one is told to stop, and its end starts the next.
        if (job->generation != view.generation() || job->scale != scale) job->stop = true;
        return;
    }
    job = std::make_unique<LayerJob>();
    job->owner = this;
    job->generation = view.generation();
    job->scale = scale;
    job->scene = view.scene();
    const plot::SeriesIndex* index = &view.index();
    LayerJob* j = job.get();
    try {
        j->worker = std::thread([index, j] {
            try {
                j->layer = plot::draw_layer(*index, j->scene, j->scale, plot::layer_threads(index->size()), j->stop);
            } catch (const std::bad_alloc&) {
                j->out_of_memory = true;
            }
            // Run on the main loop, which joins this thread before it looks at the job.
            j->done_source = g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer data) {
                static_cast<LayerJob*>(data)->owner->layer_done();
                return G_SOURCE_REMOVE;
            }, j, nullptr);
        });
    } catch (const std::system_error&) {
        job.reset();
        layer_failed = true;
    }
}

// The worker is told to stop, and its call back, if it made one, is taken back.
void GraphControl::State::stop_job()
{
    if (!job) return;
    job->stop = true;
    if (job->worker.joinable()) job->worker.join();
    if (job->done_source != 0) g_source_remove(job->done_source);
    job.reset();
}

void GraphControl::State::layer_done()
{
    job->worker.join();
    const std::unique_ptr<LayerJob> done = std::move(job);
    const bool current = done->generation == view.generation();
    if (done->out_of_memory) {
        g_printerr("plorvik: cannot draw the graph's %zu points: out of memory\n", view.index().size());
        layer_failed = true;
    } else if (current && done->layer) {
        layer_generation = done->generation;
        layer_scale = done->scale;
        layer_x = done->scene.x_map;
        layer_y = done->scene.y_map;
        apply(view.take_marks(done->generation, std::move(done->layer->marks)));
        layer = std::move(done->layer);
    }
    // The picture shows the frame alone, or is stale: made again, with a new job if need be.
    drop_picture();
    gtk_widget_queue_draw(area);
}

void GraphControl::State::apply(plot::Changes changes)
{
    if (changes.view) {
        drop_picture();
        layer_failed = false;  // another view may fit where the last did not
        atk_object_set_description(gtk_widget_get_accessible(area), view.description().c_str());
    }
    if (changes.view || changes.overlay) gtk_widget_queue_draw(area);
    if (changes.readout && readout != nullptr) gtk_label_set_text(readout, view.readout().c_str());
}

Picture GraphControl::State::picture() const
{
    const plot::Size size = view.scene().area;
    const int scale = gtk_widget_get_scale_factor(area);
    return {size.width, size.height, scale, [this, scale](cairo_t* cr) {
                const bool bitmap = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
                CurveArt a = art(scale);
                std::optional<plot::Marks> marks;
                std::optional<plot::Layer> drawn;
                if (plot::rasterised(view.index())) {
                    // A document gets the curve as paths, reduced as on the screen, where
                    // the series runs in order; in no order it would hold every segment,
                    // and gets the screen's raster of the curve instead, as a bitmap does.
                    if (!bitmap && view.index().mostly_ordered()) {
                        marks.emplace(plot::mark_all(view.index(), view.scene()));
                        a = CurveArt{};
                        a.index = &view.index();
                        a.marks = &*marks;
                    } else if (a.mask == nullptr || a.mask_maps) {
                        // Not drawn yet: drawn now, while the user waits for the copy.
                        const std::atomic<bool> never{false};
                        try {
                            drawn = plot::draw_layer(view.index(), view.scene(), scale,
                                                     plot::layer_threads(view.index().size()), never);
                        } catch (const std::bad_alloc&) {
                        }
                        if (drawn) {
                            a.mask = &drawn->mask;
                            a.mask_scale = scale;
                            a.mask_maps.reset();
                            a.notice.clear();
                        }
                    }
                }
                paint_scene(cr, layout, view.scene(), colours, a);
            }};
}

void GraphControl::State::run(const plot::Outcome& outcome, const GdkEvent* trigger)
{
    apply(outcome.changed);
    switch (outcome.command) {
    case plot::Command::none: break;
    case plot::Command::copy_data:
    case plot::Command::copy_image: {
        GdkPixbuf* image = picture_pixbuf(picture());
        copy_to_clipboard(area, outcome.command == plot::Command::copy_data ? plot::data_table(series) : std::string(),
                          image);
        if (image != nullptr) g_object_unref(image);
        break;
    }
    case plot::Command::save:
        save_picture_as(GTK_WINDOW(gtk_widget_get_toplevel(area)), picture(), plot::proposed_file_name(title));
        break;
    case plot::Command::reset_view: apply(view.reset()); break;
    case plot::Command::open_menu: open_context_menu(menu, area, trigger, outcome.at); break;
    }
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

    s->menu = create_context_menu(area, [s](plot::Command command) {
        plot::Outcome outcome;
        outcome.command = command;
        s->run(outcome, nullptr);
    });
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
