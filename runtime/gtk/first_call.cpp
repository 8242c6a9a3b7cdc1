// SPDX-License-Identifier: MIT
// Linux back end: what prepare() (runtime/first_call.cpp) asks of GTK. Only GTK's own
// thread may show a pop-up, since GTK 3 is not thread-safe and a window run from another
// thread would wait for the main context for ever or corrupt GTK's state. Nor may a child
// forked from the process that started GTK (toolkit_process.h).
#include <gtk/gtk.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>

#include "backend.h"
#include "plorvik/graph_popup.h"
#include "toolkit_process.h"

namespace backend {
namespace {

pid_t g_toolkit_process = 0;  // the process GTK was started in or first seen running in

}  // namespace

void note_toolkit_process()
{
    if (g_toolkit_process == 0) g_toolkit_process = getpid();
}

bool toolkit_running()
{
    return gdk_display_get_default() != nullptr;
}

int check_thread(std::optional<std::thread::id> started_on, std::string& why)
{
    // GTK came with fork() from the parent: nothing here may talk to its display.
    note_toolkit_process();
    if (g_toolkit_process != getpid()) {
        why = "XYGraphPopup: called in a child process made with fork() after GTK started in its parent; "
              "only the process that started GTK may show the graph";
        return kPopupNoWindow;
    }
    // The thread that runs GTK's main loop now, gtk_main or a dialog's, is GTK's.
    GMainContext* context = g_main_context_default();
    if (g_main_context_is_owner(context)) return kPopupOk;
    if (!g_main_context_acquire(context)) {
        why = "XYGraphPopup: another thread runs GTK's main loop; only that thread may show the graph";
        return kPopupWrongThread;
    }
    g_main_context_release(context);
    // With no loop running, GTK's thread is the one that started it through us, or, when the
    // program started it with its own gtk_init, its main thread.
    const bool on_toolkit_thread = started_on ? *started_on == std::this_thread::get_id() : gettid() == getpid();
    if (!on_toolkit_thread) {
        why = "XYGraphPopup: called on a thread that does not run GTK; only GTK's thread may show the graph";
        return kPopupWrongThread;
    }
    return kPopupOk;
}

}  // namespace backend
