// SPDX-License-Identifier: MIT
// The data as text: every value reads back to its bits.
#include "plot/table.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <atomic>
#include <cstring>
#include <sstream>
#include <string>

#include "fixture.h"

namespace {

using fixture::Data;
using fixture::parabola;
using fixture::read_back;

TEST(DataTable, EveryValueReadsBackToItsBits)
{
    Data d = parabola();
    const std::string text = plot::data_table(d.series());
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "x\ty");
    std::size_t i = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(i, d.x.size());
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        const double x = read_back(line.substr(0, tab));
        const double y = read_back(line.substr(tab + 1));
        EXPECT_EQ(std::memcmp(&x, &d.x[i], sizeof x), 0) << line;
        EXPECT_EQ(std::memcmp(&y, &d.y[i], sizeof y), 0) << line;
        ++i;
    }
    EXPECT_EQ(i, 100u);
    EXPECT_EQ(text.substr(0, 12), "x\ty\n0\t-0\n0.0");
    EXPECT_EQ(text.back(), '\n');
    const Data odd{{NAN, 5e-324}, {-INFINITY, -DBL_MAX}};
    EXPECT_EQ(plot::data_table(odd.series()), "x\ty\nnan\t-inf\n5e-324\t-1.7976931348623157e+308\n");
}

// The text made in parts for a copy is the same text, whatever the number of parts, and is
// counted exactly: refused when one byte over the limit, made when it fits.
TEST(DataTable, MadeInPartsItIsTheSameTextInExactlyItsLength)
{
    Data d;
    for (int i = 0; i < 20000; ++i) {
        d.x.push_back(i * 0.1);
        d.y.push_back(i % 7 == 0 ? NAN : -1e-300 * i);
    }
    const std::string whole = plot::data_table(d.series());
    const std::atomic<bool> go{false};
    for (unsigned threads : {1u, 3u, 4u, 64u}) {
        const plot::TableText t = plot::data_table(d.series(), whole.size(), threads, go);
        EXPECT_TRUE(t.made) << threads;
        EXPECT_EQ(t.size, whole.size()) << threads;
        EXPECT_TRUE(t.text == whole) << threads;
        EXPECT_EQ(t.text.capacity(), whole.size()) << threads;
    }
    const plot::TableText over = plot::data_table(d.series(), whole.size() - 1, 4, go);
    EXPECT_FALSE(over.made);
    EXPECT_EQ(over.size, whole.size());
    EXPECT_TRUE(over.text.empty());
    const std::atomic<bool> stop{true};
    const plot::TableText stopped = plot::data_table(d.series(), whole.size(), 4, stop);
    EXPECT_FALSE(stopped.made);
    EXPECT_TRUE(stopped.text.empty());
    // A made table released gives its memory back (clear() and assigning "" keep it).
    plot::TableText failed = plot::data_table(d.series(), whole.size(), 4, go);
    ASSERT_GE(failed.text.capacity(), whole.size());
    plot::release(failed);
    EXPECT_TRUE(failed.text.empty());
    EXPECT_LT(failed.text.capacity(), 100u);
    EXPECT_FALSE(failed.made);
    EXPECT_EQ(failed.size, 0u);
    EXPECT_EQ(plot::too_large_for_clipboard(2'304'000'000, 2'147'483'646),
              "the text would be 2.3 GB, more than the clipboard takes (2.1 GB)");
}

}  // namespace
