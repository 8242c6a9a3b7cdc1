// SPDX-License-Identifier: MIT
// The focus-cue decisions of focus_cues.h.
#include "focus_cues.h"

namespace backend {
namespace {

constexpr WORD kAllCues = UISF_HIDEFOCUS | UISF_HIDEACCEL;

// Keys that move the focus or the choice within the window: Tab, the arrows and their
// page-wise kin. They bring the focus rectangle; Enter and Escape end the pop-up instead.
bool is_navigation_key(WPARAM key)
{
    switch (key) {
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
        return true;
    default:
        return false;
    }
}

}  // namespace

WPARAM initial_ui_state(bool keyboard_cues_always)
{
    return MAKEWPARAM(keyboard_cues_always ? UIS_CLEAR : UIS_SET, kAllCues);
}

std::optional<WPARAM> ui_state_change_for_key(UINT message, WPARAM key, LRESULT ui_state)
{
    WORD show = 0;
    // Alt, alone or with a key, is reaching for an access key: every cue shows.
    if ((message == WM_SYSKEYDOWN) || (message == WM_KEYDOWN && key == VK_MENU))
        show = kAllCues;
    else if (message == WM_KEYDOWN && is_navigation_key(key))
        show = UISF_HIDEFOCUS;
    const WORD hidden = static_cast<WORD>(ui_state & show);
    if (hidden == 0) return std::nullopt;
    return MAKEWPARAM(UIS_CLEAR, hidden);
}

}  // namespace backend
