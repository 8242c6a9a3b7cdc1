// SPDX-License-Identifier: MIT
// Calls XYGraphPopup, through the real run-time (GTK, or Win32 under wine), with the data of
// one extreme case named on the command line. Linked like plorvik (--wrap=main), so this
// main runs after the toolkit has started. Writes one line on stdout before the call. Exits
// with XYGraphPopup's status negated: 0 once the graph was shown and dismissed, 1 to 4 for an
// error code, 64 for an unknown case. --no-points makes a call that XYGraphPopup refuses
// (status 2), with the toolkit and its display up.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "graph_popup.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

struct Case {
    std::vector<double> x, y;
    std::string title = "extreme";
};

// y = -10 x^2 over [0, 1) with n samples.
Case parabola(int n)
{
    Case c;
    for (int i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / n;
        c.x.push_back(x);
        c.y.push_back(-10 * x * x);
    }
    return c;
}

// The same samples in no order, the same on every run: nearly every segment crosses the plot.
Case shuffled(Case c)
{
    std::mt19937 random(20261218);
    for (std::size_t i = c.x.size(); i > 1; --i) {
        const std::size_t j = random() % i;
        std::swap(c.x[i - 1], c.x[j]);
        std::swap(c.y[i - 1], c.y[j]);
    }
    return c;
}

Case points(std::vector<double> x, std::vector<double> y)
{
    return Case{std::move(x), std::move(y)};
}

const std::map<std::string, std::function<Case()>> kCases = {
    {"one point", [] { return points({1}, {2}); }},
    {"two points", [] { return points({0, 1}, {0, -1}); }},
    {"a million points", [] { return parabola(1'000'000); }},
    {"a million points, shuffled", [] { return shuffled(parabola(1'000'000)); }},
    {"a thousand points, shuffled", [] { return shuffled(parabola(1'000)); }},
    {"ten million points", [] { return parabola(10'000'000); }},
    {"three NaN among 100", [] {
         Case c = parabola(100);
         c.y[10] = c.x[20] = kNaN;
         c.y[30] = -kInf;
         return c;
     }},
    {"all equal", [] { return points({3, 3, 3, 3}, {-7, -7, -7, -7}); }},
    {"all zero, signs mixed", [] { return points({0.0, -0.0, 0.0}, {-0.0, 0.0, -0.0}); }},
    {"all NaN", [] { return points({kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}); }},
    {"all infinite", [] { return points({kInf, -kInf, kInf}, {-kInf, kInf, kInf}); }},
    {"NaN and infinities among numbers", [] { return points({0, 1, kNaN, 3, 4, kInf, 6, -kInf, 8},
                                                            {0, -1, 2, kNaN, -4, 5, -kInf, 7, -8}); }},
    {"subnormals", [] { return points({kTiny, 2 * kTiny, 3 * kTiny, 4 * kTiny}, {-kTiny, kTiny, -3 * kTiny, 0}); }},
    {"smallest normals", [] { return points({DBL_MIN, 2 * DBL_MIN, 3 * DBL_MIN}, {-DBL_MIN, 0, DBL_MIN}); }},
    {"largest doubles", [] { return points({-DBL_MAX, 0, DBL_MAX}, {DBL_MAX, -DBL_MAX, DBL_MAX}); }},
    {"largest and smallest together", [] { return points({-DBL_MAX, kTiny, DBL_MAX}, {kTiny, DBL_MAX, -kTiny}); }},
    {"huge offset, tiny spread", [] { return points({1e300, std::nextafter(1e300, kInf), std::nextafter(std::nextafter(1e300, kInf), kInf)},
                                                    {-1e-300, -1e-300, std::nextafter(-1e-300, 0.0)}); }},
    {"a megabyte title", [] { Case c = parabola(100); c.title = "extreme " + std::string(1 << 20, 'x'); return c; }},
    {"empty title", [] { Case c = parabola(100); c.title = ""; return c; }},
    {"invalid UTF-8 title", [] { Case c = parabola(100); c.title = "extreme \xff\xfe \xc3( \xed\xa0\x80 end"; return c; }},
};

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CASE | --list | --no-points\n", argv[0]);
        return 64;
    }
    const std::string name = argv[1];
    if (name == "--list") {
        for (const auto& [case_name, make] : kCases) std::printf("%s\n", case_name.c_str());
        return 0;
    }
    if (name == "--no-points") {
        const double none = 0;
        return -XYGraphPopup("extreme", &none, &none, 0, kTypeDouble, kTypeDouble);
    }
    const auto found = kCases.find(name);
    if (found == kCases.end()) {
        std::fprintf(stderr, "%s: no case named '%s'\n", argv[0], name.c_str());
        return 64;
    }
    const Case c = found->second();
    // A line of the caller's own, left in stdout's buffer when stdout is a file or a pipe:
    // it reaches its reader only if the process ends as a C program does.
    std::printf("%s: %zu points\n", name.c_str(), c.x.size());
    return -XYGraphPopup(c.title.c_str(), c.x.data(), c.y.data(), static_cast<int>(c.x.size()), kTypeDouble,
                         kTypeDouble);
}
