// A fresh screen for each test: the buffer obtained, filled with a pattern, no window open, and
// the video record started.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/video_probe.h"
#include "screen/screen_buffer.h"
#include "screen/screen_state.h"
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
    w.cells.resize(static_cast<std::size_t>((height + 1) * width) * 2);
    for (int row = 0; row <= height; ++row) {
        for (int column = 0; column < width; ++column) {
            const bool frame =
                framed && (row == 0 || row == height - 1 || column == 0 || column == width - 1);
            const std::size_t at = static_cast<std::size_t>(row * width + column) * 2;
            w.cells[at] = frame && row < height ? '#' : '.';
            w.cells[at + 1] = frame && row < height ? 0x70 : 0x1F;
        }
    }
    return w;
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        initScreen();
        fillScreen('~', 0x02);
        screenState.current = nullptr;
        screenState.windowList = nullptr;
        screenError = 0;
        videoStartRecording();
    }

    void TearDown() override
    {
        screenState.current = nullptr;
        screenState.windowList = nullptr;
    }

    // Makes a hand-built window the only open one.
    static void install(Window& w)
    {
        w.next = w.prev = nullptr;
        screenState.current = &w;
        screenState.windowList = &w;
    }

    static std::span<std::uint8_t> screen() { return screenState.buffer; }
    static std::vector<std::uint8_t> snapshot() { return {screen().begin(), screen().end()}; }

    static void fillScreen(std::uint8_t character, std::uint8_t attribute)
    {
        for (std::size_t i = 0; i + 1 < screen().size(); i += 2) {
            screen()[i] = character;
            screen()[i + 1] = attribute;
        }
    }

    static std::uint8_t charAt(int row, int column) { return screen()[screenOffset(row, column)]; }
    static std::uint8_t attrAt(int row, int column) { return screen()[screenOffset(row, column) + 1]; }

    // An operation on the current window, made while no window is open.
    struct NoWindowCase {
        const char* name;
        std::function<int()> call;  // the result, or -1 for an operation without one
    };

    // Each operation returns 0 where it has a result, sets screenError to 4, and changes no
    // screen byte, shows nothing and leaves the cursor alone.
    static void expectNothingWithoutAWindow(std::span<const NoWindowCase> cases)
    {
        const auto before = snapshot();
        for (const auto& c : cases) {
            screenError = 0;
            videoStartRecording();
            const int result = c.call();
            if (result != -1) {
                EXPECT_EQ(result, 0) << c.name;
            }
            EXPECT_EQ(screenError, 4) << c.name;
            EXPECT_EQ(snapshot(), before) << c.name;
            EXPECT_TRUE(videoRecord().shows.empty()) << c.name;
            EXPECT_EQ(videoRecord().cursorMoves, 0) << c.name;
        }
    }
};

// For tests of the window stack: every window a test opens is closed after it, and closing must
// leave nothing behind.
class WindowTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        screenState.cursorHideCount = 0;
        screenState.cursorShapeSaved = false;
    }

    void TearDown() override
    {
        closeAllWindows();
        EXPECT_TRUE(screenState.openWindows.empty());
        EXPECT_EQ(screenState.windowList, nullptr);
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
            text += static_cast<char>(innerCell(w, column, row)[0]);
        }
        return text;
    }
};

}  // namespace zumgrade::test
