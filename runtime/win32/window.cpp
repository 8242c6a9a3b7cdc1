// SPDX-License-Identifier: MIT
// The graph pop-up, show_graph() of backend.h: a modal top-level window with its own
// message loop, holding the graph control, the readout line and an "OK" default button.
//  - Enter, Escape, OK and the close box all end it.
//  - Resizable; its client area is 640x480 at 96 DPI, scaled to its monitor's DPI, and it
//    follows WM_DPICHANGED.
//  - The graph takes the keyboard first, and gets it back when the window is activated.
//  - Focus cues hidden until the keyboard is used (focus_cues.h).
//  - The readout line is one or two lines of the message font high, measured at the
//    window's DPI: two where the window is too narrow for the longest readout in one.
//  - Its colours and its frame follow the system's high contrast, colours and apps' dark
//    mode, also while it is up.
#include <windows.h>
#include <commctrl.h>
#include <dwmapi.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "backend.h"
#include "dpi.h"
#include "failure.h"
#include "focus_cues.h"
#include "graph_control.h"
#include "plorvik/graph_popup.h"
#include "plot/readout.h"
#include "plot/scene.h"
#include "plot/view.h"
#include "plot/style.h"
#include "popup.h"
#include "resource_ids.h"
#include "system_colours.h"
#include "utf.h"

namespace backend {
namespace {

constexpr const wchar_t* kWindowClass = L"PlorvikGraphPopup";
constexpr int kGraphId = 100;
constexpr int kReadoutId = 101;

// The button row, in logical pixels, after the Windows desktop guidelines: command buttons
// 75x23, 11 from the window's edges.
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonMargin = 11;
// Below this the graph has no room left for its labels.
constexpr int kMinClientWidth = 240;
constexpr int kMinClientHeight = 180;

// DWMWA_USE_IMMERSIVE_DARK_MODE: 20 from Windows 10 20H1 (build 19041) on, 19 before it
// (builds 17763 to 18363); older Windows knows neither.
constexpr DWORD kDarkModeAttribute = 20;
constexpr DWORD kDarkModeAttributeBefore20H1 = 19;

constexpr DWORD kWindowStyle = (WS_OVERLAPPEDWINDOW & ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;

SIZE popup_size_for(int width, int height, UINT dpi)
{
    return window_size_for(width, height, kWindowStyle, kWindowExStyle, dpi);
}

COLORREF rgb(plot::Rgb c)
{
    const auto byte = [](double v) { return static_cast<BYTE>(std::lround(v * 255)); };
    return RGB(byte(c.r), byte(c.g), byte(c.b));
}

HICON load_icon(int size)
{
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                           size, size, LR_DEFAULTCOLOR | LR_SHARED));
}

// The height of one line of `font`, in device pixels: the font is made for the window's
// DPI, and its size follows the user's text scaling.
int line_height(HWND window, HFONT font)
{
    constexpr int kFallback = 16;  // the message font's line at 96 DPI and 100 % text
    HDC dc = ::GetDC(window);
    if (dc == nullptr) return kFallback;
    const HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    const bool measured = ::GetTextMetricsW(dc, &metrics) != 0;
    ::SelectObject(dc, old);
    ::ReleaseDC(window, dc);
    return measured && metrics.tmHeight > 0 ? static_cast<int>(metrics.tmHeight) : kFallback;
}

void set_dpi(Popup& popup, UINT dpi)
{
    popup.dpi = dpi;
    GdiObject<HFONT> font(make_message_font(dpi));
    for (HWND control : {popup.readout, popup.ok_button})
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    popup.readout_height = line_height(popup.readout, font.get());
    // The old font goes only now, once no control uses it any more.
    popup.font = std::move(font);
}

// Text in the readout's font, in device pixels, as the static control draws it.
plot::MeasureText readout_measure(const Popup& popup)
{
    return [&popup](std::string_view text) {
        const std::wstring wide = widen(text);
        SIZE size{0, 0};
        if (HDC dc = ::GetDC(popup.readout)) {
            const HGDIOBJ old = ::SelectObject(dc, popup.font.get());
            ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
            ::SelectObject(dc, old);
            ::ReleaseDC(popup.readout, dc);
        }
        return plot::Size{static_cast<double>(size.cx), static_cast<double>(size.cy)};
    };
}

// The readout line's width, in device pixels.
int readout_room(const Popup& popup)
{
    RECT r{};
    ::GetClientRect(popup.readout, &r);
    return r.right;
}

// From the bottom up: OK in the right corner, the readout above it in the lines the width
// gives it, the graph over the rest.
void lay_out(Popup& popup, int width, int height)
{
    const auto px = [&popup](int logical) { return scaled(logical, popup.dpi); };
    const int button_top = height - px(kButtonMargin + kButtonHeight);
    ::MoveWindow(popup.ok_button, width - px(kButtonMargin + kButtonWidth), button_top, px(kButtonWidth),
                 px(kButtonHeight), TRUE);
    const int margin = px(static_cast<int>(plot::style::kMargin));
    const int room = std::max(0, width - 2 * margin);
    popup.readout_rows = plot::readout_rows(room, readout_measure(popup));
    const int readout_height = popup.readout_height * popup.readout_rows;
    const int readout_top = button_top - px(kButtonMargin) - readout_height;
    ::MoveWindow(popup.readout, margin, readout_top, room, readout_height, TRUE);
    ::MoveWindow(popup.graph, 0, 0, width, std::max(0, readout_top), TRUE);
    show_readout(popup);
}

}  // namespace

