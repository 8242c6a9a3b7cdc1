// SPDX-License-Identifier: MIT
// The view as four numbers: typed into the Set view dialog, and copied as text. A number
// is written and read one way in every language (a '.' decimal point, an optional
// exponent, no grouping), never through the C library's locale. A back end's dialog only
// moves the fields' texts in and out; what they mean and what is wrong with them is here.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "geometry.h"
#include "text.h"

namespace plot {

// The dialog's title, and its fields in the order they are shown and tabbed through.
inline constexpr const char* kSetViewTitle = tr_mark("Set view");
enum ViewField : std::size_t { kXFrom, kXTo, kYFrom, kYTo };
inline constexpr std::size_t kViewFields = 4;
// TRANSLATORS: the labels of the Set view dialog's four fields, and how its messages name them.
inline constexpr std::array<const char*, kViewFields> kViewFieldLabels{
    tr_mark("x from"), tr_mark("x to"), tr_mark("y from"), tr_mark("y to")};

using ViewTexts = std::array<std::string, kViewFields>;

// The texts the dialog starts with: the view `shown`, each end the shortest decimal that
// reads back as the same double ("0.35000000000000003", "-0").
ViewTexts view_texts(Ranges shown);

// A number as typed: spaces around it are dropped and a leading '+' is allowed; the rest
// must be a finite double written with a '.' decimal point and an optional exponent
// ("0.1", "-2.5e-3", ".5", "-0"). Otherwise nothing, and `why` says what is wrong, in
// the user's language, naming the field by `label` (one of kViewFieldLabels, translated).
std::optional<double> read_number(std::string_view text, const char* label, std::string& why);

// The range of one axis as a view may show it: finite and ordered ranges are kept, unless
// narrower than narrowest_width (ticks.h) allows; those are opened up about their middle
// to that width, kept inside the finite doubles.
Range at_least_narrowest(Range range);

// What the dialog's OK makes of its fields.
struct ViewEntry {
    // The view to show, exactly these doubles: every field was right.
    std::optional<Ranges> ranges;
    // Otherwise what is wrong, in the user's language, for the dialog to say while it
    // stays open; the field to put the keyboard in; and, when a range was too narrow, the
    // texts of the widened view, which the dialog puts in its fields and a second OK shows.
    std::string message;
    ViewField field = kXFrom;
    std::optional<ViewTexts> texts;
};
ViewEntry read_view(const ViewTexts& texts);

// The view's ranges for the clipboard, machine-readable and the same in every language: a
// line for each axis, its name, then its lowest and highest value shown, each the
// shortest decimal that reads back as the same double, separated by tabs and ended by
// LF: "x\t0.1\t0.6\ny\t-3\t-1\n".
std::string view_ranges_text(Ranges shown);

// What the plot says when that text could not be put on the clipboard, `why` (an English
// text to translate) being the reason.
std::string view_copy_failure(std::string_view why);

}  // namespace plot
