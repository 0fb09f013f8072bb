#include "tmux_session.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zumgrade::test {
namespace {

struct PipeCloser {
    void operator()(std::FILE* f) const noexcept { pclose(f); }
};

std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

std::string capture(const std::string& command)
{
    std::unique_ptr<std::FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
    if (!pipe) {
        throw std::runtime_error("cannot run " + command);
    }
    std::string out;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) {
        out.append(buffer, n);
    }
    return out;
}

}  // namespace

bool TmuxSession::available()
{
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

TmuxSession::TmuxSession(const std::string& shellCommand, int columns, int rows)
    : socket_("zumgrade-test-" + std::to_string(getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)))
{
    tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
         quoted(shellCommand));
}

TmuxSession::~TmuxSession()
{
    tmux("kill-server");
}

std::string TmuxSession::tmux(const std::string& arguments)
{
    return capture("TERM=xterm-256color tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null </dev/null");
}

void TmuxSession::sendKeys(const std::string& keys)
{
    tmux("send-keys -t 0 " + keys);
}

std::vector<std::string> TmuxSession::screen()
{
    std::vector<std::string> rows;
    std::istringstream text(tmux("capture-pane -p -t 0"));
    for (std::string row; std::getline(text, row);) {
        rows.push_back(row);
    }
    return rows;
}

bool TmuxSession::waitFor(const std::string& text, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& row : screen()) {
            if (row.find(text) != std::string::npos) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace zumgrade::test
