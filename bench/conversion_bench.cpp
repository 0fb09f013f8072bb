// The whole conversion against the least work it must do, measured side by side.
//
// For each size the sample-data maker writes a 1.10 data set, and one run of the program on a copy
// of it gives the reference new files. Then, for each pair, three runs follow one another, each on
// a fresh directory holding a synced copy of the old files:
//   conversion   the built zumgrade, run as a user runs it;
//   lower bound  zumgrade_write_bound: the program's renames and file writes with the reference
//                new files' bytes already mapped, reading and converting nothing; each file in
//                one write, so that its fsync does all the waiting, or with --bound-writeback in
//                blocks of 1 MB with the disk's writeback started early, as the program does;
//   cp + sync    cp of the three old files into a subdirectory, then sync of the copies and of
//                the subdirectory.
// With --check-and-restore, `zumgrade --check` also runs on the conversion's fresh directory just
// before the conversion, and `zumgrade --restore` on the converted directory right after it; the
// restore must give back the old files.
// With --downgrade, each pair also times `zumgrade --downgrade` on a fresh copy of a converted
// directory (the new files and the kept 1.10 files) against the lower bound with the 1.10 files
// of a reference downgrade (the downgrade's renames to ZUMEK.C22 and the like, then its three
// writes), in a second table with its peak memory beside the conversion's.
// Every run is a child process timed from its start to its end; the lower bound's own mapping and
// unmapping of the reference files is left out. The files of every conversion and lower bound are
// compared with the reference ones. The table (Markdown) goes to standard output, progress to
// standard error.
//
// This process stays small, since the children start out in its memory (see child_process.h).
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;
using zumgrade::bench::ChildRun;
using zumgrade::bench::runChild;

const char* const oldNames[] = {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"};
const char* const movedNames[] = {"ZUMEK.C11", "ZUMEK.A11", "ZUMEK.N11"};
// The new files take the names the old files had.
const char* const newNames[] = {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"};
// A converted directory: the new files and the kept 1.10 files, which the downgrade reads.
const char* const convertedNames[] = {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD", "ZUMEK.C11", "ZUMEK.A11", "ZUMEK.N11"};
// Where the downgrade keeps the current files.
const char* const downgradeKeptNames[] = {"ZUMEK.C22", "ZUMEK.A22", "ZUMEK.N22"};
constexpr int linksPerArea = 20;

// Unless told how many, each size takes at least 5 pairs, and small sizes take more, cheaply,
// until the conversions have taken 2 s in all: their runs are mostly fsync waits, which vary most.
constexpr int fewestPairs = 5;
constexpr int mostPairs = 41;
constexpr double steadySeconds = 2.0;

struct DataSize {
    std::size_t nodes;
    std::size_t areas;
};

struct Options {
    std::vector<DataSize> sizes;
    int pairs = 0;  // 0: as many as the size needs
    bool boundWriteback = false;
    bool checkAndRestore = false;
    bool downgrade = false;
    std::string program = ZUMGRADE_EXE;
    std::string scratch = ZUMGRADE_BENCH_SCRATCH;
};

void usage()
{
    std::fprintf(stderr,
                 "usage: zumgrade_bench_conversion [--pairs N] [--large] [--size NODES:AREAS]... [--dir DIR] [--program PATH]\n"
                 "                                 [--bound-writeback] [--check-and-restore] [--downgrade]\n"
                 "  --pairs N            runs of each kind per size (default 5, more at small sizes)\n"
                 "  --large              add 10^7 nodes / 10^6 areas (minutes, about 14 GB of disk)\n"
                 "  --size NODES:AREAS   measure this size instead of the default ones (repeatable)\n"
                 "  --dir DIR            scratch directory, on the disk to measure (default %s)\n"
                 "  --program PATH       the zumgrade to measure (default %s)\n"
                 "  --bound-writeback    the lower bound starts the disk's writeback early, as the program does\n"
                 "  --check-and-restore  also time zumgrade --check before each conversion and --restore after it\n"
                 "  --downgrade          also time zumgrade --downgrade of a converted directory against its lower bound\n",
                 ZUMGRADE_BENCH_SCRATCH, ZUMGRADE_EXE);
}

bool parseSize(const char* text, DataSize& size)
{
    char* end = nullptr;
    size.nodes = std::strtoull(text, &end, 10);
    if (end == text || *end != ':') {
        return false;
    }
    const char* areas = end + 1;
    size.areas = std::strtoull(areas, &end, 10);
    return end != areas && *end == '\0';
}

bool parseOptions(int argc, char** argv, Options& options)
{
    bool large = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--large") {
            large = true;
        } else if (option == "--bound-writeback") {
            options.boundWriteback = true;
        } else if (option == "--check-and-restore") {
            options.checkAndRestore = true;
        } else if (option == "--downgrade") {
            options.downgrade = true;
        } else if (option == "--pairs" && hasValue) {
            options.pairs = std::atoi(argv[++i]);
            if (options.pairs < 1) {
                return false;
            }
        } else if (option == "--size" && hasValue) {
            DataSize size{};
            if (!parseSize(argv[++i], size)) {
                return false;
            }
            options.sizes.push_back(size);
        } else if (option == "--dir" && hasValue) {
            options.scratch = fs::absolute(argv[++i]).string();
        } else if (option == "--program" && hasValue) {
            options.program = fs::absolute(argv[++i]).string();
        } else {
            return false;
        }
    }
    if (options.sizes.empty()) {
        for (std::size_t nodes = 1000; nodes <= 1'000'000; nodes *= 10) {
            options.sizes.push_back({nodes, nodes / 10});
        }
    }
    if (large) {
        options.sizes.push_back({10'000'000, 1'000'000});
    }
    return true;
}

// --- Directories -------------------------------------------------------------------------------

void syncFileSystemOf(const fs::path& dir)
{
    FILE* handle = std::fopen(dir.c_str(), "r");
    if (handle == nullptr || syncfs(fileno(handle)) != 0) {
        throw std::runtime_error("cannot sync the file system of " + dir.string());
    }
    std::fclose(handle);
}

// A fresh directory holding the files `names` (by default the old files) of `master`, all of it
// on disk.
void makeFreshDirectory(const fs::path& master, const fs::path& dir, std::span<const char* const> names = oldNames)
{
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* name : names) {
        fs::copy_file(master / name, dir / name);
    }
    syncFileSystemOf(dir);
}

