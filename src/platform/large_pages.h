// Big blocks of fresh memory: asking the system for large pages where a block is filled once and
// read at random, and taking the page faults of a fresh block on several threads at once.
#pragma once

#include <cstddef>

namespace zumgrade {

class WorkerTeam;

// Advises the system to back the whole 2 MB pages inside [data, data + bytes) with large pages,
// which saves a page fault per 4 KB as the block is filled and a miss of the address cache per
// random read. Only advice: nothing fails, and small blocks are left as they are.
void preferLargePages(const void* data, std::size_t bytes);

// Touches every page of the fresh block [data, data + bytes), which holds no objects yet (room
// reserved by a vector, say), in parts on `team`: a zero byte written at the start of each page.
// The system's work of giving the process new pages (finding, clearing and mapping each) is then
// shared by the team's threads, rather than met a page at a time by the one thread that first
// fills the block. Without a team, or for a block of less than 2 MB, it does nothing.
void faultInPages(void* data, std::size_t bytes, WorkerTeam* team);

}  // namespace zumgrade
