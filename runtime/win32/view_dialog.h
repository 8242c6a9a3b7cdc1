// SPDX-License-Identifier: MIT
// The Set view dialog: the view's four ends typed into a dialog over the pop-up, built in
// memory from a dialog template. The dialog only moves the fields' texts; the core reads
// them and says what is wrong (plot/view_ranges.h).
#pragma once

#include <optional>

#include "plot/geometry.h"

// windows.h declares HWND as HWND__* (STRICT, mingw-w64's default).
struct HWND__;

namespace backend {

// Runs the dialog, modal over `owner`, its fields holding `shown`. The ranges to show once
// OK is pressed on fields the core takes; nothing when it is cancelled, closed or could
// not be made. Fields it refuses keep it open, with the core's message under them and the
// keyboard in the field at fault.
std::optional<plot::Ranges> ask_view(HWND__* owner, plot::Ranges shown);

}  // namespace backend
