// SPDX-License-Identifier: MIT
// The table of samples that plorvik plots: y = -10 x^2 at x = 0.00, 0.01, ..., 0.99.
#pragma once

// Number of samples; it sizes both arrays and is the point count handed to the pop-up.
inline constexpr int kAantalPunten = 100;

// Writes sample i into xwaarden[i] and ywaarden[i] for i = 0 .. kAantalPunten - 1.
// Each x is i times the double nearest 0.01; each y is (-10.0 * x) * x, rounded after
// each multiplication.
void vul_tabel(double xwaarden[kAantalPunten], double ywaarden[kAantalPunten]);
