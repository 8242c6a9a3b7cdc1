// SPDX-License-Identifier: MIT
// Linux back end: the process around the pop-up, with GTK 3.
//
// Implements backend.h:
//  - start():  gtk_init_check with no arguments, so nothing on our command line is taken
//              as a GTK option; names the displays it tried, by back end, when none can
//              be opened. X11 and Wayland alike.
//  - report(): one line on stderr; also when the connection to the Wayland compositor
//              breaks, in place of GDK's own message.
//  - a lost X server: Xlib is told not to end the process (display_lost.h); the pop-up
//              returns kPopupNoWindow with the line that says so.
//              report_failure() too writes the line alone: started from the desktop's
//              menu, a program's stderr goes to the session's log.
//  - stop():   nothing to release.
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "backend.h"
#include "display_lost.h"
#include "room.h"
#include "toolkit_process.h"

// Xlib's own view of a display, for its output buffer (discard_requests below); its
// min and max macros would hide the standard library's.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace backend {
namespace {

std::string g_lost;  // the line for a lost X display, once it is lost

// Every dialog up is answered as if closed by the window system: each modal loop returns.
gboolean end_every_dialog(gpointer)
{
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next)
        if (GTK_IS_DIALOG(w->data)) gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_NONE);
    g_list_free(windows);
    return G_SOURCE_REMOVE;
}

// While gtk_init_check opens the display, Xlib's exit handler for it is still its default,
// exit(1), and Xlib takes it before it calls the handler below: a display lost then could
// only end the process. Instead the handler jumps back out of the start, which then fails
// with the line that says why. Nothing of GTK's is used after such a start.
bool g_starting = false;
std::jmp_buf g_start_lost;

// A request that matches nothing, for Xlib's code that adds to the previous request.
const xReq kNoRequest{};

// Once the connection is broken, Xlib keeps each later request in its output buffer and
// never sends it; when the buffer is full, the next request is made in a null pointer
// (Xlib prints "request N length M would exceed buffer size"), which GDK's mapping of a
// window reaches within its first few hundred requests. After each request the buffer is
// emptied, so that GTK may go on with its requests until the dialogs have ended.
int discard_requests(Display* display)
{
    display->bufptr = display->buffer;
    display->last_req = const_cast<char*>(reinterpret_cast<const char*>(&kNoRequest));
    return 0;
}

void drop_event(GdkEvent*, gpointer) {}

// GTK's handling of each event, once the X server is seen to be there still. An event read
// before the server went is handled before Xlib reads again and finds it gone, and its
// handlers ask the server about the pointer and keyboard: GDK frees what an unanswered
// XIQueryPointer left unset. A server that has hung up is taken as lost here instead, by a
// request that makes Xlib find it out, and the event goes to no widget.
void handle_event(GdkEvent* event, gpointer data)
{
    auto* xdisplay = static_cast<Display*>(data);
    pollfd connection{ConnectionNumber(xdisplay), POLLRDHUP, 0};
    if (g_lost.empty() && ::poll(&connection, 1, 0) > 0 && (connection.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
        XNoOp(xdisplay);
        XSync(xdisplay, False);
    }
    if (g_lost.empty()) gtk_main_do_event(event);
}

// Xlib calls this when the connection to the X server breaks: the server went away, or
// xkill or the window manager killed us. It only notes why: its return leads to the exit
// handler below, or, while the display is still being opened, back out of the start.
int on_lost_display(Display* display)
{
    if (g_lost.empty()) g_lost = std::string("lost the connection to display '") + XDisplayString(display) + "'";
    if (g_starting) std::longjmp(g_start_lost, 1);
    return 0;
}

// Xlib (1.8 and later) calls this in place of exit() after the handler above. When it
// returns, the display is marked broken and every later Xlib call on it returns at once, so
// GTK's loops run on without it; the dialogs are ended from the main loop, soon after,
// rather than from inside Xlib, and the pop-up returns to its caller.
void on_lost_display_exit(Display* display, void*)
{
    discard_requests(display);
    XSetAfterFunction(display, discard_requests);
    // Events read before the loss go to no widget: their handlers ask the server about
    // the pointer and keyboard, and GDK frees what an unanswered XIQueryPointer left unset.
    gdk_event_handler_set(drop_event, nullptr, nullptr);
    static bool ending = false;
    if (ending) return;
    ending = true;
    g_idle_add_full(G_PRIORITY_HIGH, end_every_dialog, nullptr, nullptr);
}

// gtk_init_check, with a display lost while it is opened taken as a failed start. GDK sets
// its own handler for a lost display, which ends the process, when its X display type is
// first used: that is done first here, so that ours replaces it before the display opens.
// No object with a destructor lives in this frame, which the jump may leave.
bool init_toolkit()
{
    g_type_class_unref(g_type_class_ref(GDK_TYPE_X11_DISPLAY));
    XSetIOErrorHandler(on_lost_display);
    g_starting = true;
    if (setjmp(g_start_lost) != 0) {
        g_starting = false;
        return false;
    }
    const bool started = gtk_init_check(nullptr, nullptr);
    GdkDisplay* display = started ? gdk_display_get_default() : nullptr;
    // GDK's own handler exits with no word or with a note of its own; ours says which
    // display was lost, in our one-line form.
    if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
        XSetIOErrorHandler(on_lost_display);
        XSetIOErrorExitHandler(gdk_x11_display_get_xdisplay(display), on_lost_display_exit, nullptr);
        gdk_event_handler_set(handle_event, gdk_x11_display_get_xdisplay(display), nullptr);
    }
    g_starting = false;
    return started;
}