void removeAndSync(const fs::path& dir)
{
    fs::remove_all(dir);
    syncFileSystemOf(dir.parent_path());
}

std::uintmax_t totalSize(const fs::path& dir, const char* const (&names)[3])
{
    std::uintmax_t total = 0;
    for (const char* name : names) {
        total += fs::file_size(dir / name);
    }
    return total;
}

bool sameContent(const fs::path& a, const fs::path& b)
{
    if (fs::file_size(a) != fs::file_size(b)) {
        return false;
    }
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    static char blockA[1 << 16];
    static char blockB[1 << 16];
    while (first && second) {
        first.read(blockA, sizeof blockA);
        second.read(blockB, sizeof blockB);
        if (first.gcount() != second.gcount() || std::memcmp(blockA, blockB, static_cast<std::size_t>(first.gcount())) != 0) {
            return false;
        }
    }
    return first.eof() && second.eof();
}

// --- The three kinds of run ----------------------------------------------------------------------

void expect(bool condition, const std::string& what)
{
    if (!condition) {
        throw std::runtime_error(what);
    }
}

ChildRun runConversion(const Options& options, const fs::path& dir, const fs::path& reference)
{
    ChildRun run = runChild({options.program}, dir);
    expect(run.status == 0, "the conversion failed with status " + std::to_string(run.status) + " in " + dir.string());
    for (int i = 0; i < 3; ++i) {
        expect(fs::exists(dir / movedNames[i]), std::string("the conversion left no ") + movedNames[i]);
        expect(sameContent(dir / newNames[i], reference / newNames[i]),
               std::string("the conversion's ") + newNames[i] + " differs from the reference run's");
    }
    return run;
}

// `zumgrade --check` in a directory that holds the old files: it must predict a conversion and
// change nothing.
ChildRun runCheck(const Options& options, const fs::path& dir)
{
    ChildRun run = runChild({options.program, "--check"}, dir);
    expect(run.status == 0, "the check predicted status " + std::to_string(run.status) + " in " + dir.string());
    for (int i = 0; i < 3; ++i) {
        expect(!fs::exists(dir / movedNames[i]), std::string("the check made ") + movedNames[i]);
    }
    return run;
}

