// SPDX-License-Identifier: MIT
// prepare() and note_started() of backend.h, the same on every back end: a program that
// links the library without our start-up gets start() at its first pop-up, as our start-up
// would call it; later calls reuse what it started. The back end says whether its toolkit
// is up already (started by the program itself) and which threads may show a window.
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "backend.h"
#include "plorvik/graph_popup.h"
#include "plot/text.h"

namespace backend {
namespace {

struct FirstCall {
    std::mutex mutex;
    bool tried = false;                         // start() has been called, by our start-up or from here
    std::string failure;                        // and why it failed, if it did
    std::optional<std::thread::id> started_on;  // the thread it succeeded on
    bool translated = false;                    // our texts follow the user's language
};

FirstCall first_call;

// Starts the toolkit unless someone has, once only: a failed start is reported again rather
// than retried (GTK's start installs GLib's log writer, which GLib allows once per process).
// Returns the thread it was started on through us, if it was.
int start_once(std::optional<std::thread::id>& started_on, std::string& why)
{
    const std::lock_guard lock(first_call.mutex);
    started_on = first_call.started_on;
    if (started_on || toolkit_running()) return kPopupOk;
    if (!first_call.tried) {
        first_call.tried = true;
        Arguments none{0, nullptr};
        if (start(none, first_call.failure)) first_call.started_on = std::this_thread::get_id();
    }
    started_on = first_call.started_on;
    if (started_on) return kPopupOk;
    why = first_call.failure;
    return kPopupNoWindow;
}

}  // namespace

void note_started()
{
    const std::lock_guard lock(first_call.mutex);
    first_call.tried = true;
    first_call.started_on = std::this_thread::get_id();
}

int prepare(std::string& why)
{
    std::optional<std::thread::id> started_on;
    if (const int status = start_once(started_on, why); status != kPopupOk) return status;
    if (const int status = check_thread(started_on, why); status != kPopupOk) return status;
    const std::lock_guard lock(first_call.mutex);
    if (!first_call.translated) {
        first_call.translated = true;
        plot::set_translator(user_language());
    }
    return kPopupOk;
}

}  // namespace backend
