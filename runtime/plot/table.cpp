// SPDX-License-Identifier: MIT
// The data table; see table.h.
#include "table.h"

#include <algorithm>
#include <charconv>
#include <thread>
#include <vector>

#include "text.h"

namespace plot {
namespace {

constexpr std::string_view kHeader = "x\ty\n";
// Rows between two looks at the stop flag.
constexpr std::size_t kRowsPerLook = 4096;

// Row i written at `at`, which has room for it; returns its end. The longest double
// shortest form is 24 characters ("-2.2250738585072014e-308").
char* write_row(const Series& series, std::size_t i, char* at)
{
    at = std::to_chars(at, at + 24, series.x[i]).ptr;
    *at++ = '\t';
    at = std::to_chars(at, at + 24, series.y[i]).ptr;
    *at++ = '\n';
    return at;
}

std::size_t row_size(const Series& series, std::size_t i)
{
    char row[64];
    return static_cast<std::size_t>(write_row(series, i, row) - row);
}

// Runs `part(k, first, last)` for `parts` consecutive ranges of the rows, part 0 on this
// thread and the others on threads of their own where they can be had (a thread takes
// address space for its stack and its heap), else here too; and waits for all of them.
template <class Part>
void in_parts(std::size_t rows, unsigned parts, const Part& part)
{
    std::vector<std::thread> threads;
    const auto range = [rows, parts](unsigned k) { return rows / parts * k + std::min<std::size_t>(k, rows % parts); };
    unsigned k = 1;
    try {
        threads.reserve(parts);
        for (; k < parts; ++k) threads.emplace_back([&part, &range, k] { part(k, range(k), range(k + 1)); });
    } catch (const std::exception&) {
        for (; k < parts; ++k) part(k, range(k), range(k + 1));
    }
    part(0, range(0), range(1));
    for (std::thread& t : threads) t.join();
}

}  // namespace

std::string data_table(const Series& series)
{
    const std::atomic<bool> never{false};
    return std::move(data_table(series, std::string::npos, 1, never).text);
}

TableText data_table(const Series& series, std::size_t limit, unsigned threads, const std::atomic<bool>& stop)
{
    const std::size_t rows = series.size();
    const unsigned parts = static_cast<unsigned>(std::clamp<std::size_t>(rows / kRowsPerLook, 1, std::max(1u, threads)));
    std::vector<std::size_t> sizes(parts + 1, 0);
    in_parts(rows, parts, [&](unsigned k, std::size_t first, std::size_t last) {
        std::size_t size = 0;
        for (std::size_t i = first; i < last; ++i) {
            if ((i - first) % kRowsPerLook == 0 && stop.load(std::memory_order_relaxed)) return;
            size += row_size(series, i);
        }
        sizes[k + 1] = size;
    });
    TableText table;
    if (stop) return table;
    sizes[0] = kHeader.size();
    for (unsigned k = 1; k <= parts; ++k) sizes[k] += sizes[k - 1];  // where each part starts, then the end
    table.size = sizes[parts];
    if (table.size > limit) return table;
    table.text.resize(table.size);
    table.text.replace(0, kHeader.size(), kHeader);
    char* const text = table.text.data();
    in_parts(rows, parts, [&](unsigned k, std::size_t first, std::size_t last) {
        char* at = text + sizes[k];
        for (std::size_t i = first; i < last; ++i) {
            if ((i - first) % kRowsPerLook == 0 && stop.load(std::memory_order_relaxed)) return;
            at = write_row(series, i, at);
        }
    });
    if (stop) {
        // Its length stays counted; the half-written text goes, memory and all.
        std::string().swap(table.text);
        return table;
    }
    table.made = true;
    return table;
}

void release(TableText& table)
{
    std::string().swap(table.text);
    table.size = 0;
    table.made = false;
}

std::string too_large_for_clipboard(std::size_t size, std::size_t limit)
{
    const auto gigabytes = [](std::size_t bytes) {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(bytes) / 1e9, std::chars_format::fixed, 1).ptr;
        return std::string(text, end) + " GB";
    };
    return fill(tr("the text would be {size}, more than the clipboard takes ({limit})"),
                {{"size", gigabytes(size)}, {"limit", gigabytes(limit)}});
}

}  // namespace plot
