// SPDX-License-Identifier: MIT
// What the plotting core's tests lay out: text of a fixed pitch, and the program's parabola.
#pragma once

#include <string_view>
#include <vector>

#include "plot/scene.h"

namespace fixture {

// Text as a fixed-pitch face would set it: 7 px per character, 13 px a line.
inline plot::Size measure(std::string_view text)
{
    return {7.0 * static_cast<double>(text.size()), 13};
}

struct Data {
    std::vector<double> x, y;
    plot::Series series() const { return {x, y}; }
};

// y = -10 x^2 at x = 0, 0.01, ..., 0.99.
inline Data parabola()
{
    Data d;
    for (int i = 0; i < 100; ++i) {
        d.x.push_back(i * 0.01);
        d.y.push_back((-10.0 * d.x.back()) * d.x.back());
    }
    return d;
}

}  // namespace fixture
