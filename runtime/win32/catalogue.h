// SPDX-License-Identifier: MIT
// Windows back end: the translations of po/*.po, built into the program as a table
// (generated at build time by po/catalogue.py), one catalogue a language.
#pragma once

#include <cstddef>

namespace backend {

// One text: its English forms and their translation. `plural` and `translated_plural` are
// null for a text without a plural; the catalogues' plural rule is n != 1.
struct Message {
    const char* english;
    const char* plural;
    const char* translated;
    const char* translated_plural;
};

// A language's messages, sorted by `english`'s bytes (strcmp).
struct Catalogue {
    const char* language;  // as po/ names it: "de", "nl", "fr", "es", "it"
    const Message* messages;
    std::size_t count;
};

extern const Catalogue kCatalogues[];
extern const std::size_t kCatalogueCount;

}  // namespace backend
