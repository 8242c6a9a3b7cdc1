// SPDX-License-Identifier: MIT
// Context menu as a GtkMenu; see context_menu.h.
#include "context_menu.h"

#include <gtk/gtk.h>

#include <cmath>

namespace backend {
namespace {

struct Entry {
    plot::Command command;
    guint key;
    GdkModifierType mods;
};

// The keys View::key() answers with each command, for GTK to show in its own way.
constexpr Entry kShortcuts[] = {
    {plot::Command::copy_data, GDK_KEY_c, GDK_CONTROL_MASK},
    {plot::Command::copy_image, GDK_KEY_c, static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK)},
    {plot::Command::save, GDK_KEY_s, GDK_CONTROL_MASK},
    {plot::Command::reset_view, GDK_KEY_0, GDK_CONTROL_MASK},
};

struct Handler {
    std::function<void(plot::Command)> run;
};

void on_activate(GtkMenuItem* item, gpointer data)
{
    const auto command = static_cast<plot::Command>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "command")));
    static_cast<Handler*>(data)->run(command);
}

void free_handler(gpointer data, GClosure*)
{
    delete static_cast<Handler*>(data);
}

}  // namespace

GtkWidget* create_context_menu(GtkWidget* widget, std::function<void(plot::Command)> run)
{
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_attach_to_widget(GTK_MENU(menu), widget, nullptr);
    for (const plot::MenuItem& item : plot::kMenuItems) {
        GtkWidget* entry = gtk_menu_item_new_with_label(item.label);
        g_object_set_data(G_OBJECT(entry), "command", GINT_TO_POINTER(static_cast<int>(item.command)));
        for (const Entry& shortcut : kShortcuts)
            if (shortcut.command == item.command)
                gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(entry))), shortcut.key, shortcut.mods);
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
