// SPDX-License-Identifier: MIT
// Texts in the user's language: placeholders, and the translator the core's texts go through.
#include "plot/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "fixture.h"
#include "plot/paint.h"
#include "plot/readout.h"
#include "plot/view.h"

namespace {

// The values go in by a single pass over the text: the name's own value holds "{x}", which must
// come out untouched rather than be looked up as another placeholder. A name with no value, an
// unclosed brace and the outer pair of "{{name}}" are copied as they stand.
TEST(Fill, ReplacesEachNamedPlaceholderOnce)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Could not save \u201c{name}\u201d", "Could not save \u201cgraph {x}.png\u201d"},  // a value's braces stay
        {"{name}{name}", "graph {x}.pnggraph {x}.png"},
        {"{reason}: {name}", "full: graph {x}.png"},
        {"{unknown} and {name}", "{unknown} and graph {x}.png"},
        {"{", "{"},
        {"}{name", "}{name"},
        {"{{name}}", "{graph {x}.png}"},
        {"", ""},
        {"no placeholder", "no placeholder"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plot::fill(c.text, {{"name", "graph {x}.png"}, {"reason", "full"}}), c.expected) << c.text;
}

// A translation of a few of the core's texts, as a catalogue gives them.
const std::map<std::string, std::string> kGerman = {
    {"Point at the curve or use the arrow keys; right-click for the menu.", "Zeigen Sie auf die Kurve."},
    {"Points: {counts}.", "Punkte: {counts}."},
    {"{shown} of {count} shown, {hidden} not finite", "{shown} von {count} angezeigt, {hidden} nicht endlich"},
    {"; x from {x_lo} to {x_hi}; y from {y_lo} to {y_hi}", "; x von {x_lo} bis {x_hi}; y von {y_lo} bis {y_hi}"},
    {"The data could not be copied: {reason}", "Die Daten konnten nicht kopiert werden: {reason}"},
    {"out of memory", "kein Speicher mehr"},
    {"Copy _image", "_Bild kopieren"},
    {"Ctrl+Shift+C", "Strg+Umschalt+C"},
    {"_Cancel", "_Abbrechen"},
    {"_Save", "_Speichern"},
};

// Looks the text up by its characters, not its address, and hands back the very pointer it was
// given when there is no entry. A found pointer belongs to kGerman, which is const and outlives
// each test, so it stays valid after the return.
const char* german(const char* english)
{
    const auto found = kGerman.find(english);
    return found == kGerman.end() ? english : found->second.c_str();
}

// The German forms are chosen here by n, so the plural passed in is ignored for the one text
// known. Any other text follows the English rule, where 0 takes the plural.
const char* german_plural(const char* singular, const char* plural, unsigned long n)
{
    if (std::strcmp(singular, "XY graph of {count} point") == 0) return n == 1 ? "XY-Graph mit {count} Punkt" : "XY-Graph mit {count} Punkten";
    return n == 1 ? singular : plural;
}

// The translator is state shared by the whole process, so it is set before each test and taken
// away after it, even when an assertion ends the test early. Without that, later tests expecting
// English would read German.
class Translated : public testing::Test {
protected:
    void SetUp() override { plot::set_translator({german, german_plural}); }
    void TearDown() override { plot::set_translator({nullptr, nullptr}); }
};

TEST_F(Translated, TheCoresTextsGoThroughTheTranslatorAndTheirNumbersStayAsWritten)
{
    fixture::Data d = fixture::parabola();
    // Sample 3 is at neither end of x or y, so losing it changes the counts to 99 of 100 and
    // leaves both ranges as they were.
    d.y[3] = NAN;
    EXPECT_EQ(plot::describe(d.series()),
              "XY-Graph mit 100 Punkten, 99 von 100 angezeigt, 1 nicht endlich; x von 0 bis 0.99; y von -9.801 bis -0");
    // With n = 1 the singular is used, and with nothing hidden the phrase with the counts is left
    // out.
    EXPECT_EQ(plot::describe(fixture::Data{{0.5}, {-2.5}}.series()), "XY-Graph mit 1 Punkt; x von 0.5 bis 0.5; y von -2.5 bis -2.5");
    plot::View view(d.series(), fixture::measure);
    // One translated text is nested in another: the phrase with the counts is translated, then
    // fills {counts} in "Punkte: {counts}."
    EXPECT_EQ(view.readout(), "Punkte: 99 von 100 angezeigt, 1 nicht endlich. Zeigen Sie auf die Kurve.");
    EXPECT_EQ(plot::copy_failure("out of memory"), "Die Daten konnten nicht kopiert werden: kein Speicher mehr");
    // A reason the catalogue does not have (a library's own message) is passed on as it is.
    EXPECT_EQ(plot::copy_failure("no space"), "Die Daten konnten nicht kopiert werden: no space");
    // The access key moves with the translation, from the i of "Copy _image" to the B of "_Bild
    // kopieren".
    EXPECT_EQ(plot::menu_text(plot::kMenuItems[1], '&'), "&Bild kopieren");
    EXPECT_EQ(plot::menu_shortcut(plot::kMenuItems[1]), "Strg+Umschalt+C");
    // Untranslated texts stay English.
    EXPECT_EQ(plot::menu_text(plot::kMenuItems[0], '&'), "&Copy data");
}

// Our dialogs' buttons come from our catalogue, each its own text, marked as each toolkit
// marks an access key; one the catalogue lacks is English, never another button's word.
TEST_F(Translated, DialogButtonsAreOurCataloguesWordsWithTheToolkitsMark)
{
    using plot::DialogButton;
    const struct {
        DialogButton button;
        const char* gtk;
        const char* win32;
    } cases[] = {
        {DialogButton::cancel, "_Abbrechen", "&Abbrechen"}, {DialogButton::save, "_Speichern", "&Speichern"},
        {DialogButton::ok, "_OK", "&OK"},                   {DialogButton::close, "_Close", "&Close"},
        {DialogButton::replace, "_Replace", "&Replace"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plot::button_label(c.button, '_'), c.gtk);
        EXPECT_EQ(plot::button_label(c.button, '&'), c.win32);
    }
    // Labels are looked up at each call, so the buttons that were German in the loop are English
    // straight after this.
    plot::set_translator({nullptr, nullptr});
    EXPECT_EQ(plot::button_label(DialogButton::cancel, '&'), "&Cancel");
    EXPECT_EQ(plot::button_label(DialogButton::save, '_'), "_Save");
}

TEST_F(Translated, EnglishComesBackWhenTheTranslatorIsTakenAway)
{
    plot::set_translator({nullptr, nullptr});
    EXPECT_EQ(plot::tr("out of memory"), "out of memory");
    // The count only picks the form here; {count} is left in the text for the caller to fill.
    EXPECT_EQ(plot::tr_n("XY graph of {count} point", "XY graph of {count} points", 1), "XY graph of {count} point");
    EXPECT_EQ(plot::tr_n("XY graph of {count} point", "XY graph of {count} points", 0), "XY graph of {count} points");
    EXPECT_EQ(plot::tr_n("XY graph of {count} point", "XY graph of {count} points", 2), "XY graph of {count} points");
}

}  // namespace
