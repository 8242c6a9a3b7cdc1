// Linux back end: GTK 3 start-up and the graph pop-up as a modal GtkDialog.
//
// Implements backend.h:
//  - start():      gtk_init_check with no arguments, so nothing on our command line is
//                  taken as a GTK option; names the display when it cannot be opened.
//  - show_graph(): a resizable GtkDialog with an "OK" default button, run with
//                  gtk_dialog_run; Enter, Escape, OK and the close button all end it.
//  - report():     one line on stderr.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "backend.h"
#include "cairo_painter.h"
#include "graph_popup.h"
#include "plot/style.h"

namespace backend {
namespace {

constexpr const char* kProgramName = "plorvik";

struct Popup {
    const plot::Series* series;
};

gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    const auto* popup = static_cast<const Popup*>(data);
    paint_graph(widget, cr, *popup->series);
    return TRUE;
}

}  // namespace

bool start(Arguments&, std::string& why)
{
    // WM_CLASS becomes "plorvik", "plorvik": the name a desktop matches our windows by.
    // GTK sets the class from the program name while it starts, so ours goes after.
    g_set_prgname(kProgramName);
    if (gtk_init_check(nullptr, nullptr)) {
        gdk_set_program_class(kProgramName);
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

    Popup popup{&series};
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_hexpand(area, TRUE);
    gtk_widget_set_vexpand(area, TRUE);
    g_signal_connect(area, "draw", G_CALLBACK(on_draw), &popup);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), area, TRUE, TRUE, 0);

    GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_widget_grab_default(ok);
    gtk_widget_grab_focus(ok);

    gtk_widget_show_all(dialog);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    // GTK_RESPONSE_NONE: the dialog was destroyed under us, not dismissed by the user.
    if (response == GTK_RESPONSE_NONE) {
        why = "the graph window was destroyed";
        return kPopupNoWindow;
    }
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
    return kPopupOk;
}

void report(std::string_view message)
{
    std::fprintf(stderr, "%s: %.*s\n", kProgramName, static_cast<int>(message.size()), message.data());
}

}  // namespace backend
