// SPDX-License-Identifier: MIT
// Context menu as a GtkMenu; see context_menu.h.
#include "context_menu.h"

#include <gtk/gtk.h>

#include <cmath>
#include <iterator>

namespace backend {
namespace {

// The core's keys as GTK names them, for the shortcuts GTK shows in its own way.
guint keyval_of(plot::Key key)
{
    switch (key) {
    case plot::Key::c: return GDK_KEY_c;
    case plot::Key::s: return GDK_KEY_s;
    case plot::Key::plus: return GDK_KEY_plus;
    case plot::Key::minus: return GDK_KEY_minus;
    case plot::Key::zero: return GDK_KEY_0;
    case plot::Key::l: return GDK_KEY_l;
    default: return 0;
    }
}

struct Handler {
    std::function<void(const plot::MenuItem&)> run;
};

void on_activate(GtkMenuItem* item, gpointer data)
{
    const auto index = static_cast<std::size_t>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "entry")));
    static_cast<Handler*>(data)->run(plot::kMenuItems[index]);
}

void free_handler(gpointer data, GClosure*)
{
    delete static_cast<Handler*>(data);
}

}  // namespace

GtkWidget* create_context_menu(GtkWidget* widget, std::function<void(const plot::MenuItem&)> run)
{
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_attach_to_widget(GTK_MENU(menu), widget, nullptr);
    for (std::size_t i = 0; i < std::size(plot::kMenuItems); ++i) {
        const plot::MenuItem& item = plot::kMenuItems[i];
        if (item.separated) gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
        GtkWidget* entry = gtk_menu_item_new_with_mnemonic(plot::menu_text(item, '_').c_str());
        g_object_set_data(G_OBJECT(entry), "entry", GINT_TO_POINTER(static_cast<int>(i)));
        const auto mods = static_cast<GdkModifierType>((item.mods.ctrl ? GDK_CONTROL_MASK : 0) |
                                                       (item.mods.shift ? GDK_SHIFT_MASK : 0));
        if (item.has_shortcut())
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(entry))), keyval_of(item.key), mods);
        // One handler object per entry, freed with the entry's signal.
        g_signal_connect_data(entry, "activate", G_CALLBACK(on_activate), new Handler{run}, free_handler,
                              static_cast<GConnectFlags>(0));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    }
    gtk_widget_show_all(menu);
    return menu;
}

void open_context_menu(GtkWidget* menu, GtkWidget* widget, const GdkEvent* trigger, plot::Point at)
{
    if (trigger != nullptr) {
        gtk_menu_popup_at_pointer(GTK_MENU(menu), trigger);
        return;
    }
    const GdkRectangle rect{static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)), 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), gtk_widget_get_window(widget), &rect, GDK_GRAVITY_SOUTH_EAST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
    gtk_menu_shell_select_first(GTK_MENU_SHELL(menu), FALSE);
}

}  // namespace backend
