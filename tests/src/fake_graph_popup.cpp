// SPDX-License-Identifier: MIT
// A stand-in for the graph pop-up, linked with the real main in place of our run-time.
// It prints what it was handed and returns the status named by PLORVIK_FAKE_STATUS.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "graph_popup.h"

int XYGraphPopup(const char* title, const void* x, const void* y, int count, int x_type, int y_type)
{
    // Sums of the bit patterns let the test check that the arrays arrived filled.
    std::uint64_t x_sum = 0, y_sum = 0;
    for (int i = 0; i < count; ++i) {
        x_sum += std::bit_cast<std::uint64_t>(static_cast<const double*>(x)[i]);
        y_sum += std::bit_cast<std::uint64_t>(static_cast<const double*>(y)[i]);
    }
    std::printf("title=%s count=%d x_type=%d y_type=%d x_sum=%016llx y_sum=%016llx\n", title, count, x_type, y_type,
                static_cast<unsigned long long>(x_sum), static_cast<unsigned long long>(y_sum));
    const char* status = std::getenv("PLORVIK_FAKE_STATUS");
    return status != nullptr ? std::atoi(status) : kPopupOk;
}
