// Loading areas into the area list: record by record through areaListInsert, and from an old area
// database file in tag order and shuffled.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "areas/area_list.h"
#include "areas/old_area_database.h"
#include "support/old_area_file.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

enum class Order { ascending, shuffled };

std::vector<std::string> tagsIn(Order order, std::size_t count)
{
    std::vector<std::string> tags;
    tags.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string number = std::to_string(i);
        tags.push_back("FILEECHO.AREA" + std::string(7 - number.size(), '0') + number);  // 20 bytes
    }
    if (order == Order::shuffled) {
        std::shuffle(tags.begin(), tags.end(), std::mt19937(42));
    }
    return tags;
}

// Links one record per tag. Making the records and releasing the list are left out of the time, so
// that the figures show the cost of the inserts themselves.
void insertAreas(benchmark::State& state, Order order)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<std::string> tags = tagsIn(order, count);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<AreaRecord>> records;
        records.reserve(count);
        for (const std::string& tag : tags) {
            records.push_back(std::make_unique<AreaRecord>());
            test::setText(records.back()->image.tag, tag);
        }
        AreaList list;
        state.ResumeTiming();

        for (auto& record : records) {
            areaListInsert(list, std::move(record));
        }
        benchmark::DoNotOptimize(list.size());

        state.PauseTiming();
        freeAreaList(list);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    state.SetComplexityN(state.range(0));
}

// Reads an old file of areas, each with two addresses, from the page cache: the whole load, with
// the making of every record and its list, and the release of the list.
void loadOldFile(benchmark::State& state, Order order)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<test::OldArea> areas(count);
    const std::vector<std::string> tags = tagsIn(order, count);
    for (std::size_t i = 0; i < count; ++i) {
        test::setText(areas[i].image.tag, tags[i]);
        areas[i].links = {makeAddress(2, 5, 1, 0), makeAddress(1, 9, 9, 0)};
    }
    test::ScratchDir dir;
    test::writeFileBytes(oldAreaDatabaseName, test::oldAreaFileBytes(areas));
    for (auto _ : state) {
        AreaList list = loadOldAreaDatabase();
        benchmark::DoNotOptimize(list.size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    state.SetComplexityN(state.range(0));
}

constexpr std::int64_t fewest = 1 << 10;
constexpr std::int64_t most = 1 << 18;

BENCHMARK_CAPTURE(insertAreas, ascending, Order::ascending)->RangeMultiplier(4)->Range(fewest, most)->Complexity(benchmark::oN);
// An insert anywhere but at the tail moves every record behind its place, so inserting shuffled
// areas one by one costs n^2 by design (the loaders sort instead); measured at small sizes only.
BENCHMARK_CAPTURE(insertAreas, shuffled, Order::shuffled)->RangeMultiplier(4)->Range(256, 4096)->Complexity(benchmark::oNSquared);
BENCHMARK_CAPTURE(loadOldFile, ascending, Order::ascending)->RangeMultiplier(4)->Range(fewest, most)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(loadOldFile, shuffled, Order::shuffled)->RangeMultiplier(4)->Range(fewest, most)->Complexity(benchmark::oNLogN);

}  // namespace
}  // namespace zumgrade

BENCHMARK_MAIN();
