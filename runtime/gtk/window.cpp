// SPDX-License-Identifier: MIT
// Linux back end: the graph pop-up as a modal GtkDialog, show_graph() of backend.h.
//
// A resizable GtkDialog with an OK default button, labelled from our catalogue, run
// with gtk_dialog_run; Enter, Escape, OK and the close button all end it, Enter and Escape
// at once. Its least size is the graph's (graph_control.h). The graph takes
// keyboard focus; the sample under the pointer, or chosen with the arrow keys, is ringed
// and read out in a label below (graph_control.h). It is drawn in the theme's view
// colours, repainted when the theme changes. Whatever was copied is handed to the
// clipboard manager before the dialog goes. A window destroyed by another client ends
// the dialog as an error.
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
#include "plot/text.h"

namespace backend {
namespace {

struct Popup {
    GtkDialog* dialog;
    bool destroyed_from_outside = false;  // another client destroyed the X window
};

// Another client destroyed the dialog's X window (XDestroyWindow). Left to GDK, that
// tears the widget down half-way with warnings; instead it ends the dialog as "none".
GdkFilterReturn on_x_event(GdkXEvent* xevent, GdkEvent*, gpointer data)
{
    const auto* event = static_cast<const XEvent*>(xevent);
    auto* popup = static_cast<Popup*>(data);
    if (event->type != DestroyNotify ||
        event->xdestroywindow.window != GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(popup->dialog))))
        return GDK_FILTER_CONTINUE;
    popup->destroyed_from_outside = true;
    gtk_dialog_response(popup->dialog, GTK_RESPONSE_NONE);
    return GDK_FILTER_REMOVE;
}

// Enter: GTK would activate the OK button, which shows itself pressed for a quarter of a
// second before it answers (GtkButton's "activate"); the dialog answers at once instead,
// as it does to Escape.
void on_activate_default(GtkWindow* window, gpointer)
{
    g_signal_stop_emission_by_name(window, "activate-default");
    gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_OK);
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

int show_graph(std::string_view title, const plot::Series& series, std::string& why)
{
    if (display_lost(why)) return kPopupNoWindow;
    // GTK takes UTF-8 only; anything else would be dropped with a warning.
    gchar* valid_title = g_utf8_make_valid(title.data(), static_cast<gssize>(title.size()));
    GtkWindow* parent = active_window();
    GtkWidget* dialog = gtk_dialog_new();
    GtkWindow* window = GTK_WINDOW(dialog);
    if (parent != nullptr) {
        gtk_window_set_transient_for(window, parent);
        gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
    }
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
    Popup popup{GTK_DIALOG(dialog)};
    GtkBox* content = GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog)));
    gtk_box_pack_start(content, area, TRUE, TRUE, 0);
    gtk_box_pack_start(content, readout, FALSE, FALSE, 0);

    // Our catalogue's word, which is GTK's in the languages we have ("_Ok" in Dutch), and
    // English in the others, as the readout line beside it is.
    GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(dialog), plot::button_label(plot::DialogButton::ok, '_').c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_widget_grab_default(ok);
    g_signal_connect(dialog, "activate-default", G_CALLBACK(on_activate_default), nullptr);
    gtk_widget_grab_focus(area);

    gtk_widget_show_all(dialog);
    GdkWindow* gdk_window = gtk_widget_get_window(dialog);
    GdkDisplay* display = gdk_window_get_display(gdk_window);
    const bool x11 = GDK_IS_X11_DISPLAY(display);
    if (x11) gdk_window_add_filter(gdk_window, on_x_event, &popup);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    // The X server is gone: nothing more is drawn or copied, and the window is left to go
    // with the process (taking it down would only talk to a display that is not there).
    if (display_lost(why)) {
        graph.abandon_copy();
        return kPopupNoWindow;
    }
    // GTK_RESPONSE_NONE: the dialog was destroyed under us, not dismissed by the user.
    if (response == GTK_RESPONSE_NONE && !popup.destroyed_from_outside) {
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
