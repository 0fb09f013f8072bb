// The video stand-in: the character table, the terminal drawing, and what the services send.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/code_page_437.h"
#include "terminal/terminal_drawing.h"
#include "terminal/video.h"
#include "terminal/video_testing.h"

namespace zumgrade {
namespace {

TEST(CodePage437, EveryCodeShowsAsItsOwnCharacter)
{
    // Code 0 shows as a blank like the space; every other code has a character of its own, so a
    // slip in the table shows up as a repeat.
    std::set<char16_t> seen;
    for (int code = 1; code < 256; ++code) {
        seen.insert(codePage437ToUnicode(static_cast<std::uint8_t>(code)));
    }
    EXPECT_EQ(seen.size(), 255u);

    const struct {
        std::uint8_t code;
        const char* utf8;
    } cases[] = {
        {'A', "A"},           {0x00, " "},          {0x01, "\u263A"},     {0x7F, "\u2302"},
        {0x82, "\u00E9"},     {0xB3, "\u2502"},     {0xBA, "\u2551"},     {0xC4, "\u2500"},
        {0xC9, "\u2554"},     {0xCD, "\u2550"},     {0xD9, "\u2518"},     {0xDA, "\u250C"},
        {0xE1, "\u00DF"},     {0xFE, "\u25A0"},     {0xFF, "\u00A0"},
    };
    for (const auto& c : cases) {
        std::string out;
        appendCodePage437AsUtf8(c.code, out);
        EXPECT_EQ(out, c.utf8) << "code " << int{c.code};
    }
}

TEST(TerminalDrawing, TextModeColoursMapToTheTerminalsOrder)
{
    const struct {
        std::uint8_t attribute;
        const char* sgr;
    } cases[] = {
        {0x07, "\x1b[0m"},         // the console's normal text: the terminal's own colours
        {0x70, "\x1b[0;30;47m"},   // black on light grey
        {0x0F, "\x1b[0;97;40m"},   // white on black
        {0x1E, "\x1b[0;93;44m"},   // yellow on blue
        {0x4F, "\x1b[0;97;41m"},   // white on red
        {0x30, "\x1b[0;30;46m"},   // black on cyan
        {0x61, "\x1b[0;34;43m"},   // blue on brown
        {0x8C, "\x1b[0;91;100m"},  // light red on dark grey
        {0x25, "\x1b[0;35;42m"},   // magenta on green
    };
    for (const auto& c : cases) {
        EXPECT_EQ(terminalColours(c.attribute), c.sgr) << "attribute " << int{c.attribute};
    }
}

std::vector<Cell> screenOf(char fill, std::uint8_t attribute)
{
    return std::vector<Cell>(screenCells, Cell{static_cast<std::uint8_t>(fill), attribute});
}

std::size_t cellIndex(int row, int column)
{
    return static_cast<std::size_t>(row * 80 + column);
}

TEST(TerminalDrawing, DrawsTheRangeRowByRowAndPutsTheCursorBack)
{
    auto screen = screenOf('x', 0x07);
    // Row 3, columns 78 and 79, then row 4, columns 0 and 1; the last cell in another colour.
    const std::size_t start = cellIndex(3, 78);
    screen[start] = {'a', 0x07};
    screen[start + 1] = {0xC4, 0x07};
    screen[start + 2] = {'b', 0x07};
    screen[start + 3] = {'c', 0x1E};

    TerminalCopy shown;  // nothing known yet: every cell of the range is drawn
    EXPECT_EQ(presentCells(shown, screen, start, start + 4, TerminalSize{25, 80}, 10, 5),
              "\x1b[4;79Ha\u2500"
              "\x1b[5;1Hb\x1b[0;93;44mc"
              "\x1b[0m\x1b[11;6H");
}

TEST(TerminalDrawing, SendsOnlyTheCellsThatChangedOneMoveForEachRun)
{
    auto screen = screenOf('x', 0x07);
    TerminalCopy shown;
    const TerminalSize size{25, 80};
    presentCells(shown, screen, 0, screenCells, size, 0, 0);
    EXPECT_EQ(presentCells(shown, screen, 0, screenCells, size, 0, 0), "");  // nothing changed

    // A run of three on row 2, one cell on row 7, one in the last corner.
    screen[cellIndex(2, 10)] = {'a', 0x1F};
    screen[cellIndex(2, 11)] = {'b', 0x1F};
    screen[cellIndex(2, 12)] = {'c', 0x07};
    screen[cellIndex(7, 40)] = {'x', 0x4E};  // only the colour changes
    screen[cellIndex(24, 79)] = {'z', 0x07};
    EXPECT_EQ(presentCells(shown, screen, 0, screenCells, size, 24, 0),
              "\x1b[3;11H\x1b[0;97;44mab\x1b[0mc"
              "\x1b[8;41H\x1b[0;93;41mx"
              "\x1b[25;80H\x1b[0mz"
              "\x1b[25;1H");
    EXPECT_EQ(presentCells(shown, screen, 0, screenCells, size, 24, 0), "");

    // A change outside the range asked for stays unsent, and is sent once its range is shown.
    screen[cellIndex(5, 5)] = {'q', 0x07};
    EXPECT_EQ(presentCells(shown, screen, cellIndex(6, 0), cellIndex(7, 0), size, 0, 0), "");
    EXPECT_EQ(presentCells(shown, screen, cellIndex(5, 0), cellIndex(6, 0), size, 0, 0), "\x1b[6;6Hq\x1b[1;1H");
}

TEST(TerminalDrawing, AClearedTerminalNeedsOnlyTheCellsThatAreNotBlank)
{
    auto screen = screenOf(' ', 0x07);
    screen[cellIndex(0, 3)] = {'A', 0x07};
    screen[cellIndex(1, 0)] = {' ', 0x70};
    TerminalCopy shown;
    EXPECT_EQ(clearTerminal(shown, TerminalSize{30, 100}), "\x1b[0m\x1b[2J");
    EXPECT_EQ(presentCells(shown, screen, 0, screenCells, TerminalSize{30, 100}, 0, 0),
              "\x1b[1;4HA\x1b[2;1H\x1b[0;30;47m \x1b[0m\x1b[1;1H");

    // Another size: the terminal may have moved its text, so every cell is drawn again.
    TerminalCopy unknown;
    EXPECT_EQ(presentCells(shown, screen, 0, screenCells, TerminalSize{31, 100}, 0, 0),
              presentCells(unknown, screen, 0, screenCells, TerminalSize{31, 100}, 0, 0));
}

TEST(TerminalDrawing, NothingIsDrawnOutsideTheTerminal)
{
    const auto screen = screenOf('x', 0x07);
    // A terminal of 2 rows by 10 columns: only 20 cells of the whole screen can be drawn, and the
    // cursor is kept inside it.
    TerminalCopy shown;
    EXPECT_EQ(presentCells(shown, screen, 0, screenCells, TerminalSize{2, 10}, 24, 79),
              "\x1b[1;1Hxxxxxxxxxx"
              "\x1b[2;1Hxxxxxxxxxx"
              "\x1b[2;10H");
}

TEST(VideoStandIn, HandsOutOneBufferOfTheWholeScreen)
{
    Cell* first = nullptr;
    Cell* second = nullptr;
    std::uint16_t length = 0;
    EXPECT_EQ(videoGetBuffer(first, length), 0);
    EXPECT_EQ(length, 4000);
    EXPECT_EQ(videoGetBuffer(second, length), 0);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, second);
}

TEST(VideoStandIn, DrawsOnATerminalWhatTheServicesAreAskedFor)
{
    VideoTestBench bench;
    bench.terminal = TerminalSize{30, 100};
    Cell* buffer = nullptr;
    std::uint16_t length = 0;
    ASSERT_EQ(videoGetBuffer(buffer, length), 0);
    std::fill(buffer, buffer + screenCells, blankCell);
    buffer[cellIndex(1, 2)] = {'H', 0x1E};
    buffer[cellIndex(1, 3)] = {'i', 0x1E};

    videoClearDisplay();
    videoSetCursorPosition(1, 4);
    videoShowBuffer(0, 4000);
    EXPECT_EQ(bench.sent, "\x1b[0m\x1b[2J\x1b[2;5H\x1b[2;3H\x1b[0;93;44mHi\x1b[0m\x1b[2;5H");

    // Bytes past the range asked for stay unshown; an odd length takes in the cell it starts.
    bench.clearRecord();
    buffer[cellIndex(1, 3)] = {'o', 0x1E};
    buffer[cellIndex(1, 4)] = {'!', 0x1E};
    videoShowBuffer(static_cast<std::uint16_t>(cellIndex(1, 3) * 2), 1);
    EXPECT_EQ(bench.sent, "\x1b[2;4H\x1b[0;93;44mo\x1b[0m\x1b[2;5H");

    bench.clearRecord();
    VideoCursorType type{14, 15, 1, -1};
    videoSetCursorType(type);
    type.attribute = 1;
    videoSetCursorType(type);
    VideoCursorType now;
    videoGetCursorType(now);
    EXPECT_EQ(now.attribute, 1);
    EXPECT_EQ(bench.sent, "\x1b[?25l\x1b[?25h");
}

TEST(VideoStandIn, WritesNothingWhenStandardOutputIsNotATerminal)
{
    std::fflush(stdout);
    std::FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    const int savedStdout = ::dup(STDOUT_FILENO);
    ASSERT_GE(savedStdout, 0);
    ASSERT_GE(::dup2(::fileno(capture), STDOUT_FILENO), 0);

    videoShowBuffer(0, 4000);
    videoSetCursorPosition(1, 1);
    videoSetCursorType(VideoCursorType{14, 15, 1, -1});
    std::fflush(stdout);

    ::dup2(savedStdout, STDOUT_FILENO);
    ::close(savedStdout);
    std::fseek(capture, 0, SEEK_END);
    EXPECT_EQ(std::ftell(capture), 0L);
    std::fclose(capture);
}

}  // namespace
}  // namespace zumgrade
