// Windows back end: Win32 start-up, and the graph pop-up as a modal top-level window with
// its own message loop, drawn with GDI+.
//
// Implements backend.h:
//  - start():      GDI+, per-monitor DPI awareness (v2 where the system has it, else the
//                  older kinds), the x87 unit at double precision on 32-bit x86, and
//                  main's argc/argv in UTF-8, split from the wide command line.
//  - show_graph(): a resizable window with an "OK" default button; Enter, Escape, OK and
//                  the close box all end it. Its client area is 640x480 at 96 DPI, scaled
//                  to its monitor's DPI, and it follows WM_DPICHANGED.
//  - report():     one line on stderr when the process has one, else OutputDebugString;
//                  never a message box, which would hold up a script.
//  - stop():       GDI+ shut down, the argument strings freed.
#include <windows.h>
#include <commctrl.h>
#include <float.h>
#include <gdiplus.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"
#include "gdiplus_painter.h"
#include "graph_popup.h"
#include "plot/style.h"
#include "resource_ids.h"
#include "utf.h"

namespace backend {
namespace {

constexpr const char* kProgramName = "plorvik";
constexpr const wchar_t* kWindowClass = L"PlorvikGraphPopup";
constexpr UINT kDefaultDpi = 96;

// The button row, in logical pixels, after the Windows desktop guidelines: command buttons
// 75x23, 11 from the window's edges.
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonMargin = 11;
constexpr int kButtonRowHeight = kButtonHeight + 2 * kButtonMargin;
// Below this the graph has no room left for its labels.
constexpr int kMinClientWidth = 240;
constexpr int kMinClientHeight = 180;

constexpr DWORD kWindowStyle = (WS_OVERLAPPEDWINDOW & ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;

// The DPI functions of Windows 10 and later, looked up at run time so that the program
// still starts on older systems, which then get the system DPI.
struct DpiFunctions {
    decltype(&::SetProcessDpiAwarenessContext) set_process_context = nullptr;
    decltype(&::GetDpiForWindow) for_window = nullptr;
    decltype(&::AdjustWindowRectExForDpi) adjust_window_rect = nullptr;
    decltype(&::SystemParametersInfoForDpi) system_parameters = nullptr;
};

struct Process {
    ULONG_PTR gdiplus_token = 0;
    bool gdiplus_running = false;
    DpiFunctions dpi;
    std::vector<std::string> arguments;  // what argv points into
    std::vector<char*> argv;
};

Process process;

template <typename Function>
void look_up(HMODULE module, const char* name, Function& function)
{
    // Through void(*)(), which -Wcast-function-type accepts as a stand-in for any type.
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

void enable_dpi_awareness()
{
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    DpiFunctions& dpi = process.dpi;
    look_up(user32, "SetProcessDpiAwarenessContext", dpi.set_process_context);
    look_up(user32, "GetDpiForWindow", dpi.for_window);
    look_up(user32, "AdjustWindowRectExForDpi", dpi.adjust_window_rect);
    look_up(user32, "SystemParametersInfoForDpi", dpi.system_parameters);

    // Failing with ERROR_ACCESS_DENIED means the manifest has already set the awareness.
    if (dpi.set_process_context != nullptr &&
        (dpi.set_process_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) ||
         ::GetLastError() == ERROR_ACCESS_DENIED))
        return;
    decltype(&::SetProcessDPIAware) set_aware = nullptr;
    look_up(user32, "SetProcessDPIAware", set_aware);
    if (set_aware != nullptr) set_aware();
}

bool split_command_line(std::string& why)
{
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        why = "cannot split the command line (error " + std::to_string(::GetLastError()) + ")";
        return false;
    }
    process.arguments.clear();
    for (int i = 0; i < count; ++i) process.arguments.push_back(narrow(wide[i]));
    ::LocalFree(wide);
    process.argv.clear();
    for (std::string& argument : process.arguments) process.argv.push_back(argument.data());
    process.argv.push_back(nullptr);
    return true;
}

void free_arguments()
{
    process.argv = {};
    process.arguments = {};
}

UINT system_dpi()
{
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

UINT dpi_of(HWND window)
{
    if (process.dpi.for_window != nullptr) {
        const UINT dpi = process.dpi.for_window(window);
        if (dpi != 0) return dpi;
    }
    return system_dpi();
}

int scaled(int logical, UINT dpi)
{
    return ::MulDiv(logical, static_cast<int>(dpi), static_cast<int>(kDefaultDpi));
}

// The outer size of a window whose client area is `width` x `height` logical pixels.
SIZE window_size_for(int width, int height, UINT dpi)
{
    RECT r{0, 0, scaled(width, dpi), scaled(height, dpi)};
    if (process.dpi.adjust_window_rect != nullptr)
        process.dpi.adjust_window_rect(&r, kWindowStyle, FALSE, kWindowExStyle, dpi);
    else
        ::AdjustWindowRectEx(&r, kWindowStyle, FALSE, kWindowExStyle);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The system's message font (what dialogs use) at `dpi`.
HFONT make_button_font(UINT dpi)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (process.dpi.system_parameters != nullptr &&
        process.dpi.system_parameters(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        return ::CreateFontIndirectW(&metrics.lfMessageFont);
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    metrics.lfMessageFont.lfHeight =
        ::MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), static_cast<int>(system_dpi()));
    return ::CreateFontIndirectW(&metrics.lfMessageFont);
}

HICON load_icon(int size)
{
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                           size, size, LR_DEFAULTCOLOR | LR_SHARED));
}

struct Popup {
    explicit Popup(const plot::Series& s) : series(&s) {}

