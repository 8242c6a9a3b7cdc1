// SPDX-License-Identifier: MIT
// The desktop's clipboard: the data as text and the picture as an image, offered together
// and kept after plorvik ends.
#pragma once

#include <cstddef>
#include <string>

typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _GtkWidget GtkWidget;

namespace backend {

// The longest text the clipboard hands over: GTK passes it in one GtkSelectionData,
// whose length is a gint and which adds a NUL (G_MAXINT - 1).
inline constexpr std::size_t kLongestClipboardText = 2'147'483'646;

// Puts `text` (unless empty) and `image` (unless null; a reference is taken) on the
// clipboard of `widget`'s display. The text is offered as it is, in every text form that
// takes it without conversion (it is ASCII, lines ended by LF); the image as PNG. False
// when the clipboard could not be had, or the text is longer than kLongestClipboardText.
bool copy_to_clipboard(GtkWidget* widget, std::string text, GdkPixbuf* image);

// Hands what we put on the clipboard to the desktop's clipboard manager, if there is
// one, so that it outlasts the program; waits a second at most for the manager to take
// it. Call before GTK goes.
void keep_clipboard();

}  // namespace backend
