// SPDX-License-Identifier: MIT
// The desktop's clipboard: the data as text and the picture as an image, offered together
// and kept after plorvik ends.
#pragma once

#include <string>

typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _GtkWidget GtkWidget;

namespace backend {

// Puts `text` (unless empty) and `image` (unless null; a reference is taken) on the
// clipboard of `widget`'s display.
void copy_to_clipboard(GtkWidget* widget, std::string text, GdkPixbuf* image);

// Hands what we put on the clipboard to the desktop's clipboard manager, if there is
// one, so that it outlasts the program. Call before GTK goes.
void keep_clipboard();

}  // namespace backend