// `zumgrade --restore` in a converted directory: the old files of `master` must stand under
// their names again, and the kept names be free.
ChildRun runRestore(const Options& options, const fs::path& dir, const fs::path& master)
{
    ChildRun run = runChild({options.program, "--restore"}, dir);
    expect(run.status == 0, "the restore failed with status " + std::to_string(run.status) + " in " + dir.string());
    for (int i = 0; i < 3; ++i) {
        expect(!fs::exists(dir / movedNames[i]) && sameContent(dir / oldNames[i], master / oldNames[i]),
               std::string("the restore did not put back ") + oldNames[i]);
    }
    return run;
}

// The lower bound writes the files of `reference` under their names, once the files it stands
// for are moved aside: as the conversion moves the old files, or with `downgrade` as the
// downgrade moves the current ones.
double runLowerBound(const fs::path& dir, const fs::path& reference, bool startWriteback, bool downgrade = false)
{
    std::vector<std::string> argv{ZUMGRADE_WRITE_BOUND_EXE};
    if (startWriteback) {
        argv.push_back("--start-writeback");
    }
    if (downgrade) {
        argv.push_back("--downgrade");
    }
    for (const char* name : newNames) {
        argv.push_back((reference / name).string());
    }
    const ChildRun run = runChild(argv, dir, true);
    expect(run.status == 0, "the lower bound failed with status " + std::to_string(run.status));
    long long mapNs = 0;
    long long releaseNs = 0;
    expect(std::sscanf(run.report.c_str(), "%lld %lld", &mapNs, &releaseNs) == 2, "the lower bound gave no report");
    for (int i = 0; i < 3; ++i) {
        expect(fs::exists(dir / (downgrade ? downgradeKeptNames : movedNames)[i]) &&
                   sameContent(dir / newNames[i], reference / newNames[i]),
               "the lower bound did not write what the program writes");
    }
    return run.seconds - static_cast<double>(mapNs + releaseNs) * 1e-9;
}

// `zumgrade --downgrade` in a converted directory: the current files must stand under their kept
// names, and the 1.10 files be those of the reference downgrade.
ChildRun runDowngrade(const Options& options, const fs::path& dir, const fs::path& downgraded)
{
    ChildRun run = runChild({options.program, "--downgrade"}, dir);
    expect(run.status == 0, "the downgrade failed with status " + std::to_string(run.status) + " in " + dir.string());
    for (int i = 0; i < 3; ++i) {
        expect(fs::exists(dir / downgradeKeptNames[i]), std::string("the downgrade left no ") + downgradeKeptNames[i]);
        expect(sameContent(dir / newNames[i], downgraded / newNames[i]),
               std::string("the downgrade's ") + newNames[i] + " differs from the reference downgrade's");
    }
    return run;
}

double runCopyAndSync(const fs::path& dir)
{
    const ChildRun copy = runChild({"cp", oldNames[0], oldNames[1], oldNames[2], "copy/"}, dir);
    const ChildRun sync = runChild({"sync", std::string("copy/") + oldNames[0], std::string("copy/") + oldNames[1],
                                    std::string("copy/") + oldNames[2], "copy/"},
                                   dir);
    expect(copy.status == 0 && sync.status == 0, "cp or sync failed in " + dir.string());
    return copy.seconds + sync.seconds;
}

// --- Figures -------------------------------------------------------------------------------------

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double loadAverage()
{
    double load = 0;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) {
            load = 0;
        }
        std::fclose(file);
    }
    return load;
}

std::string milliseconds(double seconds)
{
    char text[32];
    const double ms = seconds * 1000;
    std::snprintf(text, sizeof text, ms < 100 ? "%.1f" : "%.0f", ms);
    return text;
}

