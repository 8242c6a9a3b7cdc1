// SPDX-License-Identifier: MIT
// The graph pop-up as plorvik calls it. Our run-time (runtime/) implements it once per
// desktop: it shows a modal XY graph and returns when the user has dismissed it.
#pragma once

// Type code for an array of IEEE-754 doubles, the only element type the pop-up accepts.
inline constexpr int kTypeDouble = 4;

// Status codes of XYGraphPopup.
inline constexpr int kPopupOk = 0;            // shown, then dismissed by the user
inline constexpr int kPopupBadPointer = -1;   // title, x or y is a null pointer
inline constexpr int kPopupBadCount = -2;     // fewer than one point
inline constexpr int kPopupBadType = -3;      // a type code other than kTypeDouble
inline constexpr int kPopupNoWindow = -4;     // the window could not be made or was lost

// Shows `count` points (x[i], y[i]) in a modal window titled `title` and waits until the
// user dismisses it. x and y point at arrays whose element types are x_type and y_type.
// Returns kPopupOk, or one of the negative codes above after one line on stderr.
int XYGraphPopup(const char* title, const void* x, const void* y, int count, int x_type,
                 int y_type);
