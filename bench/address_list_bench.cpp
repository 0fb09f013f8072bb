// Reading address lists of up to a million entries, in both modes, from input in ascending and
// in shuffled order; and single adds into a large list.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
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

// Adding one by one through addressListAdd; args: entries, keepSorted, order.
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
    ->ArgsProduct({{100000, 1000000}, {0, 1}, {ascending, shuffled}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
