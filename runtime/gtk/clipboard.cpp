// SPDX-License-Identifier: MIT
// Clipboard: text and image targets offered on demand; see clipboard.h.
#include "clipboard.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <climits>
#include <list>
#include <memory>

namespace backend {
namespace {

struct Offer {
    // Shared with the pastes under way on X11, each of which reads it in pieces.
    std::shared_ptr<const std::string> text;
    GdkPixbuf* image;
};

Offer* g_offer = nullptr;  // what the clipboard holds of ours, if anything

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
        gtk_selection_data_set(data, type, 8, reinterpret_cast<const guchar*>(offer->text->data()),
                               static_cast<gint>(offer->text->size()));
    }
    if (info == kImage && offer->image != nullptr) gtk_selection_data_set_pixbuf(data, offer->image);
}

void on_clear(GtkClipboard*, gpointer owner)
{
    auto* offer = static_cast<Offer*>(owner);
    if (offer->image != nullptr) g_object_unref(offer->image);
    if (offer == g_offer) g_offer = nullptr;
    delete offer;
    g_owned = false;
}

// -- Pastes on X11, served from the one text --
//
// GTK answers a paste by filling a GtkSelectionData, a copy of the whole text per request,
// held until the requestor has read it all or gives up: a few pastes of a copy of hundreds
// of megabytes at once do not fit. So on X11 the text targets are answered here, before GTK
// sees the request: a text of one piece is written at once; a longer one is handed over
// with the ICCCM's INCR protocol, a piece each time the requestor deletes the property,
// written straight from the shared text. A paste under way holds only where it is.

// One INCR transfer: the property of a requestor's window that the pieces go to.
struct Transfer {
    Window requestor;
    Atom property;
    Atom type;
    std::shared_ptr<const std::string> data;
    std::size_t offset = 0;
    bool written = false;  // the last piece is out: the empty one that ends it follows
    long old_mask = 0;     // our connection's events on the requestor before the transfer
    gint64 last = 0;       // when the requestor last took a piece (g_get_monotonic_time)
};

std::list<Transfer> g_transfers;
guint g_ticker = 0;
bool g_filter_added = false;

// A requestor that takes no piece for this long has stopped reading, or has gone without
// its window going: its transfer ends, so that a new copy does not wait on it.
constexpr gint64 kStalledUs = 10 * G_USEC_PER_SEC;
// The largest piece: within the server's request size, and small enough that writing one
// does not hold the pop-up's events back.
constexpr std::size_t kLongestPiece = 1 << 20;

Display* xdisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

Atom xatom(const char* name) { return gdk_x11_get_xatom_by_name_for_display(gdk_display_get_default(), name); }

std::size_t piece_size(Display* dpy)
{
    long units = XExtendedMaxRequestSize(dpy);
    if (units == 0) units = XMaxRequestSize(dpy);
    // Four bytes a unit, less the request's own header.
    const std::size_t bytes = static_cast<std::size_t>(units) * 4 - 64;
    return std::min(bytes, kLongestPiece);
}

// Ends a transfer, and gives the requestor's window back the events we had on it.
void end_transfer(std::list<Transfer>::iterator t)
{
    const Window requestor = t->requestor;
    const long old_mask = t->old_mask;
    g_transfers.erase(t);
    const bool more = std::any_of(g_transfers.begin(), g_transfers.end(),
                                  [&](const Transfer& other) { return other.requestor == requestor; });
    if (!more) {
        GdkDisplay* display = gdk_display_get_default();
        gdk_x11_display_error_trap_push(display);
        XSelectInput(xdisplay(), requestor, old_mask);
        gdk_x11_display_error_trap_pop_ignored(display);
    }
}

gboolean on_tick(gpointer)
{
    const gint64 now = g_get_monotonic_time();
    for (auto t = g_transfers.begin(); t != g_transfers.end();) {
        auto next = std::next(t);
        if (now - t->last > kStalledUs) end_transfer(t);
        t = next;
    }
    if (!g_transfers.empty()) return G_SOURCE_CONTINUE;
    g_ticker = 0;
    return G_SOURCE_REMOVE;
}

