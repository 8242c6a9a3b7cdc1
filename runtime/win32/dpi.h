// SPDX-License-Identifier: MIT
// DPI for the Windows back end: per-monitor awareness, the DPI of a window, sizes scaled
// from logical pixels (96 DPI) and the system's message font at a given DPI.
#pragma once

#include <windows.h>

namespace backend {

inline constexpr UINT kDefaultDpi = 96;

// Per-monitor awareness v2 where Windows has it (10 version 1703 and later), else system
// DPI awareness. The functions of Windows 10 are looked up at run time, here, so that the
// program still starts on older systems.
void enable_dpi_awareness();

UINT system_dpi();
// The DPI of the monitor the window is on, or the system's before Windows 10.
UINT dpi_of(HWND window);
int scaled(int logical, UINT dpi);

// The outer size of a window of `style` whose client area is `width` x `height` logical pixels.
SIZE window_size_for(int width, int height, DWORD style, DWORD ex_style, UINT dpi);

// The system's message font (what dialogs use) at `dpi`; the caller owns it.
HFONT make_message_font(UINT dpi);

}  // namespace backend
