// SPDX-License-Identifier: MIT
// Whether the connection to the X server broke while we ran. When it does, every dialog
// that is up is answered with GTK_RESPONSE_NONE, so that each modal loop returns to its
// caller; the code after each loop asks here before it goes on with the display.
#pragma once

#include <string>

namespace backend {

// True, with the line that says so in `why`, once the display is lost.
bool display_lost(std::string& why);
bool display_lost();

}  // namespace backend
