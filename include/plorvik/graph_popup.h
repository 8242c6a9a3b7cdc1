/* SPDX-License-Identifier: MIT */
/* plorvik's graph pop-up, for C and C++ programs: one call shows an XY graph in a modal
 * window and returns when the user has dismissed it. This header is C (C99 and later)
 * and C++ alike; <plorvik/graph_popup.hpp> adds overloads over std::span for C++20.
 *
 * Build against the library with CMake, find_package(plorvik) and the target
 * plorvik::plorvik, or with pkg-config: cc prog.c $(pkg-config --cflags --libs plorvik).
 *
 * Starting the toolkit. The first call starts the window system's toolkit (GTK 3 on Linux,
 * Win32 and GDI+ on Windows) unless the program has started it already; later calls reuse
 * it. When it cannot start, as when no display can be opened, the call writes one line on
 * stderr naming what it tried ("plorvik: cannot open X display ':99'") and returns
 * kPopupNoWindow; it never ends the program. The toolkit is tried once: later calls
 * return the same status with the same line.
 *
 * Programs with windows of their own. A GTK program that calls it gets the pop-up on its
 * own display, modal and kept above its active window; its own main loop goes on as before
 * once the pop-up has closed. The call may be made from a signal handler of GTK's (a
 * button's "clicked") or before or after gtk_main().
 *
 * Threads. On Linux only the thread that runs GTK may call: the thread that started GTK
 * (the first thread to call, when the library started it; the program's main thread when
 * the program did), or the thread that runs GTK's main loop at the time. A call from any
 * other thread, or while another thread runs the loop, shows nothing: it writes one line
 * and returns kPopupWrongThread. On Windows any thread may call; the pop-up runs its own
 * message loop on the calling thread and is modal to that thread's active window.
 *
 * Processes. On Linux a child made with fork() after GTK has started in its parent shares
 * the parent's connection to the display: a call there shows nothing and leaves that
 * connection alone; it writes one line and returns kPopupNoWindow. The parent's later
 * calls work as before. A child that starts with exec, or forked before GTK started, calls
 * as any program does.
 *
 * What the user can do in the window: read each sample's exact x and y by pointing at it
 * or stepping with the arrow keys, zoom (wheel, a rectangle, Ctrl+plus/minus) and pan,
 * copy the data as text with the picture (Ctrl+C), save the picture as PNG, SVG or PDF
 * (Ctrl+S), and dismiss it with Enter, Escape, OK or the close button. Copies and saved
 * files are named and titled after the title passed in.
 */
#ifndef PLORVIK_GRAPH_POPUP_H
#define PLORVIK_GRAPH_POPUP_H

#ifdef __cplusplus
/* Type code for an array of IEEE-754 doubles, the only element type the pop-up accepts. */
inline constexpr int kTypeDouble = 4;

/* Status codes of XYGraphPopup. */
inline constexpr int kPopupOk = 0;            /* shown, then dismissed by the user */
inline constexpr int kPopupBadPointer = -1;   /* title, x or y is a null pointer */
inline constexpr int kPopupBadCount = -2;     /* fewer than one point */
inline constexpr int kPopupBadType = -3;      /* a type code other than kTypeDouble */
inline constexpr int kPopupNoWindow = -4;     /* no toolkit or display, or the window could not be made or was lost */
inline constexpr int kPopupWrongThread = -5;  /* called from a thread that cannot run the toolkit's windows */

extern "C" {
#else
enum {
    kTypeDouble = 4,
    kPopupOk = 0,
    kPopupBadPointer = -1,
    kPopupBadCount = -2,
    kPopupBadType = -3,
    kPopupNoWindow = -4,
    kPopupWrongThread = -5
};
#endif

/* Shows `count` points (x[i], y[i]) in a modal window titled `title` (UTF-8) and waits
 * until the user dismisses it. x and y point at arrays whose element types are x_type and
 * y_type; the arrays are read, never written, and not kept after the call returns.
 * Returns kPopupOk, or one of the negative codes above after one line on stderr. */
int XYGraphPopup(const char* title, const void* x, const void* y, int count, int x_type,
                 int y_type);

#ifdef __cplusplus
}
#endif

#endif
