// SPDX-License-Identifier: MIT
// The graph as a picture of its own, away from the screen: for the clipboard and for
// saving as PNG, SVG or PDF.
#pragma once

#include <functional>
#include <optional>
#include <string>

typedef struct _cairo cairo_t;
typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _GtkWindow GtkWindow;

namespace backend {

// What the window shows, ready to paint again at its size: `paint` draws it in logical
// pixels; `scale` is the screen's, for bitmaps.
struct Picture {
    double width, height;
    int scale;
    std::function<void(cairo_t*)> paint;
};

// The picture as a bitmap at the screen's scale; g_object_unref it. Null on failure.
GdkPixbuf* picture_pixbuf(const Picture& picture);

// Writes the picture to `path` as PNG, SVG or PDF, chosen by the name's extension, made in
// memory first, through any symbolic link to the file it names. Only a regular file is
// written: a FIFO, socket, device or folder, or a loop of links, is refused before anything
// is opened. A file is replaced by a complete copy renamed into place, with its owner,
// group, permissions, extended attributes and ACL; where a copy cannot keep these or would
// split a hard link, it is written in place after room is reserved, by a child process
// that finishes if we are killed, with a copy of the old bytes as "name~" until then.
// SIGINT, SIGTERM and SIGHUP are held off until it is done. On failure sets `why` and
// leaves the old file (or none) as it was.
bool write_picture(const Picture& picture, const std::string& path, std::string& why);

// Asks for a file name with the desktop's save dialog, proposing `proposed_name`, asks
// before replacing a file (saying what becomes of a link), and saves there; a refused name
// or a failure is told in a message dialog over `parent`. Only a saved file becomes a
// recent file. Gives the saved file's name as the user reads it, or nothing.
std::optional<std::string> save_picture_as(GtkWindow* parent, const Picture& picture, const std::string& proposed_name);

}  // namespace backend