void show_readout(Popup& popup)
{
    if (popup.readout == nullptr) return;
    const std::string lines =
        plot::readout_lines(popup.view.readout(), readout_room(popup), popup.readout_rows, readout_measure(popup));
    // The static control breaks lines at CR LF.
    std::wstring text;
    for (wchar_t c : widen(lines)) {
        if (c == L'\n') text += L'\r';
        text += c;
    }
    wchar_t now[512];
    const int length = ::GetWindowTextW(popup.readout, now, static_cast<int>(std::size(now)));
    if (text != std::wstring(now, static_cast<std::size_t>(std::max(0, length)))) ::SetWindowTextW(popup.readout, text.c_str());
}

namespace {

// The title bar and frame dark, as Windows draws them for dark apps, or light.
void set_dark_frame(HWND window, bool dark)
{
    const BOOL value = dark ? TRUE : FALSE;
    for (DWORD attribute : {kDarkModeAttribute, kDarkModeAttributeBefore20H1}) {
        if (SUCCEEDED(::DwmSetWindowAttribute(window, attribute, &value, sizeof value))) return;
    }
}

// The window around the graph in the graph's colours, and its frame dark with a dark
// palette; both follow the system's settings. The frame only once the window is made.
void follow_system_look(Popup& popup)
{
    const SystemLook look = system_look();
    if (popup.window != nullptr && (look.dark != popup.dark || !popup.background)) set_dark_frame(popup.window, look.dark);
    popup.dark = look.dark;
    if (popup.background && look.colours == popup.colours) return;
    popup.background.reset(::CreateSolidBrush(rgb(look.colours.background)));
    popup.colours = look.colours;
}

void dismiss(Popup& popup)
{
    popup.dismissed = true;
    ::DestroyWindow(popup.window);
}

bool make_children(Popup& popup)
{
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const auto id = [](int n) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(n)); };
    popup.graph = ::CreateWindowExW(0, kGraphClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0,
                                    popup.window, id(kGraphId), instance, &popup);
    popup.readout = ::CreateWindowExW(0, L"STATIC", widen(popup.view.readout()).c_str(),
                                      WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                                      popup.window, id(kReadoutId), instance, nullptr);
    popup.ok_button = ::CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                        0, 0, 0, 0, popup.window, id(IDOK), instance, nullptr);
    popup.focus = popup.graph;
    return popup.graph != nullptr && popup.readout != nullptr && popup.ok_button != nullptr;
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    Popup* popup = attach_popup(window, message, lparam);
    if (popup == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);

    switch (message) {
    case WM_NCCREATE:
        popup->window = window;
        break;
    case WM_CREATE:
        if (!make_children(*popup)) return -1;
        set_dpi(*popup, dpi_of(window));
        {
            // Placed while the window is still hidden. Left to the WM_SIZE of its first
            // showing, each child would be moved, and so painted, once more while visible.
            RECT client;
            ::GetClientRect(window, &client);
            lay_out(*popup, client.right, client.bottom);
        }
        return 0;
    case WM_SIZE:
        lay_out(*popup, LOWORD(lparam), HIWORD(lparam));
        return 0;
    case WM_ERASEBKGND: {
        RECT client;
        ::GetClientRect(window, &client);
        ::FillRect(reinterpret_cast<HDC>(wparam), &client, popup->background.get());
        return 1;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: {
        const HDC dc = reinterpret_cast<HDC>(wparam);
        ::SetTextColor(dc, rgb(popup->colours.text));
        ::SetBkColor(dc, rgb(popup->colours.background));
        return reinterpret_cast<LRESULT>(popup->background.get());
    }
    case WM_ACTIVATE:
        // The keyboard goes back to where it was, the graph at first, as in a dialog.
        if (LOWORD(wparam) == WA_INACTIVE)
            popup->focus = ::GetFocus();
        else
            ::SetFocus(popup->focus != nullptr && ::IsChild(window, popup->focus) ? popup->focus : popup->graph);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) dismiss(*popup);
        return 0;
    case WM_CLOSE:
        dismiss(*popup);
        return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // The wheel goes to the window with the keyboard, OK perhaps: the graph zooms
        // wherever the pointer is over it.
        return ::SendMessageW(popup->graph, message, wparam, lparam);
    case WM_GETMINMAXINFO: {
        // Room for the least graph that stays readable, the readout and OK below it. The
        // readout takes two lines at the least width, and the least height keeps them at
        // every width, so that a narrower window never has to grow taller.
        const plot::Size graph = plot::minimum_area(popup->painter.measure());
        const int below = kButtonMargin + kButtonHeight + kButtonMargin +
                          static_cast<int>(std::lround(2 * popup->readout_height / popup->scale()));
        const SIZE min = popup_size_for(std::max(kMinClientWidth, static_cast<int>(std::ceil(graph.width))),
                                        std::max(kMinClientHeight, static_cast<int>(std::ceil(graph.height)) + below),
                                        popup->dpi);
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize = POINT{min.cx, min.cy};
        return 0;
    }
    case WM_DPICHANGED: {
        set_dpi(*popup, LOWORD(wparam));
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        ::InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
    // Among them high contrast on or off, and "ImmersiveColorSet" for apps' light or dark.
    case WM_SETTINGCHANGE:
        follow_system_look(*popup);
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        return 0;
    case WM_DESTROY:
        popup->destroyed = true;
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

bool register_class(const wchar_t* name, WNDPROC proc, UINT style, HICON icon, HICON small_icon, std::string& why)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (::GetClassInfoExW(::GetModuleHandleW(nullptr), name, &wc)) return true;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = icon;
    wc.hIconSm = small_icon;
    wc.lpszClassName = name;
    if (::RegisterClassExW(&wc) != 0) return true;
    why = failure("cannot register a window class for the graph");
    return false;
}

// Puts the window, sized for its monitor's DPI, in the middle of that monitor's work area.
void size_and_centre(HWND window, UINT dpi)
{
    const SIZE size = popup_size_for(plot::style::kWindowWidth, plot::style::kWindowHeight, dpi);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    const int x = work.left + std::max(0L, (work.right - work.left - size.cx) / 2);
    const int y = work.top + std::max(0L, (work.bottom - work.top - size.cy) / 2);
    ::SetWindowPos(window, nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Enter and Escape end the pop-up whichever of its windows has the keyboard.
bool is_dismiss_key(const MSG& msg, HWND window)
{
    return msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE) &&
           (msg.hwnd == window || ::IsChild(window, msg.hwnd));
}

// Runs the pop-up's messages until it is gone; kPopupOk if the user dismissed it.
int run_modal(Popup& popup, std::string& why)
{
    MSG msg;
    while (!popup.destroyed) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) {
            why = failure("the graph window's message loop failed");
            ::DestroyWindow(popup.window);
            return kPopupNoWindow;
        }
        if (got == 0) {
            // Someone asked the whole program to quit: leave the request for whoever loops next.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            why = "the graph window was closed by a request to quit";
            ::DestroyWindow(popup.window);
            return kPopupNoWindow;
        }
        if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) &&
            (msg.hwnd == popup.window || ::IsChild(popup.window, msg.hwnd))) {
            const LRESULT state = ::SendMessageW(popup.window, WM_QUERYUISTATE, 0, 0);
            if (const auto change = ui_state_change_for_key(msg.message, msg.wParam, state))
                ::SendMessageW(popup.window, WM_CHANGEUISTATE, *change, 0);
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && is_dismiss_key(msg, popup.window) &&
            graph_takes_escape(popup))
            continue;
        if (is_dismiss_key(msg, popup.window)) {
            dismiss(popup);
            continue;
        }
        if (::IsDialogMessageW(popup.window, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (popup.dismissed) return kPopupOk;
    why = "the graph window was destroyed";
    return kPopupNoWindow;
}

}  // namespace

