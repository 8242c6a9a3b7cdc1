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

enum Target : guint { kText = 1, kTextAsString = 2, kImage = 3 };

// The data table is ASCII: valid as it is in each of these, so every request is answered
// with the same bytes and none is converted on the way (GTK's own text targets convert
// to COMPOUND_TEXT and to CRLF text/plain, on the main thread, a copy each).
const GtkTargetEntry kTextTargets[] = {
    {const_cast<gchar*>("UTF8_STRING"), 0, kText},
    {const_cast<gchar*>("text/plain;charset=utf-8"), 0, kText},
    {const_cast<gchar*>("text/plain"), 0, kText},
    {const_cast<gchar*>("STRING"), 0, kText},
    {const_cast<gchar*>("COMPOUND_TEXT"), 0, kText},
    // TEXT asks the owner to choose: ASCII is a STRING.
    {const_cast<gchar*>("TEXT"), 0, kTextAsString},
};
// Only PNG: the pixbuf savers' other types (ICO, for one) refuse pictures of this size.
const GtkTargetEntry kImageTarget = {const_cast<gchar*>("image/png"), 0, kImage};

bool g_owned = false;  // the clipboard holds an offer of ours
GdkAtom g_kept[2];     // the forms a clipboard manager is asked to keep
gint g_kept_count = 0;

// How long the clipboard manager has to take the copy: a manager copies a few megabytes
// in well under that; one that does not answer keeps no one waiting longer.
constexpr guint kStoreWaitMs = 1000;

struct Store {
    GMainLoop* loop;
    GdkAtom manager;
    guint timeout = 0;
};

// The manager's answer to SAVE_TARGETS, whether it kept the copy or not.
gboolean on_store_answered(GtkWidget*, GdkEventSelection* event, gpointer data)
{
    auto* store = static_cast<Store*>(data);
    if (event->selection == store->manager) g_main_loop_quit(store->loop);
    return FALSE;
}

gboolean on_store_late(gpointer data)
{
    auto* store = static_cast<Store*>(data);
    store->timeout = 0;
    g_main_loop_quit(store->loop);
    return G_SOURCE_REMOVE;
}

void on_get(GtkClipboard*, GtkSelectionData* data, guint info, gpointer owner)
{
    const auto* offer = static_cast<const Offer*>(owner);
    if (info == kText || info == kTextAsString) {
        // copy_to_clipboard took no text longer than a gint holds.
        const GdkAtom type = info == kText ? gtk_selection_data_get_target(data) : gdk_atom_intern_static_string("STRING");
        gtk_selection_data_set(data, type, 8, reinterpret_cast<const guchar*>(offer->text.data()),
                               static_cast<gint>(offer->text.size()));
    }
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

bool copy_to_clipboard(GtkWidget* widget, std::string text, GdkPixbuf* image)
{
    if (text.size() > kLongestClipboardText) return false;
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(gtk_widget_get_display(widget), GDK_SELECTION_CLIPBOARD);
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    if (!text.empty()) gtk_target_list_add_table(list, kTextTargets, G_N_ELEMENTS(kTextTargets));
    if (image != nullptr) gtk_target_list_add_table(list, &kImageTarget, 1);
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    gtk_target_list_unref(list);
    auto* offer = new Offer{std::move(text), image != nullptr ? GDK_PIXBUF(g_object_ref(image)) : nullptr};
    const bool set = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count), on_get, on_clear, offer);
    if (set) {
        g_owned = true;
        // A clipboard manager keeps one form of each when we end: the same bytes need
        // not be held six times over. Handed over by keep_clipboard, not by GTK's own
        // store, which would wait 10 s for a manager that does not answer.
        g_kept_count = 0;
        if (!offer->text.empty()) g_kept[g_kept_count++] = gdk_atom_intern_static_string(kTextTargets[0].target);
        if (offer->image != nullptr) g_kept[g_kept_count++] = gdk_atom_intern_static_string(kImageTarget.target);
    } else {
        on_clear(clipboard, offer);
    }
    gtk_target_table_free(targets, count);
    return set;
}

void keep_clipboard()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!g_owned || g_kept_count == 0 || display == nullptr || !gdk_display_supports_clipboard_persistence(display))
        return;
    // The request freedesktop.org's clipboard manager convention describes, from a window
    // of our own, answered while the loop below runs: the manager asks our clipboard for
    // the kept forms, which GTK serves, and then answers the request.
    GtkWidget* requestor = gtk_invisible_new_for_screen(gdk_display_get_default_screen(display));
    gtk_widget_realize(requestor);
    Store store{g_main_loop_new(nullptr, FALSE), gdk_atom_intern_static_string("CLIPBOARD_MANAGER")};
    g_signal_connect(requestor, "selection-notify-event", G_CALLBACK(on_store_answered), &store);
    store.timeout = g_timeout_add(kStoreWaitMs, on_store_late, &store);
    gdk_display_store_clipboard(display, gtk_widget_get_window(requestor), GDK_CURRENT_TIME, g_kept, g_kept_count);
    g_main_loop_run(store.loop);
    if (store.timeout != 0) g_source_remove(store.timeout);
    g_main_loop_unref(store.loop);
    gtk_widget_destroy(requestor);
}

}  // namespace backend
