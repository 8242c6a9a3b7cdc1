// SPDX-License-Identifier: MIT
// Whether the connection to the X server broke while we ran. When it does, every dialog
// that is up is answered with GTK_RESPONSE_NONE and every graph pop-up ended, so that each
// modal loop returns to its caller; the code after each loop asks here before it goes on
// with the display.
#pragma once

#include <string>

namespace backend {

// True, with the line that says so in `why`, once the display is lost.
bool display_lost(std::string& why);
bool display_lost();

// Ends the loop of every graph pop-up that is up (window.cpp), as if its window had gone.
void end_every_popup();

}  // namespace backend
