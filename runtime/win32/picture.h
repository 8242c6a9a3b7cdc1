// SPDX-License-Identifier: MIT
// The graph as a picture of its own, away from the screen: a bitmap for the clipboard, and
// PNG or SVG files through the save dialog.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace Gdiplus {
class Bitmap;
}  // namespace Gdiplus

namespace backend {

struct Popup;

// The graph as a bitmap at the screen's scale; a long series' curve is the layer on the
// screen, or one drawn now when that is not ready. Null when GDI+ has no bitmap to give.
std::unique_ptr<Gdiplus::Bitmap> picture_of(const Popup& popup);

// The common item dialog, proposing plot::proposed_file_name(title), with PNG and SVG in
// its type list; writes the type plot::name_to_save makes of the name and the type chosen,
// refuses any other, and shows a failure in a message box. A file is
// written whole to a temporary name in the same folder and only then moved into place.
// Gives the saved file's name, without its folder, or nothing.
std::optional<std::wstring> save_picture_as(Popup& popup);

}  // namespace backend
