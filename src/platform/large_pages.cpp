/*
 * Works on whole pages only: one function advises the kernel on an aligned inner range, the other
 * splits page writes among threads.
 */
#include "platform/large_pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#include "platform/worker_team.h"

namespace zumgrade {

void preferLargePages(const void* data, std::size_t bytes)
{
    constexpr std::uintptr_t largePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // The start rounds up and the end down, so no neighbouring memory is advised: 3 MB from
    // address 1 MB gives 2 MB to 4 MB.
    const std::uintptr_t first = (begin + largePage - 1) & ~(largePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(largePage - 1);
    if (data != nullptr && last > first) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

void faultInPages(void* data, std::size_t bytes, WorkerTeam* team)
{
    constexpr std::size_t page = 4096;
    constexpr std::size_t fewestPagesPerPart = 256;  // 1 MB: below that, one thread does as well
    const std::size_t pages = bytes / page;
    if (team == nullptr || data == nullptr || pages < 2 * fewestPagesPerPart) {
        return;
    }
    auto* const bytesAt = static_cast<volatile unsigned char*>(data);
    const std::size_t parts = std::clamp<std::size_t>(pages / fewestPagesPerPart, 1, team->size());
    team->run(parts, [&](std::size_t part) {
        // Adjacent parts share a bound, so no page is skipped or written twice: 1000 pages in 3
        // parts split at 333 and 666.
        for (std::size_t i = pages * part / parts; i < pages * (part + 1) / parts; ++i) {
            bytesAt[i * page] = 0;
        }
    });
}

}  // namespace zumgrade
