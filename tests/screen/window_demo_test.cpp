// Runs the window demonstration in a tmux pane of 80 x 25, steps it with key presses and reads
// the pane back: frames, titles and text where they belong, and what a closed window uncovers.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace zumgrade::test {
namespace {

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

std::u32string decodeUtf8(const std::string& s)
{
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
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

// One private tmux server with one pane running a command; killed when the object goes.
class TmuxPane {
public:
    explicit TmuxPane(const std::string& command)
        : tmux_("tmux -u -L zumgrade-demo-" + std::to_string(::getpid()) + " -f /dev/null ")
    {
        run(tmux_ + "new-session -d -x 80 -y 25 '" + command + "' 2>&1");
    }
    ~TmuxPane() { run(tmux_ + "kill-server 2>&1"); }
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    void sendKey(const std::string& key) { run(tmux_ + "send-keys " + key); }

    // The pane's 25 rows, one character per column.
    std::vector<std::u32string> capture()
    {
        std::vector<std::u32string> rows;
        const std::string text = run(tmux_ + "capture-pane -p 2>/dev/null");
        std::size_t start = 0;
        while (rows.size() < 25) {
            const std::size_t end = text.find('\n', start);
            rows.push_back(decodeUtf8(text.substr(start, end == std::string::npos ? end : end - start)));
            rows.back().resize(80, U' ');  // tmux drops trailing blanks
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return rows;
    }

    // Polls the pane until `ready` holds for it, for up to five seconds.
    bool waitFor(const std::function<bool(const std::vector<std::u32string>&)>& ready)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (true) {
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

    // The text at (row, column) of the last capture.
    std::u32string at(int row, int column, std::size_t length) const
    {
        return screen_[static_cast<std::size_t>(row)].substr(static_cast<std::size_t>(column), length);
    }

    std::string dump() const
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

private:
    std::string tmux_;
    std::vector<std::u32string> screen_;
};

// True once the bar on the last row offers `what` as the next key's step.
auto barOffers(const std::u32string& what)
{
    return [what](const std::vector<std::u32string>& rows) {
        return rows[24].find(U"Any key: " + what) != std::u32string::npos;
    };
}

TEST(WindowDemo, ShowsStacksAndClosesWindowsInATerminal)
{
    if (run("command -v tmux").empty()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    TmuxPane pane(std::string(WINDOW_DEMO_EXE) + "; echo \"demo ended with $?\"; sleep 60");

    ASSERT_TRUE(pane.waitFor(barOffers(U"bring Notes to the front"))) << pane.dump();
    // Notes: single lines, rows 2 to 11, columns 3 to 42, title centred in the top row.
    EXPECT_EQ(pane.at(2, 3, 1), U"┌");
    EXPECT_EQ(pane.at(2, 42, 1), U"┐");
    EXPECT_EQ(pane.at(11, 3, 1), U"└");
    EXPECT_EQ(pane.at(2, 18, 9), U"─ Notes ─");
    EXPECT_EQ(pane.at(3, 5, 23), U"Windows lie on a stack.");
    EXPECT_EQ(pane.at(11, 4, 16), U"─ single lines ─");
    // Log: double lines over Notes, rows 6 to 17, columns 30 to 73; 14 lines scrolled into 10 rows.
    EXPECT_EQ(pane.at(6, 30, 1), U"╔");
    EXPECT_EQ(pane.at(17, 73, 1), U"╝");
    EXPECT_EQ(pane.at(6, 48, 7), U"═ Log ═");
    EXPECT_EQ(pane.at(7, 31, 13), U"Line  6 of 14");
    EXPECT_EQ(pane.at(15, 31, 13), U"Line 14 of 14");
    EXPECT_EQ(pane.at(8, 5, 26), U"Closing one repaints what║");  // Notes' text runs under Log
    // Status: centred, rows 10 to 14, columns 25 to 54, double horizontal and single vertical.
    EXPECT_EQ(pane.at(10, 25, 1), U"╒");
    EXPECT_EQ(pane.at(14, 54, 1), U"╛");
    EXPECT_EQ(pane.at(10, 35, 10), U"═ Status ═");
    EXPECT_EQ(pane.at(11, 31, 18), U"Three windows open");
    EXPECT_EQ(pane.at(13, 28, 14), U"On top: Status");

    pane.sendKey("x");
    ASSERT_TRUE(pane.waitFor(barOffers(U"close Notes"))) << pane.dump();
    EXPECT_EQ(pane.at(8, 5, 38), U"Closing one repaints what lay below. │");
    EXPECT_EQ(pane.at(10, 25, 1), U" ");  // Notes now lies over Status
    EXPECT_EQ(pane.at(11, 3, 1), U"└");

    pane.sendKey("x");
    ASSERT_TRUE(pane.waitFor(barOffers(U"close Status"))) << pane.dump();
    EXPECT_EQ(pane.at(3, 3, 40), std::u32string(40, U' '));  // nothing lay under Notes here
    EXPECT_EQ(pane.at(8, 29, 2), U" ║");
    EXPECT_EQ(pane.at(10, 25, 1), U"╒");  // Status repainted from its own cells
    EXPECT_EQ(pane.at(11, 31, 18), U"Three windows open");

    pane.sendKey("x");
    ASSERT_TRUE(pane.waitFor(barOffers(U"close Log"))) << pane.dump();
    EXPECT_EQ(pane.at(12, 25, 5), U"     ");
    EXPECT_EQ(pane.at(11, 30, 14), U"║Line 10 of 14");  // Log's text that lay under Status

    pane.sendKey("x");
    ASSERT_TRUE(pane.waitFor(barOffers(U"quit"))) << pane.dump();
    for (int row = 0; row < 24; ++row) {
        EXPECT_EQ(pane.at(row, 0, 80), std::u32string(80, U' ')) << "row " << row;
    }

    pane.sendKey("x");
    EXPECT_TRUE(pane.waitFor([](const auto& rows) { return rows[0].find(U"demo ended with 0") == 0; }))
        << pane.dump();
}

}  // namespace
}  // namespace zumgrade::test
