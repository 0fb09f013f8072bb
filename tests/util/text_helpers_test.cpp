/*
 * Runs small tables of inputs and expected results through the character, flavour letter and path
 * joining helpers. The tables lean on the edges: NUL, letters of the other case, bytes above 127
 * and empty strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "util/characters.h"
#include "util/flavour_letters.h"
#include "util/join_path.h"

namespace zumgrade {
namespace {

TEST(ContainsChar, FindsOnlyCharactersBeforeTheTerminator)
{
    using namespace std::string_view_literals;
    struct Case {
        std::string_view text;
        char c;
        int expected;
    };
    const Case cases[] = {
        {"CDH", 'D', 1},
        {"CDH", 'd', 0},        // the lower-case form of an upper-case letter of the text
        {"CDH", '\0', 0},       // the terminator is not a character of the text
        {"", 'a', 0},
        {"ab\0cd"sv, 'c', 0},   // behind the first NUL
    };
    for (const auto& [text, c, expected] : cases) {
        // The character is printed as a number because a NUL would not show in the message.
        EXPECT_EQ(containsChar(text, c), expected) << "text '" << text << "' char " << int(c);
    }
}

TEST(AsciiCase, MapsOnlyAsciiLettersAndLeavesHighBytesAlone)
{
    // The counter is an int so that it can reach 256 and end the loop; an 8-bit one would wrap
    // round first.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        // Upper and lower case lie 32 apart in ASCII: 'A' is 65 and 'a' is 97. Bytes outside the
        // letter ranges must come back unchanged from both functions.
        const char lower = (b >= 'A' && b <= 'Z') ? static_cast<char>(b + 32) : c;
        const char upper = (b >= 'a' && b <= 'z') ? static_cast<char>(b - 32) : c;
        EXPECT_EQ(toLowerAscii(c), lower) << "byte " << b;
        EXPECT_EQ(toUpperAscii(c), upper) << "byte " << b;
    }
}

TEST(FlavourLetters, KnowOnlyUpperCaseCrashDirectHold)
{
    struct Case {
        char letter;
        std::uint16_t attribute;
        int mask;
    };
    // The masks are separate bits, so they can be combined: C and H together give 5. The byte 0xC3
    // is 'C' (0x43) with its top bit set, so a lookup that dropped that bit would wrongly accept
    // it.
    const Case cases[] = {
        {'C', 0x0002, 4}, {'D', 0x0400, 2}, {'H', 0x0200, 1},
        {'c', 0, 0},      {'d', 0, 0},      {'h', 0, 0},
        {'N', 0, 0},      {'\0', 0, 0},     {static_cast<char>(0xC3), 0, 0},
    };
    for (const auto& [letter, attribute, mask] : cases) {
        EXPECT_EQ(flavourToAttribute(letter), attribute) << "letter " << int(letter);
        EXPECT_EQ(flavourToMask(letter), mask) << "letter " << int(letter);
    }
}

TEST(JoinPath, PutsExactlyOneBackslashBetweenDirectoryAndName)
{
    struct Case {
        std::string_view directory;
        std::string_view name;
        std::string expected;
    };
    // The rows cover a directory without a closing backslash, with one, and a drive root, which
    // keeps its own. An empty directory adds no separator, so the name stays relative.
    const Case cases[] = {
        {"C:\\FILES", "ZUMEK.CFG", "C:\\FILES\\ZUMEK.CFG"},
        {"C:\\FILES\\", "ZUMEK.CFG", "C:\\FILES\\ZUMEK.CFG"},
        {"C:\\", "ZUMEK.CFG", "C:\\ZUMEK.CFG"},
        {"files/", "a", "files/\\a"},  // only a backslash counts as the separator
        {"", "ZUMEK.CFG", "ZUMEK.CFG"},
    };
    for (const auto& [directory, name, expected] : cases) {
        EXPECT_EQ(joinPath(directory, name), expected) << "directory '" << directory << "'";
    }
}

}  // namespace
}  // namespace zumgrade
