// SPDX-License-Identifier: MIT
// Pictures away from the screen: a bitmap for the clipboard, and files written safely;
// see picture.h.
#include "picture.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <errno.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <cstdio>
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
// signal would end the process with our temporary file left beside the old one. A signal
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

std::string display_name(const std::string& path)
{
    gchar* name = g_filename_display_basename(path.c_str());
    std::string text = name;
    g_free(name);
    return text;
}

// Where the picture goes: `path`, or the file its symbolic links lead to (made there if it
// does not exist yet), so that a link stays a link. `loop` says the links go round and
// lead nowhere.
struct Followed {
    std::string path;
    bool loop = false;
};

Followed followed(std::string path)
{
    for (int links = 0;; ++links) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) return {path, errno == ELOOP};
        if (!S_ISLNK(st.st_mode)) return {path};
        if (links == 40) return {path, true};
        gchar* target = g_file_read_link(path.c_str(), nullptr);
        if (target == nullptr) return {path};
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

// Why `st`, what a name leads to, is nothing a picture is written to; empty for a file.
std::string no_file(const struct stat& st)
{
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISFIFO(st.st_mode)) return plot::tr("it is a named pipe (FIFO), not a file");
    if (S_ISSOCK(st.st_mode)) return plot::tr("it is a socket, not a file");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return plot::tr("it is a device, not a file");
    if (S_ISDIR(st.st_mode)) return plot::tr("it is a folder, not a file");
    return plot::tr("it is not a file");
}

std::string folder_of(const std::string& path)
{
    gchar* folder = g_path_get_dirname(path.c_str());
    std::string text = folder;
    g_free(folder);
    return text;
}

// The folder's entry for a renamed file reaches the disk only with the folder.
void sync_folder(const std::string& path)
{
    const int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// All of `length` bytes at `offset`; an errno, or 0. Safe in a forked child.
int write_at(int fd, const char* data, std::size_t length, off_t offset)
{
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, data, length, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        data += n;
        length -= static_cast<std::size_t>(n);
        offset += n;
    }
    return 0;
}

bool read_all(int fd, std::string& bytes)
{
    char buffer[65536];
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
}

// Whether the file open as `fd` holds exactly `bytes`.
bool holds(int fd, const std::string& bytes)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size != static_cast<off_t>(bytes.size())) return false;
    std::string now;
    return read_all(fd, now) && now == bytes;
}

// The names of a file's extended attributes (ACLs among them, as system.posix_acl_*), each
// ended by a NUL; empty where the file system has none.
std::optional<std::string> attribute_names(int fd)
{
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP ? std::optional<std::string>(std::string()) : std::nullopt;
        std::string names(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return std::nullopt;
        names.resize(static_cast<std::size_t>(got));
        return names;
    }
}

std::vector<std::string> split_names(const std::string& names)
{
    std::vector<std::string> list;
    for (std::size_t at = 0; at < names.size();) {
        const std::size_t end = names.find('\0', at);
        list.emplace_back(names, at, end - at);
        at = end + 1;
    }
    return list;
}