// GDK's Wayland back end logs a message of its own and exits when the connection to the
// compositor breaks ("Error reading events from display: Broken pipe", or flushing, or
// dispatching; "Lost connection to Wayland compositor." while it opens the display, before
// it is GDK's default). We say it our way, with the same status. GDK logs in GLib's
// structured form, which reaches only the log writer, not handlers set with g_log_set_handler.
GLogWriterOutput on_log(GLogLevelFlags level, const GLogField* fields, gsize n_fields, gpointer data)
{
    std::string domain, message;
    for (gsize i = 0; i < n_fields; ++i) {
        const auto* value = static_cast<const char*>(fields[i].value);
        if (value == nullptr || fields[i].length > 0) continue;  // text fields only
        if (g_strcmp0(fields[i].key, "GLIB_DOMAIN") == 0) domain = value;
        if (g_strcmp0(fields[i].key, "MESSAGE") == 0) message = value;
    }
    if (domain != "Gdk") return g_log_writer_default(level, fields, n_fields, data);
    GdkDisplay* display = gdk_display_get_default();
    std::string name;
    if (display != nullptr && GDK_IS_WAYLAND_DISPLAY(display)) {
        if (wl_display_get_error(gdk_wayland_display_get_wl_display(display)) != 0 ||
            message.rfind("Error reading events from display", 0) == 0 ||
            message.rfind("Error flushing display", 0) == 0 ||
            message.find("dispatching to Wayland display") != std::string::npos)
            name = gdk_display_get_name(display);
    }
    if (name.empty() && message.rfind("Lost connection to Wayland compositor", 0) == 0) {
        // Logged from a round trip GDK makes, while it opens the display or later; before
        // the display is GDK's default, the one it was opening: libwayland's choice when
        // WAYLAND_DISPLAY is not set.
        const char* chosen = g_getenv("WAYLAND_DISPLAY");
        if (display != nullptr && GDK_IS_WAYLAND_DISPLAY(display))
            name = gdk_display_get_name(display);
        else
            name = chosen != nullptr && *chosen != '\0' ? chosen : "wayland-0";
    }
    if (!name.empty()) {
        // GDK ends the process as soon as this returns, from inside its event source or its
        // start: there is no returning to the caller from here. The process ends as a C
        // program does, its buffers written and its exit handlers run, not with GDK's _exit.
        report("lost the connection to Wayland display '" + name + "'");
        std::exit(1);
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

// Whether this process runs one thread only. Changing the environment is safe only then:
// glibc's setenv may free the array a getenv on another thread is reading.
bool single_threaded()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return false;
    char line[256];
    long threads = 0;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "Threads: %ld", &threads) == 1) break;
    std::fclose(status);
    return threads == 1;
}

// What GTK's start-up may leave out for a program that draws with cairo alone.
void leave_out_gl()
{
    // On a display where no GTK program has run yet, GDK opens the GL driver to find its GL
    // visuals before the first window (tens of ms with the software driver); we draw with
    // cairo only. A GDK_GL the user has set is theirs, and a program that links the library
    // and already runs threads keeps its environment as it is.
    if (g_getenv("GDK_GL") == nullptr && single_threaded()) g_setenv("GDK_GL", "disable", TRUE);
}

// What GTK's start-up may begin early: the main thread's default font map, the one GTK's
// widgets use. Making it starts Pango's loading of fontconfig on Pango's own thread, which
// then runs while GTK starts instead of when the first label is laid out, which waits for it.
void start_font_loading()
{
    pango_cairo_font_map_get_default();
}

}  // namespace

bool start(Arguments&, std::string& why)
{
    // WM_CLASS becomes "plorvik", "plorvik": the name a desktop matches our windows by.
    // GTK sets the class from the program name while it starts, so ours goes after.
    g_set_prgname(kProgramName);
    g_log_set_writer_func(on_log, nullptr, nullptr);
    // Before the look for room below, whose threads the count of threads may still show
    // for a moment after they are joined.
    leave_out_gl();
    // Pango's font thread is the first GLib ends the process over, here below.
    if (std::string short_of; !room_for(kStartThreads, kStartFiles, short_of)) {
        why = "cannot start GTK: " + short_of;
        return false;
    }
    start_font_loading();
    if (init_toolkit()) {
        note_toolkit_process();
        gdk_set_program_class(kProgramName);
        return true;
    }
    if (display_lost(why)) return false;
    why = why_no_display();
    return false;
}

bool display_lost(std::string& why)
{
    if (g_lost.empty()) return false;
    why = g_lost;
    return true;
}

bool display_lost()
{
    return !g_lost.empty();
}

void stop() {}

void report(std::string_view message)
{
    std::fprintf(stderr, "%s: %.*s\n", kProgramName, static_cast<int>(message.size()), message.data());
}

void report_failure(std::string_view message) { report(message); }

}  // namespace backend
