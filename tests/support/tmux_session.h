// A program running in a real terminal: one pane of a private tmux server, for tests that look at
// what a program shows on the screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zumgrade::test {

class TmuxPane {
public:
    using Screen = std::vector<std::u32string>;  // the pane's rows, one character per column

    // Starts `shellCommand` (run by sh) in a pane of the given size.
    explicit TmuxPane(const std::string& shellCommand, int columns = 80, int rows = 25);
    ~TmuxPane();  // kills the private server
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    static bool available();  // whether tmux is installed

    void sendKey(const std::string& key);  // a tmux key name, e.g. "x" or "Space"
    void resize(int columns, int rows);    // the program gets SIGWINCH
    std::string tty() const;               // the pane's terminal device, e.g. /dev/pts/3
    // From now on every byte the program writes to the pane is also appended to `file`.
    void copyOutputTo(const std::string& file);
    Screen capture();                      // the rows as shown now, padded to the full width

    // The rows as shown now with their colours and other attributes as the escape sequences that
    // select them; a row in the default colours throughout has none.
    std::vector<std::string> captureWithAttributes();

    // Polls the pane until `ready` holds for it, for up to five seconds; the last capture is kept.
    bool waitFor(const std::function<bool(const Screen&)>& ready);

    // The text at (row, column) of the last capture, and the whole capture for failure messages.
    std::u32string at(int row, int column, std::size_t length) const;
    std::string dump() const;

private:
    std::string tmux_;
    int columns_;
    int rows_;
    Screen screen_;
};

// A predicate for waitFor: some row holds `text`.
std::function<bool(const TmuxPane::Screen&)> showsText(const std::u32string& text);

}  // namespace zumgrade::test