// Writes `data` as `type` to `property` of `requestor`: at once when it fits in a piece,
// else as the start of an INCR transfer. The caller traps X errors (the requestor's window
// may be gone).
void hand_over(Window requestor, Atom property, Atom type, std::shared_ptr<const std::string> data)
{
    Display* dpy = xdisplay();
    if (data->size() <= piece_size(dpy)) {
        XChangeProperty(dpy, requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data->data()), static_cast<int>(data->size()));
        return;
    }
    // The pieces are asked for by deleting the property: we need to hear of it.
    long old_mask = 0;
    const auto same = [&](const Transfer& t) { return t.requestor == requestor; };
    if (auto other = std::find_if(g_transfers.begin(), g_transfers.end(), same); other != g_transfers.end()) {
        old_mask = other->old_mask;
    } else {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(dpy, requestor, &attributes) == 0) return;
        old_mask = attributes.your_event_mask;
        XSelectInput(dpy, requestor, old_mask | PropertyChangeMask | StructureNotifyMask);
    }
    // A request again into a property under way starts that one over.
    for (auto t = g_transfers.begin(); t != g_transfers.end(); ++t)
        if (t->requestor == requestor && t->property == property) {
            g_transfers.erase(t);
            break;
        }
    // The size is a lower bound of what follows (copy_to_clipboard keeps the text below 2^31).
    const long size = static_cast<long>(data->size());
    XChangeProperty(dpy, requestor, property, xatom("INCR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    g_transfers.push_back(Transfer{requestor, property, type, std::move(data), 0, false, old_mask,
                                   g_get_monotonic_time()});
    if (g_ticker == 0) g_ticker = g_timeout_add_seconds(1, on_tick, nullptr);
}

// The next piece of the transfer into `property` of `requestor`, if there is one.
void next_piece(Window requestor, Atom property)
{
    auto t = std::find_if(g_transfers.begin(), g_transfers.end(),
                          [&](const Transfer& x) { return x.requestor == requestor && x.property == property; });
    if (t == g_transfers.end()) return;
    Display* dpy = xdisplay();
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    const std::size_t length = t->written ? 0 : std::min(piece_size(dpy), t->data->size() - t->offset);
    XChangeProperty(dpy, requestor, property, t->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(t->data->data() + t->offset), static_cast<int>(length));
    gdk_x11_display_error_trap_pop_ignored(display);
    if (t->written) {
        end_transfer(t);
        return;
    }
    t->offset += length;
    t->written = t->offset == t->data->size();
    t->last = g_get_monotonic_time();
}

// The type a text target is answered with, or None for a target that is not ours to answer.
Atom text_type(Atom target)
{
    if (target == xatom("TEXT")) return XA_STRING;
    for (const GtkTargetEntry& entry : kTextTargets)
        if (entry.info == kText && target == xatom(entry.target)) return target;
    return None;
}

void notify(const XSelectionRequestEvent& request, Atom property)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = request.display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(request.display, request.requestor, False, NoEventMask, &reply);
}

// The PNG of the picture, for a MULTIPLE request that asks for it with the text.
std::shared_ptr<const std::string> png_of(GdkPixbuf* image)
{
    gchar* bytes = nullptr;
    gsize size = 0;
    if (image == nullptr || !gdk_pixbuf_save_to_buffer(image, &bytes, &size, "png", nullptr, nullptr)) return nullptr;
    auto png = std::make_shared<const std::string>(bytes, size);
    g_free(bytes);
    return png;
}

