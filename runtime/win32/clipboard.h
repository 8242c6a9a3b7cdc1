// SPDX-License-Identifier: MIT
// The clipboard: the graph's picture and its data, put there together.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>

#include "plot/series.h"

namespace backend {

struct Popup;

// Puts the current picture (CF_DIB) on the clipboard at once: it stays there after the
// program has ended. False when the clipboard did not take it.
bool copy_picture(Popup& popup);

// Puts `text` (ASCII, lines ended by LF) on the clipboard for `owner` at once, as
// CF_UNICODETEXT with Windows' line ends. False when it could not be put there.
bool copy_text(HWND owner, std::string_view text);

// Copy data: the picture is taken when it is asked for, the text (plot::data_table, as
// CF_UNICODETEXT) is made on a thread of its own so that the pop-up answers meanwhile, and
// both go on the clipboard together once the text is there. The worker posts
// kCopyDone to the graph when it has ended.
class DataCopy {
public:
    DataCopy() = default;
    DataCopy(const DataCopy&) = delete;
    DataCopy& operator=(const DataCopy&) = delete;
    ~DataCopy() { stop(); }

    // Stops any copy under way, and starts one of `series` with the picture of `popup`.
    void start(Popup& popup, const plot::Series& series);
    // A copy has been started and not yet finished or stopped.
    bool pending() const { return pending_; }
    // Its worker has ended, so that finish() does not wait.
    bool ended() const { return ended_; }
    // Waits for the worker and puts the text and the picture on the clipboard for
    // `owner`: nothing, or why the data could not be copied; `copied` says whether both
    // went on the clipboard (not so for a copy that was stopped).
    std::string finish(HWND owner, bool& copied);
    // The copy is not wanted: the worker stops at its next look, and is joined.
    void stop();

private:
    void drop();
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    bool pending_ = false;
    HGLOBAL text_ = nullptr;   // CF_UNICODETEXT, the worker's until it has ended
    HGLOBAL image_ = nullptr;  // CF_DIB
    std::string failed_;       // why the worker made no text
};

}  // namespace backend
