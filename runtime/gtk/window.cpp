// SPDX-License-Identifier: MIT
// Linux back end: the graph pop-up as a modal dialog window, show_graph() of backend.h.
//
// A resizable dialog with an OK default button, labelled as in GTK's own dialogs, run in
// a main loop of its own until dismissed; Enter, Escape, OK and the close button all end
// it, Enter and Escape at once. It is a GtkWindow built as gtk_dialog_new() builds its
// dialog, boxes, style classes and spacings alike (PopupWindow), without GtkDialog's
// template, which GTK parses at every start. Its least size is the graph's
// (graph_control.h). The graph takes keyboard focus; the sample under the pointer, or
// chosen with the arrow keys, is ringed and read out in a label below (graph_control.h).
// It is drawn in the theme's view colours, repainted when the theme changes. Whatever was
// copied is handed to the clipboard manager before the pop-up goes. A window destroyed by
// another client ends the pop-up as an error.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <string>

#include "backend.h"
#include "clipboard.h"
#include "display_lost.h"
#include "graph_control.h"
#include "plorvik/graph_popup.h"
#include "plorvik_resources.h"
#include "plot/style.h"

namespace backend {
namespace {

// GtkDialog's spacings under the themes GTK ships: the content box's border
// (-GtkDialog-content-area-border's default; Adwaita and HighContrast leave it) and the
// gap between action buttons (their -GtkDialog-button-spacing).
constexpr unsigned kContentBorder = 2;
constexpr int kButtonSpacing = 4;

// How the pop-up's loop ended.
enum class End { running, dismissed, gone };

struct Popup {
    GtkWindow* window;
    GMainLoop* loop;
    End end = End::running;
    bool destroyed = false;               // the widget was destroyed while it was up
    bool destroyed_from_outside = false;  // another client destroyed the X window
};

// The pop-up's window class: a GtkWindow that the theme and assistive tools take for a
// dialog, as GtkDialog's own class makes itself (the CSS node "dialog", the role "dialog").
// The type's name is the process's, shared with a program that links the library: ours
// is prefixed.
struct PlorvikPopupWindow {
    GtkWindow parent_instance;
    Popup* popup;  // while its loop runs
};
struct PlorvikPopupWindowClass {
    GtkWindowClass parent_class;
};
G_DEFINE_TYPE(PlorvikPopupWindow, plorvik_popup_window, GTK_TYPE_WINDOW)

void plorvik_popup_window_class_init(PlorvikPopupWindowClass* klass)
{
    gtk_widget_class_set_css_name(GTK_WIDGET_CLASS(klass), "dialog");
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(klass), ATK_ROLE_DIALOG);
}

void plorvik_popup_window_init(PlorvikPopupWindow*) {}

void finish(Popup* popup, End end)
{
    if (popup->end != End::running) return;
    popup->end = end;
    g_main_loop_quit(popup->loop);
}

// Another client destroyed the pop-up's X window (XDestroyWindow). Left to GDK, that
// tears the widget down half-way with warnings; instead it ends the pop-up as gone.
GdkFilterReturn on_x_event(GdkXEvent* xevent, GdkEvent*, gpointer data)
{
    const auto* event = static_cast<const XEvent*>(xevent);
    auto* popup = static_cast<Popup*>(data);
    if (event->type != DestroyNotify ||
        event->xdestroywindow.window != GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(popup->window))))
        return GDK_FILTER_CONTINUE;
    popup->destroyed_from_outside = true;
    finish(popup, End::gone);
    return GDK_FILTER_REMOVE;
}

// Enter: GTK would activate the OK button, which shows itself pressed for a quarter of a
// second before it answers (GtkButton's "activate"); the pop-up answers at once instead,
// as it does to Escape.
void on_activate_default(GtkWindow* window, gpointer data)
{
    g_signal_stop_emission_by_name(window, "activate-default");
    finish(static_cast<Popup*>(data), End::dismissed);
}