    const plot::Series* series;
    GdiplusPainter painter;
    HWND window = nullptr;
    HWND ok_button = nullptr;
    HFONT button_font = nullptr;
    HBRUSH background = nullptr;  // behind the button, so that its corners match the graph
    UINT dpi = kDefaultDpi;
    bool dismissed = false;
    bool destroyed = false;

    Popup(const Popup&) = delete;
    Popup& operator=(const Popup&) = delete;
    ~Popup()
    {
        if (button_font != nullptr) ::DeleteObject(button_font);
        if (background != nullptr) ::DeleteObject(background);
    }
};

void set_dpi(Popup& popup, UINT dpi)
{
    popup.dpi = dpi;
    HFONT old = popup.button_font;
    popup.button_font = make_button_font(dpi);
    if (popup.ok_button != nullptr) ::SendMessageW(popup.ok_button, WM_SETFONT, reinterpret_cast<WPARAM>(popup.button_font), TRUE);
    if (old != nullptr) ::DeleteObject(old);
}

void place_button(const Popup& popup, int client_width, int client_height)
{
    const int width = scaled(kButtonWidth, popup.dpi);
    const int height = scaled(kButtonHeight, popup.dpi);
    const int margin = scaled(kButtonMargin, popup.dpi);
    ::MoveWindow(popup.ok_button, client_width - margin - width, client_height - margin - height, width, height,
                 TRUE);
}

void paint(Popup& popup)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(popup.window, &ps);
    RECT client;
    ::GetClientRect(popup.window, &client);
    const double scale = static_cast<double>(popup.dpi) / kDefaultDpi;
    const int graph_height = std::max(0, static_cast<int>(client.bottom) - scaled(kButtonRowHeight, popup.dpi));
    popup.painter.paint(dc, client.right, client.bottom, graph_height, scale, *popup.series);
    ::EndPaint(popup.window, &ps);
}

void dismiss(Popup& popup)
{
    popup.dismissed = true;
    ::DestroyWindow(popup.window);
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        auto* popup = static_cast<Popup*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        popup->window = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(popup));
    }
    auto* popup = reinterpret_cast<Popup*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (popup == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);

    switch (message) {
    case WM_CREATE:
        popup->ok_button = ::CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                             0, 0, 0, 0, window, reinterpret_cast<HMENU>(IDOK),
                                             ::GetModuleHandleW(nullptr), nullptr);
        if (popup->ok_button == nullptr) return -1;
        set_dpi(*popup, dpi_of(window));
        return 0;
    case WM_SIZE:
        place_button(*popup, LOWORD(lparam), HIWORD(lparam));
        return 0;
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel from its back buffer
    case WM_PAINT:
        paint(*popup);
        return 0;
    case WM_CTLCOLORBTN:
        return reinterpret_cast<LRESULT>(popup->background);
    case WM_ACTIVATE:
        // Keep the keyboard on the button, so that Space presses it too.
        if (LOWORD(wparam) != WA_INACTIVE) ::SetFocus(popup->ok_button);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) dismiss(*popup);
        return 0;
    case WM_CLOSE:
        dismiss(*popup);
        return 0;
    case WM_GETMINMAXINFO: {
        const SIZE min = window_size_for(kMinClientWidth, kMinClientHeight, popup->dpi);
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize = POINT{min.cx, min.cy};
        return 0;
    }
    case WM_DPICHANGED: {
        set_dpi(*popup, LOWORD(wparam));
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        ::InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    case WM_DESTROY:
        popup->destroyed = true;
        return 0;
    default:
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
}

