// SPDX-License-Identifier: MIT
// The process GTK was started in. A child made with fork() inherits GTK's state and the
// parent's connection to the display; a pop-up there would write on the parent's
// connection and leave it out of step, so the child is refused (first_call.cpp).
#pragma once

namespace backend {

// Notes that GTK runs in the calling process; the first note counts.
void note_toolkit_process();

}  // namespace backend
