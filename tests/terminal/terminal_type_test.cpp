// Telling from terminfo whether a terminal can be cleared and its cursor placed.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/terminal_type.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

// A compiled terminfo entry with 12 string capabilities, of which clear_screen (5) and
// cursor_address (10) are present or not as asked.
std::vector<std::uint8_t> entry(bool clear, bool cursor, bool extended = false)
{
    const std::string names = "test|a terminal of the tests";
    std::vector<std::uint8_t> bytes;
    // Two bytes, low byte first; -1 becomes FF FF and -2 becomes FE FF.
    const auto word = [&bytes](int value) {
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    };
    const int booleans = 3, numbers = 2, strings = 12;
    // The magic number of the compiled format: 0432 for 16-bit numbers, 01036 for 32-bit ones.
    word(extended ? 01036 : 0432);
    word(static_cast<int>(names.size()) + 1);
    word(booleans);
    word(numbers);
    word(strings);
    word(8);  // the string table: "\E[H\E[2J" would not fit; two short strings do
    bytes.insert(bytes.end(), names.begin(), names.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), booleans, 1);
    // The numbers must start at an even offset. Here 12 header bytes, 29 of names and 3 booleans
    // make 44, so no byte is added; other names or counts may need one.
    if (bytes.size() % 2 != 0) {
        bytes.push_back(0);
    }
    for (int i = 0; i < numbers; ++i) {
        word(80);
        // The high half of a 32-bit number, so that 80 stays 80.
        if (extended) {
            word(0);
        }
    }
    for (int i = 0; i < strings; ++i) {
        // Offsets into the string table below: "cl" starts at 0 and "cu" at 4. A negative offset
        // means no string, -1 for absent and -2 for cancelled, so both kinds of missing capability
        // are tried.
        word(i == 5 ? (clear ? 0 : -1) : i == 10 ? (cursor ? 4 : -2) : -1);
    }
    // The length is given because the literal holds zero bytes, at the first of which the string
    // would otherwise end.
    for (const char c : std::string("cl\0\0cu\0\0", 8)) {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return bytes;
}

// Creates only the last directory of the path, so the one above must exist already. A mkdir that
// fails because the directory is there does no harm.
void put(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Each entry lies in a subdirectory named after its first letter, as terminfo stores them, and the
// cases differ in what the entry holds or where it lies.
TEST(TerminalType, OnlyAnEntryThatClearsAndPlacesTheCursorTakesTheSequences)
{
    test::ScratchDir dir;
    const std::string first = dir.path() + "/first", second = dir.path() + "/second";
    ::mkdir(first.c_str(), 0755);
    ::mkdir(second.c_str(), 0755);
    put(first + "/a/ansi-like", entry(true, true));
    put(first + "/w/wide-numbers", entry(true, true, true));
    put(first + "/6e/no-cursor", entry(true, false));  // the hex form of the first letter
    put(first + "/n/no-clear", entry(false, true));
    put(first + "/s/shadowed", entry(false, false));  // the first directory's entry counts
    put(second + "/s/shadowed", entry(true, true));
    put(second + "/l/later", entry(true, true));
    // The 16-bit magic number and one more byte: a file that ends inside its header.
    put(first + "/b/broken", {0x1A, 0x01, 0x05});
    // A complete entry that "../outside" would reach from the first directory by way of its "."
    // subdirectory, so the expected false cannot be put down to a missing file.
    put(dir.path() + "/outside", entry(true, true));

    const struct {
        std::optional<std::string> term;
        bool takes;
    } cases[] = {
        {std::nullopt, false}, {"", false},           {"dumb", false},     {"unknown", false},
        {"ansi-like", true},   {"wide-numbers", true}, {"no-cursor", false}, {"no-clear", false},
        {"shadowed", false},   {"later", true},        {"broken", false},   {"../outside", false},
    };
    // A directory that does not exist comes first, to show that the search goes on past it.
    const std::vector<std::string> directories = {dir.path() + "/missing", first, second};
    for (const auto& c : cases) {
        EXPECT_EQ(terminalTakesCursorControl(c.term, directories), c.takes) << c.term.value_or("(unset)");
    }
    // "dumb" is refused whatever an entry of that name says.
    put(first + "/d/dumb", entry(true, true));
    EXPECT_FALSE(terminalTakesCursorControl("dumb", directories));
}

TEST(TerminalType, TheDirectoriesFollowTheEnvironment)
{
    const char* home = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer from getenv.
    const std::string savedHome = home != nullptr ? home : "";
    ::setenv("TERMINFO", "/own", 1);
    ::setenv("HOME", "/home/sysop", 1);
    ::setenv("TERMINFO_DIRS", "/one::/two", 1);
    // TERMINFO comes first, then the home directory, then TERMINFO_DIRS, whose empty item between
    // the two colons stands for the three system directories. These follow again at the end, so
    // repeats are expected.
    const std::vector<std::string> expected = {
        "/own", "/home/sysop/.terminfo", "/one", "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/two",
        "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
    EXPECT_EQ(terminfoDirectories(), expected);
    ::unsetenv("TERMINFO");
    ::unsetenv("TERMINFO_DIRS");
    // With both variables unset, only the home directory and the system directories remain.
    EXPECT_EQ(terminfoDirectories(), (std::vector<std::string>{"/home/sysop/.terminfo", "/etc/terminfo",
                                                                "/lib/terminfo", "/usr/share/terminfo"}));
    if (home != nullptr) {
        ::setenv("HOME", savedHome.c_str(), 1);
    }
}

}  // namespace
}  // namespace zumgrade
