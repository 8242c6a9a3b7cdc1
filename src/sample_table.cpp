// SPDX-License-Identifier: MIT
// Fills the sample table. The build turns off floating-point contraction and fast-math,
// so every product below is rounded to double before the next operation sees it.
#include "sample_table.h"

void vul_tabel(double xwaarden[kAantalPunten], double ywaarden[kAantalPunten])
{
    const double stap = 0.01;
    for (int i = 0; i < kAantalPunten; i++) {
        xwaarden[i] = (i * stap) + 0.0;
        // (-10 x) first, then times x: the other order differs in the last bit in 34 rows.
        ywaarden[i] = (-10.0 * xwaarden[i]) * xwaarden[i];
    }
}
