// SPDX-License-Identifier: MIT
// The graph's context menu as a Win32 pop-up menu, tracked until an entry is chosen; see
// context_menu.h.
#include "context_menu.h"

#include <windows.h>

#include <cmath>
#include <iterator>
#include <string>

#include "utf.h"

namespace backend {

const plot::MenuItem* open_menu(HWND graph, plot::Point at, double scale, const plot::View& view)
{
    HMENU menu = ::CreatePopupMenu();
    if (menu == nullptr) return nullptr;
    // An entry's id is its place in the list, from 1: TrackPopupMenu answers 0 for none.
    UINT_PTR id = 0;
    for (const plot::MenuItem& item : plot::kMenuItems) {
        if (item.separated && id > 0) ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        std::wstring text = widen(plot::menu_text(item, '&'));
        if (item.has_shortcut()) text += L"\t" + widen(plot::menu_shortcut(item));
        const plot::MenuState state = view.menu_state(item);
        const UINT flags =
            MF_STRING | (state.enabled ? 0 : MF_GRAYED) | (state.checked.value_or(false) ? MF_CHECKED : 0);
        ::AppendMenuW(menu, flags, ++id, text.c_str());
    }
    POINT screen{static_cast<LONG>(std::lround(at.x * scale)), static_cast<LONG>(std::lround(at.y * scale))};
    ::ClientToScreen(graph, &screen);
    const UINT flags = TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN |
                       (::GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : 0);
    const BOOL chosen = ::TrackPopupMenu(menu, flags, screen.x, screen.y, 0, graph, nullptr);
    ::DestroyMenu(menu);
    if (chosen <= 0 || static_cast<std::size_t>(chosen) > std::size(plot::kMenuItems)) return nullptr;
    return &plot::kMenuItems[chosen - 1];
}

}  // namespace backend
