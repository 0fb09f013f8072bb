// A fresh screen for each test: the buffer obtained, filled with a pattern, no window open, and
// the video services recorded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/screen_buffer.h"
#include "screen/screen_testing.h"
#include "screen/window_paint.h"
#include "screen/window_stack.h"

namespace zumgrade::test {

// A window built by hand as opening one makes it: a frame of '#' in attribute 0x70 (when
// framed), the inner area filled with '.' in textAttr 0x1F, and the spare row behind filled too.
inline Window makeWindow(int top, int bottom, int left, int right, bool framed)
{
    Window w;
    w.top = top;
    w.bottom = bottom;
    w.left = left;
    w.right = right;
    w.fillChar = '.';
    w.textAttr = 0x1F;
    w.borderStyle = framed ? 1 : 0;
    w.borderAttr = 0x70;
    w.frameSkip = framed ? 2 : 0;
    const int f = framed ? 1 : 0;
    const int width = right - left;
    const int height = bottom - top;
    w.innerWidth = static_cast<std::uint8_t>(width - 2 * f);
    w.innerHeight = static_cast<std::uint8_t>(height - 2 * f);
    w.opened = 1;
    w.cells.resize(static_cast<std::size_t>((height + 1) * width));
    for (int row = 0; row <= height; ++row) {
        for (int column = 0; column < width; ++column) {
            const bool frame =
                framed && (row == 0 || row == height - 1 || column == 0 || column == width - 1);
            w.cells[static_cast<std::size_t>(row * width + column)] =
                frame && row < height ? Cell{'#', 0x70} : Cell{'.', 0x1F};
        }
    }
    return w;
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state_.emplace();
        fillScreen('~', 0x02);
    }

    void TearDown() override { state_.reset(); }

    // What the video services were asked to do since the test began (or since clearRecord).
    VideoTestBench& video() { return state_->video; }

    // Makes a hand-built window the only open one.
    static void install(Window& w) { ScopedScreenState::install(w); }

    static std::span<Cell> screen() { return ScopedScreenState::screen(); }
    static std::vector<Cell> snapshot() { return {screen().begin(), screen().end()}; }

    static void fillScreen(std::uint8_t character, std::uint8_t attribute)
    {
        std::ranges::fill(screen(), Cell{character, attribute});
    }

    // Screen cell (row, column), and its place in the buffer and in a snapshot.
    static std::size_t cellIndex(int row, int column) { return screenOffset(row, column) / sizeof(Cell); }
    static Cell& screenCell(int row, int column) { return screen()[cellIndex(row, column)]; }
    static std::uint8_t charAt(int row, int column) { return screenCell(row, column).character; }
    static std::uint8_t attrAt(int row, int column) { return screenCell(row, column).attribute; }

    // An operation on the current window, made while no window is open.
    struct NoWindowCase {
        const char* name;
        std::function<int()> call;  // the result, or -1 for an operation without one
    };

    // Each operation returns 0 where it has a result, sets screenError to 4, and changes no
    // screen byte, shows nothing and leaves the cursor alone.
    void expectNothingWithoutAWindow(std::span<const NoWindowCase> cases)
    {
        const auto before = snapshot();
        for (const auto& c : cases) {
            screenError = 0;
            video().clearRecord();
            const int result = c.call();
            if (result != -1) {
                EXPECT_EQ(result, 0) << c.name;
            }
            EXPECT_EQ(screenError, 4) << c.name;
            EXPECT_EQ(snapshot(), before) << c.name;
            EXPECT_TRUE(video().shows.empty()) << c.name;
            EXPECT_EQ(video().cursorMoves, 0) << c.name;
        }
    }

private:
    std::optional<ScopedScreenState> state_;
};

// For tests of the window stack: every window a test opens is closed after it, and closing must
// leave nothing behind.
class WindowTest : public ScreenTest {
protected:
    void TearDown() override
    {
        closeAllWindows();
        EXPECT_EQ(ScopedScreenState::ownedWindows(), 0u);
        EXPECT_EQ(ScopedScreenState::bottomWindow(), nullptr);
        ScreenTest::TearDown();
    }

    // A plain window of `fill` characters in attribute `attr`, no frame, no shadow.
    static Window* openPlain(int top, int bottom, int left, int right, char fill, std::uint8_t attr,
                             std::uint8_t shadowKind = 0, std::uint8_t shadowAttr = 0)
    {
        return openWindow(static_cast<std::uint8_t>(top), static_cast<std::uint8_t>(bottom),
                          static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(right),
                          static_cast<std::uint8_t>(fill), attr, 0, 0, shadowKind, shadowAttr, nullptr);
    }

    // The characters of screen row `row` from `column` on, `count` of them.
    static std::string screenText(int row, int column, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += static_cast<char>(charAt(row, column + i));
        }
        return text;
    }

    // The characters of a window's inner row.
    static std::string innerText(Window& w, int row)
    {
        std::string text;
        for (int column = 0; column < w.innerWidth; ++column) {
            text += static_cast<char>(innerCell(w, column, row)->character);
        }
        return text;
    }
};

}  // namespace zumgrade::test
