// Speed of the node list and of the node database conversion.
//
// Building the list must cost O(n) for records in address order and O(n log n) for records in any
// order; the Complexity reports of the first two benchmarks show the fitted curve. The conversion
// of an old node database of a million records is set beside a plain copy of the same bytes: the
// old file read whole and a file of the new size written through the same all-or-nothing writer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "nodes/node_database.h"
#include "nodes/old_node_database.h"
#include "platform/atomic_file.h"
#include "platform/data_file.h"
#include "support/old_node_writer.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

constexpr std::int64_t millionNodes = 1'000'000;

// The i-th address in ascending order (up to 2^21 addresses).
NetAddress addressNumber(std::int64_t i)
{
    return makeAddress(2, static_cast<std::int16_t>(i >> 15), static_cast<std::int16_t>(i & 0x7FFF), 0);
}

std::vector<NodeRecord> nodesInOrder(std::int64_t n)
{
    std::vector<NodeRecord> records(static_cast<std::size_t>(n), nodeRecordDefaults());
    for (std::int64_t i = 0; i < n; ++i) {
        records[static_cast<std::size_t>(i)].address = addressNumber(i);
    }
    return records;
}

template <typename Records>
void shuffle(Records& records)
{
    std::mt19937 random(42);
    std::shuffle(records.begin(), records.end(), random);
}

void addAll(benchmark::State& state, const std::vector<NodeRecord>& records)
{
    for (auto _ : state) {
        NodeList list;
        for (const NodeRecord& record : records) {
            addNodeInOrder(list, record);
        }
        benchmark::DoNotOptimize(list.size());
        state.PauseTiming();
        freeNodeList(list);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AddNodesInOrder(benchmark::State& state)
{
    addAll(state, nodesInOrder(state.range(0)));
}
BENCHMARK(BM_AddNodesInOrder)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_AddNodesShuffled(benchmark::State& state)
{
    auto records = nodesInOrder(state.range(0));
    shuffle(records);
    addAll(state, records);
}
BENCHMARK(BM_AddNodesShuffled)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

// An old node database of n records, in address order or shuffled, in the current directory.
void makeOldFile(std::int64_t n, bool shuffled)
{
    std::vector<OldNodeRecord> old(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        OldNodeRecord& record = old[static_cast<std::size_t>(i)];
        record.address = addressNumber(i);
        std::fill(record.letterSet1.begin(), record.letterSet1.end() - 1, 'A');
        record.letterFlag[0] = 1;
        record.settings = {0, 0, 1, 'A', 'A', 'H'};
    }
    if (shuffled) {
        shuffle(old);
    }
    test::writeOldNodeFile(std::string(oldNodeDatabaseName), old);
}

void BM_ConvertOldNodeDatabase(benchmark::State& state)
{
    test::ScratchDir dir;
    makeOldFile(millionNodes, state.range(0) != 0);
    for (auto _ : state) {
        if (writeNodeDatabase(loadOldNodeDatabase()) != 0) {
            state.SkipWithError("writeNodeDatabase failed");
            break;
        }
    }
    state.SetLabel(state.range(0) != 0 ? "shuffled" : "in order");
    state.SetBytesProcessed(state.iterations() * millionNodes * static_cast<std::int64_t>(sizeof(NodeRecord)));
}
BENCHMARK(BM_ConvertOldNodeDatabase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same bytes without any conversion: the old file read whole, the new size written.
void BM_CopyBytesBaseline(benchmark::State& state)
{
    test::ScratchDir dir;
    makeOldFile(millionNodes, false);
    const std::size_t newSize = static_cast<std::size_t>(millionNodes) * sizeof(NodeRecord);
    for (auto _ : state) {
        std::vector<char> bytes(static_cast<std::size_t>(millionNodes) * sizeof(OldNodeRecord));
        FilePtr in = openForReading(oldNodeDatabaseName);
        const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), in.get());
        bytes.resize(newSize);
        AtomicFileWriter out(nodeDatabaseName);
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out.stream()) == bytes.size();
        if (read != static_cast<std::size_t>(millionNodes) * sizeof(OldNodeRecord) || !written || !out.commit()) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(newSize));
}
BENCHMARK(BM_CopyBytesBaseline)->Unit(benchmark::kMillisecond);

void BM_ReadNodeDatabase(benchmark::State& state)
{
    test::ScratchDir dir;
    makeOldFile(millionNodes, false);
    writeNodeDatabase(loadOldNodeDatabase());
    for (auto _ : state) {
        const NodeList list = readNodeDatabase();
        benchmark::DoNotOptimize(list.size());
    }
    state.SetBytesProcessed(state.iterations() * millionNodes * static_cast<std::int64_t>(sizeof(NodeRecord)));
}
BENCHMARK(BM_ReadNodeDatabase)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zumgrade

BENCHMARK_MAIN();
