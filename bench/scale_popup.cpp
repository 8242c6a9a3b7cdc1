// SPDX-License-Identifier: MIT
// XYGraphPopup fed with many points, for the scale benchmark (bench/scale.py): reads a file of
// raw doubles, N x values then N y values, and shows them in one pop-up titled TITLE.
// Linked like plorvik (--wrap=main), so this main runs after GTK has started. Exits with
// XYGraphPopup's status negated, or 64 when the file cannot be used.
#include <cstdio>
#include <memory>
#include <vector>

#include "graph_popup.h"

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATA_FILE TITLE\n", argv[0]);
        return 64;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(argv[1], "rb"), std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 64;
    }
    const long bytes = std::ftell(file.get());
    const long count = bytes / static_cast<long>(2 * sizeof(double));
    if (bytes <= 0 || bytes % static_cast<long>(2 * sizeof(double)) != 0 || count > 0x7fffffff) {
        std::fprintf(stderr, "%s: %s does not hold N x values and N y values\n", argv[0], argv[1]);
        return 64;
    }
    // The caller's two arrays: 16 bytes a point, as any program handing over a measurement has.
    std::vector<double> x(static_cast<std::size_t>(count)), y(static_cast<std::size_t>(count));
    std::rewind(file.get());
    if (std::fread(x.data(), sizeof(double), x.size(), file.get()) != x.size() ||
        std::fread(y.data(), sizeof(double), y.size(), file.get()) != y.size()) {
        std::fprintf(stderr, "%s: short read from %s\n", argv[0], argv[1]);
        return 64;
    }
    return -XYGraphPopup(argv[2], x.data(), y.data(), static_cast<int>(count), kTypeDouble, kTypeDouble);
}
