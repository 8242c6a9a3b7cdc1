// SPDX-License-Identifier: MIT
// The graph's context menu: the core's entries with their access keys and separators,
// each with its shortcut shown.
#pragma once

#include <functional>

#include "plot/view.h"

typedef struct _GtkWidget GtkWidget;
typedef union _GdkEvent GdkEvent;

namespace backend {

// A menu of plot::kMenuItems for `widget`, calling `run` with the entry chosen; an entry
// that `view` says is ticked or not is a check item. It lives as long as the widget.
GtkWidget* create_context_menu(GtkWidget* widget, std::function<void(const plot::MenuItem&)> run,
                               const plot::View& view);

// Opens `menu` at the pointer of `trigger`, a button event, or, with none (the Menu key,
// Shift+F10), at `at` in `widget` with its first entry selected for the keyboard; each
// entry greyed and ticked as `view` says now.
void open_context_menu(GtkWidget* menu, GtkWidget* widget, const GdkEvent* trigger, plot::Point at,
                       const plot::View& view);

}  // namespace backend
