// SPDX-License-Identifier: MIT
// What screen readers see of the graph: a chart named by the window's title, described by
// its data, whose value is the readout of the sample read, and the event that tells them
// the value has changed. The graph answers WM_GETOBJECT with an IAccessible of its own for
// its client area, which says these four and hands every other question (where it is, its
// state, its parent) to the system's standard object for the same window.
#pragma once

#include <windows.h>

#include <string>

namespace backend {

class GraphObject;

// Made on the graph's first WM_GETOBJECT, which is how any screen reader first reaches it:
// made at start, it would start COM and load oleacc before the first frame.
class AccessibleGraph {
public:
    AccessibleGraph(HWND graph, const std::wstring& name, const std::wstring& description, const std::wstring& value);
    ~AccessibleGraph();
    AccessibleGraph(const AccessibleGraph&) = delete;
    AccessibleGraph& operator=(const AccessibleGraph&) = delete;

    // The answer to WM_GETOBJECT: the object for OBJID_CLIENT, or 0 for DefWindowProc to
    // answer (other objects, or no object could be made).
    LRESULT answer(WPARAM wparam, LPARAM lparam);
    // The view changed: say which part of the data it shows.
    void describe(const std::wstring& description);
    // A new sample is read: its readout is the value.
    void set_value(const std::wstring& value);
    // While the graph window is still there: the object answers no more, whoever holds it.
    void clear();

private:
    GraphObject* object_ = nullptr;
    bool com_started_ = false;
};

// Tells screen readers that the graph's value has changed (EVENT_OBJECT_VALUECHANGE on its
// client object): one that listens asks for the object and speaks the value when the graph
// has the focus.
void announce_value(HWND graph);

}  // namespace backend
