#include "driver/command_line.h"

#include <getopt.h>

#include <string>
#include <utility>

#include "program/option_errors.h"

namespace zumgrade {
namespace {

constexpr int optionRestore = 256;  // long options without a short form
constexpr int optionJson = 257;
constexpr int optionDowngrade = 258;
constexpr int optionForce = 259;

constexpr option longOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"directory", required_argument, nullptr, 'C'},
    {"check", no_argument, nullptr, 'n'},
    {"restore", no_argument, nullptr, optionRestore},
    {"json", no_argument, nullptr, optionJson},
    {"downgrade", no_argument, nullptr, optionDowngrade},
    {"force", no_argument, nullptr, optionForce},
    {nullptr, 0, nullptr, 0},
};

// ':' first: a missing argument is told apart from an unknown option; '+' is left out, so that
// getopt_long moves every operand behind the options, where it is refused.
constexpr char shortOptions[] = ":hVC:n";

ParsedCommandLine failed(std::string error)
{
    ParsedCommandLine parsed;
    parsed.error = std::move(error);
    return parsed;
}

// Each -C is taken relative to the one before, as make, tar and git take theirs; an empty one
// changes nothing.
void enterDirectory(std::string& directory, const std::string& next)
{
    if (directory.empty() || next.starts_with('/')) {
        directory = next;
    } else if (!next.empty()) {
        directory += (directory.ends_with('/') ? "" : "/") + next;
    }
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, char* argv[])
{
    ParsedCommandLine parsed;
    CommandLine& line = parsed.commandLine;
    bool help = false;
    bool version = false;
    bool check = false;
    bool restore = false;

    opterr = 0;  // the messages are ours: one line, then the hint
    optind = 0;  // from the start, also when called more than once (0 also resets getopt's state)
    for (int option; (option = getopt_long(argc, argv, shortOptions, longOptions, nullptr)) != -1;) {
        switch (option) {
        case 'h': help = true; break;
        case 'V': version = true; break;
        case 'C': enterDirectory(line.directory, optarg); break;
        case 'n': check = true; break;
        case optionRestore: restore = true; break;
        case optionJson: line.json = true; break;
        case optionDowngrade: line.downgrade = true; break;
        case optionForce: line.force = true; break;
        default: return failed(optionErrorMessage(option, argv, longOptions));
        }
    }
    // Help and version answer at once, whatever else is given; the other actions exclude each
    // other. The program works on the files of its directory and takes no operand ("-" and
    // anything after "--" included).
    if (help || version) {
        line.action = help ? Action::help : Action::version;
    } else if (optind < argc) {
        return failed(extraOperandMessage(argv[optind]));
    } else if (check && restore) {
        return failed("--check and --restore cannot be used together");
    } else if (line.downgrade && restore) {
        return failed("--downgrade and --restore cannot be used together");
    } else if (line.json && !check) {
        return failed("--json goes with --check");
    } else if (line.force && !line.downgrade) {
        return failed("--force goes with --downgrade");
    } else {
        line.action = check ? Action::check : restore ? Action::restore : line.downgrade ? Action::downgrade : Action::run;
    }
    parsed.ok = true;
    return parsed;
}

const char* usageText()
{
    return "Usage: zumgrade [-C DIR]\n"
           "       zumgrade [-C DIR] --check [--json]\n"
           "       zumgrade [-C DIR] --restore\n"
           "       zumgrade [-C DIR] --downgrade [--force] [--check [--json]]\n"
           "Upgrades the ZUMEK data files ZUMEK.CFG, ZUMEK.ARE and ZUMEK.NOD in the current\n"
           "directory from the 1.10 layout to 1.22P, keeping the old files as ZUMEK.C11,\n"
           "ZUMEK.A11 and ZUMEK.N11.\n"
           "\n"
           "  -C, --directory=DIR  work in DIR instead of the current directory; a later -C\n"
           "                       is taken relative to the one before\n"
           "  -n, --check          report what a run would do, and change nothing; the exit\n"
           "                       status is the one the run would end with\n"
           "      --json           with --check: the report as JSON\n"
           "      --restore        put back the files that a run (or a downgrade) replaced,\n"
           "                       removing files only where they are exactly what it made\n"
           "                       of the kept files\n"
           "      --downgrade      turn the 1.22P files back into 1.10 files\n"
           "      --force          with --downgrade: go on although fields would be lost\n"
           "  -h, --help           show this help and exit\n"
           "  -V, --version        show the version and exit\n"
           "\n"
           "Going back: right after a run, while nothing has changed the new files,\n"
           "--restore puts the 1.10 files back. Once the 1.22P processor has changed them,\n"
           "--downgrade writes 1.10 files that hold the changes (it lists what the 1.10\n"
           "layout cannot hold, and stops unless --force is given); a --restore after it\n"
           "puts the 1.22P files back.\n"
           "\n"
           "Exit status: 0 converted; 1 nothing was changed (a file is missing or its kept\n"
           "name is taken, another run holds the directory; for --restore: a new file was\n"
           "changed after the run); 2 the old configuration could not be loaded; 3 a new\n"
           "file could not be written; 4 an old file could not be read; 5 all went well but\n"
           "standard output could not be written; 6 the downgrade would lose a field;\n"
           "64 a usage error.\n"
           "The reason for a stop and what to do next go to standard error.\n";
}

}  // namespace zumgrade
