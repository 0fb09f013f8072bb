// Writes a 1.10 data set (ZUMEK.CFG, ZUMEK.ARE, ZUMEK.NOD) into a directory, for trying the
// program out and for benchmarks. The same options always give the same files. Status 0 when the
// files are written (or on --help), 1 when they cannot be, 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "sample_data/old_data_set.h"

namespace {

void usage(std::FILE* to)
{
    std::fputs("usage: zumgrade-sample-data [--seed N] [--areas N] [--nodes N] [--links N] DIRECTORY\n"
               "  writes ZUMEK.CFG, ZUMEK.ARE and ZUMEK.NOD in the 1.10 layout into DIRECTORY,\n"
               "  which is created if needed\n"
               "  defaults: seed 1, 40 areas, 40 nodes, about 6 links per area\n",
               to);
}

bool parseCount(const char* text, std::size_t& out)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || value > 100'000'000ULL) {
        return false;
    }
    out = static_cast<std::size_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    zumgrade::sample::SampleSize size;
    std::string directory;
    for (int i = 1; i < argc; ++i) {
        std::size_t* target = nullptr;
        std::size_t seed = size.seed;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--seed") == 0) {
            target = &seed;
        } else if (std::strcmp(argv[i], "--areas") == 0) {
            target = &size.areas;
        } else if (std::strcmp(argv[i], "--nodes") == 0) {
            target = &size.nodes;
        } else if (std::strcmp(argv[i], "--links") == 0) {
            target = &size.linksPerArea;
        } else if (directory.empty() && argv[i][0] != '-') {
            directory = argv[i];
            continue;
        } else {
            usage(stderr);
            return 2;
        }
        if (i + 1 >= argc || !parseCount(argv[++i], *target)) {
            usage(stderr);
            return 2;
        }
        size.seed = static_cast<unsigned>(seed);
    }
    if (directory.empty()) {
        usage(stderr);
        return 2;
    }
    try {
        writeOldFiles(zumgrade::sample::makeSampleDataSet(size), directory);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zumgrade-sample-data: %s\n", e.what());
        return 1;
    }
    return 0;
}
