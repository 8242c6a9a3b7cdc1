// SPDX-License-Identifier: MIT
// Pictures away from the screen: a bitmap for the clipboard, and files written safely;
// see picture.h.
#include "picture.h"

#include <cairo-pdf.h>
#include <gio/gfiledescriptorbased.h>
#include <cairo-svg.h>
#include <errno.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <algorithm>
#include <optional>
#include <vector>
#include <string>

#include "display_lost.h"
#include "plot/file_type.h"
#include "plot/text.h"

namespace backend {
namespace {

// Where cairo's stream writers send their bytes: the file's whole content, in memory, so
// that the file itself is written in one short stretch once the picture is complete.
struct Sink {
    std::string bytes;
    bool out_of_memory = false;
};

cairo_status_t write_to_sink(void* closure, const unsigned char* data, unsigned int length)
{
    auto* sink = static_cast<Sink*>(closure);
    try {
        sink->bytes.append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        sink->out_of_memory = true;
        return CAIRO_STATUS_NO_MEMORY;
    }
    return CAIRO_STATUS_SUCCESS;
}

cairo_surface_t* bitmap_of(const Picture& picture, cairo_format_t format)
{
    const int scale = std::max(1, picture.scale);
    const int width = std::max(1, static_cast<int>(std::lround(picture.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(picture.height * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_t* cr = cairo_create(surface);
    picture.paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

// Paints the picture into `sink` in the format of `type`.
bool paint_into(const Picture& picture, plot::FileType type, Sink& sink, std::string& why)
{
    cairo_surface_t* surface = nullptr;
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (type == plot::FileType::png) {
        surface = bitmap_of(picture, CAIRO_FORMAT_RGB24);
        status = cairo_surface_write_to_png_stream(surface, write_to_sink, &sink);
    } else {
        if (type == plot::FileType::svg) {
            surface = cairo_svg_surface_create_for_stream(write_to_sink, &sink, picture.width, picture.height);
            // Sized in pixels, as the window shows it: cairo's default unit is the point,
            // which a reader at 96 pixels an inch opens a third larger.
            cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
        } else {
            // One logical pixel is a point: the page is the picture at 72 dpi.
            surface = cairo_pdf_surface_create_for_stream(write_to_sink, &sink, picture.width, picture.height);
        }
        cairo_t* cr = cairo_create(surface);
        picture.paint(cr);
        status = cairo_status(cr);
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    }
    if (status == CAIRO_STATUS_SUCCESS && surface != nullptr) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status == CAIRO_STATUS_SUCCESS) return true;
    why = sink.out_of_memory ? plot::tr("out of memory") : cairo_status_to_string(status);
    return false;
}

// SIGINT, SIGTERM and SIGHUP are held off while a file is written and come after it: a
// signal would end the process with GIO's temporary file left beside the old one. A signal
// ignored stays ignored; one that came is raised again once the old handling is back.
volatile std::sig_atomic_t g_held_signal = 0;

class SignalsHeld {
public:
    SignalsHeld()
    {
        g_held_signal = 0;
        struct sigaction hold = {};
        hold.sa_handler = [](int signal) { g_held_signal = signal; };
        hold.sa_flags = SA_RESTART;
        sigfillset(&hold.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            ::sigaction(kSignals[i], nullptr, &old_[i]);
            if (old_[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &hold, nullptr);
        }
    }
    ~SignalsHeld()
    {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
        if (g_held_signal != 0) ::raise(g_held_signal);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction old_[std::size(kSignals)];
};

// Where the picture goes: `path`, or the file its symbolic links lead to (made there if it
// does not exist yet), so that a link stays a link. GIO would write through a link in
// place rather than beside and rename.
std::string followed(std::string path, std::string& why)
{
    for (int links = 0;; ++links) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        if (links == 40) {
            why = std::strerror(ELOOP);
            return {};
        }
        gchar* target = g_file_read_link(path.c_str(), nullptr);
        if (target == nullptr) return path;
        if (g_path_is_absolute(target)) {
            path = target;
        } else {
            gchar* folder = g_path_get_dirname(path.c_str());
            gchar* joined = g_build_filename(folder, target, nullptr);
            path = joined;
            g_free(joined);
            g_free(folder);
        }
        g_free(target);
    }
}

// The folder's entry for a renamed file reaches the disk only with the folder.
void sync_folder(const std::string& path)
{
    gchar* folder = g_path_get_dirname(path.c_str());
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    g_free(folder);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes `bytes` to `path` through GIO's g_file_replace: beside the file and renamed over
// it, with the replaced file's permissions and, where it may, its owner and group; in place
// where a rename would split a hard link or could not keep the owner. A new file gets the
// permissions a new file gets.
bool replace_file(const std::string& path, const std::string& bytes, std::string& why)
{
    struct stat before;
    const bool existed = ::stat(path.c_str(), &before) == 0;
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    bool ok = false;
    {
        const SignalsHeld held;
        GFileOutputStream* stream = g_file_replace(file, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, &error);
        if (stream != nullptr) {
            GOutputStream* out = G_OUTPUT_STREAM(stream);
            ok = g_output_stream_write_all(out, bytes.data(), bytes.size(), nullptr, nullptr, &error);
            // The content reaches the disk before the name does.
            if (ok && G_IS_FILE_DESCRIPTOR_BASED(stream) &&
                ::fsync(g_file_descriptor_based_get_fd(G_FILE_DESCRIPTOR_BASED(stream))) != 0) {
                g_set_error_literal(&error, G_IO_ERROR, g_io_error_from_errno(errno), std::strerror(errno));
                ok = false;
            }
            if (!ok) {
                // A cancelled close takes the temporary file away and leaves the old one.
                GCancellable* cancel = g_cancellable_new();
                g_cancellable_cancel(cancel);
                g_output_stream_close(out, cancel, nullptr);
                g_object_unref(cancel);
            } else if (!g_output_stream_close(out, nullptr, &error)) {
                ok = false;
            }
            g_object_unref(stream);
        }
        // A new file is written under its own name: a failure takes it away again.
        if (!ok && !existed) ::unlink(path.c_str());
        if (ok) sync_folder(path);
    }
    g_object_unref(file);
    if (!ok) {
        why = error != nullptr ? error->message : plot::tr("the file could not be written");
        // GIO's messages start with the name, which the dialog says already.
        const std::string::size_type named = why.find(path);
        const std::string::size_type colon = named == std::string::npos ? named : why.find(": ", named + path.size());
        if (colon != std::string::npos) why.erase(0, colon + 2);
    }
    if (error != nullptr) g_error_free(error);
    return ok;
}

// A message over `parent`, its text wrapped at any character where a word is too long for
// a line (a file name of 255 bytes has no space in it), so that it is never wider than
// the screen. No buttons yet: the caller adds ours (plot::button_label), as GTK's own
// would be in GTK's language where we have no catalogue and our texts are English.
GtkWidget* message_dialog(GtkWindow* parent, GtkMessageType type, const std::string& primary, const std::string& secondary)
{
    GtkWidget* dialog = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                               GTK_BUTTONS_NONE, "%s", primary.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), plot::tr("Saving the graph").c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", secondary.c_str());
    GList* labels = gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))));
    for (GList* l = labels; l != nullptr; l = l->next) {
        if (!GTK_IS_LABEL(l->data)) continue;
        GtkLabel* label = GTK_LABEL(l->data);
        gtk_label_set_line_wrap(label, TRUE);
        gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
        gtk_label_set_max_width_chars(label, 60);
    }
    g_list_free(labels);
    return dialog;
}

void tell(GtkWindow* parent, GtkMessageType type, const std::string& primary, const std::string& secondary)
{
    GtkWidget* dialog = message_dialog(parent, type, primary, secondary);
    gtk_dialog_add_button(GTK_DIALOG(dialog), plot::button_label(plot::DialogButton::close, '_').c_str(), GTK_RESPONSE_CLOSE);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

std::string display_name(const std::string& path)
{
    gchar* name = g_filename_display_basename(path.c_str());
    std::string text = name;
    g_free(name);
    return text;
}

}  // namespace

GdkPixbuf* picture_pixbuf(const Picture& picture)
{
    cairo_surface_t* surface = bitmap_of(picture, CAIRO_FORMAT_RGB24);
    GdkPixbuf* pixbuf = nullptr;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
        pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, cairo_image_surface_get_width(surface),
                                             cairo_image_surface_get_height(surface));
    cairo_surface_destroy(surface);
    return pixbuf;
}

bool write_picture(const Picture& picture, const std::string& path, std::string& why)
{
    const plot::FileType type = plot::file_type_of(path);
    if (type == plot::FileType::unknown) {
        why = plot::tr("the name does not end in .png, .svg or .pdf");
        return false;
    }
    const std::string target = followed(path, why);
    if (target.empty()) return false;
    Sink sink;
    if (!paint_into(picture, type, sink, why)) return false;
    return replace_file(target, sink.bytes, why);
}

namespace {

// GTK's file chooser adds the file chosen to the recent files as it is accepted, before
// anything is written, and GTK writes them out a moment later. Until a save has succeeded,
// the default recent manager's "changed", whose default handler writes the file, does
// nothing; a name whose save failed is taken out of the list again unless it was there
// before. A successful save lets the list be written, with that file in it.
class RecentFiles {
public:
    RecentFiles() : manager_(gtk_recent_manager_get_default())
    {
        GList* items = gtk_recent_manager_get_items(manager_);
        for (GList* i = items; i != nullptr; i = i->next) {
            known_.emplace_back(gtk_recent_info_get_uri(static_cast<GtkRecentInfo*>(i->data)));
            gtk_recent_info_unref(static_cast<GtkRecentInfo*>(i->data));
        }
        g_list_free(items);
        // "changed" runs its default handler first: it is taken over, once, and passed on
        // only while no save is being made.
        static const bool overridden = [] {
            g_signal_override_class_handler("changed", GTK_TYPE_RECENT_MANAGER, G_CALLBACK(+[](GtkRecentManager* manager) {
                if (!held_) g_signal_chain_from_overridden_handler(manager);
            }));
            return true;
        }();
        (void)overridden;
        held_ = true;
    }

