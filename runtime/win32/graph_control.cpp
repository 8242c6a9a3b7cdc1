// SPDX-License-Identifier: MIT
// The graph control: paints through GdiplusPainter, and turns the pointer and the keys into
// the sample being read, shown as a ring and in the readout line.
#include "graph_control.h"

#include <windowsx.h>

#include <optional>
#include <string>

#include "plot/readout.h"
#include "popup.h"
#include "utf.h"

namespace backend {
namespace {

double scale_of(const Popup& popup)
{
    return static_cast<double>(popup.dpi) / kDefaultDpi;
}

void choose(Popup& popup, std::optional<std::size_t> sample, bool by_keyboard)
{
    popup.chosen_by_keyboard = sample && by_keyboard;
    if (sample == popup.chosen) return;
    popup.chosen = sample;
    const std::string text = sample ? plot::readout_text(*popup.series, *sample) : plot::kReadoutHint;
    ::SetWindowTextW(popup.readout, widen(text).c_str());
    ::InvalidateRect(popup.graph, nullptr, FALSE);
}

// Arrow keys, Page Up/Down and Home/End walk the samples, as on Linux.
std::optional<plot::Move> move_for_key(WPARAM key)
{
    switch (key) {
    case VK_LEFT: return plot::Move::previous;
    case VK_RIGHT: return plot::Move::next;
    case VK_DOWN: return plot::Move::previous;  // Up and Down as Right and Left
    case VK_UP: return plot::Move::next;
    case VK_NEXT: return plot::Move::back_ten;
    case VK_PRIOR: return plot::Move::forward_ten;
    case VK_HOME: return plot::Move::first;
    case VK_END: return plot::Move::last;
    default: return std::nullopt;
    }
}

void paint_graph(Popup& popup)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(popup.graph, &ps);
    RECT client;
    ::GetClientRect(popup.graph, &client);
    // Focus rectangles only once the keyboard has been used, as Windows' own controls do.
    const bool focus = ::GetFocus() == popup.graph &&
                       (::SendMessageW(popup.graph, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0;
    popup.scene = popup.painter.paint(dc, client.right, client.bottom, scale_of(popup), *popup.series, popup.chosen,
                                      focus);
    ::EndPaint(popup.graph, &ps);
}

}  // namespace

LRESULT CALLBACK graph_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    Popup* popup = attach_popup(window, message, lparam);
    if (popup == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);

    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel from its back buffer
    case WM_PAINT:
        paint_graph(*popup);
        return 0;
    case WM_MOUSEMOVE: {
        if (!popup->tracking_leave) {
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
            popup->tracking_leave = ::TrackMouseEvent(&track);
        }
        if (!popup->scene) return 0;
        const double scale = scale_of(*popup);
        const plot::Point at{GET_X_LPARAM(lparam) / scale, GET_Y_LPARAM(lparam) / scale};
        if (const auto marker = plot::nearest_marker(*popup->scene, at))
            choose(*popup, popup->scene->markers[*marker].index, false);
        else if (!popup->chosen_by_keyboard)
            choose(*popup, std::nullopt, false);
        return 0;
    }
    case WM_MOUSELEAVE:
        popup->tracking_leave = false;
        if (!popup->chosen_by_keyboard) choose(*popup, std::nullopt, false);
        return 0;
    case WM_LBUTTONDOWN:
        ::SetFocus(window);
        return 0;
    case WM_GETDLGCODE:
        // Arrow keys are ours; without this IsDialogMessage would move the focus with them.
        return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
        const auto move = move_for_key(wparam);
        if (!move) break;
        if (!popup->scene) return 0;
        const plot::Scene& scene = *popup->scene;
        const auto from = popup->chosen ? plot::marker_of_sample(scene, *popup->chosen) : std::nullopt;
        if (const auto to = plot::step_marker(scene, from, *move)) choose(*popup, scene.markers[*to].index, true);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_UPDATEUISTATE:
        ::InvalidateRect(window, nullptr, FALSE);
        break;
    case WM_GETOBJECT:
        // Annotated before DefWindowProc hands out the system's accessible object.
        if (!popup->annotation)
            popup->annotation.emplace(window, popup->accessible_name, popup->accessible_description);
        break;
    case WM_DESTROY:
        if (popup->annotation) popup->annotation->clear();
        break;
    default:
        break;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace backend