int show_graph(std::string_view title, const plot::Series& series, std::string& why)
{
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // The graph tells double-clicks (back to the full view) from two clicks.
    if (!register_class(kWindowClass, window_proc, CS_HREDRAW | CS_VREDRAW, load_icon(::GetSystemMetrics(SM_CXICON)),
                        load_icon(::GetSystemMetrics(SM_CXSMICON)), why) ||
        !register_class(kGraphClass, graph_proc, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, nullptr, nullptr, why))
        return kPopupNoWindow;

    Popup popup(series, title);
    follow_system_look(popup);
    popup.accessible_name = widen(title);
    popup.accessible_description = widen(popup.view.description());
    const SIZE initial = popup_size_for(plot::style::kWindowWidth, plot::style::kWindowHeight, system_dpi());
    HWND window = ::CreateWindowExW(kWindowExStyle, kWindowClass, popup.accessible_name.c_str(), kWindowStyle,
                                    CW_USEDEFAULT, CW_USEDEFAULT, initial.cx, initial.cy, nullptr, nullptr, instance,
                                    &popup);
    if (window == nullptr) {
        why = failure("cannot create the graph window");
        return kPopupNoWindow;
    }
    // Before it shows, so that its frame is never drawn light first.
    set_dark_frame(window, popup.dark);
    // Cues hidden until the keyboard is used, as in a dialog: a window of our own starts
    // with every cue shown.
    BOOL cues_always = FALSE;
    ::SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cues_always, 0);
    ::SendMessageW(window, WM_UPDATEUISTATE, initial_ui_state(cues_always != FALSE), 0);
    // Only now is the monitor known, and with it the DPI to size the window for.
    size_and_centre(window, popup.dpi);
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::SetForegroundWindow(window);
    return run_modal(popup, why);
}

}  // namespace backend
