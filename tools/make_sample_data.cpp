// Writes a 1.10 data set (ZUMEK.CFG, ZUMEK.ARE, ZUMEK.NOD) into a directory, for trying the
// program out, for tests and for benchmarks. The same options always give the same files. It
// never replaces a data file unless told to with --force.
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/case_blind_names.h"
#include "program/option_errors.h"
#include "program/program_face.h"
#include "program/standard_output.h"
#include "sample_data/old_data_set.h"

namespace {

using namespace zumgrade;

constexpr char program[] = "zumgrade-sample-data";
constexpr int statusNotWritten = 1;

constexpr char usageText[] =
    "Usage: zumgrade-sample-data [OPTION]... DIRECTORY\n"
    "Write a sample data set, ZUMEK.CFG, ZUMEK.ARE and ZUMEK.NOD in the 1.10 layout,\n"
    "into DIRECTORY (created if needed), for trying zumgrade out and for tests. The\n"
    "same options always give the same files. A directory that already holds a data\n"
    "file (ZUMEK.CFG, .ARE, .NOD, .C11, .A11 or .N11, in any case) is refused.\n"
    "\n"
    "      --seed=N    the seed of the data set (default 1)\n"
    "      --areas=N   the number of areas (default 40)\n"
    "      --nodes=N   the number of nodes (default 40)\n"
    "      --links=N   about how many nodes are linked to each area (default 6)\n"
    "  -f, --force     remove the data files that DIRECTORY holds, then write the set\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "Exit status: 0 written; 1 DIRECTORY holds data files, or a file or DIRECTORY\n"
    "could not be written (or standard output, for --help and --version); 64 a usage\n"
    "error.\n";

// The six names of the data files, old and new.
constexpr std::array<std::string_view, 6> dataFileNames = {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD",
                                                           "ZUMEK.C11", "ZUMEK.A11", "ZUMEK.N11"};

constexpr int optionSeed = 256;  // long options without a short form
constexpr int optionAreas = 257;
constexpr int optionNodes = 258;
constexpr int optionLinks = 259;

constexpr option longOptions[] = {
    {"seed", required_argument, nullptr, optionSeed},   {"areas", required_argument, nullptr, optionAreas},
    {"nodes", required_argument, nullptr, optionNodes}, {"links", required_argument, nullptr, optionLinks},
    {"force", no_argument, nullptr, 'f'},               {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},             {nullptr, 0, nullptr, 0},
};

// The long name of the option whose value is `val`.
std::string optionName(int val)
{
    for (const option* o = longOptions; o->name != nullptr; ++o) {
        if (o->val == val) {
            return std::string("--") + o->name;
        }
    }
    return {};
}

bool parseCount(const char* text, std::size_t& out)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || *text == '-' || errno != 0 || value > 100'000'000ULL) {
        return false;
    }
    out = static_cast<std::size_t>(value);
    return true;
}

// The entries of `directory` named like a data file, whatever their case; none when there is no
// such directory (making it then says why). Throws std::system_error when it cannot be read: a
// listing that failed is never taken for an empty one.
std::vector<std::filesystem::path> dataFilesIn(const std::string& directory)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
        return found;
    }
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        for (const std::string_view dataName : dataFileNames) {
            if (equalIgnoringCase(name, dataName)) {
                found.push_back(entries->path());
            }
        }
    }
    if (error) {
        throw std::system_error(error, "cannot read " + directory);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Removes the data files that `directory` holds (--force). Only files go: unlink never removes
// a directory.
void removeDataFiles(const std::vector<std::filesystem::path>& files)
{
    for (const auto& file : files) {
        if (::unlink(file.c_str()) != 0) {
            throw std::system_error(errno, std::generic_category(), "cannot remove " + file.string());
        }
    }
}

// Writes the data set; the status.
int makeDataSet(const sample::SampleSize& size, const std::string& directory, bool force)
{
    try {
        const auto existing = dataFilesIn(directory);
        if (!existing.empty() && !force) {
            std::string names;
            for (const auto& file : existing) {
                names += (names.empty() ? "" : ", ") + file.filename().string();
            }
            std::fprintf(stderr, "%s: %s already holds data files (%s); nothing was written\n", program,
                         directory.c_str(), names.c_str());
            std::fprintf(stderr, "%s: give another directory, or --force to replace them\n", program);
            return statusNotWritten;
        }
        removeDataFiles(existing);
        writeOldFiles(sample::makeSampleDataSet(size), directory);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return statusNotWritten;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    watchStandardOutput();
    sample::SampleSize size;
    std::size_t seed = size.seed;
    bool force = false;

    opterr = 0;  // the messages are ours: one line, then the hint
    for (int c; (c = getopt_long(argc, argv, ":fhV", longOptions, nullptr)) != -1;) {
        std::size_t* count = nullptr;
        switch (c) {
        case optionSeed: count = &seed; break;
        case optionAreas: count = &size.areas; break;
        case optionNodes: count = &size.nodes; break;
        case optionLinks: count = &size.linksPerArea; break;
        case 'f': force = true; break;
        case 'h': std::fputs(usageText, stdout); return standardOutputWritten(program) ? 0 : statusNotWritten;
        case 'V': printVersion(program); return standardOutputWritten(program) ? 0 : statusNotWritten;
        default: return reportUsageError(program, optionErrorMessage(c, argv, longOptions));
        }
        if (count != nullptr && !parseCount(optarg, *count)) {
            return reportUsageError(program, std::string("invalid argument '") + optarg + "' for '" +
                                                 optionName(c) + "': give a whole number from 0 to 100000000");
        }
    }
    size.seed = static_cast<unsigned>(seed);
    if (optind == argc) {
        return reportUsageError(program, "missing the DIRECTORY operand");
    }
    if (optind + 1 < argc) {
        return reportUsageError(program, extraOperandMessage(argv[optind + 1]));
    }
    const int status = makeDataSet(size, argv[optind], force);
    return standardOutputWritten(program) ? status : statusNotWritten;
}
