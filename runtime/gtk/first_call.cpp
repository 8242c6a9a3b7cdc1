// SPDX-License-Identifier: MIT
// Linux back end: what prepare() (runtime/first_call.cpp) asks of GTK. Only GTK's own
// thread may show a pop-up, since GTK 3 is not thread-safe and a window run from another
// thread would wait for the main context for ever or corrupt GTK's state.
#include <gtk/gtk.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>

#include "backend.h"
#include "plorvik/graph_popup.h"

namespace backend {

bool toolkit_running()
{
    return gdk_display_get_default() != nullptr;
}

int check_thread(std::optional<std::thread::id> started_on, std::string& why)
{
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
