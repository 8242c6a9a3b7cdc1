// SPDX-License-Identifier: MIT
// One graph pop-up's state, shared by the top-level window (window.cpp) and the graph
// control inside it (graph_control.cpp).
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "accessibility.h"
#include "clipboard.h"
#include "backend.h"
#include "dpi.h"
#include "gdi_object.h"
#include "graph_control.h"
#include "painter.h"
#include "plot/layer.h"
#include "plot/series.h"
#include "plot/view.h"

namespace backend {

// The top-level window, and in it the graph, the readout line and OK.
struct Popup {
    // A frame job's end is posted to the graph, which collects it on this thread.
    Popup(const plot::Series& s, std::string_view t)
        : series(&s), title(t), view(s, painter.measure()),
          frames(view, [this] { ::PostMessageW(graph, kLayerDone, 0, 0); }, report)
    {
    }
    Popup(const Popup&) = delete;
    Popup& operator=(const Popup&) = delete;

    // Device pixels per logical pixel, at the window's DPI.
    double scale() const { return static_cast<double>(dpi) / kDefaultDpi; }

    const plot::Series* series;
    std::string title;
    GdiplusPainter painter;
    plot::View view;                  // what is shown, the sample being read, the drag
    HWND window = nullptr;
    // Set once, as the window is made: before any paint can start a frame job, whose
    // worker posts to it when it is done.
    HWND graph = nullptr;
    HWND readout = nullptr;
    HWND ok_button = nullptr;
    HWND focus = nullptr;             // what had the keyboard when the window was last left
    GdiObject<HFONT> font;            // the readout's and OK's
    GdiObject<HBRUSH> background;     // around the controls, so that it matches the graph
    plot::Palette colours{};          // the system's, as the window around the graph shows them
    bool dark = false;                // apps are dark: so is the window's frame
    UINT dpi = kDefaultDpi;
    int readout_height = 0;           // device pixels: one line of `font`
    int readout_rows = 1;             // lines of the readout at the window's width (plot::readout_rows)
    std::wstring accessible_name;         // the window's title
    std::wstring accessible_description;  // what the data is
    std::wstring accessible_value;        // the readout of the sample read, as last told
    std::optional<AccessibleGraph> accessible;
    bool tracking_leave = false;        // WM_MOUSELEAVE has been asked for
    bool dismissed = false;
    bool destroyed = false;
    std::string copy_notice;  // why the last copy failed, in the plot until the view changes or the next copy
    DataCopy copy;            // copy data under way
    // A long series' curve, drawn on worker threads. Declared last, so that it is stopped
    // before anything its worker reads is gone.
    plot::FrameJob frames;
};

// The readout in the lines the core lays out for the readout line's width (window.cpp).
void show_readout(Popup& popup);

inline Popup* popup_of(HWND window)
{
    return reinterpret_cast<Popup*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Both of our window classes are made with the Popup as their creation parameter.
inline Popup* attach_popup(HWND window, UINT message, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        auto* popup = static_cast<Popup*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(popup));
    }
    return popup_of(window);
}

}  // namespace backend
