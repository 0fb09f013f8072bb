// A short tour of the text-window library, driven by key presses.
//
// Three overlapping windows open with different frames, titles and shadows; text is written and
// scrolled in them; Notes is brought to the front; then each key closes the top window, and what
// lay below it is repainted. A bar on the last row says what the next key does; 'q' ends at once.
// A terminal smaller than the 80 x 25 screen cannot show it all, and one that cannot place the
// cursor (TERM unset, "dumb", unknown) shows none of it: the demonstration says so and ends. When
// the terminal is resized it is drawn afresh, or, once it is smaller than the screen, the
// demonstration says so and ends.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "terminal/video.h"
#include "screen/cursor_visibility.h"
#include "screen/screen_buffer.h"
#include "screen/text_output.h"
#include "screen/window_stack.h"
#include "screen/window_text.h"

using namespace zumgrade;

namespace {

volatile std::sig_atomic_t resized = 0;

extern "C" void noteResize(int) { resized = 1; }

// Why a terminal of `size` cannot show the demonstration; nothing when it can.
std::optional<std::string> whyNotShown(const std::optional<TerminalSize>& size)
{
    char why[160];
    if (!size) {
        std::snprintf(why, sizeof why,
                      "The window demonstration needs a terminal that can place the cursor: standard output is "
                      "not a terminal, or TERM is unset, dumb or unknown to terminfo.");
        return why;
    }
    if (size->columns < screenColumns || size->rows < screenRows) {
        std::snprintf(why, sizeof why, "The window demonstration needs a terminal of %d x %d; this one is %d x %d.",
                      screenColumns, screenRows, size->columns, size->rows);
        return why;
    }
    return std::nullopt;
}

// Single keys from the terminal, without echo, while the object lives. A resize of the terminal
// (SIGWINCH) is taken while a key is awaited, never in between, so that none is missed.
class RawKeyboard {
public:
    RawKeyboard()
    {
        struct sigaction action {};
        action.sa_handler = noteResize;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGWINCH, &action, nullptr);
        sigset_t resize;
        sigemptyset(&resize);
        sigaddset(&resize, SIGWINCH);
        ::sigprocmask(SIG_BLOCK, &resize, &whileWaiting_);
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
        ::sigprocmask(SIG_SETMASK, &whileWaiting_, nullptr);
    }
    RawKeyboard(const RawKeyboard&) = delete;
    RawKeyboard& operator=(const RawKeyboard&) = delete;

    // False for 'q', Ctrl-C, the end of input, and a resize that `redraw` cannot follow.
    template <typename Redraw>
    bool waitForKey(Redraw redraw)
    {
        for (;;) {
            if (resized != 0) {
                resized = 0;
                if (!redraw()) {
                    return false;
                }
            }
            pollfd input{STDIN_FILENO, POLLIN, 0};
            // SIGWINCH gets through only while this waits.
            if (::ppoll(&input, 1, nullptr, &whileWaiting_) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            unsigned char key = 0;
            return ::read(STDIN_FILENO, &key, 1) == 1 && key != 'q' && key != 3;
        }
    }

private:
    termios saved_{};
    bool active_ = false;
    sigset_t whileWaiting_{};
};

// Draws the whole screen afresh on a terminal that was resized, which may have moved or dropped
// what it showed. False when the terminal is now too small; the reason is kept in `why`.
bool redrawAfterResize(std::optional<std::string>& why)
{
    why = whyNotShown(videoTerminalSize());
    if (why) {
        return false;
    }
    videoClearDisplay();
    videoShowBuffer(0, videoBufferBytes);
    return true;
}

// Attributes: foreground in the low four bits, background in the high four.
constexpr std::uint8_t whiteOnBlue = 0x1F, yellowOnBlue = 0x1E, whiteOnGreen = 0x2F,
                       yellowOnGreen = 0x2E, whiteOnRed = 0x4F, yellowOnRed = 0x4E,
                       blackOnGrey = 0x70, darkGrey = 0x08;

// Frame styles and shadow kinds, as openWindow takes them.
constexpr std::uint8_t noFrame = 0, singleLines = 1, doubleLines = 2, doubleHorizontal = 3;
constexpr std::uint8_t noShadow = 0, belowLeft = 1, belowRight = 2, aboveRight = 4;

// Says in the bar what the next key does and waits for it. False when the user quits or the
// terminal became too small (`why` then says so).
bool nextKey(RawKeyboard& keyboard, Window* bar, const std::string& what, std::optional<std::string>& why)
{
    char line[81];
    std::snprintf(line, sizeof line, " Any key: %-50s q: quit", what.c_str());
    writeAtIn(bar, 0, 0, blackOnGrey, line);
    return keyboard.waitForKey([&why] { return redrawAfterResize(why); });
}

}  // namespace

int main()
{
    std::optional<std::string> why = whyNotShown(videoTerminalSize());
    if (why) {
        std::fprintf(stderr, "%s\n", why->c_str());
        return 1;
    }
    if (const Outcome screen = initScreen(); !screen) {
        std::fprintf(stderr, "errCode from VioGetBuf = %d\n", screen.errorNumber());
        return 1;
    }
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

    bool going = nextKey(keyboard, bar, "bring Notes to the front", why);
    if (going) {
        bringToFront(notes);
    }
    for (const char* name : {"Notes", "Status", "Log"}) {
        going = going && nextKey(keyboard, bar, std::string("close ") + name, why);
        if (going) {
            closeWindow();
        }
    }
    if (going) {
        nextKey(keyboard, bar, "quit", why);
    }

    closeAllWindows();
    showCursor();
    clearScreen();
    if (why) {
        std::fprintf(stderr, "%s\n", why->c_str());
        return 1;
    }
    return 0;
}
