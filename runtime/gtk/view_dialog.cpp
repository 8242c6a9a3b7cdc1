// SPDX-License-Identifier: MIT
// The Set view dialog as a GtkDialog with a GtkEntry for each end; see view_dialog.h.
#include "view_dialog.h"

#include <gtk/gtk.h>

#include <string>

#include "plot/text.h"
#include "plot/view_ranges.h"

namespace backend {
namespace {

// The GNOME desktop's spacing: 12 pixels round the content and between columns, 6 between rows.
constexpr int kBorder = 12;
constexpr int kRowSpacing = 6;
constexpr int kColumnSpacing = 12;
// Room for the longest shortest decimal of a double, "-2.2250738585072014e-308".
constexpr int kFieldChars = 24;
// The message under the fields asks for no more width than this many characters, so
// that it wraps within the fields' width rather than widening the dialog.
constexpr int kMessageChars = 30;

}  // namespace

std::optional<plot::Ranges> ask_view(GtkWindow* parent, plot::Ranges shown)
{
    // Our catalogue's words on the buttons, written as GTK's own dialogs write them: English
    // with our English texts where we have no catalogue, never GTK's language beside them.
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        plot::tr(plot::kSetViewTitle).c_str(), parent,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        plot::button_label(plot::DialogButton::cancel, '_').c_str(), GTK_RESPONSE_CANCEL,
        plot::button_label(plot::DialogButton::ok, '_').c_str(), GTK_RESPONSE_OK, nullptr);
    // Held until the end: should the pop-up go first, taking the dialog with it, the
    // dialog is still ours to destroy.
    g_object_ref(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);

    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), kRowSpacing);
    gtk_grid_set_column_spacing(GTK_GRID(grid), kColumnSpacing);
    gtk_container_set_border_width(GTK_CONTAINER(grid), kBorder);
    const plot::ViewTexts texts = plot::view_texts(shown);
    GtkEntry* fields[plot::kViewFields];
    for (std::size_t i = 0; i < plot::kViewFields; ++i) {
        const std::string name = plot::tr(plot::kViewFieldLabels[i]);
        GtkWidget* label = gtk_label_new(name.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        GtkWidget* entry = gtk_entry_new();
        fields[i] = GTK_ENTRY(entry);
        gtk_entry_set_text(fields[i], texts[i].c_str());
        gtk_entry_set_width_chars(fields[i], kFieldChars);
        // Enter in a field is OK.
        gtk_entry_set_activates_default(fields[i], TRUE);
        // The label names its field for screen readers, as its name and by their relation.
        gtk_label_set_mnemonic_widget(GTK_LABEL(label), entry);
        atk_object_set_name(gtk_widget_get_accessible(entry), name.c_str());
        gtk_grid_attach(GTK_GRID(grid), label, 0, static_cast<int>(i), 1, 1);
        gtk_grid_attach(GTK_GRID(grid), entry, 1, static_cast<int>(i), 1, 1);
    }
    // What is wrong with the fields, once OK has been pressed on them.
    GtkWidget* message = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(message), 0);
    gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(message), kMessageChars);
    gtk_grid_attach(GTK_GRID(grid), message, 0, static_cast<int>(plot::kViewFields), 2, 1);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), grid, TRUE, TRUE, 0);
    gtk_widget_show_all(grid);
    gtk_widget_hide(message);

    std::optional<plot::Ranges> chosen;
    while (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        plot::ViewTexts typed;
        for (std::size_t i = 0; i < plot::kViewFields; ++i) typed[i] = gtk_entry_get_text(fields[i]);
        const plot::ViewEntry entry = plot::read_view(typed);
        if (entry.ranges) {
            chosen = entry.ranges;
            break;
        }
        if (entry.texts)
            for (std::size_t i = 0; i < plot::kViewFields; ++i) gtk_entry_set_text(fields[i], (*entry.texts)[i].c_str());
        gtk_label_set_text(GTK_LABEL(message), entry.message.c_str());
        gtk_widget_show(message);
        // The keyboard goes to the field at fault, its text selected; a screen reader says
        // the message with the field, as its description.
        for (std::size_t i = 0; i < plot::kViewFields; ++i)
            atk_object_set_description(gtk_widget_get_accessible(GTK_WIDGET(fields[i])),
                                       i == entry.field ? entry.message.c_str() : "");
        gtk_widget_grab_focus(GTK_WIDGET(fields[entry.field]));
    }
    gtk_widget_destroy(dialog);
    g_object_unref(dialog);
    return chosen;
}

}  // namespace backend
