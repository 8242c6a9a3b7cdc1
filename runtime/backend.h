// SPDX-License-Identifier: MIT
// The small interface that each desktop back end (runtime/gtk, runtime/win32) implements.
// Everything above it, the start-up around main and the checks on the pop-up's arguments,
// is shared; everything below it is one toolkit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "plot/series.h"
#include "plot/text.h"

namespace backend {

// The name our lines on stderr begin with, and the program's name and class for the desktop.
inline constexpr const char* kProgramName = "plorvik";

// The command line as main receives it. A back end may replace it with its own reading
// of the command line (Windows: UTF-8 from the wide command line).
struct Arguments {
    int argc;
    char** argv;
};

// Starts the toolkit before main runs. On failure returns false and sets `why` to a short
// reason, such as "cannot open display ':99'".
bool start(Arguments& args, std::string& why);

// Releases what start() took, after main has returned.
void stop();

// Our start-up calls this once start() has succeeded, on the same thread, so that
// prepare() knows the toolkit is started and on which thread.
void note_started();

// Makes the toolkit ready for a pop-up on the calling thread, before each one: in a program
// without our start-up (one that links the library), starts it at the first call, as
// start() does; refuses a thread that cannot run the toolkit's windows. Returns kPopupOk,
// or kPopupNoWindow (no toolkit) or kPopupWrongThread with `why` set. Never ends the process.
int prepare(std::string& why);

// What prepare() (runtime/first_call.cpp, the same for every back end) asks of the back end:
// whether the toolkit is up without our start() (the program started it itself), so that it
// is not started again;
bool toolkit_running();
// and whether the calling thread may show a window: kPopupOk, or kPopupWrongThread with
// `why` set (kPopupNoWindow where the toolkit came from a parent process, with fork()). `started_on` is the thread start() succeeded on, if it ran.
int check_thread(std::optional<std::thread::id> started_on, std::string& why);
// and the translator of our texts into the user's language (plot/text.h), or a null one for
// English; asked once, when the first pop-up's thread may show a window.
plot::Translator user_language();

// Shows the modal graph window and returns once the user has dismissed it: kPopupOk, or
// kPopupNoWindow with `why` set when the window could not be shown or was lost.
int show_graph(std::string_view title, const plot::Series& series, std::string& why);

// Writes one line "plorvik: <message>" where the user or a script will see it.
void report(std::string_view message);

// The same line, for a failure that leaves the program unable to do what it was started
// for: it could not start, or no graph could be shown. Where that line would reach nobody
// (on Windows: started without a console, and with no stderr of its own), it is also
// shown in a message box.
void report_failure(std::string_view message);

}  // namespace backend
