// SPDX-License-Identifier: MIT
// The Windows process around main: start(), stop(), report() and report_failure() of backend.h.
//  - start(): the x87 unit at double precision on 32-bit x86, per-monitor DPI awareness,
//             main's argc/argv in UTF-8 split from the wide command line, GDI+, and
//             common controls 6.
//  - report(): one line on stderr when the process has one (a console, or a file or pipe
//              it was redirected to), else on the console of the program that started
//              it, else OutputDebugString.
//  - report_failure(): the same line, and a message box when it reached neither a
//              stderr nor a console: started from Explorer or Start, nobody would read
//              it. Never a box where a console or a script reads the line, which a box
//              would hold up. The box says what happened in the user's language, above
//              the line in English, which is what to look up or pass on.
//  - stop():   GDI+ shut down, the argument strings freed.
#include <windows.h>
#include <commctrl.h>
#include <float.h>
#include <gdiplus.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "backend.h"
#include "dpi.h"
#include "failure.h"
#include "plot/text.h"
#include "utf.h"

namespace backend {
namespace {

struct Process {
    ULONG_PTR gdiplus_token = 0;
    bool gdiplus_running = false;
    std::vector<std::string> arguments;  // what argv points into
    std::vector<char*> argv;
};

Process process;

bool split_command_line(std::string& why)
{
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        why = failure("cannot split the command line");
        return false;
    }
    process.arguments.clear();
    for (int i = 0; i < count; ++i) process.arguments.push_back(narrow(wide[i]));
    ::LocalFree(wide);
    process.argv.clear();
    for (std::string& argument : process.arguments) process.argv.push_back(argument.data());
    process.argv.push_back(nullptr);
    return true;
}

void free_arguments()
{
    process.argv = {};
    process.arguments = {};
}

// A console takes UTF-16 whatever its code page.
bool write_console(HANDLE console, const std::string& line)
{
    const std::wstring wide = widen(line);
    DWORD written = 0;
    return ::WriteConsoleW(console, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
}

// The console of the program that started us (cmd, PowerShell), if it has one: a GUI
// program gets no stderr from it, but may write to its console.
bool write_parent_console(const std::string& line)
{
    const bool attached = ::GetConsoleWindow() == nullptr && ::AttachConsole(ATTACH_PARENT_PROCESS);
    if (!attached && ::GetConsoleWindow() == nullptr) return false;
    bool written = false;
    HANDLE out = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (out != INVALID_HANDLE_VALUE) {
        written = write_console(out, line);
        ::CloseHandle(out);
    }
    if (attached) ::FreeConsole();
    return written;
}

// Writes "plorvik: <message>" to stderr, or else to the console we were started from, or
// else to the debugger. True when the process has a stderr or a console, where someone
// or some script may read the line, whether or not the write itself went through.
bool write_line(std::string_view message)
{
    const std::string line = std::string(kProgramName) + ": " + std::string(message) + "\n";
    HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (err != nullptr && err != INVALID_HANDLE_VALUE) {
        DWORD mode = 0;
        DWORD written = 0;
        // A file or pipe gets our UTF-8.
        const bool done = ::GetConsoleMode(err, &mode)
                              ? write_console(err, line)
                              : ::WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) != 0;
        if (!done) ::OutputDebugStringW(widen(line).c_str());
        return true;
    }
    if (write_parent_console(line)) return true;
    ::OutputDebugStringW(widen(line).c_str());
    return false;
}

}  // namespace

bool start(Arguments& args, std::string& why)
{
#if defined(__i386__) || defined(_M_IX86)
    // x87 registers would otherwise keep 64-bit mantissas between the sample table's
    // operations, and the samples would not be the doubles they are everywhere else.
    _controlfp(_PC_53, _MCW_PC);
#endif
    enable_dpi_awareness();

    if (!split_command_line(why)) return false;
    args = Arguments{static_cast<int>(process.arguments.size()), process.argv.data()};

    const Gdiplus::GdiplusStartupInput input;
    const Gdiplus::Status status = Gdiplus::GdiplusStartup(&process.gdiplus_token, &input, nullptr);
    if (status != Gdiplus::Ok) {
        why = "cannot start GDI+ (status " + std::to_string(static_cast<int>(status)) + ")";
        free_arguments();
        return false;
    }
    process.gdiplus_running = true;

    // Loads comctl32, which with our manifest is version 6: buttons in the system's style.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    return true;
}

void stop()
{
    if (process.gdiplus_running) Gdiplus::GdiplusShutdown(process.gdiplus_token);
    process.gdiplus_running = false;
    free_arguments();
}

void report(std::string_view message)
{
    write_line(message);
}

void report_failure(std::string_view message)
{
    if (write_line(message)) return;
    // The first call may not have set the translator yet (the failure may be its own).
    const plot::Translator translator = user_language();
    const char* heading = plot::tr_mark("The graph cannot be shown.");
    if (translator.text != nullptr) heading = translator.text(heading);
    const std::string text = std::string(heading) + "\n\n" + std::string(message);
    ::MessageBoxW(nullptr, widen(text).c_str(), widen(kProgramName).c_str(),
                  MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace backend
