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
// reserved by a vector, say), in parts on `team`, so that the system's work of giving a process
// new pages (finding, clearing and mapping each) is shared by its threads rather than met, a page
// at a time, by the one thread that first fills the block. Whatever the block's bytes were, they
// are zero afterwards where a page was touched; without a team it does nothing.
void faultInPages(void* data, std::size_t bytes, WorkerTeam* team);

}  // namespace zumgrade
