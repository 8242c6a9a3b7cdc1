// SPDX-License-Identifier: MIT
// UTF-8 <-> UTF-16 for the Windows back end: our strings are UTF-8, Windows' are UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace backend {

// Invalid UTF-8 and unpaired surrogates come out as U+FFFD, never as an error.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace backend
