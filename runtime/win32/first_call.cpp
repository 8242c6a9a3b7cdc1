// SPDX-License-Identifier: MIT
// Windows back end: prepare() of backend.h. A program that links the library without our
// start-up gets start() at its first pop-up (DPI awareness, GDI+, common controls), once.
// Any thread may call: the pop-up runs a message loop of its own on the calling thread.
#include <mutex>
#include <string>

#include "backend.h"
#include "catalogue.h"
#include "plorvik/graph_popup.h"

namespace backend {
namespace {

struct FirstCall {
    std::mutex mutex;
    bool tried = false;    // start() has been called, by our start-up or from here
    bool started = false;  // and succeeded
    std::string failure;
};

FirstCall first_call;

}  // namespace

void note_started()
{
    const std::lock_guard lock(first_call.mutex);
    first_call.tried = first_call.started = true;
}

int prepare(std::string& why)
{
    const std::lock_guard lock(first_call.mutex);
    if (!first_call.tried) {
        first_call.tried = true;
        Arguments none{0, nullptr};
        first_call.started = start(none, first_call.failure);
    }
    if (first_call.started) {
        use_user_language();
        return kPopupOk;
    }
    why = first_call.failure;
    return kPopupNoWindow;
}

}  // namespace backend