    void saved(const std::string& path)
    {
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        if (uri == nullptr) return;
        held_ = false;
        gtk_recent_manager_add_item(manager_, uri);
        g_free(uri);
    }

    void not_saved(const std::string& path)
    {
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        if (uri == nullptr) return;
        if (std::find(known_.begin(), known_.end(), uri) == known_.end())
            gtk_recent_manager_remove_item(manager_, uri, nullptr);
        g_free(uri);
    }

private:
    GtkRecentManager* manager_;
    std::vector<std::string> known_;
    static inline bool held_ = false;  // the list is not written
};

// Asks before `path` is replaced, when it is there: a plain file's content is replaced;
// through a link, the file it leads to gets the picture and the link stays.
bool replace_wanted(GtkWindow* parent, const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return true;
    const std::string name = display_name(path);
    std::string primary, secondary;
    if (S_ISLNK(st.st_mode)) {
        std::string why;
        const std::string target = followed(path, why);
        gchar* shown = g_filename_display_name(target.c_str());
        const bool there = ::stat(path.c_str(), &st) == 0;
        primary = plot::fill(plot::tr("\u201c{name}\u201d is a link to \u201c{target}\u201d. Save through it?"),
                             {{"name", name}, {"target", shown}});
        secondary = plot::fill(
            there ? plot::tr("The picture replaces the contents of \u201c{target}\u201d; the link stays as it is.")
                  : plot::tr("The link leads to no file: \u201c{target}\u201d is made with the picture; "
                             "the link stays as it is."),
            {{"target", shown}});
        g_free(shown);
    } else {
        primary = plot::fill(plot::tr("A file named \u201c{name}\u201d already exists. Do you want to replace it?"),
                             {{"name", name}});
        secondary = plot::tr("Replacing it will overwrite its contents.");
    }
    GtkWidget* dialog = message_dialog(parent, GTK_MESSAGE_QUESTION, primary, secondary);
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), plot::button_label(plot::DialogButton::cancel, '_').c_str(), GTK_RESPONSE_CANCEL,
                           plot::button_label(plot::DialogButton::replace, '_').c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    const bool replace = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
    gtk_widget_destroy(dialog);
    return replace;
}

// What the user chose in the save dialog: the path as the dialog gives it, and the type
// picked in its list (unknown when the dialog tells none).
struct Chosen {
    std::string path;
    plot::FileType type;
};

// The save dialog's type list, in its order.
struct ListedType {
    plot::FileType type;
    const char* label;
    const char* mime_type;
};
constexpr ListedType kListedTypes[] = {{plot::FileType::png, plot::tr_mark("PNG image"), "image/png"},
                                       {plot::FileType::svg, plot::tr_mark("SVG image"), "image/svg+xml"},
                                       {plot::FileType::pdf, plot::tr_mark("PDF document"), "application/pdf"}};

// The list's filters, each standing for the type of kListedTypes at its place.
struct TypeList {
    GtkFileFilter* filters[std::size(kListedTypes)];

