// SPDX-License-Identifier: MIT
// The graph control: a child window that draws the graph with GDI+, rings and reads out the
// sample under the pointer or chosen with the keys, and takes the keyboard.
#pragma once

#include <windows.h>

namespace backend {

inline constexpr const wchar_t* kGraphClass = L"PlorvikGraph";

// The window procedure of kGraphClass; the window is made with its Popup as creation parameter.
LRESULT CALLBACK graph_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace backend
