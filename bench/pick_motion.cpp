// SPDX-License-Identifier: MIT
// CPU time of pointer motions over the program's graph (100 samples of y = -10 x^2) in large
// windows: each motion asks the marks for the sample nearest the pointer. The motions sweep
// the empty space above the curve, where the nearest marker is far away. Prints figures;
// see bench/README.md.
//   pick_motion [--motions N] [WIDTHxHEIGHT ...]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "plot/view.h"

namespace {

using plot::Point;

plot::Size measure(std::string_view text)
{
    return {7.0 * static_cast<double>(text.size()), 13};
}

double cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv)
{
    int motions = 200;
    std::vector<plot::Size> sizes;
    for (int i = 1; i < argc; ++i) {
        double w = 0, h = 0;
        if (std::strcmp(argv[i], "--motions") == 0 && i + 1 < argc) {
            motions = std::atoi(argv[++i]);
        } else if (std::sscanf(argv[i], "%lfx%lf", &w, &h) == 2 && w > 0 && h > 0) {
            sizes.push_back({w, h});
        } else {
            std::fprintf(stderr, "pick_motion: not a size or option: %s\n", argv[i]);
            return 2;
        }
    }
    if (motions < 1) {
        std::fprintf(stderr, "pick_motion: --motions wants a positive count\n");
        return 2;
    }
    if (sizes.empty()) sizes = {{1920, 1080}, {3840, 2160}, {7680, 4320}};

    std::vector<double> x, y;
    for (int i = 0; i < 100; ++i) {
        x.push_back(i * 0.01);
        y.push_back((-10.0 * x.back()) * x.back());
    }
    const plot::Series series{x, y};
    std::printf("%-11s %8s %12s %14s %14s\n", "window", "motions", "CPU ms", "ms a motion", "worst ms");
    for (const plot::Size size : sizes) {
        plot::View view(series, measure);
        view.resize(size);
        const plot::Rect p = view.scene().plot;
        double worst = 0;
        const double start = cpu_seconds();
        for (int k = 0; k < motions; ++k) {
            // Along the top from a third of the way in to the top-right corner, then down
            // the right edge to the middle, and back.
            const double t = static_cast<double>(k % 100) / 99;
            const double f = (k / 100) % 2 == 0 ? t : 1 - t;
            const Point at = f < 0.5 ? Point{p.x + p.width * (1.0 / 3 + f * 4 / 3), p.y + 2}
                                     : Point{p.right() - 2, p.y + p.height * (f - 0.5)};
            const double before = cpu_seconds();
            view.pointer_moved(at);
            worst = std::fmax(worst, cpu_seconds() - before);
        }
        const double total = cpu_seconds() - start;
        char label[32];
        std::snprintf(label, sizeof label, "%.0fx%.0f", size.width, size.height);
        std::printf("%-11s %8d %12.2f %14.4f %14.4f\n", label, motions, total * 1e3, total * 1e3 / motions,
                    worst * 1e3);
    }
    return 0;
}
