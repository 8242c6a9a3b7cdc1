// SPDX-License-Identifier: MIT
// Room for GLib's own threads and files. GLib ends the process when it cannot start a
// thread it needs (Pango's font threads, GIO's workers) or open a file it must read (the
// settings schemas), with its own message; under a tight `ulimit -u` or `ulimit -n` we
// look first and say why in our line instead.
#pragma once

#include <string>

namespace backend {

// What GTK's start-up needs beside the calling thread and the descriptors it has, and what
// the save dialog needs more while it is up. Measured: the start-up's peak of 2 threads
// and 2 descriptors, the dialog's of 3 threads and 3 descriptors (it works under
// `ulimit -n 10`, not under 8); the threads with a margin, the descriptors with one each.
inline constexpr int kStartThreads = 4;
inline constexpr int kStartFiles = 3;
inline constexpr int kSaveDialogThreads = 6;
inline constexpr int kSaveDialogFiles = 4;

// Whether `threads` more threads can be started and `files` more files opened now, each
// tried and let go at once; false with the reason in `why` when not.
bool room_for(int threads, int files, std::string& why);

}  // namespace backend
