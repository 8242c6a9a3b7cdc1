// Windows back end: Win32 start-up, and the graph pop-up as a modal top-level window with
// its own message loop, drawn with GDI+.
//
// Implements backend.h:
//  - start():      GDI+, per-monitor DPI awareness v2 (system DPI awareness where Windows
//                  is older than 10 version 1703), the x87 unit at double precision on
//                  32-bit x86, and main's argc/argv in UTF-8, split from the wide command
//                  line.
//  - show_graph(): a resizable window with an "OK" default button; Enter, Escape, OK and
//                  the close box all end it. Its client area is 640x480 at 96 DPI, scaled
//                  to its monitor's DPI, and it follows WM_DPICHANGED. The graph, a child
//                  window, takes the keyboard; the sample under the pointer, or chosen
//                  with the arrow keys, is ringed and read out in a line below. Screen
//                  readers see the graph as a chart named by the title, described by its data.
//  - report():     one line on stderr when the process has one, else OutputDebugString;
//                  never a message box, which would hold up a script.
//  - stop():       GDI+ shut down, the argument strings freed.
#include <windows.h>
#include <windowsx.h>
#include <commctrl.h>
#include <float.h>
#include <gdiplus.h>
#include <initguid.h>  // defines the GUIDs that oleacc.h declares, in this file only
#include <oleacc.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "backend.h"
#include "gdiplus_painter.h"
#include "graph_popup.h"
#include "plot/readout.h"
#include "plot/style.h"
#include "resource_ids.h"
#include "utf.h"

namespace backend {
namespace {

constexpr const char* kProgramName = "plorvik";
constexpr const wchar_t* kWindowClass = L"PlorvikGraphPopup";
constexpr const wchar_t* kGraphClass = L"PlorvikGraph";
constexpr int kGraphId = 100;
constexpr int kReadoutId = 101;
constexpr UINT kDefaultDpi = 96;

// The button row, in logical pixels, after the Windows desktop guidelines: command buttons
// 75x23, 11 from the window's edges.
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonMargin = 11;
constexpr int kReadoutHeight = 16;  // one line of the message font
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

// `what`, with the system's error code when it has set one.
std::string failure(const char* what)
{
    const DWORD error = ::GetLastError();
    return error == 0 ? what : std::string(what) + " (error " + std::to_string(error) + ")";
}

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
        why = failure("cannot split the command line");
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
HFONT make_message_font(UINT dpi)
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

// Screen readers see the graph as a chart named by the window's title and described by
// its data: Dynamic Annotation (IAccPropServices) on the graph's own accessible object.
// Made on the graph's first WM_GETOBJECT, which is how any screen reader first reaches it:
// made at start, it would start COM and load oleacc before the first frame.
class Annotation {
public:
    Annotation(HWND graph, const std::wstring& name, const std::wstring& description) : graph_(graph)
    {
        const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        com_started_ = SUCCEEDED(com);
        if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                      reinterpret_cast<void**>(&services_)))) {
            services_ = nullptr;
            return;
        }
        VARIANT role{};
        role.vt = VT_I4;
        role.lVal = ROLE_SYSTEM_CHART;
        services_->SetHwndProp(graph_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_ROLE, role);
        services_->SetHwndPropStr(graph_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME,
                                  name.c_str());
        services_->SetHwndPropStr(graph_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_DESCRIPTION,
                                  description.c_str());
    }
    // While the graph window is still there: annotations are kept by its handle.
    void clear()
    {
        if (services_ == nullptr) return;
        const MSAAPROPID props[] = {PROPID_ACC_ROLE, PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION};
        services_->ClearHwndProps(graph_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props, 3);
        services_->Release();
        services_ = nullptr;
    }
    ~Annotation()
    {
        clear();
        if (com_started_) ::CoUninitialize();
    }
    Annotation(const Annotation&) = delete;
    Annotation& operator=(const Annotation&) = delete;

private:
    HWND graph_;
    IAccPropServices* services_ = nullptr;
    bool com_started_ = false;
};

// One pop-up: the top-level window, and in it the graph, the readout line and OK.
struct Popup {
    explicit Popup(const plot::Series& s) : series(&s) {}
    Popup(const Popup&) = delete;
    Popup& operator=(const Popup&) = delete;
    ~Popup()
    {
        if (font != nullptr) ::DeleteObject(font);
        if (background != nullptr) ::DeleteObject(background);
    }

