// SPDX-License-Identifier: MIT
// Windows back end: what prepare() (runtime/first_call.cpp) asks of Win32. Only start()
// makes it ready (DPI awareness, GDI+, common controls), and any thread may call: the
// pop-up runs a message loop of its own on the calling thread.
#include <optional>
#include <string>
#include <thread>

#include "backend.h"
#include "plorvik/graph_popup.h"

namespace backend {

bool toolkit_running()
{
    return false;
}

int check_thread(std::optional<std::thread::id>, std::string&)
{
    return kPopupOk;
}

}  // namespace backend
