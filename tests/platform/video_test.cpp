// The video stand-in: its test hooks, the character table and the terminal drawing.
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/code_page_437.h"
#include "platform/terminal_drawing.h"
#include "platform/video.h"
#include "platform/video_probe.h"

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
        {0x07, "\x1b[0;37;40m"},   // light grey on black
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

std::vector<std::uint8_t> screenOf(char fill, std::uint8_t attribute)
{
    std::vector<std::uint8_t> screen(4000);
    for (std::size_t i = 0; i < screen.size(); i += 2) {
        screen[i] = static_cast<std::uint8_t>(fill);
        screen[i + 1] = attribute;
    }
    return screen;
}

TEST(TerminalDrawing, DrawsTheRangeRowByRowAndPutsTheCursorBack)
{
    auto screen = screenOf('x', 0x07);
    // Row 3, columns 78 and 79, then row 4, columns 0 and 1; the last cell in another colour.
    const std::size_t start = (3 * 80 + 78) * 2;
    screen[start] = 'a';
    screen[start + 2] = 0xC4;
    screen[start + 4] = 'b';
    screen[start + 6] = 'c';
    screen[start + 7] = 0x1E;

    EXPECT_EQ(drawCells(screen, start, 8, TerminalSize{25, 80}, 10, 5),
              "\x1b[4;79H\x1b[0;37;40ma\u2500"
              "\x1b[5;1Hb\x1b[0;93;44mc"
              "\x1b[0m\x1b[11;6H");
}

TEST(TerminalDrawing, NothingIsDrawnOutsideTheTerminal)
{
    const auto screen = screenOf('x', 0x07);
    // A terminal of 2 rows by 10 columns: only 20 cells of the whole screen can be drawn, and the
    // cursor is kept inside it.
    const std::string out = drawCells(screen, 0, 4000, TerminalSize{2, 10}, 24, 79);
    EXPECT_EQ(out,
              "\x1b[1;1H\x1b[0;37;40mxxxxxxxxxx"
              "\x1b[2;1Hxxxxxxxxxx"
              "\x1b[0m\x1b[2;10H");
}

TEST(VideoStandIn, FailsTheNextBufferRequestWhenTold)
{
    std::uint8_t* buffer = nullptr;
    std::uint16_t length = 0;
    videoFailNextGetBuffer(421);
    EXPECT_EQ(videoGetBuffer(buffer, length), 421);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(length, 0);

    EXPECT_EQ(videoGetBuffer(buffer, length), 0);
    EXPECT_NE(buffer, nullptr);
    EXPECT_EQ(length, 4000);
}

TEST(VideoStandIn, RecordsShowsAndCursorForTests)
{
    videoStartRecording();
    videoShowBuffer(160, 20);
    videoSetCursorPosition(3, 7);
    VideoCursorType type;
    videoGetCursorType(type);
    type.attribute = -1;
    videoSetCursorType(type);

    EXPECT_EQ(videoRecord().shows, (std::vector<VideoShowCall>{{160, 20}}));
    EXPECT_EQ(videoRecord().cursorMoves, 1);
    EXPECT_EQ(videoRecord().cursorTypeSets, 1);
    EXPECT_EQ(videoCursorPosition(), (VideoCursorPosition{3, 7}));
    VideoCursorType now;
    videoGetCursorType(now);
    EXPECT_EQ(now.attribute, -1);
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
