// SPDX-License-Identifier: MIT
// Linux back end: prepare() of backend.h. A program that links the library without our
// start-up gets GTK started at its first pop-up, by start() as our start-up would; and
// only GTK's own thread may show one, since GTK 3 is not thread-safe and a window run from
// another thread would wait for the main context for ever or corrupt GTK's state.
#include <gtk/gtk.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "backend.h"
#include "language.h"
#include "plorvik/graph_popup.h"

namespace backend {
namespace {

struct FirstCall {
    std::mutex mutex;
    bool tried = false;                       // start() has been called from here, once
    std::string failure;                      // and why it failed, if it did
    std::optional<std::thread::id> started_on;  // the thread start() ran on, when it succeeded
};

FirstCall first_call;

// Starts GTK unless someone has, once only: start() installs GLib's log writer, which GLib
// allows once per process, so a failed start is reported again rather than retried.
int start_once(std::string& why)
{
    const std::lock_guard lock(first_call.mutex);
    if (gdk_display_get_default() != nullptr) return kPopupOk;
    if (!first_call.tried) {
        first_call.tried = true;
        Arguments none{0, nullptr};
        if (start(none, first_call.failure))
            first_call.started_on = std::this_thread::get_id();
    }
    if (first_call.started_on) return kPopupOk;
    why = first_call.failure;
    return kPopupNoWindow;
}

// The thread GTK is taken to run on when no loop runs: the one that started it through us,
// or, when the program started it with its own gtk_init, its main thread.
bool on_toolkit_thread()
{
    const std::lock_guard lock(first_call.mutex);
    if (first_call.started_on) return *first_call.started_on == std::this_thread::get_id();
    return gettid() == getpid();
}

}  // namespace

void note_started()
{
    const std::lock_guard lock(first_call.mutex);
    first_call.started_on = std::this_thread::get_id();
}

int prepare(std::string& why)
{
    if (const int status = start_once(why); status != kPopupOk) return status;
    use_desktop_language();
    // The thread that runs GTK's main loop now, gtk_main or a dialog's, is GTK's.
    GMainContext* context = g_main_context_default();
    if (g_main_context_is_owner(context)) return kPopupOk;
    if (!g_main_context_acquire(context)) {
        why = "XYGraphPopup: another thread runs GTK's main loop; only that thread may show the graph";
        return kPopupWrongThread;
    }
    g_main_context_release(context);
    if (!on_toolkit_thread()) {
        why = "XYGraphPopup: called on a thread that does not run GTK; only GTK's thread may show the graph";
        return kPopupWrongThread;
    }
    return kPopupOk;
}

}  // namespace backend
