// SPDX-License-Identifier: MIT
// Linux back end: GTK 3 start-up and the graph pop-up as a modal GtkDialog.
//
// Implements backend.h:
//  - start():      gtk_init_check with no arguments, so nothing on our command line is
//                  taken as a GTK option; names the displays it tried, by back end,
//                  when none can be opened. X11 and Wayland alike.
//  - show_graph(): a resizable GtkDialog with an OK default button, labelled as in GTK's
//                  own dialogs, run with gtk_dialog_run; Enter, Escape, OK and the close
//                  button all end it. The graph takes keyboard focus; the sample under
//                  the pointer, or chosen with the arrow keys, is ringed and read out in a
//                  label below (graph_control.h). It is drawn in the theme's view colours,
//                  repainted when the theme changes. Whatever was copied is handed to the
//                  clipboard manager before the dialog goes. A window destroyed by another
//                  client ends the dialog as an error.
//  - report():     one line on stderr; also when the connection to the X server or the
//                  Wayland compositor breaks, in place of GDK's own handler or message.
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <string>
#include <vector>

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

// GDK's Wayland back end logs a message of its own and exits when the connection to the
// compositor breaks ("Error reading events from display: Broken pipe", or flushing, or
// dispatching). We say it our way, with the same status. GDK logs in GLib's structured
// form, which reaches only the log writer, not handlers set with g_log_set_handler.
GLogWriterOutput on_log(GLogLevelFlags level, const GLogField* fields, gsize n_fields, gpointer data)
{
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr && GDK_IS_WAYLAND_DISPLAY(display)) {
        std::string domain, message;
        for (gsize i = 0; i < n_fields; ++i) {
            const auto* value = static_cast<const char*>(fields[i].value);
            if (value == nullptr || fields[i].length > 0) continue;  // text fields only
            if (g_strcmp0(fields[i].key, "GLIB_DOMAIN") == 0) domain = value;
            if (g_strcmp0(fields[i].key, "MESSAGE") == 0) message = value;
        }
        const bool lost = domain == "Gdk" &&
                          (wl_display_get_error(gdk_wayland_display_get_wl_display(display)) != 0 ||
                           message.rfind("Error reading events from display", 0) == 0 ||
                           message.rfind("Error flushing display", 0) == 0 ||
                           message.find("dispatching to Wayland display") != std::string::npos);
        if (lost) {
            report(std::string("lost the connection to Wayland display '") + gdk_display_get_name(display) + "'");
            _exit(1);
        }
    }
    return g_log_writer_default(level, fields, n_fields, data);
}

// Why gtk_init_check found no display: the displays GDK tried, in its order. GDK_BACKEND
// is a comma-separated list of back ends, "*" for all; Wayland is tried only where
// XDG_RUNTIME_DIR is set, and libwayland connects to "wayland-0" when WAYLAND_DISPLAY is not.
// "*" also tries Broadway, GTK's back end for web browsers, which no one means by default.
std::string why_no_display()
{
    const char* chosen = g_getenv("GDK_BACKEND");
    gchar** backends = g_strsplit(chosen != nullptr && *chosen != '\0' ? chosen : "*", ",", 0);
    std::vector<std::string> tried;
    const auto add = [&tried](std::string what) {
        for (const std::string& t : tried)
            if (t == what) return;
        tried.push_back(std::move(what));
    };
    for (gchar** b = backends; *b != nullptr; ++b) {
        const std::string backend = *b;
        if (backend == "*" || backend == "wayland") {
            const char* name = g_getenv("WAYLAND_DISPLAY");
            if (g_getenv("XDG_RUNTIME_DIR") == nullptr)
                add("Wayland display (XDG_RUNTIME_DIR is not set)");
            else
                add(std::string("Wayland display '") + (name != nullptr && *name != '\0' ? name : "wayland-0") + "'");
        }
        if (backend == "*" || backend == "x11") {
            const char* name = g_getenv("DISPLAY");
            add(name != nullptr && *name != '\0' ? std::string("X display '") + name + "'"
                                                  : std::string("X display (DISPLAY is not set)"));
        }
        if (backend != "*" && backend != "wayland" && backend != "x11") add("GDK back end '" + backend + "'");
    }
    g_strfreev(backends);
    std::string why = "cannot open";
    for (std::size_t i = 0; i < tried.size(); ++i) why += (i == 0 ? " " : " nor ") + tried[i];
    return why;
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
    g_log_set_writer_func(on_log, nullptr, nullptr);
    if (gtk_init_check(nullptr, nullptr)) {
        gdk_set_program_class(kProgramName);
        // GDK's own handler exits with no word or with a note of its own; ours says which
        // display was lost, in our one-line form.
        GdkDisplay* display = gdk_display_get_default();
        if (GDK_IS_X11_DISPLAY(display)) XSetIOErrorHandler(on_lost_display);
        return true;
    }
    why = why_no_display();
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

    // GTK's own translation, from its own domain, so the button reads as in every other
    // dialog on the desktop ("_Ok" in Dutch).
    GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(dialog), g_dgettext("gtk30", "_OK"), GTK_RESPONSE_OK);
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
