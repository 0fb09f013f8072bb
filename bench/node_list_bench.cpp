// Speed of the node list and of the node database conversion.
//
// Adding records in address order must cost O(n), with or without making room for all of them
// first as the loaders do; the Complexity reports of the first two benchmarks show the fitted
// curve. Adding records one by one in random order is O(n^2) by design (each insert moves the
// records behind it), so that benchmark runs at small sizes only, to show the curve; the loaders
// never build a list that way. They sort first: the conversion of an old node database of a
// million records, in address order and shuffled, is set beside a plain copy of the same bytes
// (the old file read whole and a file of the new size written through the same all-or-nothing
// writer). Loading the old file is also timed on its own, to tell loading from writing, and so is
// reading a new node database of a million records, in order and shuffled.
//
// The list's memory goes back to the system when it is freed, so every iteration of the large
// benchmarks pays again for the fresh pages it touches, as a single run of the program does.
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

// Adds the records one by one to a new list, which first makes room for all of them when
// `reserveFirst` is set, as the loaders do.
void addAll(benchmark::State& state, const std::vector<NodeRecord>& records, bool reserveFirst = false)
{
    for (auto _ : state) {
        NodeList list;
        if (reserveFirst) {
            list.reserve(records.size());
        }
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

void BM_AddNodesInOrderReserved(benchmark::State& state)
{
    addAll(state, nodesInOrder(state.range(0)), true);
}
BENCHMARK(BM_AddNodesInOrderReserved)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_AddNodesShuffled(benchmark::State& state)
{
    auto records = nodesInOrder(state.range(0));
    shuffle(records);
    addAll(state, records);
}
BENCHMARK(BM_AddNodesShuffled)->RangeMultiplier(4)->Range(1 << 8, 1 << 12)->Complexity(benchmark::oNSquared)->Unit(benchmark::kMillisecond);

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

const char* orderLabel(const benchmark::State& state)
{
    return state.range(0) != 0 ? "shuffled" : "in order";
}

void BM_LoadOldNodeDatabase(benchmark::State& state)
{
    test::ScratchDir dir;
    makeOldFile(millionNodes, state.range(0) != 0);
    for (auto _ : state) {
        NodeList list = loadOldNodeDatabase();
        benchmark::DoNotOptimize(list.size());
        state.PauseTiming();
        freeNodeList(list);
        state.ResumeTiming();
    }
    state.SetLabel(orderLabel(state));
    state.SetBytesProcessed(state.iterations() * millionNodes * static_cast<std::int64_t>(sizeof(NodeRecord)));
}
BENCHMARK(BM_LoadOldNodeDatabase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
    state.SetLabel(orderLabel(state));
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
        const InputFile in = openForReading(oldNodeDatabaseName);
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

// A new node database of a million records, in address order or shuffled.
void makeNewFile(bool shuffled)
{
    auto records = nodesInOrder(millionNodes);
    if (shuffled) {
        shuffle(records);
    }
    AtomicFileWriter out(nodeDatabaseName);
    const bool written = std::fwrite(records.data(), sizeof(NodeRecord), records.size(), out.stream()) == records.size();
    if (!written || !out.commit()) {
        std::fprintf(stderr, "cannot write the node database: %s\n", out.error().c_str());
    }
}

void BM_ReadNodeDatabase(benchmark::State& state)
{
    test::ScratchDir dir;
    makeNewFile(state.range(0) != 0);
    for (auto _ : state) {
        NodeList list = readNodeDatabase();
        if (list.size() != static_cast<std::size_t>(millionNodes)) {
            state.SkipWithError("readNodeDatabase lost records");
            break;
        }
        state.PauseTiming();
        freeNodeList(list);
        state.ResumeTiming();
    }
    state.SetLabel(orderLabel(state));
    state.SetBytesProcessed(state.iterations() * millionNodes * static_cast<std::int64_t>(sizeof(NodeRecord)));
}
BENCHMARK(BM_ReadNodeDatabase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zumgrade

BENCHMARK_MAIN();
