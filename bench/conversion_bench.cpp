// The whole conversion against copying the same bytes.
//
// For each size a sample 1.10 data set is written once into a scratch directory. BM_Conversion
// runs the built zumgrade on it (the old files are put back under their names before each run,
// outside the timing). BM_CopyBaseline does the least work any conversion must do on the same
// data: it copies the old files (as cp does) and writes files of the new files' sizes, each synced
// and renamed into place the way the conversion writes its files.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "sample_data/old_data_set.h"

namespace {

namespace fs = std::filesystem;

struct DataDirectory {
    std::string path;
    std::vector<std::uintmax_t> newSizes;  // of the new ZUMEK.CFG, ZUMEK.ARE, ZUMEK.NOD
};

const char* const oldNames[] = {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"};
const char* const movedNames[] = {"ZUMEK.C11", "ZUMEK.A11", "ZUMEK.N11"};
// The new files take the names the old files had.
const char* const newNames[] = {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"};

int runIn(const std::string& dir, const std::vector<std::string>& argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) {
            _exit(126);
        }
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char*> args;
        for (const auto& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Puts the old files back under their names and removes the new ones.
void restore(const DataDirectory& data)
{
    for (int i = 0; i < 3; ++i) {
        fs::remove(data.path + "/" + newNames[i]);
        if (fs::exists(data.path + "/" + movedNames[i])) {
            fs::rename(data.path + "/" + movedNames[i], data.path + "/" + oldNames[i]);
        }
    }
}

// The data sets made so far, removed when the benchmark program ends.
struct DataSets {
    std::map<std::pair<std::size_t, std::size_t>, DataDirectory> made;
    ~DataSets()
    {
        for (const auto& [size, data] : made) {
            std::error_code ignored;
            fs::remove_all(data.path, ignored);
        }
    }
};

const DataDirectory& dataSet(std::size_t nodes, std::size_t areas)
{
    static DataSets sets;
    auto& data = sets.made[{nodes, areas}];
    if (data.path.empty()) {
        char pattern[] = "/tmp/zumgrade-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        data.path = pattern;
        const auto set = zumgrade::sample::makeSampleDataSet({1, areas, nodes, 20});
        zumgrade::sample::writeOldFiles(set, data.path);
        if (runIn(data.path, {ZUMGRADE_EXE}) != 0) {
            throw std::runtime_error("the conversion failed in " + data.path);
        }
        for (const char* name : newNames) {
            data.newSizes.push_back(fs::file_size(data.path + "/" + name));
        }
        restore(data);
    }
    return data;
}

void writeSyncedFile(const std::string& path, std::uintmax_t size)
{
    static const std::vector<char> block(1 << 16, 'x');
    const std::string temp = path + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    for (std::uintmax_t left = size; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::uintmax_t>(left, block.size()));
        if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) {
            throw std::runtime_error("write failed");
        }
        left -= n;
    }
    fsync(fd);
    close(fd);
    std::rename(temp.c_str(), path.c_str());
}

void BM_Conversion(benchmark::State& state)
{
    const DataDirectory& data = dataSet(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        if (runIn(data.path, {ZUMGRADE_EXE}) != 0) {
            state.SkipWithError("conversion failed");
            break;
        }
        state.PauseTiming();
        restore(data);
        state.ResumeTiming();
    }
}

void BM_CopyBaseline(benchmark::State& state)
{
    const DataDirectory& data = dataSet(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            runIn(data.path, {"cp", oldNames[i], std::string(movedNames[i])});
            writeSyncedFile(data.path + "/" + newNames[i], data.newSizes[i]);
        }
        state.PauseTiming();
        for (int i = 0; i < 3; ++i) {
            fs::remove(data.path + "/" + movedNames[i]);
            fs::remove(data.path + "/" + newNames[i]);
        }
        state.ResumeTiming();
    }
}

// Nodes and areas: 10^3 to 10^6 nodes with 10^2 to 10^5 areas of about 20 links each.
void sizes(benchmark::internal::Benchmark* b)
{
    for (long n = 1000; n <= 1'000'000; n *= 10) {
        b->Args({n, n / 10});
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
}

BENCHMARK(BM_Conversion)->Apply(sizes);
BENCHMARK(BM_CopyBaseline)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
