// Zumgrade: upgrades the configuration, area and node files in the current directory from the
// 1.10 layout to the 1.22P layout. With no options it asks no questions; the options offer help,
// a pre-flight check, a restore, the downgrade back to 1.10, and another directory to work in.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "driver/command_line.h"
#include "driver/downgrade_check.h"
#include "driver/downgrade_run.h"
#include "driver/pre_flight_check.h"
#include "driver/restore.h"
#include "driver/upgrade_run.h"
#include "program/exit_status.h"
#include "program/program_face.h"
#include "program/standard_output.h"
#include "screen/screen_buffer.h"

namespace {

using namespace zumgrade;

// The action the command line asks for, with its status.
ExitStatus runAction(const CommandLine& line)
{
    if (line.action == Action::help) {
        std::fputs(usageText(), stdout);
        return statusSuccess;
    }
    if (line.action == Action::version) {
        printVersion("zumgrade");
        return statusSuccess;
    }
    if (!line.directory.empty() && chdir(line.directory.c_str()) != 0) {
        std::fprintf(stderr, "zumgrade: cannot enter %s: %s; nothing was changed\n", line.directory.c_str(),
                     std::strerror(errno));
        return statusNotStarted;
    }
    // Each progress line reaches a pipe or a log file as it is written, so that the output of a
    // run that was stopped shows how far it got.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    switch (line.action) {
    case Action::check: return line.downgrade ? runDowngradeCheck(line.json, line.force) : runCheck(line.json);
    case Action::restore: return runRestore();
    default: break;
    }
    // Nothing has been shown or changed when the screen cannot be had.
    if (const Outcome screen = initScreen(); !screen) {
        std::fprintf(stderr, "errCode from VioGetBuf = %d\n", screen.errorNumber());
        return statusNotStarted;
    }
    clearScreen();
    return line.action == Action::downgrade ? runDowngrade(line.force) : runUpgrade();
}

}  // namespace

int main(int argc, char* argv[])
{
    watchStandardOutput();
    // A reader of the output that goes away must not stop a conversion half-way: the lines are
    // lost (a failed write, told at the end), the files are finished.
    std::signal(SIGPIPE, SIG_IGN);
    const ParsedCommandLine parsed = parseCommandLine(argc, argv);
    if (!parsed.ok) {
        return reportUsageError("zumgrade", parsed.error);
    }
    const ExitStatus status = runAction(parsed.commandLine);
    // A stop of the action itself keeps its own status; with a run, the files are converted.
    if (!standardOutputWritten("zumgrade")) {
        return status == statusSuccess ? statusOutputLost : status;
    }
    return status;
}
