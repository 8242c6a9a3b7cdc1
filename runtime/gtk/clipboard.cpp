// SPDX-License-Identifier: MIT
// Clipboard: text and image targets offered on demand; see clipboard.h.
#include "clipboard.h"

#include <gtk/gtk.h>

namespace backend {
namespace {

struct Offer {
    std::string text;
    GdkPixbuf* image;
};

enum Target : guint { kText = 1, kImage = 2 };

bool g_owned = false;  // the clipboard holds an offer of ours

void on_get(GtkClipboard*, GtkSelectionData* data, guint info, gpointer owner)
{
    const auto* offer = static_cast<const Offer*>(owner);
    if (info == kText) gtk_selection_data_set_text(data, offer->text.data(), static_cast<gint>(offer->text.size()));
    if (info == kImage && offer->image != nullptr) gtk_selection_data_set_pixbuf(data, offer->image);
}

void on_clear(GtkClipboard*, gpointer owner)
{
    auto* offer = static_cast<Offer*>(owner);
    if (offer->image != nullptr) g_object_unref(offer->image);
    delete offer;
    g_owned = false;
}

}  // namespace

void copy_to_clipboard(GtkWidget* widget, std::string text, GdkPixbuf* image)
{
    GtkClipboard* clipboard = gtk_widget_get_clipboard(widget, GDK_SELECTION_CLIPBOARD);
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    if (!text.empty()) gtk_target_list_add_text_targets(list, kText);
    if (image != nullptr) gtk_target_list_add_image_targets(list, kImage, TRUE);
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    gtk_target_list_unref(list);
    auto* offer = new Offer{std::move(text), image != nullptr ? GDK_PIXBUF(g_object_ref(image)) : nullptr};
    if (gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count), on_get, on_clear, offer)) {
        g_owned = true;
        // Every target may be stored by a clipboard manager when we end.
        gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    } else {
        on_clear(clipboard, offer);
    }
    gtk_target_table_free(targets, count);
}

void keep_clipboard()
{
    if (!g_owned) return;
    gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
}

}  // namespace backend