// `to` gets `from`'s extended attributes, and its ACL with them, and only those.
bool copy_attributes(int from, int to)
{
    const auto from_names = attribute_names(from);
    const auto to_names = attribute_names(to);
    if (!from_names || !to_names) return false;
    const std::vector<std::string> kept = split_names(*from_names);
    for (const std::string& name : split_names(*to_names))
        if (std::find(kept.begin(), kept.end(), name) == kept.end() && ::fremovexattr(to, name.c_str()) != 0) return false;
    for (const std::string& name : kept) {
        std::string value;
        for (;;) {
            const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
            if (size < 0) return false;
            value.assign(static_cast<std::size_t>(size), '\0');
            const ssize_t got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
            if (got < 0 && errno == ERANGE) continue;
            if (got < 0) return false;
            value.resize(static_cast<std::size_t>(got));
            break;
        }
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    return true;
}

// A file of our own beside `path`, not yet named as it; -1 and errno on failure.
int make_temporary(const std::string& path, std::string& temporary, int mode)
{
    temporary = folder_of(path) + "/.plorvik-XXXXXX";
    return g_mkstemp_full(temporary.data(), O_RDWR | O_CLOEXEC, mode);
}

enum class Beside { written, failed, in_place };

std::string error_text(int error) { return std::strerror(error); }

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, the file
// open as `old` and described by `st`, keeping its owner, group, permissions, extended
// attributes and ACL. Where any of these cannot be kept, or the folder may not be written,
// the file is left as it is for writing in place.
Beside write_beside(const std::string& path, int old, const struct stat& st, const std::string& bytes, std::string& why)
{
    std::string temporary;
    const int fd = make_temporary(path, temporary, 0600);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM) return Beside::in_place;
        why = error_text(errno);
        return Beside::failed;
    }
    Beside outcome = Beside::failed;
    int error = write_at(fd, bytes.data(), bytes.size(), 0);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (error != 0) {
        why = error_text(error);
    } else {
        struct stat made;
        const bool kept = ::fstat(fd, &made) == 0 &&
                          ((made.st_uid == st.st_uid && made.st_gid == st.st_gid) || ::fchown(fd, st.st_uid, st.st_gid) == 0) &&
                          copy_attributes(old, fd) && ::fchmod(fd, st.st_mode & 07777) == 0 && ::fsync(fd) == 0;
        if (!kept) {
            outcome = Beside::in_place;
        } else if (::rename(temporary.c_str(), path.c_str()) == 0) {
            outcome = Beside::written;
        } else if (errno == EACCES || errno == EPERM) {
            // Another user's file in a folder with the sticky bit.
            outcome = Beside::in_place;
        } else {
            why = error_text(errno);
        }
    }
    ::close(fd);
    if (outcome != Beside::written) ::unlink(temporary.c_str());
    return outcome;
}

// What overwrite() tells beyond an errno: the old bytes could not be put back either, with
// or without a copy of them beside the file.
constexpr int kNotPutBack = 254;
constexpr int kNotPutBackButKept = 255;

