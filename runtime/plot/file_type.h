// SPDX-License-Identifier: MIT
// Pictures saved to files: the type a name asks for, and the name a save dialog proposes.
#pragma once

#include <string>
#include <string_view>

namespace plot {

enum class FileType { png, svg, pdf, unknown };

// The picture's file type, from the name's extension, in any case.
FileType file_type_of(std::string_view name);

// The extension of `type`, without its dot: "png", "svg", "pdf"; empty for unknown.
std::string_view extension_of(FileType type);

// The name a picture is written under and its type, from the name typed in a save dialog
// and the type chosen in its list.
struct NameToSave {
    std::string name;
    FileType type;
};

// Trailing dots are dropped first ("graph." is "graph"). Then a known extension, in any
// case, picks the type, whatever was chosen; a name without one (or with another,
// "graph.v2") gets the chosen type's appended. Unknown, with the name as typed, when no
// name can be made: no type chosen, no file name after the last separator (or only dots),
// or a file name that would grow past 255 bytes.
NameToSave name_to_save(std::string_view typed, FileType chosen);

// What a save dialog's name field becomes when `chosen` is picked in its type list, as in
// GNOME's programs: the stem is kept and a .png, .svg or .pdf (in any case) gives way to the
// chosen type's extension ("graph.png" is "graph.svg"); any other name gets it added, as
// name_to_save would add it ("graph" is "graph.svg", "graph.v2" is "graph.v2.svg"), so the
// field shows the name that is written. The name as it is when no type is chosen or none
// can be made (an empty name, or one that would grow past 255 bytes).
std::string name_for_type(std::string_view shown, FileType chosen);

// "y tegen x.png" for the title "y tegen x": what a save dialog proposes. Characters no
// file name may hold are replaced, and the name is kept short enough for any file system.
std::string proposed_file_name(std::string_view title);

}  // namespace plot
