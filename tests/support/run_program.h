// Runs a program of ours as a child process and collects what it did.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zumgrade::test {

struct ProgramRun {
    int exitStatus = -1;  // -1 when the child did not exit normally
    std::string out;      // everything written to standard output
    std::string err;      // everything written to standard error
    int signal = 0;       // the signal that ended the child, when one did
};

struct RunOptions {
    std::string input;                      // fed to standard input, which then ends
    std::optional<long> fileSizeLimit;      // RLIMIT_FSIZE in bytes; SIGXFSZ is then ignored
    std::function<void()> inChild;          // run in the child just before the program starts
};

// Runs `program` with `args` in the current directory and waits for it. Run by root, a program
// that not every user can reach (a build tree in a private directory) is run from a copy that
// every user can, so that a child that gives up root can still start it.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args = {},
                      const RunOptions& options = {});

// For RunOptions::inChild: as root, gives up root for the user and group nobody (65534) and any
// other groups, so that a file's permissions hold for the program; ends the child with status
// 99 when that fails. Does nothing for any other user.
void becomeNobody();

// For RunOptions::inChild: standard output that cannot be written. The broken pipe's SIGPIPE is
// set back to its default, which the test process (ignoring it) would otherwise hand on.
enum class LostOutput {
    full,        // /dev/full: every write fails with ENOSPC
    closed,      // descriptor 1 closed
    brokenPipe,  // a pipe whose reader has gone: EPIPE, or SIGPIPE
};
std::function<void()> standardOutputLost(LostOutput how);

// What the program says of that output's failure: the system's reason.
std::string lostOutputReason(LostOutput how);

// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

}  // namespace zumgrade::test