// Escape, when neither the graph (a drag in progress) nor a binding took it: connected
// after the window's own handler, where a dialog's binding for it runs. With a modifier
// held it is not the dialog's either.
gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data)
{
    if (event->keyval != GDK_KEY_Escape || (event->state & gtk_accelerator_get_default_mod_mask()) != 0)
        return FALSE;
    finish(static_cast<Popup*>(data), End::dismissed);
    return TRUE;
}

// The window manager's close button: the window stays until show_graph takes it down.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    finish(static_cast<Popup*>(data), End::dismissed);
    return TRUE;
}

void on_ok(GtkButton*, gpointer data) { finish(static_cast<Popup*>(data), End::dismissed); }

// Hidden or destroyed under us, not by the user: the loop ends without a dismissal.
void on_unmap(GtkWidget*, gpointer data) { finish(static_cast<Popup*>(data), End::gone); }

void on_destroy(GtkWidget*, gpointer data)
{
    auto* popup = static_cast<Popup*>(data);
    popup->destroyed = true;
    finish(popup, End::gone);
}

// The window icon: the same picture as the desktop's icons, compiled into the run-time.
// Read from the run-time's own resource, which also keeps it in a static library's link.
void set_icon(GtkWindow* window)
{
    GList* icons = nullptr;
    for (const char* size : {"16x16", "32x32", "48x48"}) {
        const std::string path = std::string("/org/plorvik/icons/") + size + "/apps/plorvik.png";
        GInputStream* stream = g_resource_open_stream(plorvik_get_resource(), path.c_str(),
                                                      G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
        if (stream == nullptr) continue;
        if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr)) icons = g_list_append(icons, pixbuf);
        g_object_unref(stream);
    }
    gtk_window_set_icon_list(window, icons);
    g_list_free_full(icons, g_object_unref);
}

// The program's window the user is working in, if it has one: the pop-up is kept above it,
// modal to it, and centred on it, as a dialog of its own would be.
GtkWindow* active_window()
{
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* active = nullptr;
    for (GList* w = windows; w != nullptr && active == nullptr; w = w->next)
        if (gtk_window_is_active(GTK_WINDOW(w->data)) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            active = GTK_WINDOW(w->data);
    g_list_free(windows);
    return active;
}

}  // namespace

void end_every_popup()
{
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next)
        if (G_TYPE_CHECK_INSTANCE_TYPE(w->data, plorvik_popup_window_get_type())) {
            Popup* popup = static_cast<PlorvikPopupWindow*>(w->data)->popup;
            if (popup != nullptr) finish(popup, End::gone);
        }
    g_list_free(windows);
}

