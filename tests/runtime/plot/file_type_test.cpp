// SPDX-License-Identifier: MIT
// File types from names, and the names a save dialog proposes.
#include "plot/file_type.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Saving, FileTypeFollowsTheExtensionAndTheProposedNameIsSafe)
{
    using plot::FileType;
    const std::vector<std::pair<std::string, FileType>> types{
        {"y tegen x.png", FileType::png}, {"/tmp/a.b/PLOT.SVG", FileType::svg}, {"x.Pdf", FileType::pdf},
        {"x.jpeg", FileType::unknown},    {"png", FileType::unknown},          {"/tmp/a.png/plot", FileType::unknown},
        {"grafiek é.png", FileType::png}, {"x.png.", FileType::unknown}};
    for (const auto& [name, type] : types) EXPECT_EQ(plot::file_type_of(name), type) << name;

    EXPECT_EQ(plot::proposed_file_name("y tegen x"), "y tegen x.png");
    EXPECT_EQ(plot::proposed_file_name("a/b: c?"), "a_b_ c_.png");
    EXPECT_EQ(plot::proposed_file_name(""), "graph.png");
    EXPECT_EQ(plot::proposed_file_name(".hidden"), "_hidden.png");
    const std::string long_name = plot::proposed_file_name(std::string(300, 'x') + std::string(100, '\xc3'));
    EXPECT_LE(long_name.size(), 255u);
    std::string accents;
    for (int k = 0; k < 200; ++k) accents += "\xc3\xa9";  // é, two bytes each
    const std::string cut = plot::proposed_file_name(accents);
    EXPECT_LE(cut.size(), 255u);
    EXPECT_EQ((cut.size() - 4) % 2, 0u) << "cut inside a character";
}

// A title of characters three bytes long (the euro sign) cut to the 251 bytes a stem may
// have: as the characters fall, the cut lands on a lead byte, on the first continuation
// byte or on the second, and goes back to where the character starts.
TEST(Saving, AProposedNameIsCutBeforeACharacterOfThreeBytes)
{
    struct Case {
        std::string before;  // ASCII before the euro signs
        std::size_t stem;    // the bytes kept
    };
    const Case cases[] = {{"", 249}, {"a", 250}, {"aa", 251}};
    for (const Case& c : cases) {
        std::string title = c.before;
        for (int k = 0; k < 100; ++k) title += "\xe2\x82\xac";
        const std::string name = plot::proposed_file_name(title);
        EXPECT_EQ(name.size(), c.stem + 4) << c.before.size() << " bytes before";
        EXPECT_EQ(name.substr(name.size() - 7), "\xe2\x82\xac.png") << "the last character is not whole";
    }
}

TEST(Saving, TheNameToSaveTakesATypedExtensionOrTheChosenTypes)
{
    using plot::FileType;
    struct Case {
        std::string typed;
        FileType chosen;
        std::string name;
        FileType type;
    };
    const std::string long_stem(251, 'x');  // with ".png", 255 bytes: the longest name
    const std::vector<Case> cases{
        {"graph", FileType::svg, "graph.svg", FileType::svg},
        {"/tmp/graph", FileType::pdf, "/tmp/graph.pdf", FileType::pdf},
        {"graph.svg", FileType::png, "graph.svg", FileType::svg},
        {"graph.PNG", FileType::svg, "graph.PNG", FileType::png},
        {"/tmp/a.PdF", FileType::png, "/tmp/a.PdF", FileType::pdf},
        {"graph.v2", FileType::png, "graph.v2.png", FileType::png},
        {"plaatje.jpg", FileType::png, "plaatje.jpg.png", FileType::png},
        {"/tmp/a.svg/graph", FileType::png, "/tmp/a.svg/graph.png", FileType::png},
        {"C:\\a.svg\\graph", FileType::svg, "C:\\a.svg\\graph.svg", FileType::svg},
        {"graph.", FileType::png, "graph.png", FileType::png},
        {"graph.svg..", FileType::png, "graph.svg", FileType::svg},
        {".hidden", FileType::svg, ".hidden.svg", FileType::svg},
        {"png", FileType::pdf, "png.pdf", FileType::pdf},
        {"grafiek \xc3\xa9", FileType::svg, "grafiek \xc3\xa9.svg", FileType::svg},
        {long_stem, FileType::png, long_stem + ".png", FileType::png},
        // Nothing to save under: the name comes back as typed.
        {"graph", FileType::unknown, "graph", FileType::unknown},
        {long_stem + "x", FileType::png, long_stem + "x", FileType::unknown},
        {"/tmp/", FileType::png, "/tmp/", FileType::unknown},
        {"/tmp/..", FileType::svg, "/tmp/..", FileType::unknown},
        {".", FileType::svg, ".", FileType::unknown},
    };
    for (const auto& c : cases) {
        const plot::NameToSave got = plot::name_to_save(c.typed, c.chosen);
        EXPECT_EQ(got.name, c.name) << c.typed;
        EXPECT_EQ(got.type, c.type) << c.typed;
    }
}

// The name field as a type is picked in the save dialog's list: the stem stays, a known
// extension becomes the chosen one, and what it shows is what name_to_save writes.
TEST(Saving, PickingATypeGivesTheNameItsExtension)
{
    using plot::FileType;
    struct Case {
        std::string shown;
        FileType chosen;
        std::string name;
    };
    const std::string long_stem(251, 'x');
    const std::vector<Case> cases{
        {"y tegen x.png", FileType::svg, "y tegen x.svg"},
        {"y tegen x.svg", FileType::pdf, "y tegen x.pdf"},
        {"y tegen x.pdf", FileType::png, "y tegen x.png"},
        {"y tegen x.png", FileType::png, "y tegen x.png"},
        {"graph.PNG", FileType::svg, "graph.svg"},
        {"graph", FileType::svg, "graph.svg"},
        {"graph.v2", FileType::pdf, "graph.v2.pdf"},
        {"graph.png.v2", FileType::svg, "graph.png.v2.svg"},
        {"graph.svg.png", FileType::pdf, "graph.svg.pdf"},
        {"graph.", FileType::svg, "graph.svg"},
        {"graph.png..", FileType::svg, "graph.svg"},
        {".png", FileType::svg, ".svg"},
        {"/tmp/a.png/graph.png", FileType::pdf, "/tmp/a.png/graph.pdf"},
        {"/tmp/a.png/graph", FileType::svg, "/tmp/a.png/graph.svg"},
        {"C:\\a.svg\\graph.svg", FileType::png, "C:\\a.svg\\graph.png"},
        {"grafiek \xe2\x82\xac.png", FileType::svg, "grafiek \xe2\x82\xac.svg"},
        {long_stem + ".png", FileType::svg, long_stem + ".svg"},
        // Left as it is: nothing to give an extension, or no room for it.
        {"", FileType::svg, ""},
        {"/tmp/", FileType::svg, "/tmp/"},
        {"..", FileType::pdf, ".."},
        {"graph.png", FileType::unknown, "graph.png"},
        {long_stem + "x", FileType::png, long_stem + "x"},
    };
    for (const auto& c : cases) {
        const std::string got = plot::name_for_type(c.shown, c.chosen);
        EXPECT_EQ(got, c.name) << c.shown;
        if (got == c.shown) continue;
        const plot::NameToSave saved = plot::name_to_save(got, c.chosen);
        EXPECT_EQ(saved.name, got) << c.shown;
        EXPECT_EQ(saved.type, c.chosen) << c.shown;
    }
}

}  // namespace
