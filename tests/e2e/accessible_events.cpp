// SPDX-License-Identifier: MIT
// Listens, as a screen reader does, for the value changes that plorvik.exe's graph raises,
// from a process of its own: an out-of-context WinEvent hook on EVENT_OBJECT_VALUECHANGE,
// and for each event the object it names, asked for its value through
// AccessibleObjectFromEvent. Prints "ready" once it listens, then for each event of the
// graph's "value<TAB>text" in UTF-8 (the first time "role<TAB>n" and "name<TAB>text" before
// it), and ends with 0 once the graph's window is gone, or with 1 after `seconds` without.
// For the end-to-end tests under wine.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

HWND graph = nullptr;  // the first graph heard from

std::string utf8(const wchar_t* text)
{
    if (text == nullptr) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n - 1));
    return out;
}

bool is_graph(HWND window)
{
    wchar_t name[64] = {};
    return window != nullptr && ::GetClassNameW(window, name, 64) > 0 && std::wstring(name) == L"PlorvikGraph";
}

void CALLBACK on_event(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    if (object != OBJID_CLIENT || !is_graph(window)) return;
    IAccessible* accessible = nullptr;
    VARIANT which;
    ::VariantInit(&which);
    if (FAILED(::AccessibleObjectFromEvent(window, static_cast<DWORD>(object), static_cast<DWORD>(child), &accessible,
                                           &which)) || accessible == nullptr) {
        std::printf("error\tno accessible object for the event\n");
        std::fflush(stdout);
        return;
    }
    if (graph == nullptr) {
        graph = window;
        VARIANT role;
        ::VariantInit(&role);
        if (SUCCEEDED(accessible->get_accRole(which, &role)) && role.vt == VT_I4)
            std::printf("role\t%ld\n", static_cast<long>(role.lVal));
        BSTR name = nullptr;
        if (SUCCEEDED(accessible->get_accName(which, &name))) std::printf("name\t%s\n", utf8(name).c_str());
        ::SysFreeString(name);
    }
    BSTR value = nullptr;
    const HRESULT got = accessible->get_accValue(which, &value);
    if (SUCCEEDED(got)) std::printf("value\t%s\n", utf8(value).c_str());
    else std::printf("error\tget_accValue failed: 0x%08lx\n", static_cast<unsigned long>(got));
    ::SysFreeString(value);
    ::VariantClear(&which);
    accessible->Release();
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[])
{
    const DWORD seconds = argc > 1 ? static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10)) : 60;
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HWINEVENTHOOK values = ::SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, on_event, 0,
                                             0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (values == nullptr) {
        std::fprintf(stderr, "accessible_events: SetWinEventHook failed (error %lu)\n", ::GetLastError());
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const ULONGLONG until = ::GetTickCount64() + seconds * 1000ull;
    bool gone = false;
    while (!gone) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= until) break;
        // Out-of-context events come to this thread as it waits for messages; between them
        // it looks whether the graph is still there.
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_ALLINPUT);
        gone = graph != nullptr && !::IsWindow(graph);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    ::UnhookWinEvent(values);
    ::CoUninitialize();
    if (!gone) {
        std::fprintf(stderr, "accessible_events: the graph's window was not seen to go within %lu s\n",
                     static_cast<unsigned long>(seconds));
        return 1;
    }
    return 0;
}
