// SPDX-License-Identifier: MIT
// win32_polyline: the benchmark's physical limit under wine. One plain Win32 window whose
// client area is 640x480, drawing the same 100 samples of y = -10 x^2 with GDI's Polyline.
//
//   win32_polyline.exe [TITLE]     closes on the close button or any key
#include <windows.h>

#include <cwchar>

namespace {

constexpr int kPoints = 100;
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kMargin = 20;

double g_xs[kPoints];
double g_ys[kPoints];

void paint(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(window, &ps);
    RECT client;
    ::GetClientRect(window, &client);
    const double w = client.right - 2 * kMargin;
    const double h = client.bottom - 2 * kMargin;
    POINT points[kPoints];
    for (int i = 0; i < kPoints; ++i) {
        points[i].x = static_cast<LONG>(kMargin + g_xs[i] / g_xs[kPoints - 1] * w);
        points[i].y = static_cast<LONG>(kMargin + g_ys[i] / g_ys[kPoints - 1] * h);
    }
    ::Polyline(dc, points, kPoints);
    ::EndPaint(window, &ps);
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT:
        paint(window);
        return 0;
    case WM_KEYDOWN:
        ::DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int show)
{
    for (int i = 0; i < kPoints; ++i) {
        g_xs[i] = i / 100.0;
        g_ys[i] = -10 * g_xs[i] * g_xs[i];
    }
    const wchar_t* title = command_line != nullptr && *command_line != L'\0' ? command_line : L"win32 polyline";

    WNDCLASSW wc{};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"win32_polyline";
    ::RegisterClassW(&wc);

    // Ask for a 640x480 client area, as the other contenders have.
    RECT frame{0, 0, kWidth, kHeight};
    ::AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = ::CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                    CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                    nullptr, nullptr, instance, nullptr);
    ::ShowWindow(window, show);
    ::UpdateWindow(window);

    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
