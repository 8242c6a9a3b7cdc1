// SPDX-License-Identifier: MIT
// Windows back end: our texts in the user's UI language, from the translations built into
// the program (catalogue.h). The program file's resources stay in U.S. English only.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "backend.h"
#include "catalogue.h"
#include "plot/text.h"

namespace backend {
namespace {

// Windows' primary language ids of the languages po/ has.
struct Language {
    WORD primary;
    const char* name;
};
constexpr Language kLanguages[] = {{LANG_GERMAN, "de"},  {LANG_DUTCH, "nl"},   {LANG_FRENCH, "fr"},
                                   {LANG_SPANISH, "es"}, {LANG_ITALIAN, "it"}};

const Catalogue* g_catalogue = nullptr;

const Message* find(const char* english)
{
    if (g_catalogue == nullptr) return nullptr;
    const Message* end = g_catalogue->messages + g_catalogue->count;
    const auto before = [](const Message& m, const char* text) { return std::strcmp(m.english, text) < 0; };
    const Message* found = std::lower_bound(g_catalogue->messages, end, english, before);
    return found != end && std::strcmp(found->english, english) == 0 ? found : nullptr;
}

const char* text(const char* english)
{
    const Message* m = find(english);
    return m != nullptr ? m->translated : english;
}

const char* plural(const char* singular, const char* plural, unsigned long n)
{
    const Message* m = find(singular);
    if (m == nullptr || m->plural == nullptr || std::strcmp(m->plural, plural) != 0) return n == 1 ? singular : plural;
    return n == 1 ? m->translated : m->translated_plural;
}

}  // namespace

// The catalogue of the user's UI language (GetUserDefaultUILanguage), English when there
// is none.
plot::Translator user_language()
{
    const WORD primary = PRIMARYLANGID(::GetUserDefaultUILanguage());
    const char* name = nullptr;
    for (const Language& l : kLanguages)
        if (l.primary == primary) name = l.name;
    for (std::size_t i = 0; name != nullptr && i < kCatalogueCount; ++i)
        if (std::strcmp(kCatalogues[i].language, name) == 0) g_catalogue = &kCatalogues[i];
    if (g_catalogue == nullptr) return {nullptr, nullptr};
    return {text, plural};
}

}  // namespace backend