bool register_window_class(std::string& why)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (::GetClassInfoExW(::GetModuleHandleW(nullptr), kWindowClass, &wc)) return true;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = load_icon(::GetSystemMetrics(SM_CXICON));
    wc.hIconSm = load_icon(::GetSystemMetrics(SM_CXSMICON));
    wc.lpszClassName = kWindowClass;
    if (::RegisterClassExW(&wc) != 0) return true;
    why = "cannot register the graph window's class (error " + std::to_string(::GetLastError()) + ")";
    return false;
}

// Puts the window, sized for its monitor's DPI, in the middle of that monitor's work area.
void size_and_centre(HWND window, UINT dpi)
{
    const SIZE size = window_size_for(plot::style::kWindowWidth, plot::style::kWindowHeight, dpi);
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

}  // namespace

bool start(Arguments& args, std::string& why)
{
#if defined(__i386__) || defined(_M_IX86)
    // x87 registers would otherwise keep 64-bit mantissas between the sample table's
    // operations, and the samples would not be the doubles they are everywhere else.
    _controlfp(_PC_53, _MCW_PC);
#endif
    enable_dpi_awareness();

    if (!split_command_line(why)) return false;
    args = Arguments{static_cast<int>(process.arguments.size()), process.argv.data()};

    const Gdiplus::GdiplusStartupInput input;
    const Gdiplus::Status status = Gdiplus::GdiplusStartup(&process.gdiplus_token, &input, nullptr);
    if (status != Gdiplus::Ok) {
        why = "cannot start GDI+ (status " + std::to_string(static_cast<int>(status)) + ")";
        free_arguments();
        return false;
    }
    process.gdiplus_running = true;

    // Loads comctl32, which with our manifest is version 6: buttons in the system's style.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    return true;
}

void stop()
{
    if (process.gdiplus_running) Gdiplus::GdiplusShutdown(process.gdiplus_token);
    process.gdiplus_running = false;
    free_arguments();
}

int show_graph(std::string_view title, const plot::Series& series, std::string& why)
{
    if (!register_window_class(why)) return kPopupNoWindow;

    Popup popup(series);
    popup.background = ::CreateSolidBrush(RGB(std::lround(plot::style::kBackground.r * 255),
                                              std::lround(plot::style::kBackground.g * 255),
                                              std::lround(plot::style::kBackground.b * 255)));
    const std::wstring wide_title = widen(title);
    const SIZE initial = window_size_for(plot::style::kWindowWidth, plot::style::kWindowHeight, system_dpi());
    HWND window = ::CreateWindowExW(kWindowExStyle, kWindowClass, wide_title.c_str(), kWindowStyle, CW_USEDEFAULT,
                                    CW_USEDEFAULT, initial.cx, initial.cy, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), &popup);
    if (window == nullptr) {
        why = "cannot create the graph window (error " + std::to_string(::GetLastError()) + ")";
        return kPopupNoWindow;
    }
    // Only now is the monitor known, and with it the DPI to size the window for.
    size_and_centre(window, popup.dpi);
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::SetForegroundWindow(window);

    MSG msg;
    while (!popup.destroyed) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) {
            why = "the graph window's message loop failed (error " + std::to_string(::GetLastError()) + ")";
            ::DestroyWindow(window);
            return kPopupNoWindow;
        }
        if (got == 0) {
            // Someone asked the whole program to quit: leave the request for whoever loops next.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            why = "the graph window was closed by a request to quit";
            ::DestroyWindow(window);
            return kPopupNoWindow;
        }
        if (is_dismiss_key(msg, window)) {
            dismiss(popup);
            continue;
        }
        if (::IsDialogMessageW(window, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (!popup.dismissed) {
        why = "the graph window was destroyed";
        return kPopupNoWindow;
    }
    return kPopupOk;
}

void report(std::string_view message)
{
    const std::string line = std::string(kProgramName) + ": " + std::string(message) + "\n";
    HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (err != nullptr && err != INVALID_HANDLE_VALUE) {
        DWORD mode = 0;
        DWORD written = 0;
        // A console takes UTF-16 whatever its code page; a file or pipe gets our UTF-8.
        if (::GetConsoleMode(err, &mode)) {
            const std::wstring wide = widen(line);
            if (::WriteConsoleW(err, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr)) return;
        } else if (::WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
            return;
        }
    }
    ::OutputDebugStringW(widen(line).c_str());
}

}  // namespace backend
