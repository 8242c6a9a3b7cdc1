// SPDX-License-Identifier: MIT
// The graph control on Linux: a GtkDrawingArea that hands its events to plot::View in the
// core's terms and repaints what the view says changed. The laid-out picture is kept in
// an image surface of our own until the size, scale, theme or view changes; the ring and
// a zoom drag's rectangle are painted over it.
//
// Implements:
//  - pointer: motion, enter and leave read samples; wheel and touchpad scroll zoom; a left
//    drag pans; a right drag (or Shift+left) zooms to a rectangle; double-click resets;
//  - keyboard: what View::key() takes; other keys, Enter and Escape among them, go on;
//  - commands: copy data and image, save as PNG/SVG/PDF, reset, the context menu, set
//    the view by its numbers (view_dialog.h) and copy them;
//  - accessibility: a chart named by the title, described by its data and its view, and
//    by each new sample read, which screen readers speak as it comes.
#pragma once

#include <memory>
#include <string>

#include "plot/series.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkLabel GtkLabel;

namespace backend {

class GraphControl {
public:
    // `readout` is the line that reads the chosen sample; `title` names the chart and the
    // proposed file. `series` must outlive the control.
    GraphControl(const plot::Series& series, std::string title, GtkLabel* readout);
    ~GraphControl();
    GraphControl(const GraphControl&) = delete;
    GraphControl& operator=(const GraphControl&) = delete;

    GtkWidget* widget() const;

    // The pop-up is going: a copy of the data still being made is waited for and put on
    // the clipboard (finish), or given up (abandon, when the display is gone).
    void finish_copy();
    void abandon_copy();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace backend
