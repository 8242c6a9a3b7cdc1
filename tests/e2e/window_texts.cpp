// SPDX-License-Identifier: MIT
// Prints the texts a person reads in the windows titled as the argument: for each visible
// top-level window of that title, one line "window<TAB>id" and then, for each control in
// it, "class<TAB>text" in UTF-8 (a button's '&' before its access key as it is, a line
// break in the text written "\n"). Ends with
// 0, or with 1 when no such window is there. For the end-to-end tests under wine, which
// show top-level windows to X but not the controls in them.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& text)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring text_of(HWND window)
{
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// `text` on one line: each line break, "\r\n" or "\n", as the two characters "\n".
std::wstring one_line(const std::wstring& text)
{
    std::wstring out;
    for (const wchar_t ch : text) {
        if (ch == L'\r') continue;
        out += ch == L'\n' ? std::wstring(L"\\n") : std::wstring(1, ch);
    }
    return out;
}

BOOL CALLBACK on_control(HWND control, LPARAM)
{
    wchar_t name[64] = {};
    ::GetClassNameW(control, name, 64);
    std::printf("%s\t%s\n", utf8(name).c_str(), utf8(one_line(text_of(control))).c_str());
    return TRUE;
}

struct Search {
    std::wstring title;
    int found = 0;
};

BOOL CALLBACK on_window(HWND window, LPARAM data)
{
    auto& search = *reinterpret_cast<Search*>(data);
    if (!::IsWindowVisible(window) || text_of(window) != search.title) return TRUE;
    ++search.found;
    std::printf("window\t%llu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    ::EnumChildWindows(window, on_control, 0);
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_texts TITLE\n");
        return 2;
    }
    Search search{argv[1]};
    ::EnumWindows(on_window, reinterpret_cast<LPARAM>(&search));
    std::fflush(stdout);
    return search.found > 0 ? 0 : 1;
}
