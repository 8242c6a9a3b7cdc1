// Linux back end: GTK 3 start-up and the graph pop-up as a modal GtkDialog.
//
// Implements backend.h:
//  - start():      gtk_init_check with no arguments, so nothing on our command line is
//                  taken as a GTK option; names the display when it cannot be opened.
//  - show_graph(): a resizable GtkDialog with an "OK" default button, run with
//                  gtk_dialog_run; Enter, Escape, OK and the close button all end it.
//                  The graph (graph_control.h) takes keyboard focus and reads out the
//                  chosen sample in a label below; whatever was copied is handed to
//                  the clipboard manager before the dialog goes.
//                  A window destroyed by another client ends the dialog as an error.
//  - report():     one line on stderr; also when the X connection breaks (server gone,
//                  xkill), in place of GDK's own handler.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "backend.h"
#include "clipboard.h"
#include "graph_control.h"
#include "graph_popup.h"
#include "plot/style.h"

namespace backend {
namespace {

constexpr const char* kProgramName = "plorvik";

struct Popup {
    GtkDialog* dialog;
    bool destroyed_from_outside = false;  // another client destroyed the X window
};

// Xlib calls this when the connection to the X server breaks: the server went away, or
// xkill or the window manager killed us. It must not return.
int on_lost_display(Display* display)
{
    report(std::string("lost the connection to display '") + XDisplayString(display) + "'");
    _exit(1);
}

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

// The window icon: the same picture as the desktop's icons, compiled into the program.
void set_icon(GtkWindow* window)
{
    GList* icons = nullptr;
    for (const char* size : {"16x16", "32x32", "48x48"}) {
        const std::string path = std::string("/org/plorvik/icons/") + size + "/apps/plorvik.png";
        if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_resource(path.c_str(), nullptr)) icons = g_list_append(icons, pixbuf);
    }
    gtk_window_set_icon_list(window, icons);
    g_list_free_full(icons, g_object_unref);
}

}  // namespace

bool start(Arguments&, std::string& why)
{
    // WM_CLASS becomes "plorvik", "plorvik": the name a desktop matches our windows by.
    // GTK sets the class from the program name while it starts, so ours goes after.
    g_set_prgname(kProgramName);
    if (gtk_init_check(nullptr, nullptr)) {
        gdk_set_program_class(kProgramName);
        // GDK's own handler exits with no word or with a note of its own; ours says which
        // display was lost, in our one-line form.
        if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) XSetIOErrorHandler(on_lost_display);
        return true;
    }

    const char* display = g_getenv("DISPLAY");
    const char* wayland = g_getenv("WAYLAND_DISPLAY");
    if (display != nullptr && *display != '\0')
        why = std::string("cannot open display '") + display + "'";
    else if (wayland != nullptr && *wayland != '\0')
        why = std::string("cannot open Wayland display '") + wayland + "'";
    else
        why = "cannot open display: no display is set (DISPLAY is empty)";
    return false;
}

void stop() {}

int show_graph(std::string_view title, const plot::Series& series, std::string& why)
{
    // GTK takes UTF-8 only; anything else would be dropped with a warning.
    gchar* valid_title = g_utf8_make_valid(title.data(), static_cast<gssize>(title.size()));
    GtkWidget* dialog = gtk_dialog_new();
    GtkWindow* window = GTK_WINDOW(dialog);
    gtk_window_set_title(window, valid_title);
    g_free(valid_title);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_resizable(window, TRUE);
    gtk_window_set_default_size(window, plot::style::kWindowWidth, plot::style::kWindowHeight);
    set_icon(window);

    GtkWidget* readout = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(readout), 0);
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

    GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_widget_grab_default(ok);
    gtk_widget_grab_focus(area);

    gtk_widget_show_all(dialog);
    GdkWindow* gdk_window = gtk_widget_get_window(dialog);
    GdkDisplay* display = gdk_window_get_display(gdk_window);
    const bool x11 = GDK_IS_X11_DISPLAY(display);
    if (x11) gdk_window_add_filter(gdk_window, on_x_event, &popup);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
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
    keep_clipboard();
    if (popup.destroyed_from_outside) {
        gdk_x11_display_error_trap_pop_ignored(display);
        why = "the graph window was destroyed";
        return kPopupNoWindow;
    }
    return kPopupOk;
}

void report(std::string_view message)
{
    std::fprintf(stderr, "%s: %.*s\n", kProgramName, static_cast<int>(message.size()), message.data());
}

}  // namespace backend