// Keeps a copy of `old`, the file's bytes, as `backup` (when not null, and only where no
// file of that name is there yet), then writes `bytes` over the file open as `fd` from its
// start, cuts it to their length and syncs; where that fails, writes `old` back. The copy
// goes once the file holds either in full. Gives 0, the errno of the failure with the old
// bytes back, or kNotPutBack(ButKept). Safe in a forked child: no allocation, no lock.
int overwrite(int fd, const std::string& bytes, const std::string& old, const char* backup, int folder)
{
    bool kept = false;
    if (backup != nullptr) {
        const int copy = ::open(backup, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (copy >= 0) {
            kept = write_at(copy, old.data(), old.size(), 0) == 0 && ::fsync(copy) == 0;
            ::close(copy);
            if (!kept) ::unlink(backup);
            if (kept && folder >= 0) ::fsync(folder);
        }
    }
    int error = write_at(fd, bytes.data(), bytes.size(), 0);
    if (error == 0 && bytes.size() < old.size() && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (error != 0 &&
        (write_at(fd, old.data(), old.size(), 0) != 0 || ::ftruncate(fd, static_cast<off_t>(old.size())) != 0 || ::fsync(fd) != 0))
        return kept ? kNotPutBackButKept : kNotPutBack;
    if (kept) ::unlink(backup);
    if (kept && folder >= 0) ::fsync(folder);
    return error;
}

// Writes `bytes` over the file `path` (described by `st`) where it is, so that every name
// of it, its owner, permissions and attributes stay. Room for the new bytes is reserved
// first, so that a full disk leaves the file untouched; the old bytes are kept in memory
// and, where the folder allows, as "name~" beside it until the new ones are on the disk.
// The copy and the writing are done by a child process, which goes on to the end if we
// are killed, so that the file is never left half-written and no copy is left behind.
bool write_in_place(const std::string& path, const struct stat& st, const std::string& bytes, std::string& why)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = error_text(errno);
        return false;
    }
    struct stat now;
    std::string old;
    bool ok = false;
    if (::fstat(fd, &now) != 0 || !read_all(fd, old)) {
        why = error_text(errno);
    } else if (!no_file(now).empty() || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        why = no_file(now).empty() ? error_text(EAGAIN) : no_file(now);
    } else if (const int reserved = bytes.size() <= old.size()
                                        ? 0
                                        : ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) == 0 ? 0 : errno;
               reserved != 0 && reserved != EOPNOTSUPP && reserved != ENOSYS) {
        why = error_text(reserved);
    } else {
        // A name too long for the "~" gets no copy.
        const std::string backup = path + "~";
        const bool fits = display_name(path).size() < NAME_MAX;
        const int folder = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int outcome;
        const pid_t child = ::fork();
        if (child == 0) ::_exit(overwrite(fd, bytes, old, fits ? backup.c_str() : nullptr, folder));
        if (child > 0) {
            int status = 0;
            pid_t got;
            while ((got = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
            }
            // A host that ignores SIGCHLD, or reaps every child in its handler, leaves us
            // no status: the file itself then tells how the writing went.
            if (got == child) outcome = WIFEXITED(status) ? WEXITSTATUS(status) : kNotPutBack;
            else outcome = holds(fd, bytes) ? 0 : holds(fd, old) ? EIO : kNotPutBack;
        } else {
            outcome = overwrite(fd, bytes, old, fits ? backup.c_str() : nullptr, folder);
        }
        if (folder >= 0) ::close(folder);
        ok = outcome == 0;
        if (outcome == kNotPutBack) {
            why = plot::tr("it was left part-written and its old contents could not be put back");
        } else if (outcome == kNotPutBackButKept) {
            why = plot::fill(plot::tr("it was left part-written; its old contents are kept in \u201c{backup}\u201d"),
                             {{"backup", display_name(backup)}});
        } else if (!ok) {
            why = error_text(outcome);
        }
    }
    ::close(fd);
    return ok;
}

// A new file: written beside under a name of its own and given its name once complete,
// unless a file of that name appeared meanwhile.
bool write_new(const std::string& path, const std::string& bytes, std::string& why)
{
    std::string temporary;
    const int fd = make_temporary(path, temporary, 0666);
    if (fd < 0) {
        why = error_text(errno);
        return false;
    }
    int error = write_at(fd, bytes.data(), bytes.size(), 0);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    if (error == 0 && ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        error = errno;
        // A file system without RENAME_NOREPLACE: a hard link fails as well where the name is taken.
        if (error == EINVAL && ::link(temporary.c_str(), path.c_str()) == 0) error = 0;
    }
    ::unlink(temporary.c_str());
    if (error != 0) why = error_text(error);
    return error == 0;
}

