// SPDX-License-Identifier: MIT
// The Set view dialog: the view's four ends typed into a GtkDialog over the pop-up. The
// dialog only moves the fields' texts; the core reads them and says what is wrong
// (plot/view_ranges.h).
#pragma once

#include <optional>

#include "plot/geometry.h"

typedef struct _GtkWindow GtkWindow;

namespace backend {

// Runs the dialog, modal over `parent`, its fields holding `shown`. The ranges to show
// once OK is pressed on fields the core takes; nothing when it is cancelled or closed.
// Fields it refuses keep it open, with the core's message under them and the keyboard in
// the field at fault.
std::optional<plot::Ranges> ask_view(GtkWindow* parent, plot::Ranges shown);

}  // namespace backend
