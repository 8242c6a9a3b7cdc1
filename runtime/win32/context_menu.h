// SPDX-License-Identifier: MIT
// The graph's context menu: the core's entries, each with its access key and shortcut.
#pragma once

#include "plot/view.h"

// windows.h declares HWND as HWND__* (STRICT, mingw-w64's default).
struct HWND__;

namespace backend {

// The menu where the view says, at the pointer or at the chosen sample, `at` in logical
// pixels of `graph` at `scale` device pixels each: plot::kMenuItems with their access keys
// and separators, every entry with its shortcut, as Windows' menus show them after a tab.
// Returns the entry chosen, or null when the menu was dismissed or could not be made.
// Entries are greyed and ticked as `view` says.
const plot::MenuItem* open_menu(HWND__* graph, plot::Point at, double scale, const plot::View& view);

}  // namespace backend
