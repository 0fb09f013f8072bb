#include "driver/command_line.h"

#include <getopt.h>

#include <string>
#include <utility>

namespace zumgrade {
namespace {

constexpr int optionRestore = 256;  // long options without a short form
constexpr int optionJson = 257;

constexpr option longOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"directory", required_argument, nullptr, 'C'},
    {"check", no_argument, nullptr, 'n'},
    {"restore", no_argument, nullptr, optionRestore},
    {"json", no_argument, nullptr, optionJson},
    {nullptr, 0, nullptr, 0},
};

// ':' first: a missing argument is told apart from an unknown option; '+' is left out, so that
// options may follow other arguments, as GNU programs allow.
constexpr char shortOptions[] = ":hVC:n";

ParsedCommandLine failed(std::string error)
{
    ParsedCommandLine parsed;
    parsed.error = std::move(error);
    return parsed;
}

// The option as the user wrote it: a long one from its argument (without any "=value"), a short
// one from getopt's optopt, which also picks it out of a cluster such as -nx.
std::string optionText(int option, const std::string& argument)
{
    if (argument.starts_with("--")) {
        return argument.substr(0, argument.find('='));
    }
    return std::string("-") + static_cast<char>(option);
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
        const char* current = argv[optind - 1];
        switch (option) {
        case 'h': help = true; break;
        case 'V': version = true; break;
        case 'C': line.directory = optarg; break;
        case 'n': check = true; break;
        case optionRestore: restore = true; break;
        case optionJson: line.json = true; break;
        case ':': return failed("option '" + optionText(optopt, current) + "' requires an argument");
        default: return failed("unrecognized option '" + optionText(optopt, current) + "'");
        }
    }
    // Help and version answer at once, whatever else is given; the other actions exclude each other.
    if (help || version) {
        line.action = help ? Action::help : Action::version;
    } else if (check && restore) {
        return failed("--check and --restore cannot be used together");
    } else if (line.json && !check) {
        return failed("--json goes with --check");
    } else {
        line.action = check ? Action::check : restore ? Action::restore : Action::run;
    }
    parsed.ok = true;
    return parsed;
}

const char* usageText()
{
    return "Usage: zumgrade [-C DIR]\n"
           "       zumgrade [-C DIR] --check [--json]\n"
           "       zumgrade [-C DIR] --restore\n"
           "Upgrades the ZUMEK data files ZUMEK.CFG, ZUMEK.ARE and ZUMEK.NOD in the current\n"
           "directory from the 1.10 layout to 1.22P, keeping the old files as ZUMEK.C11,\n"
           "ZUMEK.A11 and ZUMEK.N11.\n"
           "\n"
           "  -C, --directory=DIR  work in DIR instead of the current directory\n"
           "  -n, --check          report what a run would do, and change nothing; the exit\n"
           "                       status is the one the run would end with\n"
           "      --json           with --check: the report as JSON\n"
           "      --restore        put the 1.10 files back under their names after a run,\n"
           "                       removing new files only where they are exactly the\n"
           "                       conversion of the kept files\n"
           "  -h, --help           show this help and exit\n"
           "  -V, --version        show the version and exit\n"
           "\n"
           "Exit status: 0 converted; 1 nothing was changed (a file is missing or its kept\n"
           "name is taken, another run holds the directory; for --restore: a new file was\n"
           "changed after the run); 2 the old configuration could not be loaded; 3 a new\n"
           "file could not be written; 4 an old file could not be read; 64 a usage error.\n"
           "The reason for a stop and what to do next go to standard error.\n";
}

}  // namespace zumgrade