std::string fixed(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string grouped(std::size_t n)
{
    const std::string digits = std::to_string(n);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

// --- One size ------------------------------------------------------------------------------------

// The scratch directory of one size, under the benchmark's.
std::string scratchName(const DataSize& size)
{
    std::string name = "n";  // built by appending: g++ 12 warns falsely on "literal" + std::string
    name += std::to_string(size.nodes);
    name += "-a";
    name += std::to_string(size.areas);
    return name;
}

// A directory removed with all it holds when this goes out of scope.
struct ScratchDirectory {
    fs::path path;
    ~ScratchDirectory()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

void checkFreeDisk(const fs::path& dir, const DataSize& size)
{
    // The data set, the reference files and one run directory take about 1.4 GB per million nodes
    // with a tenth as many areas.
    const double needed = 700.0 * static_cast<double>(size.nodes) + 7000.0 * static_cast<double>(size.areas);
    struct statvfs disk {};
    if (statvfs(dir.c_str(), &disk) == 0) {
        const double freeBytes = static_cast<double>(disk.f_bavail) * static_cast<double>(disk.f_frsize);
        expect(freeBytes > needed * 1.2, "not enough free disk in " + dir.string() + " for " + grouped(size.nodes) + " nodes");
    }
}

// With --downgrade, beside the reference files: the converted directory each downgrade starts
// from, and the directory after one downgrade of it.
fs::path convertedDirectory(const fs::path& reference)
{
    return reference.parent_path() / "converted";
}

fs::path downgradedDirectory(const fs::path& reference)
{
    return reference.parent_path() / "downgraded";
}

// Writes the old data set into `master` and the new files of one conversion of it into
// `reference` (with --downgrade, also the directories above).
void makeDataSet(const Options& options, const DataSize& size, const fs::path& master, const fs::path& reference)
{
    std::fprintf(stderr, "%s nodes, %s areas: making the data set\n", grouped(size.nodes).c_str(), grouped(size.areas).c_str());
    fs::create_directories(master);
    const ChildRun made = runChild({ZUMGRADE_SAMPLE_DATA_EXE, "--seed", "1", "--areas", std::to_string(size.areas), "--nodes",
                                    std::to_string(size.nodes), "--links", std::to_string(linksPerArea), master.string()},
                                   master);
    expect(made.status == 0, "the sample-data maker failed");
    makeFreshDirectory(master, reference);
    expect(runChild({options.program}, reference).status == 0, "the reference conversion failed");
    if (options.downgrade) {
        // The converted directory each downgrade starts from, and the 1.10 files of one downgrade.
        const fs::path converted = convertedDirectory(reference);
        const fs::path downgraded = downgradedDirectory(reference);
        makeFreshDirectory(reference, converted, convertedNames);
        makeFreshDirectory(reference, downgraded, convertedNames);
        expect(runChild({options.program, "--downgrade"}, downgraded).status == 0, "the reference downgrade failed");
    }
    for (int i = 0; i < 3; ++i) {
        expect(fs::exists(reference / newNames[i]), std::string("the reference conversion wrote no ") + newNames[i]);
        fs::remove(reference / movedNames[i]);
    }
}

struct Timings {
    std::vector<double> conversion, bound, copy;  // seconds, one of each per pair
    std::vector<double> check, restore;           // with --check-and-restore
    std::vector<double> downgrade, downgradeBound;  // with --downgrade
    long peakKiB = 0;                             // the conversion's
    long checkPeakKiB = 0, restorePeakKiB = 0, downgradePeakKiB = 0;
    std::uintmax_t downgradeWrites = 0;           // bytes of the 1.10 files the downgrade writes
    double lowestLoad = 1e9, highestLoad = 0;
};

double sum(const std::vector<double>& values)
{
    double total = 0;
    for (double value : values) {
        total += value;
    }
    return total;
}

void runPairs(const Options& options, const fs::path& master, const fs::path& reference, const fs::path& dir, Timings& timings)
{
    const auto morePairs = [&](int done) {
        if (options.pairs > 0) {
            return done < options.pairs;
        }
        return done < fewestPairs || (done < mostPairs && sum(timings.conversion) < steadySeconds);
    };
    for (int pair = 0; morePairs(pair); ++pair) {
        const double load = loadAverage();
        timings.lowestLoad = std::min(timings.lowestLoad, load);
        timings.highestLoad = std::max(timings.highestLoad, load);

        makeFreshDirectory(master, dir);
        if (options.checkAndRestore) {
            const ChildRun checked = runCheck(options, dir);
            timings.check.push_back(checked.seconds);
            timings.checkPeakKiB = std::max(timings.checkPeakKiB, checked.peakResidentKiB);
        }
        const ChildRun converted = runConversion(options, dir, reference);
        timings.conversion.push_back(converted.seconds);
        timings.peakKiB = std::max(timings.peakKiB, converted.peakResidentKiB);
        if (options.checkAndRestore) {
            const ChildRun restored = runRestore(options, dir, master);
            timings.restore.push_back(restored.seconds);
            timings.restorePeakKiB = std::max(timings.restorePeakKiB, restored.peakResidentKiB);
        }
        removeAndSync(dir);

        makeFreshDirectory(master, dir);
        timings.bound.push_back(runLowerBound(dir, reference, options.boundWriteback));
        removeAndSync(dir);

        if (options.downgrade) {
            const fs::path converted = convertedDirectory(reference);
            const fs::path downgraded = downgradedDirectory(reference);
            makeFreshDirectory(converted, dir, convertedNames);
            const ChildRun run = runDowngrade(options, dir, downgraded);
            timings.downgrade.push_back(run.seconds);
            timings.downgradePeakKiB = std::max(timings.downgradePeakKiB, run.peakResidentKiB);
            removeAndSync(dir);

            makeFreshDirectory(converted, dir, convertedNames);
            timings.downgradeBound.push_back(runLowerBound(dir, downgraded, options.boundWriteback, true));
            removeAndSync(dir);
            std::fprintf(stderr, "          downgrade %s ms (%ld MiB), its lower bound %s ms\n",
                         milliseconds(timings.downgrade.back()).c_str(), run.peakResidentKiB / 1024,
                         milliseconds(timings.downgradeBound.back()).c_str());
        }

        makeFreshDirectory(master, dir);
        fs::create_directory(dir / "copy");
        syncFileSystemOf(dir);
        timings.copy.push_back(runCopyAndSync(dir));
        removeAndSync(dir);

        std::fprintf(stderr, "  pair %d: conversion %s ms (%ld MiB), lower bound %s ms, cp+sync %s ms, load %.1f\n", pair + 1,
                     milliseconds(timings.conversion.back()).c_str(), converted.peakResidentKiB / 1024,
                     milliseconds(timings.bound.back()).c_str(), milliseconds(timings.copy.back()).c_str(), load);
        if (options.checkAndRestore) {
            std::fprintf(stderr, "          check %s ms, restore %s ms\n", milliseconds(timings.check.back()).c_str(),
                         milliseconds(timings.restore.back()).c_str());
        }
    }
}

void printRow(const DataSize& size, std::uintmax_t oldBytes, std::uintmax_t newBytes, const Timings& timings)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < timings.conversion.size(); ++i) {
        ratios.push_back(timings.conversion[i] / timings.bound[i]);
    }
    const auto [lowestRatio, highestRatio] = std::minmax_element(ratios.begin(), ratios.end());
    const double conversion = median(timings.conversion);
    const double bound = median(timings.bound);
    const double copy = median(timings.copy);
    const double peakMB = static_cast<double>(timings.peakKiB) * 1024 / 1e6;
    std::printf("| %s | %s | %s | %s | %zu | %s | %s | %s | %s (%s–%s) | %s | %s | %s | %s–%s |\n", grouped(size.nodes).c_str(),
                grouped(size.areas).c_str(), fixed(static_cast<double>(oldBytes) / 1e6, 1).c_str(),
                fixed(static_cast<double>(newBytes) / 1e6, 1).c_str(), ratios.size(), milliseconds(conversion).c_str(),
                milliseconds(bound).c_str(), milliseconds(copy).c_str(), fixed(conversion / bound, 2).c_str(),
                fixed(*lowestRatio, 2).c_str(), fixed(*highestRatio, 2).c_str(), fixed(conversion / copy, 2).c_str(),
                fixed(peakMB, peakMB < 10 ? 1 : 0).c_str(), fixed(peakMB * 1e6 / static_cast<double>(newBytes), 2).c_str(),
                fixed(timings.lowestLoad, 1).c_str(), fixed(timings.highestLoad, 1).c_str());
    std::fflush(stdout);
}

std::string megabytes(long kib)
{
    const double mb = static_cast<double>(kib) * 1024 / 1e6;
    return fixed(mb, mb < 10 ? 1 : 0);
}

// The second table, with --check-and-restore: the check and the restore beside the conversion.
void printActionsRow(const DataSize& size, const Timings& timings)
{
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", grouped(size.nodes).c_str(), grouped(size.areas).c_str(),
                milliseconds(median(timings.conversion)).c_str(), milliseconds(median(timings.check)).c_str(),
                milliseconds(median(timings.restore)).c_str(), megabytes(timings.peakKiB).c_str(),
                megabytes(timings.checkPeakKiB).c_str(), megabytes(timings.restorePeakKiB).c_str());
}

