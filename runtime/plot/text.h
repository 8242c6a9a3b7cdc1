// SPDX-License-Identifier: MIT
// The user's language for the texts we show. The core writes its texts in English; a back
// end sets the translator once, before the first pop-up (gettext on Linux, a table built
// from the same catalogues on Windows), and until then every text stays as written.
// Numbers never go through it: they are written one way in every language (readout.h).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace plot {

// A back end's lookups: `text` gives the translation of an English text, `plural` that of
// the form for `n` of an English singular and plural. Each returns its argument (or the
// plural's English form) when it has no translation; neither may be null.
struct Translator {
    const char* (*text)(const char* english);
    const char* (*plural)(const char* singular, const char* plural, unsigned long n);
};

// Sets the translator for every later text; a null `text` or `plural` puts back English.
// Called before the first pop-up, while no other thread of ours runs.
void set_translator(const Translator& translator);

// `english` in the user's language. The extraction of the catalogues' template finds the
// texts by these names (po/CMakeLists.txt).
std::string tr(const char* english);
// The form for `n` of `singular`/`plural` in the user's language (English: singular for 1).
std::string tr_n(const char* singular, const char* plural, unsigned long n);
// Marks a text to translate where it is defined and translated later, by tr() at its use.
constexpr const char* tr_mark(const char* english) { return english; }

// `label`, whose access key follows a '_' ("__" is an underscore), marked as a toolkit marks
// it: '_' for GTK, '&' for Win32, where a '&' of the text itself is doubled.
std::string access_marked(std::string_view label, char mark);

// The buttons of the dialogs and questions we make ourselves. Their labels come from our
// catalogue, never the toolkit's: a desktop in a language we have no catalogue for shows
// them in English with our English texts, not in the toolkit's language beside them.
enum class DialogButton { ok, cancel, save, close, replace };
// `button`'s label in the user's language, its access key marked with `mark`.
std::string button_label(DialogButton button, char mark);

// `text` with each "{name}" replaced by its value, in one pass: a value's own braces are
// left as they are. A placeholder with no value stays as written.
std::string fill(std::string_view text, std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace plot
