// SPDX-License-Identifier: MIT
// Keyboard cues (focus rectangles, underlined access keys) the way Windows' dialogs show
// them: hidden when the pop-up opens, unless the user has asked for them always
// (SPI_GETKEYBOARDCUES), and shown from the first key that works the dialog by keyboard.
// Pure decisions, so that they can be tested: wine always shows the cues.
#pragma once

#include <windows.h>

#include <optional>

namespace backend {

// The WM_UPDATEUISTATE wParam that sets up a new pop-up's UI state.
WPARAM initial_ui_state(bool keyboard_cues_always);

// The WM_CHANGEUISTATE wParam that the key message `message` (WM_KEYDOWN, WM_SYSKEYDOWN)
// for virtual key `key` calls for, given the window's UI state as WM_QUERYUISTATE gives it;
// nothing when it is not a keyboard-navigation key or its cues already show.
std::optional<WPARAM> ui_state_change_for_key(UINT message, WPARAM key, LRESULT ui_state);

}  // namespace backend
