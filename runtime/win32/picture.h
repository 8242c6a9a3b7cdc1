// SPDX-License-Identifier: MIT
// The graph taken away: to the clipboard, and into a file through the save dialog.
#pragma once

namespace backend {

struct Popup;

// Puts the current picture (CF_DIB) and, with `with_data`, the data as text
// (CF_UNICODETEXT, plot::data_table) on the clipboard, at once: it stays there after the
// program has ended.
void copy_to_clipboard(Popup& popup, bool with_data);

// The common item dialog, proposing plot::proposed_file_name(title); writes PNG or SVG by
// the name's extension, refuses any other, and shows a failure in a message box. A file is
// written whole to a temporary name in the same folder and only then moved into place.
void save_picture_as(Popup& popup);

}  // namespace backend
