// The worker team, and the radix sort that shares its passes over the team.
#include "platform/worker_team.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/radix_sort.h"

namespace zumgrade {
namespace {

// Starts no thread, as where the system has none to give.
std::thread noThread(std::function<void()>)
{
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

// Helpers that sleep at once between pieces, and helpers that stay awake a while for the next.
TEST(WorkerTeam, DoesEveryPartOnceOverItsThreadsForEachPieceOfWork)
{
    for (const std::chrono::microseconds awake : {std::chrono::microseconds(0), std::chrono::microseconds(1000)}) {
        SCOPED_TRACE(awake.count());
        WorkerTeam team(3, awake);
        ASSERT_EQ(team.size(), 4u);
        std::set<std::thread::id> threads;
        for (const std::size_t parts : {0u, 1u, 3u, 4u, 200u, 7u}) {
            std::vector<std::atomic<int>> done(parts);
            std::mutex mutex;
            team.run(parts, [&](std::size_t i) {
                ++done[i];
                // Long enough that the parts cannot all be taken by the first thread to come.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                const std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            });
            for (std::size_t i = 0; i < parts; ++i) {
                EXPECT_EQ(done[i], 1) << "part " << i << " of " << parts;
            }
        }
        EXPECT_GT(threads.size(), 1u);
        EXPECT_LE(threads.size(), 4u);
        // Many small pieces in quick succession, each part once.
        std::atomic<int> total = 0;
        for (int piece = 0; piece < 2000; ++piece) {
            team.run(8, [&](std::size_t) { ++total; });
        }
        EXPECT_EQ(total, 2000 * 8);
    }
}

// A process confined to fewer processors than the machine has (by a cpuset or taskset) counts
// only those.
TEST(WorkerTeam, UsableProcessorsAreThoseThisProcessMayRunOn)
{
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(usableProcessors(), static_cast<std::size_t>(CPU_COUNT(&before)));
    int first = 0;
    while (!CPU_ISSET(first, &before)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(usableProcessors(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}

TEST(WorkerTeam, WithoutThreadsTheCallerDoesEveryPartInOrder)
{
    WorkerTeam none(0);
    WorkerTeam refused(3, {}, noThread);
    for (WorkerTeam* team : {&none, &refused}) {
        EXPECT_EQ(team->size(), 1u);
        std::vector<std::size_t> order;
        const std::thread::id caller = std::this_thread::get_id();
        team->run(5, [&](std::size_t i) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            order.push_back(i);
        });
        EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    }
}

TEST(WorkerTeam, AThrownExceptionComesOutOnceEveryPartIsDone)
{
    WorkerTeam team(2);
    std::atomic<int> done = 0;
    EXPECT_THROW(team.run(50,
                          [&](std::size_t i) {
                              ++done;
                              if (i % 10 == 3) {
                                  throw std::runtime_error("part failed");
                              }
                          }),
                 std::runtime_error);
    EXPECT_EQ(done, 50);
    // The team works on after it.
    done = 0;
    team.run(10, [&](std::size_t) { ++done; });
    EXPECT_EQ(done, 10);
}

struct Keyed {
    std::uint64_t key;
    std::uint32_t position;
};

// The radix sort on a team gives what a stable sort gives, for sizes of one part and of many,
// keys that share some bytes, and many repeats (whose order must stay that of the input).
TEST(RadixSortByKey, OnATeamOrNotIsAStableSortByKey)
{
    struct Case {
        std::size_t count;
        std::uint64_t mask;  // the key bits that vary
    };
    WorkerTeam team(3);
    std::mt19937_64 random(7);
    for (const Case& c : {Case{0, ~0ULL}, Case{1, ~0ULL}, Case{1000, 0xFF00FF}, Case{300000, 0x00FF00FF00FF0F0FULL},
                          Case{300000, 0x3}, Case{200000, ~0ULL}, Case{150000, 0}}) {
        std::vector<Keyed> records(c.count);
        for (std::size_t i = 0; i < c.count; ++i) {
            records[i] = {random() & c.mask, static_cast<std::uint32_t>(i)};
        }
        std::vector<Keyed> expected = records;
        std::stable_sort(expected.begin(), expected.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
        for (WorkerTeam* on : {static_cast<WorkerTeam*>(nullptr), &team}) {
            std::vector<Keyed> sorted = records;
            radixSortByKey(sorted, on);
            const bool same = std::equal(sorted.begin(), sorted.end(), expected.begin(), expected.end(),
                                         [](const Keyed& a, const Keyed& b) { return a.key == b.key && a.position == b.position; });
            EXPECT_TRUE(same) << c.count << " records, mask " << std::hex << c.mask << (on ? ", on the team" : "");
        }
    }
}

}  // namespace
}  // namespace zumgrade