// A MULTIPLE request that asks for some text: every pair answered here (GTK would take a
// copy of the text for each). A target that is neither text nor the picture is refused in
// the pair list, as the ICCCM has it.
bool serve_multiple(const XSelectionRequestEvent& request)
{
    if (request.property == None) return false;
    Display* dpy = request.display;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(dpy, request.requestor, request.property, 0, LONG_MAX / 4, False, AnyPropertyType, &type,
                           &format, &count, &after, &value) != Success || value == nullptr) {
        return false;
    }
    auto* pairs = reinterpret_cast<long*>(value);  // format 32 arrives as longs
    bool text = false;
    if (format == 32)
        for (unsigned long i = 0; i + 1 < count; i += 2) text = text || text_type(static_cast<Atom>(pairs[i])) != None;
    if (!text) {
        XFree(value);
        return false;  // GTK's to answer
    }
    bool refused = false;
    for (unsigned long i = 0; i + 1 < count; i += 2) {
        const Atom target = static_cast<Atom>(pairs[i]);
        const Atom property = static_cast<Atom>(pairs[i + 1]);
        if (const Atom kind = text_type(target); kind != None && property != None) {
            hand_over(request.requestor, property, kind, g_offer->text);
        } else if (auto png = target == xatom(kImageTarget.target) && property != None ? png_of(g_offer->image) : nullptr) {
            hand_over(request.requestor, property, target, std::move(png));
        } else {
            pairs[i + 1] = None;
            refused = true;
        }
    }
    if (refused)
        XChangeProperty(dpy, request.requestor, request.property, type, 32, PropModeReplace, value,
                        static_cast<int>(count));
    XFree(value);
    notify(request, request.property);
    return true;
}

// True when the request was answered here.
bool serve(const XSelectionRequestEvent& request)
{
    if (g_offer == nullptr || !g_offer->text || g_offer->text->empty() || request.selection != xatom("CLIPBOARD"))
        return false;
    GdkDisplay* display = gdk_display_get_default();
    bool served = false;
    gdk_x11_display_error_trap_push(display);
    if (request.target == xatom("MULTIPLE")) {
        served = serve_multiple(request);
    } else if (const Atom kind = text_type(request.target); kind != None) {
        // A requestor of before the ICCCM names no property: the target is the property.
        const Atom property = request.property != None ? request.property : request.target;
        hand_over(request.requestor, property, kind, g_offer->text);
        notify(request, property);
        served = true;
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    return served;
}

GdkFilterReturn on_x_event(GdkXEvent* native, GdkEvent*, gpointer)
{
    const XEvent* event = static_cast<const XEvent*>(native);
    switch (event->type) {
    case SelectionRequest:
        return serve(event->xselectionrequest) ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
    case PropertyNotify:
        if (event->xproperty.state == PropertyDelete) next_piece(event->xproperty.window, event->xproperty.atom);
        return GDK_FILTER_CONTINUE;
    case DestroyNotify:
        for (auto t = g_transfers.begin(); t != g_transfers.end();) {
            auto next = std::next(t);
            if (t->requestor == event->xdestroywindow.window) g_transfers.erase(t);
            t = next;
        }
        return GDK_FILTER_CONTINUE;
    default:
        return GDK_FILTER_CONTINUE;
    }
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
    auto* offer = new Offer{std::make_shared<const std::string>(std::move(text)),
                            image != nullptr ? GDK_PIXBUF(g_object_ref(image)) : nullptr};
    const bool set = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count), on_get, on_clear, offer);
    if (set) {
        g_owned = true;
        g_offer = offer;
        if (GDK_IS_X11_DISPLAY(gtk_widget_get_display(widget)) && !g_filter_added) {
            gdk_window_add_filter(nullptr, on_x_event, nullptr);
            g_filter_added = true;
        }
        // A clipboard manager keeps one form of each when we end: the same bytes need
        // not be held six times over. Handed over by keep_clipboard, not by GTK's own
        // store, which would wait 10 s for a manager that does not answer.
        g_kept_count = 0;
        if (!offer->text->empty()) g_kept[g_kept_count++] = gdk_atom_intern_static_string(kTextTargets[0].target);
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