int show_graph(std::string_view title, const plot::Series& series, std::string& why)
{
    if (display_lost(why)) return kPopupNoWindow;
    // GTK takes UTF-8 only; anything else would be dropped with a warning.
    gchar* valid_title = g_utf8_make_valid(title.data(), static_cast<gssize>(title.size()));
    GtkWindow* parent = active_window();
    auto* window = GTK_WINDOW(g_object_new(plorvik_popup_window_get_type(), "type", GTK_WINDOW_TOPLEVEL, nullptr));
    GtkWidget* dialog = GTK_WIDGET(window);
    // As a dialog: centred on the caller's window when there is one, typed as a dialog for
    // the window manager.
    gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    if (parent != nullptr) gtk_window_set_transient_for(window, parent);
    gtk_window_set_title(window, valid_title);
    g_free(valid_title);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_resizable(window, TRUE);
    gtk_window_set_default_size(window, plot::style::kWindowWidth, plot::style::kWindowHeight);
    set_icon(window);

    GtkWidget* readout = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(readout), 0);
    // The readout changes as the pointer moves, and while a window is being resized: an
    // ellipsis keeps its width out of the window's minimum size, so that a new text never
    // makes GTK ask the window manager for another size in the middle of the user's.
    gtk_label_set_ellipsize(GTK_LABEL(readout), PANGO_ELLIPSIZE_END);
    gtk_label_set_selectable(GTK_LABEL(readout), TRUE);
    gtk_widget_set_can_focus(readout, FALSE);
    gtk_widget_set_margin_start(readout, static_cast<int>(plot::style::kMargin));
    gtk_widget_set_margin_end(readout, static_cast<int>(plot::style::kMargin));

    GraphControl graph(series, gtk_window_get_title(window), GTK_LABEL(readout));
    GtkWidget* area = graph.widget();
    Popup popup{window, g_main_loop_new(nullptr, FALSE)};

    // GtkDialog's boxes: the content, and below it the action area, a button box laid out
    // to the end inside a box of its own, each with the style class themes know it by.
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(content), "dialog-vbox");
    gtk_container_set_border_width(GTK_CONTAINER(content), kContentBorder);
    gtk_container_add(GTK_CONTAINER(window), content);
    GtkWidget* action_box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(action_box), "dialog-action-box");
    gtk_box_pack_end(GTK_BOX(content), action_box, FALSE, TRUE, 0);
    GtkWidget* action_area = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(action_area), GTK_BUTTONBOX_END);
    gtk_box_set_spacing(GTK_BOX(action_area), kButtonSpacing);
    gtk_widget_set_hexpand(action_area, TRUE);
    gtk_style_context_add_class(gtk_widget_get_style_context(action_area), "dialog-action-area");
    gtk_box_pack_end(GTK_BOX(action_box), action_area, FALSE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(content), area, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(content), readout, FALSE, FALSE, 0);

    // GTK's own translation, from its own domain, so the button reads as in every other
    // dialog on the desktop ("_Ok" in Dutch).
    GtkWidget* ok = gtk_button_new_with_mnemonic(g_dgettext("gtk30", "_OK"));
    gtk_widget_set_can_default(ok, TRUE);
    gtk_container_add(GTK_CONTAINER(action_area), ok);
    gtk_widget_grab_default(ok);
    g_signal_connect(ok, "clicked", G_CALLBACK(on_ok), &popup);
    g_signal_connect(dialog, "activate-default", G_CALLBACK(on_activate_default), &popup);
    g_signal_connect_after(dialog, "key-press-event", G_CALLBACK(on_key_press), &popup);
    g_signal_connect(dialog, "delete-event", G_CALLBACK(on_delete), &popup);
    g_signal_connect(dialog, "unmap", G_CALLBACK(on_unmap), &popup);
    g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), &popup);
    gtk_widget_grab_focus(area);

    gtk_widget_show_all(dialog);
    GdkWindow* gdk_window = gtk_widget_get_window(dialog);
    GdkDisplay* display = gdk_window_get_display(gdk_window);
    const bool x11 = GDK_IS_X11_DISPLAY(display);
    if (x11) gdk_window_add_filter(gdk_window, on_x_event, &popup);
    auto* instance = reinterpret_cast<PlorvikPopupWindow*>(window);
    instance->popup = &popup;
    g_main_loop_run(popup.loop);
    g_main_loop_unref(popup.loop);
    // A destroyed window has let go of its handlers, and its button may be gone with it.
    if (!popup.destroyed) {
        instance->popup = nullptr;
        g_signal_handlers_disconnect_by_data(dialog, &popup);
        g_signal_handlers_disconnect_by_data(ok, &popup);
    }
    // The X server is gone: nothing more is drawn or copied, and the window is left to go
    // with the process (taking it down would only talk to a display that is not there).
    if (display_lost(why)) {
        graph.abandon_copy();
        return kPopupNoWindow;
    }
    // Hidden or destroyed under us, not dismissed by the user.
    if (popup.end == End::gone && !popup.destroyed_from_outside) {
        why = "the graph window was destroyed";
        return kPopupNoWindow;
    }
    if (x11) gdk_window_remove_filter(gdk_window, on_x_event, &popup);
    // Taking down a window that is already gone draws BadWindow errors: ignore them.
    if (popup.destroyed_from_outside) gdk_x11_display_error_trap_push(display);
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
    // With the window gone, so that a slow clipboard manager keeps no one waiting on it.
    graph.finish_copy();
    keep_clipboard();
    if (popup.destroyed_from_outside) {
        gdk_x11_display_error_trap_pop_ignored(display);
        why = "the graph window was destroyed";
        return kPopupNoWindow;
    }
    return kPopupOk;
}

}  // namespace backend
