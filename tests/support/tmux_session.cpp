/*
 * Drives tmux through its command line: each action on a pane is one shell command that starts
 * with the prefix in tmux_, which names the pane's private server. waitFor captures the screen
 * repeatedly and stores it in screen_, which at and dump then read, so a test calls waitFor before
 * either of them. A tmux command that fails is not reported; it shows up as empty output.
 */
#include "tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace zumgrade::test {
namespace {

// Returns what the command writes to standard output, read to its end; the exit status is dropped,
// and a failed popen gives an empty string.
std::string run(const std::string& command)
{
    std::string output;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[4096];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
            output.append(chunk, n);
        }
        ::pclose(pipe);
    }
    return output;
}

std::string quotedForShell(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'.
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

std::u32string decodeUtf8(const std::string& s)
{
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The first byte tells how many follow, and the shifted mask keeps its payload bits. For
        // E2 94 80, extra is 2 and the mask 0x0F, so cp goes from 2 to 0x94 to 0x2500.
        const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < s.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        out += cp;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// A server of its own for each pane: a pane made right after another one was closed must not meet
// the old server while it is still shutting down.
std::string serverName()
{
    // The process id in the name keeps test programs that run at the same time apart; the counter
    // does so within one.
    static int panes = 0;
    std::string name = "zumgrade-test-";
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(++panes);
    return name;
}

}  // namespace

bool TmuxPane::available()
{
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

// -u: the pane speaks UTF-8 whatever the locale of the test run; -f /dev/null: no user settings.
TmuxPane::TmuxPane(const std::string& shellCommand, int columns, int rows)
    : tmux_("tmux -u -L " + serverName() + " -f /dev/null "),
      columns_(columns),
      rows_(rows)
{
    // Returns once the session exists, which may be before the program has drawn anything, so
    // tests wait with waitFor.
    run(tmux_ + "new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
        quotedForShell(shellCommand) + " 2>&1 </dev/null");
}

TmuxPane::~TmuxPane()
{
    run(tmux_ + "kill-server 2>&1");
}

void TmuxPane::sendKey(const std::string& key)
{
    // The key is not quoted: the shell splits it at blanks, so "a b" sends two keys, and a
    // character special to the shell must come already quoted.
    run(tmux_ + "send-keys " + key);
}

void TmuxPane::resize(int columns, int rows)
{
    // capture cuts and pads to these sizes, so they must follow the window.
    columns_ = columns;
    rows_ = rows;
    run(tmux_ + "resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " 2>&1");
}

std::string TmuxPane::tty() const
{
    std::string name = run(tmux_ + "display-message -p '#{pane_tty}' 2>/dev/null");
    while (!name.empty() && name.back() == '\n') {
        name.pop_back();
    }
    return name;
}

void TmuxPane::copyOutputTo(const std::string& file)
{
    // Quoted twice because two shells read it: the inner quotes are for the one tmux starts for
    // cat, the outer for the one popen starts.
    run(tmux_ + "pipe-pane -o " + quotedForShell("cat >> " + quotedForShell(file)) + " 2>&1");
}

TmuxPane::Screen TmuxPane::capture()
{
    Screen rows;
    const std::string text = run(tmux_ + "capture-pane -p 2>/dev/null");
    std::size_t start = 0;
    // Gives exactly rows_ rows even when tmux returns fewer lines or none: past the end of the
    // text, substr yields an empty string that becomes a blank row.
    while (rows.size() < static_cast<std::size_t>(rows_)) {
        const std::size_t end = text.find('\n', start);
        rows.push_back(decodeUtf8(text.substr(start, end == std::string::npos ? end : end - start)));
        rows.back().resize(static_cast<std::size_t>(columns_), U' ');  // tmux drops trailing blanks
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return rows;
}

std::vector<std::string> TmuxPane::captureWithAttributes()
{
    std::vector<std::string> rows;
    const std::string text = run(tmux_ + "capture-pane -p -e 2>/dev/null");
    // Takes only lines that end in a newline and, unlike capture, adds no rows or padding.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        rows.push_back(text.substr(start, end - start));
    }
    return rows;
}

bool TmuxPane::waitFor(const std::function<bool(const Screen&)>& ready)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);  // generous: CI runs many tests at once
    while (true) {
        // The capture comes before the deadline check, so the pane is looked at at least once, and
        // after a timeout dump still shows the last screen.
        screen_ = capture();
        if (ready(screen_)) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::u32string TmuxPane::at(int row, int column, std::size_t length) const
{
    // The row is not checked and must lie within the last capture; a length past the right edge is
    // cut short.
    return screen_[static_cast<std::size_t>(row)].substr(static_cast<std::size_t>(column), length);
}

std::string TmuxPane::dump() const
{
    std::string out;
    for (const auto& row : screen_) {
        for (char32_t c : row) {
            out += c < 0x80 ? static_cast<char>(c) : '#';
        }
        out += '\n';
    }
    return out;
}

std::function<bool(const TmuxPane::Screen&)> showsText(const std::u32string& text)
{
    // Holds its own copy of the text. Rows are searched one at a time, so a text that wraps onto
    // the next row is not found.
    return [text](const TmuxPane::Screen& rows) {
        for (const auto& row : rows) {
            if (row.find(text) != std::u32string::npos) {
                return true;
            }
        }
        return false;
    };
}

}  // namespace zumgrade::test