// The downgrade's table, with --downgrade: the downgrade of a converted directory against its
// lower bound, and its peak memory beside the conversion's.
void printDowngradeRow(const DataSize& size, std::uintmax_t writtenBytes, const Timings& timings)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < timings.downgrade.size(); ++i) {
        ratios.push_back(timings.downgrade[i] / timings.downgradeBound[i]);
    }
    const auto [lowestRatio, highestRatio] = std::minmax_element(ratios.begin(), ratios.end());
    const double downgrade = median(timings.downgrade);
    const double bound = median(timings.downgradeBound);
    std::printf("| %s | %s | %s | %zu | %s | %s | %s (%s–%s) | %s | %s |\n", grouped(size.nodes).c_str(), grouped(size.areas).c_str(),
                fixed(static_cast<double>(writtenBytes) / 1e6, 1).c_str(), ratios.size(), milliseconds(downgrade).c_str(),
                milliseconds(bound).c_str(), fixed(downgrade / bound, 2).c_str(), fixed(*lowestRatio, 2).c_str(),
                fixed(*highestRatio, 2).c_str(), megabytes(timings.downgradePeakKiB).c_str(), megabytes(timings.peakKiB).c_str());
}

Timings measure(const Options& options, const DataSize& size)
{
    const ScratchDirectory root{fs::path(options.scratch) / scratchName(size)};
    const fs::path master = root.path / "old";
    const fs::path reference = root.path / "reference";
    fs::remove_all(root.path);
    checkFreeDisk(options.scratch, size);
    makeDataSet(options, size, master, reference);
    Timings timings;
    runPairs(options, master, reference, root.path / "run", timings);
    printRow(size, totalSize(master, oldNames), totalSize(reference, newNames), timings);
    if (options.downgrade) {
        timings.downgradeWrites = totalSize(downgradedDirectory(reference), newNames);
    }
    return timings;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        usage();
        return 2;
    }
    try {
        fs::create_directories(options.scratch);
        struct statfs kind {};
        if (statfs(options.scratch.c_str(), &kind) == 0 && kind.f_type == 0x01021994) {  // tmpfs
            std::fprintf(stderr, "warning: %s is in memory (tmpfs); syncing costs nothing there\n", options.scratch.c_str());
        }

        char started[32];
        const std::time_t now = std::time(nullptr);
        std::strftime(started, sizeof started, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
        std::printf("Whole runs, medians over the pairs, %s, %ld processors; times in ms, sizes in MB (10^6 bytes)%s.\n\n",
                    started, sysconf(_SC_NPROCESSORS_ONLN),
                    options.boundWriteback ? "; the lower bound starts the disk's writeback early" : "");
        std::printf("| Nodes | Areas | Old files | New files | Pairs | Conversion | Lower bound | cp + sync | Conversion / lower "
                    "bound (lowest–highest pair) | Conversion / cp + sync | Peak RSS | RSS / new files | Load average |\n");
        std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
        std::fflush(stdout);
        std::vector<Timings> measured;
        for (const DataSize& size : options.sizes) {
            measured.push_back(measure(options, size));
        }
        if (options.checkAndRestore) {
            std::printf("\nThe check and the restore, medians over the same pairs (times in ms, peak RSS in MB):\n\n");
            std::printf("| Nodes | Areas | Conversion | --check | --restore | Conversion RSS | --check RSS | --restore RSS |\n");
            std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
            for (std::size_t i = 0; i < measured.size(); ++i) {
                printActionsRow(options.sizes[i], measured[i]);
            }
        }
        if (options.downgrade) {
            std::printf("\nThe downgrade of the converted directory, medians over the same pairs (times in ms, sizes and "
                        "peak RSS in MB):\n\n");
            std::printf("| Nodes | Areas | 1.10 files | Pairs | Downgrade | Lower bound | Downgrade / lower bound "
                        "(lowest–highest pair) | Downgrade RSS | Conversion RSS |\n");
            std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
            for (std::size_t i = 0; i < measured.size(); ++i) {
                printDowngradeRow(options.sizes[i], measured[i].downgradeWrites, measured[i]);
            }
        }
        std::printf("\nPeak RSS: the conversion's largest over its runs. A child's figure includes what this driver "
                    "held when it started the child (at most %.1f MB).\n",
                    static_cast<double>(zumgrade::bench::ownPeakResidentKiB()) * 1024 / 1e6);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zumgrade_bench_conversion: %s\n", e.what());
        return 1;
    }
    return 0;
}
