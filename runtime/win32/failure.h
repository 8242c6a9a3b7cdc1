// SPDX-License-Identifier: MIT
// The one way the Windows back end words a failed system call.
#pragma once

#include <windows.h>

#include <string>

namespace backend {

// `what`, with the system's error code when it has set one.
inline std::string failure(const char* what)
{
    const DWORD error = ::GetLastError();
    return error == 0 ? what : std::string(what) + " (error " + std::to_string(error) + ")";
}

}  // namespace backend