    plot::FileType type_of(const GtkFileFilter* filter) const
    {
        for (std::size_t i = 0; i < std::size(kListedTypes); ++i)
            if (filters[i] == filter) return kListedTypes[i].type;
        return plot::FileType::unknown;
    }
};

// A type picked in `dialog`'s list: the name in its field gets that type's extension
// (plot::name_for_type), as in GNOME's programs.
void type_picked(GtkFileChooser* dialog, const TypeList& list)
{
    const plot::FileType type = list.type_of(gtk_file_chooser_get_filter(dialog));
    gchar* shown = gtk_file_chooser_get_current_name(dialog);
    if (shown == nullptr) return;
    const std::string renamed = plot::name_for_type(shown, type);
    if (renamed != shown) gtk_file_chooser_set_current_name(dialog, renamed.c_str());
    g_free(shown);
}

// GtkFileChooserNative shows a GtkFileChooserDialog of its own where no portal takes the
// dialog over, and does not pass that dialog's notifications on: it is the toplevel window
// that came with the native, which was not among `before`. Null where there is none.
GtkFileChooser* own_dialog(GList* before)
{
    GtkFileChooser* found = nullptr;
    GList* now = gtk_window_list_toplevels();
    for (GList* w = now; w != nullptr && found == nullptr; w = w->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && g_list_find(before, w->data) == nullptr) found = GTK_FILE_CHOOSER(w->data);
    g_list_free(now);
    return found;
}

// The desktop's save dialog, proposing `name` in `folder` (the dialog's own choice when
// empty), with the type list at `type`; the path and type chosen, or nothing. The dialog is
// gone when this returns, so that the file written next does not reach a dialog being
// taken down through its folder monitor.
std::optional<Chosen> ask_for_file(GtkWindow* parent, const std::string& name, const std::string& folder,
                                   plot::FileType type)
{
    GList* before = gtk_window_list_toplevels();
    // The buttons in our words, which our catalogues write as GTK's do: in a language we
    // have no catalogue for they stay English, with our title and type list, though the
    // chooser's own texts (its places, its column heads) are GTK's, in the desktop's.
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        plot::tr("Save the graph").c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE,
        plot::button_label(plot::DialogButton::save, '_').c_str(), plot::button_label(plot::DialogButton::cancel, '_').c_str());
    GtkFileChooser* const dialog = own_dialog(before);
    g_list_free(before);
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    // The question before replacing is ours (replace_wanted), as it says what becomes of a
    // link, and is asked about the name written, which may have had an extension added.
    gtk_file_chooser_set_do_overwrite_confirmation(files, FALSE);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    TypeList list{};
    for (std::size_t i = 0; i < std::size(kListedTypes); ++i) {
        list.filters[i] = gtk_file_filter_new();
        gtk_file_filter_set_name(list.filters[i], plot::tr(kListedTypes[i].label).c_str());
        gtk_file_filter_add_mime_type(list.filters[i], kListedTypes[i].mime_type);
        // The chooser holds a reference of its own from here.
        gtk_file_chooser_add_filter(files, list.filters[i]);
        if (kListedTypes[i].type == type) gtk_file_chooser_set_filter(files, list.filters[i]);
    }
    if (!folder.empty()) gtk_file_chooser_set_current_folder(files, folder.c_str());
    gtk_file_chooser_set_current_name(files, name.c_str());
    // Watched from here, so that only the user's picks rename.
    const gulong watch =
        dialog == nullptr ? 0
                          : g_signal_connect(dialog, "notify::filter", G_CALLBACK(+[](GtkFileChooser* picked, GParamSpec*, gpointer data) {
                                                 type_picked(picked, *static_cast<const TypeList*>(data));
                                             }),
                                             &list);
    std::optional<Chosen> chosen;
    const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser));
    if (watch != 0) g_signal_handler_disconnect(dialog, watch);
    if (response == GTK_RESPONSE_ACCEPT) {
        // Null for a place that is no local file: nothing we could write to.
        if (gchar* path = gtk_file_chooser_get_filename(files)) {
            chosen = Chosen{path, list.type_of(gtk_file_chooser_get_filter(files))};
            g_free(path);
        }
    }
    g_object_unref(chooser);
    while (gtk_events_pending()) gtk_main_iteration();
    return chosen;
}

}  // namespace

