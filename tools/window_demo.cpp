// A short tour of the text-window library, driven by key presses.
//
// Three overlapping windows open with different frames, titles and shadows; text is written and
// scrolled in them; Notes is brought to the front; then each key closes the top window, and what
// lay below it is repainted. A bar on the last row says what the next key does; 'q' ends at once.
// A terminal smaller than the 80 x 25 screen cannot show it all: the demonstration says so and ends.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/video.h"
#include "screen/cursor_visibility.h"
#include "screen/screen_buffer.h"
#include "screen/text_output.h"
#include "screen/window_stack.h"
#include "screen/window_text.h"

using namespace zumgrade;

namespace {

// Single keys from the terminal, without echo, while the object lives.
class RawKeyboard {
public:
    RawKeyboard()
    {
        if (::tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios raw = saved_;
            raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0;
        }
    }
    ~RawKeyboard()
    {
        if (active_) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
        }
    }
    RawKeyboard(const RawKeyboard&) = delete;
    RawKeyboard& operator=(const RawKeyboard&) = delete;

    // False for 'q', Ctrl-C and the end of input.
    bool waitForKey()
    {
        unsigned char key = 0;
        return ::read(STDIN_FILENO, &key, 1) == 1 && key != 'q' && key != 3;
    }

private:
    termios saved_{};
    bool active_ = false;
};

// Attributes: foreground in the low four bits, background in the high four.
constexpr std::uint8_t whiteOnBlue = 0x1F, yellowOnBlue = 0x1E, whiteOnGreen = 0x2F,
                       yellowOnGreen = 0x2E, whiteOnRed = 0x4F, yellowOnRed = 0x4E,
                       blackOnGrey = 0x70, darkGrey = 0x08;

// Frame styles and shadow kinds, as openWindow takes them.
constexpr std::uint8_t noFrame = 0, singleLines = 1, doubleLines = 2, doubleHorizontal = 3;
constexpr std::uint8_t noShadow = 0, belowLeft = 1, belowRight = 2, aboveRight = 4;

// Says in the bar what the next key does and waits for it. False when the user quits.
bool nextKey(RawKeyboard& keyboard, Window* bar, const std::string& what)
{
    char line[81];
    std::snprintf(line, sizeof line, " Any key: %-50s q: quit", what.c_str());
    writeAtIn(bar, 0, 0, blackOnGrey, line);
    return keyboard.waitForKey();
}

}  // namespace

int main()
{
    if (const auto size = videoTerminalSize();
        size && (size->columns < screenColumns || size->rows < screenRows)) {
        std::fprintf(stderr, "The window demonstration needs a terminal of %d x %d; this one is %d x %d.\n",
                     screenColumns, screenRows, size->columns, size->rows);
        return 1;
    }
    initScreen();
    clearScreen();
    hideCursor();
    RawKeyboard keyboard;

    Window* bar = openWindow(24, 25, 0, 80, ' ', blackOnGrey, noFrame, 0, noShadow, 0, nullptr);

    Window* notes = openWindow(2, 12, 3, 43, ' ', whiteOnBlue, singleLines, yellowOnBlue,
                               belowRight, darkGrey, " Notes ");
    writeAt(1, 0, whiteOnBlue, "Windows lie on a stack.");
    writeAt(1, 2, whiteOnBlue, "The one opened or brought to the");
    writeAt(1, 3, whiteOnBlue, "front last gets all output.");
    writeAt(1, 5, yellowOnBlue, "Closing one repaints what lay below.");
    writeInFrame(" single lines ", 0, 2, yellowOnBlue);

    openWindow(6, 18, 30, 74, ' ', whiteOnGreen, doubleLines, yellowOnGreen, belowLeft, darkGrey,
               " Log ");
    char line[64];
    for (int n = 1; n <= 14; ++n) {
        // Ten rows hold ten lines: the older ones scroll away at the top.
        std::snprintf(line, sizeof line, "Line %2d of 14: the oldest scroll away\n", n);
        writeAtCursor(line);
    }

    openCentredWindow(5, 30, ' ', whiteOnRed, doubleHorizontal, yellowOnRed, aboveRight, darkGrey,
                      " Status ");
    writeCentred("Three windows open");
    printAt(2, 2, yellowOnRed, "On top: %s", "Status");

    bool going = nextKey(keyboard, bar, "bring Notes to the front");
    if (going) {
        bringToFront(notes);
    }
    for (const char* name : {"Notes", "Status", "Log"}) {
        going = going && nextKey(keyboard, bar, std::string("close ") + name);
        if (going) {
            closeWindow();
        }
    }
    if (going) {
        nextKey(keyboard, bar, "quit");
    }

    closeAllWindows();
    showCursor();
    clearScreen();
    return 0;
}
