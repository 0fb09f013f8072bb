// A program running in a real terminal: a detached tmux session on a private server, for tests
// that look at what a program shows on the screen.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace zumgrade::test {

class TmuxSession {
public:
    // Starts `shellCommand` (run by sh) in a terminal of the given size.
    TmuxSession(const std::string& shellCommand, int columns = 80, int rows = 25);
    ~TmuxSession();  // kills the private server
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    static bool available();  // whether tmux is installed

    void sendKeys(const std::string& keys);  // tmux key names, e.g. "Space" or "q"
    std::vector<std::string> screen();       // the visible rows, as text

    // Polls the screen until a row contains `text`; false after the timeout.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    std::string tmux(const std::string& arguments);
    std::string socket_;
};

}  // namespace zumgrade::test