std::optional<std::string> save_picture_as(GtkWindow* parent, const Picture& picture, const std::string& proposed_name)
{
    std::string name = proposed_name, folder;
    plot::FileType type = plot::file_type_of(proposed_name);
    RecentFiles recent;
    for (;;) {
        const auto chosen = ask_for_file(parent, name, folder, type);
        if (!chosen || display_lost()) return std::nullopt;
        if (chosen->type != plot::FileType::unknown) type = chosen->type;
        const plot::NameToSave to_save = plot::name_to_save(chosen->path, chosen->type);
        const std::string& path = to_save.name;
        // The chooser put the name it was given in the recent files.
        if (path != chosen->path) recent.not_saved(chosen->path);
        name = display_name(path);
        if (to_save.type != plot::FileType::unknown) {
            const bool replace = replace_wanted(parent, path);
            if (display_lost()) return std::nullopt;
            if (replace) {
                std::string why;
                if (write_picture(picture, path, why)) {
                    recent.saved(path);
                    return name;
                }
                recent.not_saved(path);
                tell(parent, GTK_MESSAGE_ERROR,
                     plot::fill(plot::tr("Could not save \u201c{name}\u201d"), {{"name", name}}),
                     plot::fill(plot::tr("The graph was not saved: {reason}."), {{"reason", why}}));
                return std::nullopt;
            }
            recent.not_saved(path);
        } else {
            recent.not_saved(path);
            // Never a PNG under another name: ask again, with the name as typed.
            tell(parent, GTK_MESSAGE_WARNING,
                 plot::fill(plot::tr("Cannot save as \u201c{name}\u201d"), {{"name", name}}),
                 plot::tr("Choose a name ending in .png, .svg or .pdf: the file type follows the name."));
            if (display_lost()) return std::nullopt;
        }
        gchar* where = g_path_get_dirname(path.c_str());
        folder = where;
        g_free(where);
    }
}

}  // namespace backend
