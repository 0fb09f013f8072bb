// Reading address lists of up to a million entries, in both modes, from input in ascending and
// in shuffled order, and lists full of repeats in append mode; adds one by one; and the many short
// lists of an area database read, written and released one after the other, next to a plain copy
// of the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "address/address_list.h"

namespace {

using namespace zumgrade;

struct StreamCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;

// n distinct addresses in ascending order, every fourth with a domain.
std::vector<NetAddress> ascendingAddresses(std::int64_t n)
{
    std::vector<NetAddress> addresses;
    addresses.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        addresses.push_back(makeAddress(static_cast<std::int16_t>(1 + i / 4000000),
                                        static_cast<std::int16_t>(i / 2000 % 2000),
                                        static_cast<std::int16_t>(i % 2000), 0, i % 4 == 0 ? "fidonet" : ""));
    }
    return addresses;
}

enum Order { ascending, shuffled };

Stream streamOf(std::int64_t n, Order order)
{
    std::vector<NetAddress> addresses = ascendingAddresses(n);
    if (order == shuffled) {
        std::shuffle(addresses.begin(), addresses.end(), std::mt19937(42));
    }
    Stream stream(std::tmpfile());
    for (const NetAddress& a : addresses) {
        std::fputc(1, stream.get());
        std::fwrite(&a, sizeof a, 1, stream.get());
    }
    std::fputc(0, stream.get());
    return stream;
}

// Reading the list and releasing it again; args: entries, keepSorted, order.
void BM_ReadAddressList(benchmark::State& state)
{
    const Stream stream = streamOf(state.range(0), static_cast<Order>(state.range(2)));
    const int keepSorted = static_cast<int>(state.range(1));
    for (auto _ : state) {
        std::rewind(stream.get());
        AddressList list = readAddressList(stream.get(), keepSorted);
        if (addressListCount(list) != state.range(0)) {
            state.SkipWithError("entries lost");
        }
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadAddressList)
    ->ArgNames({"n", "sorted", "shuffled"})
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}, {ascending, shuffled}})
    ->Unit(benchmark::kMillisecond);

// A configuration's address list as append mode reads it: entries drawn from n / 4 sets of
// numbers, each with one of a few domains or none, so that most numbers come several times and
// many arrivals are repeats; args: entries.
Stream streamWithRepeats(std::int64_t n)
{
    static const char* const domains[] = {"fidonet", "", "othernet", "zzznet", "fidonet"};
    std::mt19937 random(42);
    const auto sets = static_cast<std::uint32_t>(std::max<std::int64_t>(1, n / 4));
    Stream stream(std::tmpfile());
    for (std::int64_t i = 0; i < n; ++i) {
        const std::uint32_t numbers = random() % sets;
        const NetAddress a = makeAddress(static_cast<std::int16_t>(1 + numbers / 1000000),
                                         static_cast<std::int16_t>(numbers / 1000 % 1000),
                                         static_cast<std::int16_t>(numbers % 1000), 0, domains[random() % 5]);
        std::fputc(1, stream.get());
        std::fwrite(&a, sizeof a, 1, stream.get());
    }
    std::fputc(0, stream.get());
    return stream;
}

void BM_ReadAppendModeWithRepeats(benchmark::State& state)
{
    const Stream stream = streamWithRepeats(state.range(0));
    for (auto _ : state) {
        std::rewind(stream.get());
        AddressList list = readAddressList(stream.get(), 0);
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadAppendModeWithRepeats)
    ->ArgNames({"n"})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// Adding one by one through addressListAdd; args: entries, keepSorted, order. Each add searches
// the list once and moves the entries behind its place, and outside a sorted list it walks: no
// caller adds one by one to a long list, so the sizes stay small.
void BM_AddOneByOne(benchmark::State& state)
{
    std::vector<NetAddress> addresses = ascendingAddresses(state.range(0));
    if (state.range(2) == shuffled) {
        std::shuffle(addresses.begin(), addresses.end(), std::mt19937(42));
    }
    const int keepSorted = static_cast<int>(state.range(1));
    for (auto _ : state) {
        AddressList list = newAddressList();
        for (const NetAddress& a : addresses) {
            addressListAdd(list, a, keepSorted);
        }
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddOneByOne)
    ->ArgNames({"n", "sorted", "shuffled"})
    ->ArgsProduct({{1000, 10000}, {0, 1}, {ascending, shuffled}})
    ->Unit(benchmark::kMillisecond);

// The link lists of an area database as the conversion handles them: each list is read in sorted
// mode from one stream, written to another and released. Every list has 20 distinct links drawn
// from 2000 nodes, in ascending or in shuffled order.
Stream manyListsStream(std::int64_t lists, Order order)
{
    constexpr std::size_t linksPerList = 20;
    const std::vector<NetAddress> nodes = ascendingAddresses(2000);
    std::vector<std::size_t> picks(nodes.size());
    std::iota(picks.begin(), picks.end(), std::size_t{0});
    std::mt19937 random(42);
    Stream stream(std::tmpfile());
    for (std::int64_t l = 0; l < lists; ++l) {
        // 20 distinct nodes: the head of a partial shuffle.
        for (std::size_t k = 0; k < linksPerList; ++k) {
            std::swap(picks[k], picks[k + random() % (picks.size() - k)]);
        }
        std::vector<std::size_t> links(picks.begin(), picks.begin() + linksPerList);
        if (order == ascending) {
            std::sort(links.begin(), links.end());
        }
        for (const std::size_t node : links) {
            std::fputc(1, stream.get());
            std::fwrite(&nodes[node], sizeof(NetAddress), 1, stream.get());
        }
        std::fputc(0, stream.get());
    }
    return stream;
}

// The time is for all lists; args: lists, order.
void BM_ReadWriteManyLists(benchmark::State& state)
{
    const std::int64_t lists = state.range(0);
    const Stream in = manyListsStream(lists, static_cast<Order>(state.range(1)));
    const long inSize = std::ftell(in.get());
    const Stream out(std::tmpfile());
    for (auto _ : state) {
        std::rewind(in.get());
        std::rewind(out.get());
        for (std::int64_t l = 0; l < lists; ++l) {
            AddressList list = readAddressList(in.get(), 1);
            if (writeAddressList(list, out.get()) != 1) {
                state.SkipWithError("write failed");
            }
            freeAddressList(list);
        }
        if (std::ftell(out.get()) != inSize) {
            state.SkipWithError("entries lost");
        }
    }
    state.SetBytesProcessed(state.iterations() * inSize);
}
BENCHMARK(BM_ReadWriteManyLists)
    ->ArgNames({"lists", "shuffled"})
    ->ArgsProduct({{100000}, {ascending, shuffled}})
    ->Unit(benchmark::kMillisecond);

// For comparison: the same bytes copied from one stream to the other in 64 KiB blocks.
void BM_CopyManyListsBytes(benchmark::State& state)
{
    const Stream in = manyListsStream(state.range(0), ascending);
    const long inSize = std::ftell(in.get());
    const Stream out(std::tmpfile());
    std::vector<char> block(1 << 16);
    for (auto _ : state) {
        std::rewind(in.get());
        std::rewind(out.get());
        for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), in.get())) > 0;) {
            std::fwrite(block.data(), 1, n, out.get());
        }
        if (std::ftell(out.get()) != inSize) {
            state.SkipWithError("bytes lost");
        }
    }
    state.SetBytesProcessed(state.iterations() * inSize);
}
BENCHMARK(BM_CopyManyListsBytes)->ArgNames({"lists"})->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
