// SPDX-License-Identifier: MIT
// File types and proposed names; see file_type.h.
#include "file_type.h"

namespace plot {

FileType file_type_of(std::string_view name)
{
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return FileType::unknown;
    std::string ext(name.substr(dot + 1));
    for (char& ch : ext)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (ext == "png") return FileType::png;
    if (ext == "svg") return FileType::svg;
    if (ext == "pdf") return FileType::pdf;
    return FileType::unknown;
}

std::string_view extension_of(FileType type)
{
    switch (type) {
    case FileType::png: return "png";
    case FileType::svg: return "svg";
    case FileType::pdf: return "pdf";
    case FileType::unknown: break;
    }
    return {};
}

namespace {

// 255 bytes is the longest file name ext4, NTFS and most others hold.
constexpr std::size_t kLongestName = 255;

}  // namespace

NameToSave name_to_save(std::string_view typed, FileType chosen)
{
    const std::size_t slash = typed.find_last_of("/\\");
    std::string_view file = slash == std::string_view::npos ? typed : typed.substr(slash + 1);
    const std::string folder(typed.substr(0, typed.size() - file.size()));
    // Trailing dots name no extension, and Windows drops them: "graph.svg." is "graph.svg".
    while (!file.empty() && file.back() == '.') file.remove_suffix(1);
    if (file.empty()) return {std::string(typed), FileType::unknown};
    const FileType typed_type = file_type_of(file);
    if (typed_type != FileType::unknown) return {folder + std::string(file), typed_type};
    const std::string_view ext = extension_of(chosen);
    if (ext.empty() || file.size() + 1 + ext.size() > kLongestName) return {std::string(typed), FileType::unknown};
    return {folder + std::string(file) + "." + std::string(ext), chosen};
}

std::string name_for_type(std::string_view shown, FileType chosen)
{
    const std::string_view ext = extension_of(chosen);
    const std::size_t slash = shown.find_last_of("/\\");
    std::string_view file = slash == std::string_view::npos ? shown : shown.substr(slash + 1);
    const std::string_view folder = shown.substr(0, shown.size() - file.size());
    while (!file.empty() && file.back() == '.') file.remove_suffix(1);
    if (ext.empty() || file.empty()) return std::string(shown);
    // The known extension goes, with its dot: ".png" alone is ".svg".
    if (file_type_of(file) != FileType::unknown) file = file.substr(0, file.find_last_of('.'));
    if (file.size() + 1 + ext.size() > kLongestName) return std::string(shown);
    return std::string(folder) + std::string(file) + "." + std::string(ext);
}

std::string proposed_file_name(std::string_view title)
{
    // 255 bytes is the longest name ext4, NTFS and most others hold.
    constexpr std::size_t kLongestStem = 255 - 4;
    std::string stem;
    for (const char ch : title) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool forbidden = byte < 0x20 || byte == 0x7f || std::string_view("/\\:*?\"<>|").find(ch) != std::string_view::npos;
        stem += forbidden ? '_' : ch;
    }
    // A leading dot would hide the file; trailing dots and spaces Windows drops.
    if (!stem.empty() && stem.front() == '.') stem.front() = '_';
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
    if (stem.size() > kLongestStem) {
        std::size_t cut = kLongestStem;
        // Never in the middle of a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
    if (stem.empty()) stem = "graph";
    return stem + ".png";
}

}  // namespace plot