    const plot::Series* series;
    GdiplusPainter painter;
    HWND window = nullptr;
    HWND graph = nullptr;
    HWND readout = nullptr;
    HWND ok_button = nullptr;
    HWND focus = nullptr;             // what had the keyboard when the window was last left
    HFONT font = nullptr;             // the readout's and OK's
    HBRUSH background = nullptr;      // around the controls, so that it matches the graph
    plot::Palette colours{};          // the system's, as the window around the graph shows them
    UINT dpi = kDefaultDpi;
    std::wstring accessible_name;         // the window's title
    std::wstring accessible_description;  // what the data is
    std::optional<Annotation> annotation;
    std::optional<plot::Scene> scene;   // as last drawn: what the pointer is over
    std::optional<std::size_t> chosen;  // sample being read, by index in the series
    bool chosen_by_keyboard = false;    // such a choice outlasts the pointer leaving
    bool tracking_leave = false;        // WM_MOUSELEAVE has been asked for
    bool dismissed = false;
    bool destroyed = false;
};

Popup* popup_of(HWND window)
{
    return reinterpret_cast<Popup*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Both of our window classes are made with the Popup as their creation parameter.
Popup* attach_popup(HWND window, UINT message, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        auto* popup = static_cast<Popup*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(popup));
    }
    return popup_of(window);
}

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

// The window around the graph in the graph's colours, which follow the system colours.
void follow_system_colours(Popup& popup)
{
    const plot::Palette colours = system_palette();
    if (popup.background != nullptr && colours == popup.colours) return;
    if (popup.background != nullptr) ::DeleteObject(popup.background);
    popup.background = ::CreateSolidBrush(rgb(colours.background));
    popup.colours = colours;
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

void set_dpi(Popup& popup, UINT dpi)
{
    popup.dpi = dpi;
    HFONT old = popup.font;
    popup.font = make_message_font(dpi);
    for (HWND control : {popup.readout, popup.ok_button})
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(popup.font), TRUE);
    if (old != nullptr) ::DeleteObject(old);
}

// From the bottom up: OK in the right corner, the readout line above it, the graph over
// the rest.
void lay_out(const Popup& popup, int width, int height)
{
    const auto px = [&popup](int logical) { return scaled(logical, popup.dpi); };
    const int button_top = height - px(kButtonMargin + kButtonHeight);
    ::MoveWindow(popup.ok_button, width - px(kButtonMargin + kButtonWidth), button_top, px(kButtonWidth),
                 px(kButtonHeight), TRUE);
    const int readout_top = button_top - px(kButtonMargin + kReadoutHeight);
    const int margin = px(static_cast<int>(plot::style::kMargin));
    ::MoveWindow(popup.readout, margin, readout_top, std::max(0, width - 2 * margin), px(kReadoutHeight), TRUE);
    ::MoveWindow(popup.graph, 0, 0, width, std::max(0, readout_top), TRUE);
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
    popup.readout = ::CreateWindowExW(0, L"STATIC", widen(plot::kReadoutHint).c_str(),
                                      WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 0, 0, 0, 0,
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
        ::FillRect(reinterpret_cast<HDC>(wparam), &client, popup->background);
        return 1;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: {
        const HDC dc = reinterpret_cast<HDC>(wparam);
        ::SetTextColor(dc, rgb(popup->colours.text));
        ::SetBkColor(dc, rgb(popup->colours.background));
        return reinterpret_cast<LRESULT>(popup->background);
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
        ::InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:  // among them high-contrast mode on or off
        follow_system_colours(*popup);
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return 0;
    case WM_DESTROY:
        popup->destroyed = true;
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

bool register_class(const wchar_t* name, WNDPROC proc, HICON icon, HICON small_icon, std::string& why)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (::GetClassInfoExW(::GetModuleHandleW(nullptr), name, &wc)) return true;
    wc.style = CS_HREDRAW | CS_VREDRAW;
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
        if (is_dismiss_key(msg, popup.window)) {
            dismiss(popup);
            continue;
        }
        if (::IsDialogMessageW(popup.window, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (!popup.dismissed) {
        why = "the graph window was destroyed";
        return kPopupNoWindow;
    }
    return kPopupOk;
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
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (!register_class(kWindowClass, window_proc, load_icon(::GetSystemMetrics(SM_CXICON)),
                        load_icon(::GetSystemMetrics(SM_CXSMICON)), why) ||
        !register_class(kGraphClass, graph_proc, nullptr, nullptr, why))
        return kPopupNoWindow;

    Popup popup(series);
    follow_system_colours(popup);
    popup.accessible_name = widen(title);
    popup.accessible_description = widen(plot::describe(series));
    const SIZE initial = window_size_for(plot::style::kWindowWidth, plot::style::kWindowHeight, system_dpi());
    HWND window = ::CreateWindowExW(kWindowExStyle, kWindowClass, popup.accessible_name.c_str(), kWindowStyle,
                                    CW_USEDEFAULT, CW_USEDEFAULT, initial.cx, initial.cy, nullptr, nullptr, instance,
                                    &popup);
    if (window == nullptr) {
        why = failure("cannot create the graph window");
        return kPopupNoWindow;
    }
    // Only now is the monitor known, and with it the DPI to size the window for.
    size_and_centre(window, popup.dpi);
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::SetForegroundWindow(window);
    return run_modal(popup, why);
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
