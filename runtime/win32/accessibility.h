// SPDX-License-Identifier: MIT
// What screen readers see of the graph: a chart named by the window's title and described
// by its data, through Dynamic Annotation (IAccPropServices) on the graph's own accessible
// object.
#pragma once

#include <windows.h>

#include <string>

struct IAccPropServices;

namespace backend {

// Made on the graph's first WM_GETOBJECT, which is how any screen reader first reaches it:
// made at start, it would start COM and load oleacc before the first frame.
class Annotation {
public:
    Annotation(HWND graph, const std::wstring& name, const std::wstring& description);
    ~Annotation();
    Annotation(const Annotation&) = delete;
    Annotation& operator=(const Annotation&) = delete;

    // The view changed: say which part of the data it shows.
    void describe(const std::wstring& description);
    // While the graph window is still there: annotations are kept by its handle.
    void clear();

private:
    HWND graph_;
    IAccPropServices* services_ = nullptr;
    bool com_started_ = false;
};

}  // namespace backend
