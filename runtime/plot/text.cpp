// SPDX-License-Identifier: MIT
// The translator and the placeholders; see text.h.
#include "text.h"

#include <atomic>

namespace plot {
namespace {

const char* english_text(const char* english) { return english; }
const char* english_plural(const char* singular, const char* plural, unsigned long n)
{
    return n == 1 ? singular : plural;
}

// Read by the frame job's threads too; set before any of them runs.
std::atomic<const char* (*)(const char*)> g_text{english_text};
std::atomic<const char* (*)(const char*, const char*, unsigned long)> g_plural{english_plural};

}  // namespace

void set_translator(const Translator& translator)
{
    g_text = translator.text != nullptr ? translator.text : english_text;
    g_plural = translator.plural != nullptr ? translator.plural : english_plural;
}

std::string tr(const char* english)
{
    return g_text.load()(english);
}

std::string tr_n(const char* singular, const char* plural, unsigned long n)
{
    return g_plural.load()(singular, plural, n);
}

std::string access_marked(std::string_view label, char mark)
{
    std::string text;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '_' && i + 1 < label.size()) {
            ++i;
            // "__" is the underscore itself.
            if (label[i] != '_') text += mark;
            else if (mark == '_') text += '_';
        } else if (label[i] == mark) {
            text += mark;
        }
        text += label[i];
    }
    return text;
}

std::string button_label(DialogButton button, char mark)
{
    const char* label = nullptr;
    switch (button) {
    // TRANSLATORS: the buttons of our dialogs, written with their access keys as GTK's own
    // dialogs write them in your language, so that ours read like the desktop's others:
    // German "_Abbrechen", Dutch "Op_slaan".
    case DialogButton::ok: label = tr_mark("_OK"); break;
    case DialogButton::cancel: label = tr_mark("_Cancel"); break;
    case DialogButton::save: label = tr_mark("_Save"); break;
    case DialogButton::close: label = tr_mark("_Close"); break;
    case DialogButton::replace: label = tr_mark("_Replace"); break;
    }
    return access_marked(tr(label), mark);
}

std::string fill(std::string_view text, std::initializer_list<std::pair<std::string_view, std::string_view>> values)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('{', at);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find('}', open + 1);
        if (close == std::string_view::npos) break;
        const std::string_view name = text.substr(open + 1, close - open - 1);
        const auto* value = values.begin();
        while (value != values.end() && value->first != name) ++value;
        out.append(text, at, open - at);
        if (value != values.end()) {
            out += value->second;
            at = close + 1;
        } else {
            out += '{';
            at = open + 1;
        }
    }
    out.append(text, at);
    return out;
}

}  // namespace plot