// Writes `bytes` to `path`, which no link leads on from. An existing file is replaced by a
// complete copy renamed into place where that keeps all about it, and written in place
// otherwise (write_in_place); a FIFO, socket, device or folder is refused before anything
// is opened that could wait. A failed or interrupted save leaves the old bytes or the
// complete new ones.
bool replace_file(const std::string& path, const std::string& bytes, std::string& why)
{
    const SignalsHeld held;
    const int old = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (old < 0) {
        if (errno != ENOENT) {
            why = error_text(errno);
            return false;
        }
        const bool ok = write_new(path, bytes, why);
        if (ok) sync_folder(path);
        return ok;
    }
    struct stat st;
    bool ok = false;
    Beside beside = Beside::in_place;
    if (::fstat(old, &st) != 0) {
        why = error_text(errno);
        beside = Beside::failed;
    } else if (const std::string refused = no_file(st); !refused.empty()) {
        why = refused;
        beside = Beside::failed;
    } else if (st.st_nlink == 1) {
        beside = write_beside(path, old, st, bytes, why);
    }
    ::close(old);
    if (beside == Beside::written) {
        ok = true;
        sync_folder(path);
    } else if (beside == Beside::in_place) {
        ok = write_in_place(path, st, bytes, why);
    }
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
    const Followed target = followed(path);
    if (target.loop) {
        why = plot::tr("its symbolic links lead round in a loop");
        return false;
    }
    // Nothing is painted for a name that leads to no file.
    struct stat st;
    if (::stat(target.path.c_str(), &st) == 0 && !no_file(st).empty()) {
        why = no_file(st);
        return false;
    }
    Sink sink;
    if (!paint_into(picture, type, sink, why)) return false;
    return replace_file(target.path, sink.bytes, why);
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

// Why nothing can be saved as `path`: its links go round in a loop, or it leads to a FIFO,
// socket, device or folder; empty where a file can be written there. Told before anything
// is opened, as opening a FIFO to write waits for a reader.
std::string refusal(const std::string& path)
{
    const Followed target = followed(path);
    if (target.loop) return plot::tr("its symbolic links lead round in a loop");
    struct stat st;
    if (::stat(target.path.c_str(), &st) != 0) return errno == ELOOP ? plot::tr("its symbolic links lead round in a loop") : "";
    return no_file(st);
}

// What the question says of a file that is written where it is (write_in_place): one with
// other names, or one its folder does not let us replace; empty for one replaced by a
// renamed copy.
std::string in_place_note(const std::string& target, const struct stat& st)
{
    const std::string folder = folder_of(target);
    const bool own = ::geteuid() == 0 || st.st_uid == ::geteuid();
    const bool writable = ::access(folder.c_str(), W_OK) == 0;
    if (st.st_nlink == 1 && own && writable) return {};
    struct stat backup;
    const bool backed_up = writable && ::lstat((target + "~").c_str(), &backup) != 0 && errno == ENOENT &&
                           display_name(target).size() < NAME_MAX;
    const std::string why = st.st_nlink > 1 ? plot::tr("It has other names (hard links), which all show the picture: it is written where it is.")
                                            : plot::tr("Its folder does not let it be replaced: it is written where it is.");
    return why + " " +
           (backed_up ? plot::fill(plot::tr("Its old contents are kept in \u201c{backup}\u201d until the picture is complete."),
                                   {{"backup", display_name(target) + "~"}})
                      : plot::tr("No copy of its old contents can be kept beside it: should the computer stop during the save, "
                                 "the file may be left part-written."));
}

// Asks before `path` is replaced, when it is there: a plain file's content is replaced;
// through a link, the file it leads to gets the picture and the link stays. A file written
// where it is says so.
bool replace_wanted(GtkWindow* parent, const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return true;
    const std::string name = display_name(path);
    std::string primary, secondary;
    const std::string target = followed(path).path;
    if (S_ISLNK(st.st_mode)) {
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
        if (there) {
            const std::string note = in_place_note(target, st);
            if (!note.empty()) secondary += " " + note;
        }
    } else {
        primary = plot::fill(plot::tr("A file named \u201c{name}\u201d already exists. Do you want to replace it?"),
                             {{"name", name}});
        secondary = plot::tr("Replacing it will overwrite its contents.");
        const std::string note = in_place_note(target, st);
        if (!note.empty()) secondary += " " + note;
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
        // A device typed as the name (/dev/full) is no name to add an extension to.
        std::string refused = refusal(chosen->path), refused_name = display_name(chosen->path);
        if (refused.empty() && path != chosen->path) refused = refusal(path), refused_name = name;
        if (!refused.empty()) {
            recent.not_saved(path);
            tell(parent, GTK_MESSAGE_ERROR, plot::fill(plot::tr("Could not save \u201c{name}\u201d"), {{"name", refused_name}}),
                 plot::fill(plot::tr("The graph was not saved: {reason}."), {{"reason", refused}}));
            return std::nullopt;
        }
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
