// SPDX-License-Identifier: MIT
// The data as text, for the clipboard: the numbers exactly as the readout writes them.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "series.h"

namespace plot {

// The data as text for the clipboard: "x<TAB>y", then one line per sample in index order,
// each value as the readout writes it (row 0 of the parabola is "0\t-0"), lines ended by LF.
std::string data_table(const Series& series);

// The same text made for a copy away from the toolkit's thread: its length is counted first
// and the text then written in one allocation of exactly that size, so that a copy takes
// no more memory than its text and one too long is refused before anything is allocated.
// Both passes are split among up to `threads` threads.
struct TableText {
    std::string text;      // the table, when made
    std::size_t size = 0;  // its length in bytes, once counted
    bool made = false;     // false: `stop` was set on the way, or `size` is above the limit
};
// Throws std::bad_alloc when the text does not fit in memory.
TableText data_table(const Series& series, std::size_t limit, unsigned threads, const std::atomic<bool>& stop);

// Empties `table` and gives its text's memory back, which clearing the string or assigning
// an empty one would keep: a copy that failed must not hold hundreds of megabytes until the
// next one.
void release(TableText& table);

// Why a table of `size` bytes was refused by a clipboard that takes at most `limit`, in
// the user's language:
// "the text would be 2.3 GB, more than the clipboard takes (2.1 GB)".
std::string too_large_for_clipboard(std::size_t size, std::size_t limit);

}  // namespace plot
